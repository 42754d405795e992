// The fixture both whole-program sweeps start from: a program of its own with a fresh copy of
// the example analysis for every run.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "parameters/store_snapshot.h"
#include "shell/program_fixture.h"

class ExampleSweepTest : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    if (!start_) start_.emplace();
    const char* build = std::getenv("TALVORN_BUILD_DIR");
    example_ = build ? std::filesystem::path(build).parent_path() / "examples/two-species" : std::filesystem::path();
  }

  // A new program in this process, with the example copied into its folder. The parameter
  // store starts where the first program's did: a value typed into an earlier program (an M
  // of 1e30) must not stand in the next one's dialog and be blamed on the value typed there.
  void FreshWithExample() {
    TearDown();
    SetUp();
    start_->Restore();
    std::filesystem::copy(example_, dir_ + "example", std::filesystem::copy_options::recursive);
  }

  bool HasExample() const { return std::filesystem::exists(example_ / "twospecies.talvorn"); }

  std::filesystem::path example_;
  std::optional<StoreSnapshot> start_;  // the store as the first program started
};
