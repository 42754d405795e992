// Partial specific volume: the invariant particle rule and the v-bar commands.
#include <gtest/gtest.h>

#include "param_fixture.h"
#include "parameters/globalparams.h"
#include "parameters/vbar.h"

class VbarCommands : public ModelWindowTest {
 protected:
  // The answers of Fit VBAR20 with a density contrast: the typed s band, then the alternative
  // v-bar 0.76 used and fitted outside it.
  void QueueFitVBar(std::initializer_list<const char*> band) {
    hb().expectMessageBox("SET VBAR20", plat::IDOK);
    for (const char* t : band) hb().expectInput("FIT VBAR20", t);
    hb().expectMessageBox("FIT VBAR20", plat::IDYES);  // change the outside rule
    hb().expectMessageBox("FIT VBAR20", plat::IDYES);  // use the alternative
    hb().expectInput("FIT VBAR20", "0.76");
    hb().expectMessageBox("FIT VBAR20", plat::IDYES);  // fit it
  }
};

TEST_F(VbarCommands, InvariantParticleBandIsInclusiveAndAlternativeOutside) {
  CExperiment* e = Add(1, SEDVELOCITY);
  e->VBAR = 0.70f;
  VBAR20 = 0.73f;
  VBAR20alt = 0.75f;
  fVaryVBARSmin = 0.0f;
  fVaryVBARSmax = 100.0f;
  bInvariantParticleVBARoverwrite = true;
  EXPECT_EQ(e->GetCurrentVBAR(5.0f), 0.70f) << "not a hybrid model";
  W().CmMixContiDisc();
  bInvariantParticleVBARoverwrite = true;  // the selection cleared it
  EXPECT_EQ(e->GetCurrentVBAR(5.0f), 0.73f);
  EXPECT_EQ(e->GetCurrentVBAR(100.0f), 0.73f);
  EXPECT_EQ(e->GetCurrentVBAR(150.0f), 0.70f);
  bUseVBAR20alt = true;
  EXPECT_EQ(e->GetCurrentVBAR(150.0f), 0.75f);
  bInvariantParticleVBARoverwrite = false;
  EXPECT_EQ(e->GetCurrentVBAR(5.0f), 0.70f);
}

TEST_F(VbarCommands, FitNeedsDensityContrastAndTurningOffClearsTheAlternative) {
  Add(1, SEDVELOCITY)->fBufferDensity = 0.99823f;
  Add(2, SEDVELOCITY)->fBufferDensity = 0.99823f + 1e-9f;
  ppAllExperiments[1]->bIsActive = ppAllExperiments[2]->bIsActive = true;
  W().CmGlobalMixContiDisc();
  hb().expectMessageBox("FIT VBAR", plat::IDOK);
  W().CmFitVBar();
  EXPECT_FALSE(bVaryVBAR);
  EXPECT_NE(hb().transcript().back().text.find("no density contrast"), std::string::npos);

  ppAllExperiments[2]->fBufferDensity = 1.1f;
  QueueFitVBar({"2", "20"});
  W().CmFitVBar();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_TRUE(bVaryVBAR && bInvariantParticleVBARoverwrite && bUseVBAR20alt && bVaryVBAR20alt);
  EXPECT_EQ(fVaryVBARSmin, 2.0f);
  EXPECT_EQ(fVaryVBARSmax, 20.0f);
  EXPECT_EQ(VBAR20alt, 0.76f);
  EXPECT_TRUE(M().find(526)->checked);
  W().CmFitVBar();
  EXPECT_FALSE(bVaryVBAR || bUseVBAR20alt || bVaryVBAR20alt);
  EXPECT_FALSE(M().find(526)->checked);
}

// The s band is a pair of signed limits: an upper end not above the lower one, or beyond any s,
// is asked again with the reason; a band starting below 0 (flotation) is taken.
TEST_F(VbarCommands, AnSBandEndingBelowItsStartIsAskedAgainAndASignedStartTaken) {
  Add(1, SEDVELOCITY)->fBufferDensity = 0.99823f;
  Add(2, SEDVELOCITY)->fBufferDensity = 1.1f;
  ppAllExperiments[1]->bIsActive = ppAllExperiments[2]->bIsActive = true;
  W().CmGlobalMixContiDisc();
  QueueFitVBar({"-3", "-5", "-3", "1e30", "20"});
  W().CmFitVBar();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(fVaryVBARSmin, -3.0f);
  EXPECT_EQ(fVaryVBARSmax, 20.0f);
  std::vector<std::string> asked;
  for (const auto& e : hb().transcript())
    if (e.kind == "input") asked.push_back(e.text);
  ASSERT_EQ(asked.size(), 6u);
  EXPECT_EQ(asked[2].rfind("\"-5\" refused: ", 0), 0u) << asked[2];
  EXPECT_NE(asked[2].find("must be above -3 and at most 100000"), std::string::npos) << asked[2];
  EXPECT_NE(asked[3].find("must be above -3 and at most 100000"), std::string::npos) << asked[3];
  EXPECT_EQ(asked[4].rfind("\"1e30\" refused: ", 0), 0u) << asked[4];
}

TEST_F(VbarCommands, EnterVbarUnderAnInteractionModelAsksOnlyTheValue) {
  Add(1, SEDVELOCITY)->VBAR = 0.71f;
  W().CmHetABC();
  hb().expectInput("MACROMOLECULAR PARAMETERS at 20C", "0.72");
  W().CmEnterVBar();
  EXPECT_EQ(VBAR20, 0.72f);
  EXPECT_EQ(Count("input"), 1);
  auto t = hb().transcript();
  EXPECT_NE(t.back().text.find("in xp1 vbar = 0.710"), std::string::npos) << t.back().text;
}

TEST_F(VbarCommands, AVbarOfZeroOrAboveFiveIsAskedAgainAndTheValueBesideItTaken) {
  Add(1, SEDVELOCITY)->VBAR = 0.71f;
  W().CmHetABC();
  hb().expectInput("MACROMOLECULAR PARAMETERS at 20C", "0");
  hb().expectInput("MACROMOLECULAR PARAMETERS at 20C", "5.5");
  hb().expectInput("MACROMOLECULAR PARAMETERS at 20C", "5");
  W().CmEnterVBar();
  EXPECT_EQ(VBAR20, 5.0f);
  ASSERT_EQ(Count("input"), 3);
  auto t = hb().transcript();
  EXPECT_NE(t.back().text.find("partial specific volume must be from 0.01 to 5"),
            std::string::npos)
      << t.back().text;
}

TEST_F(VbarCommands, CompressibilityTogglesAndTakesAUserValue) {
  hb().expectMessageBox("Solvent Compressibility", plat::IDNO);
  hb().expectInput("Solvent Compressibility", "5");
  hb().expectInput("Solvent Compressibility", "30000");
  W().CmCompressibility();
  EXPECT_TRUE(bWithCompressibility);
  EXPECT_NEAR(COMPRESSIBILITY, 5e-4f, 1e-9f);
  EXPECT_EQ(CompressLimit, 30000.0f);
  W().CmCompressibility();
  EXPECT_FALSE(bWithCompressibility);
}

// A Cancel at any of its prompts leaves the compressibility off with the values it had; the
// prompts answered switch it on (above).
TEST_F(VbarCommands, CompressibilityCancelledAtAnyPromptStaysOffAsItWas) {
  struct Case {
    const char* what;
    int water;              // the answer to "water compressibility?"
    const char* value;      // the compressibility typed, nullptr: cancelled (after No)
    bool rpmCancelled;
  };
  const Case cases[] = {{"water, speed cancelled", plat::IDYES, nullptr, true},
                        {"value cancelled", plat::IDNO, nullptr, false},
                        {"value typed, speed cancelled", plat::IDNO, "5", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bWithCompressibility = false;
    COMPRESSIBILITY = 3e-4f;
    CompressLimit = 45000.0f;
    hb().expectMessageBox("Solvent Compressibility", c.water);
    if (c.water == plat::IDNO) {
      if (c.value)
        hb().expectInput("Solvent Compressibility", c.value);
      else
        hb().expectInputCancel("Solvent Compressibility");
    }
    if (c.rpmCancelled) hb().expectInputCancel("Solvent Compressibility");
    W().CmCompressibility();
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_FALSE(bWithCompressibility);
    EXPECT_EQ(COMPRESSIBILITY, 3e-4f);
    EXPECT_EQ(CompressLimit, 45000.0f);
  }
}
