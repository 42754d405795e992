// Where a test finds the source tree's files and the program this build made, whatever folder
// the build is in: the build gives both paths (tests/common/sourcetree.cpp). A whole-program
// test asserts that what it needs is there, so a missing example or program fails it with the
// path it looked at instead of skipping it.
#pragma once
#include <filesystem>

#include <gtest/gtest.h>

namespace sourcetree {

// The root of the source tree this build was configured from.
std::filesystem::path Root();

// The example analysis, examples/two-species of the source tree.
std::filesystem::path Example();
// Success where the example analysis (its configuration twospecies.talvorn) is there.
::testing::AssertionResult ExampleIsThere();

// Whether this build makes the talvorn program (it is configured without Qt otherwise).
bool BuildHasProgram();
// The talvorn program of this build; empty where the build makes none.
std::filesystem::path Program();
// Success where the program is there.
::testing::AssertionResult ProgramIsThere();

}  // namespace sourcetree

// In a test that runs the talvorn program: fails where the program is not built, skips, saying
// so, in a build configured without it.
#define ASSERT_TALVORN_PROGRAM()                                                              \
  do {                                                                                        \
    if (!::sourcetree::BuildHasProgram())                                                     \
      GTEST_SKIP() << "this build makes no talvorn program (configured with TALVORN_WITH_QT=OFF)"; \
    ASSERT_TRUE(::sourcetree::ProgramIsThere());                                              \
  } while (false)
