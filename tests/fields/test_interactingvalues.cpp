// Values typed into the interacting models' dialogs, through the whole program on the example:
// ordinary ones (weak binding, a steep self-association, D = 0) run to a model without a box,
// values no particle or solution has are refused naming the field, and a value that is possible
// but makes a boundary no grid follows ends in a box that names the model's values.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fields/examplesweep.h"
#include "fields/numbersweep.h"
#include "kinetics/sedkinetix.h"
#include "legacysolvers/modievol.h"
#include "parameters/lammsettings.h"

namespace {

class InteractingValues : public ExampleSweepTest {
 protected:
  struct Outcome {
    int rc = 0;
    std::string boxes;      // every message box, one a line: caption: text
    std::vector<float> fit;  // the model of experiment 1, every scan after the other
  };

  // Chooses the model by its command (and the commands `then`), types `fields` into its dialog
  // (`dialog`), then Global Run. A refused dialog is cancelled.
  Outcome Run(int command, int dialog, const std::string& fields, const std::string& then = "",
              bool threeScans = false) {
    FreshWithExample();
    if (threeScans) CutToThreeScans();
    const std::string d = std::to_string(dialog);
    const std::string script = "dialog 306\nautoack on\ncommand " + std::to_string(command) + "\n" + then + "dialog " +
                               d + " " + fields + "\ncommand 212\ncommand 213\n";
    numbersweep::hb().setTranscriptSink([&d](const plat::headless::Event& ev) {
      if (ev.kind == "messagebox" && ev.caption == "Input Error") numbersweep::hb().expectDialog(d, {}, {plat::IDCANCEL});
    });
    std::ostringstream out, err;
    Outcome o;
    o.rc = plat::script::RunScript(script, "values", {dir_ + "example/twospecies.talvorn"}, out, err);
    numbersweep::hb().setTranscriptSink({});
    for (const auto& e : numbersweep::hb().transcript())
      if (e.kind == "messagebox" && e.text.find("mass balance constraint") == std::string::npos &&
          e.text.find("still need to test") == std::string::npos)
        o.boxes += e.caption + ": " + e.text + "\n";
    if (CExperiment* x = ppAllExperiments ? ppAllExperiments[1] : nullptr)
      for (int k = 1; k <= x->NFILES; ++k)
        for (int i = 1; i <= x->NDAT[k]; ++i) o.fit.push_back(x->ppAFit[k][i]);
    return o;
  }

  // The run ended without a box with a finite model that has a boundary (the last scan rises
  // from the meniscus side to the plateau).
  static void ExpectModel(const Outcome& o) {
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.boxes, "");
    ASSERT_FALSE(o.fit.empty());
    for (float v : o.fit) ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(o.fit.back(), o.fit[o.fit.size() - 150] + 0.05f) << "no boundary in the last scan";
  }
};

// A + B with log K 0 or -1 at 1 uM: Ka cB is at most 1e-6, so by mass action the complex is a
// millionth of the material and the model is that of A and B sedimenting apart (log K -20).
TEST_F(InteractingValues, WeakBindingOfAPlusBRunsToTheModelOfUnboundSpecies) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const Outcome apart = Run(267, 314, "428=-20");
  ExpectModel(apart);
  for (const char* logK : {"0", "-1"}) {
    SCOPED_TRACE(logK);
    const Outcome o = Run(267, 314, std::string("428=") + logK);
    ExpectModel(o);
    ASSERT_EQ(o.fit.size(), apart.fit.size());
    double worst = 0;
    for (std::size_t i = 0; i < o.fit.size(); ++i) worst = std::fmax(worst, std::fabs(o.fit[i] - apart.fit[i]));
    EXPECT_LT(worst, 1e-4) << "the largest difference from the unbound model";
  }
  // An incompetent fraction of 0 is the fully competent material the dialog opens with.
  ExpectModel(Run(267, 314, "414=0 419=0"));
}

// The isodesmic model at an ordinary concentration (100 uM) or with additions binding ten times
// more strongly than the first step (L = -1): its boundary sharpens beyond the set grid, which
// the run refines itself, and the set grid is what the next run starts from.
TEST_F(InteractingValues, ASteepIsodesmicBoundaryRunsOnARefinedGridAndKeepsTheSetOne) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  for (const char* fields : {"405=100", "412=-1"}) {
    SCOPED_TRACE(fields);
    const int set = nGridSize;
    ExpectModel(Run(563, 565, fields));
    EXPECT_EQ(nGridSize, set);
  }
}

// Additions binding a hundred times more strongly than the first step (L = -2) at 1 uM: a
// polymer ten times above its critical concentration, whose boundary no grid of the refinements
// resolves. Each refinement is given up once its pace shows it cannot reach the last scan, so the
// box naming the model's values comes after a few million node-steps, not the 8e7 of running the
// finest grid to its step limit.
TEST_F(InteractingValues, ABoundaryNoRefinedGridResolvesEndsPromptlyInTheBoxNamingTheModelsValues) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const int set = nGridSize;
  MDNodeSteps = 0;
  const Outcome o = Run(563, 565, "412=-2");
  EXPECT_NE(o.boxes.find("DISCRETIZATION ERROR: change grid size"), std::string::npos) << o.boxes;
  EXPECT_NE(o.boxes.find("L = log10(Kdi/Kd1n) -2"), std::string::npos) << o.boxes;
  // A polymer's boundary depends on how far the loading is above its critical concentration.
  EXPECT_NE(o.boxes.find("\nand the loading concentrations of experiment #1: total ca 1 uM"), std::string::npos)
      << o.boxes;
  EXPECT_LT(MDNodeSteps, 20'000'000) << "grid nodes x steps of the run and its refinements";
  EXPECT_EQ(nGridSize, set);
}

// Refused naming the field beside the value next to it that runs.
TEST_F(InteractingValues, ValuesNoParticleHasAreRefusedNamingTheFieldBesideOnesThatRun) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::string dAndS = "command 217\n";  // Species Analysis with D in place of M
  const struct {
    int command, dialog;
    const char* fields;
    const char* refusal;  // empty: runs
    std::string then;
  } cases[] = {
      {267, 314, "406=1e30", "Ma: 1e+30 must be from 1 to 1e+12 g/mol"},
      {267, 314, "406=1e6", ""},
      {563, 565, "437=0", "scale exponent [log(sx/s2)/log x]: 0 must be above 0 and at most 1"},
      {563, 565, "437=1e30", "scale exponent [log(sx/s2)/log x]: 1e+30 must be above 0 and at most 1"},
      {563, 565, "437=1", ""},
      {563, 565, "421=0", "s(1): 0 must be from -100000 to 100000 S and not 0"},
      {563, 565, "421=0.1", ""},
      {563, 565, "405=1e30", "c(xp1) (uM): 1e+30 must be from 0 to 10000000"},
      // The incompetent oligomer is the isodesmic series' oligomer of its size, s(n) (x/n)^e: a
      // size whose s lies beyond the s any field takes is refused naming the size; one just
      // within sediments away before the first scan and runs.
      {563, 565, "414=0.1 419=2147483647",
       "incompetent n: 2147483647 makes an oligomer of s 2.09686e+06 S (s (n) 2 S, oligomer n 2, scale exponent "
       "[log(sx/s2)/log x] 0.66666), beyond the largest s of 100000 S"},
      {563, 565, "414=0.1 419=20000000", ""},
      // Loading concentrations in uM (or the ratio B/A) beyond 10 M.
      {267, 314, "405=1e30", "concentration of A (experiment 1): 1e+30 must be from 0 to 10000000"},
      {267, 314, "412=1e30", "concentration of B or molar ratio B/A: 1e+30 must be from 0 to 10000000"},
      {267, 314, "405=3 412=0.5", ""},
      // Experiment 1's extinction coefficients, shown here too, take what its own dialog takes
      // for velocity data.
      {197, 321, "407=-1", "ext.coeff. (xp1): -1 must be from 0 to 1e+12"},
      {197, 321, "407=40000", ""},
      {267, 314, "407=-1", "extico a: -1 must be from 0 to 1e+12"},
      {267, 314, "426=1e30", "extico b: 1e+30 must be from 0 to 1e+12"},
      {267, 314, "407=0 426=40000", ""},
      // D in 1e-7 cm^2/s beyond 1e-3 cm^2/s; D = 0 is the model without diffusion.
      {198, 400, "406=1e30", "Species 1 D: 1e+30 must be from 0 to 10000 (1e-7 cm^2/s)", dAndS},
      {198, 400, "413=-1", "Species 2 D: -1 must be from 0 to 10000 (1e-7 cm^2/s)", dAndS},
      {198, 400, "406=0", "", dAndS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    const Outcome o = Run(c.command, c.dialog, c.fields, c.then);
    if (*c.refusal)
      EXPECT_EQ(o.boxes, std::string("Input Error: Invalid Entry\n") + c.refusal + "\n");
    else
      ExpectModel(o);
  }
}

// A mass a particle may have but whose diffusion is too slow for the reacting solver's grid:
// the box names the mass as typed, not only the grid, and the loading by its fields.
TEST_F(InteractingValues, ABoundaryNoGridFollowsIsNamedByTheModelsValues) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const Outcome o = Run(267, 314, "406=1e10");
  EXPECT_NE(o.boxes.find("with the model's values log(Ka) 6, Ma 1e+10, Mb 45000"), std::string::npos) << o.boxes;
  // Experiment 1's loading is named by the fields of the model's dialog that show it: B at 10 M
  // beside A at 1 uM ends in the grid's box; at 1 uM it runs.
  const Outcome b = Run(481, 480, "412=10000000");
  EXPECT_NE(b.boxes.find("DISCRETIZATION ERROR: change grid size"), std::string::npos) << b.boxes;
  EXPECT_NE(b.boxes.find("\nand the loading concentrations of experiment #1: total ca 1 uM (concentration of A "
                         "(experiment 1)), total cb 1e+07 uM (concentration of B or molar ratio B/A)"),
            std::string::npos)
      << b.boxes;
  ExpectModel(Run(481, 480, "412=1"));
  // A species of 10 000 S with its D typed (a particle of some 1e9 g/mol) leaves the cell in
  // the first second: it is written as its equilibrium, a pellet at the bottom, without a step
  // and without a box (its steps ended in the discretisation error before).
  const Outcome s = Run(198, 400, "407=10000", "command 217\n");
  EXPECT_EQ(s.rc, 0);
  EXPECT_EQ(s.boxes, "");
  ASSERT_FALSE(s.fit.empty());
  for (float v : s.fit) ASSERT_TRUE(std::isfinite(v));
}

// The largest D a dialog takes, far above any molecule's, still runs: the solver's matrix keeps
// its digits (at 1e20 it became singular, in four boxes naming no field).
TEST_F(InteractingValues, TheLargestDiffusionCoefficientTakenRunsWithoutABox) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const Outcome o = Run(198, 400, "406=10000 413=10000", "command 217\n");
  EXPECT_EQ(o.rc, 0);
  EXPECT_EQ(o.boxes, "");
  ASSERT_FALSE(o.fit.empty());
  for (float v : o.fit) ASSERT_TRUE(std::isfinite(v));
}

// The triple complex A + B + C at its dialog's values on the example cut to its first three
// scans, 1 uM of each component: ABC relaxes some thousand times faster than AB and AC on the
// plateau. The run reaches its last scan without a box and in transport steps, not in steps of
// ABC's relaxation time (measured 289 steps; before, the run ended at t = 106 s after more
// than 1000 steps of 2 ms with "the reacting solver's time steps became too short").
TEST_F(InteractingValues, TheTripleComplexWithFastAndSlowReactionsRunsInTransportSteps) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  FreshWithExample();
  CutToThreeScans();
  const std::string script =
      "dialog 306\nautoack on\ncommand 888\ndialog \"A+B+C <-> AB+C <-> AC+B <-> ABC\" press 1\ncommand 212\n"
      "input 1 match \"total ca\"\ninput 1 match \"total cb\"\ninput 1 match \"total c loaded\"\n"
      "command 515\ncommand 213\n";
  const long long before = KinetixSteps;
  std::ostringstream out, err;
  const int rc = plat::script::RunScript(script, "triple", {dir_ + "example/twospecies.talvorn"}, out, err);
  const long long steps = KinetixSteps - before;
  EXPECT_EQ(rc, 0) << err.str();
  std::string boxes;
  for (const auto& e : numbersweep::hb().transcript())
    if (e.kind == "messagebox" && e.text.find("mass balance constraint") == std::string::npos)
      boxes += e.caption + ": " + e.text + "\n";
  EXPECT_EQ(boxes, "");
  CExperiment* x = ppAllExperiments ? ppAllExperiments[1] : nullptr;
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->NFILES, 3);
  float last = 0;
  for (int i = 1; i <= x->NDAT[3]; ++i) {
    ASSERT_TRUE(std::isfinite(x->ppAFit[3][i]));
    last = std::max(last, x->ppAFit[3][i]);
  }
  EXPECT_GT(last, 0.5f) << "the last scan was computed";
  EXPECT_GT(steps, 0);
  EXPECT_LT(steps, 3000) << "time steps of the run";
}

// A + B + B + B at its dialog's values (first off-rate 0.1/s, so the run follows finite
// rates) on the example cut to three scans, with the second step's off-rate 1e300 times the
// first's (the end of log(k-2/k-1)'s range): a reaction faster than any run resolves runs as at
// the fastest rate the solver follows, and the model is the one the runs approach as the rate
// grows, that of 1e3/s (log 4), within 1e-5 of the signal (measured 1.2e-7, the float's
// rounding). Before, the implicit step halved its substeps to their limit at 1e299/s and the run
// took 14 minutes to end in the discretisation error. A slow second step (log -3) keeps its
// rate: its model differs from the fast one (measured 4.9e-4 of the signal).
TEST_F(InteractingValues, AnOffRateRatioBeyondWhatARunResolvesRunsToTheFastLimit) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const Outcome fast = Run(175, 172, "865=300", "", true);
  ExpectModel(fast);
  const auto worst = [&fast](const Outcome& o) {
    double w = 0;
    for (std::size_t i = 0; i < o.fit.size(); ++i) w = std::fmax(w, std::fabs(o.fit[i] - fast.fit[i]));
    return w;
  };
  const Outcome limit = Run(175, 172, "865=4", "", true);
  ExpectModel(limit);
  ASSERT_EQ(limit.fit.size(), fast.fit.size());
  EXPECT_LT(worst(limit), 1e-5) << "the largest difference from log(k-2/k-1) 4";
  const Outcome slow = Run(175, 172, "865=-3", "", true);
  ExpectModel(slow);
  ASSERT_EQ(slow.fit.size(), fast.fit.size());
  EXPECT_GT(worst(slow), 2e-4) << "the largest difference from log(k-2/k-1) -3";
}

}  // namespace
