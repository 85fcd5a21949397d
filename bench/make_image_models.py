#!/usr/bin/env python3
"""Writes image-heavy models for bench/image_models.sh, one folder per case holding model.<format>
and its textures:

  one-texture        OBJ, one material with one 2048 x 2048 PNG
  twelve-textures    OBJ, twelve materials with a 2048 x 2048 PNG each
  chess-like         USDA, fourteen materials reading base colour, roughness and normal maps:
                     42 PNGs of 2048 x 2048 on 42 quads
  pbr-gltf           glTF in the style of the Khronos samples, six metal-roughness materials each
                     reading a base colour, a packed occlusion-roughness-metal and a normal map:
                     18 PNGs of 2048 x 2048 on six quads
  sixteen-8192       OBJ, sixteen materials with an 8192 x 8192 PNG each (solid colours, a few
                     KB per file)
  four-names-8192    OBJ, four materials naming one 8192 x 8192 PNG
  three-spellings    USDA, three materials naming one 8192 x 8192 PNG as t.png, ./t.png and
                     .//t.png
  jpeg-progressive   OBJ, 64 progressive 8192 x 8192 JPEGs of about 4 KB each: a DC scan cut
                     short after a few bytes, then 30 AC scans of end-of-band runs
  jpeg-ac-only       OBJ, 64 progressive 8192 x 8192 JPEGs of about 4 KB each whose 30 AC scans
                     are complete (no DC scan): every scan a pass over a million blocks
  jpeg-dc-complete   OBJ, 64 such JPEGs with a complete DC scan before their AC scans (one bit
                     for each of their three million blocks: 388 KB each, 25 MB in all)
  tga-rle            OBJ, 64 TGAs of 18 bytes, each a header declaring 8192 x 8192 RLE pixels
  glb-jpeg           GLB, the 64 JPEGs of jpeg-ac-only embedded in its binary chunk
  glb-tga            GLB, the 64 TGAs of tga-rle embedded in its binary chunk

  bench/make_image_models.py OUTPUT_DIR
"""

import json
import os
import struct
import sys
import zlib


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, size, row_of):
    """An RGB PNG of size x size pixels whose row y holds the bytes row_of(y) (size * 3 bytes)."""
    compressor = zlib.compressobj(6)
    idat = bytearray()
    for y in range(size):
        idat += compressor.compress(b"\x00" + row_of(y))
    idat += compressor.flush()
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(png_chunk(b"IHDR", header))
        out.write(png_chunk(b"IDAT", bytes(idat)))
        out.write(png_chunk(b"IEND", b""))


def pattern_png(path, size, tint):
    """A diagonal gradient tinted by `tint`, so that each file decodes to pixels of its own."""
    base = bytes(((x * 3 + c * 85 + tint * 37) & 255) for x in range(512) for c in range(3))
    period = len(base)
    doubled = base * (size * 3 // period + 2)

    def row(y):
        start = (y * 3) % period
        return doubled[start:start + size * 3]

    write_png(path, size, row)


def solid_png(path, size, color):
    row = bytes(color) * size
    write_png(path, size, lambda y: row)


def jpeg_segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def hostile_jpeg(size, ac_scans, dc_bytes):
    """A progressive JPEG of size x size pixels in three components (no subsampling): Huffman
    tables of one DC code and two end-of-band run codes; a DC scan of dc_bytes zero bytes (unless
    None: 16 are far too few for its blocks, one bit for each block makes it complete), then
    ac_scans AC scans, round the components, each a complete run of end-of-band codes over the
    component's blocks."""
    out = b"\xFF\xD8"
    out += jpeg_segment(0xDB, b"\x00" + bytes([1] * 64))
    components = b"".join(bytes([i + 1, 0x11, 0]) for i in range(3))
    out += jpeg_segment(0xC2, struct.pack(">BHHB", 8, size, size, 3) + components)
    # DC table 0: category 0 as the one code of length 1.
    out += jpeg_segment(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    # AC table 0: EOB run 2^14 (symbol 0xE0) as code 0, EOB run 2^5 (0x50) as code 10.
    out += jpeg_segment(0xC4, b"\x10" + bytes([1, 1] + [0] * 14) + b"\xE0\x50")
    if dc_bytes is not None:
        header = bytes([3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 0, 0x00])
        out += jpeg_segment(0xDA, header) + bytes(dc_bytes)
    blocks = (size // 8) * (size // 8)
    runs = blocks // 16384  # each code 0 plus 14 zero bits: a run of exactly 16384 blocks
    scan_data = bytes(runs * 15 // 8)
    for i in range(ac_scans):
        header = bytes([1, i % 3 + 1, 0x00, 1, 63, 0x00])
        out += jpeg_segment(0xDA, header) + scan_data
    return out + b"\xFF\xD9"


def rle_tga_header(size):
    """The 18 bytes of an RLE true-colour TGA header declaring size x size 32-bit pixels."""
    return bytes([0, 0, 10]) + bytes(9) + struct.pack("<HHBB", size, size, 32, 0x20)


def glb_quads(path, images, mime_type):
    """A GLB of one quad per image (8 to a row), each in a material showing its image; the
    images' bytes lie in the binary chunk."""
    import json
    positions = struct.pack("<12f", 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0)
    uvs = struct.pack("<8f", 0, 1, 1, 1, 1, 0, 0, 0)
    indices = struct.pack("<6H", 0, 1, 2, 0, 2, 3)
    binary = bytearray(positions + uvs + indices)
    views = [{"buffer": 0, "byteOffset": 0, "byteLength": 48},
             {"buffer": 0, "byteOffset": 48, "byteLength": 32},
             {"buffer": 0, "byteOffset": 80, "byteLength": 12}]
    for data in images:
        views.append({"buffer": 0, "byteOffset": len(binary), "byteLength": len(data)})
        binary += data + bytes(-len(data) % 4)
    count = len(images)
    document = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": list(range(count))}],
        "nodes": [{"mesh": i, "translation": [(i % 8) * 1.2, (i // 8) * 1.2, 0]}
                  for i in range(count)],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1},
                                    "indices": 2, "material": i}]} for i in range(count)],
        "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": i}}}
                      for i in range(count)],
        "textures": [{"source": i} for i in range(count)],
        "images": [{"bufferView": 3 + i, "mimeType": mime_type} for i in range(count)],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3",
             "min": [0, 0, 0], "max": [1, 1, 0]},
            {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC2"},
            {"bufferView": 2, "componentType": 5123, "count": 6, "type": "SCALAR"}],
        "bufferViews": views,
        "buffers": [{"byteLength": len(binary)}],
    }
    text = json.dumps(document).encode()
    text += b" " * (-len(text) % 4)
    body = struct.pack("<II", len(text), 0x4E4F534A) + text
    body += struct.pack("<II", len(binary), 0x004E4942) + bytes(binary)
    with open(path, "wb") as out:
        out.write(struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body)


def write_bytes(path, data):
    with open(path, "wb") as out:
        out.write(data)


def write(path, text):
    with open(path, "w") as out:
        out.write(text)


def obj_quads(folder, textures, texture_names):
    """An OBJ of one quad per material, material i showing texture_names[i]."""
    lines = ["mtllib model.mtl"]
    for i in range(textures):
        x = (i % 8) * 1.2
        y = (i // 8) * 1.2
        lines += [f"v {x} {y} 0", f"v {x + 1} {y} 0", f"v {x + 1} {y + 1} 0", f"v {x} {y + 1} 0"]
    lines += ["vt 0 0", "vt 1 0", "vt 1 1", "vt 0 1", "vn 0 0 1"]
    for i in range(textures):
        b = i * 4
        lines += [f"usemtl m{i}", f"f {b + 1}/1/1 {b + 2}/2/1 {b + 3}/3/1 {b + 4}/4/1"]
    write(os.path.join(folder, "model.obj"), "\n".join(lines) + "\n")
    mtl = []
    for i in range(textures):
        mtl += [f"newmtl m{i}", "Kd 1 1 1", f"map_Kd {texture_names[i]}", ""]
    write(os.path.join(folder, "model.mtl"), "\n".join(mtl))


def usda_quads(folder, materials):
    """A USDA stage of one quad per material; each material is a list of (input, file, kind)."""
    prims = []
    for i, inputs in enumerate(materials):
        x = (i % 6) * 1.2
        y = (i // 6) * 1.2
        prims.append(f"""
    def Mesh "quad{i}" (
        prepend apiSchemas = ["MaterialBindingAPI"]
    )
    {{
        int[] faceVertexCounts = [4]
        int[] faceVertexIndices = [0, 1, 2, 3]
        point3f[] points = [({x}, {y}, 0), ({x + 1}, {y}, 0), ({x + 1}, {y + 1}, 0), ({x}, {y + 1}, 0)]
        texCoord2f[] primvars:st = [(0, 0), (1, 0), (1, 1), (0, 1)] (
            interpolation = "vertex"
        )
        rel material:binding = </root/materials/m{i}>
    }}""")
    shaders = []
    for i, inputs in enumerate(materials):
        connections = []
        textures = []
        for j, (name, path, kind) in enumerate(inputs):
            output = "rgb" if kind != "float" else "r"
            value_type = "color3f" if name == "diffuseColor" else (
                "normal3f" if name == "normal" else "float")
            color_space = "sRGB" if name == "diffuseColor" else "raw"
            connections.append(
                f"            {value_type} inputs:{name}.connect = "
                f"</root/materials/m{i}/t{j}.outputs:{output}>")
            textures.append(f"""
            def Shader "t{j}"
            {{
                uniform token info:id = "UsdUVTexture"
                asset inputs:file = @{path}@
                token inputs:sourceColorSpace = "{color_space}"
                float2 inputs:st.connect = </root/materials/m{i}/st.outputs:result>
                token inputs:wrapS = "repeat"
                token inputs:wrapT = "repeat"
                float3 outputs:rgb
                float outputs:r
            }}""")
        shaders.append(f"""
        def Material "m{i}"
        {{
            token outputs:surface.connect = </root/materials/m{i}/surface.outputs:surface>

            def Shader "surface"
            {{
                uniform token info:id = "UsdPreviewSurface"
{chr(10).join(connections)}
                token outputs:surface
            }}
{''.join(textures)}

            def Shader "st"
            {{
                uniform token info:id = "UsdPrimvarReader_float2"
                token inputs:varname = "st"
                float2 outputs:result
            }}
        }}""")
    text = f"""#usda 1.0
(
    defaultPrim = "root"
    upAxis = "Y"
)

def Xform "root"
{{{''.join(prims)}

    def Scope "materials"
    {{{''.join(shaders)}
    }}
}}
"""
    write(os.path.join(folder, "model.usda"), text)


def gltf_quads(folder, materials):
    """A glTF of one quad per material; each material is (base colour, packed
    occlusion-roughness-metal, normal) file names."""
    positions, normals, texcoords = [], [], []
    for i in range(len(materials)):
        x = (i % 3) * 1.2
        y = (i // 3) * 1.2
        positions += [x, y, 0, x + 1, y, 0, x + 1, y + 1, 0, x, y + 1, 0]
        normals += [0, 0, 1] * 4
        texcoords += [0, 1, 1, 1, 1, 0, 0, 0]
    indices = [0, 1, 2, 0, 2, 3]
    blobs = [struct.pack(f"<{len(positions)}f", *positions),
             struct.pack(f"<{len(normals)}f", *normals),
             struct.pack(f"<{len(texcoords)}f", *texcoords),
             struct.pack("<6H", *indices) + b"\0\0"]
    views, offset = [], 0
    for blob in blobs:
        views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(blob)})
        offset += len(blob)
    with open(os.path.join(folder, "model.bin"), "wb") as out:
        out.write(b"".join(blobs))
    accessors, meshes, nodes = [], [], []
    for i in range(len(materials)):
        base = len(accessors)
        accessors += [
            {"bufferView": 0, "byteOffset": i * 48, "componentType": 5126, "count": 4,
             "type": "VEC3", "min": positions[i * 12:i * 12 + 3],
             "max": positions[i * 12 + 6:i * 12 + 9]},
            {"bufferView": 1, "byteOffset": i * 48, "componentType": 5126, "count": 4,
             "type": "VEC3"},
            {"bufferView": 2, "byteOffset": i * 32, "componentType": 5126, "count": 4,
             "type": "VEC2"},
            {"bufferView": 3, "componentType": 5123, "count": 6, "type": "SCALAR"},
        ]
        meshes.append({"primitives": [{
            "attributes": {"POSITION": base, "NORMAL": base + 1, "TEXCOORD_0": base + 2},
            "indices": base + 3, "material": i}]})
        nodes.append({"mesh": i})
    images = [{"uri": name} for textures in materials for name in textures]
    document = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": list(range(len(nodes)))}],
        "nodes": nodes,
        "meshes": meshes,
        "materials": [{
            "pbrMetallicRoughness": {"baseColorTexture": {"index": 3 * i},
                                     "metallicRoughnessTexture": {"index": 3 * i + 1}},
            "occlusionTexture": {"index": 3 * i + 1},
            "normalTexture": {"index": 3 * i + 2},
        } for i in range(len(materials))],
        "samplers": [{"magFilter": 9729, "minFilter": 9987, "wrapS": 10497, "wrapT": 10497}],
        "textures": [{"source": i, "sampler": 0} for i in range(len(images))],
        "images": images,
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [{"uri": "model.bin", "byteLength": offset}],
    }
    write(os.path.join(folder, "model.gltf"), json.dumps(document, indent=1))


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    out = sys.argv[1]

    def case(name):
        folder = os.path.join(out, name)
        os.makedirs(folder, exist_ok=True)
        return folder

    folder = case("one-texture")
    pattern_png(os.path.join(folder, "t0.png"), 2048, 0)
    obj_quads(folder, 1, ["t0.png"])

    folder = case("twelve-textures")
    for i in range(12):
        pattern_png(os.path.join(folder, f"t{i}.png"), 2048, i)
    obj_quads(folder, 12, [f"t{i}.png" for i in range(12)])

    folder = case("chess-like")
    os.makedirs(os.path.join(folder, "tex"), exist_ok=True)
    materials = []
    for i in range(14):
        inputs = []
        for name, kind in (("diffuseColor", "color"), ("roughness", "float"), ("normal", "normal")):
            path = f"tex/piece{i}_{name}.png"
            pattern_png(os.path.join(folder, path), 2048, i * 3 + len(inputs))
            inputs.append((name, "./" + path, kind))
        materials.append(inputs)
    usda_quads(folder, materials)

    folder = case("pbr-gltf")
    materials = []
    for i in range(6):
        names = [f"m{i}_{kind}.png" for kind in ("baseColor", "occlusionRoughnessMetal", "normal")]
        for j, name in enumerate(names):
            pattern_png(os.path.join(folder, name), 2048, 50 + i * 3 + j)
        materials.append(names)
    gltf_quads(folder, materials)

    folder = case("sixteen-8192")
    for i in range(16):
        solid_png(os.path.join(folder, f"t{i}.png"), 8192, (i * 15, 255 - i * 15, 128))
    obj_quads(folder, 16, [f"t{i}.png" for i in range(16)])

    folder = case("four-names-8192")
    solid_png(os.path.join(folder, "t.png"), 8192, (200, 120, 40))
    obj_quads(folder, 4, ["t.png"] * 4)

    folder = case("three-spellings")
    solid_png(os.path.join(folder, "t.png"), 8192, (40, 120, 200))
    usda_quads(folder, [[("diffuseColor", p, "color")] for p in ("t.png", "./t.png", ".//t.png")])

    # Hostile images: a few KB each, declaring 8192 x 8192 pixels.
    cut_short = hostile_jpeg(8192, 30, 16)
    ac_only = hostile_jpeg(8192, 30, None)
    dc_complete = hostile_jpeg(8192, 30, 3 * (8192 // 8) ** 2 // 8)
    tga = rle_tga_header(8192)
    for name, data, extension in (("jpeg-progressive", cut_short, "jpg"),
                                  ("jpeg-ac-only", ac_only, "jpg"),
                                  ("jpeg-dc-complete", dc_complete, "jpg"),
                                  ("tga-rle", tga, "tga")):
        folder = case(name)
        names = [f"t{i}.{extension}" for i in range(64)]
        for file_name in names:
            write_bytes(os.path.join(folder, file_name), data)
        obj_quads(folder, 64, names)
    glb_quads(os.path.join(case("glb-jpeg"), "model.glb"), [ac_only] * 64, "image/jpeg")
    glb_quads(os.path.join(case("glb-tga"), "model.glb"), [tga] * 64, "image/x-tga")


if __name__ == "__main__":
    main()
