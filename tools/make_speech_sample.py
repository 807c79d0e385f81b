#!/usr/bin/env python3
"""Writes a German espeak-ng utterance as 16 kHz mono float32 samples (raw,
little-endian), padded with silence: LEAD_S before and TAIL_S after.

Usage: make_speech_sample.py out.f32
"""
import struct
import subprocess
import sys

RATE = 16000
LEAD_S, TAIL_S = 1.0, 1.5
TEXT = "Hallo Welt, das ist ein Test der Spracherkennung."


def wav_samples(data):
    """Mono 16-bit PCM samples and the rate of a RIFF file."""
    pos, rate, samples = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size] if size != 0xFFFFFFFF else data[pos + 8:]
        if chunk == b"fmt ":
            rate = struct.unpack("<I", body[4:8])[0]
        elif chunk == b"data":
            count = len(body) // 2
            samples = [s / 32768.0 for s in struct.unpack(f"<{count}h", body[:count * 2])]
        pos += 8 + size + (size & 1)
    return rate, samples


def resample(samples, rate):
    out_count = int(len(samples) * RATE / rate)
    out = []
    for i in range(out_count):
        x = i * rate / RATE
        j = int(x)
        frac = x - j
        nxt = samples[j + 1] if j + 1 < len(samples) else samples[j]
        out.append(samples[j] * (1 - frac) + nxt * frac)
    return out


def main():
    wav = subprocess.run(["espeak-ng", "-v", "de", "--stdout", TEXT], check=True, capture_output=True).stdout
    rate, samples = wav_samples(wav)
    speech = resample(samples, rate)
    padded = [0.0] * int(LEAD_S * RATE) + speech + [0.0] * int(TAIL_S * RATE)
    with open(sys.argv[1], "wb") as f:
        f.write(struct.pack(f"<{len(padded)}f", *padded))


if __name__ == "__main__":
    main()
