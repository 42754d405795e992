// Files a scientist loads through the whole program: a value its reader cannot take is refused
// at its line with the field and the reason, and the same file without the fault loads.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "datafiles/dlsdat.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "platform/sys/files.h"
#include "shell/script_session.h"

namespace {

class ReaderRefusals : public ScriptSessionTest {
 protected:
  void TearDown() override {
    RemoveAllData();
    plat::SetContentFactory(nullptr);
    ScriptSessionTest::TearDown();
  }
};

// A DLS file as the converters write it (wavelength in metres), with one field replaced.
std::string DLSText(const std::string& angle, const std::string& index, const std::string& wavelength,
                    const std::string& first) {
  return "dls\nA 20.000000 300 100.00 " + index + " 0.010020 " + angle + " " + wavelength + "\n" +
         "   1.00000e-06  " + first + " \n   1.00000e-05  6.00000e-01 \n   1.00000e-04  1.00000e-01 \n";
}

TEST_F(ReaderRefusals, DLSOpticsAndCorrelationsOutOfRangeAreRefusedAtTheirLine) {
  struct Case {
    const char* what;
    std::string text;
    const char* said;  // empty: loads
  } cases[] = {
      {"angle 0", DLSText("0", "1.33", "6.33e-07", "0.9"),
       "line 2: scattering angle: 0 must be above 0 and at most 180 degrees"},
      {"refractive index 0", DLSText("90", "0", "6.33e-07", "0.9"),
       "line 2: refractive index: 0 must be from 1 to 3"},
      {"wavelength in nm", DLSText("90", "1.33", "633", "0.9"),
       "line 2: wavelength: 633 must be above 0 and at most 0.001 (metres); the wavelength is written "
       "in metres (633 nm as 6.33e-07)"},
      {"correlation 1e30", DLSText("90", "1.33", "6.33e-07", "1e30"),
       "line 3: correlation: 1e+30 must be from -1 to 10"},
      {"backscatter at 180 degrees", DLSText("180", "1.33", "6.33e-07", "0.9"), ""},
      {"a value slightly above 1", DLSText("90", "1.33", "6.33e-07", "1.02"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveAllData();
    out_.clear();
    Write("scatter.dlsdat", c.text);
    const std::string load = "autoack on\nopen \"" + dir_ + "scatter.dlsdat\"\n" +
                             (*c.said ? "" : "dialog 694 press 1\nsave \"" + dir_ + "d.xp\"\n") + "menu \"Data/Load New DLS Data\"\n";
    ASSERT_EQ(Run(load), 0) << err_;
    if (*c.said) {
      EXPECT_NE(out_.find(c.said), std::string::npos) << out_;
      EXPECT_EQ(GetNExpAllocated(), 0);
    } else {
      ASSERT_EQ(GetNExpAllocated(), 1) << out_;
      EXPECT_EQ(ppAllExperiments[1]->NDAT[1], 3);
    }
  }
}

// Velocity scans: a scan before the rotor started is refused; a row written twice is one point,
// said with its line, while rows that only share their radius stay two points.
TEST_F(ReaderRefusals, VelocityScansRefuseNegativeTimesAndTakeARepeatedRowOnce) {
  const auto scan = [](const std::string& seconds, const std::string& rows) {
    return "[T OK] measured\nR 1 20.0 50000 " + seconds + " 6.8500e+10 280 1\n" + rows;
  };
  const std::string rows = "6.0150 0.0500 0.01\n6.0300 0.0500 0.01\n6.0450 0.8000 0.01\n6.0600 0.8000 0.01\n";
  struct Case {
    const char* what;
    std::string text;
    const char* said;  // empty: loads without a word
    int points;        // the points loaded
  } cases[] = {
      {"elapsed time -1200 s", scan("-1200", rows), "line 2: elapsed time: -1200 is outside 0 to 1e+12", 0},
      {"a row written twice", scan("1200", "6.0150 0.0500 0.01\n6.0300 0.0500 0.01\n6.0300 0.0500 0.01\n"
                                           "6.0450 0.8000 0.01\n6.0600 0.8000 0.01\n"),
       "line 5: the row repeats the row of line 4: taken once", 4},
      {"two readings at one radius", scan("1200", "6.0150 0.0500 0.01\n6.0300 0.0500 0.01\n6.0300 0.0510 0.01\n"
                                                  "6.0450 0.8000 0.01\n6.0600 0.8000 0.01\n"),
       "", 5},
      {"elapsed time 0", scan("0", rows), "", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveAllData();
    out_.clear();
    Write("scan1.RA1", c.text);
    Write("scan2.RA1", scan("2400", rows));  // a velocity run has two scans at least
    const bool loads = c.points > 0;
    const std::string script = "autoack on\nopen \"" + dir_ + "scan1.RA1\" \"" + dir_ + "scan2.RA1\"\ninput 1 match \"LOAD FILES\"\n" +
                               (loads ? "dialog 399 press 1\n"
                                        "input 0.73 match \"global vbar\"\nsave \"" + dir_ + "v.xp\"\n"
                                      : std::string()) +
                               velocity;
    ASSERT_EQ(Run(script), 0) << err_;
    if (*c.said) EXPECT_NE(out_.find(c.said), std::string::npos) << out_;
    if (!loads) {
      EXPECT_EQ(GetNExpAllocated(), 0);
      continue;
    }
    ASSERT_EQ(GetNExpAllocated(), 1) << out_;
    EXPECT_EQ(ppAllExperiments[1]->NDAT[1], c.points);
    if (!*c.said) EXPECT_EQ(out_.find("repeats"), std::string::npos) << out_;
  }
}

// The parameter file of the s × f/f0 distribution: a line written twice is refused where it
// breaks the order, a step of 1e30 where it stands; a file without labels is taken by position,
// and the dialog that follows names the lines a refused value came from.
TEST_F(ReaderRefusals, TwoDimensionalParameterFilesAreRefusedWhereTheyBreak) {
  // The file as the program writes it for the start-up settings.
  const std::vector<std::string> lines = {
      "527 (2d size-shape distribution s, f/f0) ", "20 (# of parameter follow)", "3.500000 (Smin2dfocus)",
      "5.500000 (Smax2dfocus)", "0.200000 (Sinc2dfocus)", "1.200000 (ff0min2dfocus)",
      "1.600000 (ff0max2dfocus)", "0.100000 (ff0inc2dfocus)", "1 (bUse2grids2d)", "1.000000 (SminCoarse2d)",
      "10.000000 (SmaxCoarse2d)", "0.500000 (SincCoarse2d)", "1.000000 (ff0minCoarse2d)",
      "2.000000 (ff0maxCoarse2d)", "0.200000 (ff0incCoarse2d)", "0 (bUseGridFromFile)", "0 (GRIDFILE2D)",
      "0 (RESULTSFILE2D)", "0.900000 (AcceptedVarianceRatio)",
      "1 (regularization: 0 none, 1 Tikhonov-Phillips, 2 MaxEnt)", "1 (bExportNormalEquations)", "0 (simplex)"};
  const auto with = [&](std::initializer_list<std::pair<int, const char*>> changed) {
    std::vector<std::string> l = lines;
    for (const auto& [at, text] : changed) l[static_cast<std::size_t>(at - 1)] = text;
    std::string text;
    for (const std::string& x : l) text += x + "\n";
    return text;
  };
  const std::string file = dir_ + "focus";
  struct Case {
    const char* what;
    std::string text;
    const char* said;
    bool read;  // the dialog follows
  } cases[] = {
      {"a line written twice", with({{4, "3.500000 (Smin2dfocus)"}}),
       "line 4: Smax2dfocus: the line is labelled Smin2dfocus, out of order", false},
      {"an increment of 1e30", with({{5, "1e30 (Sinc2dfocus)"}}),
       "line 5: Sinc2dfocus: a grid step of 1e+30: a step above 0 and at most 1e+10 is needed", false},
      {"a range of one value, lines without labels", with({{3, "3.5"}, {4, "3.5"}}),
       "s min 3.5 must lie below s max 3.5 (read from FILE, line 3; FILE, line 4)", true},
      {"the file as written", with({}), "", true},
  };
  // One session: the model chosen once, then each file read in turn.
  std::string script = "autoack on\ncommand 527\n";
  int k = 0;
  for (const Case& c : cases) {
    const std::string name = file + std::to_string(++k);
    Write("focus" + std::to_string(k), c.text);
    const std::string dialog = !c.read ? "" : *c.said ? "dialog 318 press 1,2\n" : "dialog 318 press 2\n";
    script += "open \"" + name + "\"\n" + dialog + "command 718\n";
  }
  ASSERT_EQ(Run(script), 0) << err_;
  k = 0;
  int dialogs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string said = c.said;
    const std::string name = file + std::to_string(++k);
    for (std::size_t p = said.find("FILE"); p != std::string::npos; p = said.find("FILE", p + name.size()))
      said.replace(p, 4, name);
    if (!said.empty()) EXPECT_NE(out_.find(said), std::string::npos) << out_;
    dialogs += c.read;
  }
  std::size_t shown = 0;
  for (std::size_t p = out_.find("dialog\t2d distribution"); p != std::string::npos;
       p = out_.find("dialog\t2d distribution", p + 1))
    ++shown;
  EXPECT_EQ(shown, static_cast<std::size_t>(dialogs)) << out_;
}

}  // namespace
