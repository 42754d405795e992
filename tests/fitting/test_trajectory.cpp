// The fit trajectory file: numbering, one line per evaluation, and an unwritable file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "fitfixture.h"
#include "fitting/trajectory.h"
#include "kit/gausdev.h"
#include "platform/headless/headless.h"
#include "shell/paths.h"

using namespace fittest;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder as TEMPPATH and a file counter at 0, so the numbers in the
// expected file names depend only on what the test itself puts there.
class Trajectory : public ::testing::Test {
 protected:
  EngineState state;
  fs::path dir;
  // Holds the whole array, not just the string, so TearDown can put back TEMPPATH byte for byte.
  char savedTemp[sizeof TEMPPATH];
  void SetUp() override {
    std::memcpy(savedTemp, TEMPPATH, sizeof TEMPPATH);
    // The process id keeps test programs running at the same time out of each other's folder; a
    // leftover folder of the same name is emptied first, since old files would shift the
    // numbering.
    dir = fs::temp_directory_path() / ("talvorn_traj_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    SetTemp((dir.string() + "/").c_str());
    TrajectoryNumber = 0;
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
  }
  void TearDown() override {
    std::memcpy(TEMPPATH, savedTemp, sizeof TEMPPATH);
    // The folder goes away below, so no later test may find a trajectory file still marked as
    // ready.
    bFitTrajectoryIsInitialized = false;
    plat::headless::defaultBackend().setAutoAcknowledge(false);
    fs::remove_all(dir);
  }
  static void SetTemp(const char* p) { std::snprintf(TEMPPATH, sizeof TEMPPATH, "%s", p); }
  static int CountLines(const fs::path& p) {
    std::ifstream in(p);
    int n = 0;
    for (std::string l; std::getline(in, l);) ++n;
    return n;
  }
  // Counts from the transcript, which SetUp clears, so boxes of earlier tests do not add to it.
  static int ErrorBoxes() {
    int n = 0;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox" && e.text.find("could not open") != std::string::npos) ++n;
    return n;
  }
};

}  // namespace

TEST_F(Trajectory, TakesTheFirstFreeNumberAndWritesALinePerEvaluation) {
  // With 0 and 1 taken and the counter at 0, the first free number is 2.
  std::ofstream(dir / "FitTrajectory_0.dat") << "old\n";
  std::ofstream(dir / "FitTrajectory_1.dat") << "old\n";
  FunctionProblem p;
  p.par = {0, 1.0f, 2.0f, 3.0f};
  p.f = Bowl;
  ScopedFitProblem installed(p);
  bSaveFitTrajectory = true;
  ASSERT_TRUE(InitializeSavingFitTrajectory(nullptr));
  for (int i = 0; i < 20; i++) SimplexSim(&p.par[0], nullptr);
  fs::path file = dir / "FitTrajectory_2.dat";
  ASSERT_TRUE(fs::exists(file));
  // Two heading lines (title and seed) plus 20 evaluations make 22.
  EXPECT_EQ(CountLines(file), 22);
  std::ifstream in(file);
  std::string first, seed, second;
  std::getline(in, first);
  std::getline(in, seed);
  std::getline(in, second);
  EXPECT_EQ(first.rfind("fitting ", 0), 0u);
  // The seed of the run's generators, so that the fit can be repeated.
  EXPECT_EQ(seed, std::string(SeedText()));
  EXPECT_EQ(seed.rfind("random seed ", 0), 0u);
  // Parameters count from 1, so the unused par[0] must not appear in the line.
  EXPECT_EQ(second, "1:\t1.000000e+00\t2.000000e+00\t3.000000e+00\t--> " +
                        [] { char b[32]; std::snprintf(b, sizeof b, "%e", Bowl({0, 1, 2, 3})); return std::string(b); }());
  // The next fit starts the next file; with recording off the objective writes nothing.
  ASSERT_TRUE(InitializeSavingFitTrajectory(nullptr));
  EXPECT_TRUE(fs::exists(dir / "FitTrajectory_3.dat"));
  bSaveFitTrajectory = false;
  SimplexSim(&p.par[0], nullptr);
  // Just the two heading lines: the evaluation after switching off added none.
  EXPECT_EQ(CountLines(dir / "FitTrajectory_3.dat"), 2);
}

TEST_F(Trajectory, AFileThatCannotBeOpenedIsReportedOnceAndRecordingStops) {
  FunctionProblem p;
  p.par = {0, 1.0f};
  p.f = Bowl;
  ScopedFitProblem installed(p);
  ASSERT_TRUE(InitializeSavingFitTrajectory(nullptr));
  // Removed only after initialization has succeeded, so the failure comes up in an evaluation.
  fs::remove_all(dir);  // the folder vanishes during the fit
  bSaveFitTrajectory = true;
  for (int i = 0; i < 5; i++) SimplexSim(&p.par[0], nullptr);
  EXPECT_EQ(ErrorBoxes(), 1);
  EXPECT_FALSE(bFitTrajectoryIsInitialized);
  EXPECT_EQ(p.evaluations, 5);  // the fit itself goes on
}
