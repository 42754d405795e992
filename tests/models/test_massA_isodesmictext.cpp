/*
 * Sets the shared isodesmic constants and non-ideality flags, calls the text builders, and
 * compares the wording and rounded numbers they produce with literal strings. The builders take
 * the constants from globals instead of arguments, so the fixture puts those globals back after
 * each test. A case that changes nothing thus works with a first-step constant of 1e5 per molar
 * and a log ratio of 0. The last case also uses the shared experiment collection, which supplies
 * the temperature.
 */
#include <gtest/gtest.h>

#include <string>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "evaluation/isodesmicxp.h"
#include "models/isodesmictext.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"

namespace {

struct IsodesmicText : ::testing::Test {
  void TearDown() override {
    IsodeFirstStepN = 2;
    IsodeAddN = 1;
    logIsodeKStep1 = 5.0f;
    logIsodeKStep2 = 0.0f;
    bWithEqNonIdeality = false;
    bNonidealSelfAssoc = false;
  }
};

}  // namespace

TEST_F(IsodesmicText, ThermodynamicSummaryAtTwentyDegrees) {
  // The builder appends, so text already in the string has to survive in front of the summary.
  std::string text = "previous\n";
  IsodesAppendThermoText(text, 293.15);
  // ΔG = −RT ln K with R = 0.0019872156 kcal/(mol K), K = 1e5 M⁻¹: −6.707 kcal/mol.
  EXPECT_EQ(text,
            "previous\n"
            "step 1: 1 - 2 oligomerization, then isodesmic addition of 1\n"
            "first step Ka12 = 1.000e+05 M^-1, (Kd12 = 1.000e-05 M)\t deltaG12 = -6.707 kcal/Mol\n"
            "isodesmic: Kiso = 1.000e+05 M^-1 (Kdiso = 1.000e-05 M),\t deltaGiso = -6.707 kcal/Mol\n");
}

TEST_F(IsodesmicText, OtherIncrementIsIndistinguishableFromOligomerFormation) {
  IsodeFirstStepN = 3;
  IsodeAddN = 2;
  // With an increment of 2 this value is the log of the product, not of a ratio: 8.0 gives a total
  // of 1e8, and -RT ln 1e8 at 293.15 K is -10.731 kcal/mol.
  logIsodeKStep2 = 8.0f;
  std::string text;
  IsodesAppendThermoText(text, 293.15);
  EXPECT_NE(text.find("isodesmic constants indistinguishable from oligomer formation 1-2: total "
                      "K12*Kiso = 1.000e+08 M^-1,\t deltaG12 + deltaGiso = -10.731 kcal/Mol\n"),
            std::string::npos)
      << text;
  std::string s1, s2;
  IsodesDisplayTexts(s1, s2, false);
  EXPECT_EQ(s1, "n = 3, log10(Ka1n) = 5.000, iso increment m = 2, log10(Ki*K1m) = 8.000 "
                "[Kd1n = 3162.278 uM, Kdiso = 0.000 uM]");  // Kd1 = (1e5)^(−1/2) M
  EXPECT_EQ(s2, "M(1) = 30000");
}

TEST_F(IsodesmicText, DisplayLinesByNonIdealityOption) {
  std::string s1, s2;
  bWithEqNonIdeality = true;
  EqSecondVirialB = 1.5f;
  IsodesDisplayTexts(s1, s2, true);
  EXPECT_EQ(s1, "n = 2, log10(Ka1n) = 5.000, iso increment m = 1, log10(Kdiso/Kd1n) = 0.000, "
                "B [ml/g] = 1.50");
  EXPECT_EQ(s2, "M(1) = 30000, s(1) = 1.00, s(2) = 2.00, exponent = 0.667");
  bWithEqNonIdeality = false;
  bNonidealSelfAssoc = true;
  // The strings still hold the previous lines; an exact match shows that this call replaces them.
  IsodesDisplayTexts(s1, s2, false);
  EXPECT_EQ(s1, "n = 2, log10(Ka1n) = 5.000, iso increment m = 1, log10(Kdiso/Kd1n) = 0.000, "
                "log10(ks) = -2.046 [Kd1n = 10.000 uM, Kdiso = 10.000 uM]");
  // TearDown does not touch this global, so the test clears it itself.
  EqSecondVirialB = 0.0f;
}

TEST_F(IsodesmicText, ReportTemperatureComesFromTheFirstExperiment) {
  AllocateExperimentArray();
  RemoveAllData();
  std::string empty;
  GetIsodesmicInfoThermoText(empty);
  EXPECT_NE(empty.find("deltaG12 = -6.707"), std::string::npos);  // 20 °C
  CExperiment* x = new CExperiment;
  x->fAverageTemperature = 4.0f;
  ppAllExperiments[1] = x;
  x->iExperimentNumber = 1;
  std::string cold;
  GetIsodesmicInfoThermoText(cold);
  // −R·277.15 K·ln 1e5 = −6.341 kcal/mol
  EXPECT_NE(cold.find("deltaG12 = -6.341"), std::string::npos) << cold;
  RemoveAllData();
}
