#include "import/fbx/document_record.h"

#include <cmath>
#include <limits>

namespace orvanel::fbx {

namespace {

std::int64_t saturatingInteger(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  if (value >= 9.2e18) {
    return std::numeric_limits<std::int64_t>::max();
  }
  if (value <= -9.2e18) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(value);
}

}  // namespace

double RecordValue::asReal() const {
  switch (kind) {
    case Kind::integer:
      return static_cast<double>(integer);
    case Kind::real:
      return real;
    case Kind::integerArray:
      return integers.empty() ? 0.0 : static_cast<double>(integers.front());
    case Kind::realArray:
      return reals.empty() ? 0.0 : reals.front();
    default:
      return 0.0;
  }
}

std::int64_t RecordValue::asInteger() const {
  switch (kind) {
    case Kind::integer:
      return integer;
    case Kind::real:
      return saturatingInteger(real);
    case Kind::integerArray:
      return integers.empty() ? 0 : integers.front();
    case Kind::realArray:
      return reals.empty() ? 0 : saturatingInteger(reals.front());
    default:
      return 0;
  }
}

std::size_t RecordValue::arraySize() const {
  switch (kind) {
    case Kind::integerArray:
      return integers.size();
    case Kind::realArray:
      return reals.size();
    case Kind::integer:
    case Kind::real:
      return 1;
    default:
      return 0;
  }
}

std::vector<double> RecordValue::realArray() const {
  switch (kind) {
    case Kind::realArray:
      return reals;
    case Kind::integerArray:
      return std::vector<double>(integers.begin(), integers.end());
    case Kind::integer:
    case Kind::real:
      return {asReal()};
    default:
      return {};
  }
}

std::vector<std::int64_t> RecordValue::integerArray() const {
  switch (kind) {
    case Kind::integerArray:
      return integers;
    case Kind::realArray: {
      std::vector<std::int64_t> result;
      result.reserve(reals.size());
      for (double value : reals) {
        result.push_back(saturatingInteger(value));
      }
      return result;
    }
    case Kind::integer:
    case Kind::real:
      return {asInteger()};
    default:
      return {};
  }
}

const std::vector<double>& RecordValue::realValues(std::vector<double>& scratch) const {
  if (kind == Kind::realArray) {
    return reals;
  }
  scratch = realArray();
  return scratch;
}

const std::vector<std::int64_t>& RecordValue::integerValues(
    std::vector<std::int64_t>& scratch) const {
  if (kind == Kind::integerArray) {
    return integers;
  }
  scratch = integerArray();
  return scratch;
}

const Record* Record::child(std::string_view childName) const {
  for (const Record& record : children) {
    if (record.name == childName) {
      return &record;
    }
  }
  return nullptr;
}

}  // namespace orvanel::fbx
