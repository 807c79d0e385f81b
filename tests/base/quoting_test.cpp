/*
 * Passes quoted words through a real shell and compares what printf prints with the original, so
 * the shell itself decides whether the quoting is right.
 */
#include "base/quoting.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace zarvo {
namespace {

TEST(Quoting, TheShellReadsTheQuotedWordBackAsItWas) {
  const std::string words[] = {"",     "plain",         "with space", R"(a"b)", "$HOME",
                               "`id`", R"(back\slash)", "'single'",   "ä ß 🎤",  "a\nb"};
  for (const auto& word : words) {
    // printf %s prints the one argument the shell made of the quoted word.
    const std::string command = "printf %s " + double_quoted(word);
    // pclose as the deleter closes the pipe and waits for the shell on every way out of the loop
    // body, a failed assertion included.
    std::unique_ptr<FILE, int (*)(FILE*)> shell(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_TRUE(shell) << command;
    std::string printed;
    char buffer[256];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, shell.get())) printed.append(buffer, n);
    EXPECT_EQ(printed, word) << command;
  }
}

}  // namespace
}  // namespace zarvo
