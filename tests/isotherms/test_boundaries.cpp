// Reaction-boundary isotherms: closed-form boundaries of A + B, flux conservation, the
// Gilbert-Jenkins construction against the effective particle theory, refusals and path files.
#include <filesystem>
#include <fstream>

#include "iso_fixture.h"
#include "platform/sys/files.h"

namespace {

class IsothermModelBoundary : public IsoTest {
 protected:
  void SetUp() override {
    IsoTest::SetUp();
    logHetKa = 6.0f;
    SHetA = 3.0f;
    SHetB = 5.0f;
    SHetAB = 7.0f;
    SHetAB2AB = 1.0f;
  }
  ModelScope model_{&bHetABC};
};

struct Boundaries {
  double sslow, sfast, aslow, afast;
};

Boundaries PP(double a, double b) {
  Boundaries r{};
  CalculatePP_ABC(3, 5, 7, 1e6, 1, 1, a, b, &r.sslow, &r.sfast, &r.aslow, &r.afast);
  return r;
}
Boundaries GJ(double a, double b) {
  Boundaries r{};
  CalculateGilbertABC(3, 5, 7, 1e6, 1, 1, a, b, &r.sslow, &r.sfast, &r.aslow, &r.afast);
  return r;
}

// sA 3, sB 5, sAB 7 S, K 1e6, A 1 µM: with B 5 µM free B forms the slow boundary; with B 1 µM
// free A does. Slow + fast is all the signal; Gilbert-Jenkins agrees.
TEST_F(IsothermModelBoundary, ClosedFormBoundariesOfAPlusB) {
  struct Case {
    double b, sslow, sfast, aslow, afast;
  } cases[] = {{5e-6, 5.0, 6.229670, 3.686774e-6, 2.313226e-6},
               {1e-6, 3.0, 5.763932, 4.472136e-7, 2e-6 - 4.472136e-7}};
  for (const Case& c : cases) {
    const Boundaries p = PP(1e-6, c.b);
    EXPECT_EQ(p.sslow, c.sslow);
    EXPECT_NEAR(p.sfast, c.sfast, 1e-6);
    EXPECT_NEAR(p.aslow, c.aslow, 1e-12);
    EXPECT_NEAR(p.afast, c.afast, 1e-12);
    EXPECT_NEAR(p.aslow + p.afast, 1e-6 + c.b, 1e-15);
    const Boundaries g = GJ(1e-6, c.b);
    EXPECT_EQ(g.sslow, c.sslow);
    EXPECT_NEAR(g.aslow, c.aslow, 0.01 * c.aslow);
    EXPECT_NEAR(g.afast, c.afast, 0.01 * c.afast);
    EXPECT_NEAR(g.sfast, c.sfast, 0.001 * c.sfast);
  }
}

// The isotherm routines through the adapters: s mode, populations (slow set 1, fast set 2),
// and incompetent B joining the reaction boundary when free A forms the slow one.
TEST_F(IsothermModelBoundary, SModeAndPopulationsThroughTheAdapters) {
  CExperiment* s = Make(2, {DataSet{{1e-6, 5e-6, 0}, {1e-6, 1e-6, 0}}});
  GilbertSwIsothermCalculateABC(s);
  EXPECT_NEAR(s->ppAFit[1][1], 6.229670, 1e-5);
  EXPECT_NEAR(s->ppAFit[1][2], 5.763932, 1e-5);
  const DataSet p{{1e-6, 5e-6, 0}};
  CExperiment* pop = Make(2, {p, p, p}, GILBERTPOPISO);
  GilbertPopIsothermCalculateABC(pop);
  EXPECT_NEAR(pop->ppAFit[1][1], 3.686774e-6, 1e-11);
  EXPECT_NEAR(pop->ppAFit[2][1], 2.313226e-6, 1e-11);
  EXPECT_EQ(pop->ppAFit[3][1], 0.0f);

  IncompetentFractB = 0.1f;
  CExperiment* inc = Make1(2, {1e-6, 1e-6, 0});
  GilbertSwIsothermCalculateABC(inc);
  const Boundaries r = PP(1e-6, 0.9e-6);
  ASSERT_EQ(r.sslow, 3.0);
  const double gB = 0.1e-6;
  EXPECT_NEAR(inc->ppAFit[1][1], (r.afast * r.sfast + gB * 5) / (r.afast + gB), 1e-5);
}

// One component alone forms one boundary of its own s-value, as a signal; no material: 0.
TEST_F(IsothermModelBoundary, OneComponentAloneAndNoMaterial) {
  CExperiment* s = Make(2, {DataSet{{0, 2e-6, 0}, {2e-6, 0, 0}, {0, 0, 0}}});
  s->xExtinctionCoeffA = 2.0f;
  GilbertSwIsothermCalculateABC(s);
  EXPECT_NEAR(s->ppAFit[1][1], 5.0, 1e-6);
  EXPECT_NEAR(s->ppAFit[1][2], 5.0, 1e-6) << "no fast boundary: its s-value stands";
  EXPECT_EQ(s->ppAFit[1][3], 0.0f);
  const DataSet p{{2e-6, 0, 0}};
  CExperiment* pop = Make(2, {p, p}, GILBERTPOPISO);
  pop->xExtinctionCoeffA = 2.0f;
  GilbertPopIsothermCalculateABC(pop);
  EXPECT_NEAR(pop->ppAFit[1][1], 4e-6, 1e-12) << "signal, not mol/L";
  EXPECT_EQ(pop->ppAFit[2][1], 0.0f);
}

// A complex slower than the faster free component: the theory refuses; every such point stores
// 0 and the message shows once per call (and is counted inside fits).
TEST_F(IsothermModelBoundary, RefusalShownOncePerCallAndCountedInFits) {
  SHetAB = 4.0f;
  CExperiment* s = Make(2, {DataSet{{1e-6, 5e-6, 0}, {1e-6, 1e-6, 0}, {0, 1e-6, 0}}});
  hb().expectMessageBox("wrong order of velocities in EPT_ABC", plat::IDOK);
  GilbertSwIsothermCalculateABC(s);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(s->ppAFit[1][1], 0.0f);
  EXPECT_EQ(s->ppAFit[1][2], 0.0f);
  EXPECT_NEAR(s->ppAFit[1][3], 5.0, 1e-6);
  bInOptimization = true;
  for (int k = 0; k < 3; ++k) GilbertSwIsothermCalculateABC(s);
  EXPECT_EQ(EPTErrorCount, 3);
}

// The site-isomer variants need sAB = sBA; the macroscopic competition model has no such
// ratio and always evaluates, like its population twin.
TEST_F(IsothermModelBoundary, IndistinguishableSitesGuard) {
  ModelScope model(&bHetABC2Site_indep);
  SHetABB = 9.0f;
  SHetAB2AB = 1.2f;
  CExperiment* s = Make1(2, {1e-6, 5e-6, 0});
  GilbertSwIsothermCalculateABC2Site_indepINDISTING(s);
  EXPECT_EQ(s->ppAFit[1][1], -777.0f);
  GilbertSwIsothermCalculateABC2Site_compMACROAllCZero(s);
  EXPECT_GT(s->ppAFit[1][1], 5.0f);
  SHetAB2AB = 1.0f;
  s->ppAFit[1][1] = -777.0f;
  GilbertSwIsothermCalculateABC2Site_indepINDISTING(s);
  EXPECT_GT(s->ppAFit[1][1], 5.0f);
}

// Two-site Gilbert-Jenkins against the theory, and the trimer through its adapter.
TEST_F(IsothermModelBoundary, TwoSiteConstructionAgreesWithTheTheory) {
  Boundaries p{}, g{};
  const double K1 = 1e6, K2 = 0.25e6;
  CalculatePP_ABC2Site(3, 5, 7, 9, K1, K2, 1, 1, 1e-6, 5e-6, &p.sslow, &p.sfast, &p.aslow, &p.afast);
  CalculateGilbertABC2Site(3, 5, 7, 9, K1, K2, 1, 1, 1e-6, 5e-6, &g.sslow, &g.sfast, &g.aslow,
                           &g.afast);
  EXPECT_EQ(g.sslow, p.sslow);
  EXPECT_NEAR(g.sfast, p.sfast, 0.001 * p.sfast);
  EXPECT_NEAR(g.afast, p.afast, 0.01 * p.afast);
  EXPECT_NEAR(p.aslow + p.afast, 6e-6, 1e-15);

  logKa2Ka1ratiotrimer = logKa3Ka1ratio = 0.0f;
  SHetABB = 9.0f;
  SHetABBB = 11.0f;
  CExperiment* t = Make1(2, {1e-6, 8e-6, 0});
  GilbertSwIsothermCalculateABTrimer(t);
  Boundaries r{};
  CalculatePP_ABTrimer(3, 5, 7, 9, 11, 1e6, 1e6, 1e6, 1, 1, 1e-6, 8e-6, &r.sslow, &r.sfast,
                       &r.aslow, &r.afast);
  EXPECT_NEAR(t->ppAFit[1][1], r.sfast, 1e-5);
}

// Gilbert-Jenkins isotherms under bIntermediateSpeciesOutput: path files of the last data set,
// none for the dense curve; with velA < velB the roles swap.
TEST_F(IsothermModelBoundary, GilbertPathFilesOfTheLastDataSet) {
  bPseudoParticleIsotherm = false;
  const bool keep = bIntermediateSpeciesOutput;
  bIntermediateSpeciesOutput = true;
  namespace fs = std::filesystem;
  const std::string dir = plat::WorkFolder();
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("Gilbert", 0) == 0) fs::remove(e.path());
  const DataSet a{{1e-6, 5e-6, 0}, {1e-6, 1e-6, 0}}, b{{2e-6, 5e-6, 0}, {1e-6, 3e-6, 0}};
  CExperiment* s = Make(2, {a, b});
  GilbertSwIsothermCalculateABC(s);
  EXPECT_NEAR(s->ppAFit[1][1], 6.229670, 0.01);
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir))
    files += e.path().filename().string().rfind("Gilbert", 0) == 0;
  EXPECT_EQ(files, 6);
  std::string text;
  ASSERT_TRUE(plat::ReadFile(dir + "Gilbert_B_2.dat", text));
  std::vector<std::string> lines;
  plat::SplitLines(text, lines);
  ASSERT_GT(lines.size(), 3u);
  // The last line: the slow component b's s-value and its plateau (free A here: a = B).
  EXPECT_EQ(lines.back().substr(0, 8), "3.000000");
  EXPECT_FALSE(bGilbertOutputToDisk);
  bIntermediateSpeciesOutput = keep;
}

// Degenerate constructions stay finite: a complex as fast as the faster free component (the
// characteristic's leading term vanishes) and a path whose velocity does not change.
TEST_F(IsothermModelBoundary, DegenerateConstructionsStayFinite) {
  Boundaries r{};
  CalculateGilbertABC(3, 5, 5, 1e6, 1, 1, 1e-6, 5e-6, &r.sslow, &r.sfast, &r.aslow, &r.afast);
  for (double v : {r.sslow, r.sfast, r.aslow, r.afast}) EXPECT_TRUE(std::isfinite(v));
  EXPECT_NEAR(r.aslow + r.afast, 6e-6, 1e-8);
  CalculateGilbertABC(5, 5, 5, 1e6, 1, 1, 1e-6, 5e-6, &r.sslow, &r.sfast, &r.aslow, &r.afast);
  EXPECT_NEAR(r.sfast, 5.0, 1e-9) << "everything sediments alike";
}

// A path file that cannot be written is reported on the error stream; the results stand.
TEST_F(IsothermModelBoundary, UnwritablePathFilesLeaveTheResults) {
  bPseudoParticleIsotherm = false;
  const bool keep = bIntermediateSpeciesOutput;
  bIntermediateSpeciesOutput = true;
  const std::string work = plat::WorkFolder();
  plat::SetWorkFolder(work + "no/such/folder/");
  CExperiment* s = Make1(2, {1e-6, 5e-6, 0});
  testing::internal::CaptureStderr();
  GilbertSwIsothermCalculateABC(s);
  const std::string err = testing::internal::GetCapturedStderr();
  plat::SetWorkFolder(work);
  bIntermediateSpeciesOutput = keep;
  EXPECT_NE(err.find("Attention: could not open " + work + "no/such/folder/Gilbert_1.dat"),
            std::string::npos)
      << err;
  EXPECT_NEAR(s->ppAFit[1][1], 6.229670, 0.01);
}

}  // namespace
