#include "platform/page_readiness.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace zarvo::platform {
namespace {

// Plays a script of what the desktop and the page do ("all <event>" for an
// event to every window, "own <event>" for one to this window, "show",
// "focus", "hide", "reload" for a new document, "listens") and returns what
// the page was made to do, in order.
std::string play(const std::vector<std::string>& script) {
  std::vector<std::string> done;
  PageReadiness page({[&] { done.push_back("load"); }, [&](const PageEvent& e) { done.push_back("send " + e.name); },
                      [&](bool focus) { done.push_back(focus ? "focus" : "show"); }});
  for (const auto& step : script) {
    std::istringstream words(step);
    std::string verb;
    std::string name;
    words >> verb >> name;
    if (verb == "all") page.event({name, "null"}, EventAudience::every_window);
    if (verb == "own") page.event({name, "null"}, EventAudience::this_window);
    if (verb == "show") page.show(false);
    if (verb == "focus") page.show(true);
    if (verb == "hide") page.hide();
    if (verb == "reload") page.document_started();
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
  };
  for (const auto& c : cases) {
    std::string script;
    for (const auto& step : c.script) script += step + "; ";
    EXPECT_EQ(play(c.script), c.done) << script;
  }
}

}  // namespace
}  // namespace zarvo::platform
