// The model-file check on the generated models and on copies changed the way
// a careless disk or a mutating fuzzer changes them; every changed file below
// once got past the check and aborted whisper.cpp or made it allocate
// gigabytes.

#include "speech/models/model_file_check.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "support/speech/speech_assets.hpp"

namespace zarvo::speech {
namespace {

std::int32_t int_at(const std::string& bytes, std::size_t offset) {
  std::int32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

void put_int(std::string& bytes, std::size_t offset, std::int32_t value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Where the parts of the minimal model start.
struct Layout {
  std::size_t vocabulary_count;
  std::size_t first_tensor;
};

Layout layout_of(const std::string& model) {
  const std::size_t mel = 48;
  const std::size_t count_at = mel + 8 + static_cast<std::size_t>(int_at(model, mel)) * int_at(model, mel + 4) * 4;
  std::size_t at = count_at + 4;
  for (std::int32_t i = 0; i < int_at(model, count_at); ++i) at += 4 + static_cast<std::size_t>(int_at(model, at));
  return {count_at, at};
}

class ModelFileCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(testing::minimal_whisper_model(), std::ios::binary);
    model_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(model_.empty());
    layout_ = layout_of(model_);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  bool accepts(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
    return check_whisper_model_file(path_).has_value();
  }

  std::string model_;
  Layout layout_{};
  std::filesystem::path path_ = std::filesystem::temp_directory_path() / ("model-check-" + std::to_string(::getpid()));
};

TEST_F(ModelFileCheck, TheGeneratedModelsPass) {
  EXPECT_TRUE(check_whisper_model_file(testing::minimal_whisper_model()).has_value());
  EXPECT_TRUE(check_whisper_model_file(testing::tiny_whisper_model()).has_value());
  EXPECT_TRUE(accepts(model_));
}

TEST_F(ModelFileCheck, RefusesWhatTheLibraryWouldTrust) {
  const auto tensor = layout_.first_tensor;  // n_dims, name length, type, extents, name, data
  const auto set = [](std::size_t offset, std::int32_t value) {
    return [=](std::string& bytes) { put_int(bytes, offset, value); };
  };
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
  };
  const std::vector<Case> cases{
      {"n_vocab naming unknown languages", set(4, 51964)},
      {"n_vocab too small for the timestamps", set(4, 50000)},
      {"q6_K weights on rows of 64", set(44, 14)},
      {"an unknown weight format", set(44, 4)},
      {"the text context far beyond the decoder's", set(24, 65536)},
      {"the text width unlike the audio width", set(28, 128)},
      {"mel filters for another spectrogram", set(52, 202)},
      {"a vocabulary count that shifts the tensors", set(layout_.vocabulary_count, 256)},
      {"a tensor with five dimensions", set(tensor, 5)},
      {"a tensor name of 0xFFFFFFFF bytes", set(tensor + 4, -1)},
      {"a tensor name of no bytes", set(tensor + 4, 0)},
      {"a tensor of another type", set(tensor + 8, 1)},
      {"a tensor of another shape", set(tensor + 12, 63)},
      {"a tensor name outside the set", [&](std::string& b) { b[tensor + 20] = 'X'; }},
      {"a missing last byte", [](std::string& b) { b.pop_back(); }},
      {"a byte after the last tensor", [](std::string& b) { b.push_back('\0'); }},
  };
  for (const auto& c : cases) {
    auto bytes = model_;
    c.change(bytes);
    EXPECT_FALSE(accepts(bytes)) << c.what;
  }
}

TEST_F(ModelFileCheck, RefusesATensorGivenTwice) {
  // The decoder's final norm: its bias written over its weight (both one row
  // of 64 floats), so the count of tensors still fits the set.
  const auto record = [&](const std::string& name) {
    const auto at = model_.rfind(name) - 16;  // n_dims, name length, type, one extent
    return std::pair{at, 16 + name.size() + 64 * 4};
  };
  const auto [weight_at, weight_length] = record("decoder.ln.weight");
  const auto [bias_at, bias_length] = record("decoder.ln.bias");
  auto bytes = model_;
  bytes.replace(weight_at, weight_length, model_.substr(bias_at, bias_length));
  EXPECT_FALSE(accepts(bytes));
}

}  // namespace
}  // namespace zarvo::speech
