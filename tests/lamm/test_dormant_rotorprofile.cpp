// Rotor speed profiles: speed-step and method files written and read back, overlap repair,
// the timeline, the scan check and the scan-set classification.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "fields/numbersweep.h"
#include "lamm/clammid.h"
#include "lamm/rotorspprof.h"
#include "lammfixture.h"

namespace {

class LammDormantRotorProfile : public QuietBackendTest {
 protected:
  void SetUp() override {
    QuietBackendTest::SetUp();
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "talvorn-rotor-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    QuietBackendTest::TearDown();
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // A profile of steps given as {time, speed, acceleration}.
  static void Make(CRotorSpeedProfile& p, std::vector<std::vector<float>> steps) {
    std::vector<float> t{0}, s{0}, a{0};
    for (auto& st : steps) {
      t.push_back(st[0]);
      s.push_back(st[1]);
      a.push_back(st[2]);
    }
    p.CreateRotorSpeedProfile((int)steps.size(), t.data(), s.data(), a.data());
  }
  static std::vector<std::vector<float>> Steps(const CRotorSpeedProfile& p) {
    std::vector<std::vector<float>> r;
    for (int k = 1; k <= p.nspeeds; k++)
      r.push_back({p.speedchangetimes[k], p.newspeeds[k], p.speedchangeaccel[k]});
    return r;
  }
  // Forgets the messages shown so far (boxes stay acknowledged).
  static void ClearMessages() {
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
  }
  std::string dir_;
};

}  // namespace

TEST_F(LammDormantRotorProfile, SpeedStepFilesReadBackAndBadRecordsAreRefused) {
  // The profile's own file, whose every line ends with a line end, reads back as written.
  CRotorSpeedProfile p;
  Make(p, {{0, 30000, 300}, {3600, 40000, 200}, {7200, 45000, 250.5f}});
  ASSERT_TRUE(p.SaveRotorSpeedProfile(Path("own.txt").c_str()));
  CRotorSpeedProfile q;
  EXPECT_TRUE(q.LoadRotorSpeedProfile(Path("own.txt").c_str()));
  EXPECT_EQ(Steps(q), Steps(p));
  EXPECT_EQ(q.RotorSpeedProfileName, Path("own.txt"));
  EXPECT_TRUE(LammMessages().empty());

  struct Case {
    const char* text;
    int n;
    bool variable, bad;
    const char* detail = nullptr;  // what the refusal says after the file's name
  } cases[] = {
      {"0 30000 300\n3600 40000 200\n", 2, true, false},
      {"0 30000 300\r\n3600 40000 200\r\n\r\n\n", 2, true, false},  // blank lines at the end
      {"0 30000 300 3600\n40000 200\n", 2, true, false},  // records run across line ends
      {"0                                                                                        "
       "                   30000 300\n3600 40000 200\n",
       2, true, false},                            // a line longer than 99 characters
      {"0 30000 300\n", 1, false, false},          // one step: not variable
      {"0 30000 300\n3600 40000\n", 0, false, true},  // an incomplete record
      {"0 30000 0\n", 0, false, true},             // acceleration 0
      {"0 30000 300\nspeed 2\n", 0, false, true},  // text
      // Numbers that fscanf took: non-finite, beyond the float range, a decimal comma read as
      // its front, text glued to a number.
      {"0 30000 300\n3600 nan 200\n", 0, false, true, "\nline 2: rotor speed (rpm): \"nan\""},
      {"0 30000 300\n3600 inf 200\n", 0, false, true, "\nline 2: rotor speed (rpm): \"inf\""},
      {"0 30000 300\n3600 1e39 200\n", 0, false, true, "\nline 2: rotor speed (rpm): 1e39 is outside"},
      {"0 30000 300\n3600 40000,5 200\n", 0, false, true, "\nline 2: rotor speed (rpm): \"40000,5\""},
      {"0 30000 300\n3600 40000rpm 200\n", 0, false, true, "\nline 2: rotor speed (rpm): \"40000rpm\""},
      {"0 30000 300\n3600 40000 2e39\n", 0, false, true, "\nline 2: 2e39 is out of range"},
      {"", 0, false, true},
      // A file cut inside its last number, and a speed below rest (the timeline ran back to
      // -10 s), are refused at their line.
      {"0 30000 300\n3600 4", 0, false, true, "\nline 2 has no line end (the file may have been cut)"},
      {"0 30000 300\n3600 40000 200", 0, false, true, "\nline 2 has no line end"},
      {"0 3000 300\n60 -3000 300\n", 0, false, true,
       "\nline 2: rotor speed (rpm): -3000 is outside 0 to 200000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ClearMessages();
    std::string path = Write("steps.txt", c.text);
    CRotorSpeedProfile r;
    EXPECT_EQ(r.LoadRotorSpeedProfile(path.c_str()), c.variable);
    EXPECT_EQ(r.nspeeds, c.n);
    auto msgs = LammMessages();
    if (c.bad) {
      ASSERT_EQ(msgs.size(), 1u);
      EXPECT_EQ(msgs[0].substr(0, msgs[0].find('\n', 1)), "\n\aAttention: bad speedstep data in " + path);
      if (c.detail) {
        EXPECT_NE(msgs[0].find(c.detail), std::string::npos) << msgs[0];
        continue;
      }
      // A refused number is named with its line.
      const bool named = std::string(c.text).find_first_of("nfrs,") != std::string::npos;
      EXPECT_EQ(msgs[0].find("\nline 2: \"") != std::string::npos, named) << msgs[0];
    } else {
      EXPECT_TRUE(msgs.empty());
    }
  }
  CRotorSpeedProfile r;
  EXPECT_FALSE(r.LoadRotorSpeedProfile(Path("missing.txt").c_str()));
  EXPECT_EQ(LammMessages().back(), "\n\aAttention: could not open " + Path("missing.txt") + "\nNo such file or directory");

  // Steps built in code refuse an acceleration of 0 as the file does.
  ClearMessages();
  CRotorSpeedProfile z;
  Make(z, {{0, 30000, 300}, {100, 40000, 0}});
  EXPECT_EQ(z.nspeeds, 0);
  EXPECT_EQ(LammMessages().size(), 1u);
  EXPECT_EQ(z.GetFinalRotorSpeed(), 0);  // empty profile: no step to read

  // Rescaled for the rotor stretch: ω²(r − δ) = ω₀²r with δ = modulus·(rpm/1000)², saved.
  CRotorSpeedProfile t;
  Make(t, {{0, 30000, 300}, {3600, 50000, 200}});
  ASSERT_TRUE(t.TranslateAndSave(6.5f, 8.62e-6f, Path("stretched.txt").c_str()));
  double d50 = 8.62e-6 * 2500;
  EXPECT_NEAR(t.newspeeds[2], 50000 * std::sqrt(6.5 / (6.5 - d50)), 1.0);
  CRotorSpeedProfile u;
  u.LoadRotorSpeedProfile(Path("stretched.txt").c_str());
  EXPECT_EQ(Steps(u), Steps(t));
}

TEST_F(LammDormantRotorProfile, OverlappingSpeedChangeIsMovedAndTheRepairSavedBeside) {
  std::string path = Write("overlap.txt", "0 30000 300\n60 40000 200\n80 20000 100\n");
  CRotorSpeedProfile p;
  EXPECT_TRUE(p.LoadRotorSpeedProfile(path.c_str()));
  // The first change lasts 100 s: step 2 moves to 100 s; its 50 s change then pushes step 3.
  EXPECT_EQ(Steps(p), (std::vector<std::vector<float>>{
                          {0, 30000, 300}, {100, 40000, 200}, {150, 20000, 100}}));
  EXPECT_EQ(p.RotorSpeedProfileName, path + "_fixed");
  ASSERT_EQ(LammMessages().size(), 1u);
  EXPECT_EQ(LammMessages()[0],
            "ERROR: rotor speed profile " + path + " fixed in " + path + "_fixed");
  CRotorSpeedProfile q;
  q.LoadRotorSpeedProfile((path + "_fixed").c_str());
  EXPECT_EQ(Steps(q), Steps(p));
  EXPECT_EQ(LammMessages().size(), 1u);  // the repaired file needs no repair
  // A repair that the rounding of single precision would undo still holds.
  CRotorSpeedProfile r;
  Make(r, {{0.1f, 1000, 3}, {0.2f, 2000, 3}});
  r.RotorSpeedProfileName = Path("rounding.txt");  // its repair is saved beside it, not here
  EXPECT_FALSE(r.CheckInternalConsistency(false));
  EXPECT_TRUE(r.CheckInternalConsistency(true));
  EXPECT_TRUE(r.CheckInternalConsistency(false));
}

TEST_F(LammDormantRotorProfile, TimelineFollowsTheStepsAndIsRebuiltWhenTheyChange) {
  CRotorSpeedProfile p;
  Make(p, {{0, 30000, 300}, {3600, 40000, 200}});
  ASSERT_EQ(p.GetTimelinetmpvecN(), 5);
  std::vector<float> T(p.GetTimelinetmpvecTime() + 1, p.GetTimelinetmpvecTime() + 6);
  std::vector<float> W(p.GetTimelinetmpvecOmega() + 1, p.GetTimelinetmpvecOmega() + 6);
  EXPECT_EQ(T, (std::vector<float>{0, 100, 3600, 3650, 4250}));
  EXPECT_EQ(W, (std::vector<float>{0, 30000, 30000, 40000, 40000}));
  Make(p, {{0, 20000, -200}});  // the sign of an acceleration never runs time backwards
  ASSERT_EQ(p.GetTimelinetmpvecN(), 3);
  EXPECT_EQ(p.GetTimelinetmpvecTime()[2], 100);
  EXPECT_EQ(p.GetTimelinetmpvecOmega()[3], 20000);
  p.EraseProfile();
  EXPECT_EQ(p.GetTimelinetmpvecN(), 0);
}

TEST_F(LammDormantRotorProfile, MethodFileOfThreeStepsAndItsCompanionReadBack) {
  CRotorSpeedProfile p;
  Make(p, {{0, 10000, 200}, {36000, 15000, 200}, {72000, 20000, 200}});
  std::string equ = Path("run.equ");
  ASSERT_TRUE(p.SaveRotorSpeedProfileEQU(equ.c_str(), 90, 20, 3, 5, true));
  EXPECT_EQ(Read(Path("run.MethodRows.txt")),
            "10000\t200\t0:01\t20\t5\n"
            "10000\t200\t9:59\t20\t0\n"
            "15000\t200\t0:00\t20\t5\n"
            "15000\t200\t10:00\t20\t0\n"
            "20000\t200\t0:00\t20\t3\n"
            "20000\t200\thold\t20\t0\n");
  std::string m = Read(equ);
  EXPECT_EQ(m.substr(0, 29), "10000\n200\n0:01\n20\n5\nNO\n10000\n");
  EXPECT_EQ(std::count(m.begin(), m.end(), '\n'), 599);  // the last "NO" has no line end
  const std::string tail = "\n0\n400\n0:00\n20\n0\nNO";
  EXPECT_EQ(m.substr(m.size() - tail.size()), tail);
  std::string filler = "0\n400\n0:00\n20\n0\nNO";
  size_t nfill = 0;
  for (size_t pos = m.find(filler); pos != std::string::npos; pos = m.find(filler, pos + 1))
    nfill++;
  EXPECT_EQ(nfill, 94u);
  // Read back (no cycle-time question: no scans in a row followed by another speed).
  CRotorSpeedProfile q;
  EXPECT_TRUE(q.LoadRotorSpeedProfileEQU(equ.c_str()));
  EXPECT_EQ(Steps(q), Steps(p));
  // The read-back wrote the speed-step file beside it.
  CRotorSpeedProfile r;
  EXPECT_TRUE(r.LoadRotorSpeedProfile(Path("speedsteps.txt").c_str()));
  EXPECT_EQ(Steps(r), Steps(p));
  EXPECT_TRUE(LammMessages().empty());

  // Hours and minutes: an acceleration time of 3599 s is 0:59, a delay of 5400 s is 1:30.
  CRotorSpeedProfile h;
  Make(h, {{0, 3599, 1.5f}, {8940, 5000, 100}});
  ASSERT_TRUE(h.SaveRotorSpeedProfileEQU(Path("h.equ").c_str(), 60, 4, 2, 9, false));
  EXPECT_EQ(Read(Path("h.MethodRows.txt")),
            "3599\t1\t0:59\t4\t9\n3599\t1\t1:30\t4\t0\n5000\t100\t0:00\t4\t2\n"
            "5000\t100\thold\t4\t0\n");

  // Durations beyond the field (an acceleration of 1e-45 rpm/s, a step at 1e30 s) are written
  // as its longest, 9999:59, and an acceleration beyond the int range as its largest.
  CRotorSpeedProfile l;
  Make(l, {{0, 3599, 1e-45f}, {1e30f, 5000, 1e30f}});
  ASSERT_TRUE(l.SaveRotorSpeedProfileEQU(Path("l.equ").c_str(), 60, 4, 2, 9, false));
  EXPECT_EQ(Read(Path("l.MethodRows.txt")),
            "3599\t0\t9999:59\t4\t9\n3599\t0\t9999:59\t4\t0\n5000\t2000000000\t0:00\t4\t2\n"
            "5000\t2000000000\thold\t4\t0\n");

  // 50 steps are too many for the 100 rows.
  std::vector<std::vector<float>> many;
  for (int k = 0; k < 50; k++) many.push_back({1000.0f * k, 1000.0f + 100 * k, 100});
  CRotorSpeedProfile big;
  Make(big, many);
  EXPECT_FALSE(big.SaveRotorSpeedProfileEQU(Path("big.equ").c_str(), 60, 20, 3, 5, false));
  EXPECT_EQ(LammMessages(), std::vector<std::string>{"too many speed steps"});
  EXPECT_FALSE(std::filesystem::exists(Path("big.equ")));
}

// No command reads method files, so the prompt sweep cannot type into the cycle-time prompt:
// here each typed value is asked again naming it, or taken and counted into the second step's
// start.
TEST_F(LammDormantRotorProfile, EveryTypedScanCycleTimeIsAskedAgainNamingItOrStartsTheNextStepAfterTheScans) {
  const std::string equ = Write("asked.equ", "10000\n200\n1:00\n20\n4\nNO\n20000\n300\nhold\n20\n0\nNO");
  CRotorSpeedProfile p;
  numbersweep::SweepPrompt(
      NumberPrompt::ScanCycleTime, {{"ScanCycleTime", "90"}},
      [&] {
        p.EraseProfile();
        p.LoadRotorSpeedProfileEQU(equ.c_str());
      },
      [&](double c) {
        EXPECT_EQ(Steps(p), (std::vector<std::vector<float>>{{0, 10000, 200}, {static_cast<float>(3600 + 4 * c), 20000, 300}}));
      });
}

TEST_F(LammDormantRotorProfile, MethodFileReadingAsksForTheScanCycleAndKeepsFilesOnFailure) {
  // Two speeds with scans between them: the scans' time is counted with the cycle time asked.
  std::string rows = "10000\n200\n1:00\n20\n4\nNO\n20000\n300\nhold\n20\n0\nNO";
  std::string equ = Write("asked.equ", rows);
  plat::headless::defaultBackend().expectInput("scan cycle time", "90");
  CRotorSpeedProfile p;
  EXPECT_TRUE(p.LoadRotorSpeedProfileEQU(equ.c_str()));
  // Step 2 starts after the first row's hour and its 4 scans of 90 s.
  EXPECT_EQ(Steps(p), (std::vector<std::vector<float>>{{0, 10000, 200}, {3600 + 360, 20000, 300}}));
  plat::headless::defaultBackend().expectInputCancel("scan cycle time");
  CRotorSpeedProfile q;
  EXPECT_FALSE(q.LoadRotorSpeedProfileEQU(equ.c_str()));
  EXPECT_EQ(q.nspeeds, 0);
  EXPECT_EQ(plat::headless::defaultBackend().pendingAnswers(), 0u);

  // Nothing read: an existing speed-step file is not replaced by an empty one.
  std::string steps = Write("speedsteps.txt", "0 30000 300\n3600 40000 200\n");
  std::string empty = Write("empty.equ", "");
  EXPECT_EQ(ConvertMethodsEQUToRotorSpeedProfile(empty.c_str(), steps.c_str()), 0);
  EXPECT_EQ(Read(steps), "0 30000 300\n3600 40000 200\n");
  EXPECT_EQ(ConvertMethodsEQUToRotorSpeedProfile(Path("none.equ").c_str(), steps.c_str()), 0);
  EXPECT_EQ(Read(steps), "0 30000 300\n3600 40000 200\n");
  // Speed steps to a method file and back.
  EXPECT_TRUE(ConvertSpeedStepsFiletoMethodsEQU(steps.c_str(), Path("conv.equ").c_str(), 60, 20,
                                                 3, 5));
  EXPECT_EQ(ConvertMethodsEQUToRotorSpeedProfile(Path("conv.equ").c_str(),
                                                 Path("back.txt").c_str()),
            1);
  CRotorSpeedProfile b;
  b.LoadRotorSpeedProfile(Path("back.txt").c_str());
  EXPECT_EQ(Steps(b), (std::vector<std::vector<float>>{{0, 30000, 300}, {3600, 40000, 200}}));
}

TEST_F(LammDormantRotorProfile, ScansAreCheckedAgainstTheSchedule) {
  CRotorSpeedProfile p;
  // Changes of 100 s, 50 s and 50 s.
  Make(p, {{0, 30000, 300}, {3600, 40000, 200}, {7200, 50000, 200}});
  auto check = [&](double t, float om) {
    XLAPARAMETER h[2] = {};
    h[1].ElapsedSeconds = t;
    h[1].Omega = om;
    ClearMessages();
    return p.CheckConsistencyWithXpData(1, h);
  };
  // 0.5 s after the end of the change: too early in the first and last step, fine between.
  EXPECT_FALSE(check(100.5, 30000));
  EXPECT_EQ(LammMessages().at(0),
            "inconsistent file 1 (t = 100.500000, om = 30000.000000) with speed step 1");
  EXPECT_TRUE(check(3650.5, 40000));
  EXPECT_FALSE(check(7250.5, 50000));
  EXPECT_EQ(LammMessages().size(), 1u);
  EXPECT_TRUE(check(101.5, 30000));
  EXPECT_TRUE(check(7251.5, 50000));
  EXPECT_FALSE(check(2000, 30015));  // wrong speed: refused without a message
  EXPECT_TRUE(LammMessages().empty());
  EXPECT_TRUE(check(0, 12345));  // before the first step: not tested
  CRotorSpeedProfile one;
  Make(one, {{0, 30000, 300}});
  XLAPARAMETER h[2] = {};
  h[1].ElapsedSeconds = 100;
  EXPECT_FALSE(one.CheckConsistencyWithXpData(1, h));
  h[1].ElapsedSeconds = 100.5;
  EXPECT_TRUE(one.CheckConsistencyWithXpData(1, h));
  CRotorSpeedProfile none;
  EXPECT_FALSE(none.CheckConsistencyWithXpData(1, h));
}

TEST_F(LammDormantRotorProfile, ScanSetsAreClassifiedAsVariableRampedOrEquilibriumLike) {
  struct Scan {
    double t;
    float om;
    int cell;
    float wl;
  };
  struct Case {
    std::vector<Scan> scans;
    bool variable, ramped, eq;
  } cases[] = {
      {{{100, 30000, 1, 280}, {200, 30005, 1, 280}}, false, false, false},
      {{{100, 10000, 1, 280}, {40000, 20000, 1, 280}, {80000, 30000, 1, 280}}, true, true, false},
      // a slower speed after 10 h that follows a faster one: equilibrium-like, not a ramp
      {{{100, 10000, 1, 280}, {40000, 30000, 1, 280}, {80000, 20000, 1, 280}}, true, false, true},
      // another cell
      {{{100, 10000, 1, 280}, {200, 20000, 2, 280}}, true, true, true},
      // another wavelength
      {{{100, 10000, 1, 280}, {200, 20000, 1, 295}}, true, true, true},
  };
  for (const Case& c : cases) {
    std::vector<XLAPARAMETER> h(c.scans.size() + 1, XLAPARAMETER{});
    for (size_t i = 0; i < c.scans.size(); i++) {
      h[i + 1].ElapsedSeconds = c.scans[i].t;
      h[i + 1].Omega = c.scans[i].om;
      h[i + 1].cell = c.scans[i].cell;
      h[i + 1].Wavelength = c.scans[i].wl;
    }
    int n = (int)c.scans.size();
    bool eq = true, ramped = true;
    EXPECT_EQ(CheckXPVariableRotorspeed(n, h.data()), c.variable);
    EXPECT_EQ(CheckXPVariableRotorspeedTestEqTestRamp(n, h.data(), &eq, &ramped), c.variable);
    EXPECT_EQ(ramped, c.ramped);
    EXPECT_EQ(eq, c.eq);
  }
}

TEST_F(LammDormantRotorProfile, SolutionTakesItsScheduleFromAProfile) {
  CRotorSpeedProfile prof;
  Make(prof, {{0, 20000, 400}, {1000, 40000, 200}});
  prof.speedchecklevel = 0;
  CLammIdeal lamm;
  lamm.CLSetRotorSpeedProfile(&prof, 0.5);
  ASSERT_TRUE(lamm.CLVariableRotorSpeed);
  EXPECT_EQ(lamm.CLnspeeds, 2);
  EXPECT_DOUBLE_EQ(lamm.CLendspeedchangetimes[1], 50);
  EXPECT_DOUBLE_EQ(lamm.CLendspeedchangetimes[2], 1100);
  EXPECT_DOUBLE_EQ(lamm.GetRotorSpeed(1050), 30000);
  // A schedule with an acceleration of 0 is refused, not divided by.
  CLammIdeal other;
  float t[] = {0, 0, 100}, s[] = {0, 20000, 30000}, a[] = {0, 400, 0};
  other.CLLoadVariableRotorSpeedParams(2, t, s, a, 0, 0);
  EXPECT_FALSE(other.CLVariableRotorSpeed);
  EXPECT_EQ(other.CLnspeeds, 0);
  EXPECT_EQ(LammMessages().size(), 1u);
}

// Every number of a method file is checked: a NaN speed, a duration that is not hours:minutes
// or an absurd scan count refuses the file with its line (atof once read them as 0 or garbage).
TEST_F(LammDormantRotorProfile, MethodFileNumbersAreCheckedWithTheirLine) {
  struct Case {
    const char* rows;
    const char* says;
  } cases[] = {{"nan\n200\n1:00\n20\n4\nNO\n", "line 1: rotor speed (rpm): \"nan\" is not a finite number"},
               {"10000\n2,5\n1:00\n20\n4\nNO\n", "line 2: acceleration (rpm/s): \"2,5\" is not a number (decimal comma?)"},
               {"10000\n200\n1:75\n20\n4\nNO\n", "line 3: duration"},
               {"10000\n200\nhold\n20\n1e12\nNO\n", "line 5: number of scans: 1e12 is outside"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    const std::string equ = Write("bad.equ", c.rows);
    plat::headless::defaultBackend().expectMessageBox("bad method data", plat::IDOK);
    CRotorSpeedProfile p;
    EXPECT_FALSE(p.LoadRotorSpeedProfileEQU(equ.c_str()));
    EXPECT_EQ(p.nspeeds, 0);
    EXPECT_NE(p.errorstring.find(c.says), std::string::npos) << p.errorstring;
  }
}
