// One experiment's titration as an ITC table: molar ratios, the fitted heats, injection
// volumes and the titrant and cell concentrations of every state.
#include <string>
#include <vector>

#include "datafiles/itcfiles.h"
#include "experiments/xperimnt.h"
#include "itc/itccalc.h"
#include "kit/winutil.h"
#include "platform/sys/filefailure.h"

// With recalculated concentrations the molar ratio of injection i is the titrant after it over
// the cell component before it (the entered concentration before the first injection), and the
// measured heats are normalised to the corrected syringe concentration on the way.
bool CExperiment::SaveITC(const char* filename) {
  if (!NDAT || NFILES < 1 || !ppAFit || !ppAFit[1] || !ITCinjvol) return false;
  const int n = NDAT[1];
  std::vector<float> C(n + 2), X(n + 2), R(n + 1);
  C[1] = ITCInicellconc;
  X[1] = 0.0f;
  if (bITCRecalcConcs) {
    std::vector<double> cell(n + 2), inj(n + 2);
    const float seff = ITCSyringConcCorrFactor * ITCsyringconc;
    ITCCalculateConcentrations(bITCUnmixedNeck, ITCcellvolume,
                               ITCCellConcCorrFactor * ITCInicellconc, seff, ITCinjvol, n,
                               cell.data(), inj.data());
    ReNormalizeInjectionHeats(seff);
    for (int i = 1; i <= n; ++i) {
      C[i + 1] = static_cast<float>(cell[i + 1]);
      X[i + 1] = static_cast<float>(inj[i + 1]);
      R[i] = C[i] != 0.0f ? X[i + 1] / C[i] : 0.0f;
    }
  } else {
    if (!ITCcellconc || !ITCinjconc || !ppRData || !ppRData[1]) return false;
    for (int i = 1; i <= n; ++i) {
      C[i + 1] = ITCcellconc[i + 1];
      X[i + 1] = ITCinjconc[i + 1];
      R[i] = ppRData[1][i];
    }
  }
  if (WriteITCDatFile(filename, n, R.data(), ppAFit[1], ITCinjvol, X.data(), C.data()))
    return true;
  const std::string path = filename ? filename : "";
  const std::string text = plat::FileFailureText("\n\aAttention: could not open " + path, path, plat::FileAccess::Write);
  ErrorMessage(text.c_str(), 0);
  return false;
}
