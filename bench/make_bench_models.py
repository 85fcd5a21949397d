#!/usr/bin/env python3
"""Writes the benchmark models: a closed UV sphere of 2 x rings x segments triangles as binary
glTF (GLB, indexed, with normals), binary STL (facet normals), binary little-endian PLY (indexed,
with normals), OBJ (indexed, with normals) and binary FBX 7.4 (indexed polygons, normals by
vertex, zlib-compressed arrays as exporters write them).

    make_bench_models.py OUTPUT_DIR RINGS SEGMENTS NAME [FORMAT ...]

writes OUTPUT_DIR/NAME.<format> for each FORMAT (glb, stl, ply, obj, fbx; default glb and stl).
The poles are single vertices and the seam shares its vertices, so the surface is closed.
Uses only the standard library."""

import array
import json
import math
import struct
import sys
import zlib


def sphere(rings, segments):
    positions = array.array("f")
    # North pole, the inner rings (each `segments` vertices around), south pole.
    positions.extend((0.0, 1.0, 0.0))
    for r in range(1, rings):
        theta = math.pi * r / rings
        for s in range(segments):
            phi = 2 * math.pi * s / segments
            positions.extend((math.sin(theta) * math.cos(phi), math.cos(theta),
                              math.sin(theta) * math.sin(phi)))
    positions.extend((0.0, -1.0, 0.0))
    normals = array.array("f", positions)
    south = len(positions) // 3 - 1

    def ring_vertex(r, s):
        return 1 + (r - 1) * segments + s % segments

    indices = array.array("I")
    for s in range(segments):
        indices.extend((0, ring_vertex(1, s + 1), ring_vertex(1, s)))
    for r in range(1, rings - 1):
        for s in range(segments):
            a, b = ring_vertex(r, s), ring_vertex(r, s + 1)
            c, d = ring_vertex(r + 1, s), ring_vertex(r + 1, s + 1)
            indices.extend((a, b, c, b, d, c))
    for s in range(segments):
        indices.extend((south, ring_vertex(rings - 1, s), ring_vertex(rings - 1, s + 1)))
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
            u = (pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2])
            v = (pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2])
            n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
            length = math.sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) or 1.0
            chunk.append(record.pack(n[0] / length, n[1] / length, n[2] / length,
                                     *pa, *pb, *pc, 0))
            if len(chunk) == 65536:
                out.write(b"".join(chunk))
                chunk = []
        out.write(b"".join(chunk))


def write_ply(path, positions, normals, indices):
    vertex_count = len(positions) // 3
    triangle_count = len(indices) // 3
    header = ("ply\nformat binary_little_endian 1.0\ncomment orvanel-render benchmark sphere\n"
              f"element vertex {vertex_count}\n"
              "property float x\nproperty float y\nproperty float z\n"
              "property float nx\nproperty float ny\nproperty float nz\n"
              f"element face {triangle_count}\n"
              "property list uchar int vertex_indices\nend_header\n")
    interleaved = array.array("f", bytes(vertex_count * 24))
    for axis in range(3):
        interleaved[axis::6] = positions[axis::3]
        interleaved[3 + axis::6] = normals[axis::3]
    face = struct.Struct("<B3i")
    with open(path, "wb") as out:
        out.write(header.encode())
        out.write(interleaved.tobytes())
        for start in range(0, triangle_count, 65536):
            end = min(start + 65536, triangle_count)
            out.write(b"".join(face.pack(3, indices[3 * t], indices[3 * t + 1], indices[3 * t + 2])
                               for t in range(start, end)))


def write_obj(path, positions, normals, indices):
    with open(path, "w") as out:
        out.write("# orvanel-render benchmark sphere\no Sphere\n")
        for i in range(0, len(positions), 3):
            out.write(f"v {positions[i]:.7g} {positions[i + 1]:.7g} {positions[i + 2]:.7g}\n")
        for i in range(0, len(normals), 3):
            out.write(f"vn {normals[i]:.7g} {normals[i + 1]:.7g} {normals[i + 2]:.7g}\n")
        lines = []
        for t in range(0, len(indices), 3):
            a, b, c = indices[t] + 1, indices[t + 1] + 1, indices[t + 2] + 1
            lines.append(f"f {a}//{a} {b}//{b} {c}//{c}\n")
            if len(lines) == 65536:
                out.write("".join(lines))
                lines = []
        out.write("".join(lines))


# Binary FBX 7.4: records of 32-bit end offset, value count, value bytes, name; values typed by
# one letter; a record with children ends with a 13-byte null record.
class Int64(int):
    """An FBX 64-bit integer (object ids)."""


def fbx_value(value):
    if isinstance(value, Int64):
        return b"L" + struct.pack("<q", value)
    if isinstance(value, bool):
        return b"C" + struct.pack("<B", value)
    if isinstance(value, int):
        return b"I" + struct.pack("<i", value) if -2**31 <= value < 2**31 else \
            b"L" + struct.pack("<q", value)
    if isinstance(value, float):
        return b"D" + struct.pack("<d", value)
    if isinstance(value, str):
        data = value.encode()
        return b"S" + struct.pack("<I", len(data)) + data
    if isinstance(value, bytes):
        return b"S" + struct.pack("<I", len(value)) + value
    if isinstance(value, array.array):
        letter = {"d": b"d", "i": b"i", "q": b"l", "f": b"f"}[value.typecode]
        packed = zlib.compress(value.tobytes(), 1)
        return letter + struct.pack("<III", len(value), 1, len(packed)) + packed
    raise TypeError(value)


def fbx_record(offset, name, values=(), children=()):
    """The bytes of one record written at `offset`."""
    data = b"".join(fbx_value(v) for v in values)
    head = 13 + len(name)
    body = b""
    position = offset + head + len(data)
    for child in children:
        encoded = fbx_record(position + len(body), *child)
        body += encoded
    if children:
        body += b"\0" * 13
    end = offset + head + len(data) + len(body)
    return struct.pack("<IIIB", end, len(values), len(data), len(name)) + name.encode() + data + body


def write_fbx(path, positions, normals, indices):
    polygon_indices = array.array("i", indices)
    polygon_indices[2::3] = array.array("i", (-i - 1 for i in indices[2::3]))
    geometry_id, model_id, root_id = Int64(1000), Int64(1001), Int64(0)
    p70 = lambda *entries: ("Properties70", (), [("P", entry) for entry in entries])
    top = [
        ("FBXHeaderExtension", (), [("FBXHeaderVersion", (1003,)), ("FBXVersion", (7400,))]),
        ("GlobalSettings", (), [("Version", (1000,)), p70(
            ("UpAxis", "int", "Integer", "", 1), ("UpAxisSign", "int", "Integer", "", 1),
            ("FrontAxis", "int", "Integer", "", 2), ("FrontAxisSign", "int", "Integer", "", 1),
            ("CoordAxis", "int", "Integer", "", 0), ("CoordAxisSign", "int", "Integer", "", 1),
            ("UnitScaleFactor", "double", "Number", "", 1.0))]),
        ("Objects", (), [
            ("Geometry", (geometry_id, b"Sphere\x00\x01Geometry", "Mesh"), [
                ("Vertices", (array.array("d", positions),)),
                ("PolygonVertexIndex", (polygon_indices,)),
                ("GeometryVersion", (124,)),
                ("LayerElementNormal", (0,), [
                    ("Version", (101,)), ("Name", ("",)),
                    ("MappingInformationType", ("ByVertice",)),
                    ("ReferenceInformationType", ("Direct",)),
                    ("Normals", (array.array("d", normals),))]),
                ("Layer", (0,), [("Version", (100,)), ("LayerElement", (), [
                    ("Type", ("LayerElementNormal",)), ("TypedIndex", (0,))])]),
            ]),
            ("Model", (model_id, b"Sphere\x00\x01Model", "Mesh"), [("Version", (232,))]),
        ]),
        ("Connections", (), [("C", ("OO", geometry_id, model_id)), ("C", ("OO", model_id, root_id))]),
    ]
    out = bytearray(b"Kaydara FBX Binary  \x00\x1a\x00" + struct.pack("<I", 7400))
    for record in top:
        out += fbx_record(len(out), *record)
    out += b"\0" * 13 + b"\0" * 16
    with open(path, "wb") as file:
        file.write(out)


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    folder, rings, segments, name = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    formats = sys.argv[5:] or ["glb", "stl"]
    positions, normals, indices = sphere(rings, segments)
    writers = {
        "glb": lambda p: write_glb(p, positions, normals, indices),
        "stl": lambda p: write_stl(p, positions, indices),
        "ply": lambda p: write_ply(p, positions, normals, indices),
        "obj": lambda p: write_obj(p, positions, normals, indices),
        "fbx": lambda p: write_fbx(p, positions, normals, indices),
    }
    for fmt in formats:
        writers[fmt](f"{folder}/{name}.{fmt}")


if __name__ == "__main__":
    main()
