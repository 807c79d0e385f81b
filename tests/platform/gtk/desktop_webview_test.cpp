// The real framework on WebKitGTK under Xvfb: each test starts one probe
// process with the three configured windows and the test pages and runs its
// whole group of checks against it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/webview_probe.hpp"
#include "support/build_paths.hpp"

namespace zarvo::testing {
namespace {

std::string run(const std::string& command) {
  std::string output;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    pclose(pipe);
  }
  return output;
}

// A script's answer as a JSON value, so that two answers compare equal
// whatever order the engine lists an object's fields in.
nlohmann::json answer_value(const std::string& answer) {
  constexpr std::string_view prefix = "result ";
  if (!answer.starts_with(prefix)) return answer;
  return nlohmann::json::parse(answer.substr(prefix.size()), nullptr, false);
}

class DesktopWebview : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display: run under scripts/services/with-webview";
    probe_ = std::make_unique<WebviewProbe>();
    // The edit window's page loads once the window is first sent a request.
    ASSERT_EQ(probe_->ask("emit_to bearbeiten probe_wake {}"), "done ok");
    for (const std::string label : {"main", "voicebar", "bearbeiten"}) {
      ASSERT_TRUE(probe_->wait_for_line("- ready " + label)) << "page of " << label << " did not load";
    }
  }
  void TearDown() override {
    if (probe_) {
      EXPECT_EQ(probe_->finish(), 0);
    }
  }
  std::string js(const std::string& label, const std::string& body) { return probe_->ask("js " + label + " " + body); }
  // A window shows once its page has said it listens, which may come a
  // moment after the page's own ready line.
  std::string shown_xid(const std::string& label) {
    std::string xid;
    for (int attempt = 0; attempt < 200 && (xid = probe_->ask("xid " + label).substr(4)) == "none"; ++attempt) {
      usleep(50'000);
    }
    return xid;
  }

  std::unique_ptr<WebviewProbe> probe_;
};

TEST_F(DesktopWebview, PagesLoadFromTheEmbeddedFilesWithoutErrors) {
  EXPECT_TRUE(probe_->saw("- tray ok"));
  EXPECT_FALSE(probe_->saw("Fehler in der Seite")) << "page errors before any test touched the pages";
  EXPECT_EQ(js("main",
               "return [location.href, document.querySelector('img').naturalWidth, "
               "getComputedStyle(document.body).backgroundColor]"),
            R"j(result ["zarvo://app/index.html",8,"rgb(20, 20, 22)"])j");
  EXPECT_EQ(js("voicebar", "return [location.href, window.__zarvo_window]"),
            R"(result ["zarvo://app/voicebar.html","voicebar"])");
  EXPECT_EQ(js("bearbeiten", "return window.__zarvo_window"), R"(result "bearbeiten")");
  // A page route that is no file still loads the main page.
  EXPECT_EQ(js("main",
               "const r = await fetch('/einstellungen/audio'); return [r.status, r.headers.get('content-type'), "
               "(await r.text()).includes('data-page=\"index\"')]"),
            R"(result [200,"text/html; charset=utf-8",true])");
  EXPECT_EQ(js("main",
               "const r = await fetch('/assets/logo.png'); return [r.headers.get('content-type'), "
               "(await r.arrayBuffer()).byteLength]"),
            R"(result ["image/png",76])");

  // Page errors reach the log; the policy refuses inline scripts.
  js("main", "console.error('Probefehler'); return 0");
  EXPECT_TRUE(probe_->wait_for([](const std::string& l) {
    return l.find("Fehler in der Seite") != std::string::npos && l.find("Probefehler") != std::string::npos;
  }));
  js("main",
     "const s = document.createElement('script'); s.textContent = 'window.inlineRan = true'; "
     "document.body.append(s); return 0");
  EXPECT_TRUE(probe_->wait_for(
      [](const std::string& l) { return l.find("Sicherheitsrichtlinie verletzt") != std::string::npos; }));
  EXPECT_EQ(js("main", "return window.inlineRan === undefined"), "result true");
}

TEST_F(DesktopWebview, CommandsGoThroughTheChannelAndEventsComeBack) {
  struct Case {
    const char* call;
    const char* answer;
  };
  const Case cases[] = {
      {"probe.call('ping', {})", R"(result "pong")"},
      {"probe.call('echo', {a: [1, 'ü']})", R"(result {"a":[1,"ü"]})"},
      {"probe.call('ping_later')", R"(result "later")"},
      {"probe.call('fail', {}).catch(e => e)",
       "result {\"message\":\"Nichts markiert. Markiere den Text, der bearbeitet werden soll, und drücke die Taste "
       "erneut.\",\"hint\":null,\"kind\":\"keine_auswahl\",\"recoverable\":true}"},
      {"probe.call('Ping', {}).catch(e => e)", R"(result "Command Ping not found")"},
      {"probe.call('drop', {}).catch(e => e.kind)", R"(result "internal")"},
      {"probe.call('plugin:window|set_size', {}).catch(e => e)",
       R"(result "Command plugin:window|set_size not allowed by ACL")"},
      {"probe.call('plugin:opener|open_url', {url: 'https://example.org'}).catch(e => e)",
       R"(result "Command plugin:opener|open_url not allowed by ACL")"},
      {"probe.call('plugin:event|listen', {event: 'state_changed'})", "result null"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(answer_value(js("voicebar", std::string("return await ") + c.call)), answer_value(c.answer)) << c.call;

  // The ping emitted an event to every window.
  const std::string wait_for_event =
      "while (!probe.events().some(e => e.name === 'probe_event')) await new Promise(r => setTimeout(r, 20)); "
      "return probe.events().find(e => e.name === 'probe_event')";
  for (const std::string label : {"main", "voicebar", "bearbeiten"}) {
    EXPECT_EQ(answer_value(js(label, wait_for_event)),
              answer_value(R"(result {"name":"probe_event","payload":{"n":1}})"))
        << label;
  }
  EXPECT_EQ(probe_->ask("emit state_changed \"recording\""), "done ok");
  EXPECT_EQ(probe_->ask("emit state_changed {kaputt"), "done Interner Fehler: Ereignisdaten sind kein JSON");
  EXPECT_EQ(
      js("main",
         "while (!probe.events().some(e => e.name === 'state_changed')) await new Promise(r => setTimeout(r, 20)); "
         "return probe.events().filter(e => e.name === 'state_changed').map(e => e.payload)"),
      R"(result ["recording"])");
}

TEST_F(DesktopWebview, AnEventSentBeforeAReplyArrivesFirst) {
  // The probe emits the call's number and then answers it; the page must
  // hold the event by the time the answer resolves the call.
  EXPECT_EQ(js("main",
               "const seen = () => probe.events().filter(e => e.name === 'probe_order').map(e => e.payload.n); "
               "for (let n = 0; n < 1000; n++) { "
               "  await probe.call('event_then_reply', {n}); "
               "  if (!seen().includes(n)) return 'Antwort vor Ereignis bei ' + n; "
               "} "
               "return seen().length"),
            "result 1000");
}

// A reworked dictation is copied once its answer arrives, long after the
// click: the copy command the pages fall back to must work without one.
TEST_F(DesktopWebview, APageCopiesToTheClipboardWithoutAClick) {
  EXPECT_EQ(js("main",
               "await new Promise(r => setTimeout(r, 50)); "
               "const area = document.createElement('textarea'); area.value = 'Nachgebessert: Grüße'; "
               "document.body.append(area); area.select(); const copied = document.execCommand('copy'); "
               "area.remove(); return copied"),
            "result true");
  EXPECT_EQ(run("xclip -o -selection clipboard"), "Nachgebessert: Grüße");
}

TEST_F(DesktopWebview, ForeignContentGetsNoChannel) {
  // Navigation away from our pages is refused; a web address the user
  // followed (the probe's scripts count as the user's) opens outside.
  js("main", "location.href = 'zarvo://fremd/index.html'; return 0");
  EXPECT_TRUE(
      probe_->wait_for_line("- log WARN Seitenwechsel verhindert fenster=\"main\" ziel=\"zarvo://fremd/index.html\""));
  js("main",
     "const a = document.createElement('a'); a.href = 'https://example.org/hilfe'; document.body.append(a); "
     "a.click(); return 0");
  EXPECT_TRUE(probe_->wait_for_line("- opened https://example.org/hilfe"));
  js("main", "location.href = 'https://example.org/'; return 0");
  EXPECT_TRUE(probe_->wait_for_line("- opened https://example.org/"));
  EXPECT_EQ(probe_->ask("uri main"), "uri zarvo://app/index.html");

  // A page loaded from elsewhere is not shown at all.
  EXPECT_EQ(probe_->ask("foreign bearbeiten http://fremd.example/"), "done ok");
  EXPECT_TRUE(probe_->wait_for_line(
      "- log WARN Seitenwechsel verhindert fenster=\"bearbeiten\" ziel=\"http://fremd.example/\""));

  // Frames, even our own, have neither the channel nor the window label.
  EXPECT_EQ(js("main",
               "const f = document.createElement('iframe'); f.srcdoc = '<p>Rahmen</p>'; "
               "const loaded = new Promise(r => f.onload = r); document.body.append(f); await loaded; "
               "return [typeof f.contentWindow.webkit, typeof f.contentWindow.__zarvo_window]"),
            R"(result ["undefined","undefined"])");
  EXPECT_FALSE(probe_->saw("Command ping"));
}

TEST_F(DesktopWebview, WindowsFloatAsConfiguredAndStayWhenCloseIsPrevented) {
  ASSERT_EQ(probe_->ask("op show voicebar"), "done ok");
  ASSERT_EQ(probe_->ask("op show bearbeiten"), "done ok");
  const auto voicebar = shown_xid("voicebar");
  const auto bearbeiten = shown_xid("bearbeiten");
  const auto main = shown_xid("main");
  ASSERT_NE(voicebar, "none");
  ASSERT_NE(bearbeiten, "none");

  // The window manager sets the state once it has mapped the window.
  std::string state;
  for (int attempt = 0; attempt < 100 && state.find("_NET_WM_STATE_ABOVE") == std::string::npos; ++attempt) {
    state = run("xprop -id " + voicebar + " _NET_WM_STATE WM_HINTS");
    if (state.find("_NET_WM_STATE_ABOVE") == std::string::npos) usleep(50'000);
  }
  EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
  EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
  EXPECT_NE(state.find("Client accepts input or input focus: False"), std::string::npos) << state;
  EXPECT_EQ(run("xprop -id " + bearbeiten + " WM_HINTS").find("input focus: False"), std::string::npos);
  EXPECT_EQ(run("xprop -id " + main + " _NET_WM_STATE").find("SKIP_TASKBAR"), std::string::npos);
  EXPECT_NE(run("xprop -id " + main + " _GTK_THEME_VARIANT").find("\"dark\""), std::string::npos);
  EXPECT_EQ(run("xprop -id " + bearbeiten + " _GTK_THEME_VARIANT").find("\"dark\""), std::string::npos);
  EXPECT_NE(run("xprop -id " + main + " WM_CLASS").find("\"de.zarvo.voice\""), std::string::npos);

  const auto active = run("xprop -root _NET_ACTIVE_WINDOW");
  EXPECT_EQ(active.find(std::to_string(std::stoul(voicebar))), std::string::npos) << active;
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(voicebar));
  EXPECT_EQ(active.find(hex), std::string::npos) << active;

  EXPECT_EQ(probe_->ask("op click_through_on voicebar"), "done ok");
  EXPECT_EQ(probe_->ask("op click_through_off voicebar"), "done ok");
  EXPECT_EQ(probe_->ask("op hide voicebar"), "done ok");
  EXPECT_EQ(probe_->ask("op hide bearbeiten"), "done ok");

  // The screenshot of the main window is kept for people to look at.
  const auto folder = std::filesystem::path(zarvo::testing::paths::build_dir).parent_path() / "artifacts";
  std::filesystem::create_directories(folder);
  const auto shot = folder / "main-window.png";
  // Not blank: once painted, the page's dark background fills most of the
  // screen (the first paint may follow the page's start a little later).
  std::string mean = "1";
  for (int attempt = 0; attempt < 100 && std::stod(mean) >= 0.5; ++attempt) {
    std::filesystem::remove(shot);
    run("import -window root " + shot.string() + " 2>&1");
    ASSERT_TRUE(std::filesystem::exists(shot));
    mean = run("convert " + shot.string() + " -format '%[fx:mean]' info:");
  }
  EXPECT_LT(std::stod(mean), 0.5) << mean;

  // The handler keeps the window on a close request.
  EXPECT_EQ(probe_->ask("op close main"), "done ok");
  EXPECT_TRUE(probe_->wait_for_line("- window close_requested main"));
  EXPECT_EQ(probe_->ask("uri main"), "uri zarvo://app/index.html");
  EXPECT_EQ(probe_->ask("op show main"), "done ok");
}

TEST(NotificationWebview, ShownWithADaemonAndRefusedCleanlyWithoutOne) {
  WebviewProbe shown({"--notify", "Zarvo Dedev", "Diktat eingefügt"});
  EXPECT_EQ(shown.finish(), 0);
  EXPECT_TRUE(shown.saw("- notify ok"));

  WebviewProbe refused({"--notify", "Zarvo Dedev", "Diktat eingefügt"},
                       {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/zarvo-bus"});
  EXPECT_EQ(refused.finish(), 1);
  EXPECT_TRUE(refused.saw("- notify failed Interner Fehler: Benachrichtigung nicht zugestellt"));
}

// Hidden by the set-up, as on a start with the desktop, the main window
// shows no page until it is first on the screen, nor does the hidden edit
// window, while the voice bar has its page at once; shown, the main window
// loads its page, and hiding it again keeps it.
TEST(DesktopWebviewHiddenStart, TheMainWindowLoadsItsPageWhenFirstShown) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display: run under scripts/services/with-webview";
  WebviewProbe probe({"--hidden"});
  ASSERT_TRUE(probe.wait_for_line("- hidden ok"));
  ASSERT_TRUE(probe.wait_for_line("- ready voicebar")) << "the voice bar's page did not load";
  // Events for every page pass the unloaded ones by and load none of them.
  EXPECT_EQ(probe.ask("emit state_changed \"recording\""), "done ok");
  EXPECT_EQ(probe.ask("js voicebar return 1"), "result 1");
  for (const std::string label : {"main", "bearbeiten"}) {
    EXPECT_EQ(probe.ask("uri " + label), "uri ") << label;
    EXPECT_FALSE(probe.saw("- ready " + label)) << label;
  }

  // What the main page cannot ask for again waits for it: the last result
  // and each error; the rest passed it by.
  EXPECT_EQ(probe.ask(R"(emit transcript {"text":"erstes"})"), "done ok");
  EXPECT_EQ(probe.ask(R"(emit error {"kind":"a"})"), "done ok");
  EXPECT_EQ(probe.ask(R"(emit transcript {"text":"zweites"})"), "done ok");
  EXPECT_EQ(probe.ask(R"(emit error {"kind":"b"})"), "done ok");
  EXPECT_EQ(probe.ask("js voicebar return 1"), "result 1");
  EXPECT_FALSE(probe.saw("- ready main")) << "a kept event loaded the page";

  EXPECT_EQ(probe.ask("op show main"), "done ok");
  ASSERT_TRUE(probe.wait_for_line("- ready main"));
  EXPECT_EQ(probe.ask("uri main"), "uri zarvo://app/index.html");
  EXPECT_EQ(answer_value(probe.ask("js main "
                                   "while (probe.events().length < 3) await new Promise(r => setTimeout(r, 20)); "
                                   "return probe.events()")),
            nlohmann::json::parse(R"([{"name":"error","payload":{"kind":"a"}},
                                      {"name":"transcript","payload":{"text":"zweites"}},
                                      {"name":"error","payload":{"kind":"b"}}])"));
  EXPECT_EQ(probe.ask("js main window.__kept = window.__zarvo_window; return window.__kept"), R"(result "main")");

  EXPECT_EQ(probe.ask("op hide main"), "done ok");
  EXPECT_EQ(probe.ask("op show main"), "done ok");
  EXPECT_EQ(probe.ask("js main return window.__kept"), R"(result "main")") << "showing it again reloaded the page";
  EXPECT_EQ(probe.finish(), 0);
}

// The edit window's first open: the request loads its page; the request and
// what is sent while the page loads reach it in order once it listens (the
// probe holds that back), and only then does the window show and take the
// focus. What was sent to every window before the load is not kept.
TEST(DesktopWebviewFirstOpen, TheRequestWaitsForThePageAndTheWindowWaitsForTheRequest) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display: run under scripts/services/with-webview";
  WebviewProbe probe({"--hold", "bearbeiten"});
  ASSERT_TRUE(probe.wait_for_line("- ready voicebar"));
  EXPECT_EQ(probe.ask("emit state_changed \"idle\""), "done ok");
  EXPECT_EQ(probe.ask("js voicebar return 1"), "result 1");
  EXPECT_EQ(probe.ask("uri bearbeiten"), "uri ");

  EXPECT_EQ(probe.ask(R"(emit_to bearbeiten bearbeiten_geoeffnet {"zeichen":5,"ziel":"gedit"})"), "done ok");
  EXPECT_EQ(probe.ask("op show bearbeiten"), "done ok");
  EXPECT_EQ(probe.ask("op focus bearbeiten"), "done ok");
  ASSERT_TRUE(probe.wait_for_line("- ready bearbeiten")) << "the request did not load the page";
  EXPECT_EQ(probe.ask("emit state_changed \"recording\""), "done ok");
  EXPECT_EQ(probe.ask("visible bearbeiten"), "visible false") << "shown before its page listened";
  EXPECT_EQ(probe.ask("js bearbeiten return probe.events()"), "result []");

  EXPECT_EQ(probe.ask("release bearbeiten"), "done ok");
  std::string visible;
  for (int attempt = 0; attempt < 200 && visible != "visible true"; ++attempt) {
    visible = probe.ask("visible bearbeiten");
    if (visible != "visible true") usleep(20'000);
  }
  EXPECT_EQ(visible, "visible true");
  EXPECT_EQ(answer_value(probe.ask("js bearbeiten return probe.events()")),
            nlohmann::json::parse(R"([{"name":"bearbeiten_geoeffnet","payload":{"zeichen":5,"ziel":"gedit"}},
                                      {"name":"state_changed","payload":"recording"}])"));
  EXPECT_TRUE(probe.wait_for_line("- window focused bearbeiten")) << [&] {
    std::string all;
    for (const auto& line : probe.lines()) all += line + "\n";
    return all;
  }();
  EXPECT_FALSE(probe.saw("Seite meldet sich nicht bereit"));
  EXPECT_EQ(probe.finish(), 0);
}

// The web process the pages share ends (here killed, as a crash would end
// it): every page loaded so far loads again and works, the program says so
// in its log, and a page never loaded stays so.
TEST(DesktopWebviewProcessEnd, EveryLoadedPageLoadsAgain) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display: run under scripts/services/with-webview";
  WebviewProbe probe({"--hidden"});
  ASSERT_TRUE(probe.wait_for_line("- started"));
  ASSERT_EQ(probe.ask("emit_to bearbeiten probe_wake {}"), "done ok");
  for (const std::string label : {"voicebar", "bearbeiten"}) {
    ASSERT_TRUE(probe.wait_for_line("- ready " + label)) << label;
    EXPECT_EQ(probe.ask("js " + label + " window.__kept = 1; return window.__kept"), "result 1") << label;
  }
  const auto web_process = run("pgrep -P " + std::to_string(probe.pid()) + " -f WebKitWebProcess");
  ASSERT_FALSE(web_process.empty()) << "no web process under the probe";
  ASSERT_EQ(std::system(("kill -KILL " + web_process).c_str()), 0);

  for (const std::string label : {"voicebar", "bearbeiten"}) {
    EXPECT_TRUE(probe.wait_for([&](const std::string& l) {
      return l.find("Der Seitenprozess endete, die Seite wird neu geladen") != std::string::npos &&
             l.find("fenster=\"" + label + "\"") != std::string::npos && l.find("abgestürzt") != std::string::npos;
    })) << label;
    EXPECT_TRUE(probe.wait_for_count("- ready " + label, 2)) << label << " did not load again";
  }
  // The loads are new documents, and events reach them once they listen.
  EXPECT_EQ(probe.ask("emit state_changed \"idle\""), "done ok");
  for (const std::string label : {"voicebar", "bearbeiten"}) {
    EXPECT_EQ(answer_value(probe.ask("js " + label +
                                     " while (!probe.events().some(e => e.name === 'state_changed')) "
                                     "await new Promise(r => setTimeout(r, 20)); "
                                     "return [window.__kept ?? null, await probe.call('ping', {})]")),
              nlohmann::json::parse(R"([null, "pong"])"))
        << label;
  }
  EXPECT_EQ(probe.ask("uri main"), "uri ");
  EXPECT_FALSE(probe.saw("fenster=\"main\""));
  EXPECT_EQ(probe.finish(), 0);
}

}  // namespace
}  // namespace zarvo::testing
