// The set of all fluorophores: sizing, the common reset times, the active maps, change tracking
// for the Lamm solutions, the optimiser's lists and the condition of the signal courses.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/nrutil.h"
#include "kit/polint.h"
#include "kit/winutil.h"
#include "multisignal/fluorophore.h"
#include "platform/sys/clocale.h"

// Owns the fluorophores, their active flags and the common reset times, and serves the simulation
// and the optimiser from them. Allocate sizes the arrays, and GetNFLOs must run after the active
// flags change, since it builds the index maps that the change test and the condition number use.
// A solution is compared with the parameters remembered when it was made, which tells whether it
// must be computed again. The optimiser's lists run through the active fluorophores in ascending
// order and end with the set-wide optics values, so the methods that make and apply them must keep
// the same order. Arrays are 1-based, with slot 0 unused.
CAllFluorophores::~CAllFluorophores() {
  FreeArrays();
  if (pResetTimes) free_vector(pResetTimes, 1, nresettimes > 0 ? nresettimes : 1);
  pResetTimes = nullptr;
}

// Leaves nFLO and the reset times alone; Allocate sets nFLO afterwards. The pointers are nulled so
// that a second call deletes nothing, and the zeroed map count makes DidFluorophoreParameterChange
// report a missing map until GetNFLOs has run again.
void CAllFluorophores::FreeArrays() {
  delete[] pFLO;
  delete[] pFLOREF;
  delete[] IsActive;
  delete[] ActiveToAbsoluteIndex;
  delete[] AbsoluteToActiveIndex;
  pFLO = pFLOREF = nullptr;
  IsActive = nullptr;
  ActiveToAbsoluteIndex = AbsoluteToActiveIndex = nullptr;
  nActive = nActiveMap_ = 0;
}

void CAllFluorophores::Allocate(int n) {
  if (n <= 0 || n == nFLO) return;
  CFluorophore* flo = new CFluorophore[n + 1];
  bool* active = new bool[n + 1]();
  // Copied while the old arrays still exist. Going from 2 to 4 keeps fluorophores 1 and 2 and adds
  // two inactive ones; going from 4 to 2 drops the last two. The remembered parameters in pFLOREF
  // are not carried over.
  for (int i = 1; i <= std::min(n, nFLO); ++i) {
    pFLO[i].CopyFloTo(&flo[i]);
    active[i] = IsActive[i];
  }
  FreeArrays();
  pFLO = flo;
  IsActive = active;
  pFLOREF = new CFluorophore[n + 1];
  AbsoluteToActiveIndex = new int[n + 1]();
  refOptics_.assign(n + 1, OpticsRef{});
  nFLO = n;
}

void CAllFluorophores::SetResetTimes(int n, const float* times) {
  if (n < 0) n = 0;
  // Freed with the old count, so this must precede the change of nresettimes. The argument times
  // must not be the set's own pResetTimes, which is gone before the copying starts.
  if (pResetTimes) free_vector(pResetTimes, 1, nresettimes > 0 ? nresettimes : 1);
  pResetTimes = nullptr;
  nresettimes = n;
  if (n > 0) {
    pResetTimes = vector(1, n);
    for (int t = 1; t <= n; ++t) pResetTimes[t] = times[t];
  }
  // With no common reset the fluorophores drop theirs too: a switching fluorophore would
  // otherwise go on resetting at times the set no longer holds.
  for (int i = 1; i <= nFLO; ++i) {
    if (n > 0)
      pFLO[i].LoadResetTimes(n, pResetTimes);
    else
      pFLO[i].ClearResetTimes();
  }
}

void CAllFluorophores::StraightenOutRecoveryLevels() {
  for (int i = 1; i <= nFLO; ++i) pFLO[i].StraightenOutRecoveryLevels();
}

// More than a count: it rebuilds both index maps and nActive. With three fluorophores of which 1
// and 3 are active it returns 2, ActiveToAbsoluteIndex holds 1, 3 and AbsoluteToActiveIndex holds
// 1, 0, 2, where 0 means inactive. ActiveToAbsoluteIndex is allocated anew, so a pointer to it
// does not outlive the next call.
int CAllFluorophores::GetNFLOs() {
  int n = 0;
  for (int i = 1; i <= nFLO; ++i)
    if (IsActive[i]) ++n;
  delete[] ActiveToAbsoluteIndex;
  ActiveToAbsoluteIndex = new int[n + 1]();
  nActiveMap_ = n;
  if (!AbsoluteToActiveIndex) AbsoluteToActiveIndex = new int[nFLO + 1]();
  int k = 0;
  for (int i = 1; i <= nFLO; ++i) {
    AbsoluteToActiveIndex[i] = 0;
    if (!IsActive[i]) continue;
    ActiveToAbsoluteIndex[++k] = i;
    AbsoluteToActiveIndex[i] = k;
  }
  nActive = n;
  return n;
}

bool CAllFluorophores::AreFluorophoresLinearDependent() { return !DependentFluorophoresInWords().empty(); }

std::string CAllFluorophores::DependentFluorophoresInWords() const {
  for (int i = 1; i <= nFLO; ++i) {
    if (!IsActive[i] || pFLO[i].bSwitching) continue;
    // Runs over the whole set and not just above i, because a switching fluorophore is passed over
    // as i but still counts as a partner: with 1 switching and 2 not, the pair is found from i =
    // 2.
    for (int j = 1; j <= nFLO; ++j) {
      if (j == i || !IsActive[j]) continue;
      // Rates must be exactly equal, and a product of zero counts as one sign. At equal rates,
      // steady states 0.5 and 0.8 (product 0.4) are reported, while -0.5 and 0.8 (product -0.4)
      // are not. Only signal 1 is compared.
      if (pFLO[j].pRateConstantsOn[1] == pFLO[i].pRateConstantsOn[1] &&
          pFLO[j].pInfTimeSteadyStateOn[1] * pFLO[i].pInfTimeSteadyStateOn[1] >= 0)
        return plat::CFormat("fluoro %d and fluoro %d: same rate constant [1/hour] %g, steady states %g and %g "
                             "of one sign",
                             std::min(i, j), std::max(i, j), pFLO[i].pRateConstantsOn[1],
                             pFLO[std::min(i, j)].pInfTimeSteadyStateOn[1],
                             pFLO[std::max(i, j)].pInfTimeSteadyStateOn[1]);
    }
  }
  return {};
}

CAllFluorophores::OpticsRef CAllFluorophores::CurrentOptics() const {
  OpticsRef r;
  r.drift = LaserPowerTimeDrift;
  r.gradient = RadialSigMagDrift;
  r.cone = LaserConeDiameter;
  r.convolution = ConvolutionRadius;
  r.level = FloMagConvolLevel;
  r.valid = true;
  return r;
}

// The index i is the absolute number, not the place among the active ones. In doubt the answer is
// true, which costs a new solution instead of keeping an outdated one.
bool CAllFluorophores::DidFluorophoreParameterChange(int i) {
  if (nActive < 1 || !ActiveToAbsoluteIndex || nActiveMap_ < 1) {
    ErrorMessage("the active fluorophores are not set (a fault of the program)", 0);
    return true;
  }
  if (i < 1 || i > nFLO) return true;
  // The set's optics values are read by the solver as well.
  const OpticsRef now = CurrentOptics();
  const OpticsRef& ref = refOptics_[i];
  if (!ref.valid || ref.drift != now.drift || ref.gradient != now.gradient || ref.cone != now.cone ||
      ref.convolution != now.convolution || ref.level != now.level)
    return true;
  return !pFLO[i].AreLammSimParamsSameAs(&pFLOREF[i]);
}

// To be called when the solution for fluorophore i has been made with the present values; the next
// change test measures against this copy.
void CAllFluorophores::RememberSimulatedFlurophoreParameters(int i) {
  if (i < 1 || i > nFLO) return;
  pFLO[i].CopyFloTo(&pFLOREF[i]);
  refOptics_[i] = CurrentOptics();
}

float CAllFluorophores::CalculateConditionNumber(int ntimes, const float* times,
                                                 const float* weights, float* eigenvalues,
                                                 float** signals, float** gram) {
  const int n = GetNFLOs();
  // For fewer than two active fluorophores the output arrays are left untouched.
  if (n == 0) return 0;
  if (n == 1) return 1;
  std::vector<std::vector<double>> c(n + 1, std::vector<double>(ntimes + 1, 0.0));
  for (int k = 1; k <= n; ++k)
    for (int t = 1; t <= ntimes; ++t)
      c[k][t] = pFLO[ActiveToAbsoluteIndex[k]].GetRelativeTemporalSignalLevel(1, times[t]);
  double** G = dmatrix(1, n, 1, n);
  double** V = dmatrix(1, n, 1, n);
  double* d = dvector(1, n);
  for (int k = 1; k <= n; ++k)
    for (int l = 1; l <= n; ++l) {
      double s = 0;
      for (int t = 1; t <= ntimes; ++t) s += c[k][t] * c[l][t] * weights[t];
      G[k][l] = s;
      // Copied out before the diagonalisation, because djacobi overwrites its input matrix.
      if (gram) gram[k][l] = static_cast<float>(s);
    }
  int nrot = 0;
  djacobi(G, n, d, V, &nrot);
  deigsrt(d, V, n);
  // The eigenvalues are sorted from large to small, so this is largest over smallest: 8 and 2 give
  // 4. A result of 0 means that the smallest was not positive and no ratio could be formed.
  const float kappa = d[n] > 0 ? static_cast<float>(d[1] / d[n]) : 0.0f;
  if (eigenvalues)
    for (int k = 1; k <= n; ++k) eigenvalues[k] = static_cast<float>(d[k]);
  if (signals)
    for (int k = 1; k <= n; ++k)
      for (int t = 1; t <= ntimes; ++t) signals[k][t] = static_cast<float>(c[k][t]);
  free_dvector(d, 1, n);
  free_dmatrix(V, 1, n, 1, n);
  free_dmatrix(G, 1, n, 1, n);
  return kappa;
}

// ---- the optimiser's lists ----

int CAllFluorophores::CountAdjustableParameters() {
  int n = 0;
  for (int i = 1; i <= nFLO; ++i)
    if (IsActive[i]) n += pFLO[i].CountAdjustableParameters();
  return n + int(bFitLaserPowerTimeDrift) + int(bFitRadialSigMagDrift) + int(bFitLaserConeDiameter);
}

float* CAllFluorophores::MakeListOfAdjustableParameters(int* npars) {
  // Sized from every fluorophore's own counts (a fluorophore may hold more resets than the
  // common list).
  int cap = 3;
  for (int i = 1; i <= nFLO; ++i)
    cap += (pFLO[i].nMAXSTATICFLOATPARAMS + pFLO[i].nResetTimes) * std::max(1, pFLO[i].nWavelengths);
  // The buffer only grows. The pointer returned stays the set's own and may become invalid when a
  // later call needs more room.
  if (static_cast<int>(master_.size()) < cap + 5) master_.assign(cap + 5, 0.0f);
  nSizeMasterList = static_cast<int>(master_.size()) - 1;
  MasterListOfAdjustableParameters = master_.data();
  int n = 0;
  std::vector<float> work;
  for (int i = 1; i <= nFLO; ++i) {
    if (!IsActive[i]) continue;
    CFluorophore& f = pFLO[i];
    const int nmax = (f.nMAXSTATICFLOATPARAMS + f.nResetTimes) * std::max(1, f.nWavelengths);
    work.assign(nmax + 1, 0.0f);
    const int m = f.CreateListOfAdjustableParameters(nmax, work.data());
    for (int k = 1; k <= m; ++k) master_[++n] = work[k];
  }
  if (bFitLaserPowerTimeDrift) master_[++n] = LaserPowerTimeDrift;
  if (bFitRadialSigMagDrift) master_[++n] = RadialSigMagDrift;
  if (bFitLaserConeDiameter) master_[++n] = LaserConeDiameter;
  *npars = n;
  return master_.data();
}

bool CAllFluorophores::ApplyListOfAdjustableParameters(const float* values, int n) {
  const int notFloated =
      int(!bFitLaserPowerTimeDrift) + int(!bFitRadialSigMagDrift) + int(!bFitLaserConeDiameter);
  int sum = 0;
  for (int i = 1; i <= nFLO; ++i)
    if (IsActive[i]) sum += pFLO[i].CountAdjustableParameters();
  // Equivalent to n being sum plus the number of floated optics values. With sum = 4 and only the
  // drift floated, notFloated is 2 and n must be 5, as 5 + 2 = 4 + 3.
  if (!values || n + notFloated != sum + 3) {
    ErrorMessage("the fluorophore parameters given do not match those floated (a fault of the program)", 0);
    return false;
  }
  bool ok = true;
  int k = 0;
  for (int i = 1; i <= nFLO; ++i) {
    if (!IsActive[i]) continue;
    const int m = pFLO[i].CountAdjustableParameters();
    // The shifted pointer puts the fluorophore's first value at its index 1. After a refusal the
    // loop goes on, and k still advances by m, so the later values stay in their places.
    if (!pFLO[i].ApplyListOfAdjustableParameters(values + k, m)) ok = false;
    k += m;
  }
  if (bFitLaserPowerTimeDrift) LaserPowerTimeDrift = values[++k];
  if (bFitRadialSigMagDrift) RadialSigMagDrift = values[++k];
  if (bFitLaserConeDiameter) LaserConeDiameter = values[++k];
  return ok;
}

PhysDomain CAllFluorophores::AdjustableParameterDomain(int k) {
  int own = 0;
  for (int i = 1; i <= nFLO; ++i)
    if (IsActive[i]) own += pFLO[i].CountAdjustableParameters();
  // The drift comes directly after the fluorophores' own parameters: with own = 4 it is k = 5,
  // provided it is floated.
  return bFitLaserPowerTimeDrift && k == own + 1 ? PhysDomain::LaserPowerDrift : PhysDomain::NonNegative;
}

int* CAllFluorophores::CreateListOfPotentialVariables(int* n) {
  std::vector<int> flags;
  for (int i = 1; i <= nFLO; ++i)
    if (IsActive[i]) pFLO[i].AppendPotentialVariables(flags);
  flags.push_back(bFitLaserPowerTimeDrift);
  flags.push_back(bFitRadialSigMagDrift);
  flags.push_back(bFitLaserConeDiameter);
  // One slot for the unused index 0 and five spare zeros; *n reports the real flags only.
  flags_.assign(flags.size() + 6, 0);
  for (size_t k = 0; k < flags.size(); ++k) flags_[k + 1] = flags[k];
  MasterListofPotentialVariables = flags_.data();
  nSizeMasterListVars = static_cast<int>(flags_.size()) - 1;
  *n = static_cast<int>(flags.size());
  return flags_.data();
}

// Takes flags in the order of CreateListOfPotentialVariables, floated or not. Value lists made
// before this call may no longer fit, since the flags decide which values are in them.
bool CAllFluorophores::ApplyListOfVariation(const int* flags, int n) {
  int len = 3;
  for (int i = 1; i <= nFLO; ++i)
    if (IsActive[i]) len += pFLO[i].CountPotentialVariables();
  if (!flags || n != len) {
    ErrorMessage("the fluorophore float flags given do not match the fluorophores (a fault of the program)", 0);
    return false;
  }
  int k = 0;
  for (int i = 1; i <= nFLO; ++i) {
    if (!IsActive[i]) continue;
    const int m = pFLO[i].CountPotentialVariables();
    pFLO[i].ApplyPotentialVariables(flags + k);
    k += m;
  }
  bFitLaserPowerTimeDrift = flags[++k] != 0;
  bFitRadialSigMagDrift = flags[++k] != 0;
  bFitLaserConeDiameter = flags[++k] != 0;
  return true;
}
