#pragma once
// What a window's page has been sent before it could hear it. A page hears
// events only once its script has registered its listeners and said so;
// until then its events wait here, in order, and so does showing its window:
// the user never sees a page that has not had its request yet.
//
// An event for every window reaches a page whose load has begun; before
// that it is dropped, as a page asks for the current state when it starts
// (a window hidden for hours would otherwise pile up every level reading),
// unless the window keeps that event: what a page cannot ask for again (the
// last result, the errors since the start) waits for it, the latest or each
// one as the window says, without loading the page.
// An event meant for this window alone is a request to it: it is kept, and
// it starts the page's load, as showing the window does.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/window_config.hpp"

namespace zarvo::platform {

struct PageEvent {
  std::string name;
  std::string payload_json;
};

enum class EventAudience { every_window, this_window };

// Of the events kept `each`, a page hears this many of each name at most,
// the newest.
inline constexpr std::size_t kKeptEventsEach = 20;

class PageReadiness {
 public:
  struct Actions {
    std::function<void()> load;                  // starts loading the window's page
    std::function<void(const PageEvent&)> send;  // to a page that listens
    std::function<void(bool focus)> show;        // shows the window, with the focus when asked
  };

  explicit PageReadiness(Actions actions, std::vector<KeptEvent> kept = {});

  void event(PageEvent event, EventAudience audience);
  void show(bool focus);
  // A show still waiting for the page is dropped.
  void hide();
  // Starts the load unless it has begun.
  void load();
  // A new document replaces the page: its listeners are gone until it says
  // it listens again.
  void document_started();
  // The page's process ended: a page whose load had begun loads anew and
  // hears nothing until it listens again; one never loaded stays unloaded.
  // Whether the page loads anew.
  bool process_ended();
  // The page's listeners exist: what waited goes out, the events first.
  void page_listens();

  bool listening() const { return stage_ == Stage::listening; }

 private:
  enum class Stage { not_loaded, loading, listening };

  void keep(PageEvent event, KeptEvent::Keep how);

  Actions actions_;
  std::vector<KeptEvent> kept_;
  Stage stage_ = Stage::not_loaded;
  std::vector<PageEvent> held_;
  bool show_wanted_ = false;
  bool focus_wanted_ = false;
};

}  // namespace zarvo::platform
