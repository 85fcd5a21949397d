#pragma once

#include <cstdint>

namespace orvanel::loaders::scn::detail {

/// How much a load may build from its archives: bytes of decoded vertex and index data, names
/// and generated shapes, and a number of nodes. One budget covers a scene and every scene its
/// reference nodes bring in, so archives that share data or refer to each other many times cannot
/// make a load allocate without bound. Charging past a limit throws ArchiveProblem.
class ExpansionBudget {
 public:
  ExpansionBudget(std::uint64_t byteLimit, std::uint64_t nodeLimit)
      : byteLimit_(byteLimit), nodeLimit_(nodeLimit) {}

  /// The budget for a file of `fileBytes` bytes: well above what any honest archive decodes to
  /// (at most four bytes of geometry per input byte, a node per some tens of bytes), with room
  /// for generated shapes and for copies of referenced scenes.
  static ExpansionBudget forFileSize(std::uint64_t fileBytes);
  /// Raises the limits by the allowance of one more file (a referenced archive) of `fileBytes`.
  void extendFor(std::uint64_t fileBytes);

  void chargeBytes(std::uint64_t bytes);
  void chargeNodes(std::uint64_t nodes);

 private:
  std::uint64_t byteLimit_;
  std::uint64_t nodeLimit_;
  std::uint64_t bytes_ = 0;
  std::uint64_t nodes_ = 0;
};

}  // namespace orvanel::loaders::scn::detail
