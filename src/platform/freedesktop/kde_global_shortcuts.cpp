/*
 * Binds shortcuts at KDE's global shortcut service over the session bus and turns its press and
 * release signals into handler calls. run() owns the whole course on one thread: it binds the
 * list, subscribes to the component's signals on a main context of its own, then alternates
 * between applying a newly pending list and sleeping in that context. The free functions below it
 * are the single steps on the bus, and they block until the service answers. kde_key_code and
 * kde_key_text translate between trigger text and Qt's integer codes in both directions from the
 * same tables.
 */
#include "platform/freedesktop/kde_global_shortcuts.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "platform/glib_owner.hpp"

namespace zarvo::platform {
namespace {

constexpr const char* kDaemonPath = "/kglobalaccel";
constexpr const char* kDaemonInterface = "org.kde.KGlobalAccel";
constexpr const char* kComponentInterface = "org.kde.kglobalaccel.Component";
// The limit is per call, not per bind: a shortcut needs two calls in a row, so one shortcut can
// hold the thread for up to 20 seconds.
constexpr int kCallTimeoutMs = 10000;
// setShortcut's flags: SetPresent marks the action as served by a running
// program; NoAutoloading sets the keys given instead of the ones the user
// chose in System Settings before.
constexpr std::uint32_t kSetPresent = 2;
constexpr std::uint32_t kNoAutoloading = 4;

struct QtName {
  std::string_view name;
  std::int32_t code;
};

// Qt's modifier bits, in the portal notation's words.
constexpr std::array<QtName, 4> kQtModifiers{{
    {"CTRL", 0x04000000},
    {"ALT", 0x08000000},
    {"SHIFT", 0x02000000},
    {"LOGO", 0x10000000},
}};
// The OR of the four bits above (0x02 + 0x04 + 0x08 + 0x10 = 0x1e in the top byte). A modifier
// added to the table must be added here too, or its bit stays in the key part and no key matches.
constexpr std::int32_t kQtModifierMask = 0x1e000000;

// Qt's codes of the XKB key names the settings can produce.
constexpr std::array<QtName, 21> kQtKeys{{
    {"BackSpace", 0x01000003}, {"Tab", 0x01000001},       {"Return", 0x01000004}, {"Pause", 0x01000008},
    {"Caps_Lock", 0x01000024}, {"Escape", 0x01000000},    {"space", 0x20},        {"Prior", 0x01000016},
    {"Next", 0x01000017},      {"End", 0x01000011},       {"Home", 0x01000010},   {"Left", 0x01000012},
    {"Up", 0x01000013},        {"Right", 0x01000014},     {"Down", 0x01000015},   {"Insert", 0x01000006},
    {"Delete", 0x01000007},    {"Control_L", 0x01000021}, {"Alt_L", 0x01000023},  {"Shift_L", 0x01000020},
    {"Super_L", 0x01000022},
}};
// The function keys follow each other without gaps, so F5 is this value plus 4.
constexpr std::int32_t kQtF1 = 0x01000030;

// Names are matched with their case: "d" gives 0x44, the code of the capital letter, while "D" is
// in no branch and gives none. Digits stand for themselves.
std::optional<std::int32_t> qt_key(std::string_view name) {
  if (name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9')))
    return name[0] >= 'a' ? name[0] - 'a' + 'A' : name[0];
  // Names of two or more characters that start with F are decided here and never reach the table,
  // so a table entry starting with F would not be found. "F12" reads as 12 and gives kQtF1 + 11.
  if (name.size() >= 2 && name[0] == 'F') {
    int number = 0;
    for (const char digit : name.substr(1)) {
      if (digit < '0' || digit > '9') return std::nullopt;
      number = number * 10 + (digit - '0');
    }
    // F0 and F25 upwards have no code.
    if (number >= 1 && number <= 24) return kQtF1 + number - 1;
    return std::nullopt;
  }
  for (const auto& key : kQtKeys) {
    if (key.name == name) return key.code;
  }
  return std::nullopt;
}

// Qt's own codes of the modifier keys.
bool modifiers_only(std::string_view trigger) {
  // A trigger without a code counts as key 0, which lies outside the range, so bind_action gets to
  // report it as unknown. "CTRL+Super_L" is 0x05000022; without the modifier bits 0x01000022
  // remains, which is in the range. "CTRL+ALT+d" leaves 0x44 and is not.
  const auto code = kde_key_code(trigger);
  const std::int32_t key = code ? (*code & ~kQtModifierMask) : 0;
  return key >= 0x01000020 && key <= 0x01000023;
}

// Waits for the answer and gives null on failure, also when the answer does not have the type
// asked for. A null problem drops the reason. The floating parameters are consumed by the call, so
// callers build them inline and free nothing.
VariantPtr call(GDBusConnection* bus, const char* method, GVariant* parameters, const GVariantType* reply,
                std::string* problem) {
  GlibError error;
  VariantPtr answer(g_dbus_connection_call_sync(bus, kKdeShortcutsService, kDaemonPath, kDaemonInterface, method,
                                                parameters, reply, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
                                                error.out()));
  if (!answer && problem != nullptr) *problem = fmt::format("{}: {}", method, error.message());
  return answer;
}

// kglobalaccel names an action by four words: component, action, and the
// names System Settings shows for both.
GVariant* action_id(const ShortcutBinding& binding) {
  // The pointers are borrowed from the binding only for this call, since the variant copies the
  // strings. It is returned floating, and the "@as" of the callers' format strings takes it over.
  const char* words[] = {kKdeShortcutsComponent, binding.id.c_str(), kKdeShortcutsComponentName,
                         binding.description.c_str()};
  return g_variant_new_strv(words, 4);
}

// Registers the action and sets its keys; gives the keys the desktop bound
// (0 when another program holds them).
Result<std::int32_t> bind_action(GDBusConnection* bus, const ShortcutBinding& binding, bool keep_users_choice) {
  // Translated before the first call, so a key without a code leaves nothing registered.
  const auto code = kde_key_code(binding.preferred_trigger);
  if (!code) return fail(AppError::internal(fmt::format("Die Taste „{}“ kennt KDE nicht", binding.preferred_trigger)));
  std::string problem;
  if (!call(bus, "doRegister", g_variant_new("(@as)", action_id(binding)), nullptr, &problem))
    return fail(AppError::internal(problem));
  GVariantBuilder keys;
  g_variant_builder_init(&keys, G_VARIANT_TYPE("ai"));
  g_variant_builder_add(&keys, "i", *code);
  // True gives 2, and keys the user has set win over the one sent; false gives 6, and the one sent
  // replaces them.
  const std::uint32_t flags = keep_users_choice ? kSetPresent : kSetPresent | kNoAutoloading;
  // The format takes the finished action id, then the open builder for "ai", which g_variant_new
  // ends and clears itself, then the flags.
  const VariantPtr answer = call(bus, "setShortcut", g_variant_new("(@asaiu)", action_id(binding), &keys, flags),
                                 G_VARIANT_TYPE("(ai)"), &problem);
  if (!answer) return fail(AppError::internal(problem));
  // The codes read below point into this value's memory, so it has to stay alive until the return.
  const VariantPtr bound(g_variant_get_child_value(answer.get(), 0));
  gsize count = 0;
  const auto* codes =
      static_cast<const std::int32_t*>(g_variant_get_fixed_array(bound.get(), &count, sizeof(std::int32_t)));
  // An empty list means that nothing was bound. Since one key was sent, only the first code is
  // looked at; it may differ from the one sent when the user's choice was kept.
  return count > 0 ? codes[0] : 0;
}

// Frees the action's keys, for a rebind that gives them to another action
// of the program or drops the action.
void clear_keys(GDBusConnection* bus, const ShortcutBinding& binding) {
  // An empty key list. The element type is given up front because an empty array has nothing to
  // infer it from.
  GVariantBuilder none;
  g_variant_builder_init(&none, G_VARIANT_TYPE("ai"));
  // kNoAutoloading belongs here as well: without it the user's stored keys would be used in place
  // of the empty list. A failure is ignored.
  call(bus, "setShortcut", g_variant_new("(@asaiu)", action_id(binding), &none, kSetPresent | kNoAutoloading),
       G_VARIANT_TYPE("(ai)"), nullptr);
}

void set_inactive(GDBusConnection* bus, const ShortcutBinding& binding) {
  call(bus, "setInactive", g_variant_new("(@as)", action_id(binding)), nullptr, nullptr);
}

// Binds every shortcut; the dictation key must be bound, the others are
// told in the log when the desktop gives them to another program.
Result<void> bind_all(GDBusConnection* bus, const std::vector<ShortcutBinding>& bindings, bool keep_users_choice) {
  // Gathers what was bound for a single log line at the end. An empty list of bindings succeeds
  // and binds nothing.
  std::string bound_text;
  for (const auto& binding : bindings) {
    // KWin 5.27 takes such a key but never reports it.
    if (modifiers_only(binding.preferred_trigger)) {
      // The dictation key is the first element, recognised by its address. The loop therefore has
      // to go by reference, and callers have to keep that order.
      if (&binding == &bindings.front())
        return fail(AppError::internal(fmt::format(
            "KDE Plasma meldet keine Tastenkombination aus Umschalttasten allein ({}); mit einer Haupttaste, etwa "
            "Strg+Alt+D, geht die Diktattaste ab dem nächsten Start über KDE",
            binding.preferred_trigger)));
      log::warn(kKeyboardHookLogTarget, "KDE Plasma meldet keine Tastenkombination aus Umschalttasten allein",
                {{"kuerzel", binding.id}, {"taste", binding.preferred_trigger}});
      continue;
    }
    // A failed call ends the whole bind, whichever binding it was for, and leaves the earlier ones
    // bound. A key held by another program is milder: it ends the bind only for the first binding.
    auto bound = bind_action(bus, binding, keep_users_choice);
    TRY(bound);
    if (*bound == 0) {
      if (&binding == &bindings.front())
        return fail(AppError::internal(
            fmt::format("KDE hat die Taste „{}“ schon einem anderen Programm gegeben", binding.preferred_trigger)));
      log::warn(kKeyboardHookLogTarget, "KDE hat ein Tastenkürzel einem anderen Programm gegeben",
                {{"kuerzel", binding.id}, {"taste", binding.preferred_trigger}});
      continue;
    }
    if (!bound_text.empty()) bound_text += ", ";
    // Logs the code the desktop answered with, not the trigger asked for, so a key chosen by the
    // user shows up here.
    bound_text += fmt::format("{}: {}", binding.id, kde_key_text(*bound));
  }
  log::info(kKeyboardHookLogTarget, "Tastenkürzel vom Desktop gebunden", {{"kuerzel", bound_text}, {"weg", "kde"}});
  return {};
}

void on_component_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                         GVariant* parameters, gpointer data) {
  // g_variant_get needs a value that fits its format string, so signals with other arguments are
  // dropped first.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssx)"))) return;
  const char* component = nullptr;
  const char* action = nullptr;
  // "&s" borrows the strings from parameters, so they are not freed and are valid only during this
  // callback. The third value is skipped.
  g_variant_get(parameters, "(&s&sx)", &component, &action, nullptr);
  if (std::string_view(component) != kKdeShortcutsComponent) return;
  const std::string_view name(signal);
  // The subscription names no signal, so every signal of the interface arrives here. After this
  // line only two are left, and one comparison is enough to tell a press from a release.
  if (name != "globalShortcutPressed" && name != "globalShortcutReleased") return;
  (*static_cast<const KdeGlobalShortcuts::Handler*>(data))(action, name == "globalShortcutPressed");
}

// The component's object, where its actions' presses are signalled.
std::string component_path(GDBusConnection* bus) {
  const VariantPtr answer =
      call(bus, "getComponent", g_variant_new("(s)", kKdeShortcutsComponent), G_VARIANT_TYPE("(o)"), nullptr);
  if (!answer) {
    // kglobalaccel's own rule for the object's name.
    std::string name = kKdeShortcutsComponent;
    // Turns "zarvo-dedev" into "zarvo_dedev", as a D-Bus object path allows no hyphen.
    std::ranges::replace_if(
        name, [](char c) { return !g_ascii_isalnum(c) && c != '_'; }, '_');
    return "/component/" + name;
  }
  const char* path = nullptr;
  // The path is borrowed from the answer; the returned string copies it before the answer is
  // released.
  g_variant_get(answer.get(), "(&o)", &path);
  return path;
}

}  // namespace

// Takes modifier words off the front until no plus is left; the rest is the key. "CTRL+ALT+d"
// collects 0x04000000 and 0x08000000, then 0x44, and gives 0x0c000044. A repeated modifier changes
// nothing.
std::optional<std::int32_t> kde_key_code(std::string_view trigger) {
  std::int32_t modifiers = 0;
  while (true) {
    const auto plus = trigger.find('+');
    if (plus == std::string_view::npos) break;
    const auto word = trigger.substr(0, plus);
    bool known = false;
    for (const auto& modifier : kQtModifiers) {
      if (modifier.name == word) modifiers |= modifier.code, known = true;
    }
    // An unknown word makes the whole trigger fail, as does the empty one in "+d". A trigger that
    // ends in a plus fails below, because an empty key has no code.
    if (!known) return std::nullopt;
    trigger.remove_prefix(plus + 1);
  }
  const auto key = qt_key(trigger);
  if (!key) return std::nullopt;
  return modifiers | *key;
}

// Modifiers come out in table order, whatever order the trigger had: "ALT+CTRL+d" is read back as
// "CTRL+ALT+d".
std::string kde_key_text(std::int32_t code) {
  std::string text;
  for (const auto& modifier : kQtModifiers) {
    if ((code & modifier.code) != 0) text.append(modifier.name).push_back('+');
  }
  const std::int32_t key = code & ~kQtModifierMask;
  // Undoes qt_key's change to capitals, so 0x44 becomes "d" again.
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
    return text + static_cast<char>(key >= 'A' ? key - 'A' + 'a' : key);
  if (key >= kQtF1 && key < kQtF1 + 24) return text + "F" + std::to_string(key - kQtF1 + 1);
  for (const auto& named : kQtKeys) {
    if (named.code == key) return text + std::string(named.name);
  }
  // Bits outside the modifier mask stay in the key, so a code with an unknown flag ends here too.
  return text + "?";
}

// Blocks the calling thread until the loop is stopped or a rebind fails. The subscription keeps
// only the address of on_shortcut, so the handler must live as long as this call; it runs on this
// thread, inside the context iteration below.
Result<void> KdeGlobalShortcuts::run(std::vector<ShortcutBinding> bindings, const Handler& on_shortcut,
                                     const std::function<void()>& on_installed) {
  GlibError error;
  const GObjectPtr<GDBusConnection> owned_bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!owned_bus) return fail(AppError::internal("Keine Sitzungsverbindung (D-Bus): " + error.message()));
  GDBusConnection* bus = owned_bus.get();
  const GlibPtr<GMainContext> owned_context(g_main_context_new());
  GMainContext* context = owned_context.get();
  // The wake function lets another thread end the blocking iteration below, so that the loop looks
  // at stopped() and take_pending() again. When begin_run declines, run() returns success without
  // an end_run().
  if (!begin_run([context] { g_main_context_wakeup(context); }, bindings)) return {};
  guint subscription = 0;
  // Every return after begin_run goes through here, so end_run() is called once on each path. The
  // subscription is still 0 when the first bind fails.
  const auto ended = [&](Result<void> result) {
    if (subscription != 0) g_dbus_connection_signal_unsubscribe(bus, subscription);
    end_run();
    // Outside a dispatch the subscription's last deliveries are dropped
    // with the context, when the owners above go.
    return result;
  };
  // The user's own keys from System Settings stay at the start; a change
  // in the program's settings sets the program's.
  if (auto bound = bind_all(bus, bindings, true); !bound) return ended(fail(bound.error()));
  // GDBus delivers signals to the context that is the thread's default at the time of subscribing.
  // Without this push they would go to the global context, which this loop does not run.
  g_main_context_push_thread_default(context);
  // Done after the bind, which registers the component, so getComponent can find its object.
  subscription = g_dbus_connection_signal_subscribe(bus, kKdeShortcutsService, kComponentInterface, nullptr,
                                                    component_path(bus).c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                    on_component_signal, const_cast<Handler*>(&on_shortcut), nullptr);
  // Reached only when the first bind succeeded and the signals are subscribed.
  on_installed();
  Result<void> result;
  while (!stopped()) {
    if (auto next = take_pending()) {
      // All old keys are freed before any new one is set. If two actions swap their keys, the
      // first would otherwise ask for one the second still holds.
      for (const auto& old : bindings) clear_keys(bus, old);
      // Replaced before the bind, so that after a failure the cleanup below goes over the new
      // list.
      bindings = std::move(*next);
      if (auto bound = bind_all(bus, bindings, false); !bound) {
        log::warn(kKeyboardHookLogTarget, "Tastenkürzel nicht neu gebunden", {{"error", bound.error()}});
        result = fail(bound.error());
        // Leaves the loop instead of returning, because the context must still be popped and the
        // actions set inactive.
        break;
      }
      // Checks for a stop or a still newer list before going to sleep.
      continue;
    }
    // Sleeps until a signal or a wakeup arrives and dispatches what is ready.
    g_main_context_iteration(context, TRUE);
  }
  // Pairs with the push above and must come before the context is released at the end of run().
  g_main_context_pop_thread_default(context);
  // The keys go back to the other programs while this one does not run;
  // the desktop keeps them for the next start.
  for (const auto& binding : bindings) set_inactive(bus, binding);
  // An ordinary stop gives success; only a failed rebind puts an error here.
  return ended(std::move(result));
}

// Asks the bus itself whether the name has an owner at this moment, which does not start the
// service. No session bus, a timeout or an error all count as no.
bool kde_offers_global_shortcuts() {
  const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return false;
  const VariantPtr answer(g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner",
                                                      g_variant_new("(s)", kKdeShortcutsService), G_VARIANT_TYPE("(b)"),
                                                      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
  if (!answer) return false;
  // "b" writes a gboolean, which is as wide as an int, so a C++ bool would be too small here.
  gboolean owned = FALSE;
  g_variant_get(answer.get(), "(b)", &owned);
  return owned == TRUE;
}

}  // namespace zarvo::platform
