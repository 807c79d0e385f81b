/*
 * Holds back a window's events and its showing while its page moves from not_loaded through
 * loading to listening. Events collect in held_ and a show becomes two flags; page_listens()
 * flushes both, and from then on calls go straight to the actions. A new document or an ended
 * process leads back to loading with held_ left as it is. There is no lock, so calls must not
 * overlap between threads.
 */
#include "platform/page_readiness.hpp"

#include <algorithm>
#include <utility>

namespace zarvo::platform {

PageReadiness::PageReadiness(Actions actions, std::vector<KeptEvent> kept)
    : actions_(std::move(actions)), kept_(std::move(kept)) {}

void PageReadiness::event(PageEvent event, EventAudience audience) {
  if (stage_ == Stage::listening) {
    actions_.send(event);
    return;
  }
  if (stage_ == Stage::not_loaded && audience == EventAudience::every_window) {
    const auto kept = std::ranges::find(kept_, event.name, &KeptEvent::name);
    if (kept != kept_.end()) keep(std::move(event), kept->keep);
    return;
  }
  held_.push_back(std::move(event));
  load();
}

void PageReadiness::keep(PageEvent event, KeptEvent::Keep how) {
  const auto same = [&](const PageEvent& held) { return held.name == event.name; };
  const auto count = static_cast<std::size_t>(std::ranges::count_if(held_, same));
  const std::size_t room = how == KeptEvent::Keep::latest ? 1 : kKeptEventsEach;
  // Drops the oldest event of this name and leaves other names in order: with 20 held under
  // `each`, the 21st pushes out the first.
  if (count >= room) held_.erase(std::ranges::find_if(held_, same));
  held_.push_back(std::move(event));
}

void PageReadiness::show(bool focus) {
  if (stage_ == Stage::listening) {
    actions_.show(focus);
    return;
  }
  show_wanted_ = true;
  // A later show without focus does not take back an earlier wish for it.
  focus_wanted_ = focus_wanted_ || focus;
  load();
}

void PageReadiness::hide() {
  show_wanted_ = false;
  focus_wanted_ = false;
}

void PageReadiness::load() {
  if (stage_ != Stage::not_loaded) return;
  // Set before the callback, so that a load() from inside it returns at once.
  stage_ = Stage::loading;
  actions_.load();
}

void PageReadiness::document_started() { stage_ = Stage::loading; }

bool PageReadiness::process_ended() {
  if (stage_ == Stage::not_loaded) return false;
  stage_ = Stage::loading;
  actions_.load();
  return true;
}

void PageReadiness::page_listens() {
  if (stage_ == Stage::listening) return;
  stage_ = Stage::listening;
  // A handler may send again while this runs; it finds the page listening.
  auto held = std::exchange(held_, {});
  for (const auto& event : held) actions_.send(event);
  if (std::exchange(show_wanted_, false)) actions_.show(std::exchange(focus_wanted_, false));
}

}  // namespace zarvo::platform
