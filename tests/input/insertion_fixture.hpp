/*
 * Gathers every desktop part an insertion needs as fakes around one manual clock. A test prepares
 * the fakes, hands parts() and waits() to the code under test and then reads the recorded keys,
 * the clipboard and the elapsed time.
 */
#pragma once
// The insertion's parts as fakes, for the insertion and selection tables:
// windows, clipboard, held keys, screens and a key sender that can react to
// what is sent.

#include <functional>
#include <memory>

#include "input/waits.hpp"
#include "platform/fake/fake_clipboard.hpp"
#include "platform/fake/fake_key_input.hpp"
#include "platform/fake/fake_modifier_state.hpp"
#include "platform/fake/fake_pointer_monitors.hpp"
#include "platform/fake/fake_windows.hpp"
#include "platform/insertion_parts.hpp"

namespace zarvo::testing {

class ReactingKeySender final : public platform::KeyInputSender {
 public:
  std::size_t send(std::span<const platform::KeyInput> inputs) override {
    // Recorded before the reaction runs, so on_send can already find the batch. The reaction gets
    // the whole input, even when the recorder accepted only part of it.
    const auto accepted = recorder.send(inputs);
    if (on_send) on_send(inputs);
    return accepted;
  }
  std::size_t typable(std::span<const platform::KeyInput> inputs) override { return recorder.typable(inputs); }
  void prepare() override { ++prepared; }
  platform::FakeKeyInputSender recorder;
  int prepared = 0;
  std::function<void(std::span<const platform::KeyInput>)> on_send;
};

inline platform::ForegroundFacts window_facts(platform::WindowId id, std::string exe_path, bool elevated = false,
                                              std::string class_name = "Fenster") {
  // The process id follows from the window id, for example 101 for window 1, so different windows
  // belong to different processes.
  return {id, 100 + static_cast<std::uint32_t>(id), std::move(exe_path), elevated, "Titel", std::move(class_name)};
}

struct FakeInsertionParts {
  ManualClock clock;
  // Shares the clock, so an unanswered round trip can use up its time there. The clock must be
  // declared before it.
  platform::fake::FakeWindows windows{&clock};
  platform::fake::FakeClipboard clipboard;
  ReactingKeySender keys;
  platform::fake::FakeModifierState held_keys;
  platform::fake::FakePointerMonitors screens;
  platform::InsertionAbilities abilities{};

  // Borrowed, not owned: the fixture outlives every insertion run on it.
  platform::InsertionParts parts() {
    // One fake stands in for the first three parts, so they agree about the windows.
    return {borrowed(windows), borrowed(windows),   borrowed(windows), borrowed(clipboard),
            borrowed(keys),    borrowed(held_keys), borrowed(screens), abilities};
  }
  input::Waits waits() { return input::manual_waits(clock); }

  std::vector<std::vector<platform::KeyInput>> batches() const { return keys.recorder.batches(); }

 private:
  template <class Part>
  static std::shared_ptr<Part> borrowed(Part& part) {
    // Shares an empty owner: the pointer is usable, but nothing is counted or deleted through it.
    return {std::shared_ptr<void>(), &part};
  }
};

}  // namespace zarvo::testing
