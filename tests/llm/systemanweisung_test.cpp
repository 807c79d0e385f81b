/*
 * Checks that the system prompt is the base prompt of the Auftrag, followed by the user's trimmed
 * addition only when that is not blank.
 */
#include "llm/systemanweisung.hpp"

#include <gtest/gtest.h>

#include <set>

namespace zarvo::llm {
namespace {

// Has to list every Auftrag, as the loops below reach only these.
constexpr Auftrag kAll[] = {Auftrag::Korrektur, Auftrag::Befehl, Auftrag::Prompt, Auftrag::Bearbeiten};

TEST(Systemanweisung, ABlankAdditionLeavesTheBasePromptByteForByte) {
  for (const auto auftrag : kAll) {
    for (const auto& blank :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(" \n\t ")}) {
      EXPECT_EQ(systemanweisung(auftrag, blank), basisanweisung(auftrag));
    }
  }
}

TEST(Systemanweisung, TheUsersAdditionFollowsTrimmed) {
  // The blanks around the addition go, while the heading and its blank line are supplied by the
  // function.
  EXPECT_EQ(
      systemanweisung(Auftrag::Korrektur, "\n\n  Schreib Du statt Sie.  \n"),
      std::string(basisanweisung(Auftrag::Korrektur)) + "\n\nZusätzlich vom Nutzer gewünscht:\nSchreib Du statt Sie.");
}

TEST(Systemanweisung, EachAuftragHasItsOwnPrompt) {
  std::set<std::string_view> prompts;
  for (const auto auftrag : kAll) {
    const auto prompt = basisanweisung(auftrag);
    prompts.insert(prompt);
    EXPECT_EQ(prompt.find("ß"), std::string_view::npos) << auftrag_name(auftrag);
    EXPECT_EQ(prompt.find("#"), std::string_view::npos) << auftrag_name(auftrag);
  }
  // The set merges equal prompts, so two the same would give fewer than 4. The number must grow
  // with kAll.
  EXPECT_EQ(prompts.size(), 4U);
  EXPECT_NE(basisanweisung(Auftrag::Bearbeiten).find("\"Anweisung:\""), std::string_view::npos);
  EXPECT_NE(basisanweisung(Auftrag::Bearbeiten).find("\"Text:\""), std::string_view::npos);
}

}  // namespace
}  // namespace zarvo::llm
