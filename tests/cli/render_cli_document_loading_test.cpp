/*
 * Exercises RenderCLIOptions::loadCameraPreset and loadPoseDocument against files written into a
 * temporary directory that the fixture owns. Helpers create regular files, FIFOs and symlinks
 * there. The failure helpers turn any thrown Error into its description, or return "" when the
 * load succeeds. The tests pin down several behaviours: the documents that are accepted, how
 * validation and JSON errors are wrapped with the file path, the size limits at their exact
 * boundary, and how links, FIFOs, devices, directories and missing paths are reported.
 */
#include <sys/stat.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/render_cli_options.h"
#include "platform/error/error.h"
#include "platform/fs/owned_directory.h"

namespace orvanel {
namespace {

// A minimal valid preset. Tests parse it and change one field, so each failing case differs from
// an accepted document in a single place.
constexpr const char* kPreset = R"({"schema": "orvanel-camera-preset", "version": 1,
  "name": "Hero", "coordinateSpace": "scene",
  "camera": {"position": {"x": 0, "y": 1, "z": 5}, "eulerAngles": {"x": 0, "y": 0, "z": 0},
             "target": {"x": 0, "y": 0, "z": 0}, "fieldOfView": 40}})";

// Takes the schema from ExplicitPoseDocument::kSchema instead of a literal, so the document stays
// valid whatever that constant holds.
std::string poseDocumentText() {
  return R"({"schema": ")" + std::string(ExplicitPoseDocument::kSchema) + R"(", "version": 1,
    "poses": [{"id": "open", "label": "Open", "rotations": [
      {"selector": "Door", "local_degrees": {"y": 90}}]}]})";
}

class DocumentLoadingTest : public ::testing::Test {
 protected:
  std::filesystem::path file(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = folder_.path() / name;
    // The temporary ofstream is flushed and closed at the end of the full expression, so the bytes
    // are on disk before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path fifo(const std::string& name) {
    const std::filesystem::path path = folder_.path() / name;
    // Creates the FIFO with owner read/write permission. A failure is recorded, but the path is
    // still returned.
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    return path;
  }
  std::filesystem::path link(const std::string& name, const std::filesystem::path& target) {
    const std::filesystem::path path = folder_.path() / name;
    // create_symlink does not require the target to exist, and the dangling-link case relies on
    // that.
    std::filesystem::create_symlink(target, path);
    return path;
  }

  static std::string presetFailure(const std::filesystem::path& path) {
    try {
      RenderCLIOptions::loadCameraPreset(path);
    } catch (const Error& error) {
      return error.description();
    }
    // An empty result means the load succeeded, because every failure expected here has a
    // non-empty description.
    return "";
  }
  static std::string poseFailure(const std::filesystem::path& path) {
    try {
      RenderCLIOptions::loadPoseDocument(path);
    } catch (const Error& error) {
      return error.description();
    }
    return "";
  }

  // Each TEST_F constructs a new fixture, so every test gets its own fresh directory.
  fs::OwnedDirectory folder_ = fs::OwnedDirectory::createTemporary("orvanel-cli-documents-");
};

TEST_F(DocumentLoadingTest, ReadsAValidPresetAndPoseFile) {
  const CameraPresetDocument preset = RenderCLIOptions::loadCameraPreset(file("p.json", kPreset));
  EXPECT_EQ(preset.name, "Hero");
  EXPECT_EQ(preset.camera.fieldOfView, 40.0);

  const ExplicitPoseDocument poses =
      RenderCLIOptions::loadPoseDocument(file("poses.json", poseDocumentText()));
  ASSERT_EQ(poses.poses.size(), 1u);
  EXPECT_EQ(poses.poses[0].id, "open");
  EXPECT_EQ(poses.poses[0].label, "Open");
}

TEST_F(DocumentLoadingTest, PresetErrorsAreWrappedWithThePath) {
  nlohmann::json sameTarget = nlohmann::json::parse(kPreset);
  // Copying the position into the target makes the two coincide, which the loader rejects with its
  // own reason.
  sameTarget["camera"]["target"] = sameTarget["camera"]["position"];
  const auto coincident = file("same.json", sameTarget.dump());
  const std::string prefix = "Invalid camera preset '";
  EXPECT_EQ(presetFailure(coincident),
            prefix + coincident.string() + "': The camera position and target must be different.");
  nlohmann::json otherSchema = nlohmann::json::parse(kPreset);
  // Only the case of one letter differs from the real schema, so the schema comparison must be
  // case-sensitive.
  otherSchema["schema"] = "orvanel-camera-Preset";
  const auto schema = file("schema.json", otherSchema.dump());
  EXPECT_EQ(presetFailure(schema),
            prefix + schema.string() + "': This file is not an Orvanel 3D camera preset.");
  // The JSON reader's own description follows the prefix.
  const auto malformed = file("malformed.json", "{\"schema\": ");
  EXPECT_TRUE(presetFailure(malformed).starts_with(prefix + malformed.string() + "': "));
  // Requires text after the prefix, so the JSON reader's message cannot be empty.
  EXPECT_GT(presetFailure(malformed).size(), (prefix + malformed.string() + "': ").size());
}

TEST_F(DocumentLoadingTest, PresetSizeLimitAtItsBoundary) {
  std::string exactly(kPreset);
  // Pads the preset with spaces to exactly 65536 bytes. JSON allows trailing whitespace, so the
  // document stays valid and only its size is being tested.
  exactly.append(65536 - exactly.size(), ' ');
  EXPECT_EQ(presetFailure(file("exactly.json", exactly)), "");
  // One more byte makes 65537, which crosses the 64 KiB limit.
  const auto over = file("over.json", exactly + " ");
  EXPECT_EQ(presetFailure(over), "Invalid camera preset '" + over.string() +
                                     "': Camera presets must be smaller than 64 KiB.");
}

TEST_F(DocumentLoadingTest, PresetThatIsALinkFifoOrDeviceIsRefusedWithoutBlocking) {
  const auto real = file("real.json", kPreset);
  const std::string prefix = "Invalid camera preset '";
  // A link to a valid preset, a FIFO with no writer and a character device must all fail. A plain
  // blocking open of the FIFO would wait for a writer and hang the test.
  for (const std::filesystem::path& path :
       {link("link.json", real), fifo("fifo.json"), std::filesystem::path("/dev/zero")}) {
    const std::string message = presetFailure(path);
    // Only the path prefix is pinned, so the reason after it may differ for each of the three
    // kinds.
    EXPECT_TRUE(message.starts_with(prefix + path.string() + "': ")) << message;
  }
  // A dangling link is reported as not found, without the "Invalid camera preset" wrapping that
  // the other link case gets.
  EXPECT_EQ(presetFailure(link("dangling.json", folder_.path() / "nothing.json")),
            "Camera preset not found: " + (folder_.path() / "dangling.json").string());
}

TEST_F(DocumentLoadingTest, PoseFileMustBeARegularFileNotALink) {
  const auto real = file("real.json", poseDocumentText());
  for (const std::filesystem::path& path :
       {link("link.json", real), fifo("fifo.json"), std::filesystem::path("/dev/null")}) {
    // Unlike presets, non-regular pose paths get their own unwrapped message, and the link is
    // refused even though its target is a valid pose file.
    EXPECT_EQ(poseFailure(path), "Pose file must be a regular file: " + path.string());
  }
  const auto directory = folder_.path() / "folder";
  std::filesystem::create_directory(directory);
  // A directory is reported as not found rather than as a non-regular file.
  EXPECT_EQ(poseFailure(directory), "Pose file not found: " + directory.string());
  EXPECT_EQ(poseFailure(folder_.path() / "missing.json"),
            "Pose file not found: " + (folder_.path() / "missing.json").string());
}

TEST_F(DocumentLoadingTest, PoseFileErrorsAreWrappedWithThePath) {
  struct Case {
    std::string bytes;
    std::string description;
  };
  const std::string schema(ExplicitPoseDocument::kSchema);
  // The cases are a wrong schema, an empty pose list, and a bare selector "A" that collides with
  // "name:A" in the same pose. The error names the second spelling.
  const Case cases[] = {
      {R"({"schema": "x", "version": 1, "poses": []})",
       "This file is not an Orvanel renderer pose document."},
      {R"({"schema": ")" + schema + R"(", "version": 1, "poses": []})",
       "A pose document must contain at least one explicit pose."},
      {R"({"schema": ")" + schema + R"(", "version": 1, "poses": [
          {"id": "a", "rotations": [{"selector": "A", "local_degrees": {"x": 1}},
                                    {"selector": "name:A", "local_degrees": {"y": 1}}]}]})",
       "Pose 'a' specifies selector 'name:A' more than once."},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same file name, which works because the file is loaded before the
    // next case rewrites it.
    const auto path = file("case.json", c.bytes);
    EXPECT_EQ(poseFailure(path), "Invalid pose file '" + path.string() + "': " + c.description);
  }
  const auto malformed = file("malformed.json", "[");
  // Malformed pose JSON gets an extra "Invalid pose JSON: " layer inside the path wrapping, unlike
  // presets.
  EXPECT_TRUE(poseFailure(malformed).starts_with("Invalid pose file '" + malformed.string() +
                                                 "': Invalid pose JSON: "))
      << poseFailure(malformed);
}

TEST_F(DocumentLoadingTest, PoseFileSizeLimitAtItsBoundary) {
  std::string exactly = poseDocumentText();
  // Pads to exactly 16 * 1024 * 1024 = 16777216 bytes, which must load. One more space must then
  // fail.
  exactly.append(16 * 1024 * 1024 - exactly.size(), ' ');
  EXPECT_EQ(poseFailure(file("exactly.json", exactly)), "");
  exactly += " ";
  const auto over = file("over.json", exactly);
  EXPECT_EQ(poseFailure(over),
            "Invalid pose file '" + over.string() + "': Pose JSON is limited to 16 MiB.");
}

}  // namespace
}  // namespace orvanel
