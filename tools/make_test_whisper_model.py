#!/usr/bin/env python3
"""Writes a small Whisper model in whisper.cpp's legacy ggml format.

Weights are random except for the decoder, which is scripted: its attention
and feed-forward outputs are zero apart from block 0's feed-forward, which maps
the current token's one-hot embedding to the next token of a fixed chain. Every
audio window therefore "transcribes" to " Hallo Welt, das ist ein Test." and the
language detection answers "de". Random weights elsewhere make every matrix
product cost what it costs in a real model of the same dimensions.

Usage: make_test_whisper_model.py minimal|tiny out.bin
       make_test_whisper_model.py sized BYTES out.bin
  minimal: 64 wide, one layer each (unit tests)
  tiny:    the dimensions of Whisper tiny (benchmarks)
  sized:   one wide layer each way, exactly BYTES long, so the file passes
           the size check of a catalogue model (the program-level tests);
           the context length and the unused vocabulary entries take up what
           the width leaves over
Standard library only.
"""
import functools
import math
import random
import struct
import sys

MAGIC = 0x67676D6C
F32, F16 = 0, 1
N_VOCAB = 51865  # multilingual
N_TEXT_VOCAB = 50257
N_AUDIO_CTX, N_MELS = 1500, 80
# The minimal model's short text context keeps the decoder's logits buffer
# (vocabulary x context) small; the sentence and a prompt fit easily.
SIZES = {"minimal": dict(state=64, heads=1, layers=1, text_ctx=64),
         "tiny": dict(state=384, heads=6, layers=4, text_ctx=448)}

# Special tokens of a multilingual vocabulary (the loader synthesises them).
EOT, SOT, LANG_DE = 50257, 50258, 50259 + 2
TRANSCRIBE, NO_TIMESTAMPS, TIMESTAMP_BEGIN = 50359, 50363, 50364
TIMESTAMP_END = N_VOCAB - 1  # <|30.00|>: the whole window is used up

WORDS = [" Hallo", " Welt", " das", " ist", " ein", " Test"]


def byte_tokens():
    """GPT-2's order of the 256 byte tokens: printable bytes first."""
    printable = list(range(33, 127)) + list(range(161, 173)) + list(range(174, 256))
    rest = [b for b in range(256) if b not in printable]
    return [bytes([b]) for b in printable + rest]


def used_tokens():
    return byte_tokens() + [w.encode() for w in WORDS]


FILLERS = N_TEXT_VOCAB - len(used_tokens())


def filler(i, length=None):
    """An unused vocabulary entry, unique by its number, padded to `length`."""
    text = f"[_filler_{i}]" if length is None else f"[{i:x}]".ljust(length, "_")
    return text.encode()


def vocabulary(filler_bytes=None):
    """The vocabulary; `filler_bytes` spreads that many bytes over the unused entries."""
    tokens = used_tokens()
    first = len(tokens)
    for n in range(FILLERS):
        length = None
        if filler_bytes is not None:
            length = filler_bytes // FILLERS + (1 if n < filler_bytes % FILLERS else 0)
        tokens.append(filler(first + n, length))
    assert tokens[220] == b" "
    return tokens


@functools.cache
def chain():
    """Token -> next token of the scripted decoder (plus a weaker second choice)."""
    ids = {t: i for i, t in enumerate(used_tokens())}
    sentence = [ids[t] for t in [b" Hallo", b" Welt", b",", b" das", b" ist", b" ein", b" Test", b"."]]
    steps = {SOT: [(LANG_DE, 1.0)], TRANSCRIBE: [(TIMESTAMP_BEGIN, 1.0)], NO_TIMESTAMPS: [(sentence[0], 1.0)],
             TIMESTAMP_BEGIN: [(sentence[0], 1.0)], TIMESTAMP_END: [(EOT, 1.0)]}
    for current, following in zip(sentence, sentence[1:]):
        steps[current] = [(following, 1.0)]
    # After the full stop: the closing timestamp, or end of text when timestamps are off.
    steps[sentence[-1]] = [(TIMESTAMP_END, 1.0), (EOT, 0.5)]
    return steps


@functools.cache
def slaney_mel_filters(n_mels=N_MELS, n_fft=400, rate=16000):
    def hz_to_mel(f):
        return f / (200.0 / 3) if f < 1000 else 15.0 + math.log(f / 1000.0) / (math.log(6.4) / 27.0)

    def mel_to_hz(m):
        return m * (200.0 / 3) if m < 15.0 else 1000.0 * math.exp((math.log(6.4) / 27.0) * (m - 15.0))

    n_bins = n_fft // 2 + 1
    bin_hz = [i * rate / n_fft for i in range(n_bins)]
    lo, hi = hz_to_mel(0.0), hz_to_mel(rate / 2)
    points = [mel_to_hz(lo + (hi - lo) * i / (n_mels + 1)) for i in range(n_mels + 2)]
    bank = []
    for m in range(n_mels):
        left, centre, right = points[m], points[m + 1], points[m + 2]
        norm = 2.0 / (right - left)
        for f in bin_hz:
            weight = max(0.0, min((f - left) / (centre - left), (right - f) / (right - centre)))
            bank.append(weight * norm)
    return n_bins, bank


CHUNK = 1 << 24  # values per piece of a large tensor


class Writer:
    """Writes the file, or with no path only counts the bytes it would write."""

    def __init__(self, path, seed):
        self.file = open(path, "wb") if path else None
        self.random = random.Random(seed)
        self.size = 0

    def raw(self, data):
        self.size += len(data)
        if self.file:
            self.file.write(data)

    def ints(self, *values):
        self.raw(struct.pack(f"<{len(values)}i", *values))

    def tensor(self, name, ne, kind, pieces):
        """`pieces` makes the data lazily, as an iterable of byte strings."""
        encoded = name.encode()
        self.ints(len(ne), len(encoded), kind)
        self.ints(*ne)
        self.raw(encoded)
        if not self.file:
            self.size += math.prod(ne) * (2 if kind == F16 else 4)
            return
        for piece in pieces():
            self.raw(piece)

    def random_f16(self, count):
        """Random half floats of magnitude 1/32 to 1/8, made at C speed."""
        high = bytes(((b & 0x83) | ((0x0A + (b >> 6 & 1)) << 2)) & 0xFF for b in range(256))
        for start in range(0, count, CHUNK):
            data = bytearray(self.random.randbytes(2 * min(CHUNK, count - start)))
            data[1::2] = data[1::2].translate(high)
            yield bytes(data)

    def weight(self, name, ne, entries=None):
        """A matrix in half precision: random, or zero but for {index: value}."""
        count = math.prod(ne)

        def pieces():
            if entries is None:
                yield from self.random_f16(count)
                return
            data = bytearray(2 * count)
            for index, value in entries.items():
                struct.pack_into("<e", data, 2 * index, value)
            yield bytes(data)

        self.tensor(name, ne, F16, pieces)

    def vector(self, name, ne, fill=0.0, values=None):
        count = math.prod(ne)
        self.tensor(name, ne, F32,
                    lambda: [struct.pack(f"<{count}f", *(values() if values else [fill] * count))])

    def random_vector(self, name, ne, scale):
        count = math.prod(ne)
        self.vector(name, ne, values=lambda: [self.random.uniform(-scale, scale) for _ in range(count)])


def attention(w, prefix, d, zero_out):
    for part in ("query", "key", "value"):
        w.weight(f"{prefix}.{part}.weight", [d, d])
        if part != "key":
            w.vector(f"{prefix}.{part}.bias", [d])
    w.weight(f"{prefix}.out.weight", [d, d], {} if zero_out else None)
    w.vector(f"{prefix}.out.bias", [d])


def layer_norm(w, prefix, d):
    w.vector(f"{prefix}.weight", [d], 1.0)
    w.vector(f"{prefix}.bias", [d], 0.0)


def encoder(w, d, layers):
    w.random_vector("encoder.positional_embedding", [d, N_AUDIO_CTX], 0.1)
    w.weight("encoder.conv1.weight", [3, N_MELS, d])
    w.vector("encoder.conv1.bias", [1, d])
    w.weight("encoder.conv2.weight", [3, d, d])
    w.vector("encoder.conv2.bias", [1, d])
    for i in range(layers):
        p = f"encoder.blocks.{i}"
        layer_norm(w, f"{p}.attn_ln", d)
        attention(w, f"{p}.attn", d, zero_out=False)
        layer_norm(w, f"{p}.mlp_ln", d)
        w.weight(f"{p}.mlp.0.weight", [d, 4 * d])
        w.vector(f"{p}.mlp.0.bias", [4 * d])
        w.weight(f"{p}.mlp.2.weight", [4 * d, d])
        w.vector(f"{p}.mlp.2.bias", [d])
    layer_norm(w, "encoder.ln_post", d)


EMBEDDING_SCALE, DETECT_GAIN, THRESHOLD, MAP_GAIN = 5.0, 2.0, 3.0, 10.0


def decoder(w, d, layers, text_ctx, steps):
    scripted = sorted(set(steps) | {t for nexts in steps.values() for t, _ in nexts})
    assert len(scripted) <= d, "model too narrow for the scripted chain"
    direction = {token: i for i, token in enumerate(scripted)}

    w.vector("decoder.positional_embedding", [d, text_ctx])
    embedding = {token * d + i: EMBEDDING_SCALE for token, i in direction.items()}
    w.weight("decoder.token_embedding.weight", [d, N_VOCAB], embedding)

    hidden = 4 * d
    for layer in range(layers):
        p = f"decoder.blocks.{layer}"
        layer_norm(w, f"{p}.attn_ln", d)
        attention(w, f"{p}.attn", d, zero_out=True)
        layer_norm(w, f"{p}.cross_attn_ln", d)
        attention(w, f"{p}.cross_attn", d, zero_out=True)
        layer_norm(w, f"{p}.mlp_ln", d)
        if layer == 0:
            # Hidden unit k fires for the token whose direction is k and writes
            # the direction of the token that follows it.
            up, up_bias, down = {}, [0.0] * hidden, {}
            for token, nexts in steps.items():
                k = direction[token]
                up[k * d + k] = DETECT_GAIN
                up_bias[k] = -DETECT_GAIN * THRESHOLD
                for following, strength in nexts:
                    down[direction[following] * hidden + k] = MAP_GAIN * strength
            w.weight(f"{p}.mlp.0.weight", [d, hidden], up)
            w.vector(f"{p}.mlp.0.bias", [hidden], values=lambda: up_bias)
            w.weight(f"{p}.mlp.2.weight", [hidden, d], down)
        else:
            w.weight(f"{p}.mlp.0.weight", [d, hidden])
            w.vector(f"{p}.mlp.0.bias", [hidden])
            w.weight(f"{p}.mlp.2.weight", [hidden, d], {})
        w.vector(f"{p}.mlp.2.bias", [d])
    layer_norm(w, "decoder.ln", d)


@functools.cache
def mel_and_vocabulary_section(filler_bytes):
    n_fft, bank = slaney_mel_filters()
    vocab = vocabulary(filler_bytes)
    parts = [struct.pack("<2i", N_MELS, n_fft), struct.pack(f"<{len(bank)}f", *bank), struct.pack("<i", len(vocab))]
    parts += [struct.pack("<I", len(token)) + token for token in vocab]
    return b"".join(parts)


def write(path, dims, filler_bytes=None):
    """Writes the model (or with no path counts its bytes); gives its size."""
    d, heads, layers, text_ctx = dims["state"], dims["heads"], dims["layers"], dims["text_ctx"]
    w = Writer(path, seed=1234)
    w.raw(struct.pack("<I", MAGIC))
    w.ints(N_VOCAB, N_AUDIO_CTX, d, heads, layers, text_ctx, d, heads, layers, N_MELS, F16)
    w.raw(mel_and_vocabulary_section(filler_bytes))
    encoder(w, d, layers)
    decoder(w, d, layers, text_ctx, chain())
    if w.file:
        w.file.close()
    return w.size


# Unused entries stay between these lengths, like ordinary tokens.
FILLER_MIN, FILLER_MAX = 8, 16
HEADS = 8


def sized_dims(target):
    """The widest one-layer model (width a multiple of HEADS, context 64 to 448)
    whose remaining bytes the unused vocabulary entries can take up exactly."""
    def dims(d, ctx=64):
        return dict(state=d, heads=HEADS, layers=1, text_ctx=ctx)

    low, high = FILLERS * FILLER_MIN, FILLERS * FILLER_MAX
    d = HEADS
    for step in (32 * HEADS, HEADS):
        while write(None, dims(d + step), low) <= target:
            d += step
    while d > 0:
        # Without its filler bytes, each step of context adds one f32 row.
        bare = write(None, dims(d), low) - low
        for ctx in range(448, 63, -1):
            rest = target - (bare + (ctx - 64) * 4 * d)
            if low <= rest <= high:
                return dims(d, ctx), rest
        d -= HEADS
    raise SystemExit(f"no model of {target} bytes")


def main():
    if sys.argv[1] == "sized":
        target, path = int(sys.argv[2]), sys.argv[3]
        dims, filler_bytes = sized_dims(target)
        assert write(path, dims, filler_bytes) == target
    else:
        write(sys.argv[2], SIZES[sys.argv[1]])


if __name__ == "__main__":
    main()
