// Mass conservation of the one-component self-association models: A + An, A + A2 + A4,
// A + Am + An, and the non-ideal two-step model in sedimentation equilibrium.
#include <cmath>

#include "evaluation/sedeqnonideal.h"
#include "models/massactionimpl.h"
#include "platform/ui/ui.h"

// Finds the free monomer concentration at which the cell average of all species matches the loaded
// total, by a bracketed root search in one unknown. Each MassConservation function settles zero
// input in closed form, then stores its problem in these variables, because the search takes a
// function of one argument. The matching MassImbalance function reads them back and returns
// computed minus loaded total. The variables are per thread and partly shared between models, so
// they must be set afresh before each search and stay unchanged until the final residual check.
constinit thread_local double mbctot = 0, mbnormintegralA = 0, mbKaNIcomplex = 0, mbstoi = 0;
constinit thread_local double mbnormintgralA1 = 0, mbKa12normintegralA2 = 0, mbKa14normintegrala4 = 0;
constinit thread_local double tmpsquare = 0;
constinit thread_local int mbstoichM = 0, mbstoichN = 0;

constinit thread_local double* tmpMBrgrid = nullptr;
constinit thread_local int tmpMBnrgrid = 0;
constinit thread_local double* tmpMBcdata = nullptr;
constinit thread_local double tmpMBrefradius = 0, tmpMBmeniscus = 0, tmpMBbottom = 0;
constinit thread_local CENTERPIECETYPE tmpMBcenterpiece = NOCENTERPIECE;
constinit thread_local double tmpMBctot = 0, tmpMBNonIdealM1B = 0, tmpMBKa1 = 0, tmpMBKa2 = 0,
                    tmpMBeqsigma = 0, tmpMBbuoyMa = 0, tmpMBstoichiometrie1 = 0,
                    tmpMBstoichiometrie2 = 0;

using namespace massaction_detail;

namespace {

// Needs c > 0, as the logarithm has no finite value otherwise; the callers test c first. Going
// through the logarithm permits a fractional n: c = 4 and n = 1.5 give exp(1.5 · 1.386) = 8.
double PowPositive(double c, double n) { return std::exp(n * std::log(c)); }

}  // namespace

// The complex term carries the factor mbstoi because one complex holds that many monomers and
// totals count monomers. With both factors 1, Ka = 1, stoichiometry 2 and a total of 3, c = 1
// gives 1 + 2 − 3 = 0.
double MassImbalanceAAn(double c) {
  if (c <= 0.0) return -mbctot;
  return mbnormintegralA * c + mbstoi * mbKaNIcomplex * PowPositive(c, mbstoi) - mbctot;
}

bool MassConservationAAn(CENTERPIECETYPE centerpiece, double* ca, double* ccomplex, double* na,
                         double* ncomplex, double* nincompc, double ctota, double Ka,
                         double eqsigma, double buoyMa, double stoichiometrie,
                         double incompstoichiometrie, double refradius, double meniscus,
                         double bottom) {
  double Na = AvConcSedEqExponential(centerpiece, 1.0, eqsigma, buoyMa, refradius, meniscus, bottom);
  double Nc = AvConcSedEqExponential(centerpiece, 1.0, eqsigma, buoyMa * stoichiometrie, refradius,
                                     meniscus, bottom);
  *na = Na;
  *ncomplex = Nc;
  if (nincompc)
    *nincompc = AvConcSedEqExponential(centerpiece, 1.0, eqsigma, buoyMa * incompstoichiometrie,
                                       refradius, meniscus, bottom);
  // The factors are already written at this point, so the caller gets them even when nothing is
  // loaded. A zero total is a valid problem; a negative one gives the same zero concentrations but
  // returns false.
  if (ctota <= 0.0) {
    *ca = *ccomplex = 0.0;
    return ctota == 0.0;
  }
  if (Ka == 0.0) {
    *ca = ctota / Na;
    *ccomplex = 0.0;
    return true;
  }
  mbnormintegralA = Na;
  mbKaNIcomplex = Ka * Nc;
  mbctot = ctota;
  mbstoi = stoichiometrie;
  // For Ka > 0 this bracket holds the root: at 0 the imbalance is −ctota, and at ctota / Na the
  // monomer term alone equals ctota, so the complex term can only push it above zero.
  double c = zbrentrelative(MassImbalanceAAn, 0.0, ctota / Na, kSearchTol * ctota);
  *ca = c;
  *ccomplex = c > 0.0 ? Ka * PowPositive(c, stoichiometrie) : 0.0;
  // Success is judged by the residual at the returned c, scaled by ctota so that dilute and
  // concentrated loads meet the same relative test.
  return std::fabs(MassImbalanceAAn(c)) < kSuccessTol * ctota;
}

double MassImbalanceA124(double c) {
  if (c <= 0.0) return -mbctot;
  tmpsquare = c * c;
  return mbnormintgralA1 * c + 2.0 * mbKa12normintegralA2 * tmpsquare +
         4.0 * mbKa14normintegrala4 * tmpsquare * tmpsquare - mbctot;
}

// Ka14 is the overall constant from four monomers, not the step from dimer to tetramer, so c4 =
// Ka14·c1⁴ without Ka12. With all factors and constants 1 and a total of 7, c1 = 1, since 1 + 2 +
// 4 = 7.
bool MassConservationA124(CENTERPIECETYPE cptype, double* c1, double* c2, double* c4, double* n1,
                          double* n2, double* n4, double* nincompc, double ctota, double Ka12,
                          double Ka14, double eqsigma, double buoyMa1, double buoyMa2,
                          double buoyMa4, double incompstoichiometrie, double refradius,
                          double meniscus, double bottom) {
  double N1 = AvConcSedEqExponential(cptype, 1.0, eqsigma, buoyMa1, refradius, meniscus, bottom);
  double N2 = AvConcSedEqExponential(cptype, 1.0, eqsigma, buoyMa2, refradius, meniscus, bottom);
  double N4 = AvConcSedEqExponential(cptype, 1.0, eqsigma, buoyMa4, refradius, meniscus, bottom);
  *n1 = N1;
  *n2 = N2;
  *n4 = N4;
  if (nincompc)
    *nincompc = AvConcSedEqExponential(cptype, 1.0, eqsigma, buoyMa1 * incompstoichiometrie,
                                       refradius, meniscus, bottom);
  if (ctota <= 0.0) {
    *c1 = *c2 = *c4 = 0.0;
    return ctota == 0.0;
  }
  // Both constants must be zero for the linear answer. If just one is, its species drops out of
  // the balance as a zero term and the search still runs.
  if (Ka12 == 0.0 && Ka14 == 0.0) {
    *c1 = ctota / N1;
    *c2 = *c4 = 0.0;
    return true;
  }
  mbctot = ctota;
  mbnormintgralA1 = N1;
  mbKa12normintegralA2 = Ka12 * N2;
  mbKa14normintegrala4 = Ka14 * N4;
  double c = zbrentrelative(MassImbalanceA124, 0.0, ctota / N1, kSearchTol * ctota);
  *c1 = c;
  *c2 = Ka12 * c * c;
  *c4 = Ka14 * c * c * c * c;
  return std::fabs(MassImbalanceA124(c)) < kSuccessTol * ctota;
}

// Problem state of A + Am + An beyond the shared names: the factor-weighted constants.
namespace {
constinit thread_local double mbKMnm = 0, mbKNnn = 0;
}

double MassImbalanceAmn(double c) {
  if (c <= 0.0) return -mbctot;
  double lc = std::log(c);
  return mbnormintgralA1 * c + mbstoichM * mbKMnm * std::exp(mbstoichM * lc) +
         mbstoichN * mbKNnn * std::exp(mbstoichN * lc) - mbctot;
}

// The buoyant masses of the two complexes come from the caller and are not derived from stoichM
// and stoichN, so the two sets must agree. With stoichiometries 2 and 3, all factors and constants
// 1 and a total of 6, c1 = 1, since 1 + 2 + 3 = 6.
bool MassConservationAmn(CENTERPIECETYPE cptype, double* c1, double* cm, double* cn, double* n1,
                         double* nm, double* nn, double* nincompc, double ctota, double KM,
                         double KN, int stoichM, int stoichN, double eqsigma, double buoyM1,
                         double buoyMm, double buoyMn, double buoyMincomp, double refradius,
                         double meniscus, double bottom) {
  double N1 = AvConcSedEqExponential(cptype, 1.0, eqsigma, buoyM1, refradius, meniscus, bottom);
  double Nm = AvConcSedEqExponential(cptype, 1.0, eqsigma, buoyMm, refradius, meniscus, bottom);
  double Nn = AvConcSedEqExponential(cptype, 1.0, eqsigma, buoyMn, refradius, meniscus, bottom);
  *n1 = N1;
  *nm = Nm;
  *nn = Nn;
  if (nincompc)
    *nincompc = AvConcSedEqExponential(cptype, 1.0, eqsigma, buoyMincomp, refradius, meniscus, bottom);
  if (ctota <= 0.0) {
    *c1 = *cm = *cn = 0.0;
    return ctota == 0.0;
  }
  if (KM == 0.0 && KN == 0.0) {
    *c1 = ctota / N1;
    *cm = *cn = 0.0;
    return true;
  }
  mbctot = ctota;
  mbnormintgralA1 = N1;
  mbstoichM = stoichM;
  mbstoichN = stoichN;
  mbKMnm = KM * Nm;
  mbKNnn = KN * Nn;
  double c = zbrentrelative(MassImbalanceAmn, 0.0, ctota / N1, kSearchTol * ctota);
  *c1 = c;
  *cm = c > 0.0 ? KM * std::exp(stoichM * std::log(c)) : 0.0;
  *cn = c > 0.0 ? KN * std::exp(stoichN * std::log(c)) : 0.0;
  return std::fabs(MassImbalanceAmn(c)) < kSuccessTol * ctota;
}

double MassImbalanceNonIdAAn(double c) {
  if (c <= 0.0) return -tmpMBctot;
  // The profile must be recomputed for each trial c, because the averages below read it from
  // tmpMBcdata.
  SedEqNonidealTwoStepHomoAssoc(tmpMBrgrid, tmpMBcdata, tmpMBnrgrid, tmpMBrefradius, tmpMBmeniscus,
                                tmpMBbottom, c, nullptr, nullptr, tmpMBNonIdealM1B, tmpMBKa1,
                                tmpMBKa2, tmpMBeqsigma, tmpMBbuoyMa, tmpMBstoichiometrie1,
                                tmpMBstoichiometrie2);
  const double* r = tmpMBrgrid;
  const double* cd = tmpMBcdata;
  int n = tmpMBnrgrid;
  double average = 0.0;
  if (tmpMBcenterpiece == DOUBLESECTOR) {
    double sum = 0.0, weight = 0.0;
    // Grid arrays are used from index 1 to n. The weight r[i] follows the widening of the sector
    // but leaves out the spacing, so the mean presumes evenly spaced radii. Radii 6 and 7 with
    // concentrations 1 and 2 give 20 / 13 ≈ 1.54.
    for (int i = 1; i <= n; ++i) {
      sum += cd[i] * r[i];
      weight += r[i];
    }
    average = weight > 0.0 ? sum / weight : 0.0;
  } else if (tmpMBcenterpiece == SIXCHANNEL) {
    ExtLoadOilCutR = tmpMBbottom - ExtLoadCutDR;
    double sum = 0.0, weight = 0.0;
    int i = 1;
    for (; i <= n - 1; ++i) {  // parallel part, up to the first interval past the cut
      double w = r[i + 1] - r[i];
      sum += w * cd[i];
      weight += w;
      // The interval was just added, so i must advance before the break or the second loop would
      // count it twice. With the cut at 7.0 and radii 6.9, 7.0, 7.1, 7.2, the interval from 7.0
      // keeps its full width and the constricted part starts at 7.1.
      if (r[i] >= ExtLoadOilCutR) {
        ++i;
        break;
      }
    }
    for (; i <= n - 1; ++i) {  // constricted part
      double w = ExternalLoadFunseq(r[i]) * (r[i + 1] - r[i]);
      sum += w * cd[i];
      weight += w;
    }
    average = weight != 0.0 ? sum / weight : 0.0;
  }
  return average - tmpMBctot;
}

bool MassConservedSedEqNonidealTwoStepHomoAssoc(double* rgrid, double* cdata, int nrgrid,
                                                double refradius, double meniscus, double bottom,
                                                CENTERPIECETYPE centerpiece, double ctot,
                                                double* caref, double incompfrac,
                                                [[maybe_unused]] double IncompStoichiometrie,
                                                double NonIdealM1B,
                                                double Ka1, double Ka2, double eqsigma,
                                                double buoyMa, double stoichiometrie1,
                                                double stoichiometrie2) {
  if (ctot == 0.0) {
    *caref = 0.0;
    return true;
  }
  if (incompfrac > 0.0) {
    plat::MessageBox("mass conservation with nonideality AND incompetent species not implemented",
                     "ERROR");
    *caref = 0.0;
    return false;
  }
  if (incompfrac < 0.0 || ctot < 0.0 || nrgrid < 2) {
    *caref = 0.0;  // invalid input: a defined output, and the failure is reported
    return false;
  }
  // The pointers are stored, not the arrays, so both arrays must hold indices up to nrgrid, and
  // cdata serves as work space for the search.
  tmpMBrgrid = rgrid;
  tmpMBnrgrid = nrgrid;
  tmpMBcdata = cdata;
  tmpMBrefradius = refradius;
  tmpMBmeniscus = meniscus;
  tmpMBbottom = bottom;
  tmpMBcenterpiece = centerpiece;
  tmpMBctot = ctot;
  tmpMBNonIdealM1B = NonIdealM1B;
  tmpMBKa1 = Ka1;
  tmpMBKa2 = Ka2;
  tmpMBeqsigma = eqsigma;
  tmpMBbuoyMa = buoyMa;
  tmpMBstoichiometrie1 = stoichiometrie1;
  tmpMBstoichiometrie2 = stoichiometrie2;
  // ctot / N would be the reference concentration of an ideal monomer alone; the search goes up to
  // twice that. ctot = 1 and N = 0.5 give the range 0 to 4.
  double N = AvConcSedEqExponential(centerpiece, 1.0, eqsigma, buoyMa, refradius, meniscus, bottom);
  *caref = zbrenthiprec(MassImbalanceNonIdAAn, 0.0, 2.0 * ctot / N, kSearchTol * ctot);
  // This last evaluation also recomputes the profile at the accepted *caref, so cdata does not
  // keep that of some other trial value.
  return std::fabs(MassImbalanceNonIdAAn(*caref)) <= kSuccessTol * ctot;
}
