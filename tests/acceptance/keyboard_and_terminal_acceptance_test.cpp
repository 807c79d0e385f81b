// Text arriving exactly on the keyboards and in the programs users have:
// typing under Caps Lock and a locked second layout group, pasting into the
// terminals that fetch a paste in their own ways, and the edit run with a
// service that answers at once. The real executable, a physical key through
// the X server's keyboard device, real recognition.
// gtest, then what Xlib's macros would break, then the desktop.
#include <gtest/gtest.h>

#include "acceptance/dictation_fixture.hpp"
#include "acceptance/loopback_llm.hpp"

#include <X11/XKBlib.h>

#include <memory>

namespace zarvo::testing {
namespace {

using TypingUnderKeyboardState = DictationWith<Typing>;
using PastingIntoTerminals = DictationWith<Pasting>;

unsigned locked_mods() {
  Display* display = XOpenDisplay(nullptr);
  XkbStateRec state{};
  XkbGetState(display, XkbUseCoreKbd, &state);
  XCloseDisplay(display);
  return state.locked_mods;
}

TEST_F(TypingUnderKeyboardState, CapsLockOnStillTypesTheSentenceAsSpokenAndStaysOn) {
  const TargetWindow window("gtk", "Diktatziel Feststelltaste");
  ASSERT_TRUE(window.active());
  keyboard.tap(XK_Caps_Lock);
  ASSERT_TRUE(eventually([] { return (locked_mods() & LockMask) != 0; })) << "Caps Lock ging nicht an";
  const auto inserted = program().count({"Text eingefügt"});
  dictate_holding_the_key();
  expect_inserted_into(window, inserted);
  EXPECT_NE(locked_mods() & LockMask, 0u) << "Caps Lock ist nach dem Tippen aus";
  keyboard.tap(XK_Caps_Lock);
  EXPECT_TRUE(eventually([] { return (locked_mods() & LockMask) == 0; }));
}

TEST_F(TypingUnderKeyboardState, ACyrillicSecondGroupLockedStillTypesLatinLettersAndStaysLocked) {
  KeyboardLayout layout("-layout us,ru");
  ASSERT_TRUE(layout.ready()) << "setxkbmap -layout us,ru wirkte nicht";
  const TargetWindow window("gtk", "Diktatziel Zweite Gruppe");
  ASSERT_TRUE(window.active());
  layout.lock(1, 0);
  ASSERT_EQ(layout.state().group, 1);
  const auto inserted = program().count({"Text eingefügt"});
  dictate_holding_the_key();
  expect_inserted_into(window, inserted);
  EXPECT_EQ(layout.state().locked_group, 1) << "die Gruppe wurde nicht zurückgestellt";
}

// gnome-terminal ignores a paste key until it has asked the new owner for
// its formats; xfce4-terminal fetches late, and pasted the old clipboard
// when it was put back too early; terminator runs as python3 and got a bare
// Ctrl+V.
class PastingIntoEachTerminal : public PastingIntoTerminals, public ::testing::WithParamInterface<const char*> {};

TEST_P(PastingIntoEachTerminal, TheSentenceArrivesOnceAndTheUsersClipboardComesBack) {
  const std::string kind = GetParam();
  const TargetWindow window(kind, "Diktatziel " + kind);
  ASSERT_TRUE(window.active()) << kind << " kam nicht nach vorn";
  ASSERT_TRUE(set_clipboard_text("Vorher kopiert"));
  const auto inserted = program().count({"Text eingefügt"});
  dictate_holding_the_key();
  expect_inserted_into(window, inserted);
  EXPECT_TRUE(eventually([] { return clipboard_text() == "Vorher kopiert"; })) << clipboard_text();
}

INSTANTIATE_TEST_SUITE_P(Terminals, PastingIntoEachTerminal,
                         ::testing::Values("gnome-terminal", "xfce4-terminal", "terminator"), [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

// The edit run with the user's own service on loopback, answering at once:
// the answer is ready while the edit window is still in front.
class EditRunWithAFastService : public Dictation {
 protected:
  static constexpr const char* kShortened = "Hallo Welt.";

  static void SetUpTestSuite() {
    if (environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty()) return;
    llm_ = std::make_unique<LoopbackLlmDictation>(Pasting::json, LoopbackLlmDictation::reply(kShortened));
  }
  static void TearDownTestSuite() { llm_.reset(); }
  DictationProgram* running() override { return llm_ ? &llm_->program() : nullptr; }

  static std::size_t service_calls() { return llm_->chat_requests().size(); }

  static inline std::unique_ptr<LoopbackLlmDictation> llm_;
};

const Keys kPaste{{XK_Control_L, XK_v}};

TEST_F(EditRunWithAFastService, TheReworkedTextReplacesTheSelectionExactly) {
  const TargetWindow window("gtk", "Bearbeitungsziel");
  ASSERT_TRUE(window.active());
  ASSERT_TRUE(set_clipboard_text(kDictatedSentence));
  kPaste.tap(keyboard);
  ASSERT_EQ(window.wait_for_text(kDictatedSentence), kDictatedSentence);
  kSelectAll.tap(keyboard);
  const auto fetched = program().count({"Markierung geholt"});
  const auto inserted = program().count({"Text eingefügt"});
  const auto calls = service_calls();
  kEditKey.tap(keyboard);
  ASSERT_TRUE(program().wait_for_count({"Markierung geholt"}, fetched + 1)) << program().program().log_text();
  ASSERT_TRUE(eventually(program_window_in_front)) << "das Bearbeiten-Fenster kam nicht nach vorn";
  // The page focuses its first choice ("Kürzen") once it has drawn it;
  // Return chooses it.
  bool chosen = false;
  for (int attempt = 0; attempt < 20 && !chosen; ++attempt) {
    keyboard.tap(XK_Return);
    chosen = eventually([&] { return service_calls() > calls; });
  }
  ASSERT_TRUE(chosen) << "die Wahl erreichte den Dienst nicht";
  EXPECT_EQ(window.wait_for_text(kShortened), kShortened) << program().program().log_text();
  ASSERT_TRUE(program().wait_for_count({"Text eingefügt"}, inserted + 1)) << program().program().log_text();
  EXPECT_EQ(program().count({"Fenster gewechselt"}), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(window.text(), kShortened);
  EXPECT_EQ(service_calls(), calls + 1);
}

}  // namespace
}  // namespace zarvo::testing
