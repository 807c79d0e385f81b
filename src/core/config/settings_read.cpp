/*
 * Turns JSON into a settings record through one overloaded function, read_field, chosen by the
 * type of each member. Plain values go straight to the reader, while records, optionals and
 * vectors call read_field again for what they hold. The two entry points differ only in how the
 * reader is built and then share read_settings, which fills a default record in place.
 */
#include "core/config/settings_read.hpp"

#include "base/json_reader.hpp"
#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "core/config/settings_fields.hpp"

namespace zarvo::core {
namespace {

using json::Reader;

bool read_field(Reader& r, bool& out) { return r.read_bool(out); }
bool read_field(Reader& r, std::uint32_t& out) { return r.read_u32(out); }
bool read_field(Reader& r, float& out) { return r.read_f32(out); }
bool read_field(Reader& r, std::string& out) { return r.read_string(out); }
bool read_field(Reader& r, std::map<std::string, std::string>& out) { return r.read_string_map(out); }
bool read_field(Reader& r, std::map<std::string, json::Text>& out) { return r.read_text_map(out); }

// Any value is accepted: an unknown compute path must not cost the user the
// rest of the settings.
bool read_field(Reader& r, WhisperBackend& out) {
  nlohmann::json value;
  if (!r.read_value(value)) return false;
  const auto& words = EnumWords<WhisperBackend>::words;
  if (value.is_string()) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      // The position of the word becomes the enumerator's value, so the word list must keep the
      // order of the enum.
      if (value.get_ref<const std::string&>() == words[i]) {
        out = static_cast<WhisperBackend>(i);
        return true;
      }
    }
  }
  log::warn(kConfigLogTarget, "Unbekannter Rechenpfad in den Einstellungen — es gilt die Vorgabe",
            {{"wert", json::compact_text(value)}, {"vorgabe", "auto"}});
  out = WhisperBackend::auto_;
  return true;
}

template <SettingsEnum E>
bool read_field(Reader& r, E& out) {
  std::uint8_t index = 0;
  if (!r.read_enum(EnumWords<E>::words, index)) return false;
  out = static_cast<E>(index);
  return true;
}

// Declared before the record template, whose call needs them by ordinary lookup: for a
// std::optional<std::string>, argument-dependent lookup would not search this namespace.
template <class T>
bool read_field(Reader& r, std::optional<T>& out);
template <class T>
bool read_field(Reader& r, std::vector<T>& out);

template <SettingsRecord T>
bool read_field(Reader& r, T& record) {
  const json::RecordShape shape{Record<T>::name, field_names<T>(), Record<T>::required};
  return r.read_record(shape, [&](std::size_t index) {
    bool ok = true;
    // The reader names a field by index, while fields() just visits the members in order, so the
    // lambda counts along. With index 2 two members are passed over and the third is read.
    std::size_t i = 0;
    Record<T>::fields(record, [&](std::string_view, auto& member) {
      if (i++ == index) ok = read_field(r, member);
    });
    return ok;
  });
}

template <class T>
bool read_field(Reader& r, std::optional<T>& out) {
  return r.read_optional(out, [&](T& value) { return read_field(r, value); });
}

template <class T>
bool read_field(Reader& r, std::vector<T>& out) {
  // A list in the JSON replaces the default one instead of being added to it.
  out.clear();
  return r.read_sequence([&] { return read_field(r, out.emplace_back()); });
}

SettingsReadResult read_settings(Reader& reader) {
  Settings settings = default_settings();
  if (read_field(reader, settings) && reader.finish()) return settings;
  return fail(AppError::config_invalid(reader.error_text()));
}

}  // namespace

SettingsReadResult deserialize_settings(std::string_view text) {
  Reader reader = Reader::from_text(text);
  return read_settings(reader);
}

SettingsReadResult deserialize_settings_value(const nlohmann::json& value) {
  Reader reader = Reader::from_value(value);
  return read_settings(reader);
}

}  // namespace zarvo::core
