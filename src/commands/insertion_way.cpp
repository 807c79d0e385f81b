/*
 * Turns the abilities of the session into three yes-or-no answers, each followed by a hint that
 * explains a no.
 */
#include "commands/insertion_way.hpp"

#include <optional>
#include <string_view>

#include "base/json_writer.hpp"

namespace zarvo::commands {
namespace {

// Keeps a hint just for the missing feature: with `offered` true the text is dropped and the page
// gets null.
std::optional<std::string> unless(bool offered, std::string_view hint) {
  return offered ? std::nullopt : std::optional<std::string>(hint);
}

}  // namespace

std::string insertion_way_json(const platform::InsertionAbilities& abilities) {
  json::Writer reply;
  reply.begin_object();
  reply.member("paste", abilities.paste);
  reply.member("hint", unless(abilities.paste,
                              "In dieser Sitzung wird jeder Text getippt: Der Wayland-Compositor lässt "
                              "kein Programm an die Zwischenablage (zwlr_data_control_manager_v1 fehlt). "
                              "Auf einem Desktop, der das bietet, wird wieder wie eingestellt eingefügt."));
  reply.member("target", abilities.window_list);
  reply.member("targetHint",
               unless(abilities.window_list,
                      "Der Wayland-Compositor nennt das Fenster im Vordergrund nicht "
                      "(zwlr_foreign_toplevel_manager_v1 fehlt): Der Text geht dorthin, wo der Fokus liegt. Ein "
                      "Fensterwechsel während des Diktats fällt nicht auf, und Terminals sind nicht zu erkennen."));
  reply.member("edit", abilities.edit());
  // The inner choice names one cause. With a window list the clipboard is blamed; without one the
  // terminal risk is named, even if the clipboard is missing too. The choice is also made while
  // the edit key works, but `unless` then drops its text.
  reply.member("editHint",
               unless(abilities.edit(), abilities.window_list
                                            ? "Die Bearbeiten-Taste ist aus: Ohne Zwischenablage lässt sich die "
                                              "Markierung nicht lesen."
                                            : "Die Bearbeiten-Taste ist aus: Ohne Fensterliste ist ein Terminal "
                                              "nicht zu erkennen, und dort würde Strg+C das laufende Programm "
                                              "abbrechen."));
  reply.end_object();
  return reply.take();
}

}  // namespace zarvo::commands
