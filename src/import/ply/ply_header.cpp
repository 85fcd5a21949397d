#include "import/ply/ply_header.h"

#include <array>
#include <optional>
#include <sstream>
#include <string_view>

#include "import/common/model_file_stream.h"
#include "import/common/text_numbers.h"
#include "import/ply/ply_load_error.h"

namespace orvanel::import::ply::detail {
namespace {

struct TypeName {
  std::string_view name;
  PlyType type;
};

constexpr std::array<TypeName, 16> kTypeNames = {{
    {"char", PlyType::int8},
    {"int8", PlyType::int8},
    {"uchar", PlyType::uint8},
    {"uint8", PlyType::uint8},
    {"short", PlyType::int16},
    {"int16", PlyType::int16},
    {"ushort", PlyType::uint16},
    {"uint16", PlyType::uint16},
    {"int", PlyType::int32},
    {"int32", PlyType::int32},
    {"uint", PlyType::uint32},
    {"uint32", PlyType::uint32},
    {"float", PlyType::float32},
    {"float32", PlyType::float32},
    {"double", PlyType::float64},
    {"float64", PlyType::float64},
}};

std::optional<PlyType> typeNamed(std::string_view name) {
  for (const TypeName& entry : kTypeNames) {
    if (entry.name == name) {
      return entry.type;
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && import::detail::isTextSpace(static_cast<unsigned char>(line[i]))) {
      ++i;
    }
    std::size_t start = i;
    while (i < line.size() && !import::detail::isTextSpace(static_cast<unsigned char>(line[i]))) {
      ++i;
    }
    if (i > start) {
      words.push_back(line.substr(start, i - start));
    }
  }
  return words;
}

class HeaderReader {
 public:
  HeaderReader(import::detail::ModelFileStream& stream, const std::string& fileName)
      : stream_(stream), fileName_(fileName) {}

  PlyHeader read() {
    std::optional<std::string_view> line = stream_.nextLine();
    if (!line || wordsOf(*line) != std::vector<std::string_view>{"ply"}) {
      fail("it does not begin with a \"ply\" line");
    }
    bool formatSeen = false;
    for (;;) {
      line = stream_.nextLine();
      if (!line) {
        fail("its header does not end with an \"end_header\" line");
      }
      const std::vector<std::string_view> words = wordsOf(*line);
      if (words.empty() || words[0] == "comment" || words[0] == "obj_info") {
        continue;
      }
      if (words[0] == "end_header") {
        if (!formatSeen) {
          fail("its header has no \"format\" line");
        }
        return std::move(header_);
      }
      if (words[0] == "format") {
        readFormat(words);
        formatSeen = true;
      } else if (words[0] == "element") {
        readElement(words);
      } else if (words[0] == "property") {
        readProperty(words);
      }
      // Exporters write remarks of their own into the header without "comment"; any other line
      // is skipped like a comment.
    }
  }

 private:
  [[noreturn]] void fail(const std::string& reason) const {
    throw PlyLoadError("The PLY file " + fileName_ + " could not be read: " + reason + ".");
  }

  void readFormat(const std::vector<std::string_view>& words) {
    if (words.size() != 3 || words[2] != "1.0") {
      fail("its format line does not name format version 1.0");
    }
    if (words[1] == "ascii") {
      header_.encoding = PlyEncoding::ascii;
    } else if (words[1] == "binary_little_endian") {
      header_.encoding = PlyEncoding::binaryLittleEndian;
    } else if (words[1] == "binary_big_endian") {
      header_.encoding = PlyEncoding::binaryBigEndian;
    } else {
      fail("its format \"" + std::string(words[1].substr(0, 40)) + "\" is not known");
    }
  }

  void readElement(const std::vector<std::string_view>& words) {
    const std::optional<std::int64_t> count =
        words.size() == 3 ? import::detail::numberOfToken<std::int64_t>(words[2]) : std::nullopt;
    if (!count || *count < 0) {
      fail("an element line does not give a name and a count");
    }
    header_.elements.push_back({std::string(words[1]), static_cast<std::uint64_t>(*count), {}});
  }

  void readProperty(const std::vector<std::string_view>& words) {
    if (header_.elements.empty()) {
      fail("a property comes before any element");
    }
    PlyProperty property;
    if (words.size() == 5 && words[1] == "list") {
      const std::optional<PlyType> countType = typeNamed(words[2]);
      const std::optional<PlyType> itemType = typeNamed(words[3]);
      if (!countType || !itemType || *countType == PlyType::float32 ||
          *countType == PlyType::float64) {
        fail("the list property \"" + std::string(words[4].substr(0, 40)) +
             "\" has types that are not known");
      }
      property = {std::string(words[4]), *itemType, true, *countType};
    } else if (words.size() == 3) {
      const std::optional<PlyType> type = typeNamed(words[1]);
      if (!type) {
        fail("the property \"" + std::string(words[2].substr(0, 40)) + "\" has the type \"" +
             std::string(words[1].substr(0, 40)) + "\", which is not known");
      }
      property = {std::string(words[2]), *type, false, PlyType::uint8};
    } else {
      fail("a property line does not give a type and a name");
    }
    header_.elements.back().properties.push_back(std::move(property));
  }

  orvanel::import::detail::ModelFileStream& stream_;
  const std::string& fileName_;
  PlyHeader header_;
};

}  // namespace

std::size_t plyTypeSize(PlyType type) {
  switch (type) {
    case PlyType::int8:
    case PlyType::uint8:
      return 1;
    case PlyType::int16:
    case PlyType::uint16:
      return 2;
    case PlyType::int32:
    case PlyType::uint32:
    case PlyType::float32:
      return 4;
    case PlyType::float64:
      return 8;
  }
  return 8;
}

std::uint64_t PlyElement::minimumRecordSize(PlyEncoding encoding) const {
  std::uint64_t size = 0;
  for (const PlyProperty& property : properties) {
    if (encoding == PlyEncoding::ascii) {
      size += 1;
    } else {
      size += plyTypeSize(property.isList ? property.countType : property.type);
    }
  }
  return size;
}

PlyHeader readPlyHeader(import::detail::ModelFileStream& stream, const std::string& fileName) {
  return HeaderReader(stream, fileName).read();
}

}  // namespace orvanel::import::ply::detail
