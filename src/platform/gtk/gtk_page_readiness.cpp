// Each window's page on its way to listening: loaded when needed, shown and
// sent events once it says it listens, and not waited for without end.

#include <chrono>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "platform/gtk/gtk_desktop.hpp"

namespace zarvo::platform {
namespace {

void load_page(WebKitWebView* view, const WindowConfig& config) {
  webkit_web_view_load_uri(view, app_url(config.entry_page).c_str());
}

// A page that never says it listens (its script broke, its process died)
// must not keep its window off the screen for good.
constexpr guint kListenPatienceSeconds = 10;

struct ListenDeadline {
  GtkDesktop* desktop;
  std::string label;
};

gboolean on_listen_deadline(gpointer p) {
  const auto* deadline = static_cast<const ListenDeadline*>(p);
  deadline->desktop->stop_waiting_for(deadline->label);
  return G_SOURCE_REMOVE;
}

}  // namespace

PageReadiness::Actions GtkDesktop::page_actions(GtkWindow* window, WebKitWebView* view, const WindowConfig& config) {
  return {[view, config] { load_page(view, config); },
          [view](const PageEvent& event) { send_event(view, event.name, event.payload_json); },
          [window](bool focus) {
            gtk_widget_show(GTK_WIDGET(window));
            if (focus) gtk_window_present(window);
          }};
}

void GtkDesktop::document_started(const std::string& label) {
  const auto found = windows_.find(label);
  if (found == windows_.end()) return;
  Window& window = found->second;
  window.page.document_started();
  window.document_started_at = std::chrono::steady_clock::now();
  end_listen_deadline(window);
  window.listen_deadline = g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, kListenPatienceSeconds, on_listen_deadline,
                                                      new ListenDeadline{this, label},
                                                      [](gpointer p) { delete static_cast<ListenDeadline*>(p); });
}

void GtkDesktop::page_listens(const std::string& label) {
  const auto found = windows_.find(label);
  if (found == windows_.end()) return;
  Window& window = found->second;
  end_listen_deadline(window);
  if (!window.page.listening()) {
    // How long a window waits for its page before it can show.
    const auto waited = std::chrono::steady_clock::now() - window.document_started_at;
    log::debug(
        kDesktopLogTarget, "Seite bereit",
        {{"fenster", label},
         {"ms", static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count())}});
  }
  window.page.page_listens();
}

// One crash of the shared web process would otherwise leave every window
// blank until the program starts again.
void GtkDesktop::web_process_ended(const std::string& label, const std::string& cause) {
  const auto found = windows_.find(label);
  if (found == windows_.end() || !running_ || !found->second.page.process_ended()) return;
  log::warn(kDesktopLogTarget, "Der Seitenprozess endete, die Seite wird neu geladen",
            {{"fenster", label}, {"grund", cause}});
}

void GtkDesktop::stop_waiting_for(const std::string& label) {
  const auto found = windows_.find(label);
  if (found == windows_.end()) return;
  Window& window = found->second;
  window.listen_deadline = 0;  // the source ends with this call
  if (window.page.listening()) return;
  log::warn(kDesktopLogTarget, "Seite meldet sich nicht bereit, ihr Fenster wartet nicht länger", {{"fenster", label}});
  window.page.page_listens();
}

void GtkDesktop::end_listen_deadline(Window& window) {
  if (window.listen_deadline == 0) return;
  g_source_remove(window.listen_deadline);
  window.listen_deadline = 0;
}

}  // namespace zarvo::platform
