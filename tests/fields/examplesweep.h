// The fixture both whole-program sweeps start from: a program of its own with a fresh copy of
// the example analysis for every run.
#pragma once
#include <cstdlib>
#include <filesystem>

#include "shell/program_fixture.h"

class ExampleSweepTest : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    const char* build = std::getenv("TALVORN_BUILD_DIR");
    example_ = build ? std::filesystem::path(build).parent_path() / "examples/two-species" : std::filesystem::path();
  }

  // A new program in this process, with the example copied into its folder.
  void FreshWithExample() {
    TearDown();
    SetUp();
    std::filesystem::copy(example_, dir_ + "example", std::filesystem::copy_options::recursive);
  }

  bool HasExample() const { return std::filesystem::exists(example_ / "twospecies.talvorn"); }

  std::filesystem::path example_;
};
