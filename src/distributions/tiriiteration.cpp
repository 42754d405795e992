/*
 * Runs two caller-supplied half steps in turn and decides from their measures, cut to float, when
 * to stop. The second measure of a pair is tested against the first, then against the reference
 * from the pair before, which it replaces if it has fallen by more than the tolerance.
 */
#include "distributions/tiriiteration.h"

#include <cmath>

#include "kit/winutil.h"

const char* const kTIRINotConverging =
    "TI-RI iterations for partial boundary noise calculation not converging (1)";
const char* const kTIRIDiverging =
    "diverging TI-RI iterations for partial boundary noise calculation (2)";
const char* const kTIRINotConverged =
    "TI-RI iterations for partial boundary noise calculation not converged (3)";

double (*TIRIMeasureFilter)(double measure) = nullptr;

TIRIIterationEnd AlternateTIRIHalfSteps(const std::function<double()>& stepRI,
                                        const std::function<double()>& stepTI, int* pairs) {
  auto measured = [](const std::function<double()>& step) {
    const double m = step();
    return TIRIMeasureFilter ? TIRIMeasureFilter(m) : m;
  };
  auto givenRI = [&] { return measured(stepRI); };
  auto givenTI = [&] { return measured(stepTI); };
  if (pairs) *pairs = 0;
  float r0 = static_cast<float>(givenRI());
  // This measure is dropped; the step runs only for its effect on the state that the first pair
  // starts from.
  givenTI();
  for (int pass = 1; pass <= 1001; ++pass) {
    if (pairs) *pairs = pass;
    const float rRI = static_cast<float>(givenRI());
    const float rTI = static_cast<float>(givenTI());
    if (rTI - rRI > 1e-6f) {
      ErrorMessage(kTIRINotConverging, 0);
      return TIRIIterationEnd::NotConverging;
    }
    // The relative test is skipped for r0 = 0, which would divide by zero. From r0 = 0.005 to
    // 0.0049995 the change of 5e-7 converges by the absolute test, though the relative change is
    // 1e-4. Tested before the divergence check, so a tiny rise still converges.
    if ((r0 != 0 && std::fabs((rTI - r0) / r0) < 1e-6f) || std::fabs(rTI - r0) < 1e-6f)
      return TIRIIterationEnd::Converged;
    if (rTI > r0) {
      ErrorMessage(kTIRIDiverging, 0);
      return TIRIIterationEnd::Diverging;
    }
    r0 = rTI;
  }
  ErrorMessage(kTIRINotConverged, 0);
  return TIRIIterationEnd::NotConverged;
}
