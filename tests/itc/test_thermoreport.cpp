// The thermodynamic report: its file name, header, and the sections' numbers and lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../modelscope.h"
#include "../parameters/store_snapshot.h"
#include "config/ioconfig.h"
#include "evaluation/physconstants.h"
#include "itc/itcreport.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/sys/files.h"

namespace {

// std::getline drops each newline and adds no empty entry for a final one, but blank lines inside
// the text stay as empty strings, so the indices used by the header checks match the report's line
// positions.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The match is exact, so the tabs, spaces and line breaks in an expected part count as much as its
// digits.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class ThermoReport : public ::testing::Test {
 protected:
  // savedConfig_ takes its value when the fixture is constructed, before a test body can change
  // CurrentConfigPath, so the path is put back even after a failed assertion.
  void TearDown() override { CurrentConfigPath = savedConfig_; }
  StoreSnapshot store_;
  std::string savedConfig_ = CurrentConfigPath;
};

}  // namespace

TEST_F(ThermoReport, FileNameFollowsTheConfiguration) {
  struct Case {
    const char* config;
    std::string report;
  } cases[] = {
      {"/data/run1.talvorn", "/data/run1_.talvorn_thermo_results.txt"},
      {"/data/a.b.talvorn", "/data/a.b_.talvorn_thermo_results.txt"},
      {"", plat::WorkFolder() + (plat::WorkFolder().empty() || plat::WorkFolder().back() == '/' ? "" : "/") +
               "__thermo_results.txt"},
  };
  for (const Case& c : cases) {
    // MakeThermoFilename takes no argument and leaves its result in thermoinfofile, so the path
    // must be set first. An underscore goes in before the last dot only: a.b.talvorn gives
    // a.b_.talvorn plus the suffix. With an empty path the name is just the underscore and the
    // suffix, in the work folder.
    CurrentConfigPath = c.config;
    MakeThermoFilename();
    EXPECT_EQ(thermoinfofile, c.report) << c.config;
  }
}

// Header with no experiment (20 °C in single precision) and the single-site section at 25 °C.
TEST_F(ThermoReport, SingleSiteSectionAndHeader) {
  ModelScope model(&bHetABC);
  logHetKa = 6.0f;
  HetEnthalpyAB = -10.0f;
  const std::string none = ThermoReportText("r.txt", _ABSOLUTETEMPERATURE_ + 20.0f, false);
  const std::vector<std::string> l = Lines(none);
  // Stops the test here if the report is too short, since the lines below index l[0] to l[3].
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[0], "r.txt");
  EXPECT_EQ(l[1].substr(0, 4), "111 ");
  // 293.15 has no exact float value; the nearest one prints as 293.149994.
  EXPECT_EQ(l[2], "T = 293.149994 K, RT = 0.583 kcal/Mol");
  EXPECT_EQ(l[3], "");
  EXPECT_FALSE(Has(none, "enthalpy"));
  const std::string itc = ThermoReportText("r.txt", _ABSOLUTETEMPERATURE_ + 25.0f, true);
  EXPECT_TRUE(Has(itc, "T = 298.149994 K, RT = 0.592 kcal/Mol\n\n"));
  // With K = 1e6 and RT = 0.5925, deltaG = -RT ln K = -8.186; T*dS = dH - deltaG = -10 + 8.186 =
  // -1.814, and dividing by 298.15 K gives -6.086 cal/Mol*K. The 1e-6 M is 1/K, where equal
  // concentrations of A, B and AB satisfy the mass action law.
  EXPECT_TRUE(Has(itc, "K = 1.000e+06 M^-1,\t deltaG = -8.186 kcal/Mol\n(ca = cb = cab at 1.000e-06 M)\n"
                       "enthalpy and entropy:\n"
                       "dH = -10.000 kcal/Mol,\t T*dS = -1.814 kcal/Mol,\t dS = -6.086 cal/Mol*K\n"));
}

// The linked temperature analysis reports at the reference temperature whatever experiment 1
// is at, and labels its values with that temperature.
TEST_F(ThermoReport, LinkedSectionAtTheReferenceTemperature) {
  ModelScope model(&bHetABCGlobalITCTemp);
  logKa25 = 6.0f;
  deltaH25 = -10.0f;
  HeatCapacity25 = -0.4f;
  ITC_REFTEMPERATURE = 25.0f;
  // The header shows the 30 °C passed in, while the values equal those of the single-site test at
  // 25 °C. The enthalpy lines appear although the last argument is false.
  const std::string t = ThermoReportText("r.txt", _ABSOLUTETEMPERATURE_ + 30.0f, false);
  EXPECT_TRUE(Has(t, "T = 303.149994 K"));
  EXPECT_TRUE(Has(t, "K(@25C) = 1.000e+06 M^-1,\t deltaG(@25C) = -8.186 kcal/Mol\n"));
  EXPECT_TRUE(Has(t, "dH(@25C) = -10.000 kcal/Mol,\t T*dS(@25C) = -1.814 kcal/Mol,\t dS(@25C) = -6.086 cal/Mol*K\n"));
  EXPECT_TRUE(Has(t, "dCp(@25C) = -400.000 cal/MolK\n"));
  EXPECT_TRUE(Has(t, "change in ASA non-polar = "));
  ITC_REFTEMPERATURE = 37.0f;
  EXPECT_TRUE(Has(ThermoReportText("r.txt", 300.0f, false), "K(@37C) = "));
}

// Cooperativity factors: statistical factors of symmetric sites, closure of the ring, and the
// units of overall constants.
TEST_F(ThermoReport, CooperativityFactorsAndUnits) {
  {
    ModelScope model(&bHetABC2Site);
    logHetKa = 6.0f;
    // -RT ln 0.25 at 298.15 K is 0.5925 × 1.386 = 0.821 kcal/Mol, a positive value because the
    // second site binds more weakly.
    logKa2Ka1ratio = static_cast<float>(std::log10(0.25));
    const std::string t = ThermoReportText("r", 298.15f, false);
    EXPECT_TRUE(Has(t, "(expect statistical factor 0.25 for indistinguishable sites) = 2.500e-01 \t deltaGcoopBAB = 0.821 kcal/Mol\n"));
    EXPECT_FALSE(Has(t, "dHab"));
  }
  {
    ModelScope model(&bHetABTrimer);
    logKa3Ka1ratio = static_cast<float>(std::log10(1.0 / 9.0));
    const std::string t = ThermoReportText("r", 298.15f, true);
    EXPECT_TRUE(Has(t, "(expect statistical factor 0.111) = 1.111e-01 \t deltaGcoopABB = 1.302 kcal/Mol\n"));
    // The overall constant joins one A and three B, four molecules into one, hence M^-3; the
    // trimer of a single component below gives M^-2.
    EXPECT_TRUE(Has(t, "Kabbb = ") && Has(t, " M^-3,\t deltaGabbb"));
  }
  {
    ModelScope model(&bMonoTrimer);
    EXPECT_TRUE(Has(ThermoReportText("r", 298.15f, false), " M^-2,\t deltaG13"));
  }
  {
    ModelScope model(&bQuadABCD);
    bABCDEnergyTot = true;
    logHetKa = 6.0f;
    logHetKBC = logHetKCD = logHetKDA = 5.0f;
    logHetABCcoop = logHetBCDcoop = logHetCDAcoop = logHetDABcoop = 0.5f;
    // The total equals the sum of the four pair constants, 6 + 3 × 5, and the four
    // cooperativities, 4 × 0.5, which is 23. Nothing is left over for the ring, so its factor is 1
    // and the overall constant is 1e23.
    logHetABCDcoop = 6.0f + 15.0f + 2.0f;
    const std::string t = ThermoReportText("r", 298.15f, true);
    // Either sign of zero is accepted, because float rounding can leave a tiny remainder on either
    // side.
    EXPECT_TRUE(Has(t, "factor = 1.000e+00 ,\t deltadeltaGabcd = -0.000 kcal/Mol\n") ||
                Has(t, "factor = 1.000e+00 ,\t deltadeltaGabcd = 0.000 kcal/Mol\n"));
    EXPECT_TRUE(Has(t, "K = 1.000e+23 M^(-3)"));
    // Pins the layout: the first row of plus signs starts exactly 121 characters before the
    // enthalpy heading.
    EXPECT_EQ(t.find("++++"), t.find("enthalpy and entropy:") - 121);
  }
  {
    ModelScope model(&bHetABC2Site_compMACRO);
    const std::string t = ThermoReportText("r", 298.15f, true);
    // 21 is the length of the expected ending, two newlines and 19 characters, so nothing may
    // follow it.
    EXPECT_EQ(t.substr(t.size() - 21), "\n\nnot implemented yet");
  }
}

// The BA pair block with equal sites repeats the AB values; the comp2 CAC and CAB blocks use the
// constants and enthalpies of their own sites.
TEST_F(ThermoReport, PairBlocksUseTheirOwnEnthalpyAndFreeEnergy) {
  ModelScope model(&bHetABC2Site_indep);
  logHetKa = 6.0f;
  // A log ratio of 0 makes both constants equal. HetEnthalpyAB2AB acts as a factor, so 1 keeps the
  // second enthalpy at -7 too.
  logHetKab2Kab = 0.0f;
  HetEnthalpyAB = -7.0f;
  HetEnthalpyAB2AB = 1.0f;
  const std::string t = ThermoReportText("r", 298.15f, true);
  double a[3] = {}, b[3] = {};
  // The leading newline in the search finds the block at the start of a line, and a count of 3
  // proves that each number was read.
  ASSERT_EQ(std::sscanf(t.c_str() + t.find("\ndHab = "), "\ndHab = %lf kcal/Mol,\t T*dSab = %lf kcal/Mol,\t dSab = %lf",
                        &a[0], &a[1], &a[2]), 3);
  ASSERT_EQ(std::sscanf(t.c_str() + t.find("\ndHba = "), "\ndHba = %lf kcal/Mol,\t T*dSba = %lf kcal/Mol,\t dSba = %lf",
                        &b[0], &b[1], &b[2]), 3);
  // Exact equality works because both sides are parsed from printed decimals, so the test compares
  // what the reader sees.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(a[k], b[k]) << k;
  EXPECT_EQ(a[0], -7.0);
}
