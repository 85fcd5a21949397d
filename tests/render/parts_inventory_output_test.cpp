// The part inventory reaches standard output while the run's import folder still exists: removing
// the folder is the last thing a request does, after its output has been written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "import/model_import_service.h"
#include "platform/error/error.h"
#include "platform/fs/owned_directory.h"
#include "render/scene_model_image_render_service.h"
#include "support/example_model_file.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;

class IgnoredDiagnostics : public RenderDiagnosticsSink {
 public:
  void write(const std::vector<ModelLoadDiagnostic>&) noexcept override {}
};

// Notes what it is given and whether a run's import folder existed at that moment; fails the
// write when told to.
class FolderWatchingOutput : public RenderStandardOutput {
 public:
  FolderWatchingOutput(stdfs::path sharedFolder, bool fails)
      : sharedFolder_(std::move(sharedFolder)), fails_(fails) {}

  void write(std::string_view bytes) override {
    written = bytes;
    importFolderPresent = !stdfs::is_empty(sharedFolder_);
    if (fails_) {
      throw Error("The part inventory could not be written to standard output.");
    }
  }

  std::optional<std::string> written;
  bool importFolderPresent = false;

 private:
  stdfs::path sharedFolder_;
  bool fails_;
};

// Points TMPDIR at a folder of the test's own for as long as it lives.
class TemporaryFolderOverride {
 public:
  explicit TemporaryFolderOverride(const stdfs::path& folder) {
    if (const char* value = std::getenv("TMPDIR")) {
      previous_ = value;
    }
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderOverride() {
    if (previous_) {
      ::setenv("TMPDIR", previous_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  TemporaryFolderOverride(const TemporaryFolderOverride&) = delete;
  TemporaryFolderOverride& operator=(const TemporaryFolderOverride&) = delete;

 private:
  std::optional<std::string> previous_;
};

TEST(PartsInventoryOutputTest, TheInventoryIsWrittenBeforeTheImportFolderIsRemoved) {
  for (const bool writeFails : {false, true}) {
    SCOPED_TRACE(writeFails ? "failing write" : "write");
    const fs::OwnedDirectory scratch = fs::OwnedDirectory::createTemporary("parts-output-");
    const stdfs::path tmp = scratch.path() / "tmp";
    stdfs::create_directory(tmp);
    const TemporaryFolderOverride override(tmp);
    ModelRenderRequest request;
    request.modelPath = testing::writeHingedBoxGlb(scratch.path());
    request.destination = ModelRenderDestination::partsList();

    SceneModelImageRenderService service(
        import::ModelImportService(import::ModelImportService::commandLineSettings()));
    IgnoredDiagnostics diagnostics;
    FolderWatchingOutput output(tmp / "Orvanel3DRender", writeFails);
    if (writeFails) {
      EXPECT_THROW(service.render(request, diagnostics, output), Error);
    } else {
      service.render(request, diagnostics, output);
    }
    ASSERT_TRUE(output.written);
    EXPECT_NE(output.written->find("\"DoorPivot\""), std::string::npos);
    EXPECT_TRUE(output.importFolderPresent);
    EXPECT_TRUE(stdfs::is_empty(tmp / "Orvanel3DRender"));
  }
}

}  // namespace
}  // namespace orvanel
