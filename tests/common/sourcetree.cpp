// The paths the build gives the tests (CMakeLists.txt: TALVORN_SOURCE_DIR, TALVORN_PROGRAM).
#include "common/sourcetree.h"

#include <string>

namespace sourcetree {

// Fixed when this file is compiled, so a source tree moved afterwards is not found until the build
// is configured again.
std::filesystem::path Root() { return TALVORN_SOURCE_DIR; }

std::filesystem::path Example() { return Root() / "examples" / "two-species"; }

::testing::AssertionResult ExampleIsThere() {
  const std::filesystem::path config = Example() / "twospecies.talvorn";
  // A two-species folder without its configuration fails too, as does a folder standing under the
  // file's name.
  if (std::filesystem::is_regular_file(config)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the example analysis is not there: no " << config.string();
}

// Tells only what the build was configured to make; whether the file exists yet is
// ProgramIsThere's question.
bool BuildHasProgram() { return !std::string(TALVORN_PROGRAM).empty(); }

std::filesystem::path Program() { return TALVORN_PROGRAM; }

::testing::AssertionResult ProgramIsThere() {
  // Asked first because an empty path is no regular file either: the last message would then name
  // no path and advise building a target this build lacks.
  if (!BuildHasProgram()) return ::testing::AssertionFailure() << "this build makes no talvorn program";
  if (std::filesystem::is_regular_file(Program())) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the talvorn program is not built: no " << Program().string()
                                       << " (build the target talvorn)";
}

}  // namespace sourcetree
