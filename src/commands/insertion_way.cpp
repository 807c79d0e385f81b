#include "commands/insertion_way.hpp"

#include <optional>

#include "base/json_writer.hpp"

namespace zarvo::commands {

std::string insertion_way_json(bool paste_possible) {
  json::Writer reply;
  reply.begin_object();
  reply.member("paste", paste_possible);
  reply.member("hint", paste_possible
                           ? std::nullopt
                           : std::optional<std::string>(
                                 "In dieser Sitzung wird jeder Text getippt: Der Wayland-Compositor lässt "
                                 "kein Programm an die Zwischenablage (zwlr_data_control_manager_v1 fehlt). "
                                 "Auf einem Desktop, der das bietet, wird wieder wie eingestellt eingefügt."));
  reply.end_object();
  return reply.take();
}

}  // namespace zarvo::commands
