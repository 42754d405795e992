// The hetero-association dispatch for the isotherm-type experiments: which data and models are
// refused with which message, the questions that extend two-column data by C = 0 for good, and
// the ITC refusal of an empty syringe.
#include <string>
#include <vector>

#include "../isotherms/iso_fixture.h"
#include "experiments/xperimnt.h"
#include "platform/abandon.h"

namespace {

class EvalHeteroDispatchTest : public IsoTest {
 protected:
  void SetUp() override {
    IsoTest::SetUp();
    hb().setAutoAcknowledge(true);  // "not available" boxes of calculators not built here
  }
  void TearDown() override {
    hb().setAutoAcknowledge(false);
    IsoTest::TearDown();
  }
  CExperiment* Data(EXPERIMENTTYPE type, int ncomp) {
    CExperiment* x = Make(ncomp, {DataSet{{1e-6, 2e-6, 0}, {2e-6, 2e-6, 0}}});
    x->ExperimentType = type;
    return x;
  }
  // Runs the dispatch; a calculator that abandons the command counts as having been reached.
  bool Run(CExperiment* x, bool* reached = nullptr) {
    const int before = Boxes("NOT AVAILABLE");
    bool done = false;
    try {
      done = x->RunHeteroAssociation(nullptr);
    } catch (const plat::CommandAbandoned&) {
      done = true;
    }
    if (reached) *reached = Boxes("NOT AVAILABLE") > before || done;
    return done;
  }
  // Empties the transcript and the answers; OK boxes stay acknowledged.
  static void Clear() {
    hb().clear();
    hb().setAutoAcknowledge(true);
  }
  static int Boxes(const std::string& part) {
    int n = 0;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox" && (e.text.find(part) != std::string::npos ||
                                     e.caption.find(part) != std::string::npos))
        ++n;
    return n;
  }
};

// Refusals by data kind, model and number of concentration columns: each names the experiment
// and ends the evaluation.
TEST_F(EvalHeteroDispatchTest, RefusalsNameTheExperiment) {
  struct Case {
    EXPERIMENTTYPE type;
    int ncomp;
    bool* flag;
    const char* message;
  };
  const Case cases[] = {
      {ANISOTROPY, 2, &bHetABC_comp,
       "this heterogeneous association model is not implemented yet for ANISOTROPY data #1"},
      {SPECTROSCOPY, 2, &bHetABCTriple,
       "this heterogeneous association model is not implemented yet for SPECTROSCOPY data #1"},
      {SPRSOLCOMP, 2, &bHetABC2Site_comp2,
       "this heterogeneous association model is not implemented yet for SPR competition data #1"},
      {SURFBIND, 3, &bHetABC2Site_compMACRO, "isotherm #1 incompatible with association model"},
      {SURFBIND, 2, &bHetABTrimer, "isotherm #1 incompatible with association model"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ModelScope model(c.flag);
    CExperiment* x = Data(c.type, c.ncomp);
    Clear();
    EXPECT_FALSE(Run(x));
    EXPECT_EQ(Boxes(c.message), 1);
    EXPECT_EQ(Boxes("NOT AVAILABLE"), 0);
  }
}

// An SPR competition experiment of two columns under a model that needs C: Yes appends a zero C
// column for good and computes; the next evaluation asks nothing.
TEST_F(EvalHeteroDispatchTest, TwoColumnsExtendedByZeroCOnce) {
  ModelScope model(&bHetABC2Site_comp);
  CExperiment* x = Data(SPRSOLCOMP, 2);
  x->ppCCData[1][1] = 5.0f;  // whatever stood there goes
  hb().expectMessageBox("SPR competition data #1: model requires 3 components", plat::IDYES);
  bool reached = false;
  Run(x, &reached);
  EXPECT_TRUE(reached);
  EXPECT_EQ(x->PCIsoNComp, 3);
  EXPECT_TRUE(x->bAllComponentCZero);
  EXPECT_EQ(x->ppCCData[1][1], 0.0f);
  Run(x, &reached);
  EXPECT_TRUE(reached);
  EXPECT_EQ(Boxes("model requires 3 components"), 1);
}

// The questions answered No: spectroscopy ends the evaluation, surface binding goes on without
// a signal (the fit stays as the frame left it and the baseline follows).
TEST_F(EvalHeteroDispatchTest, QuestionsAnsweredNo) {
  {
    ModelScope model(&bHetABC2Site_compMACRO);
    CExperiment* x = Data(SPECTROSCOPY, 2);
    hb().expectMessageBox("SPECTROSCOPY data #1: model requires 3 components", plat::IDNO);
    EXPECT_FALSE(Run(x));
    EXPECT_EQ(x->PCIsoNComp, 2);
  }
  {
    ModelScope model(&bHetABC2Site_compMACRO);
    CExperiment* x = Data(SURFBIND, 2);
    Clear();
    hb().expectMessageBox("SPR data #1: model requires 3 components", plat::IDNO);
    EXPECT_TRUE(Run(x));
    EXPECT_EQ(x->PCIsoNComp, 2);
    EXPECT_EQ(Boxes("NOT AVAILABLE"), 0);
    EXPECT_EQ(x->ppAFit[1][1], -777.0f);
  }
}

// Surface binding puts the amount of immobilised A (its extinction entry) into every data point
// before the table is read.
TEST_F(EvalHeteroDispatchTest, SurfaceBindingTakesTheSurfaceAmountOfA) {
  ModelScope model(&bHetABC);
  CExperiment* x = Data(SURFBIND, 2);
  x->xExtinctionCoeffA = 3.5f;
  bool reached = false;
  Run(x, &reached);
  EXPECT_TRUE(reached);
  EXPECT_EQ(x->ppCAData[1][1], 3.5f);
  EXPECT_EQ(x->ppCAData[1][2], 3.5f);
}

// An ITC experiment with an empty syringe is refused; extinctions of zero for every component
// are questioned first and No ends the evaluation; velocity and unknown kinds go to the reacting
// run, which refuses here.
TEST_F(EvalHeteroDispatchTest, SyringeExtinctionsAndVelocity) {
  ModelScope model(&bHetABC);
  CExperiment* itc = Data(ITC, 2);
  itc->ITCsyringconc = 0;
  Clear();
  EXPECT_FALSE(Run(itc));
  EXPECT_EQ(Boxes("syringe concentration = 0 for ITC #1 not allowed"), 1);

  CExperiment* x = Data(SPECTROSCOPY, 2);
  x->xExtinctionCoeffA = x->xExtinctionCoeffB = 0;
  hb().expectMessageBox("oops - in xp#1 xExtinctionCoeff A and B are zero ... continue?", plat::IDNO);
  EXPECT_FALSE(Run(x));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  {
    ModelScope three(&bHetABCTriple);
    x->xExtinctionCoeffC = 0;
    hb().expectMessageBox("xExtinctionCoeff A and B and C are all zero", plat::IDNO);
    EXPECT_FALSE(Run(x));
  }
  {
    ModelScope quad(&bQuadABCD);
    x->xExtinctionCoeffD = 0;
    hb().expectMessageBox("xExtinctionCoeff A, B, C, and D are all zero", plat::IDNO);
    EXPECT_FALSE(Run(x));
  }
  EXPECT_EQ(hb().pendingAnswers(), 0u);

  CExperiment* other = Data(ELECTROPHORESIS, 2);
  Clear();
  EXPECT_FALSE(Run(other));
  EXPECT_EQ(Boxes("not implemented"), 1);
}

// The isotherm kind goes to the isotherm evaluation, which leaves no A-invisible switch behind.
TEST_F(EvalHeteroDispatchTest, IsothermGoesToTheIsothermEvaluation) {
  ModelScope model(&bHetABC);
  logHetKa = 6;
  CExperiment* x = Make1(2, {2e-6, 3e-6, 0});
  x->bSwIsothermAInvisible = true;
  EXPECT_TRUE(Run(x));
  EXPECT_FALSE(SimSwAInvisible);
  EXPECT_NE(x->ppAFit[1][1], -777.0f);
}

}  // namespace
