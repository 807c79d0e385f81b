/*
 * Turns the JSON arguments of a command call into typed values, guided by the parameters the
 * command declares. take_params walks the declaration, checks managed states by name and converts
 * the other parameters one by one; the first failure ends the call with a message for the page.
 * Handlers later fetch the values by name. Bad input from a page comes back as an error text,
 * while a mistake in the program's own declarations throws std::logic_error.
 */
#include "lib/dispatcher/command_args.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <stdexcept>

#include "base/json_reader.hpp"
#include "base/result.hpp"
#include "core/app_state.hpp"
#include "core/config/settings_fields.hpp"
#include "core/config/settings_read.hpp"

namespace zarvo::lib {
namespace {

using Conversion = std::expected<CommandArgs::Value, std::string>;

// The position of a word is cast to core::SessionState, so the order must match the enumerators:
// "recording" is 1.
constexpr auto kSessionStateWords = std::to_array<std::string_view>(
    {"idle", "recording", "processing", "post_processing", "inserting", "cancelling", "error"});
// This order also fixes the index into raw and numbers, and so which coordinate lands where.
constexpr auto kRechteckFields = std::to_array<std::string_view>({"x", "y", "w", "h"});
constexpr json::RecordShape kRechteckShape{"Rechteck", kRechteckFields, kRechteckFields.size()};

// Runs one read over the value. Whatever the callback returns is dropped once the reader has
// failed, so callbacks need not check each step themselves.
template <class Read>
Conversion read_with(const nlohmann::json& value, Read read) {
  auto reader = json::Reader::from_value(value);
  auto converted = read(reader);
  if (reader.failed()) return std::unexpected(reader.error_text());
  return converted;
}

template <class Enum>
Conversion read_enum(const nlohmann::json& value, std::span<const std::string_view> words) {
  return read_with(value, [&](json::Reader& reader) -> CommandArgs::Value {
    std::uint8_t index = 0;
    reader.read_enum(words, index);
    return static_cast<Enum>(index);
  });
}

// Each coordinate takes any JSON number, held as a 64-bit float; the
// reader's f32 mismatch text describes anything else.
Conversion read_rechteck(const nlohmann::json& value) {
  // Works in two passes: the record's shape is checked first while the raw coordinates are set
  // aside, then each must be a number. The empty optional returned by the first pass is only a
  // placeholder.
  std::array<nlohmann::json, 4> raw;
  auto fields = read_with(value, [&](json::Reader& reader) -> CommandArgs::Value {
    reader.read_record(kRechteckShape, [&](std::size_t index) { return reader.read_value(raw[index]); });
    return std::optional<overlay::Rechteck>();
  });
  TRY(fields);
  std::array<double, 4> numbers{};
  for (std::size_t index = 0; index < raw.size(); ++index) {
    if (!raw[index].is_number()) {
      // Reads the bad value once more just to obtain the reader's error text; the float itself is
      // not used.
      return read_with(raw[index], [](json::Reader& reader) -> CommandArgs::Value {
        float ignored = 0;
        reader.read_f32(ignored);
        return std::optional<overlay::Rechteck>();
      });
    }
    numbers[index] = raw[index].get<double>();
  }
  return std::optional<overlay::Rechteck>(overlay::Rechteck{numbers[0], numbers[1], numbers[2], numbers[3]});
}

Conversion convert(ParamType type, const nlohmann::json& value) {
  switch (type) {
    case ParamType::text:
      return read_with(value, [](json::Reader& reader) -> CommandArgs::Value {
        std::string text;
        reader.read_string(text);
        return text;
      });
    case ParamType::optional_text:
      return read_with(value, [](json::Reader& reader) -> CommandArgs::Value {
        std::string text;
        reader.read_string(text);
        return std::optional<std::string>(std::move(text));
      });
    case ParamType::boolean:
      return read_with(value, [](json::Reader& reader) -> CommandArgs::Value {
        bool flag = false;
        reader.read_bool(flag);
        return flag;
      });
    case ParamType::session_state: return read_enum<core::SessionState>(value, kSessionStateWords);
    case ParamType::signal_tone_set:
      return read_enum<core::SignalToneSet>(value, core::EnumWords<core::SignalToneSet>::words);
    // Settings have a deserializer of their own, whose error detail takes the place of the
    // reader's text.
    case ParamType::settings: {
      auto settings = core::deserialize_settings_value(value);
      if (!settings) return std::unexpected(settings.error().detail());
      return CommandArgs::Value(std::move(*settings));
    }
    case ParamType::optional_rechteck: return read_rechteck(value);
    case ParamType::managed_state: break;
  }
  // Reached only if a managed state gets this far; take_params deals with those before any
  // conversion.
  throw std::logic_error("a managed state is no argument");
}

bool is_optional(ParamType type) { return type == ParamType::optional_text || type == ParamType::optional_rechteck; }

// Called for the two optional types only; anything that is not optional text becomes an empty
// Rechteck. The held type must match the declared one even when there is no value.
CommandArgs::Value not_given(ParamType type) {
  if (type == ParamType::optional_text) return std::optional<std::string>();
  return std::optional<overlay::Rechteck>();
}

// Absent or (for the optional types) null: not given; absent for any other
// type: missing; null for any other type: the reader's type mismatch.
Conversion take_argument(const CommandSpec& spec, const Param& param, const nlohmann::json& args) {
  const nlohmann::json* value = nullptr;
  if (args.is_object()) {
    const auto found = args.find(param.name);
    if (found != args.end()) value = &*found;
  }
  // For a declared text "id", {} gives the missing-key error and {"id": null} goes on to convert;
  // for an optional text both give an empty optional.
  if (value == nullptr || (value->is_null() && is_optional(param.type))) {
    if (is_optional(param.type)) return not_given(param.type);
    return std::unexpected(missing_key_text(spec.name, param.name));
  }
  auto converted = convert(param.type, *value);
  if (!converted) return std::unexpected(invalid_args_text(spec.name, param.name, converted.error()));
  return converted;
}

}  // namespace

std::shared_ptr<core::AppState> CommandArgs::app_state() const { return shared_state<core::AppState>("state"); }

const CommandArgs::Value& CommandArgs::value(std::string_view name) const {
  for (const auto& [declared, held] : values_) {
    if (declared == name) return held;
  }
  // Asking for an undeclared name is a mistake in the handler, not in the page's call, hence an
  // exception.
  throw std::logic_error(fmt::format("parameter {} is not declared", name));
}

// Keys in the arguments that the command does not declare are ignored, since only declared
// parameters are looked up.
std::expected<CommandArgs, std::string> take_params(const CommandSpec& spec, std::string_view args_json,
                                                    const ManagedStates& states) {
  // Arguments that are no JSON object count as none given.
  const auto args = json::read_json_text(args_json).value_or(nlohmann::json());
  CommandArgs taken;
  for (const Param& param : spec.params()) {
    if (param.type == ParamType::managed_state) {
      if (!states.contains(param.name)) return std::unexpected(state_missing_text(spec.name, param.name));
      // Stores the address of the states, so they must outlive the arguments taken here.
      taken.add(param.name, &states);
      continue;
    }
    auto value = take_argument(spec, param, args);
    TRY(value);
    taken.add(param.name, std::move(*value));
  }
  return taken;
}

std::string not_found_text(std::string_view command) { return fmt::format("Command {} not found", command); }

// For the command "addon_view" and the key "id" this gives "command addon_view missing required
// key id".
std::string missing_key_text(std::string_view command, std::string_view key) {
  return fmt::format("command {} missing required key {}", command, key);
}

// The text names the key before the command, the reverse of the parameter order.
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view mismatch) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, mismatch);
}

std::string state_missing_text(std::string_view command, std::string_view param) {
  return fmt::format("state not managed for field `{}` on command `{}`", param, command);
}

}  // namespace zarvo::lib
