/*
 * Turns batches of key inputs into requests on one Wayland virtual keyboard. Opening creates the
 * keyboard and uploads its first keymap before any key goes out. A batch is split into steps: a
 * step sends its named keys first, then types its characters, uploading the keymap again whenever
 * placing them changed it. A closing round trip checks that the connection carried the batch. One
 * mutex spans a whole batch, since the keymap, the modifier mask and a waiting surrogate half
 * carry over from one batch to the next.
 */
#include "platform/wayland/virtual_keyboard_key_input.hpp"

#include <sys/mman.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base/unique_fd.hpp"
#include "platform/key_steps.hpp"
#include "virtual-keyboard-unstable-v1-client.h"

namespace zarvo::platform {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kKeymapFormatXkbV1 = 1;
constexpr std::uint32_t kReleased = 0;
constexpr std::uint32_t kPressed = 1;
// The compositor has taken a batch once it answered after it.
constexpr auto kTakenLimit = 2000ms;

// Milliseconds of the steady clock cut to 32 bits, so the value wraps after about 49.7 days.
std::uint32_t now_ms() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace

Result<std::unique_ptr<VirtualKeyboardKeyInput>> VirtualKeyboardKeyInput::open(
    std::shared_ptr<WaylandConnection> connection) {
  zwp_virtual_keyboard_v1* keyboard = nullptr;
  {
    // This lock must end with the block: round_trip below takes the same non-recursive mutex and
    // would deadlock.
    auto held = connection->lock();
    auto* manager =
        static_cast<zwp_virtual_keyboard_manager_v1*>(connection->bind(zwp_virtual_keyboard_manager_v1_interface, 1));
    if (manager == nullptr) return fail(AppError::internal("Der Wayland-Compositor bietet keine virtuelle Tastatur"));
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, connection->seat());
    zwp_virtual_keyboard_manager_v1_destroy(manager);
  }
  // From here the object owns the keyboard, so a failed upload or round trip destroys it on
  // return.
  std::unique_ptr<VirtualKeyboardKeyInput> input(new VirtualKeyboardKeyInput(std::move(connection), keyboard));
  if (!input->upload_keymap() || !input->connection_->round_trip(kTakenLimit))
    return fail(AppError::internal("Der Wayland-Compositor verweigert die virtuelle Tastatur"));
  return input;
}

VirtualKeyboardKeyInput::VirtualKeyboardKeyInput(std::shared_ptr<WaylandConnection> connection,
                                                 zwp_virtual_keyboard_v1* keyboard)
    : connection_(std::move(connection)), keyboard_(keyboard) {}

VirtualKeyboardKeyInput::~VirtualKeyboardKeyInput() {
  std::lock_guard lock(mutex_);
  zwp_virtual_keyboard_v1_destroy(keyboard_);
  (void)connection_->flush();
}

bool VirtualKeyboardKeyInput::upload_keymap() {
  const std::string text = keymap_.text();
  const UniqueFd keymap(memfd_create("zarvo-keymap", MFD_CLOEXEC));
  if (!keymap) return false;
  // The compositor reads the keymap as a string with its terminator; the
  // request carries a copy of the descriptor.
  const std::string_view bytes(text.c_str(), text.size() + 1);
  if (!write_all(keymap.get(), bytes)) return false;
  zwp_virtual_keyboard_v1_keymap(keyboard_, kKeymapFormatXkbV1, keymap.get(), static_cast<std::uint32_t>(bytes.size()));
  return connection_->flush();
}

void VirtualKeyboardKeyInput::tap(std::uint32_t code) {
  const std::uint32_t time = now_ms();
  zwp_virtual_keyboard_v1_key(keyboard_, time, code, kPressed);
  zwp_virtual_keyboard_v1_key(keyboard_, time, code, kReleased);
}

bool VirtualKeyboardKeyInput::key(std::uint16_t virtual_key, bool down) {
  const auto found = keymap_.key_for(virtual_key);
  if (!found) return false;
  zwp_virtual_keyboard_v1_key(keyboard_, now_ms(), found->code, down ? kPressed : kReleased);
  if (found->modifiers != 0) {
    // The whole mask is sent, not the change: Control down gives 4, Shift down then 5, and Control
    // up leaves 1.
    modifiers_ = down ? modifiers_ | found->modifiers : modifiers_ & ~found->modifiers;
    zwp_virtual_keyboard_v1_modifiers(keyboard_, modifiers_, 0, 0, 0);
  }
  return connection_->flush();
}

// Control characters other than line breaks and tabs have no key and type
// nothing.
bool VirtualKeyboardKeyInput::type(std::u32string_view text) {
  std::size_t next = 0;
  while (next < text.size()) {
    // Codes match the leading characters one to one, so their count is also how far to advance.
    // With "a", U+0001, "b", the first call places only "a"; the second gives no code, which skips
    // U+0001; the third places "b".
    const auto placement = keymap_.place(text.substr(next));
    if (placement.codes.empty()) {
      ++next;
      continue;
    }
    if (placement.changed && !upload_keymap()) return false;
    for (const std::uint32_t code : placement.codes) tap(code);
    next += placement.codes.size();
    if (!connection_->flush()) return false;
  }
  return true;
}

std::size_t VirtualKeyboardKeyInput::send(std::span<const KeyInput> inputs) {
  std::lock_guard lock(mutex_);
  std::size_t done = 0;
  for (const KeyStep& step : key_steps(inputs, pending_high_)) {
    // The first key that fails ends the step before its characters are typed. The result then
    // counts only the inputs of the steps completed before it.
    const bool sent =
        std::ranges::all_of(step.keys, [&](const KeyInput& k) { return key(k.virtual_key, !k.key_up); }) &&
        type(step.characters);
    if (!sent) return done;
    done = step.end;
  }
  // A slow answer still means the keys went out; a broken connection may
  // have lost any of them.
  return connection_->round_trip(kTakenLimit) || !connection_->broken() ? inputs.size() : 0;
}

}  // namespace zarvo::platform
