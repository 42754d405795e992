// DLS correlation model of one non-interacting species (also the kernels of the size
// distributions).
#include "evaluation/dls.h"

#include <cmath>

#include "distributions/kernelstate.h"
#include "evaluation/evaluation.h"
#include "evaluation/hydrodynamics.h"
#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/winutil.h"
#include "legacysolvers/simsettings.h"
#include "models/massaction.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"

// The settings of the scan last passed to DLSScatteringVector. DLSscatvect holds the square of the
// scattering vector, as the decay rates need it.
float DLSrefindex = 0, DLSscatangle = 0, DLSwavelength = 0, DLStemperature = 0, DLSscatvect = 0;
// The first two serve the self-association model with one oligomer; the three ending in 148 serve
// both models with two oligomers.
double SimDiffcoeffMo = 0, SimDiffcoeffDi = 0, SimDiffcoeffMo148 = 0, SimDiffcoeffTe148 = 0,
       SimDiffcoeffOct148 = 0;

// Loads scan k's optical settings into the globals and derives the squared scattering vector from
// them. It has to run before any decay rate of that scan is computed, because the rates read
// DLSscatvect and would otherwise use the previous scan's angle and wavelength.
void DLSScatteringVector(CExperiment* pxp, int k) {
  // A key press only raises the flag here; the current scan is still computed.
  if (WinKbHit()) BKBINTERRUPT = true;
  const DLSPARAMETER& p = pxp->pAllDLSParams[k];
  DLSrefindex = p.SolventRefractiveIndex;
  // Degrees to radians: 90 becomes 1.5708, and the sine of its half below is 0.7071.
  DLSscatangle = static_cast<float>(p.ScatteringAngle * 2.0 * _PI_ / 360.0);
  DLSwavelength = p.Wavelength;
  DLStemperature = p.Temperature;
  double q = 4.0 * _PI_ * DLSrefindex * std::sin(DLSscatangle / 2.0) / DLSwavelength;
  DLSscatvect = static_cast<float>(q * q);
}

// Computes the decay A·exp(-rate·tau) of one species for each scan, with tau = 10^x because the
// grids hold logarithms of the lag time. The result overwrites a distribution kernel or a
// component's row on the common grid, but is added to the scan's fit otherwise, so that species
// computed one after another sum up there.
void DLSCalculate(CExperiment* pxp, float A) {
  CExperiment& e = *pxp;
  // The model below is a plain exponential, which describes the field autocorrelation and not its
  // square, so the data must be in that form first.
  if (!e.bIsFieldACF) e.XpDLSConvertIntensityToFieldAutocorrelation();
  const bool common = bAutoVaryConc || e.blocalFitTimeIndepNoise || e.blocalFitRINoise;
  for (int f = 1; f <= e.NFILES; ++f) {
    const int k = e.CTIMEORDER[f];
    DLSScatteringVector(pxp, k);
    const double rate = 1e-4 * SimDiffcoeff * DLSscatvect;
    float* out = nullptr;
    if (bSimForDistribution) {
      float*** kern = (bMixContiDisc || bGlobMixContiDisc) ? e.pppAMCDLammFitData
                                                           : e.pppAContiLammFitData;
      // A kernel array that is not allocated gives null, and the scan is then skipped below.
      out = (kern && kern[CurrentMNumber]) ? kern[CurrentMNumber][k] : nullptr;
    } else if (common) {
      out = e.pppACommonLammFitData[e.XPCurrentComponent][k];
    }
    if (bSimForDistribution || common) {
      if (!out) continue;
      // With a diffusion coefficient of zero or less, no exponential is evaluated: the first point
      // gets A and the rest 0. The exponential itself would give a constant A at zero.
      for (int r = 1; r <= e.nCommonGrid; ++r)
        out[r] = SimDiffcoeff > 0
                     ? static_cast<float>(A * std::exp(-rate * std::pow(10.0, e.pCommonDataGrid[r])))
                     : (r == 1 ? A : 0.0f);
    } else {
      float* fit = e.ppAFit[k];
      if (SimDiffcoeff > 0) {
        for (int i = 1; i <= e.NDAT[k]; ++i)
          fit[i] += static_cast<float>(A * std::exp(-rate * std::pow(10.0, e.ppRData[k][i])));
      } else {
        // The same rule as on the common grid: only the first point receives the amplitude.
        fit[1] += A;
      }
    }
  }
}

namespace {

// One species of an interacting model: molar concentration, molar mass, D (cm²/s).
struct DLSSpecies {
  double c = 0, M = 0, D = 0;
};
// Set by the largest model, AABC2Site with its six species. DLSAddSpecies sizes its local arrays
// by it and does not check n against it.
constexpr int kMaxDLSSpecies = 6;

// Adds the normalised sum of the species' decays of scan k to its fit.
void DLSAddSpecies(CExperiment& e, int k, const DLSSpecies* sp, int n) {
  // The amplitude inp of the extra decay is read from the first experiment, whichever experiment
  // is being computed, and stays 0 when one of the arrays on the way is missing.
  double inp = 0;
  if (bWithNonPartiSpec && ppAllExperiments && ppAllExperiments[1] &&
      ppAllExperiments[1]->ppMultiLocalExtraConcs && ppAllExperiments[1]->ppMultiLocalExtraConcs[1])
    inp = ppAllExperiments[1]->ppMultiLocalExtraConcs[1][1];
  double a[kMaxDLSSpecies], rate[kMaxDLSSpecies], sum = 0;
  for (int j = 0; j < n; ++j) {
    // Scattering grows with c·M², so a dimer at the monomer's molar concentration weighs 4 to its
    // 1. With DLSCoherenceAreas 0.9 and inp 0.1 the scale is 0.8 / 5 = 0.16, the two amplitudes
    // become 0.16 and 0.64, and the total with the extra decay starts at 0.9.
    a[j] = sp[j].c * sp[j].M * sp[j].M;
    rate[j] = 1e-4 * sp[j].D * DLSscatvect;
    sum += a[j];
  }
  // Without any scattering material the species contribute nothing (no division by zero).
  const double scale = sum != 0 ? (e.DLSCoherenceAreas - inp) / sum : 0.0;
  const double npRate = 1e-4 * SimNonPartiD * DLSscatvect;
  for (int i = 1; i <= e.NDAT[k]; ++i) {
    const double tau = std::pow(10.0, e.ppRData[k][i]);
    double g = 0;
    for (int j = 0; j < n; ++j) g += a[j] * std::exp(-rate[j] * tau);
    g *= scale;
    if (bWithNonPartiSpec) g += inp * std::exp(-npRate * tau);
    // For intensity data the whole sum is squared, which keeps the cross terms between species: a
    // field value of 0.9 gives 0.81. Squaring each species alone would lose them.
    e.ppAFit[k][i] = static_cast<float>(e.ppAFit[k][i] + (e.bIsFieldACF ? g : g * g));
  }
}

// Null when no per-scan concentrations are allocated; callers then skip storing them.
float* ScanConcs(CExperiment* e, int k) {
  return e->ppMultiLocalConcentrations ? e->ppMultiLocalConcentrations[k] : nullptr;
}

// HomoN has one oligomer of ihomoassocn units, MoDiTe has oligomers of 2 and 4, and MN takes both
// sizes from MoMNassocM and MoMNassocN.
enum class DLSSelf { HomoN, MoDiTe, MN };

// Self-association of A: monomer, one or two oligomers, incompetent n_inc-mers.
void DLSSelfAssoc(CExperiment* pxp, DLSSelf model) {
  CExperiment& e = *pxp;
  bMCForIsotherm = false;
  // The total concentration is read from this experiment and the free monomer is written back to
  // it, while the scans, optical settings and fit are those of pxp.
  CExperiment* partner = ConcentrationPartnerA(pxp);
  const double MA = AssocMassA, ninc = ihomoassocincompn, f = IncompetentFractA;
  // The incompetent species is given the monomer's diffusion coefficient below, which cannot
  // describe a larger complex, hence the message. The calculation still goes on.
  if (ninc > 1) ErrorMessage("incompetent complex > monomer in DLS", 0);
  double s1, s2 = 0, K1, K2 = 0, D1, D2 = 0, Dmono;
  switch (model) {
    case DLSSelf::HomoN:
      s1 = ihomoassocn;
      // Below two units there is no oligomer to form, so the constant is 0 and not a power of ten,
      // which could never be 0.
      K1 = ihomoassocn >= 2 ? std::pow(10.0, static_cast<double>(HomoAssocKa)) : 0.0;
      Dmono = SimDiffcoeffMo;
      D1 = SimDiffcoeffDi;
      break;
    case DLSSelf::MoDiTe:
      s1 = 2;
      s2 = 4;
      break;
    case DLSSelf::MN:
    default:
      s1 = MoMNassocM;
      s2 = MoMNassocN;
      break;
  }
  if (model != DLSSelf::HomoN) {
    K1 = std::pow(10.0, static_cast<double>(logKaMoTe148));
    // The number of smaller oligomers that make one larger one: 2 for sizes 2 and 4, 3 for sizes 2
    // and 6.
    const double lead = model == DLSSelf::MoDiTe ? 2.0 : s2 / s1;
    // The solver's K2 runs from monomer to the larger oligomer. If the parameter is the step
    // between the oligomers, the first step is included lead times: logs 5 and 4 in the 1-2-4
    // model give 2·5 + 4 = 14. Otherwise the parameter is already the overall logarithm.
    K2 = Vary148SecondStepDiff
             ? std::pow(10.0, lead * logKaMoTe148 + static_cast<double>(logKaMoOct148))
             : std::pow(10.0, static_cast<double>(logKaMoOct148));
    Dmono = SimDiffcoeffMo148;
    D1 = SimDiffcoeffTe148;
    D2 = SimDiffcoeffOct148;
  }
  const double ctot = partner->pLocalConcentrations ? partner->pLocalConcentrations[1] : 0.0;
  const double competent = f != 0 ? (1.0 - f) * ctot : ctot;
  // Totals count monomer units, so the incompetent part is divided by its size: a total of 10 with
  // f = 0.2 and ninc = 2 leaves 8 competent and 1 of the incompetent dimer.
  const double cinc = f != 0 && ninc != 0 ? f * ctot / ninc : 0.0;
  for (int fi = 1; fi <= e.NFILES; ++fi) {
    const int k = e.CTIMEORDER[fi];
    // Must precede DLSAddSpecies, which takes the scan's scattering vector from the global.
    DLSScatteringVector(pxp, k);
    double c1 = 0, co1 = 0, co2 = 0, n1, n2, n3;
    switch (model) {
      case DLSSelf::HomoN:
        MassConservationAAn(NOCENTERPIECE, &c1, &co1, &n1, &n2, nullptr, competent, K1, 0, 0,
                            s1, ninc, 0, 0, 0);
        break;
      case DLSSelf::MoDiTe:
        MassConservationA124(NOCENTERPIECE, &c1, &co1, &co2, &n1, &n2, &n3, nullptr, competent,
                             K1, K2, 0, 0, 0, 0, ninc, 0, 0, 0);
        break;
      case DLSSelf::MN:
        MassConservationAmn(NOCENTERPIECE, &c1, &co1, &co2, &n1, &n2, &n3, nullptr, competent,
                            K1, K2, static_cast<int>(s1), static_cast<int>(s2), 0, 0, 0, 0, 0,
                            0, 0, 0);
        break;
    }
    if (float* row = ScanConcs(partner, k)) row[1] = static_cast<float>(c1);
    // The second oligomer comes last so that HomoN, which has none, can leave it out by passing 3
    // species.
    DLSSpecies sp[4] = {{c1, MA, Dmono}, {co1, s1 * MA, D1}, {cinc, ninc * MA, Dmono},
                        {co2, s2 * MA, D2}};
    DLSAddSpecies(e, k, sp, model == DLSSelf::HomoN ? 3 : 4);
  }
}

// D (cm²/s, experiment's conditions) of a hetero-association species from s and M.
double HetD(CExperiment& e, float s, double M) {
  // By the Svedberg relation D falls as M rises at a given s, so both values must belong to the
  // same species.
  return e.D20ToDapp(SvedbergEqS20MtoD20(s, static_cast<float>(M)) * 1e-7);
}

enum class DLSHet { ABC, ABB, ABTrimer, AABC2Site };

// Builds the species table with masses and diffusion coefficients once, since these do not depend
// on the scan, then solves the binding equilibrium and adds the decays scan by scan. The index of
// a species must be the same in sp and c, because the concentrations are copied over by position.
void DLSHetero(CExperiment* pxp, DLSHet model) {
  CExperiment& e = *pxp;
  bMCForIsotherm = false;
  if (model == DLSHet::ABB || model == DLSHet::ABTrimer) bMCABBExtControl = false;
  const double MA = AssocMassA, MB = AssocMassB;
  const double fA = IncompetentFractA, fB = IncompetentFractB;
  const double ta = e.pLocalConcentrations ? e.pLocalConcentrations[1] : 0.0;
  const double tb = e.pLocalConcentrations ? e.pLocalConcentrations[2] : 0.0;
  const bool incompetent = fA != 0 || fB != 0;
  // Only the competent part enters the equilibrium; the rest is added back to the free components
  // after the solve.
  const double ca0 = incompetent ? (1.0 - fA) * ta : ta, cb0 = incompetent ? (1.0 - fB) * tb : tb;
  const double K1 = std::pow(10.0, static_cast<double>(logHetKa));
  DLSSpecies sp[kMaxDLSSpecies];
  int n = 0;
  // A and B hold slots 0 and 1 in every model; the step that returns incompetent material relies
  // on this.
  sp[0] = {0, MA, HetD(e, SHetA, MA)};
  sp[1] = {0, MB, HetD(e, SHetB, MB)};
  switch (model) {
    case DLSHet::ABC:
      n = 3;
      sp[2] = {0, MA + MB, HetD(e, SHetAB, MA + MB)};
      break;
    case DLSHet::ABB:
      n = 4;
      sp[2] = {0, MA + MB, HetD(e, SHetAB, MA + MB)};
      sp[3] = {0, MA + 2 * MB, HetD(e, SHetABB, MA + 2 * MB)};
      break;
    case DLSHet::ABTrimer:
      n = 5;
      sp[2] = {0, MA + MB, HetD(e, SHetAB, MA + MB)};
      sp[3] = {0, MA + 2 * MB, HetD(e, SHetABB, MA + 2 * MB)};
      sp[4] = {0, MA + 3 * MB, HetD(e, SHetABBB, MA + 3 * MB)};
      break;
    case DLSHet::AABC2Site:
      n = 6;
      sp[2] = {0, 2 * MA, HetD(e, SHetAA, 2 * MA)};
      sp[3] = {0, MA + MB, HetD(e, SHetAB, MA + MB)};
      sp[4] = {0, 2 * MA + MB, HetD(e, SHetAAB, 2 * MA + MB)};
      sp[5] = {0, 2 * MA + 2 * MB, HetD(e, SHetAABB, 2 * MA + 2 * MB)};
      break;
  }
  for (int fi = 1; fi <= e.NFILES; ++fi) {
    const int k = e.CTIMEORDER[fi];
    DLSScatteringVector(pxp, k);
    double c[kMaxDLSSpecies] = {}, nn[kMaxDLSSpecies];
    switch (model) {
      case DLSHet::ABC:
        MassConservationABC(NOCENTERPIECE, &c[0], &c[1], &c[2], &nn[0], &nn[1], &nn[2], ca0, cb0,
                            K1, 0, 0, 0, 0, 0, 0);
        break;
      case DLSHet::ABB:
        // The second constant is given relative to the first: logHetKa 6 with a ratio of -0.5
        // gives 10^5.5.
        MassConservationABB(NOCENTERPIECE, &c[0], &c[1], &c[2], &c[3], &nn[0], &nn[1], &nn[2],
                            &nn[3], ca0, cb0, K1, K1 * std::pow(10.0, static_cast<double>(logKa2Ka1ratio)),
                            0, 0, 0, 0, 0, 0);
        break;
      case DLSHet::ABTrimer:
        // Both ratios refer to K1, not to each other: logHetKa 6 with ratios -0.3 and -1 gives
        // exponents 5.7 and 5, not 4.7.
        MassConservationABTrimer(
            NOCENTERPIECE, &c[0], &c[1], &c[2], &c[3], &c[4], &nn[0], &nn[1], &nn[2], &nn[3],
            &nn[4], ca0, cb0, K1, K1 * std::pow(10.0, static_cast<double>(logKa2Ka1ratiotrimer)),
            K1 * std::pow(10.0, static_cast<double>(logKa3Ka1ratio)), 0, 0, 0, 0, 0, 0);
        break;
      case DLSHet::AABC2Site: {
        const double KAA = std::pow(10.0, static_cast<double>(logHetKaAMoDi));
        // These are overall constants from free A and B, the product of the steps through AA. With
        // logHetKaAMoDi 5, logHetKa 6, logHetKaA2 0.5 and logKa2Ka1ratio -0.3, AAB gets 11.5 and
        // AABB 17.7, so its last step is 6.2.
        const double KAAB = std::pow(10.0, static_cast<double>(logHetKaA2) + logHetKa + logHetKaAMoDi);
        const double KAABB = std::pow(10.0, 2.0 * logHetKaA2 + logKa2Ka1ratio + 2.0 * logHetKa +
                                                static_cast<double>(logHetKaAMoDi));
        // Solver order: A, AA, B, AB, AAB, AABB; stored order: A, B, AA, AB, AAB, AABB.
        MassConservationAABC2Site(NOCENTERPIECE, &c[0], &c[2], &c[1], &c[3], &c[4], &c[5],
                                  &nn[0], &nn[2], &nn[1], &nn[3], &nn[4], &nn[5], ca0, cb0, KAA,
                                  K1, KAAB, KAABB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        break;
      }
    }
    if (incompetent) {
      // Incompetent A diffuses and scatters like free A, so it joins that species here: of a total
      // of 10 with fA = 0.1, 9 were equilibrated and 1 returns. Without this the mass would be
      // missing from the signal.
      c[0] += fA * ta;
      c[1] += fB * tb;
    }
    float* row = ScanConcs(pxp, k);
    for (int j = 0; j < n; ++j) {
      sp[j].c = c[j];
      // Rows count from 1, and the stored free A and B include the incompetent part.
      if (row) row[j + 1] = static_cast<float>(c[j]);
    }
    DLSAddSpecies(e, k, sp, n);
  }
}

}  // namespace

void DLSCalculateHomoAssoc(CExperiment* pxp) { DLSSelfAssoc(pxp, DLSSelf::HomoN); }
void DLSCalculateHomoAssocMoDiTe(CExperiment* pxp) { DLSSelfAssoc(pxp, DLSSelf::MoDiTe); }
void DLSCalculateHomoMN(CExperiment* pxp) { DLSSelfAssoc(pxp, DLSSelf::MN); }
void DLSCalculateABC(CExperiment* pxp) { DLSHetero(pxp, DLSHet::ABC); }
// The two-site model runs as ABB, with species A, B, AB and ABB.
void DLSCalculateABC2Site(CExperiment* pxp) { DLSHetero(pxp, DLSHet::ABB); }
void DLSCalculateABTrimer(CExperiment* pxp) { DLSHetero(pxp, DLSHet::ABTrimer); }
void DLSCalculateAABC2Site(CExperiment* pxp) { DLSHetero(pxp, DLSHet::AABC2Site); }

void DLSCalculateAABBCC2Site(CExperiment*) {}
void DLSCalculateAABBCCHomoHetero(CExperiment*) {}
void DLSCalculateHetABCTriple(CExperiment*) {}
void DLSCalculateHetABBCTriple(CExperiment*) {}
void DLSCalculateHetABBCCTriple(CExperiment*) {}
void DLSCalculateABC_comp(CExperiment*) {}
void DLSCalculateABC2Site_comp(CExperiment*) {}
void DLSCalculateABC2Site_compMACRO(CExperiment*) {}
void DLSCalculateABC2Site_comp2(CExperiment*) {}
void DLSCalculateABC2Site_indep(CExperiment*) {}
