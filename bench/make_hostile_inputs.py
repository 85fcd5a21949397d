#!/usr/bin/env python3
"""Writes the hostile inputs that bench/hostile_inputs.sh runs the renderer on, one folder per
case below OUTPUT_DIR (nothing big is kept in the repository):

  usdz-shared-crc/    model.usdz: one 20 MB stored file named by 65,535 central records that all
                      point at its one local header
  deep-textures/      model.stl beside a textures/ folder nested 2,000 levels deep
  deep-usd-tree/      model.usda beside a folder tree nested 6,000 levels deep
  sparse-texture/     model.stl beside a sparse 8 GiB unused.png (holes, no data)
  unused-texture/     model.stl beside a 6 MiB unused.png (staged into a small TMPDIR)
  large-obj/          model.obj: about 400 MB of faces without normals (the general importer)
  gltf-folder-uri/    model.gltf whose image URI names a folder of 64 MiB of files

    make_hostile_inputs.py OUTPUT_DIR [CASE ...]

Uses only the standard library."""

import json
import os
import struct
import sys
import zlib

TRIANGLE_STL = (b"solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                b"vertex 0 1 0\nendloop\nendfacet\nendsolid t\n")
TRIANGLE_USDA = ('#usda 1.0\ndef Mesh "m"\n{\n    int[] faceVertexCounts = [3]\n'
                 '    int[] faceVertexIndices = [0, 1, 2]\n'
                 '    point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]\n}\n')


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode())


def usdz_shared_crc(folder):
    name = b"big.usda"
    data = TRIANGLE_USDA.encode() + b"#" * (20 * 1024 * 1024)
    crc = zlib.crc32(data)
    # Local header with the data aligned to 64 bytes through the extra field.
    extra = (-(30 + len(name))) % 64
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0, crc, len(data), len(data),
                        len(name), extra) + name + b"\0" * extra
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, 0, crc, len(data),
                          len(data), len(name), 0, 0, 0, 0, 0, 0) + name
    count = 65535 - 1  # 0xFFFF would announce zip64
    directory = central * count
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(directory),
                      len(local) + len(data), 0)
    write(os.path.join(folder, "model.usdz"), local + data + directory + end)


def nested_folders(root, depth, leaf_name=None, leaf_data=b""):
    os.makedirs(root, exist_ok=True)
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for _ in range(depth):
            os.mkdir("d", dir_fd=fd)
            child = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = child
        if leaf_name:
            leaf = os.open(leaf_name, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644, dir_fd=fd)
            os.write(leaf, leaf_data)
            os.close(leaf)
    finally:
        os.close(fd)


def deep_textures(folder):
    write(os.path.join(folder, "model.stl"), TRIANGLE_STL)
    nested_folders(os.path.join(folder, "textures"), 2000, "deep.png", b"\x89PNG")


def deep_usd_tree(folder):
    write(os.path.join(folder, "model.usda"), TRIANGLE_USDA)
    nested_folders(os.path.join(folder, "tree"), 6000, "deep.usda", TRIANGLE_USDA.encode())


def sparse_texture(folder):
    write(os.path.join(folder, "model.stl"), TRIANGLE_STL)
    with open(os.path.join(folder, "unused.png"), "wb") as out:
        out.truncate(8 << 30)


def unused_texture(folder):
    write(os.path.join(folder, "model.stl"), TRIANGLE_STL)
    write(os.path.join(folder, "unused.png"), os.urandom(6 << 20))


def large_obj(folder):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "model.obj"), "w") as out:
        out.write("v 0 0 0\nv 1 0 0\nv 0 1 0\n")
        line = "f 1 2 3\n" * 4096
        for _ in range(400 * 1024 * 1024 // len(line)):
            out.write(line)


def gltf_folder_uri(folder):
    buffer = struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0)
    write(os.path.join(folder, "tri.bin"), buffer)
    for index in range(64):
        write(os.path.join(folder, "textures", "part-%02d.png" % index), b"\0" * (1 << 20))
    manifest = {
        "asset": {"version": "2.0"},
        "buffers": [{"uri": "tri.bin", "byteLength": len(buffer)}],
        "bufferViews": [{"buffer": 0, "byteLength": len(buffer)}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                       "min": [0, 0, 0], "max": [1, 1, 0]}],
        "images": [{"uri": "textures"}],
        "textures": [{"source": 0}],
        "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "material": 0}]}],
        "nodes": [{"mesh": 0}],
        "scenes": [{"nodes": [0]}],
        "scene": 0,
    }
    write(os.path.join(folder, "model.gltf"), json.dumps(manifest))


CASES = {
    "usdz-shared-crc": usdz_shared_crc,
    "deep-textures": deep_textures,
    "deep-usd-tree": deep_usd_tree,
    "sparse-texture": sparse_texture,
    "unused-texture": unused_texture,
    "large-obj": large_obj,
    "gltf-folder-uri": gltf_folder_uri,
}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    output = sys.argv[1]
    for name in sys.argv[2:] or CASES:
        CASES[name](os.path.join(output, name))


if __name__ == "__main__":
    main()
