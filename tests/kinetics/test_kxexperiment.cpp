// The solver driven as the experiment evaluation drives it: a loaded velocity experiment run
// through CExperiment::RunCKXLammSimStandard fills its fit rows at the scans' own radii; with
// reactions too slow to matter they equal the Lamm solutions of the three species.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "evaluation/evalfixture.h"
#include "kinetics/kinetixfixture.h"
#include "lamm/clammid.h"
#include "parameters/lammsettings.h"

class KinetixExperiment : public EvalTest {};

TEST_F(KinetixExperiment, SlowHeteroAssociationFillsTheScansLikeTheLammSolver) {
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  const bool ramp = bRampOmega;
  const int ngrid = nGridSize;
  bRampOmega = false;
  nGridSize = 500;
  auto x = Load(SEDVELOCITY, Times(6, 900, 600), 200, 6.0f, 0.005f);
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  t.HetABC(1e-6, 1e-10, 2e-6, 1e-6);
  auto clear = [&] {
    for (int k = 1; k <= x->NFILES; ++k)
      for (int i = 1; i <= x->NDAT[k]; ++i) x->ppAFit[k][i] = 0;
  };
  // Reference: each species alone, at its loading-equilibrium signal.
  double c[4];
  CSedKinetix probe;
  probe.CKXMassConservationABC(&c[1], &c[2], &c[3], 2e-6, 1e-6, 1e6);
  std::vector<std::vector<double>> ref(x->NFILES + 1);
  for (int k = 1; k <= x->NFILES; ++k) ref[k].assign(x->NDAT[k] + 1, 0.0);
  for (int sp = 1; sp <= 3; ++sp) {
    clear();
    CLammIdeal lamm;
    lamm.CLSetGlobalModelNonIAIdeal();
    x->RunCLammSimStandard(t.s[sp], t.D[sp], t.ext[sp] * c[sp], 1, &lamm, nullptr);
    for (int k = 1; k <= x->NFILES; ++k)
      for (int i = 1; i <= x->NDAT[k]; ++i) ref[k][i] += x->ppAFit[k][i];
  }
  clear();
  CSedKinetix kx;
  t.Load(kx);
  x->RunCKXLammSimStandard(2, 0, 1, &kx, nullptr);
  EXPECT_EQ(kx.CKXScansWritten, x->NFILES);
  double plateau = ref[1][100], worst = 0;
  ASSERT_GT(plateau, 0.2);
  for (int k = 1; k <= x->NFILES; ++k)
    for (int i = 1; i <= x->NDAT[k] - 20; ++i)  // short of the bottom's pile-up
      worst = std::fmax(worst, std::fabs(x->ppAFit[k][i] - ref[k][i]));
  EXPECT_LT(worst, 3e-3 * plateau);
  bRampOmega = ramp;
  nGridSize = ngrid;
}
