/*
 * Turns the bytes of a RIFF/WAVE file held in memory into mono float samples. decode_wav checks
 * the two outer tags, lets walk_chunks collect the format fields and a view of the sample bytes,
 * and judges them only after the walk, so either chunk may come first. That view points into the
 * caller's bytes and copies nothing.
 */
#include "audio/wav.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace zarvo::audio {
namespace {

constexpr std::size_t kChunkHeader = 8;
constexpr std::size_t kFmtSize = 16;

std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(read_u16(bytes, at)) | (static_cast<std::uint32_t>(read_u16(bytes, at + 2)) << 16);
}

bool has_id(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view id) {
  return bytes.size() >= at + id.size() &&
         std::equal(id.begin(), id.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

struct Format {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t bits_per_sample = 0;
};

struct Chunks {
  Format format;
  std::optional<std::span<const std::uint8_t>> data;
};

// Needs at least 12 bytes, which the WAVE check at offset 8 has ensured; with fewer, the unsigned
// subtraction in the loop condition would wrap to a huge number.
Result<Chunks> walk_chunks(std::span<const std::uint8_t> bytes) {
  Chunks chunks;
  std::size_t offset = 12;
  while (bytes.size() - offset >= kChunkHeader) {
    const std::size_t size = read_u32(bytes, offset + 4);
    const std::size_t body = offset + kChunkHeader;
    // The size field may claim more than the file holds, so a cut-off data chunk still yields the
    // bytes that are there.
    const std::size_t available = std::min(size, bytes.size() - body);
    if (has_id(bytes, offset, "data")) {
      chunks.data = bytes.subspan(body, available);
    } else if (has_id(bytes, offset, "fmt ") && size >= kFmtSize && available >= kFmtSize) {
      if (read_u16(bytes, body) != 1) return fail(AppError(ErrorKind::audio, "Nur unkomprimiertes PCM wird gelesen"));
      chunks.format = {read_u16(bytes, body + 2), read_u32(bytes, body + 4), read_u16(bytes, body + 14)};
    }
    // Chunks start at even offsets: a body at 20 with size 5 puts the next header at 26. The
    // second test below catches a sum that wrapped where std::size_t is narrow.
    const std::size_t next = body + size + (size % 2);
    if (next > bytes.size() || next < body) break;
    offset = next;
  }
  return chunks;
}

}  // namespace

Result<DecodedClip> decode_wav(std::span<const std::uint8_t> bytes) {
  if (!has_id(bytes, 0, "RIFF") || !has_id(bytes, 8, "WAVE"))
    return fail(AppError(ErrorKind::audio, "Keine RIFF/WAVE-Datei"));
  auto chunks = walk_chunks(bytes);
  TRY(chunks);
  const Format& format = chunks->format;
  if (!chunks->data) return fail(AppError(ErrorKind::audio, "Kein data-Abschnitt"));
  if (format.bits_per_sample != 16)
    return fail(
        AppError(ErrorKind::audio, "Nur 16 Bit werden gelesen, gefunden: " + std::to_string(format.bits_per_sample)));
  if (format.channels == 0 || format.sample_rate == 0)
    return fail(AppError(ErrorKind::audio, "Der fmt-Abschnitt fehlt oder ist unvollständig"));

  const std::span<const std::uint8_t> data = *chunks->data;
  const std::size_t frame_bytes = std::size_t{format.channels} * 2;
  DecodedClip clip{format.sample_rate, {}};
  clip.samples.reserve(data.size() / frame_bytes);
  // A last frame that is cut short is left out: 10 bytes of stereo, at 4 bytes a frame, give two
  // samples.
  for (std::size_t frame = 0; frame + frame_bytes <= data.size(); frame += frame_bytes) {
    float sum = 0.0f;
    // Dividing by 32768 maps -32768 to exactly -1 and keeps 32767 just below 1. A stereo frame of
    // 16384 and 0 becomes 0.25.
    for (std::size_t c = 0; c < format.channels; ++c)
      sum += static_cast<float>(static_cast<std::int16_t>(read_u16(data, frame + 2 * c))) / 32768.0f;
    clip.samples.push_back(sum / static_cast<float>(format.channels));
  }
  return clip;
}

}  // namespace zarvo::audio
