/*
 * Pins how the model host is read from an environment variable and put into a download address.
 * Parameter rows pair a value of the variable with the expected host. A last test passes the host
 * on to model_download_url.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "speech/models/model_download.hpp"
#include "support/scoped_env.hpp"

namespace zarvo::speech::models {
namespace {

struct HostCase {
  // nullopt stands for a variable that is not set; the empty and the blank string must give the
  // same default.
  std::optional<std::string> variable;
  std::string host;
};

class ModelHostFromEnvironment : public ::testing::TestWithParam<HostCase> {};

TEST_P(ModelHostFromEnvironment, TakesTheVariableOrFallsBackToTheDefault) {
  testing::ScopedEnv env;
  env.set(kModelHostVariable, GetParam().variable);
  EXPECT_EQ(model_host_from_environment(), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelHostFromEnvironment,
                         ::testing::Values(HostCase{std::nullopt, "https://huggingface.co"},
                                           HostCase{"", "https://huggingface.co"},
                                           HostCase{"  ", "https://huggingface.co"},
                                           HostCase{"http://127.0.0.1:4711", "http://127.0.0.1:4711"},
                                           HostCase{" http://127.0.0.1:4711// ", "http://127.0.0.1:4711"},
                                           HostCase{"https://hf-mirror.example", "https://hf-mirror.example"}));

TEST(ModelHostFromEnvironment, MakesTheDownloadAddressOnThatHost) {
  testing::ScopedEnv env;
  // The slash at the end is dropped, so host and repo are joined by one slash, not two.
  env.set(kModelHostVariable, "http://127.0.0.1:4711/");
  ModelEntry entry;
  entry.file_name = "ggml-m.bin";
  entry.repo = "owner/repo";
  entry.revision = "abc";
  EXPECT_EQ(model_download_url(model_host_from_environment(), entry),
            "http://127.0.0.1:4711/owner/repo/resolve/abc/ggml-m.bin");
}

}  // namespace
}  // namespace zarvo::speech::models
