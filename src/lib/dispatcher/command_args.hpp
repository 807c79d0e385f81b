#pragma once
// The parameters of one call, converted from the page's JSON arguments and
// looked up among the managed states, in the command's declared order.

#include <expected>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/config/settings.hpp"
#include "core/state.hpp"
#include "lib/dispatcher/command_table.hpp"
#include "lib/dispatcher/managed_states.hpp"
#include "overlay/klickzone_slot.hpp"

namespace zarvo::core {
struct AppState;
}

namespace zarvo::lib {

class CommandArgs {
 public:
  using Value = std::variant<const ManagedStates*, std::string, std::optional<std::string>, bool, core::SessionState,
                             core::SignalToneSet, core::Settings, std::optional<overlay::Rechteck>>;

  void add(std::string_view name, Value value) { values_.emplace_back(name, std::move(value)); }

  // Asking for a parameter the command does not declare is a programming
  // error of the handler and throws.
  template <class T>
  T& state(std::string_view name) const {
    return *shared_state<T>(name);
  }
  template <class T>
  std::shared_ptr<T> shared_state(std::string_view name) const {
    auto state = std::get<const ManagedStates*>(value(name))->find<T>(name);
    if (!state) throw std::logic_error("managed state of another type");
    return state;
  }
  // The program's state, which nearly every command declares as "state".
  std::shared_ptr<core::AppState> app_state() const;
  const std::string& text(std::string_view name) const { return std::get<std::string>(value(name)); }
  const std::optional<std::string>& optional_text(std::string_view name) const {
    return std::get<std::optional<std::string>>(value(name));
  }
  bool boolean(std::string_view name) const { return std::get<bool>(value(name)); }
  core::SessionState session_state(std::string_view name) const { return std::get<core::SessionState>(value(name)); }
  core::SignalToneSet signal_tone_set(std::string_view name) const {
    return std::get<core::SignalToneSet>(value(name));
  }
  const core::Settings& settings(std::string_view name) const { return std::get<core::Settings>(value(name)); }
  const std::optional<overlay::Rechteck>& rechteck(std::string_view name) const {
    return std::get<std::optional<overlay::Rechteck>>(value(name));
  }

 private:
  const Value& value(std::string_view name) const;

  std::vector<std::pair<std::string_view, Value>> values_;
};

// Takes the parameters in declared order; the first failure is the plain
// text the page receives and no later parameter is looked at.
std::expected<CommandArgs, std::string> take_params(const CommandSpec& spec, std::string_view args_json,
                                                    const ManagedStates& states);

// The failure texts of the call itself (not of a handler).
std::string not_found_text(std::string_view command);
std::string missing_key_text(std::string_view command, std::string_view key);
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view mismatch);
std::string state_missing_text(std::string_view command, std::string_view param);

}  // namespace zarvo::lib
