// A model loaded only when the dictation key goes down, as with "geladen
// halten" off, after the idle unload, or once the onboarding chose a model
// that is already on the disk: its first dictation gives the sentence.
// gtest, then what Xlib's macros would break, then the desktop.
#include <gtest/gtest.h>

#include "acceptance/dictation_fixture.hpp"

#include <memory>
#include <string>

namespace zarvo::testing {
namespace {

class ModelLoadedAtTheKey : public Dictation {
 protected:
  static void SetUpTestSuite() {
    if (environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty()) return;
    ProgramStart how;
    how.ready = "Modell wird erst mit der Aufnahme geladen";
    program_ = std::make_unique<DictationProgram>(
        std::string(R"({"whisper":{"model":")") + kStandInModel +
            R"(","keepModelLoaded":false},"general":{"showNotifications":false},"input":{"method":"clipboard"}})",
        how);
  }
  static void TearDownTestSuite() { program_.reset(); }
  DictationProgram* running() override { return program_.get(); }
  static inline std::unique_ptr<DictationProgram> program_;
};

TEST_F(ModelLoadedAtTheKey, TheFirstDictationOnTheFreshModelGivesTheSentence) {
  ASSERT_EQ(program().count({"Modell geladen"}), 0U);
  dictate_into("gtk");
  EXPECT_EQ(program().count({"Modell geladen"}), 1U);
}

}  // namespace
}  // namespace zarvo::testing
