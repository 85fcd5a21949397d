// Runs the built executable on a model whose images would decode to more than a model of its
// size may use: it renders with the largest images reduced, and says so.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/executable_run.h"
#include "support/temporary_test_directory.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;

void appendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>(value >> shift));
  }
}

void appendChunk(std::string& out, const char* type, const std::string& data) {
  appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  appendBigEndian(out, static_cast<std::uint32_t>(
                           crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// A PNG of `side` x `side` pixels of one colour: one bit per pixel over a palette of one entry,
// so that 8192 x 8192 pixels take about 8 KB.
std::string solidPng(std::uint32_t side, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  appendBigEndian(header, side);
  appendBigEndian(header, side);
  header += std::string("\x01\x03\x00\x00\x00", 5);  // 1 bit, palette
  appendChunk(png, "IHDR", header);
  appendChunk(
      png, "PLTE",
      std::string{static_cast<char>(red), static_cast<char>(green), static_cast<char>(blue)});
  // Every row: filter byte 0 and side / 8 bytes of index 0.
  const std::string row((side + 7) / 8 + 1, '\0');
  z_stream stream{};
  deflateInit(&stream, Z_BEST_COMPRESSION);
  std::string compressed;
  std::vector<Bytef> buffer(1 << 16);
  for (std::uint32_t y = 0; y <= side; ++y) {
    const bool last = y == side;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
    stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      stream.next_out = buffer.data();
      stream.avail_out = static_cast<uInt>(buffer.size());
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.append(reinterpret_cast<const char*>(buffer.data()),
                        buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  appendChunk(png, "IDAT", compressed);
  appendChunk(png, "IEND", "");
  return png;
}

// Sixteen 8192 x 8192 PNGs in a folder of a few hundred KB would take 5.3 GiB as textures (a
// third more than their 4 GiB of pixels for the driver's smaller levels): the largest are
// halved, one at a time and the first of equals first, until the model's images fit its
// 1.5 GiB. Fifteen halved and one whole would take 1621 MiB, so all sixteen are halved
// (1365 MiB), each with a warning naming the size it is drawn at; none is left out and the
// picture is written.
TEST(TextureBudgetExecutableTest, SixteenLargeImagesAreReducedToFitTheModelsAllowance) {
  testing::TemporaryTestDirectory dir;
  dir.makeFolder("tmp");
  std::string obj = "mtllib model.mtl\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
  std::string mtl;
  for (int i = 0; i < 16; ++i) {
    const std::string n = std::to_string(i);
    const std::string png = solidPng(8192, static_cast<std::uint8_t>(i * 16), 200, 100);
    ASSERT_LT(png.size(), 16'000u);
    dir.writeFile("t" + n + ".png", png);
    const double x = (i % 4) * 1.2;
    const double y = (i / 4) * 1.2;
    for (const auto& [dx, dy] :
         {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 1}}) {
      obj += "v " + std::to_string(x + dx) + " " + std::to_string(y + dy) + " 0\n";
    }
    const int base = 4 * i;
    obj += "usemtl m" + n + "\nf " + std::to_string(base + 1) + "/1 " + std::to_string(base + 2) +
           "/2 " + std::to_string(base + 3) + "/3 " + std::to_string(base + 4) + "/4\n";
    mtl += "newmtl m" + n + "\nKd 1 1 1\nmap_Kd t" + n + ".png\n";
  }
  dir.writeFile("model.mtl", mtl);
  const stdfs::path model = dir.writeFile("model.obj", obj);
  const stdfs::path output = dir.path() / "out.png";
  testing::ExecutableRunOptions options;
  options.environment = {{"TMPDIR", (dir.path() / "tmp").string()}};
  options.timeout = std::chrono::seconds(600);
  const testing::ExecutableRun run = testing::runExecutable(
      ORVANEL_EXECUTABLE,
      {model.string(), "--output", output.string(), "--width", "64", "--height", "64"}, options);

  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(stdfs::exists(output));
  std::vector<std::string> reduced;
  std::size_t at = 0;
  while ((at = run.standardError.find("[scene.texture-reduced]", at)) != std::string::npos) {
    const std::size_t end = run.standardError.find('\n', at);
    reduced.push_back(run.standardError.substr(at, end - at));
    at = end;
  }
  ASSERT_EQ(reduced.size(), 16u) << run.standardError;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(reduced[i], "[scene.texture-reduced]: The texture t" + std::to_string(i) +
                              ".png of 8192 x 8192 pixels is drawn at 4096 x 4096 pixels: the "
                              "model's images decode to more than 1536 MiB, the most a model "
                              "of its size may use.");
  }
  EXPECT_EQ(run.standardError.find("texture-unavailable"), std::string::npos);
  EXPECT_TRUE(stdfs::is_empty(dir.path() / "tmp" / "Orvanel3DRender"));
}

}  // namespace
}  // namespace orvanel
