#include "platform/wayland/virtual_keyboard_key_input.hpp"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "virtual-keyboard-unstable-v1-client.h"

namespace zarvo::platform {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kKeymapFormatXkbV1 = 1;
constexpr std::uint32_t kReleased = 0;
constexpr std::uint32_t kPressed = 1;
// The compositor has taken a batch once it answered after it.
constexpr auto kTakenLimit = 2000ms;

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::uint32_t now_ms() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// One step of a batch: a virtual key pressed or released, or a run of
// characters typed.
struct Step {
  std::optional<KeyInput> key;
  std::u32string characters;
  std::size_t end = 0;  // inputs up to here are done when the step is
};

// Gathers the batch into steps; a high surrogate at the end waits in
// `pending_high` for the next batch.
std::vector<Step> steps_of(std::span<const KeyInput> inputs, std::optional<char16_t>& pending_high) {
  std::vector<Step> steps;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const KeyInput& input = inputs[i];
    if (!input.unicode) {
      steps.push_back({input, {}, i + 1});
      continue;
    }
    if (steps.empty() || steps.back().key) steps.push_back({});
    Step& run = steps.back();
    run.end = i + 1;
    const auto unit = static_cast<char16_t>(input.virtual_key);
    if (input.key_up) continue;  // a character is pressed and released at once
    if (is_high_surrogate(unit)) {
      pending_high = unit;
    } else if (is_low_surrogate(unit) && pending_high) {
      run.characters.push_back(0x10000 + ((static_cast<char32_t>(*pending_high) - 0xD800) << 10) + (unit - 0xDC00));
      pending_high.reset();
    } else {
      run.characters.push_back(is_low_surrogate(unit) ? U'\uFFFD' : unit);
      pending_high.reset();
    }
  }
  return steps;
}

}  // namespace

Result<std::unique_ptr<VirtualKeyboardKeyInput>> VirtualKeyboardKeyInput::open(
    std::shared_ptr<WaylandConnection> connection) {
  zwp_virtual_keyboard_v1* keyboard = nullptr;
  {
    auto held = connection->lock();
    auto* manager =
        static_cast<zwp_virtual_keyboard_manager_v1*>(connection->bind(zwp_virtual_keyboard_manager_v1_interface, 1));
    if (manager == nullptr) return fail(AppError::internal("Der Wayland-Compositor bietet keine virtuelle Tastatur"));
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, connection->seat());
    zwp_virtual_keyboard_manager_v1_destroy(manager);
  }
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
  const int fd = memfd_create("zarvo-keymap", MFD_CLOEXEC);
  if (fd < 0) return false;
  // The compositor reads the keymap as a string with its terminator.
  const std::size_t size = text.size() + 1;
  bool written = true;
  for (std::size_t done = 0; written && done < size;) {
    const ssize_t n = write(fd, text.c_str() + done, size - done);
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  if (written) zwp_virtual_keyboard_v1_keymap(keyboard_, kKeymapFormatXkbV1, fd, static_cast<std::uint32_t>(size));
  close(fd);  // the request carries a copy
  return written && connection_->flush();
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
  for (const Step& step : steps_of(inputs, pending_high_)) {
    const bool sent = step.key ? key(step.key->virtual_key, !step.key->key_up) : type(step.characters);
    if (!sent) return done;
    done = step.end;
  }
  // A slow answer still means the keys went out; a broken connection may
  // have lost any of them.
  return connection_->round_trip(kTakenLimit) || !connection_->broken() ? inputs.size() : 0;
}

}  // namespace zarvo::platform
