/*
 * Decides each navigation a view asks for: app pages and empty frames load in place, everything
 * else is refused, and a refused web or mail address the user followed goes to the opener. The
 * decision is made in one signal handler, whose data the view owns.
 */
#include "platform/gtk/webkit_navigation_policy.hpp"

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "platform/gtk/webkit_app_scheme.hpp"

namespace zarvo::platform {
namespace {

// Empty frames carry nothing but what our page puts into them.
bool stays_ours(std::string_view url) { return is_app_url(url) || url == "about:blank" || url == "about:srcdoc"; }

// Other schemes, such as `file:`, are never handed to the desktop, even after a click.
bool opens_outside(std::string_view url) {
  return url.starts_with("https://") || url.starts_with("http://") || url.starts_with("mailto:");
}

struct PolicyData {
  std::string label;
  Opener* opener;
};

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer user_data) {
  // Returning FALSE leaves responses to WebKit's default handling. This must come before the cast
  // below, as a response decision is not a navigation decision.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  const auto* data = static_cast<const PolicyData*>(user_data);
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A request for a new window fails this test even for an app address, so it is refused and no
  // second view appears.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && stays_ours(target)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  // Either sign is enough: a script navigating during a click has the gesture, a link has its
  // type. A redirect with neither is only logged.
  const bool followed = webkit_navigation_action_is_user_gesture(action) ||
                        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  if (followed && opens_outside(target) && data->opener != nullptr) {
    log::info(kDesktopLogTarget, "Adresse im Standardprogramm geöffnet", {{"fenster", data->label}, {"ziel", target}});
    if (auto opened = data->opener->open_url(target); !opened) {
      log::warn(kDesktopLogTarget, "Adresse konnte nicht geöffnet werden",
                {{"ziel", target}, {"error", opened.error()}});
    }
    return TRUE;
  }
  log::warn(kDesktopLogTarget, "Seitenwechsel verhindert", {{"fenster", data->label}, {"ziel", target}});
  return TRUE;
}

}  // namespace

// Call this once per view: a second call would replace and free the first record while its signal
// handler still points to it.
void keep_navigation_on_app_pages(WebKitWebView* view, const std::string& label, Opener* opener) {
  auto* data = new PolicyData{label, opener};
  g_object_set_data_full(G_OBJECT(view), "zarvo-navigation", data,
                         [](gpointer p) { delete static_cast<PolicyData*>(p); });
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), data);
}

}  // namespace zarvo::platform
