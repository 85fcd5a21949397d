/*
 * Turns an FBX AnimationCurve record into keyframes and evaluates them. `readAnimCurve` pairs key
 * times in ticks with values, gives each key the interpolation and slopes of its attribute group,
 * and sorts the keys by time. `evaluateCurve` relies on that order to binary-search the bracketing
 * pair of keys.
 */
#include "import/fbx/animation_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace orvanel::import::fbx::detail {

namespace {

// These are bits of a KeyAttrFlags entry. Constant is tested before cubic, and a key with neither
// bit, or with no entry at all, is linear.
constexpr std::int64_t kConstantFlag = 0x2;
constexpr std::int64_t kLinearFlag = 0x4;
constexpr std::int64_t kCubicFlag = 0x8;

const RecordValue* arrayOf(const Record& record, std::string_view name) {
  const Record* child = record.child(name);
  return child && !child->values.empty() ? &child->values.front() : nullptr;
}

// Key attribute data is a float array in binary files and the floats' bit patterns written as
// integers in ASCII files.
std::vector<double> attributeData(const RecordValue& value) {
  if (value.kind != RecordValue::Kind::integerArray) {
    return value.realArray();
  }
  const std::vector<std::int64_t> integers = value.integerArray();
  std::vector<double> data;
  data.reserve(integers.size());
  for (std::int64_t bits : integers) {
    // The low 32 bits of each integer are reinterpreted as a float, then widened.
    data.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  }
  return data;
}

}  // namespace

AnimCurve readAnimCurve(const Object& object) {
  AnimCurve curve;
  curve.elementId = object.elementId;
  curve.name = object.name;
  const Record& record = *object.record;
  const RecordValue* times = arrayOf(record, "KeyTime");
  const RecordValue* values = arrayOf(record, "KeyValueFloat");
  if (!times || !values) {
    return curve;
  }
  const std::vector<std::int64_t> ticks = times->integerArray();
  const std::vector<double> keyValues = values->realArray();
  const std::size_t count = std::min(ticks.size(), keyValues.size());
  std::vector<std::int64_t> flags;
  std::vector<double> data;
  std::vector<std::int64_t> referenceCounts;
  if (const RecordValue* v = arrayOf(record, "KeyAttrFlags")) {
    flags = v->integerArray();
  }
  if (const RecordValue* v = arrayOf(record, "KeyAttrDataFloat")) {
    data = attributeData(*v);
  }
  if (const RecordValue* v = arrayOf(record, "KeyAttrRefCount")) {
    referenceCounts = v->integerArray();
  }
  curve.keyframes.resize(count);
  std::size_t group = 0;
  std::int64_t usedInGroup = 0;
  for (std::size_t i = 0; i < count; ++i) {
    Keyframe& key = curve.keyframes[i];
    // kTicksPerSecond ticks make one second: 46186158000 ticks give time 1.0.
    key.time = static_cast<double>(ticks[i]) / kTicksPerSecond;
    key.value = keyValues[i];
    // Attribute groups are shared by runs of keys; KeyAttrRefCount gives each run's length.
    while (group < referenceCounts.size() && usedInGroup >= referenceCounts[group]) {
      ++group;
      usedInGroup = 0;
    }
    ++usedInGroup;
    const std::int64_t flag = group < flags.size() ? flags[group] : kLinearFlag;
    if (flag & kConstantFlag) {
      key.interpolation = Interpolation::constant;
    } else if (flag & kCubicFlag) {
      key.interpolation = Interpolation::cubic;
    } else {
      key.interpolation = Interpolation::linear;
    }
    // Each group holds four floats, of which the first two are the slopes; with no data for the
    // group, the key's slopes stay as initialised.
    if (4 * group + 1 < data.size()) {
      key.rightSlope = data[4 * group];
      key.nextLeftSlope = data[4 * group + 1];
    }
  }
  // Keys must be in time order for evaluation; a sound file already has them so.
  std::stable_sort(curve.keyframes.begin(), curve.keyframes.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  return curve;
}

double evaluateCurve(const AnimCurve& curve, double time) {
  const std::vector<Keyframe>& keys = curve.keyframes;
  if (keys.empty()) {
    return 0.0;
  }
  // The negated test also sends a NaN time to the first value.
  if (!(time > keys.front().time)) {
    return keys.front().value;
  }
  if (time >= keys.back().time) {
    return keys.back().value;
  }
  // With time strictly between the first and last key, `next` is the first key later than `time`
  // and never the first key, so `next - 1` is valid.
  const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                     [](double t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *next;
  const Keyframe& a = *(next - 1);
  const double span = b.time - a.time;
  if (!(span > 0.0)) {
    return b.value;
  }
  const double t = (time - a.time) / span;
  switch (a.interpolation) {
    case Interpolation::constant:
      return a.value;
    case Interpolation::linear:
      // Example: a.value 2, b.value 4 and t 0.25 give 2.5.
      return a.value + (b.value - a.value) * t;
    case Interpolation::cubic: {
      const double t2 = t * t;
      const double t3 = t2 * t;
      // Cubic Hermite with per-second slopes scaled by the span; with values 0 and 1, zero slopes
      // and t 0.5, the result is 0.5.
      return (2 * t3 - 3 * t2 + 1) * a.value + (t3 - 2 * t2 + t) * span * a.rightSlope +
             (-2 * t3 + 3 * t2) * b.value + (t3 - t2) * span * a.nextLeftSlope;
    }
  }
  return a.value;
}

}  // namespace orvanel::import::fbx::detail
