#!/usr/bin/env python3
"""Writes the end-to-end benchmark models: a UV sphere of 2 x rings x segments triangles as
binary glTF (GLB, indexed, with normals) and as binary STL.

    make_bench_models.py OUTPUT_DIR RINGS SEGMENTS NAME

writes OUTPUT_DIR/NAME.glb and OUTPUT_DIR/NAME.stl. Uses only the standard library."""

import array
import json
import math
import struct
import sys


def sphere(rings, segments):
    positions = array.array("f")
    normals = array.array("f")
    for r in range(rings + 1):
        theta = math.pi * r / rings
        for s in range(segments + 1):
            phi = 2 * math.pi * s / segments
            x = math.sin(theta) * math.cos(phi)
            y = math.cos(theta)
            z = math.sin(theta) * math.sin(phi)
            positions.extend((x, y, z))
            normals.extend((x, y, z))
    indices = array.array("I")
    row = segments + 1
    for r in range(rings):
        for s in range(segments):
            a = r * row + s
            b = a + row
            indices.extend((a, a + 1, b, a + 1, b + 1, b))
    return positions, normals, indices


def write_glb(path, positions, normals, indices):
    binary = positions.tobytes() + normals.tobytes() + indices.tobytes()
    vertex_count = len(positions) // 3
    gltf = {
        "asset": {"version": "2.0"},
        "buffers": [{"byteLength": len(binary)}],
        "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": len(positions) * 4, "target": 34962},
            {"buffer": 0, "byteOffset": len(positions) * 4, "byteLength": len(normals) * 4,
             "target": 34962},
            {"buffer": 0, "byteOffset": (len(positions) + len(normals)) * 4,
             "byteLength": len(indices) * 4, "target": 34963},
        ],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": vertex_count, "type": "VEC3",
             "min": [-1, -1, -1], "max": [1, 1, 1]},
            {"bufferView": 1, "componentType": 5126, "count": vertex_count, "type": "VEC3"},
            {"bufferView": 2, "componentType": 5125, "count": len(indices), "type": "SCALAR"},
        ],
        "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [0.8, 0.8, 0.8, 1]}}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2,
                                    "material": 0}]}],
        "nodes": [{"name": "Sphere", "mesh": 0}],
        "scenes": [{"nodes": [0]}],
        "scene": 0,
    }
    text = json.dumps(gltf, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    binary += b"\0" * (-len(binary) % 4)
    with open(path, "wb") as out:
        out.write(struct.pack("<4sII", b"glTF", 2, 12 + 8 + len(text) + 8 + len(binary)))
        out.write(struct.pack("<I4s", len(text), b"JSON"))
        out.write(text)
        out.write(struct.pack("<I4s", len(binary), b"BIN\0"))
        out.write(binary)


def write_stl(path, positions, indices):
    triangle_count = len(indices) // 3
    with open(path, "wb") as out:
        out.write(b"orvanel-render benchmark sphere".ljust(80, b" "))
        out.write(struct.pack("<I", triangle_count))
        record = struct.Struct("<12fH")
        chunk = []
        for t in range(triangle_count):
            a, b, c = indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]
            pa = positions[3 * a:3 * a + 3]
            pb = positions[3 * b:3 * b + 3]
            pc = positions[3 * c:3 * c + 3]
            chunk.append(record.pack(0.0, 0.0, 0.0, *pa, *pb, *pc, 0))
            if len(chunk) == 65536:
                out.write(b"".join(chunk))
                chunk = []
        out.write(b"".join(chunk))


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    folder, rings, segments, name = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    positions, normals, indices = sphere(rings, segments)
    write_glb(f"{folder}/{name}.glb", positions, normals, indices)
    write_stl(f"{folder}/{name}.stl", positions, indices)


if __name__ == "__main__":
    main()
