#!/usr/bin/env python3
"""Writes the seed corpus of the glTF road fuzzer (fuzz/corpus/gltf/): a few tiny glTF and GLB
files that reach the reader's main paths (buffers in data URIs and in the BIN chunk, indices,
sparse accessors, an embedded PNG texture with factors, a skin with an animation)."""
import base64
import json
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "gltf")


def png(width, height, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgba) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class Document:
    def __init__(self):
        self.binary = b""
        self.manifest = {"asset": {"version": "2.0"}, "accessors": [], "bufferViews": []}

    def view(self, data):
        self.binary += b"\0" * (-len(self.binary) % 4)
        self.manifest["bufferViews"].append({"buffer": 0, "byteOffset": len(self.binary),
                                             "byteLength": len(data)})
        self.binary += data
        return len(self.manifest["bufferViews"]) - 1

    def accessor(self, values, kind, component=5126, fmt="f"):
        count = len(values) // {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}[kind]
        entry = {"bufferView": self.view(struct.pack("<%d%s" % (len(values), fmt), *values)),
                 "componentType": component, "count": count, "type": kind}
        if kind == "VEC3" and component == 5126:
            entry["min"] = [min(values[i::3]) for i in range(3)]
            entry["max"] = [max(values[i::3]) for i in range(3)]
        self.manifest["accessors"].append(entry)
        return len(self.manifest["accessors"]) - 1

    def triangle(self, material=None, extra=None):
        primitive = {"attributes": {"POSITION": self.accessor([0, 0, 0, 1, 0, 0, 0, 1, 0], "VEC3")},
                     "indices": self.accessor([0, 1, 2], "SCALAR", 5123, "H")}
        primitive["attributes"].update(extra or {})
        if material is not None:
            primitive["material"] = material
        self.manifest.setdefault("meshes", []).append({"primitives": [primitive]})
        return len(self.manifest["meshes"]) - 1

    def finish(self, nodes):
        self.manifest["nodes"] = nodes
        self.manifest["scenes"] = [{"nodes": list(range(len(nodes)))}]
        self.manifest["scene"] = 0

    def gltf(self):
        manifest = dict(self.manifest)
        manifest["buffers"] = [{"byteLength": len(self.binary), "uri": "data:application/octet-stream;base64,"
                                + base64.b64encode(self.binary).decode()}]
        return json.dumps(manifest).encode()

    def glb(self):
        manifest = dict(self.manifest)
        manifest["buffers"] = [{"byteLength": len(self.binary)}]
        text = json.dumps(manifest).encode()
        text += b" " * (-len(text) % 4)
        binary = self.binary + b"\0" * (-len(self.binary) % 4)
        body = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(binary), 0x004E4942) + binary
        return struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {}

    plain = Document()
    plain.finish([{"mesh": plain.triangle(), "name": "Triangle"}])
    files["triangle.gltf"] = plain.gltf()
    files["triangle.glb"] = plain.glb()

    textured = Document()
    image = textured.view(png(2, 2, [200, 100, 50, 255]))
    textured.manifest["images"] = [{"bufferView": image, "mimeType": "image/png"}]
    textured.manifest["textures"] = [{"source": 0}]
    textured.manifest["materials"] = [{
        "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}, "baseColorFactor": [0, 1, 0, 1],
                                 "metallicRoughnessTexture": {"index": 0}, "metallicFactor": 0.5},
        "occlusionTexture": {"index": 0, "strength": 0.5}, "alphaMode": "BLEND"}]
    uv = textured.accessor([0, 0, 1, 0, 0, 1], "VEC2")
    textured.finish([{"mesh": textured.triangle(0, {"TEXCOORD_0": uv})}])
    files["textured.glb"] = textured.glb()

    sparse = Document()
    mesh = sparse.triangle()
    indices = sparse.view(struct.pack("<I", 1))
    values = sparse.view(struct.pack("<3f", 2, 0, 0))
    sparse.manifest["accessors"][0]["sparse"] = {
        "count": 1, "indices": {"bufferView": indices, "componentType": 5125},
        "values": {"bufferView": values}}
    sparse.finish([{"mesh": mesh, "translation": [1, 2, 3]}])
    files["sparse.gltf"] = sparse.gltf()

    skinned = Document()
    joints = skinned.accessor([0, 0, 0, 0] * 3, "VEC4", 5121, "B")
    weights = skinned.accessor([1, 0, 0, 0] * 3, "VEC4")
    mesh = skinned.triangle(None, {"JOINTS_0": joints, "WEIGHTS_0": weights})
    matrices = skinned.accessor([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1], "MAT4")
    times = skinned.accessor([0, 1], "SCALAR")
    rotations = skinned.accessor([0, 0, 0, 1, 0, 0.7071, 0, 0.7071], "VEC4")
    skinned.manifest["skins"] = [{"joints": [1], "inverseBindMatrices": matrices}]
    skinned.manifest["animations"] = [{"samplers": [{"input": times, "output": rotations}],
                                       "channels": [{"sampler": 0, "target": {"node": 1, "path": "rotation"}}]}]
    skinned.finish([{"mesh": mesh, "skin": 0, "children": [1]}, {"name": "Bone"}])
    files["skinned.glb"] = skinned.glb()

    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
