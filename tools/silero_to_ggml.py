#!/usr/bin/env python3
"""Converts the Silero VAD ONNX file (v6, 16 kHz branch) into whisper.cpp's
VAD model file. Standard library only: the ONNX file is read with a minimal
protobuf walker.

Usage: silero_to_ggml.py silero_vad.onnx out.bin
"""
import struct
import sys

MAGIC = 0x67676D6C
VERSION = (6, 2, 0)
F32, F16 = 0, 1

# (ONNX name, ggml name, stored type, ggml dimensions), in file order.
ENCODER = [(129, 128), (128, 64), (64, 64), (64, 128)]
TENSORS = []
for layer, (n_in, n_out) in enumerate(ENCODER):
    TENSORS.append((f"encoder.{layer}.reparam_conv.weight", f"_model.encoder.{layer}.reparam_conv.weight", F16, [3, n_in, n_out]))
    TENSORS.append((f"encoder.{layer}.reparam_conv.bias", f"_model.encoder.{layer}.reparam_conv.bias", F32, [n_out]))
TENSORS += [
    ("decoder.rnn.weight_ih", "_model.decoder.rnn.weight_ih", F32, [128, 512]),
    ("decoder.rnn.weight_hh", "_model.decoder.rnn.weight_hh", F32, [128, 512]),
    ("decoder.rnn.bias_ih", "_model.decoder.rnn.bias_ih", F32, [512]),
    ("decoder.rnn.bias_hh", "_model.decoder.rnn.bias_hh", F32, [512]),
    ("decoder.decoder.2.weight", "_model.decoder.decoder.2.weight", F16, [128]),
    ("decoder.decoder.2.bias", "_model.decoder.decoder.2.bias", F32, []),
    ("stft.forward_basis_buffer", "_model.stft.forward_basis_buffer", F16, [256, 1, 258]),
]


def varint(data, pos):
    value = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, pos


def fields(data):
    pos = 0
    while pos < len(data):
        key, pos = varint(data, pos)
        number, wire = key >> 3, key & 7
        if wire == 0:
            value, pos = varint(data, pos)
        elif wire == 1:
            value, pos = data[pos:pos + 8], pos + 8
        elif wire == 5:
            value, pos = data[pos:pos + 4], pos + 4
        elif wire == 2:
            length, pos = varint(data, pos)
            value, pos = data[pos:pos + length], pos + length
        else:
            raise ValueError(f"unsupported wire type {wire}")
        yield number, value


def float_tensor(tensor):
    """(name, float values) of an ONNX TensorProto holding float32 data."""
    name, raw, packed = None, None, []
    for number, value in fields(tensor):
        if number == 8:
            name = value.decode()
        elif number == 9:
            raw = value
        elif number == 4:  # float_data, packed
            packed.extend(struct.unpack(f"<{len(value) // 4}f", value) if isinstance(value, bytes) else [value])
    values = list(struct.unpack(f"<{len(raw) // 4}f", raw)) if raw is not None else packed
    return name, values


def graph_constants(graph, found):
    """Collects the float constants of a graph (initializers and Constant nodes)."""
    for number, value in fields(graph):
        if number == 5:
            name, values = float_tensor(value)
            found.setdefault(name, values)
        elif number == 1:
            op, attributes = None, []
            for n, v in fields(value):
                if n == 4:
                    op = v.decode()
                elif n == 5:
                    attributes.append(v)
            if op == "Constant":
                for attribute in attributes:
                    for n, v in fields(attribute):
                        if n == 5:
                            name, values = float_tensor(v)
                            if name:
                                found.setdefault(name, values)


def sixteen_khz_branch(model):
    """The then-branch of the top-level If node holds the 16 kHz weights."""
    for number, graph in fields(model):
        if number != 7:
            continue
        for n, node in fields(graph):
            if n != 1:
                continue
            for nn, attribute in fields(node):
                if nn != 5:
                    continue
                attr_name, subgraph = None, None
                for k, v in fields(attribute):
                    if k == 1:
                        attr_name = v.decode()
                    elif k == 6:
                        subgraph = v
                if attr_name == "then_branch" and subgraph is not None:
                    return subgraph
    raise SystemExit("no 16 kHz branch found in the ONNX file")


def main():
    source, target = sys.argv[1], sys.argv[2]
    constants = {}
    graph_constants(sixteen_khz_branch(open(source, "rb").read()), constants)

    out = bytearray()
    out += struct.pack("<I", MAGIC)
    label = b"silero-16k"
    out += struct.pack("<i", len(label)) + label
    out += struct.pack("<3i", *VERSION)
    out += struct.pack("<3i", 512, 64, len(ENCODER))
    for n_in, n_out in ENCODER:
        out += struct.pack("<3i", n_in, n_out, 3)
    out += struct.pack("<4i", 128, 128, 128, 1)

    for onnx_name, name, kind, dims in TENSORS:
        values = constants.get(onnx_name)
        if values is None:
            raise SystemExit(f"tensor {onnx_name} missing in the ONNX file")
        expected = 1
        for d in dims:
            expected *= d
        if len(values) != expected:
            raise SystemExit(f"tensor {onnx_name}: {len(values)} values, expected {expected}")
        encoded = name.encode()
        out += struct.pack("<3i", len(dims), len(encoded), kind)
        out += struct.pack(f"<{len(dims)}i", *dims) + encoded
        out += struct.pack(f"<{len(values)}{'e' if kind == F16 else 'f'}", *values)

    with open(target, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
