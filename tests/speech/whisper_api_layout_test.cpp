// Our declarations of the library's structs against the library itself: the
// defaults it writes must land exactly where we read them, and it must write
// exactly as many bytes as we reserve.

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cstddef>
#include <cstring>

#include "speech/whisper_api.hpp"

namespace {

// Not zero, because many defaults are zero and would look like untouched bytes.
constexpr unsigned char kCanary = 0xA5;

// Both structs are returned through a hidden result pointer (System V), so
// the call can be made into a buffer we filled with a canary first.
template <class Struct, class... Args>
std::array<unsigned char, 1024> written_by(Struct (*function)(Args...), Args... args) {
  // Far larger than our structs, so a library that writes more than we declare leaves its traces
  // here instead of damaging the stack.
  std::array<unsigned char, 1024> buffer{};
  buffer.fill(kCanary);
  // The cast makes the hidden pointer an ordinary first argument. That holds only for structs
  // returned in memory, those above 16 bytes; a smaller one would come back in registers and leave
  // the buffer untouched.
  auto raw = reinterpret_cast<void* (*)(void*, Args...)>(reinterpret_cast<void (*)()>(function));
  raw(buffer.data(), args...);
  return buffer;
}

// Gives the offset just behind the last changed byte, or 0 if none changed. Untouched padding
// between fields does not matter, since the scan goes on to the end of the buffer.
std::size_t bytes_written(const std::array<unsigned char, 1024>& buffer) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    if (buffer[i] != kCanary) last = i + 1;
  }
  return last;
}

TEST(WhisperApiLayout, FullParamsDefaultsLandInOurFields) {
  const auto buffer = written_by(&whisper_full_default_params, WHISPER_SAMPLING_GREEDY);
  EXPECT_LE(bytes_written(buffer), sizeof(whisper_full_params));
  // Padding at the end may keep the canary, so the count can fall short of the size by less than
  // one alignment: with 304 bytes aligned to 8 it must lie between 297 and 304.
  EXPECT_GT(bytes_written(buffer), sizeof(whisper_full_params) - alignof(whisper_full_params));
  EXPECT_EQ(sizeof(whisper_full_params), 304U);

  whisper_full_params p{};
  // Copying avoids reading the struct through a byte buffer that need not be aligned for it.
  std::memcpy(&p, buffer.data(), sizeof p);
  EXPECT_EQ(p.strategy, WHISPER_SAMPLING_GREEDY);
  // The library picks this default by the machine, so only its range can be checked.
  EXPECT_GE(p.n_threads, 1);
  EXPECT_LE(p.n_threads, 4);
  EXPECT_EQ(p.n_max_text_ctx, 16384);
  EXPECT_TRUE(p.no_context);
  EXPECT_TRUE(p.print_progress);
  EXPECT_TRUE(p.print_timestamps);
  EXPECT_FALSE(p.token_timestamps);
  EXPECT_FLOAT_EQ(p.thold_pt, 0.01F);
  EXPECT_FLOAT_EQ(p.thold_ptsum, 0.01F);
  EXPECT_EQ(p.audio_ctx, 0);
  EXPECT_EQ(p.initial_prompt, nullptr);
  // Compares the text behind the pointer, which also shows that the pointer itself was read from
  // the right place.
  EXPECT_STREQ(p.language, "en");
  EXPECT_TRUE(p.suppress_blank);
  EXPECT_FALSE(p.suppress_nst);
  EXPECT_FLOAT_EQ(p.temperature, 0.0F);
  EXPECT_FLOAT_EQ(p.max_initial_ts, 1.0F);
  EXPECT_FLOAT_EQ(p.length_penalty, -1.0F);
  EXPECT_FLOAT_EQ(p.temperature_inc, 0.2F);
  EXPECT_FLOAT_EQ(p.entropy_thold, 2.4F);
  EXPECT_FLOAT_EQ(p.logprob_thold, -1.0F);
  EXPECT_FLOAT_EQ(p.no_speech_thold, 0.6F);
  EXPECT_EQ(p.greedy.best_of, 5);
  EXPECT_EQ(p.abort_callback, nullptr);
  EXPECT_EQ(p.logits_filter_callback, nullptr);
  EXPECT_FLOAT_EQ(p.grammar_penalty, 100.0F);
  EXPECT_FALSE(p.vad);
  EXPECT_FLOAT_EQ(p.vad_params.threshold, 0.5F);
  EXPECT_EQ(p.vad_params.min_speech_duration_ms, 250);
  EXPECT_EQ(p.vad_params.speech_pad_ms, 30);
  EXPECT_FLOAT_EQ(p.vad_params.samples_overlap, 0.1F);
}

TEST(WhisperApiLayout, ContextAndVadDefaultsLandInOurFields) {
  const auto buffer = written_by(&whisper_context_default_params);
  EXPECT_EQ(sizeof(whisper_context_params), 48U);
  EXPECT_LE(bytes_written(buffer), sizeof(whisper_context_params));
  EXPECT_GT(bytes_written(buffer), sizeof(whisper_context_params) - 8);
  whisper_context_params c{};
  std::memcpy(&c, buffer.data(), sizeof c);
  EXPECT_TRUE(c.use_gpu);
  EXPECT_TRUE(c.flash_attn);
  EXPECT_EQ(c.gpu_device, 0);
  EXPECT_FALSE(c.dtw_token_timestamps);
  EXPECT_EQ(c.dtw_n_top, -1);
  EXPECT_EQ(c.dtw_aheads.heads, nullptr);

  const auto vad_buffer = written_by(&whisper_vad_default_params);
  EXPECT_EQ(sizeof(whisper_vad_params), 24U);
  // Six fields of four bytes leave no padding, so here the count must match exactly.
  EXPECT_EQ(bytes_written(vad_buffer), sizeof(whisper_vad_params));
  whisper_vad_params v{};
  std::memcpy(&v, vad_buffer.data(), sizeof v);
  EXPECT_FLOAT_EQ(v.threshold, 0.5F);
  EXPECT_EQ(v.min_speech_duration_ms, 250);
  EXPECT_EQ(v.min_silence_duration_ms, 100);
  EXPECT_FLOAT_EQ(v.max_speech_duration_s, FLT_MAX);
  EXPECT_EQ(v.speech_pad_ms, 30);
  EXPECT_FLOAT_EQ(v.samples_overlap, 0.1F);

  // Twelve bytes come back in registers; the values show the layout.
  const whisper_vad_context_params vc = whisper_vad_default_context_params();
  // The bool between two ints takes four bytes with its padding, which makes 4 + 4 + 4.
  EXPECT_EQ(sizeof(whisper_vad_context_params), 12U);
  EXPECT_EQ(vc.n_threads, 4);
  EXPECT_FALSE(vc.use_gpu);
  EXPECT_EQ(vc.gpu_device, 0);
}

// Fixed offsets catch what default values cannot: initial_prompt and abort_callback are both null,
// so reading one in place of the other would go unnoticed above. The last fields also close the
// sizes: vad_params at 280 plus its 24 bytes gives 304.
TEST(WhisperApiLayout, OffsetsMatchTheLibraryBuild) {
  EXPECT_EQ(offsetof(whisper_full_params, audio_ctx), 56U);
  EXPECT_EQ(offsetof(whisper_full_params, initial_prompt), 72U);
  EXPECT_EQ(offsetof(whisper_full_params, language), 104U);
  EXPECT_EQ(offsetof(whisper_full_params, suppress_nst), 114U);
  EXPECT_EQ(offsetof(whisper_full_params, greedy), 144U);
  EXPECT_EQ(offsetof(whisper_full_params, abort_callback), 208U);
  EXPECT_EQ(offsetof(whisper_full_params, logits_filter_callback), 224U);
  EXPECT_EQ(offsetof(whisper_full_params, vad_params), 280U);
  EXPECT_EQ(offsetof(whisper_context_params, dtw_aheads), 24U);
  EXPECT_EQ(offsetof(whisper_context_params, dtw_mem_size), 40U);
  EXPECT_EQ(sizeof(whisper_token_data), 56U);
  EXPECT_EQ(offsetof(whisper_token_data, t0), 24U);
  EXPECT_EQ(offsetof(whisper_token_data, vlen), 48U);
}

TEST(WhisperApiLayout, LibraryVersions) {
  // The layouts above are tied to this version. If another library is linked, this failure tells
  // why the others may fail too.
  EXPECT_STREQ(whisper_version(), "1.8.3");
  EXPECT_STREQ(whisper_lang_str(whisper_lang_id("de")), "de");
  EXPECT_EQ(whisper_lang_id("de"), 2);
}

}  // namespace
