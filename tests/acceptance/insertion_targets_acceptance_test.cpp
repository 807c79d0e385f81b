// Text arriving exactly in the windows users have beyond a GTK 3 field and
// the known terminals: Qt 5 and Qt 6 fields, a program in a sandbox of its
// own, a program that merely hosts a pseudo-terminal, a keyboard map that the
// desktop uploaded again, and a target that never fetches the paste. The
// real executable, a physical key through the X server's keyboard device,
// real recognition.
// gtest, then what Xlib's macros would break, then the desktop.
#include <gtest/gtest.h>

#include "acceptance/dictation_fixture.hpp"
#include "acceptance/loopback_llm.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zarvo::testing {
namespace {

using TypedIntoToolkits = DictationWith<Typing>;
using PastedIntoToolkits = DictationWith<Pasting>;

// Log lines that would say the target did not take the keys or the paste in
// time, which a Qt window once caused although the text had arrived.
const std::vector<std::vector<std::string>> kDoubts = {{"nicht abgenommen"}, {"antwortet nicht"}};

std::vector<std::size_t> doubts_in(const DictationProgram& program) {
  std::vector<std::size_t> counts;
  for (const auto& doubt : kDoubts) counts.push_back(program.count(doubt));
  return counts;
}

class TypedIntoEachToolkit : public TypedIntoToolkits, public ::testing::WithParamInterface<const char*> {};
class PastedIntoEachToolkit : public PastedIntoToolkits, public ::testing::WithParamInterface<const char*> {};

std::string toolkit_name(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  std::erase(name, ' ');
  return name;
}

TEST_P(TypedIntoEachToolkit, TheSentenceArrivesExactlyAndIsConfirmedAtOnce) {
  const std::string kind = GetParam();
  const TargetWindow window(kind, "Diktatziel getippt " + kind);
  ASSERT_TRUE(window.active()) << kind << " kam nicht nach vorn";
  const auto inserted = program().count({"Text eingefügt"});
  const auto doubts = doubts_in(program());
  dictate_holding_the_key();
  expect_inserted_into(window, inserted);
  EXPECT_EQ(doubts_in(program()), doubts) << program().program().log_text();
}

INSTANTIATE_TEST_SUITE_P(Windows, TypedIntoEachToolkit, ::testing::Values("qt5", "qt6"), toolkit_name);

// The user's text comes back after the paste; a program holding a
// pseudo-terminal open is no terminal and is pasted into like any other; a
// sandboxed program, whose window names a process number of its sandbox,
// is known by its real process.
TEST_P(PastedIntoEachToolkit, TheSentenceArrivesExactlyAndTheUsersClipboardComesBack) {
  const std::string kind = GetParam();
  const TargetWindow window(kind, "Diktatziel eingefügt " + kind);
  ASSERT_TRUE(window.active()) << kind << " kam nicht nach vorn";
  ASSERT_TRUE(set_clipboard_text("Vorher kopiert"));
  // python3 runs as python3.11, say.
  const std::string target = kind.starts_with("gtk") ? "ziel=\"zarvo_gtk_entry\"" : "ziel=\"python3";
  const auto inserted = program().count({"Text eingefügt"});
  const auto pasted = program().count({"Text eingefügt", target, R"(verfahren="Clipboard")"});
  const auto doubts = doubts_in(program());
  dictate_holding_the_key();
  expect_inserted_into(window, inserted);
  EXPECT_EQ(program().count({"Text eingefügt", target, R"(verfahren="Clipboard")"}), pasted + 1);
  EXPECT_EQ(doubts_in(program()), doubts) << program().program().log_text();
  EXPECT_TRUE(eventually([] { return clipboard_text() == "Vorher kopiert"; })) << clipboard_text();
}

INSTANTIATE_TEST_SUITE_P(Windows, PastedIntoEachToolkit, ::testing::Values("qt5", "qt6", "gtk sandboxed", "qt5 pty"),
                         toolkit_name);

// A field that takes no paste never asks for the text: nothing counts as
// inserted, and the image the user had copied is there again, byte for byte.
TEST_F(PastedIntoToolkits, APasteNobodyFetchesGivesTheUsersImageBack) {
  const TargetWindow window("qt5 read-only", "Diktatziel ohne Einfügen");
  ASSERT_TRUE(window.active());
  const TempDir folder;
  const auto png = fake_png(300 * 1024);
  ASSERT_TRUE(copy_with_xclip(png, (folder.path() / "vorher.png").string()));
  const auto inserted = program().count({"Text eingefügt"});
  const auto kept = program().count({"Nicht eingefügt"});
  dictate_holding_the_key();
  ASSERT_TRUE(program().wait_for_count({"Nicht eingefügt"}, kept + 1)) << program().program().log_text();
  EXPECT_EQ(program().count({"Text eingefügt"}), inserted);
  EXPECT_EQ(program().count({"Das Zielfenster hat den Text nicht abgeholt", "zwischenablage_zurueck=true"}), 1u);
  EXPECT_EQ(clipboard_png_from_xclip((folder.path() / "nachher.png").string()), png);
  EXPECT_EQ(window.text(), "");
}

// Typing umlauts on a US keyboard needs keys the program binds itself; a
// keyboard map uploaded again (a keyboard plugged in, the layout applied
// anew) takes those bindings away. The user's own service turns the spoken
// sentence into one with umlauts.
class TypingAfterANewKeyboardMap : public Dictation {
 protected:
  static constexpr const char* kUmlauts = "Grüße aus Köln, schön.";

  static void SetUpTestSuite() {
    if (environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty()) return;
    llm_ = std::make_unique<LoopbackLlmDictation>(Typing::json, LoopbackLlmDictation::reply(kUmlauts));
  }
  static void TearDownTestSuite() { llm_.reset(); }
  DictationProgram* running() override { return llm_ ? &llm_->program() : nullptr; }

  static inline std::unique_ptr<LoopbackLlmDictation> llm_;
};

TEST_F(TypingAfterANewKeyboardMap, UmlautsArriveExactly) {
  ASSERT_NE(run_output("setxkbmap de && setxkbmap us && setxkbmap -query").find("us"), std::string::npos);
  const TargetWindow window("gtk", "Diktatziel Umlaute");
  ASSERT_TRUE(window.active());
  const auto inserted = program().count({"Text eingefügt"});
  dictate_holding_the_key();
  EXPECT_EQ(window.wait_for_text(kUmlauts), kUmlauts) << program().program().log_text();
  ASSERT_TRUE(program().wait_for_count({"Text eingefügt"}, inserted + 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(window.text(), kUmlauts);
  EXPECT_EQ(program().count({"Text eingefügt"}), inserted + 1);
}

}  // namespace
}  // namespace zarvo::testing
