// Diagnostics no command switches on: the debug files of a solution and of the list threads in
// the folder the template names, and the checks of work vectors for values out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "lammfixture.h"

namespace {

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

class LammDormantDebug : public QuietBackendTest {};

TEST_F(LammDormantDebug, ProgressFilesInTheGivenFolder) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("talvorn_lammdebug_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  ListSetup L({4, 6}, {6e-7, 5e-7}, {600, 1500});
  CLammIdeal& t = L.Template();
  t.CLbDebugFiles = true;
  t.CLDebugFolder = dir.string() + "/";
  t.CLSetNumberOfThreads(2);
  ASSERT_EQ(L.RunThreaded(), 0);
  std::string runner = Slurp(dir / "MTdebug_t0.txt");
  EXPECT_EQ(runner, "\nStarting CLRunMTList ... pLammThreads allocated, loaded, started , exited , "
                    "checked , all done , and deleted. ");
  std::string threads = Slurp(dir / "MTdebug_t1.txt") + Slurp(dir / "MTdebug_t2.txt");
  EXPECT_NE(threads.find("\nstart MultiThreadCLammIdeal::Run()"), std::string::npos);
  EXPECT_NE(threads.find("\nstarting new debugging session for Lamm equation #1 (s = 4.0000 S, "
                         "D = 6.000 F) -> OK"),
            std::string::npos);
  EXPECT_NE(threads.find("#2 (s = 6.0000 S, D = 5.000 F) -> OK"), std::string::npos);
  EXPECT_NE(threads.find("\nexit from MultiThreadCLammIdeal::Run()"), std::string::npos);
  EXPECT_NE(threads.find("\ndeleting MultiThreadCLammIdeal"), std::string::npos);
  // a solution's own file: the session line first, then what it is given, appended
  t.CLDebugFileWrite("\nfirst");
  t.CLDebugFileWrite("\nsecond");
  EXPECT_EQ(Slurp(dir / "debug_t0.txt"),
            "starting new debugging session for Lamm equation s = 4.0000 S, D = 6.000 F\nfirst\nsecond");
  EXPECT_TRUE(LammMessages().empty());
  // a folder that cannot be written: one message per write, nothing else happens
  t.CLDebugFolder = (dir / "missing" / "").string();
  t.CLDebugFileWrite("\nlost");
  std::vector<std::string> m = LammMessages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_NE(m[0].find("Attention: could not open"), std::string::npos);
  fs::remove_all(dir);
}

TEST_F(LammDormantDebug, ArrayChecksFlagValuesOutOfRange) {
  CLammIdeal p;
  p.CLnGridSize = 3;
  struct Row {
    double v;
    bool ok;
  } rows[] = {{0, true},     {1e-100, true}, {-1e100, true}, {1e-101, false},
              {-1e101, false}, {std::numeric_limits<double>::quiet_NaN(), false},
              {std::numeric_limits<double>::infinity(), false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.v);
    std::vector<double> v = {0, 1.0, r.v, 2.0};
    EXPECT_EQ(p.CLCheckArrays("", false), 0);
    EXPECT_FALSE(p.CLbCheckOneArrayError);
    EXPECT_EQ(p.CLCheckOneArray(v.data()), r.ok);
    EXPECT_EQ(p.CLbCheckOneArrayError, !r.ok);
  }
  // the second component's vector by its own size
  p.CLC2nGridSize = 1;
  std::vector<double> v = {0, 1.0, 1e-200};
  EXPECT_TRUE(p.CLCheckOneArrayC2(v.data()));
  p.CLC2nGridSize = 2;
  EXPECT_FALSE(p.CLCheckOneArrayC2(v.data()));
}
