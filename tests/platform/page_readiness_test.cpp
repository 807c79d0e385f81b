#include "platform/page_readiness.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace zarvo::platform {
namespace {

// Plays a script of what the desktop and the page do ("all <event>" for an
// event to every window, "own <event>" for one to this window, "show",
// "focus", "hide", "reload" for a new document, "ended" for the end of the
// page's process, "listens") and returns what
// the page was made to do, in order. An event's name may carry its payload
// after a colon ("all result:2"); the page is told both.
std::string play(const std::vector<std::string>& script, std::vector<KeptEvent> kept = {}) {
  std::vector<std::string> done;
  PageReadiness page({[&] { done.push_back("load"); },
                      [&](const PageEvent& e) {
                        done.push_back("send " + e.name + (e.payload_json == "null" ? "" : ":" + e.payload_json));
                      },
                      [&](bool focus) { done.push_back(focus ? "focus" : "show"); }},
                     std::move(kept));
  for (const auto& step : script) {
    std::istringstream words(step);
    std::string verb;
    std::string name;
    words >> verb >> name;
    const auto colon = name.find(':');
    const std::string payload = colon == std::string::npos ? "null" : name.substr(colon + 1);
    name = name.substr(0, colon);
    if (verb == "all") page.event({name, payload}, EventAudience::every_window);
    if (verb == "own") page.event({name, "null"}, EventAudience::this_window);
    if (verb == "show") page.show(false);
    if (verb == "focus") page.show(true);
    if (verb == "hide") page.hide();
    if (verb == "reload") page.document_started();
    if (verb == "ended") page.process_ended();
    if (verb == "listens") page.page_listens();
  }
  std::string joined;
  for (const auto& action : done) joined += (joined.empty() ? "" : ", ") + action;
  return joined;
}

TEST(PageReadiness, WhatWaitsForThePageGoesOutInOrderOnceItListensAndTheWindowShowsLast) {
  struct Case {
    std::vector<std::string> script;
    const char* done;
  };
  const Case cases[] = {
      // The edit window's first open: the request loads the page, the show waits.
      {{"own opened", "show", "focus", "listens"}, "load, send opened, focus"},
      // Events for every window pass an unloaded page by and do not load it.
      {{"all state", "all level"}, ""},
      {{"all state", "own opened", "all level", "listens"}, "load, send opened, send level"},
      // A window shown (the main window from the tray) loads its page and waits for it.
      {{"show", "all state", "listens", "all level"}, "load, send state, show, send level"},
      // Hidden before its page listened, the window stays hidden.
      {{"show", "hide", "listens"}, "load"},
      {{"focus", "hide", "show", "listens"}, "load, show"},
      // Once the page listens everything goes out at once.
      {{"own opened", "listens", "own again", "focus"}, "load, send opened, send again, focus"},
      // A new document has no listeners until it says so; the load is not asked for again.
      {{"show", "listens", "reload", "all state", "show", "listens"}, "load, show, send state, show"},
      // A page that loads at creation hears the events sent while it loads.
      {{"reload", "all state", "listens", "listens"}, "send state"},
      // The page's process ended: a loaded page loads again and hears what came meanwhile once it
      // listens; one never loaded is left alone.
      {{"show", "listens", "ended", "all state", "reload", "listens", "all level"},
       "load, show, load, send state, send level"},
      {{"ended", "all state", "show", "listens"}, "load, show"},
  };
  for (const auto& c : cases) {
    std::string script;
    for (const auto& step : c.script) script += step + "; ";
    EXPECT_EQ(play(c.script), c.done) << script;
  }
}

// A window started hidden keeps what its page could not ask for again: the
// last result, and each error (the newest few), in the order they came.
TEST(PageReadiness, AnUnloadedPageKeepsTheEventsItCannotAskForAgain) {
  const std::vector<KeptEvent> kept = {{"result", KeptEvent::Keep::latest}, {"error", KeptEvent::Keep::each}};
  struct Case {
    std::vector<std::string> script;
    std::string done;
  };
  std::vector<std::string> many_errors;
  std::string newest_errors;
  for (std::size_t n = 0; n < kKeptEventsEach + 3; ++n) {
    many_errors.push_back("all error:" + std::to_string(n));
    if (n >= 3) newest_errors += ", send error:" + std::to_string(n);
  }
  many_errors.insert(many_errors.end(), {"show", "listens"});
  const std::vector<Case> cases = {
      // Kept without loading the page; the other events pass by.
      {{"all state", "all result:1", "all error:1", "all level"}, ""},
      {{"all result:1", "all state", "all error:1", "all result:2", "all error:2", "show", "listens"},
       "load, send error:1, send result:2, send error:2, show"},
      // Once the page has loaded, nothing more is kept for a later load.
      {{"show", "listens", "reload", "all result:1", "listens"}, "load, show, send result:1"},
      {many_errors, "load" + newest_errors + ", show"},
  };
  for (const auto& c : cases) {
    std::string script;
    for (const auto& step : c.script) script += step + "; ";
    EXPECT_EQ(play(c.script, kept), c.done) << script;
  }
}

}  // namespace
}  // namespace zarvo::platform
