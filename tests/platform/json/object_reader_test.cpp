/*
 * Tests ObjectReader and ArrayReader, which read typed fields out of a parsed nlohmann::json
 * object. Failures throw JsonError with a kind and a description that names the path to the value.
 * Integer fields accept only JSON integer tokens that fit the requested type. A null value counts
 * as missing, and a present value of the wrong type is an error even when the field is optional.
 */
#include "platform/json/object_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include "platform/json/json_error.h"
#include "platform/json/json_parser.h"

namespace orvanel::json {
namespace {

// Runs the read and returns the JsonError it throws. If nothing is thrown, it records a test
// failure and returns a placeholder error, so the caller's comparison still has something to
// compare.
template <typename Read>
JsonError readFailure(Read read) {
  try {
    read();
  } catch (const JsonError& error) {
    return error;
  }
  ADD_FAILURE() << "read succeeded";
  return JsonError(JsonError::Kind::notWritable, "");
}

TEST(ObjectReaderTest, IntegerFieldsTakeOnlyJsonIntegersInRange) {
  struct Case {
    const char* text;
    bool accepted;
    JsonError::Kind kind;
  };
  // 2147483648 is 2^31, one more than the int32 maximum, so it is outOfRange. 1.0 and 1e2 are
  // parsed as floating values and are refused as wrongType. 18446744073709551616 is 2^64, too big
  // for any integer, so the parser stores it as a floating value and it is reported as wrongType
  // rather than outOfRange.
  const Case cases[] = {
      {"{\"v\": 1}", true, {}},
      {"{\"v\": -2147483648}", true, {}},
      {"{\"v\": 1.0}", false, JsonError::Kind::wrongType},
      {"{\"v\": 1.5}", false, JsonError::Kind::wrongType},
      {"{\"v\": 1e2}", false, JsonError::Kind::wrongType},
      {"{\"v\": \"1\"}", false, JsonError::Kind::wrongType},
      {"{\"v\": true}", false, JsonError::Kind::wrongType},
      {"{\"v\": 2147483648}", false, JsonError::Kind::outOfRange},
      {"{\"v\": -2147483649}", false, JsonError::Kind::outOfRange},
      {"{\"v\": 18446744073709551616}", false, JsonError::Kind::wrongType},
      {"{\"v\": null}", false, JsonError::Kind::missingKey},
      {"{}", false, JsonError::Kind::missingKey},
  };
  for (const Case& c : cases) {
    const nlohmann::json value = parseJson(c.text, 1000);
    const ObjectReader reader(value);
    if (c.accepted) {
      EXPECT_NO_THROW(reader.requiredInteger<std::int32_t>("v")) << c.text;
    } else {
      EXPECT_EQ(readFailure([&] { reader.requiredInteger<std::int32_t>("v"); }).kind(), c.kind)
          << c.text;
    }
  }
  // For uint64_t the full maximum is accepted. A negative integer is reported as outOfRange rather
  // than wrapped.
  const nlohmann::json large = parseJson("{\"u\": 18446744073709551615, \"n\": -1}", 1000);
  EXPECT_EQ(ObjectReader(large).requiredInteger<std::uint64_t>("u"), UINT64_MAX);
  EXPECT_EQ(readFailure([&] { ObjectReader(large).requiredInteger<std::uint64_t>("n"); }).kind(),
            JsonError::Kind::outOfRange);
}

TEST(ObjectReaderTest, AbsentAndNullOptionalKeysMeanTheSame) {
  const nlohmann::json value = parseJson("{\"label\": null, \"other\": 5}", 1000);
  const ObjectReader reader(value);
  EXPECT_FALSE(reader.optionalString("label").has_value());
  EXPECT_FALSE(reader.optionalString("missing").has_value());
  EXPECT_FALSE(reader.optionalInteger<int>("missing").has_value());
  EXPECT_EQ(reader.optionalInteger<int>("other"), 5);
  // A present optional value of the wrong type is still an error.
  EXPECT_EQ(readFailure([&] { reader.optionalString("other"); }).kind(),
            JsonError::Kind::wrongType);
}

// A JSON integer reads as a double. 1e39 is beyond the largest float, about 3.4028235e38, so it is
// outOfRange. The value in d equals the negative of the largest float, so it is accepted.
TEST(ObjectReaderTest, NumbersAndFloats) {
  const nlohmann::json value =
      parseJson("{\"a\": 0.1, \"b\": 3, \"c\": 1e39, \"d\": -3.4028234663852886e38}", 1000);
  const ObjectReader reader(value);
  EXPECT_EQ(reader.requiredDouble("b"), 3.0);
  EXPECT_EQ(reader.requiredFloat("a"), 0.1f);
  EXPECT_EQ(reader.requiredFloat("d"), -3.4028234663852886e38f);
  EXPECT_EQ(readFailure([&] { reader.requiredFloat("c"); }).kind(), JsonError::Kind::outOfRange);
}

// A path joins keys with dots and puts array indices in brackets, as in poses[0].rotations[0]. A
// key at the top level adds no "in" clause. Wrapping a non-object fails with "the document" in
// place of a path.
TEST(ObjectReaderTest, MessagesNameThePathOfTheValue) {
  const nlohmann::json value =
      parseJson("{\"poses\": [{\"id\": 7, \"rotations\": [{}]}], \"unknown\": {}}", 1000);
  const ObjectReader document(value);
  const ArrayReader poses = document.requiredArray("poses");
  const ObjectReader pose = poses.object(0);
  // id holds the integer 7, so asking for a string fails as a wrong type.
  EXPECT_EQ(readFailure([&] { pose.requiredString("id"); }).description(),
            "Expected a string for \"poses[0].id\".");
  EXPECT_EQ(readFailure([&] {
              pose.requiredArray("rotations").object(0).require("selector");
            }).description(),
            "Missing required key \"selector\" in \"poses[0].rotations[0]\".");
  EXPECT_EQ(readFailure([&] { document.require("schema"); }).description(),
            "Missing required key \"schema\".");
  EXPECT_EQ(readFailure([&] { document.requiredObject("poses"); }).description(),
            "Expected an object for \"poses\".");
  EXPECT_EQ(readFailure([&] { pose.failInvalidValue("id", "Bad id."); }).description(),
            "The value of \"poses[0].id\" is invalid: Bad id.");
  EXPECT_EQ(readFailure([&] { ObjectReader reader(value["poses"]); }).description(),
            "Expected an object for the document.");
}

}  // namespace
}  // namespace orvanel::json
