#!/usr/bin/env python3
"""Writes the smallest Whisper model file the model-file check accepts, as a
seed for its fuzz target: one unit wide, one layer each way, one mel band, a
vocabulary of one token (" "), zero weights. Its bulk is the token embedding
(the English vocabulary, 51864 rows), about 100 KB; the models the tests use
are megabytes, which slows every mutation.

Usage: make_model_seed.py out.bin
Standard library only.
"""
import struct
import sys

MAGIC = 0x67676D6C
F32, F16 = 0, 1
N_VOCAB, AUDIO_CTX, TEXT_CTX, N_MELS, FFT_BINS = 51864, 1500, 64, 1, 201
D = 1


def tensor(out, name, ne, kind):
    encoded = name.encode()
    out += struct.pack(f"<3i{len(ne)}i", len(ne), len(encoded), kind, *ne)
    out += encoded
    count = 1
    for extent in ne:
        count *= extent
    out += bytes(count * (2 if kind == F16 else 4))


def layer_norm(out, prefix):
    tensor(out, f"{prefix}.weight", [D], F32)
    tensor(out, f"{prefix}.bias", [D], F32)


def attention(out, prefix):
    for part in ("query", "key", "value", "out"):
        tensor(out, f"{prefix}.{part}.weight", [D, D], F16)
        if part != "key":
            tensor(out, f"{prefix}.{part}.bias", [D], F32)


def block(out, prefix, decoder):
    layer_norm(out, f"{prefix}.attn_ln")
    attention(out, f"{prefix}.attn")
    if decoder:
        layer_norm(out, f"{prefix}.cross_attn_ln")
        attention(out, f"{prefix}.cross_attn")
    layer_norm(out, f"{prefix}.mlp_ln")
    tensor(out, f"{prefix}.mlp.0.weight", [D, 4 * D], F16)
    tensor(out, f"{prefix}.mlp.0.bias", [4 * D], F32)
    tensor(out, f"{prefix}.mlp.2.weight", [4 * D, D], F16)
    tensor(out, f"{prefix}.mlp.2.bias", [D], F32)


def model():
    out = bytearray(struct.pack("<I11i", MAGIC, N_VOCAB, AUDIO_CTX, D, 1, 1, TEXT_CTX, D, 1, 1, N_MELS, F16))
    out += struct.pack("<2i", N_MELS, FFT_BINS) + bytes(N_MELS * FFT_BINS * 4)
    out += struct.pack("<iI", 1, 1) + b" "
    tensor(out, "encoder.positional_embedding", [D, AUDIO_CTX], F32)
    tensor(out, "encoder.conv1.weight", [3, N_MELS, D], F16)
    tensor(out, "encoder.conv1.bias", [1, D], F32)
    tensor(out, "encoder.conv2.weight", [3, D, D], F16)
    tensor(out, "encoder.conv2.bias", [1, D], F32)
    block(out, "encoder.blocks.0", decoder=False)
    layer_norm(out, "encoder.ln_post")
    tensor(out, "decoder.positional_embedding", [D, TEXT_CTX], F32)
    tensor(out, "decoder.token_embedding.weight", [D, N_VOCAB], F16)
    block(out, "decoder.blocks.0", decoder=True)
    layer_norm(out, "decoder.ln")
    return bytes(out)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(model())
