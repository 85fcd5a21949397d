#!/usr/bin/env python3
"""Writes small models whose frames cost far more to draw than to read, for
bench/heavy_frames.sh, one folder per case below OUTPUT_DIR (each model named model.<format>,
beside a file `options` of the options it is rendered with):

  obj-300k-long-triangles/   model.obj: 300,000 long, thin triangles across the model, each with
                             vertices of its own and one shared normal, each a little
                             nearer the front than the last (about 25 MB)
  glb-2000-stacked-quads/    model.glb: 2,000 opaque quads stacked one behind the other, one
                             mesh of 4,000 triangles (about 144 KB), drawn back to front
  glb-2000-stacked-clear-quads/
                             model.glb: the same quads with alpha 0 and the BLEND alpha mode
  obj-20k-long-triangles/, glb-180-stacked-quads/, glb-180-stacked-clear-quads/
                             fewer of the same: the heaviest frames drawn (a contact-6 sheet at
                             4096 x 2730, single views at 1024 x 1024), to interrupt

    make_heavy_frames.py OUTPUT_DIR [CASE ...]

Uses only the standard library."""

import json
import os
import struct
import sys


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode())


def write_options(folder, options):
    write(os.path.join(folder, "options"), options + "\n")


def long_triangles(folder, count=300_000):
    # A fixed linear congruential sequence, so that every run writes the same file.
    state = 12345
    lines = ["vn 0 0 1\n"]
    for i in range(count):
        state = (state * 1103515245 + 12345) % (1 << 31)
        y = state / (1 << 30) - 1.0
        # Each triangle a little nearer the front view's camera than the last, so none hides
        # behind those drawn before it.
        z = "%.5f" % (i * 0.00001)
        lines.append("v -1 %.3f %s\nv 1 %.3f %s\nv 1 %.3f %s\nf %d//1 %d//1 %d//1\n" %
                     (y, z, y, z, y + 0.02, z, 3 * i + 1, 3 * i + 2, 3 * i + 3))
    write(os.path.join(folder, "model.obj"), "".join(lines))
    write_options(folder, "--layout contact-6 --width 4096 --height 2730")


def stacked_quads(folder, count=2000, clear=False):
    positions = bytearray()
    indices = bytearray()
    for i in range(count):
        z = i * 0.0005  # the later quads nearer the camera of the front view
        for x, y in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            positions += struct.pack("<3f", x, y, z)
        base = 4 * i
        indices += struct.pack("<6I", base, base + 1, base + 2, base, base + 2, base + 3)
    binary = bytes(positions) + bytes(indices)
    material = {"pbrMetallicRoughness": {"baseColorFactor": [0.8, 0.3, 0.2, 0.0 if clear else 1.0]},
                "doubleSided": True}
    if clear:
        material["alphaMode"] = "BLEND"
    document = {
        "asset": {"version": "2.0"},
        "buffers": [{"byteLength": len(binary)}],
        "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": len(positions), "target": 34962},
            {"buffer": 0, "byteOffset": len(positions), "byteLength": len(indices),
             "target": 34963},
        ],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": 4 * count, "type": "VEC3",
             "min": [-1, -1, 0], "max": [1, 1, (count - 1) * 0.0005]},
            {"bufferView": 1, "componentType": 5125, "count": 6 * count, "type": "SCALAR"},
        ],
        "materials": [material],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]}],
        "nodes": [{"mesh": 0}],
        "scenes": [{"nodes": [0]}],
        "scene": 0,
    }
    text = json.dumps(document, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    binary += b"\0" * (-len(binary) % 4)
    body = (struct.pack("<II", len(text), 0x4E4F534A) + text +
            struct.pack("<II", len(binary), 0x004E4942) + binary)
    write(os.path.join(folder, "model.glb"),
          struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body)
    write_options(folder, "--width 1024 --height 1024")


CASES = {
    "obj-300k-long-triangles": long_triangles,
    "glb-2000-stacked-quads": stacked_quads,
    "glb-2000-stacked-clear-quads": lambda folder: stacked_quads(folder, clear=True),
    "obj-20k-long-triangles": lambda folder: long_triangles(folder, count=20_000),
    "glb-180-stacked-quads": lambda folder: stacked_quads(folder, count=180),
    "glb-180-stacked-clear-quads": lambda folder: stacked_quads(folder, count=180, clear=True),
}


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    output = sys.argv[1]
    for name in sys.argv[2:] or list(CASES):
        if name not in CASES:
            print("no case " + name, file=sys.stderr)
            return 2
        CASES[name](os.path.join(output, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
