#pragma once
// The scenario fixture of the dictation suites: the program of a group of
// scenarios, the dictation key held while the sample is spoken, and what
// must arrive in the target window.
// gtest, then what Xlib's macros would break, then the desktop.
#include <gtest/gtest.h>

#include "acceptance/dictation_desktop.hpp"

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace zarvo::testing {

class Dictation : public ::testing::Test {
 protected:
  // `more`: further members of the settings, as for settings_with_input.
  static void start_program(std::unique_ptr<DictationProgram>& program, const std::string& input_settings,
                            const std::string& more = "") {
    if (environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty()) return;
    program = std::make_unique<DictationProgram>(settings_with_input(input_settings, more));
  }

  void SetUp() override {
    require_acceptance_session();
    ASSERT_TRUE(keyboard.ready()) << "Die Tastatur des X-Servers fehlt";
    ASSERT_NE(running(), nullptr);
    ASSERT_TRUE(program().problem().empty()) << program().problem();
  }
  void TearDown() override {
    // The program logs a call that blocked one of its own threads.
    if (running() != nullptr) {
      EXPECT_EQ(program().program().log_text().find("Blockierender Aufruf"), std::string::npos)
          << "ein eigener Faden des Programms hat gewartet";
    }
    if (HasFailure() && running() != nullptr)
      std::cerr << "Protokoll des Programms:\n" << program().program().log_text() << "\n";
  }

  // The program of the scenario's group; none outside the session.
  virtual DictationProgram* running() = 0;
  DictationProgram& program() { return *running(); }

  // Holds the dictation key while the sample is spoken (or, `silent`, while
  // the microphone hears nothing), then lets go, and waits until the
  // dictation has ended.
  void dictate_holding_the_key(
      const std::function<void()>& while_recording = [] {}, bool silent = false) {
    const auto idle = program().idle_count();
    const auto recordings = program().recording_count();
    kDictationKey.press(keyboard);
    ASSERT_TRUE(program().wait_for_count({"Zustandswechsel", "to=\"recording\""}, recordings + 1));
    if (silent) {
      std::this_thread::sleep_for(std::chrono::seconds(3));
    } else {
      ASSERT_TRUE(speak());
    }
    while_recording();
    kDictationKey.release(keyboard);
    ASSERT_TRUE(program().wait_for_count({"Zustandswechsel", "to=\"idle\""}, idle + 1))
        << program().program().log_text();
  }

  // The sentence arrives exactly, and nothing after it.
  void expect_sentence_in(const TargetWindow& window) {
    EXPECT_EQ(window.wait_for_text(kDictatedSentence), kDictatedSentence);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(window.text(), kDictatedSentence);
  }

  // The sentence arrived, once, and the program says so.
  void expect_inserted_into(const TargetWindow& window, std::size_t inserted_before) {
    expect_sentence_in(window);
    EXPECT_EQ(program().count({"Text eingefügt"}), inserted_before + 1) << program().program().log_text();
  }

  void dictate_into(const std::string& kind) {
    const TargetWindow window(kind, "Diktatziel " + kind);
    ASSERT_TRUE(window.active()) << kind << " kam nicht nach vorn";
    dictate_holding_the_key();
    expect_sentence_in(window);
  }

  HardwareKeyboard keyboard;
};

// One program for all scenarios of a group of input settings
// (`InputSettings::json`).
template <class InputSettings>
class DictationWith : public Dictation {
 protected:
  static void SetUpTestSuite() { start_program(program_, InputSettings::json); }
  static void TearDownTestSuite() { program_.reset(); }
  DictationProgram* running() override { return program_.get(); }
  static inline std::unique_ptr<DictationProgram> program_;
};

// The defaults: the paste method, and `keep` when the focus moved.
struct Pasting {
  static constexpr const char* json = R"({"method":"clipboard","onTargetChanged":"keep"})";
};
struct Typing {
  static constexpr const char* json = R"({"method":"typing"})";
};

}  // namespace zarvo::testing
