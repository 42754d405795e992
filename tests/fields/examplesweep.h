// The fixture both whole-program sweeps start from: a program of its own with a fresh copy of
// the example analysis for every run.
#pragma once
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/sourcetree.h"
#include "parameters/store_snapshot.h"
#include "shell/program_fixture.h"

class ExampleSweepTest : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    if (!start_) start_.emplace();
    example_ = sourcetree::Example();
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

  // The copied example's experiment cut to its first three scans (a third of a run's cost).
  void CutToThreeScans() {
    const std::string xp = dir_ + "example/xp1.xp";
    std::ifstream in(xp);
    std::stringstream text;
    text << in.rdbuf();
    std::string t = text.str();
    in.close();
    const std::size_t from = t.find(" ts104.ip1"), to = t.find('"', from);
    ASSERT_NE(from, std::string::npos);
    t.replace(from, to - from, "");
    t.replace(t.find("12 (NFILES)"), 2, "3");
    std::ofstream(xp) << t;
  }

  std::filesystem::path example_;
  std::optional<StoreSnapshot> start_;  // the store as the first program started
};
