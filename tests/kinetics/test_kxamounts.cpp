// The amounts in the cell: every component keeps its loaded amount through whole runs of every
// model, mode and correction level on grids that resolve the boundaries, checked by integrating
// the final species profiles element by element against the loading times the cell's volume;
// grids that cannot resolve the bottom pile-up end with the discretisation error instead of
// returning scans with material that was never loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kinetics/kinetixfixture.h"
#include "legacysolvers/sedreact.h"

class KinetixAmounts : public KinetixTest {};

namespace {

// One model's table: composition of each species, s (S), the species that carry a constant,
// the constants (KD in M^(m−1) for the hetero-associations, KA for the others), the totals (M).
struct Model {
  const char* name;
  bool* flag;
  std::vector<std::vector<double>> comp;
  std::vector<double> s;
  std::vector<int> at;
  std::vector<double> K;
  std::vector<double> tot;
  bool byKA = false;
};

std::vector<Model> Models() {
  return {
      {"A+B", &bHetABC, {{1, 0}, {0, 1}, {1, 1}}, {4, 2, 6}, {3}, {2e-7}, {1e-6, 1e-6}},
      {"A+B+B", &bHetABC2Site, {{1, 0}, {0, 1}, {1, 1}, {1, 2}}, {4, 2, 6, 7}, {3, 4},
       {2e-7, 5e-7}, {1e-6, 1.5e-6}},
      {"A+A+B two-site", &bHetAABC2Site, {{1, 0}, {0, 1}, {2, 0}, {1, 1}, {2, 1}, {2, 2}},
       {4, 2, 6, 5, 7, 7}, {3, 4, 5, 6}, {1e-6, 3e-7, 1e-11, 1e-17}, {1e-6, 1e-6}},
      {"AB trimer", &bHetABTrimer, {{1, 0}, {0, 1}, {1, 1}, {1, 2}, {1, 3}}, {4, 2, 5, 6, 7},
       {3, 4, 5}, {3e-7, 5e-7, 1e-6}, {1e-6, 2e-6}},
      {"A+B+C triple", &bHetABCTriple,
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}}, {4, 2, 3, 5, 6, 7},
       {4, 5, 6}, {3e-7, 6e-7, 1e-11}, {1e-6, 1e-6, 1e-6}},
      {"A+B+B+C triple", &bHetABBCTriple,
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 1, 0}, {1, 2, 0}, {1, 0, 1}, {1, 1, 1},
        {1, 1, 1}, {1, 2, 1}},
       {4, 2, 3, 5, 5, 6, 5, 6, 6, 7}, {4, 5, 6, 7, 8, 9, 10},
       {1e-6, 2e-6, 1e-12, 1e-6, 1e-12, 1e-12, 1e-18}, {1e-6, 1e-6, 1e-6}},
      {"A+B+B+C+C triple", &bHetABBCCTriple,
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 1, 1}, {1, 1, 1},
        {1, 1, 1}, {1, 2, 1}, {1, 2, 1}, {1, 2, 2}},
       {4, 2, 3, 5, 5, 6, 4, 6, 6, 7, 7, 7}, {4, 5, 6, 7, 8, 9, 10, 11, 12},
       {1e-6, 2e-6, 1e-12, 1e-6, 1e-12, 1e-12, 1e-18, 1e-18, 1e-24}, {1e-6, 1e-6, 1e-6}},
      {"A+B+C+D ring", &bQuadABCD,
       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1, 1, 0, 0}, {0, 1, 1, 0},
        {0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 1, 0}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1},
        {1, 1, 1, 1}},
       {3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6}, {5, 6, 7, 8, 9, 10, 11, 12, 13},
       {1e-6, 1e-6, 1e-6, 1e-6, 1e-12, 1e-12, 1e-12, 1e-12, 1e-19},
       {1e-6, 2e-6, 1e-6, 0.5e-6}},
      {"conformational change", &bConfChangeKin, {{1}, {1}}, {4, 5}, {2}, {3}, {2e-6}, true},
      {"monomer-dimer", &bMonoDimer, {{1}, {2}}, {4, 6}, {2}, {1e6}, {2e-6}, true},
      {"monomer-dimer-tetramer", &bMonoDimerTetramer, {{1}, {2}, {4}}, {3, 5, 7}, {2, 3},
       {1e6, 1e18}, {2e-6}, true},
  };
}

void Load(SpeciesTable& t, const Model& m, double koff) {
  t.nspecies = (int)m.comp.size();
  t.ncomponents = (int)m.tot.size();
  for (int k = 1; k <= t.nspecies; k++) {
    double size = 0;
    for (double c : m.comp[k - 1]) size += c;
    t.Species(k, m.s[k - 1], 6e-7 / std::cbrt(size), 1e5 * size, m.comp[k - 1]);
  }
  for (size_t i = 0; i < m.at.size(); i++) {
    (m.byKA ? t.KA : t.KD)[m.at[i]] = m.K[i];
    t.koff[m.at[i]] = koff;
  }
  if (m.flag == &bHetABCTriple) t.koff[7] = koff;  // C leaving ABC
  for (size_t c = 0; c < m.tot.size(); c++) t.tot[c + 1] = m.tot[c];
}

// Amount of each component, integrating the piecewise-linear profiles element by element:
// ∫ r c(r) dr over [a, b] = h/6·((2a + b)·c_a + (a + 2b)·c_b).
std::vector<double> Amounts(const CSedKinetix& p) {
  const int n = p.CKXnGridSize;
  const double* r = p.CKXGrid;
  std::vector<double> a(p.CKXNSEDREACTCOMPONENTS + 1, 0);
  for (int s = 1; s <= p.CKXNSEDREACTSPECIES; s++) {
    const double* c = p.CKXFreeReactMolar[s];
    double A = 0;
    for (int i = 1; i < n; i++) {
      double lo = r[i], hi = r[i + 1];
      A += (hi - lo) / 6 * ((2 * lo + hi) * c[i] + (lo + 2 * hi) * c[i + 1]);
    }
    for (int c2 = 1; c2 <= p.CKXNSEDREACTCOMPONENTS; c2++)
      a[c2] += p.CKXSpeciesContentOfComponents[s][c2] * A * p.CKXSedReactConcScale;
  }
  return a;
}

}  // namespace

// Closed cell, no depletion before the last scan: each component's amount at the end equals
// its loading concentration times the cell's ∫ r dr, for every model, finite-rate and
// instantaneous reactions and the three correction levels.
TEST_F(KinetixAmounts, EveryComponentKeepsItsLoadedAmount) {
  const std::vector<Model> models = Models();
  struct Row {
    int model;
    double koff;
    int level;
  } rows[] = {{0, 1e-3, 1}, {0, 1e-3, 2}, {0, 1e-3, 3}, {0, 1, 1},  {0, 1, 3},
              {1, 1e-3, 1}, {1, 1, 2},    {2, 1, 1},    {3, 1e-2, 1}, {3, 1e-2, 3},
              {3, 1, 1},    {4, 1e-3, 2}, {4, 1, 1},    {5, 1, 1},  {6, 1, 1},
              {7, 1, 1},    {8, 1e-2, 1}, {8, 1, 2},    {9, 1e-2, 3}, {10, 1e-2, 1}};
  for (const Row& row : rows) {
    const Model& m = models[row.model];
    SCOPED_TRACE(std::string(m.name) + " koff " + std::to_string(row.koff) + " level " +
                 std::to_string(row.level));
    ModelFlag flag(m.flag);
    SpeciesTable t;
    Load(t, m, row.koff);
    KinetixRun k(50000, {900, 1800}, 61);
    k.ngrid = 300, k.corrlevel = row.level;
    CSedKinetix& p = k.Load(t);
    ASSERT_EQ(k.Run(), 0);
    ASSERT_FALSE(p.CKXbDepletionStopped);
    const double* r = p.CKXGrid;
    const double volume = (r[p.CKXnGridSize] * r[p.CKXnGridSize] - r[1] * r[1]) / 2;
    std::vector<double> a = Amounts(p);
    for (int c = 1; c <= t.ncomponents; c++)
      EXPECT_NEAR(a[c], t.tot[c] * volume, 1e-6 * t.tot[c] * volume) << "component " << c;
  }
}

// Grids far coarser than the bottom pile-up (cell Péclet numbers s·ω²·r·h/D of 3 to 5): the
// transport oscillates between neighbouring points. The run ends with the discretisation error
// (code 2) instead of returning scans whose material grew out of those oscillations, and every
// row written before the end stays finite and within what was loaded.
TEST_F(KinetixAmounts, UnresolvedGridsEndWithTheDiscretisationError) {
  const std::vector<Model> models = Models();
  struct Row {
    const char* why;
    int model;
    double koff, D, rpm;
    int nodes;
  } rows[] = {
      {"A+B finite rate, 60 points", 0, 1e-3, 0, 50000, 60},
      {"A+B instantaneous, 120 points", 0, 1, 0, 50000, 120},
      {"trimer finite rate, 200 points", 3, 1e-2, 0, 50000, 200},
      {"A+B instantaneous, D 5e-8 on 1000 points", 0, 1, 5e-8, 60000, 1000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const Model& m = models[row.model];
    ModelFlag flag(m.flag);
    SpeciesTable t;
    Load(t, m, row.koff);
    if (row.D > 0)
      for (int k = 1; k <= t.nspecies; k++) t.D[k] = row.D;
    KinetixRun k(row.rpm, {600, 1200, 1800, 2400}, 121);
    k.ngrid = row.nodes;
    k.Load(t);
    EXPECT_EQ(k.Run(), 2);
    for (int f = 1; f <= k.nfiles(); f++)
      for (int i = 1; i <= k.nout; i++)
        if (k.out[f][i] != -1) {
          ASSERT_TRUE(std::isfinite(k.out[f][i])) << "scan " << f;
        }
    // Up to where it stopped, the run created nothing: the clamp of the oscillations' negative
    // half took that material from the neighbouring points.
    const CSedKinetix& p = *k.p;
    const double* r = p.CKXGrid;
    const double volume = (r[p.CKXnGridSize] * r[p.CKXnGridSize] - r[1] * r[1]) / 2;
    std::vector<double> a = Amounts(p);
    for (int c = 1; c <= t.ncomponents; c++)
      EXPECT_NEAR(a[c], t.tot[c] * volume, 1e-6 * t.tot[c] * volume) << "component " << c;
  }
}
