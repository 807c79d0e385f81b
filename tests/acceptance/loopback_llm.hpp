#pragma once
// The dictation program with its post-processing by the user's own
// OpenAI-compatible service, a loopback fake.
// gtest, then what Xlib's macros would break, then the desktop.
#include <gtest/gtest.h>

#include "support/fake_http_server.hpp"

#include "acceptance/dictation_desktop.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarvo::testing {

// The user's own OpenAI-compatible service on loopback: it lists one model,
// and its chat answer the scenarios script.
class LoopbackLlm {
 public:
  static constexpr const char* kChatPath = "/v1/chat/completions";

  LoopbackLlm() { service_.on("GET", "/v1/models", FakeResponse::json(R"({"data":[{"id":"lokal"}]})")); }

  // The settings that send the post-processing here (members of the
  // settings' top object, each after a comma).
  std::string settings() const {
    return R"(,"mode":"ai_enhanced","gemini":{"enabled":true,)"
           R"("provider":"openai_compatible","openaiModel":"lokal","openaiBaseUrl":")" +
           service_.url("/v1") + R"("})";
  }

  // What the service answers every chat request from now on.
  void answer(FakeResponse response) { service_.on("POST", kChatPath, std::move(response)); }
  // Sends the answers held back so far (FakeResponse::held).
  void release_held() { service_.release_held(); }
  // A chat answer whose message is `content`.
  static FakeResponse reply(const std::string& content) {
    return FakeResponse::json(R"({"choices":[{"message":{"content":")" + content + R"("}}]})");
  }

  // The chat requests so far, in order.
  std::vector<FakeRequest> chat_requests() const {
    auto requests = service_.requests();
    std::erase_if(requests, [](const FakeRequest& request) { return request.path != kChatPath; });
    return requests;
  }

 private:
  FakeHttpServer service_;
};

// The dictation program with its post-processing by that service.
class LoopbackLlmDictation {
 public:
  // `input` is the insertion's settings (a JSON object); `answer`, when
  // given, is there before the program starts.
  explicit LoopbackLlmDictation(const std::string& input, std::optional<FakeResponse> answer = std::nullopt) {
    if (answer) this->answer(std::move(*answer));
    program_.emplace(settings_with_input(input, service_.settings()));
  }

  DictationProgram& program() { return *program_; }

  void answer(FakeResponse response) { service_.answer(std::move(response)); }
  static FakeResponse reply(const std::string& content) { return LoopbackLlm::reply(content); }
  std::vector<FakeRequest> chat_requests() const { return service_.chat_requests(); }

 private:
  LoopbackLlm service_;
  // Ends before the service it talks to.
  std::optional<DictationProgram> program_;
};

}  // namespace zarvo::testing
