#pragma once
// The commands the pages may call: each name with its mode and its
// parameters (arguments and managed states) in the order they are taken.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

namespace zarvo::lib {

enum class CommandMode { sync, async };

enum class ParamType {
  managed_state,
  text,
  optional_text,
  boolean,
  session_state,
  signal_tone_set,
  settings,
  optional_rechteck,
};

struct Param {
  std::string_view name;  // the argument key or the managed state's name
  ParamType type = ParamType::managed_state;
};

inline constexpr std::size_t kMaxParams = 5;

struct CommandSpec {
  std::string_view name;
  CommandMode mode = CommandMode::sync;
  std::array<Param, kMaxParams> param_slots{};
  std::size_t param_count = 0;

  constexpr CommandSpec(std::string_view command, CommandMode how, std::initializer_list<Param> declared)
      : name(command), mode(how) {
    for (const Param& param : declared) param_slots[param_count++] = param;
  }

  std::span<const Param> params() const { return {param_slots.data(), param_count}; }
};

std::span<const CommandSpec> command_table();
// Exact, case-sensitive match; none for any other name.
const CommandSpec* find_command(std::string_view name);

}  // namespace zarvo::lib
