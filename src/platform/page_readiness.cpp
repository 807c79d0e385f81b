#include "platform/page_readiness.hpp"

#include <utility>

namespace zarvo::platform {

PageReadiness::PageReadiness(Actions actions) : actions_(std::move(actions)) {}

void PageReadiness::event(PageEvent event, EventAudience audience) {
  if (stage_ == Stage::listening) {
    actions_.send(event);
    return;
  }
  if (stage_ == Stage::not_loaded && audience == EventAudience::every_window) return;
  held_.push_back(std::move(event));
  load();
}

void PageReadiness::show(bool focus) {
  if (stage_ == Stage::listening) {
    actions_.show(focus);
    return;
  }
  show_wanted_ = true;
  focus_wanted_ = focus_wanted_ || focus;
  load();
}

void PageReadiness::hide() {
  show_wanted_ = false;
  focus_wanted_ = false;
}

void PageReadiness::load() {
  if (stage_ != Stage::not_loaded) return;
  stage_ = Stage::loading;
  actions_.load();
}

void PageReadiness::document_started() { stage_ = Stage::loading; }

void PageReadiness::page_listens() {
  if (stage_ == Stage::listening) return;
  stage_ = Stage::listening;
  // A handler may send again while this runs; it finds the page listening.
  auto held = std::exchange(held_, {});
  for (const auto& event : held) actions_.send(event);
  if (std::exchange(show_wanted_, false)) actions_.show(std::exchange(focus_wanted_, false));
}

}  // namespace zarvo::platform
