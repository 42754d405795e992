// Names of the cases of a parameterised test that are the same at every build. A case that is a
// struct prints as its bytes (pointers among them), which would rename the test at every build
// and lose CTest's record of what it costs: such suites name their cases by their words.
#pragma once
#include <cctype>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace paramnames {

// Letters and digits kept, every other run of characters one underscore ("max dc/c 0.1" ->
// "max_dc_c_0_1"): a name gtest takes.
inline std::string Identifier(std::string_view words) {
  std::string name;
  for (const char c : words) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      name += c;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "case" : name;
}

// The name of a case from its `what`.
struct ByWhat {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return Identifier(info.param.what);
  }
};

}  // namespace paramnames
