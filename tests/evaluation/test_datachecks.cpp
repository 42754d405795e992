// The checks a run makes of a radial scan set before it evaluates it: a fit window whose points
// are no more than the values fitted to them, a cell no scan set fits in, and rows that stand far
// from the course of their scans. Each case beside the sound data one step away, which runs.
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "evalfixture.h"
#include "fitting/paramvector.h"
#include "platform/sys/clocale.h"

namespace {

class DataChecks : public EvalTest {
 protected:
  // A test that floats s and D leaves them held, whatever its checks found.
  void TearDown() override {
    piVarySed[1] = piVaryDiffCoeff[1] = 0;
    EvalTest::TearDown();
  }
  // Six interference scans of 150 rows from 6.0 to 6.894 cm (meniscus 5.95, bottom 6.944), a
  // boundary of 0 to 1 fringe moving out from scan to scan with white noise of `noise`, fit window
  // 6.005 to 6.889 cm, TI and RI noise fitted, one species solved linearly: the example's cell.
  std::unique_ptr<CExperiment> Scans(EXPERIMENTTYPE type = SEDVELOCITY, float noise = 0.005f, float width = 0.02f) {
    auto x = Load(type, Times(6, 600, 300), 150, 6.0f, 0.006f);
    std::mt19937 gen(118);
    std::normal_distribution<float> n(0.0f, noise);
    for (int k = 1; k <= x->NFILES; ++k)
      for (int i = 1; i <= x->NDAT[k]; ++i) {
        const double rb = 6.15 + 0.1 * k;
        x->ppAData[k][i] = static_cast<float>(0.5 * (1 + std::erf((x->ppRData[k][i] - rb) / width))) + n(gen);
      }
    x->FitLeftLim = 6.005f;
    x->FitRightLim = 6.889f;
    x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
    bAutoVaryConc = true;
    Slot(*x, 1);
    CheckXpTypes();
    return x;
  }
};

// A window of one row per scan (a meniscus typed at 6.880 cm, the data ending at 6.894, or a fit
// window typed around one row) holds fewer points than the noise offsets and loading fitted to
// them: refused naming the window, its points and the data's range (it ran to a chi-square of 0).
// The neighbours: the meniscus and window of the cell (148 rows a scan) run; two rows a scan
// without the radial offsets (12 points for a baseline and a loading) run; at sedimentation
// equilibrium the same window is refused as well.
TEST_F(DataChecks, AWindowOfTooFewPointsForItsFittedValuesIsRefused) {
  struct Case {
    const char* what;
    EXPERIMENTTYPE type;
    float meniscus, left, right;
    bool noiseTerms;
    const char* said;  // "" runs
  } cases[] = {
      {"meniscus at the data's end", SEDVELOCITY, 6.880f, 6.005f, 6.889f, true,
       "its fit window, radii 6.885 to 6.889 cm (meniscus 6.88 cm), holds 6 points (at most 1 in a scan) of data "
       "that run from 6 to 6.894 cm: no more than the "},
      {"window around one row", SEDVELOCITY, 5.95f, 6.497f, 6.499f, true, "holds 6 points (at most 1 in a scan)"},
      {"window around two rows", SEDVELOCITY, 5.95f, 6.497f, 6.505f, true, "holds at most 2 rows of a scan"},
      {"window of nine rows", SEDVELOCITY, 5.95f, 6.497f, 6.547f, true, "holds at most 9 rows of a scan"},
      {"window of ten rows", SEDVELOCITY, 5.95f, 6.497f, 6.553f, true, ""},
      {"sedimentation equilibrium, one row", SEDEQUILIBRIUM, 5.95f, 6.497f, 6.499f, true, "holds 6 points"},
      {"the cell's window", SEDVELOCITY, 5.95f, 6.005f, 6.889f, true, ""},
      {"two rows, no radial offsets", SEDVELOCITY, 5.95f, 6.497f, 6.505f, false, "holds at most 2 rows of a scan"},
      {"ten rows, no radial offsets", SEDVELOCITY, 5.95f, 6.497f, 6.553f, false, ""},
      {"meniscus 0.03 cm before the window", SEDVELOCITY, 5.975f, 6.005f, 6.889f, true, ""},
  };
  piVarySed[1] = piVaryDiffCoeff[1] = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto x = Scans(c.type);
    x->Meniscus = c.meniscus;
    x->FitLeftLim = c.left;
    x->FitRightLim = c.right;
    x->blocalFitTimeIndepNoise = x->blocalFitRINoise = c.noiseTerms;
    x->blocalAutoVaryBaseline = !c.noiseTerms;
    const std::string fault = StoredSedimentationFault(*x);
    if (*c.said == 0) {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_NE(fault.find("experiment #1: its fit window"), std::string::npos) << fault;
      if (std::string(c.said).find("holds 6 points") != std::string::npos)
        EXPECT_NE(fault.find("(1 noise offset of a radius, 6 noise offsets of scans, 1 loading"), std::string::npos)
            << fault;
      EXPECT_NE(fault.find(c.said), std::string::npos) << fault;
      EXPECT_NE(fault.find("of data that run from 6 to 6.894 cm"), std::string::npos) << fault;
    }
  }
}

// A meniscus past the scans' boundaries (6.8 cm on boundaries from 6.25 to 6.75 cm) leaves the
// window on the plateau: refused, saying the boundary lies before the meniscus, with the noise
// offsets fitted or a baseline alone. Air before a meniscus of 6.1 cm runs: flat, with an
// artefact that stands still from scan to scan, or with the meniscus's own spike moving a row
// from scan to scan just before it.
TEST_F(DataChecks, AMeniscusPastTheBoundariesIsRefused) {
  using Edit = std::function<void(CExperiment&)>;
  struct Case {
    const char* what;
    float meniscus;
    Edit edit;
    bool refused;
  } cases[] = {
      {"meniscus past the boundaries", 6.8f, [](CExperiment&) {}, true},
      {"the same with a baseline alone", 6.8f,
       [](CExperiment& x) {
         x.blocalFitTimeIndepNoise = x.blocalFitRINoise = false;
         x.blocalAutoVaryBaseline = true;
       },
       true},
      {"air before the meniscus", 6.1f, [](CExperiment&) {}, false},
      {"air with an artefact standing still", 6.1f,
       [](CExperiment& x) {
         for (int k = 1; k <= x.NFILES; ++k)
           for (int i = 1; i <= 5; ++i) x.ppAData[k][i] += 3;
       },
       false},
      {"the meniscus's spike moving a row per scan", 6.1f,
       [](CExperiment& x) {
         for (int k = 1; k <= x.NFILES; ++k) x.ppAData[k][17 + k % 2] += 5;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto x = Scans();
    x->Meniscus = c.meniscus;
    c.edit(*x);
    const std::string fault = StoredSedimentationFault(*x);
    if (c.refused) {
      EXPECT_NE(fault.find("experiment #1: the data's rows before its meniscus (6.8 cm), radii 6 to 6.77 cm"),
                std::string::npos) << fault;
      EXPECT_NE(fault.find("the boundary lies before the meniscus, outside the solution column the run fits: set the "
                           "meniscus of these data, which run from 6 to 6.894 cm"),
                std::string::npos) << fault;
    } else {
      EXPECT_EQ(fault, "");
    }
  }
}

// A value floated for the experiment counts against its points: with s and D floated and no
// other experiment, a window of ten rows a scan without offsets (60 points for a baseline, a
// loading, s and D: 4) runs, and one of one row a scan with the offsets is refused naming them.
TEST_F(DataChecks, FloatedValuesCountAgainstTheWindowsPoints) {
  auto x = Scans();
  piVarySed[1] = piVaryDiffCoeff[1] = 1;
  const int shared = EntriesPerExperiment()[0];
  EXPECT_GE(shared, 2);
  x->FitLeftLim = 6.497f;
  x->FitRightLim = 6.499f;
  const std::string fault = StoredSedimentationFault(*x);
  EXPECT_NE(fault.find(std::to_string(shared) + " floated values shared by 1 experiment"), std::string::npos) << fault;
  x->FitRightLim = 6.553f;  // ten rows a scan
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = false;
  x->blocalAutoVaryBaseline = true;
  EXPECT_EQ(StoredSedimentationFault(*x), "");
}

// A meniscus and bottom that make a column longer than any cell's (a meniscus of 5.01 cm over
// data from 6.0 cm to a bottom of 6.944: 1.93 cm, run to 493.5 without a word), or a meniscus more
// than 0.5 cm below the data's first radius (5.25 cm ran to 493.4), are refused naming them and
// the data's range; a meniscus 0.45 or 0.2 cm before the data and a bottom 0.4 cm past them,
// in columns a cell holds, run.
TEST_F(DataChecks, ACellNoScanSetFitsIsRefused) {
  struct Case {
    float meniscus, bottom;
    const char* said;
  } cases[] = {
      {5.01f, 6.944f, "meniscus (cm) 5.01 and bottom (cm) 6.944 make a solution column of 1.93 cm, longer than the "
                      "1.7 cm of any cell, over data that run from 6 to 6.894 cm"},
      {5.8f, 7.6f, "make a solution column of 1.8 cm"},
      {5.45f, 6.944f, "meniscus (cm) 5.45 lies 0.55 cm below the data's first radius (6 cm), more than the 0.5 cm "
                      "a cell's scans start past its meniscus: set the meniscus of these data, which run from 6 to "
                      "6.894 cm"},
      {5.55f, 6.944f, ""},
      {5.8f, 6.944f, ""},
      {5.95f, 7.3f, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meniscus);
    auto x = Scans();
    x->Meniscus = c.meniscus;
    x->Bottom = c.bottom;
    const std::string fault = StoredSedimentationFault(*x);
    if (*c.said == 0)
      EXPECT_EQ(fault, "");
    else
      EXPECT_NE(fault.find(c.said), std::string::npos) << fault;
  }
}

// A row far from the course of its scan is named wherever it lies: first or last of the fit
// window, beside another stray row, 40 rows from another, on a scan of zeros or of noise; each
// row named with its radius and value. The stray rows themselves cannot widen the measure (a
// median of the rows around, the median of the rows' differences), and a row 2 to 9 fringes off
// in a scan of 0 to 1 fringe is named as one at 9000 is. Sound data beside them name no row: a
// boundary steeper than the rows' spacing, one on the scan's first rows, a fringe jump, a bubble's
// dip, noise ten or twenty times larger or growing with the signal, and material piled up to the
// bottom; the same rise in the middle of a scan, or ending before the scan does, is named, as
// are two or three rows side by side at a scan's last rows that do not climb to its end.
TEST_F(DataChecks, AStrayRowIsNamedWhereverItLies) {
  using Edit = std::function<void(CExperiment&)>;
  auto at = [](int scan, std::vector<std::pair<int, float>> rows) -> Edit {
    return [=](CExperiment& x) {
      for (auto [i, v] : rows) x.ppAData[scan][i] = v;
    };
  };
  // Scan 6 made flat: noise of `sd` about 0 and the rows given.
  auto flat = [](float sd, std::vector<std::pair<int, float>> rows) -> Edit {
    return [=](CExperiment& x) {
      std::mt19937 gen(6);
      std::normal_distribution<float> g(0.0f, sd);
      for (int i = 1; i <= x.NDAT[6]; ++i) x.ppAData[6][i] = g(gen);
      for (auto [i, v] : rows) x.ppAData[6][i] = v;
    };
  };
  // Scan 1's boundary moved onto the scan's first rows (its middle 0.008 cm past the first row,
  // `width` wide), its noise kept, and the fit window from the first row.
  auto early = [](float width) -> Edit {
    return [=](CExperiment& x) {
      for (int i = 1; i <= x.NDAT[1]; ++i) {
        const double r = x.ppRData[1][i];
        x.ppAData[1][i] += static_cast<float>(0.5 * std::erf((r - 6.008) / width) - 0.5 * std::erf((r - 6.25) / 0.02));
      }
      x.FitLeftLim = 5.99f;
    };
  };
  struct Case {
    const char* what;
    Edit edit;
    std::vector<const char*> named;  // none: no row is named
    float noise = 0.005f, width = 0.02f;
  };
  const std::vector<Case> cases = {
      {"first row of the window", at(2, {{2, 9000}}), {"scan 2 (s101.ip1): its row at radius 6.0060 cm, 9000 fringes"}},
      {"last row of the window", at(3, {{149, 9000}}), {"scan 3 (s102.ip1): its row at radius 6.8880 cm, 9000 fringes"}},
      {"the scan's first two rows in the window", [at](CExperiment& x) { x.FitLeftLim = 5.99f; at(2, {{1, 9000}, {2, 9000}})(x); },
       {"its row at radius 6.0000 cm, 9000 fringes", "its row at radius 6.0060 cm, 9000 fringes"}},
      {"two adjacent rows at 100 spans", at(4, {{80, 100}, {81, 100}}),
       {"its row at radius 6.4740 cm, 100 fringes", "its row at radius 6.4800 cm, 100 fringes", "stray rows"}},
      {"two rows 40 apart at 1000 spans", at(4, {{40, 1000}, {80, 1000}}),
       {"its row at radius 6.2340 cm, 1000 fringes", "its row at radius 6.4740 cm, 1000 fringes"}},
      {"neighbours at +100 and +1000", at(5, {{60, 100}, {61, 1000}}),
       {"its row at radius 6.3540 cm, 100 fringes", "its row at radius 6.3600 cm, 1000 fringes"}},
      {"a scan of zeros",
       [](CExperiment& x) {
         for (int i = 1; i <= x.NDAT[6]; ++i) x.ppAData[6][i] = 0;
         x.ppAData[6][75] = 1000;
       },
       {"scan 6 (s105.ip1): its row at radius 6.4440 cm, 1000 fringes", ": a stray row"}},
      {"a negative row", at(1, {{100, -50}}), {"its row at radius 6.5940 cm, -50 fringes"}},
      {"a row 5 fringes off on the plateau", at(4, {{100, 5}}),
       {"scan 4 (s103.ip1): its row at radius 6.5940 cm, 5 fringes, stands ", ": a stray row"}},
      {"a row 2 fringes off on the baseline", at(5, {{20, 2}}), {"its row at radius 6.1140 cm, 2 fringes, stands "}},
      {"a row 9 fringes off", at(2, {{120, 9}}), {"its row at radius 6.7140 cm, 9 fringes"}},
      {"the window's first row 5 fringes off", at(1, {{2, 5}}), {"its row at radius 6.0060 cm, 5 fringes"}},
      {"the scan's first row 5 fringes off, the window from it", [at](CExperiment& x) { x.FitLeftLim = 5.99f; at(3, {{1, 5}})(x); },
       {"scan 3 (s102.ip1): its row at radius 6.0000 cm, 5 fringes"}},
      {"the scan's last row 5 fringes below, the window to it", [at](CExperiment& x) { x.FitRightLim = 6.9f; at(3, {{150, -4}})(x); },
       {"scan 3 (s102.ip1): its row at radius 6.8940 cm, -4 fringes"}},
      {"the window's last row 4 fringes below", at(1, {{149, -4}}), {"its row at radius 6.8880 cm, -4 fringes"}},
      {"two adjacent rows 5 fringes off", at(2, {{60, 5}, {61, 5}}),
       {"its row at radius 6.3540 cm, 5 fringes", "its row at radius 6.3600 cm, 5 fringes"}},
      {"three adjacent rows 5 fringes off", at(2, {{60, 5}, {61, 5}, {62, 5}}),
       {"6.3540 cm, 5 fringes", "6.3600 cm, 5 fringes", "6.3660 cm, 5 fringes"}},
      {"two rows 40 apart 5 fringes off", at(3, {{40, 5}, {80, 5}}),
       {"its row at radius 6.2340 cm, 5 fringes", "its row at radius 6.4740 cm, 5 fringes"}},
      {"a row 5 fringes off in noise of 0.05", at(4, {{100, 5}}), {"its row at radius 6.5940 cm, 5 fringes"}, 0.05f},
      {"a flat scan of noise 0.05 with a row at 2", flat(0.05f, {{75, 2}}), {"its row at radius 6.4440 cm, 2 fringes"}},
      {"the same rise in the middle of a scan", at(1, {{98, 20}, {99, 25}, {100, 30}}), {"25 fringes"}},
      {"sound data", [](CExperiment&) {}, {}},
      {"a boundary steeper than the rows' spacing", [](CExperiment&) {}, {}, 0.005f, 0.001f},
      {"a boundary on the scan's first rows", early(0.02f), {}},
      {"a boundary within the scan's first two rows", early(0.002f), {}},
      {"noise of 0.05 fringe", [](CExperiment&) {}, {}, 0.05f},
      {"noise of 0.1 fringe", [](CExperiment&) {}, {}, 0.1f},
      {"noise growing with the signal to 0.05",
       [](CExperiment& x) {
         std::mt19937 gen(5);
         std::normal_distribution<float> g(0.0f, 0.05f);
         for (int k = 1; k <= x.NFILES; ++k)
           for (int i = 1; i <= x.NDAT[k]; ++i) x.ppAData[k][i] += std::max(x.ppAData[k][i], 0.0f) * g(gen);
       },
       {}},
      {"a flat scan of noise 0.05", flat(0.05f, {}), {}},
      {"a fringe jump",
       [](CExperiment& x) {
         for (int i = 90; i <= x.NDAT[3]; ++i) x.ppAData[3][i] += 1;
       },
       {}},
      {"a bubble's dip",
       [](CExperiment& x) {
         for (int i = 100; i < 104; ++i) x.ppAData[4][i] -= 3;
       },
       {}},
      {"material piled up at the bottom", at(6, {{147, 20}, {148, 25}, {149, 30}, {150, 35}}), {}},
      {"three rows rising at the bottom and the last back", at(6, {{147, 20}, {148, 25}, {149, 30}}),
       {"6.8760 cm, 20 fringes", "6.8820 cm, 25 fringes", "6.8880 cm, 30 fringes"}},
      {"the window's last row 5 fringes up", at(1, {{149, 5}}), {"its row at radius 6.8880 cm, 5 fringes"}},
      // Near the bottom, a group at the scan's last rows that does not climb row by row is
      // stray, every row of it; a pile-up rising smoothly to the last row is not.
      {"the window's last two rows 5 fringes up", at(6, {{148, 5}, {149, 5}}),
       {"6.8820 cm, 5 fringes", "6.8880 cm, 5 fringes", "stray rows"}},
      {"the scan's last three rows 5 fringes up, the window to them",
       [at](CExperiment& x) { x.FitRightLim = 6.9f; at(6, {{148, 5}, {149, 5}, {150, 5}})(x); },
       {"6.8820 cm, 5 fringes", "6.8880 cm, 5 fringes", "6.8940 cm, 5 fringes"}},
      {"the scan's last two rows 5 and 9 fringes down, the window to them",
       [at](CExperiment& x) { x.FitRightLim = 6.9f; at(6, {{149, -5}, {150, -9}})(x); },
       {"6.8880 cm, -5 fringes", "6.8940 cm, -9 fringes"}},
      {"the scan's last row alone 5 fringes up, the window to it",
       [at](CExperiment& x) { x.FitRightLim = 6.9f; at(6, {{150, 5}})(x); }, {"6.8940 cm, 5 fringes"}},
      {"a pile-up rising smoothly to the scan's last row, the window to it",
       [](CExperiment& x) {
         x.FitRightLim = 6.9f;
         for (int i = 1; i <= x.NDAT[6]; ++i)
           x.ppAData[6][i] += static_cast<float>(30 * std::exp((x.ppRData[6][i] - 6.894) / 0.012));
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto x = Scans(SEDVELOCITY, c.noise, c.width);
    c.edit(*x);
    const std::string fault = StoredSedimentationFault(*x);
    if (c.named.empty()) EXPECT_EQ(fault, "");
    for (const char* n : c.named) EXPECT_NE(fault.find(n), std::string::npos) << fault;
  }
}

// The same experiment checked again after each edit in place (the answer is kept between checks
// of data unchanged): every value the search reads changes what it finds, and back again.
TEST_F(DataChecks, AStrayRowFoundAgainAfterEveryEditOfWhatItReads) {
  auto x = Scans();
  const char* row = "scan 4 (s103.ip1): its row at radius 6.5940 cm, 5 fringes";
  const struct {
    const char* what;
    std::function<void(CExperiment&)> edit;
    const char* named;  // "": no row is named
  } steps[] = {
      {"sound data", [](CExperiment&) {}, ""},
      {"a row set 5 fringes off", [](CExperiment& e) { e.ppAData[4][100] = 5; }, row},
      {"asked again", [](CExperiment&) {}, row},
      {"the row put back on its course", [](CExperiment& e) { e.ppAData[4][100] = e.ppAData[4][99]; }, ""},
      {"off again", [](CExperiment& e) { e.ppAData[4][100] = 5; }, row},
      {"the window ending before it", [](CExperiment& e) { e.FitRightLim = 6.5f; }, ""},
      {"the window to the cell's end again", [](CExperiment& e) { e.FitRightLim = 6.889f; }, row},
      {"the scan's file renamed", [](CExperiment& e) { std::strcpy(e.ppDataFileNames[4], "s9.ip1"); },
       "scan 4 (s9.ip1): its row at radius 6.5940 cm, 5 fringes"},
      {"absorbance data", [](CExperiment& e) { e.DataType = ABSORBANCE; }, "its row at radius 6.5940 cm, 5 OD"},
      {"the row's radius moved", [](CExperiment& e) { e.ppRData[4][100] = 6.595f; }, "its row at radius 6.5950 cm, 5 OD"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.edit(*x);
    const std::string fault = StoredSedimentationFault(*x);
    if (!*step.named) EXPECT_EQ(fault, "");
    else EXPECT_NE(fault.find(step.named), std::string::npos) << fault;
  }
}

}  // namespace

namespace {

// The other kinds count every point that enters the chi-square: a DLS experiment of two
// correlations with all but so few lags kept (the exclusion mask applies to both) that they are
// no more than the values floated cannot determine them, refused naming its points and the
// values; one lag more each runs, as do the whole correlations.
TEST_F(DataChecks, ACorrelationWithNoMorePointsThanFloatedValuesIsRefused) {
  auto x = Load(SEDVELOCITY, {1, 2}, 60, 6.0f, 0.02f);
  x->ExperimentType = DLS;
  x->DataType = AUTOCORRELATIONFCT;
  for (int k = 1; k <= x->NFILES; ++k)
    for (int i = 1; i <= x->NDAT[k]; ++i) x->ppRData[k][i] = -1.0f + 0.05f * i;
  Slot(*x, 1);
  CheckXpTypes();
  piVarySed[1] = piVaryDiffCoeff[1] = 1;
  const std::vector<int> entries = EntriesPerExperiment();
  const int fitted = entries[0] + entries[1];
  ASSERT_GE(fitted, 2);
  EXPECT_EQ(WhyNotEvaluable(*x), "");
  std::vector<int> mask(static_cast<std::size_t>(x->NDAT[1]) + 1, 0);
  x->piMaskExcludedIsothermDataPoints = mask.data();
  for (int kept : {fitted / 2, fitted / 2 + 1}) {
    SCOPED_TRACE(kept);
    for (int i = 1; i <= x->NDAT[1]; ++i) mask[static_cast<std::size_t>(i)] = i <= kept ? 1 : 0;
    x->nNumberExcludedIsothermDataPoints = x->NDAT[1] - kept;
    const std::string why = WhyNotEvaluable(*x);
    if (2 * kept <= fitted)
      EXPECT_NE(why.find(plat::CFormat("experiment #1: its %d data points are no more than the %d values fitted to them",
                                       2 * kept, fitted)),
                std::string::npos) << why;
    else
      EXPECT_EQ(why, "");
  }
  x->piMaskExcludedIsothermDataPoints = nullptr;
  x->nNumberExcludedIsothermDataPoints = 0;
}

}  // namespace
