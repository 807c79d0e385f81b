/*
 * Registers global shortcuts with the desktop portal and reports their presses and releases until
 * the run is stopped. run() opens a client, subscribes to both signals, binds the shortcuts in a
 * fresh session and then alternates between taking changed bindings and iterating the client's
 * context. A change closes the old session and binds in a new one. The `session` string ties it
 * together: binding writes it, and the signal handlers compare against it. Handlers run on the
 * thread that called run().
 */
#include "platform/portal/portal_global_shortcuts.hpp"

#include <utility>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "platform/portal/portal_client.hpp"

namespace zarvo::platform {
namespace {

// Binding may wait for the user in the desktop's dialog.
constexpr std::chrono::minutes kBindPatience{5};

// The builder takes over the floating string, so nothing has to be released here.
void add_text(GVariantBuilder& builder, const char* key, const std::string& value) {
  g_variant_builder_add(&builder, "{sv}", key, g_variant_new_string(value.c_str()));
}

// Sentences the key tab shows as they are.
AppError refused(std::string_view step, std::uint32_t code) {
  return AppError::internal(
      code == 1 ? fmt::format("Die Tastenkürzel wurden im Dialog des Desktops abgelehnt ({})", step)
                : fmt::format("Das Portal des Desktops meldet einen Fehler ({}, Antwort {})", step, code));
}

// What the desktop made of the bindings, for the log: "diktat: Strg+Super".
std::string bound_triggers(GVariant* results) {
  const VariantPtr shortcuts(results ? g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"))
                                     : nullptr);
  if (!shortcuts) return {};
  std::string text;
  GVariantIter iter;
  g_variant_iter_init(&iter, shortcuts.get());
  const char* id = nullptr;
  GVariant* properties = nullptr;
  // `id` is lent by `shortcuts`, but each `properties` is a new reference and needs its owner
  // inside the loop.
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
    const VariantPtr owned_properties(properties);
    if (!text.empty()) text += ", ";
    text += fmt::format("{}: {}", id, dictionary_text(properties, "trigger_description"));
  }
  return text;
}

// A new portal session with `bindings` bound; its handle in `session`.
Result<void> bind_in_new_session(PortalClient& client, const std::vector<ShortcutBinding>& bindings,
                                 std::string& session, const std::function<bool()>& give_up) {
  // This token names the request and leads to its Response, so request() gets the same one; the
  // second token, drawn below, names the session.
  const std::string token = client.new_token();
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  add_text(options, "handle_token", token);
  add_text(options, "session_handle_token", client.new_token());
  // g_variant_new consumes the builder, which is why the second call below builds its options
  // anew.
  auto created = client.request(kGlobalShortcutsInterface, "CreateSession", g_variant_new("(a{sv})", &options), token,
                                kBindPatience, give_up);
  TRY(created);
  if (created->code != 0) return fail(refused("CreateSession", created->code));
  // Written before the binding starts: a signal for this session that arrives during the
  // BindShortcuts wait already passes the handlers' check and can reach `on_shortcut` before
  // `on_installed`.
  session = dictionary_text(created->results.get(), "session_handle");
  if (session.empty()) return fail(AppError::internal("CreateSession: keine Sitzung in der Antwort"));

  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  for (const auto& binding : bindings) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    add_text(properties, "description", binding.description);
    // Left out rather than sent empty when the binding names no trigger.
    if (!binding.preferred_trigger.empty()) add_text(properties, "preferred_trigger", binding.preferred_trigger);
    g_variant_builder_add(&shortcuts, "(sa{sv})", binding.id.c_str(), &properties);
  }
  const std::string bind_token = client.new_token();
  GVariantBuilder bind_options;
  g_variant_builder_init(&bind_options, G_VARIANT_TYPE_VARDICT);
  add_text(bind_options, "handle_token", bind_token);
  auto bound = client.request(kGlobalShortcutsInterface, "BindShortcuts",
                              g_variant_new("(oa(sa{sv})sa{sv})", session.c_str(), &shortcuts, "", &bind_options),
                              bind_token, kBindPatience, give_up);
  TRY(bound);
  if (bound->code != 0) return fail(refused("BindShortcuts", bound->code));
  // Each bound shortcut adds at least its id and a colon, so an empty text means that none was
  // bound; a partly bound set passes and shows only in the log.
  const std::string triggers = bound_triggers(bound->results.get());
  // A desktop that cannot tell which program asks (Plasma 5.27 for one
  // outside a sandbox) says yes and binds nothing: the key would be dead.
  if (triggers.empty())
    return fail(AppError::internal(
        "Das Portal des Desktops hat keines der Tastenkürzel gebunden (leere Antwort auf BindShortcuts)"));
  log::info(kKeyboardHookLogTarget, "Tastenkürzel vom Desktop gebunden", {{"kuerzel", triggers}, {"sitzung", session}});
  return {};
}

}  // namespace

Result<void> PortalGlobalShortcuts::run(std::vector<ShortcutBinding> bindings, const Handler& on_shortcut,
                                        const std::function<void()>& on_installed) {
  auto client = PortalClient::connect();
  TRY(client);
  // The lambda ends a blocking iteration from another thread. It holds the context as a bare
  // pointer, so `client` must outlive its use.
  if (!begin_run([context = (*client)->context()] { g_main_context_wakeup(context); }, bindings)) return {};
  std::string session;
  const auto deliver = [&](bool active) {
    // `active` is copied because deliver's parameter is gone once it returns; `session` is
    // captured by reference so that the handlers follow each rebind.
    return [&, active](GVariant* parameters) {
      if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
      const char* from = nullptr;
      const char* id = nullptr;
      // The null pointers skip the timestamp and the options, so no reference is left to release.
      g_variant_get(parameters, "(&o&st@a{sv})", &from, &id, nullptr, nullptr);
      // Shortcuts of a session closed by a rebind are over.
      if (session == from) on_shortcut(id, active);
    };
  };
  (*client)->subscribe(kGlobalShortcutsInterface, "Activated", deliver(true));
  (*client)->subscribe(kGlobalShortcutsInterface, "Deactivated", deliver(false));
  // Lets a stop end the wait for the user's answer within about one tick instead of after
  // kBindPatience.
  const auto give_up = [this] { return stopped(); };
  // Every exit after begin_run has succeeded goes through here, so that end_run is called while
  // the client still lives.
  auto ended = [&](Result<void> result) {
    end_run();
    return result;
  };
  // A stop while the desktop still asks is no refusal.
  const auto bind_failed = [&](const AppError& error) { return ended(stopped() ? Result<void>{} : fail(error)); };
  if (auto bound = bind_in_new_session(**client, bindings, session, give_up); !bound) return bind_failed(bound.error());
  // Called once, after the first binding; a later rebind does not repeat it.
  on_installed();
  // A wake-up that falls between these checks and the iteration is not lost: GLib then lets the
  // next iteration return without blocking.
  while (!stopped()) {
    if (auto next = take_pending()) {
      (*client)->close_session(session);
      // Cleared before the new session exists, so late signals of the old one match nothing while
      // the rebind iterates the same context.
      session.clear();
      // Without a session no shortcut works any more: the run is over.
      if (auto bound = bind_in_new_session(**client, *next, session, give_up); !bound) {
        log::warn(kKeyboardHookLogTarget, "Tastenkürzel nicht neu gebunden", {{"error", bound.error()}});
        return bind_failed(bound.error());
      }
      // Looks for a stop or further changes before blocking again, as both may have come during
      // the rebind.
      continue;
    }
    g_main_context_iteration((*client)->context(), TRUE);
  }
  (*client)->close_session(session);
  return ended({});
}

// Version 0 stands for a missing portal or interface.
bool portal_offers_global_shortcuts() { return portal_interface_version(kGlobalShortcutsInterface) >= 1; }

}  // namespace zarvo::platform
