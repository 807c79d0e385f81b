/*
 * Assembles WAV files byte by byte and checks what decode_wav makes of them. Wav appends header,
 * chunks and padding in the order of the calls, so a test can also build files that are out of
 * order, cut short or false about their size. The accepted files are compared by sample rate and
 * mono float samples, the rejected ones by the exact German message.
 */
#include "audio/wav.hpp"

#include <string>

#include <gtest/gtest.h>

namespace zarvo::audio {
namespace {

// A little WAV writer for hand-made files: chunks in the given order.
struct Wav {
  std::vector<std::uint8_t> bytes;

  Wav& raw(std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  Wav& pad() {
    bytes.push_back(0);
    return *this;
  }
  // Writes the low 16 bits, low byte first. The wide parameter lets u32 pass in either half.
  Wav& u16(std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xff));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
    return *this;
  }
  Wav& u32(std::uint32_t value) { return u16(value & 0xffff).u16(value >> 16); }
  // The 16 is the size of the chunk body: 2 + 2 + 4 + 4 + 2 + 2 bytes.
  Wav& fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    return raw("fmt ").u32(16).u16(tag).u16(channels).u32(rate).u32(rate * channels * 2).u16(channels * 2).u16(bits);
  }
  // claimed_extra raises the size field alone, so the chunk promises more bytes than follow.
  Wav& data(std::vector<std::int16_t> samples, std::uint32_t claimed_extra = 0) {
    raw("data").u32(static_cast<std::uint32_t>(samples.size() * 2) + claimed_extra);
    for (auto s : samples) u16(static_cast<std::uint16_t>(s));
    return *this;
  }
  static Wav riff() { return Wav{}.raw("RIFF").u32(0).raw("WAVE"); }
};

TEST(DecodeWav, MixesFramesToMonoAndDropsAPartialFrame) {
  // The first frame gives (16384 + 0) / 2 / 32768 = 0.25, the second -1.0; 1000 has no right-hand
  // partner and is dropped.
  const auto wav = Wav::riff().fmt(1, 2, 48000, 16).data({16384, 0, -32768, -32768, 1000}).bytes;
  auto clip = decode_wav(wav);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->sample_rate, 48000u);
  EXPECT_EQ(clip->samples, (std::vector<float>{0.25f, -1.0f}));
}

TEST(DecodeWav, SkipsOtherChunksWithTheirPadByteAndCutsAnOverlongDataChunk) {
  const auto plain = decode_wav(Wav::riff().fmt(1, 1, 22050, 16).data({1, 2, 3}).bytes);
  // Three is an odd size, so a pad byte follows "abc". The data chunk claims 6 + 400 bytes but has
  // 6.
  auto with_list = Wav::riff().raw("LIST").u32(3).raw("abc").pad().fmt(1, 1, 22050, 16).data({1, 2, 3}, 400);
  const auto decoded = decode_wav(with_list.bytes);
  ASSERT_TRUE(plain && decoded);
  EXPECT_EQ(decoded->samples, plain->samples);
  EXPECT_EQ(decoded->sample_rate, 22050u);
}

TEST(DecodeWav, ALaterDataChunkReplacesAnEarlierOne) {
  auto clip = decode_wav(Wav::riff().data({100}).fmt(1, 1, 8000, 16).data({-16384, 16384}).bytes);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->samples, (std::vector<float>{-0.5f, 0.5f}));
}

TEST(DecodeWav, RejectsWhatItCannotRead) {
  // The order of the checks shows here: tag 3 with 32 bits is refused for its tag, and a missing
  // fmt chunk shows up as 0 bits.
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      {Wav{}.raw("RIFX").u32(0).raw("WAVE").bytes, "Keine RIFF/WAVE-Datei"},
      {Wav{}.raw("RIFF").bytes, "Keine RIFF/WAVE-Datei"},
      {Wav::riff().fmt(3, 1, 48000, 32).data({1}).bytes, "Nur unkomprimiertes PCM wird gelesen"},
      {Wav::riff().fmt(1, 1, 48000, 16).bytes, "Kein data-Abschnitt"},
      {Wav::riff().fmt(1, 1, 48000, 24).data({1}).bytes, "Nur 16 Bit werden gelesen, gefunden: 24"},
      {Wav::riff().data({1}).bytes, "Nur 16 Bit werden gelesen, gefunden: 0"},
      {Wav::riff().fmt(1, 0, 48000, 16).data({1}).bytes, "Der fmt-Abschnitt fehlt oder ist unvollständig"},
      {Wav::riff().fmt(1, 1, 0, 16).data({1}).bytes, "Der fmt-Abschnitt fehlt oder ist unvollständig"},
  };
  for (const auto& [bytes, message] : cases) {
    auto clip = decode_wav(bytes);
    ASSERT_FALSE(clip) << message;
    EXPECT_EQ(clip.error().detail(), message);
  }
}

}  // namespace
}  // namespace zarvo::audio
