#include "import/scn/scn_scene_loader.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "import/common/content_warning_tally.h"
#include "import/common/staged_file_locator.h"
#include "import/common/texture_lookup.h"
#include "import/scn/detail/archive_problem.h"
#include "import/scn/detail/binary_property_list.h"
#include "import/scn/detail/expansion_budget.h"
#include "import/scn/detail/keyed_archive.h"
#include "import/scn/detail/scene_archive_decoder.h"
#include "import/scn/detail/scene_conversion.h"
#include "import/scn/scn_load_error.h"
#include "platform/fs/bounded_file_reader.h"
#include "platform/fs/confined_file.h"
#include "platform/fs/relative_resource_path.h"

namespace orvanel::import::scn {
namespace {

// Scene archives larger than this are not read.
constexpr std::size_t kMaximumArchiveBytes = std::size_t{1} << 30;
// Reference nodes may bring in files that themselves refer to others, this deep at most.
constexpr std::size_t kMaximumReferenceDepth = 16;

using scn::detail::ArchiveProblem;

std::span<const std::uint8_t> asBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Scene archives name textures and referenced archives by URL: relative URL references,
// percent-encoded; a backslash separates folders as tools on Windows write it.
constexpr fs::RelativePathRules kArchiveUrlRules{.uriReference = true};

// One load: the model's folder (which confines reference nodes), the options, the budget every
// archive of the load shares, the notices, and the referenced scenes read so far.
class ScnLoad {
 public:
  ScnLoad(std::filesystem::path root, const import::SceneFileLoadOptions& options,
          std::uint64_t fileBytes)
      : root_(std::move(root)),
        options_(options),
        locator_(root_, options.staging, options.assetDirectories, kArchiveUrlRules),
        budget_(scn::detail::ExpansionBudget::forFileSize(fileBytes, *options.budget)) {}

  // The scene of an archive's bytes; `path` is where it was read (nothing for an archive that
  // came from memory), `chain` the archives that refer to it.
  std::shared_ptr<sg::Scene> scene(std::span<const std::uint8_t> bytes,
                                   const std::optional<std::filesystem::path>& path,
                                   std::vector<std::filesystem::path>& chain) {
    const scn::detail::BinaryPropertyList list(bytes);
    const scn::detail::KeyedArchive archive(list);
    const scn::detail::SceneRecords records = scn::detail::decodeSceneArchive(archive, budget_);
    for (const auto& unread : records.unreadGeometries) {
      leftOut_.add("scn.geometry-unsupported", unread.className,
                   unread.className + " geometries are not drawn", unread.place);
    }

    std::vector<std::filesystem::path> folders;
    if (path) {
      folders.push_back(path->parent_path());
    }
    folders.insert(folders.end(), options_.assetDirectories.begin(),
                   options_.assetDirectories.end());
    orvanel::import::detail::TextureLookup textures(*options_.images, std::move(folders),
                                                    options_.maximumTextureSide, kArchiveUrlRules);

    scn::detail::ConversionServices services;
    services.texture = [&](const std::string& path) {
      sg::MaterialImage image{nullptr, path};
      try {
        image.image = textures.load(path);
      } catch (const Error& error) {
        if (std::none_of(result_.textureNotices.begin(), result_.textureNotices.end(),
                         [&](const import::TextureNotice& n) { return n.texturePath == path; })) {
          result_.textureNotices.push_back({path, error.description()});
        }
      }
      return image;
    };
    services.reference = [&](const std::string& reference,
                             const std::optional<std::string>& nodeName) {
      return referencedNodes(reference, nodeName, path, chain);
    };
    std::shared_ptr<sg::Scene> scene = scn::detail::convertScene(records, services);
    // Referenced archives are read within: the outermost archive's words are the last.
    result_.warnings = leftOut_.warnings();
    return scene;
  }

  orvanel::import::SceneFileLoad& result() { return result_; }

 private:
  std::vector<std::shared_ptr<sg::Node>> referencedNodes(
      const std::string& reference, const std::optional<std::string>& nodeName,
      const std::optional<std::filesystem::path>& referrer,
      std::vector<std::filesystem::path>& chain) {
    const std::string label = "The reference node " +
                              (nodeName ? "\"" + *nodeName + "\"" : std::string("without a name"));
    const auto skip = [&](const std::string& why) {
      result_.notices.push_back(label + " was left empty: " + why + ".");
      return std::vector<std::shared_ptr<sg::Node>>{};
    };
    if (!referrer) {
      return skip("references are not followed for an archive read from memory");
    }
    if (reference.empty()) {
      return skip("it names no file");
    }
    // A file URL names a path on the machine that wrote the archive: only its file name counts.
    std::string text = reference;
    if (text.rfind("file:", 0) == 0) {
      text = "/" + text.substr(5);
    }
    // At its relative path from where the referring archive came from, else by its file name in
    // the import directory.
    const std::optional<std::filesystem::path> referrerInside =
        fs::pathInsideRoot(root_, *referrer);
    const std::optional<std::filesystem::path> located =
        referrerInside ? locator_.locate(*referrerInside, text) : locator_.locateByFileName(text);
    if (!located) {
      return skip("its file " + reference +
                  " was not found in the import directory (the folder that holds it can be "
                  "given with --asset-dir)");
    }
    const std::filesystem::path candidate = root_ / *located;
    if (std::find(chain.begin(), chain.end(), candidate) != chain.end()) {
      return skip("its file " + reference + " refers back to itself (a cycle of references)");
    }
    if (chain.size() >= kMaximumReferenceDepth) {
      return skip("its file " + reference + " is nested more than " +
                  std::to_string(kMaximumReferenceDepth) + " references deep");
    }
    auto cached = scenes_.find(candidate);
    if (cached == scenes_.end()) {
      std::shared_ptr<sg::Scene> loaded;
      try {
        loaded = readReferenced(*located, chain);
      } catch (const ArchiveProblem& problem) {
        return skip("its file " + reference + " could not be read (" + problem.description() + ")");
      }
      if (!loaded) {
        return skip("its file " + reference + " could not be opened in the import directory");
      }
      cached = scenes_.emplace(candidate, std::move(loaded)).first;
    }
    std::vector<std::shared_ptr<sg::Node>> nodes;
    for (const auto& child : cached->second->rootNode()->children()) {
      auto copy = child->clone();
      std::uint64_t count = 0;
      copy->enumerateHierarchy([&](sg::Node&, bool&) { ++count; });
      budget_.chargeNodes(count);
      nodes.push_back(std::move(copy));
    }
    return nodes;
  }

  // The scene of the archive at `relative` below the model's folder, opened without following
  // links, or null when there is no regular file to open there.
  std::shared_ptr<sg::Scene> readReferenced(const std::filesystem::path& relative,
                                            std::vector<std::filesystem::path>& chain) {
    const auto file = fs::openConfinedRegularFile(root_, relative);
    if (!file) {
      return nullptr;
    }
    const std::filesystem::path path = root_ / relative;
    if (file->size() > kMaximumArchiveBytes) {
      throw ArchiveProblem("it is larger than " + std::to_string(kMaximumArchiveBytes) + " bytes");
    }
    std::string bytes;
    try {
      bytes = fs::readAtMost(file->fd(), kMaximumArchiveBytes, path,
                             static_cast<std::size_t>(file->size()));
    } catch (const Error& error) {
      throw ArchiveProblem(error.description());
    }
    budget_.extendFor(bytes.size());
    options_.budget->addFile(file->fd());
    chain.push_back(path);
    auto scene = this->scene(asBytes(bytes), path, chain);
    chain.pop_back();
    return scene;
  }

  std::filesystem::path root_;
  const import::SceneFileLoadOptions& options_;
  orvanel::import::detail::StagedFileLocator locator_;
  scn::detail::ExpansionBudget budget_;
  orvanel::import::SceneFileLoad result_;
  orvanel::import::ContentWarningTally leftOut_;
  std::map<std::filesystem::path, std::shared_ptr<sg::Scene>> scenes_;
};

}  // namespace

orvanel::import::SceneFileLoad loadScnScene(const std::filesystem::path& file,
                                            const import::SceneFileLoadOptions& options) {
  const std::string fileName = file.filename().string();
  std::string bytes;
  try {
    bytes = fs::readRegularFile(file, kMaximumArchiveBytes);
  } catch (const Error& error) {
    throw scn::ScnLoadError(fileName, "the file could not be opened (" + error.description() + ")");
  }
  std::filesystem::path root = file.parent_path();
  if (root.empty()) {
    root = ".";
  }
  options.budget->addFile(file);
  ScnLoad load(root, options, bytes.size());
  std::vector<std::filesystem::path> chain{file};
  try {
    load.result().scene = load.scene(asBytes(bytes), file, chain);
  } catch (const ArchiveProblem& problem) {
    throw scn::ScnLoadError(fileName, problem.description());
  }
  return std::move(load.result());
}

orvanel::import::SceneFileLoad loadScnSceneFromBytes(std::span<const std::uint8_t> bytes,
                                                     const std::string& fileName,
                                                     const import::SceneFileLoadOptions& options) {
  ScnLoad load(".", options, bytes.size());
  std::vector<std::filesystem::path> chain;
  try {
    load.result().scene = load.scene(bytes, std::nullopt, chain);
  } catch (const ArchiveProblem& problem) {
    throw scn::ScnLoadError(fileName, problem.description());
  }
  return std::move(load.result());
}

}  // namespace orvanel::import::scn
