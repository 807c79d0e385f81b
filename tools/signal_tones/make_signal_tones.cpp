// Synthesises the ten signal-tone clips (48 kHz mono 16-bit PCM WAV) and
// writes them as a C++ source that defines signal_tone_clip().
//
// Usage: make_signal_tones OUTPUT.cpp

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kStartPeak = 720;  // about -33 dBFS
constexpr int kStopPeak = 524;   // about -36 dBFS
constexpr double kTwoPi = 2.0 * std::numbers::pi;

double ms(double milliseconds) { return milliseconds / 1000.0; }

// A sine at a fixed pitch from `from` on, shaped by an envelope of the time
// since its onset.
struct Note {
  double hz;
  double onset;
  std::function<double(double)> envelope;
  double overtone = 0.0;  // level of the partial at twice the pitch
};

double ramp(double t, double length) { return std::clamp(t / length, 0.0, 1.0); }

// Notes in the order of the start clip; the stop clip keeps the onsets and
// envelopes and plays the pitches the other way round.
using Design = std::vector<Note>;

std::vector<double> render_notes(const Design& notes, int samples) {
  std::vector<double> out(static_cast<std::size_t>(samples), 0.0);
  for (const auto& note : notes) {
    for (int i = 0; i < samples; ++i) {
      const double t = static_cast<double>(i) / kRate - note.onset;
      if (t < 0) continue;
      const double phase = kTwoPi * note.hz * t;
      out[static_cast<std::size_t>(i)] += note.envelope(t) * (std::sin(phase) + note.overtone * std::sin(2.0 * phase));
    }
  }
  return out;
}

Design reversed_pitches(Design notes) {
  std::vector<double> pitches;
  for (const auto& note : notes) pitches.push_back(note.hz);
  std::reverse(pitches.begin(), pitches.end());
  for (std::size_t i = 0; i < notes.size(); ++i) notes[i].hz = pitches[i];
  return notes;
}

// One continuous tone whose pitch moves linearly from `from_hz` to `to_hz`.
std::vector<double> render_glide(double from_hz, double to_hz, int samples, double fade_out) {
  std::vector<double> out(static_cast<std::size_t>(samples));
  const double length = static_cast<double>(samples) / kRate;
  double phase = 0.0;
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double hz = from_hz + (to_hz - from_hz) * t / length;
    out[static_cast<std::size_t>(i)] = std::sin(phase) * ramp(t, ms(3)) * ramp(length - t, fade_out);
    phase += kTwoPi * hz / kRate;
  }
  return out;
}

std::function<double(double)> decaying(double attack, double time_constant) {
  return [=](double t) { return ramp(t, attack) * std::exp(-t / time_constant); };
}

std::function<double(double)> window(double start, double end, double fade_in, double fade_out) {
  return [=](double t) { return t < start || t > end ? 0.0 : ramp(t - start, fade_in) * ramp(end - t, fade_out); };
}

struct ClipSpec {
  const char* set;
  int samples;
  std::function<std::vector<double>(bool stop)> render;
};

std::vector<std::int16_t> to_pcm(std::vector<double> wave, int peak) {
  // Begin and end at zero whatever the design does at its edges.
  wave.front() = 0.0;
  wave.back() = 0.0;
  double loudest = 0.0;
  for (double v : wave) loudest = std::max(loudest, std::fabs(v));
  std::vector<std::int16_t> pcm;
  for (double v : wave) pcm.push_back(static_cast<std::int16_t>(std::lround(v / loudest * peak)));
  return pcm;
}

void put_u16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xff));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put_u16(out, value & 0xffff);
  put_u16(out, value >> 16);
}

void put_id(std::vector<std::uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

std::vector<std::uint8_t> to_wav(const std::vector<std::int16_t>& pcm) {
  const auto data_bytes = static_cast<std::uint32_t>(pcm.size() * 2);
  std::vector<std::uint8_t> out;
  put_id(out, "RIFF");
  put_u32(out, 36 + data_bytes);
  put_id(out, "WAVE");
  put_id(out, "fmt ");
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, 1);  // mono
  put_u32(out, kRate);
  put_u32(out, kRate * 2);  // bytes per second
  put_u16(out, 2);          // block alignment
  put_u16(out, 16);         // bits per sample
  put_id(out, "data");
  put_u32(out, data_bytes);
  for (std::int16_t sample : pcm) put_u16(out, static_cast<std::uint16_t>(sample));
  return out;
}

std::vector<ClipSpec> clip_specs() {
  auto notes = [](Design design, int samples) {
    return [design = std::move(design), samples](bool stop) {
      return render_notes(stop ? reversed_pitches(design) : design, samples);
    };
  };
  const double plain_end = 4944.0 / kRate;
  const double chord_note = ms(42);
  return {
      {"plain", 4944,
       notes({{660, 0, window(0, ms(40), ms(2), ms(20))}, {880, ms(45), window(0, plain_end - ms(45), ms(2), ms(15))}},
             4944)},
      {"bell", 8160,
       notes({{523, 0, decaying(ms(1), ms(30)), 0.35}, {784, ms(55), decaying(ms(1), ms(35)), 0.35}}, 8160)},
      {"wood", 6240, notes({{392, 0, decaying(ms(1), ms(9))}, {587, ms(60), decaying(ms(1), ms(9))}}, 6240)},
      {"glide", 6240,
       [](bool stop) { return stop ? render_glide(830, 490, 6240, ms(35)) : render_glide(460, 790, 6240, ms(35)); }},
      {"chord", 6048,
       notes({{523, 0, window(0, chord_note, ms(3), ms(8))},
              {659, chord_note, window(0, chord_note, ms(3), ms(8))},
              {784, 2 * chord_note, window(0, chord_note, ms(3), ms(8))}},
             6048)},
  };
}

void write_array(std::ofstream& out, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  out << "constexpr std::uint8_t " << name << "[" << bytes.size() << "] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out << "\n   ";
    out << ' ' << static_cast<int>(bytes[i]) << ',';
  }
  out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  std::ofstream out(argv[1]);
  out << "// Generated by tools/signal_tones/make_signal_tones.cpp; do not edit.\n"
         "#include \"audio/signalton_clips.hpp\"\n\n#include <array>\n\nnamespace zarvo::audio {\nnamespace {\n\n";
  std::vector<std::string> names;
  for (const auto& spec : clip_specs()) {
    for (bool stop : {false, true}) {
      const std::string name = std::string("k_") + spec.set + (stop ? "_stopp" : "_start");
      write_array(out, name, to_wav(to_pcm(spec.render(stop), stop ? kStopPeak : kStartPeak)));
      names.push_back(name);
    }
  }
  out << "\nconst std::array<std::span<const std::uint8_t>, " << names.size() << "> kClips{{\n";
  for (const auto& name : names) out << "    " << name << ",\n";
  out << "}};\n\n}  // namespace\n\n"
         "std::span<const std::uint8_t> signal_tone_clip(SignalToneSet set, SignalToneKind kind) {\n"
         "  return kClips[static_cast<std::size_t>(set) * 2 + static_cast<std::size_t>(kind)];\n}\n\n"
         "}  // namespace zarvo::audio\n";
  return out.good() ? 0 : 1;
}
