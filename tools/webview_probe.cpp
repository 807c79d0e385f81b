// Test driver for the real desktop framework: opens the configured windows
// with the test pages (or the program's own with --app-pages), answers a few
// test commands through the real channel and takes instructions on standard
// input, one per line: "<tag> <verb> <arguments>". Every answer line starts
// with the tag; lines the probe sends on its own start with "-".
//
//   js <label> <body>      run an async function body in the page; its JSON value
//   op <verb> <label>      show, hide, raise, focus, close, click_through_on/off
//   emit <name> <json>     an event to every page
//   emit_to <label> <name> <json>  an event to one window
//   visible <label>        whether the window is on the screen
//   release <label>        answers the page's "page_ready" that --hold kept
//   xid <label>            the window's X11 id
//   uri <label>            the page address the window shows
//   foreign <label> <url>  load a page of our own making as if it came from <url>
//   quit
//
// With --hidden the set-up hides the main window, as a start with the
// desktop does. With --hold LABEL the page of that window gets no answer to
// its "page_ready" (and so does not say it listens) until "release LABEL".
// With --notify TITLE BODY it only shows one notification and exits 0 or 1.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "base/log.hpp"
#include "lib/app_config.hpp"
#include "lib/window_permissions.hpp"
#include "platform/fixture_assets.hpp"
#include "platform/freedesktop/libnotify_notifier.hpp"
#include "platform/freedesktop/status_notifier_tray.hpp"
#include "platform/glib_owner.hpp"
#include "platform/gtk/gtk_desktop.hpp"

namespace {

using namespace zarvo;

std::mutex output_mutex;

void say(const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::cout << line << std::endl;
}

class PrintingLayer final : public log::Layer {
 public:
  bool enabled(log::Level, std::string_view) const override { return true; }
  void write(const log::Record& record, const std::string&) override {
    std::string line = "- log " + std::string(log::level_name(record.level)) + " " + record.message;
    for (const auto& field : record.fields) line += " " + field.name + "=" + log::quote_value(field.value);
    say(line);
  }
};

class PrintingOpener final : public platform::Opener {
 public:
  Result<void> open_url(std::string_view url) override {
    say("- opened " + std::string(url));
    return {};
  }
};

// Main thread only: whose "page_ready" the probe holds, and the answer.
struct HeldReadiness {
  std::string label;  // empty: none is held
  std::optional<platform::Reply> reply;
};

bool answer_test_command(platform::Desktop& desktop, platform::CommandCall& call, HeldReadiness& held) {
  if (call.command == "ping") {
    call.reply.ok("\"pong\"");
    (void)desktop.emit("probe_event", R"({"n":1})");
  } else if (call.command == "page_ready") {
    say("- ready " + call.window + " " + call.args_json);
    if (call.window == held.label) {
      held.reply.emplace(std::move(call.reply));
    } else {
      call.reply.ok("null");
    }
  } else if (call.command == "echo") {
    call.reply.ok(call.args_json);
  } else if (call.command == "fail") {
    call.reply.err(ipc_error_json(to_ipc_error(AppError(ErrorKind::keine_auswahl))));
  } else if (call.command == "ping_later") {
    std::thread([reply = std::move(call.reply)]() mutable { reply.ok("\"later\""); }).detach();
  } else if (call.command == "event_then_reply") {
    // From another thread, as the back end's tasks answer.
    std::thread([&desktop, n = call.args_json, reply = std::move(call.reply)]() mutable {
      (void)desktop.emit("probe_order", n);
      reply.ok(n);
    }).detach();
  } else if (call.command == "drop") {
    platform::Reply dropped = std::move(call.reply);
  } else {
    return false;
  }
  return true;
}

struct Instruction {
  std::string tag;
  std::string verb;
  std::string label;
  std::string rest;
};

Instruction parse(const std::string& line) {
  std::istringstream in(line);
  Instruction instruction;
  in >> instruction.tag >> instruction.verb >> instruction.label;
  std::getline(in >> std::ws, instruction.rest);
  return instruction;
}

void run_script(WebKitWebView* view, const Instruction& instruction) {
  auto* tag = new std::string(instruction.tag);
  webkit_web_view_call_async_javascript_function(
      view, instruction.rest.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer p) {
        std::unique_ptr<std::string> tag(static_cast<std::string*>(p));
        platform::GlibError error;
        const platform::GObjectPtr<JSCValue> value(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
        if (!value) {
          say(*tag + " jserror " + (error ? error.message() : "?"));
          return;
        }
        const platform::GlibPtr<char> json(jsc_value_to_json(value.get(), 0));
        say(*tag + " result " + (json ? json.get() : "null"));
      },
      tag);
}

std::string outcome(const Result<void>& done) { return done ? "ok" : done.error().message(); }

Result<void> window_operation(platform::GtkDesktop& desktop, const std::string& verb, const std::string& label) {
  if (verb == "show") return desktop.show(label);
  if (verb == "hide") return desktop.hide(label);
  if (verb == "raise") return desktop.raise(label);
  if (verb == "focus") return desktop.focus(label);
  if (verb == "click_through_on") return desktop.set_ignore_cursor_events(label, true);
  if (verb == "click_through_off") return desktop.set_ignore_cursor_events(label, false);
  if (verb == "close") {
    if (GtkWindow* window = desktop.gtk_window(label)) gtk_window_close(window);
    return {};
  }
  return fail(AppError::internal("unbekannte Fensteroperation " + verb));
}

void carry_out(platform::GtkDesktop& desktop, const Instruction& instruction, HeldReadiness& held) {
  const auto& tag = instruction.tag;
  if (instruction.verb == "quit") {
    desktop.quit(0);
    return;
  }
  if (instruction.verb == "emit") {
    say(tag + " done " + outcome(desktop.emit(instruction.label, instruction.rest)));
    return;
  }
  if (instruction.verb == "emit_to") {
    const auto space = instruction.rest.find(' ');
    say(tag + " done " +
        outcome(desktop.emit_to(instruction.label, instruction.rest.substr(0, space),
                                space == std::string::npos ? "" : instruction.rest.substr(space + 1))));
    return;
  }
  if (instruction.verb == "release") {
    if (instruction.label != held.label || !held.reply) {
      say(tag + " error nichts gehalten " + instruction.label);
      return;
    }
    held.reply->ok("null");
    held = {};
    say(tag + " done ok");
    return;
  }
  if (instruction.verb == "visible") {
    GtkWindow* window = desktop.gtk_window(instruction.label);
    say(tag + " visible " + (window != nullptr && gtk_widget_get_visible(GTK_WIDGET(window)) ? "true" : "false"));
    return;
  }
  if (instruction.verb == "op") {
    // "op <verb> <label>": the label came in as the first argument.
    say(tag + " done " + outcome(window_operation(desktop, instruction.label, instruction.rest)));
    return;
  }
  WebKitWebView* view = desktop.web_view(instruction.label);
  if (view == nullptr) {
    say(tag + " error kein Fenster " + instruction.label);
  } else if (instruction.verb == "js") {
    run_script(view, instruction);
  } else if (instruction.verb == "xid") {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(desktop.gtk_window(instruction.label)));
    say(tag + " xid " + (gdk == nullptr ? std::string("none") : std::to_string(gdk_x11_window_get_xid(gdk))));
  } else if (instruction.verb == "uri") {
    const char* uri = webkit_web_view_get_uri(view);
    say(tag + " uri " + (uri == nullptr ? "" : uri));
  } else if (instruction.verb == "foreign") {
    const char* page =
        "<!doctype html><script>window.webkit.messageHandlers.zarvo.postMessage("
        "JSON.stringify({id: 1, cmd: 'ping', args: {}}));</script>";
    webkit_web_view_load_html(view, page, instruction.rest.c_str());
    say(tag + " done ok");
  } else {
    say(tag + " error unbekannt " + instruction.verb);
  }
}

int notify_once(const char* title, const char* body) {
  platform::LibnotifyNotifier notifier("Zarvo Dedev");
  const auto shown = notifier.notify(title, body);
  say(shown ? "- notify ok" : "- notify failed " + shown.error().message());
  return shown ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  log::install_layers({std::make_shared<PrintingLayer>()});
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--notify" && argc == 4) return notify_once(argv[2], argv[3]);

  const auto config = lib::app_config();
  PrintingOpener opener;
  // The probe runs on the tests' X server.
  auto desktop = platform::GtkDesktop::open(
      {config.windows, mode == "--app-pages" ? platform::embedded_assets() : testing::fixture_assets(),
       config.content_security_policy, lib::window_permissions(), config.default_window_icon, &opener,
       config.identity.identifier},
      platform::WindowSystem::x11);
  if (!desktop) {
    say("- failed " + desktop.error().message());
    return 1;
  }
  auto& framework = **desktop;
  HeldReadiness held;
  if (mode == "--hold" && argc > 2) held.label = argv[2];
  framework.set_command_handler(
      [&](platform::CommandCall& call) { return answer_test_command(framework, call, held); });
  framework.set_window_event_handler([&](platform::WindowEvent& event) {
    static constexpr const char* kNames[] = {"close_requested", "focused", "unfocused", "moved", "destroyed"};
    if (event.kind() != platform::WindowEventKind::moved) {
      say("- window " + std::string(kNames[static_cast<int>(event.kind())]) + " " + event.label());
    }
    // Like the program with "minimise to tray": closing hides.
    if (event.kind() == platform::WindowEventKind::close_requested) {
      event.prevent_close();
      (void)framework.hide(event.label());
    }
  });

  platform::StatusNotifierTray tray;
  std::thread input([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
      framework.post([&framework, &held, instruction = parse(line)] { carry_out(framework, instruction, held); });
    }
    framework.quit(0);
  });
  input.detach();

  const int code = framework.run([&] {
    platform::TraySpec spec{"zarvo-voice-tray",
                            config.default_window_icon,
                            "Zarvo Dedev — Bereit",
                            {{"show", "Fenster anzeigen"}, platform::TrayMenuEntry::separator(), {"quit", "Beenden"}},
                            [](const std::string& id) { say("- tray " + id); },
                            nullptr};
    const auto created = tray.create(std::move(spec));
    say("- tray " + outcome(created));
    if (mode == "--hidden") say("- hidden " + outcome(framework.hide("main")));
    say("- started");
  });
  say("- exit " + std::to_string(code));
  return code;
}
