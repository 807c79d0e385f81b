/*
 * Checks the gate that decides whether a page may call a command, and the permission table it
 * decides from. The first test pins the shape and size of the table; the second builds a gate from
 * the same table and runs rows of command, window and page origin through it. A refusal comes back
 * as text and a pass as an empty optional, so each row needs only a yes or no.
 */
#include "platform/command_gate.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#include "lib/window_permissions.hpp"

namespace zarvo::platform {
namespace {

TEST(WindowPermissions, TableHoldsTheGrantedFrameworkCommandsForTheThreeWindows) {
  const auto table = lib::window_permissions();
  std::size_t records = 0;
  for (const auto& [name, list] : table) {
    records += list.size();
    for (const auto& record : list) {
      // Vector equality also compares order, so each record must list the three windows in exactly
      // this sequence.
      EXPECT_EQ(record.windows, (std::vector<std::string>{"bearbeiten", "main", "voicebar"})) << name;
      EXPECT_EQ(record.origin, PageOrigin::local) << name;
    }
    EXPECT_FALSE(name.starts_with("plugin:opener|") || name.starts_with("plugin:updater|") ||
                 name.starts_with("plugin:notification|") || name.starts_with("plugin:autostart|"))
        << name;
  }
  // The two counts belong together: listen and unlisten carry two records each, which leaves 95
  // records for the other 95 names, 99 in all. Granting or dropping a command means changing these
  // numbers too.
  EXPECT_EQ(table.size(), 97u);
  EXPECT_EQ(records, 99u);
  EXPECT_EQ(table.at("plugin:event|listen").size(), 2u);
  EXPECT_EQ(table.at("plugin:event|unlisten").size(), 2u);
}

TEST(CommandGate, LetsOwnCommandsThroughAndGatesFrameworkCommands) {
  const CommandGate gate(lib::window_permissions());
  struct Case {
    const char* command;
    const char* window;
    PageOrigin origin;
    bool passes;
  };
  // Names without the plugin prefix pass from any local window, even the unknown "unbekannt",
  // while a plugin command needs a grant for that very window. The row with a capital W shows that
  // names are matched case-sensitively.
  const Case cases[] = {
      {"get_settings", "voicebar", PageOrigin::local, true},
      {"get_settings", "bearbeiten", PageOrigin::local, true},
      {"stop_session", "unbekannt", PageOrigin::local, true},
      {"plugin:window|minimize", "main", PageOrigin::local, true},
      {"plugin:window|start_dragging", "main", PageOrigin::local, true},
      {"plugin:window|internal_toggle_maximize", "main", PageOrigin::local, true},
      {"plugin:event|listen", "bearbeiten", PageOrigin::local, true},
      {"plugin:app|tauri_version", "voicebar", PageOrigin::local, true},
      {"plugin:window|set_size", "main", PageOrigin::local, false},
      {"plugin:window|show", "voicebar", PageOrigin::local, false},
      {"plugin:window|set_ignore_cursor_events", "voicebar", PageOrigin::local, false},
      {"plugin:opener|open_url", "main", PageOrigin::local, false},
      {"plugin:updater|check", "main", PageOrigin::local, false},
      {"plugin:notification|notify", "bearbeiten", PageOrigin::local, false},
      {"plugin:Window|minimize", "main", PageOrigin::local, false},
      {"plugin:window|minimize", "unbekannt", PageOrigin::local, false},
      // Content from elsewhere may call nothing, own commands included.
      {"get_settings", "main", PageOrigin::remote, false},
      {"plugin:event|listen", "main", PageOrigin::remote, false},
  };
  for (const auto& c : cases) {
    const auto refusal = gate.refusal(c.command, c.window, c.origin);
    if (c.passes) {
      EXPECT_EQ(refusal, std::nullopt) << c.command << " from " << c.window;
    } else {
      // An empty optional never equals a string, so a command let through by mistake fails here
      // without being dereferenced.
      EXPECT_EQ(refusal, "Command " + std::string(c.command) + " not allowed by ACL")
          << c.command << " from " << c.window;
    }
  }
}

}  // namespace
}  // namespace zarvo::platform
