#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace orvanel::testing {

/// The name of a parameterised case made from its free-text label, as test listings show it:
/// the label's words in CamelCase with everything but ASCII letters and digits dropped ("a mesh,
/// per vertex" becomes "AMeshPerVertex"), so that names are readable, stable between runs and
/// valid for GoogleTest.
std::string caseName(std::string_view label);

/// Names each case of a suite by the `label` of its parameter.
struct NamedByLabel {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return caseName(info.param.label);
  }
};

}  // namespace orvanel::testing
