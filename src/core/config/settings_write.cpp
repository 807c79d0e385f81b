/*
 * Turns a settings record into JSON text by recursion over overloads of write_field, chosen by the
 * type of each member. Records and maps become objects, vectors become arrays, and the plain
 * overloads end the recursion at the writer. The layout is handed to the writer once, so the
 * compact and the pretty form hold the same content.
 */
#include "core/config/settings_write.hpp"

#include "base/json_writer.hpp"
#include "core/config/settings_fields.hpp"

namespace zarvo::core {
namespace {

using json::Writer;

void write_field(Writer& w, bool value) { w.boolean(value); }
void write_field(Writer& w, std::uint32_t value) { w.number(value); }
void write_field(Writer& w, float value) { w.number(value); }
void write_field(Writer& w, const std::string& value) { w.string(value); }
void write_field(Writer& w, const json::Text& value) { w.raw(value.compact); }

template <SettingsEnum E>
void write_field(Writer& w, E value) {
  // The enumerator's value is the index into the word list, so the list needs a word for each
  // value in enum order.
  w.string(EnumWords<E>::words[static_cast<std::size_t>(value)]);
}

// Being no template, this overload wins over an equally good template match, so the type is
// spelled by its own function.
void write_field(Writer& w, core::Anbieter value) { w.string(core::anbieter_schreiben(value)); }

// Declared early so that the templates below can call one another whatever their order.
template <class T>
void write_field(Writer& w, const std::optional<T>& value);
template <class T>
void write_field(Writer& w, const std::vector<T>& values);
template <class T>
void write_field(Writer& w, const std::map<std::string, T>& entries);

template <SettingsRecord T>
void write_field(Writer& w, const T& record) {
  w.begin_object();
  Record<T>::fields(record, [&](std::string_view key, const auto& member) {
    w.key(key);
    write_field(w, member);
  });
  w.end_object();
}

template <class T>
void write_field(Writer& w, const std::optional<T>& value) {
  if (value)
    write_field(w, *value);
  else
    w.null();
}

template <class T>
void write_field(Writer& w, const std::vector<T>& values) {
  w.begin_array();
  for (const auto& value : values) write_field(w, value);
  w.end_array();
}

template <class T>
void write_field(Writer& w, const std::map<std::string, T>& entries) {
  w.begin_object();
  for (const auto& [key, value] : entries) {
    w.key(key);
    write_field(w, value);
  }
  w.end_object();
}

std::string serialize(const Settings& settings, json::Layout layout) {
  Writer writer(layout);
  write_field(writer, settings);
  return writer.take();
}

}  // namespace

std::string serialize_settings_value(const Settings& settings) { return serialize(settings, json::Layout::compact); }
std::string serialize_settings_pretty(const Settings& settings) { return serialize(settings, json::Layout::pretty); }

}  // namespace zarvo::core
