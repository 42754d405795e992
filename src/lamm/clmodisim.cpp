// Lamm solutions whose s and D vary along the cell with the local concentration: rapid
// self-association (monomer-dimer, monomer-trimer, and the 1-4-8 and 1-2-4 models through a
// look-up table), one species with concentration-dependent s and D (linear coefficients or
// hindered settling), several species sharing one concentration dependence. Finite elements on
// the static equidistant grid with Crank-Nicolson steps, s and D given per node and updated in
// every step by a predictor-corrector. No command selects these models.
#include <cmath>
#include <cstring>

#include "kit/nrutil.h"
#include "kit/tridiag.h"
#include "kit/units.h"
#include "kit/winutil.h"
#include "lamm/clammid.h"
#include "lamm/clstepplan.h"
#include "lamm/clstepshrink.h"
#include "lamm/cllocalbands.h"
#include "lamm/hinderedsed.h"

// ---------------------------------------------------------------- setters

void CLammIdeal::CLStoreNonidCoefficients(float logks, float logkd, bool repulsiveS,
                                          bool repulsiveD, double sigpermg, bool bhindered,
                                          bool bsticky) {
  // The logarithms are stored as given and only become CLkcs and CLkcd in
  // CLPrepareNonidCoefficients at the start of a run. With bhindered set, the same two numbers are
  // not exponents there: their absolute values are used directly.
  CLlogkcdeps = logks;
  CLlogkcdepd = logkd;
  CLbRepulsiveCdepS = repulsiveS;
  CLbRepulsiveCdepD = repulsiveD;
  CLSignalPerMgMl = sigpermg;
  bCLNonidHindered = bhindered;
  bCLNonidHinderedSticky = bsticky;
}

// Stores the complete parameter set first and checks it afterwards, so a rejected set still
// replaces the previous one. bCLSelfAssocLoadOK is the only result a caller can test for the set
// as a whole.
void CLammIdeal::CLSetInstantSelfassModel(bool blocalsandd, bool bnoninteract, bool b12,
                                          bool b148, bool b124, bool b13, float smo, float sdi,
                                          float Dmo, float Ddi, float logKamodi, float ctotmodi,
                                          bool bwnonideal, float logks, float logkd,
                                          bool brepusivecdepS, bool brepusivecdepD,
                                          double sigpermg, bool bhindered, bool bsticky,
                                          float smo148, float ste148, float soct148, float Dmo148,
                                          float Dte148, float Doct148, float kmote148,
                                          float kmooct148) {
  CLbLocalSandD = blocalsandd;
  CLbNonInteract = bnoninteract;
  CLbMonoDimer = b12;
  CLbMonoTetraOctamer = b148;
  CLbMonoDimerTetramer = b124;
  CLbMonoTrimer = b13;
  CLbSelfAssociation = !bnoninteract && (b12 || b148 || b124 || b13);
  CLSedCoeffMo = smo;
  CLSedCoeffDi = sdi;
  CLDiffcoeffMo = Dmo;
  CLDiffcoeffDi = Ddi;
  CLlogKaMoDi = logKamodi;
  CLIniUniConc = ctotmodi;
  CLSedCoeffMo148 = smo148;
  CLSedCoeffTe148 = ste148;
  CLSedCoeffOct148 = soct148;
  CLDiffcoeffMo148 = Dmo148;
  CLDiffcoeffTe148 = Dte148;
  CLDiffcoeffOct148 = Doct148;
  CLlogKaMoTe148 = kmote148;
  CLlogKaMoOct148 = kmooct148;
  // Without non-ideality the coefficients of an earlier call stay stored. They have no effect
  // then, because the association rules ask CLbNonIdealInteract before applying a factor.
  CLbNonIdealInteract = bwnonideal;
  if (bwnonideal)
    CLStoreNonidCoefficients(logks, logkd, brepusivecdepS, brepusivecdepD, sigpermg, bhindered,
                             bsticky);
  // Each model needs its own parameter set (and a loading concentration).
  bool ok = true;
  // Zero means "not given". Negative sedimentation coefficients pass, since floating material is a
  // valid case that CLMDPropagateInTime handles.
  if ((b12 || b13) && (smo == 0 || sdi == 0 || Dmo == 0 || Ddi == 0 || ctotmodi == 0)) ok = false;
  // The 1-2-4 model borrows the parameters of the 1-4-8 model: the "Te" slots then hold the dimer
  // and the "Oct" slots the tetramer, as the powers in CLctotofcmo show.
  if ((b148 || b124) && (smo148 == 0 || ste148 == 0 || soct148 == 0 || Dmo148 == 0 ||
                         Dte148 == 0 || Doct148 == 0 || ctotmodi == 0))
    ok = false;
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  // The number is a divisor in CLNonidSFactor, CLNonidDFactor and CLPrepareNonidCoefficients.
  if (bwnonideal && !(sigpermg > 0)) ok = false;
  if (bnoninteract || !blocalsandd) ok = false;
  if (CLbInhomogeneousSolvent) {
    ok = false;
    bCLGlobalModelLoadOK = false;
  }
  bCLSelfAssocLoadOK = ok;
  // The matrices of these models are built for the static equidistant grid, so both options that
  // would choose another grid are switched off, whether or not the set was accepted.
  CLbAutoDynamicGridSize = false;
  CLbOptimizeClaverieGrid = false;
}

// The lists are released with the bounds they were allocated with, so iCLPolyNonidConcLengh must
// still hold the old length here and is cleared only after the loop. CLFreePolyMatrices reads the
// same length and has to run before this method.
void CLammIdeal::CLFreePolyLists() {
  int P = iCLPolyNonidConcLengh;
  for (double** v : {&dCLPolyNonidConcArray, &dCLPolyNonidSedArray, &dCLPolyNonidDiffArray,
                     &dCLPolyNonidExtincArray}) {
    if (*v) free_dvector(*v, 1, P);
    *v = nullptr;
  }
  iCLPolyNonidConcLengh = 0;
}

void CLammIdeal::CLSetNonidParams(bool bnoninteract, bool bcdep, bool blocalsandd,
                                  bool contsnonid1, bool bpolynonid, int nbspecies,
                                  double* ctotlist, double* slist, double* Dlist,
                                  double* siglist, float logks, float logkd,
                                  bool brepusivecdepS, bool brepusivecdepD, double sigpermg,
                                  bool bhindered, bool bsticky, double snonid1, double Dnonid1,
                                  double conc1) {
  // Cleared first, so that the early return for missing lists leaves the load marked as failed.
  bCLNonidLoadOK = false;
  CLbNonInteract = bnoninteract;
  CLbSingleNonidealSpec = bcdep;
  CLbLocalSandD = blocalsandd;
  CLbContiDistribSNonideal1DiscM = contsnonid1;
  bPolyNonid = bpolynonid;
  bool ok = true;
  if (nbspecies > 0) {
    if (!ctotlist || !slist || !Dlist) return;
    // Species lists are 1-based. Trailing entries without concentration are dropped, while zeros
    // in between stay: {0.5, 0, 0.2, 0} gives P = 3. If all entries are zero, P becomes 0, the old
    // lists are freed and no new ones are made.
    int P = nbspecies;
    while (P > 0 && ctotlist[P] == 0) P--;
    // This order matters: the matrices are freed with the old species count, which CLFreePolyLists
    // resets to 0.
    CLFreePolyMatrices();
    CLFreePolyLists();
    if (P > 0) {
      iCLPolyNonidConcLengh = P;
      dCLPolyNonidConcArray = dvector(1, P);
      dCLPolyNonidSedArray = dvector(1, P);
      dCLPolyNonidDiffArray = dvector(1, P);
      dCLPolyNonidExtincArray = dvector(1, P);
      for (int p = 1; p <= P; p++) {
        dCLPolyNonidConcArray[p] = ctotlist[p];
        dCLPolyNonidSedArray[p] = slist[p];
        dCLPolyNonidDiffArray[p] = Dlist[p];
        // Without a signal list every species counts with weight 1, so the total signal equals the
        // summed mass concentration.
        dCLPolyNonidExtincArray[p] = siglist ? siglist[p] : 1.0;
        // One species without a positive diffusion coefficient rejects the whole set, although the
        // lists remain stored.
        if (!(Dlist[p] > 0)) ok = false;
      }
    }
  }
  CLStoreNonidCoefficients(logks, logkd, brepusivecdepS, brepusivecdepD, sigpermg, bhindered,
                           bsticky);
  CLSedcoeff = snonid1;
  CLDiffcoeff = Dnonid1;
  CLIniUniConc = conc1;
  // The single-species diffusion coefficient must be nonzero even when the several-species model
  // is loaded.
  if (CLDiffcoeff == 0 || bnoninteract || !blocalsandd) ok = false;
  if (bpolynonid && iCLPolyNonidConcLengh < 1) ok = false;
  if (!(sigpermg > 0)) ok = false;
  // Non-ideality is active only for an accepted set, so a rejected one also turns off the
  // concentration factors in the rules below.
  CLbNonIdealInteract = ok;
  bCLNonidLoadOK = ok;
  CLbAutoDynamicGridSize = false;
  CLbOptimizeClaverieGrid = false;
  if (bpolynonid) CLbForceShutOffBackDiffusion = true;
}

// Rows are species 1..P and columns are nodes 0..n, with node 0 unused by the loops here. The
// species lists must be loaded first, because P comes from them; with no species the matrices stay
// null.
void CLammIdeal::CLAllocPolyMatrices(int n) {
  CLFreePolyMatrices();
  int P = iCLPolyNonidConcLengh;
  if (P < 1) return;
  for (double*** m :
       {&CLFreeMassSigNonidSpecArray, &CLOldFreeMassSigNonidSpecArray,
        &CLTestFreeMassSigNonidSpecArray, &CLFreeNonidSpecArray, &CLOldFreeNonidSpecArray,
        &CLTestFreeNonidSpecArray, &CLsradArray, &CLDradArray}) {
    *m = dmatrix(1, P, 0, n);
    // The cleared range starts at column 0, hence n + 1 values per row.
    for (int p = 1; p <= P; p++) std::memset((*m)[p], 0, (n + 1) * sizeof(double));
  }
  // The allocated width is kept separately so that the matrices can still be freed with the right
  // bounds after CLnGridSize has changed.
  CLPolyAllocN_ = n;
}

// The first matrix stands for the whole group, which is allocated and freed together. Calling this
// again when nothing is allocated does nothing.
void CLammIdeal::CLFreePolyMatrices() {
  if (!CLFreeMassSigNonidSpecArray) return;
  int P = iCLPolyNonidConcLengh, n = CLPolyAllocN_;
  for (double*** m :
       {&CLFreeMassSigNonidSpecArray, &CLOldFreeMassSigNonidSpecArray,
        &CLTestFreeMassSigNonidSpecArray, &CLFreeNonidSpecArray, &CLOldFreeNonidSpecArray,
        &CLTestFreeNonidSpecArray, &CLsradArray, &CLDradArray}) {
    if (*m) free_dmatrix(*m, 1, P, 0, n);
    *m = nullptr;
  }
  CLPolyAllocN_ = 0;
}

// ---------------------------------------------------------------- local s and D rules

double CLammIdeal::CLNonidSFactor(double c, double sref, double dref) {
  // Factor by which s changes at concentration c. The hindered rule needs mg/ml, so c is divided
  // by the signal per mg/ml; the linear rule does not, because CLPrepareNonidCoefficients has
  // already divided CLkcs by it. With CLkcs = 0.1, c = 2 gives 0.8, while c = 12 gives -0.2 and is
  // out of range.
  double f;
  if (bCLNonidHindered)
    f = Hind_SedimentationRelativeReduction_noglobalsSD(
        (float)(c / CLSignalPerMgMl), CLkcs, CLkcd, (float)sref, (float)dref, CLVBAR,
        CLBUFFERDENSITY, CLTEMPERATURE, CLRELVISCOSITY);
  else
    f = 1 - CLkcs * c;
  // The negated test also catches NaN. The error flag ends the loop in MoDiEvolution, and
  // returning 0 keeps the local arrays finite until then.
  if (!(f >= 0)) {
    CLNonidealRangeError = 1;
    return 0;
  }
  return f;
}

// Counterpart of CLNonidSFactor with the opposite sign: a positive CLkcd raises D with
// concentration, while a positive CLkcs lowers s. The unit conversion and the range check are the
// same.
double CLammIdeal::CLNonidDFactor(double c, double sref, double dref) {
  double f;
  if (bCLNonidHindered)
    f = Hind_DiffusionRelChange_noglobalsSD((float)(c / CLSignalPerMgMl), CLkcs, CLkcd,
                                            (float)sref, (float)dref, CLVBAR, CLBUFFERDENSITY,
                                            CLTEMPERATURE, CLRELVISCOSITY);
  else
    f = 1 + CLkcd * c;
  if (!(f >= 0)) {
    CLNonidealRangeError = 1;
    return 0;
  }
  return f;
}

namespace {
// Monomer-dimer: dimer per monomer a = (√(1 + 4Kc) − 1)/2, weight-average s and
// gradient-average D (negative values of an oscillation are speciated as 0).
struct MoDi {
  double K, sm, sd, Dm, Dd;
  // With monomer m and c = m + K m², the ratio is a = K m. For K = 2 and c = 1 the root is 3 and a
  // = 1, so monomer and dimer each hold 0.5. The test on c also keeps the root real for negative
  // values.
  double a(double c) const { return c > 0 ? (std::sqrt(1 + 4 * K * c) - 1) / 2 : 0; }
  double s(double c) const {
    double x = a(c);
    return (x * sd + sm) / (1 + x);
  }
  // The dimer counts twice because diffusion follows gradients: the gradient of K m² is 2 K m
  // times that of m. With a = 1, D is (2 Dd + Dm)/3, whereas s is the plain mean of sd and sm.
  double D(double c) const {
    double x = a(c);
    return (2 * x * Dd + Dm) / (1 + 2 * x);
  }
};

// Monomer-trimer: trimer per monomer a = K x² with the monomer x of K x³ + x = c.
struct MoTri {
  // Holds the object itself and not copies of the parameters, because the root finder needs the
  // cached powers of K that MoDiEvolution prepares.
  CLammIdeal* p;
  double a(double c) const {
    // Negative concentrations are treated as 0, as in the monomer-dimer case, which keeps the cube
    // roots in CLCMONOMOTRI within their range.
    double x = p->CLCMONOMOTRI(c > 0 ? c : 0);
    return p->CLKaMoDi * x * x;
  }
  double s(double c) const {
    double x = a(c);
    return (x * p->CLSedCoeffDi + p->CLSedCoeffMo) / (1 + x);
  }
  // The weight 3 is the derivative of K x³, as the 2 is for the dimer. K = 2 and x = 1 give c = 3
  // and a = 2, so s = (2 s₃ + s₁)/3 and D = (6 D₃ + D₁)/7, where 3 and 1 mark trimer and monomer.
  double D(double c) const {
    double x = a(c);
    return (3 * x * p->CLDiffcoeffDi + p->CLDiffcoeffMo) / (1 + 3 * x);
  }
};

// The rules of a rapidly associating system m. Predictor: s and D of the old concentrations
// (times the non-ideality factors there). Averaged corrector: the mean of the values of the
// predicted and the old concentrations, the factors taken at their mean concentration; without
// non-ideality the monomer-dimer corrector averages with the predictor values instead.
template <class M>
void AssocPredictor(CLammIdeal* p, const M& m) {
  const double* co = p->CLOldFree;
  for (int i = 1; i <= p->CLnGridSize; i++) {
    p->CLsrad[i] = m.s(co[i]);
    p->CLdrad[i] = m.D(co[i]);
    // The factors depend on the total concentration but take the monomer's s and D as reference
    // values, and they scale the averaged s and D of the mixture.
    if (p->CLbNonIdealInteract) {
      p->CLsrad[i] *= p->CLNonidSFactor(co[i], p->CLSedCoeffMo, p->CLDiffcoeffMo);
      p->CLdrad[i] *= p->CLNonidDFactor(co[i], p->CLSedCoeffMo, p->CLDiffcoeffMo);
    }
  }
}

template <class M>
void AssocCorrector(CLammIdeal* p, const M& m, bool withpredictor) {
  const double *co = p->CLOldFree, *ct = p->CLTestFree;
  for (int i = 1; i <= p->CLnGridSize; i++) {
    // This branch reads CLsrad and CLdrad as AssocPredictor left them for the same step. It must
    // run once per predictor; a second run would mix its own result back in and weight the
    // predicted values too heavily.
    if (withpredictor && !p->CLbNonIdealInteract) {
      p->CLsrad[i] = (m.s(ct[i]) + p->CLsrad[i]) / 2;
      p->CLdrad[i] = (m.D(ct[i]) + p->CLdrad[i]) / 2;
      continue;
    }
    // Recomputed from both concentration vectors, because with non-ideality the arrays already
    // contain the predictor's factors. This path does not depend on what the arrays held and can
    // be repeated.
    p->CLsrad[i] = (m.s(ct[i]) + m.s(co[i])) / 2;
    p->CLdrad[i] = (m.D(ct[i]) + m.D(co[i])) / 2;
    if (p->CLbNonIdealInteract) {
      // For an old value of 1 and a predicted value of 3, the factors are taken at 2.
      double cm = (co[i] + ct[i]) / 2;
      p->CLsrad[i] *= p->CLNonidSFactor(cm, p->CLSedCoeffMo, p->CLDiffcoeffMo);
      p->CLdrad[i] *= p->CLNonidDFactor(cm, p->CLSedCoeffMo, p->CLDiffcoeffMo);
    }
  }
}

// The values are listed in the order of the members of MoDi, so reordering that struct would
// silently swap parameters. CLKaMoDi must already have been set from its logarithm.
MoDi MonoDimerOf(const CLammIdeal* p) {
  return {p->CLKaMoDi, p->CLSedCoeffMo, p->CLSedCoeffDi, p->CLDiffcoeffMo, p->CLDiffcoeffDi};
}
}  // namespace

void CLammIdeal::CLMDMakeTestSMoSandDRad() { AssocPredictor(this, MonoDimerOf(this)); }
void CLammIdeal::CLMDCorrectSMoSandDRad() { AssocCorrector(this, MonoDimerOf(this), true); }
void CLammIdeal::CLMD2ndCorrectSMoSandDRad() { AssocCorrector(this, MonoDimerOf(this), false); }

// The real root of K x³ + x = c (Cardano), polished by one Newton step against the
// cancellation of the two cube roots at small K; K = 0 leaves everything monomer.
double CLammIdeal::CLCMONOMOTRI(double c) {
  // CLK2tmp and CLK3tmp are K² and K³, computed once per run by MoDiEvolution, and must belong to
  // the current CLKaMoDi.
  double K = CLKaMoDi;
  if (!(K > 0)) return c;
  // Solves x³ + x/K = c/K. For c ≥ 0 the term `root` exceeds q, so both powers get a non-negative
  // base. With K = 2 and c = 3, q is 0.75 and root about 0.7531; the cube roots are about 1.1455
  // and 0.1455, and x = 1.
  double q = c / (2 * K);
  double root = std::sqrt(c * c / (4 * CLK2tmp) + 1 / (27 * CLK3tmp));
  double x = std::pow(q + root, 1.0 / 3) - std::pow(-q + root, 1.0 / 3);
  // The slope is at least 1, so the Newton step cannot divide by zero.
  double f = K * x * x * x + x - c, df = 3 * K * x * x + 1;
  return x - f / df;
}

void CLammIdeal::CLMoTriMakeTestSMoSandDRad() { AssocPredictor(this, MoTri{this}); }
void CLammIdeal::CLMoTriCorrectSMoSandDRad() { AssocCorrector(this, MoTri{this}, false); }
// The trimer corrector reads only the old and predicted concentrations, not the earlier s and D,
// so applying it a second time in a step gives the same arrays.
void CLammIdeal::CLMoTri2ndCorrectSMoSandDRad() { CLMoTriCorrectSMoSandDRad(); }

// One species: the reference s and D are scaled directly by the factors at the old concentration.
// For the continuous distribution this and both correctors leave CLsrad and CLdrad untouched.
void CLammIdeal::CLCDEPMakeTestSMoSandDRad() {
  if (CLbContiDistribSNonideal1DiscM) return;
  const double* co = CLOldFree;
  for (int i = 1; i <= CLnGridSize; i++) {
    CLsrad[i] = CLSedcoeff * CLNonidSFactor(co[i], CLSedcoeff, CLDiffcoeff);
    CLdrad[i] = CLDiffcoeff * CLNonidDFactor(co[i], CLSedcoeff, CLDiffcoeff);
  }
}

// Averages in place with the predictor's values, so it must follow CLCDEPMakeTestSMoSandDRad
// exactly once within a step.
void CLammIdeal::CLCDEPCorrectSMoSandDRad() {
  if (CLbContiDistribSNonideal1DiscM) return;
  const double* ct = CLTestFree;
  for (int i = 1; i <= CLnGridSize; i++) {
    CLsrad[i] = (CLSedcoeff * CLNonidSFactor(ct[i], CLSedcoeff, CLDiffcoeff) + CLsrad[i]) / 2;
    CLdrad[i] = (CLDiffcoeff * CLNonidDFactor(ct[i], CLSedcoeff, CLDiffcoeff) + CLdrad[i]) / 2;
  }
}

// Evaluates the factors at the mean concentration instead of averaging two factors. For the linear
// rule within its range both agree: with CLkcs = 0.1 and concentrations 1 and 3, (0.9 + 0.7)/2 =
// 0.8 = 1 - 0.1 · 2. The hindered rules are not linear, so there the results can differ.
void CLammIdeal::CLCDEP2ndCorrectSMoSandDRad() {
  if (CLbContiDistribSNonideal1DiscM) return;
  const double *co = CLOldFree, *ct = CLTestFree;
  for (int i = 1; i <= CLnGridSize; i++) {
    double cm = (co[i] + ct[i]) / 2;
    CLsrad[i] = CLSedcoeff * CLNonidSFactor(cm, CLSedcoeff, CLDiffcoeff);
    CLdrad[i] = CLDiffcoeff * CLNonidDFactor(cm, CLSedcoeff, CLDiffcoeff);
  }
}

// Several species: the factors of the summed mass concentration e at every node; linear
// factors are not allowed below 0.
static void PolyFactors(CLammIdeal* p, double e, double* fs, double* fd) {
  // The hindered rules take the first species as reference for all of them, so the order of the
  // species list matters. They go through the checked methods and can therefore end the run.
  if (p->bCLNonidHindered) {
    *fs = p->CLNonidSFactor(e, p->dCLPolyNonidSedArray[1], p->dCLPolyNonidDiffArray[1]);
    *fd = p->CLNonidDFactor(e, p->dCLPolyNonidSedArray[1], p->dCLPolyNonidDiffArray[1]);
  } else {
    *fs = 1 - p->CLkcs * e;
    *fd = 1 + p->CLkcd * e;
    // Clamped without setting CLNonidealRangeError, so unlike the single-species case the run
    // continues with s or D equal to 0 at this node.
    if (*fs < 0) *fs = 0;
    if (*fd < 0) *fd = 0;
  }
}

// The species are coupled only through e, the sum of their old mass concentrations. Each node gets
// one pair of factors that scales every species' own s and D.
void CLammIdeal::CLPolyCDEPMakeTestSandDRad() {
  int P = iCLPolyNonidConcLengh;
  for (int i = 1; i <= CLnGridSize; i++) {
    double e = 0, fs, fd;
    for (int p = 1; p <= P; p++) e += CLOldFreeMassSigNonidSpecArray[p][i];
    PolyFactors(this, e, &fs, &fd);
    for (int p = 1; p <= P; p++) {
      CLsradArray[p][i] = fs * dCLPolyNonidSedArray[p];
      CLDradArray[p][i] = fd * dCLPolyNonidDiffArray[p];
    }
  }
}

// Works from the predicted concentrations of all species and averages in place with the
// predictor's values. It therefore needs the finished predictor step of every species and runs
// once per step.
void CLammIdeal::CLPolyCDEPCorrectSandDRad() {
  int P = iCLPolyNonidConcLengh;
  for (int i = 1; i <= CLnGridSize; i++) {
    double e = 0, fs, fd;
    for (int p = 1; p <= P; p++) e += CLTestFreeMassSigNonidSpecArray[p][i];
    PolyFactors(this, e, &fs, &fd);
    for (int p = 1; p <= P; p++) {
      CLsradArray[p][i] = (fs * dCLPolyNonidSedArray[p] + CLsradArray[p][i]) / 2;
      CLDradArray[p][i] = (fd * dCLPolyNonidDiffArray[p] + CLDradArray[p][i]) / 2;
    }
  }
}

void CLammIdeal::CLPolyCDEP2ndCorrectSandDRad() { CLPolyCDEPCorrectSandDRad(); }

// ---------------------------------------------------------------- look-up table

double CLammIdeal::CLctotofcmo(double x) {
  // Total concentration for the monomer concentration x. The opposite direction has no simple
  // formula here, so the table is built over x and searched by total. For the 1-4-8 model with
  // constants 2 and 3, x = 1 gives 1 + 2 + 3 = 6.
  double x2 = x * x, x4 = x2 * x2;
  if (CLbMonoTetraOctamer) return x + CLKaMoTe148 * x4 + CLKaMoOct148 * x4 * x4;
  if (CLbMonoDimerTetramer) return x + CLKaMoTe148 * x2 + CLKaMoOct148 * x4;
  return 0;
}

double CLammIdeal::CLsofcmo(double x) {
  // The common factor x is divided out of every species' concentration, so a and b are mass ratios
  // to the monomer and the result stays defined at x = 0.
  double x3 = x * x * x;
  if (CLbMonoTetraOctamer) {
    double a = CLKaMoTe148 * x3, b = CLKaMoOct148 * x3 * x3 * x;
    return (CLSedCoeffMo148 + CLSedCoeffTe148 * a + CLSedCoeffOct148 * b) / (1 + a + b);
  }
  if (CLbMonoDimerTetramer) {
    double a = CLKaMoTe148 * x, b = CLKaMoOct148 * x3;
    return (CLSedCoeffMo148 + CLSedCoeffTe148 * a + CLSedCoeffOct148 * b) / (1 + a + b);
  }
  return 0;
}

double CLammIdeal::CLDofcmo(double x) {
  // As in MoDi, each oligomer's ratio is multiplied by its number of monomers, 4 and 8 or 2 and 4,
  // because D averages gradients and not amounts.
  double x3 = x * x * x;
  if (CLbMonoTetraOctamer) {
    double a = 4 * CLKaMoTe148 * x3, b = 8 * CLKaMoOct148 * x3 * x3 * x;
    return (CLDiffcoeffMo148 + CLDiffcoeffTe148 * a + CLDiffcoeffOct148 * b) / (1 + a + b);
  }
  if (CLbMonoDimerTetramer) {
    double a = 2 * CLKaMoTe148 * x, b = 4 * CLKaMoOct148 * x3;
    return (CLDiffcoeffMo148 + CLDiffcoeffTe148 * a + CLDiffcoeffOct148 * b) / (1 + a + b);
  }
  return 0;
}

void CLammIdeal::CLSetupLookUpTable() {
  // The flag is the request to build a table. Freeing the old table clears it, so it has to be set
  // again right afterwards.
  if (!CLbLookUpTable) return;
  CLFreeLookUpTable();
  CLbLookUpTable = true;
  int n = CLmodinprecision;
  // One row would make the exponent 1/(n - 1) divide by zero, and the look-up needs two rows to
  // interpolate.
  if (n < 2) {
    CLbLookUpTable = false;
    return;
  }
  double** M = CLpsdofctotmatrix = dmatrix(1, n, 1, 4);
  // Rows are spaced by a constant ratio of monomer concentration, which covers several decades
  // evenly. From 0.001 to 10 in 5 rows the ratio is 10 and the rows lie at 0.001, 0.01, 0.1, 1 and
  // 10.
  CLmodi_cinc = std::pow(CLmodi_cmax / CLmodi_cmin, 1.0 / (n - 1));
  double x = CLmodi_cmin;
  for (int i = 1; i <= n; i++) {
    if (i > 1) x *= CLmodi_cinc;
    M[i][1] = x;
    M[i][2] = CLctotofcmo(x);
    M[i][3] = CLsofcmo(x);
    M[i][4] = CLDofcmo(x);
    // The first row stays unscaled because its s and D are the reference values for the factors of
    // the later rows. The factors are taken at the total concentration in column 2, not at x.
    if (i > 1 && CLbNonIdealInteract) {
      M[i][3] *= CLNonidSFactor(M[i][2], M[1][3], M[1][4]);
      M[i][4] *= CLNonidDFactor(M[i][2], M[1][3], M[1][4]);
    }
  }
  // A row number left from an earlier table would be a misleading starting point for the search.
  CLmodi_previousuplimind = 1;
}

// The table is freed with CLmodinprecision as its row count, so that number must not change while
// a table exists.
void CLammIdeal::CLFreeLookUpTable() {
  if (CLpsdofctotmatrix) free_dmatrix(CLpsdofctotmatrix, 1, CLmodinprecision, 1, 4);
  CLpsdofctotmatrix = nullptr;
  CLbLookUpTable = false;
}

// Leaves its result in CLslookup and CLdlookup, which the next call overwrites. Without a table
// both become 0.
void CLammIdeal::CLGetTablesandD(double c) {
  double** M = CLpsdofctotmatrix;
  int n = CLmodinprecision;
  if (!M) {
    CLslookup = CLdlookup = 0;
    return;
  }
  // Everything up to the first row, negative values included, takes that row's s and D. Below this
  // point c lies above row 1, so the search moves at least one row and row u - 1 exists.
  if (c <= M[1][2]) {
    CLslookup = M[1][3];
    CLdlookup = M[1][4];
    return;
  }
  // Resume the walk below the row found last when c lies above the row 10 below it.
  int u = 1, prev = CLmodi_previousuplimind;
  // Neighbouring nodes usually have similar concentrations, so the search seldom has to start at
  // row 1. If the last row was 40 and c is above row 30, it starts at 30; otherwise at 1. The
  // start must lie below c, or the interpolation interval would not enclose it.
  if (prev > 10 && prev <= n && c > M[prev - 10][2]) u = prev - 10;
  while (u < n && M[u][2] < c) u++;
  CLmodi_previousuplimind = u;
  // Linear interpolation in total concentration: between totals 1 and 2 with s of 4 and 5, c =
  // 1.25 gives 4.25. Here c lies strictly between two rows, so the divisor is not zero.
  // Concentrations beyond the table take the last row.
  if (u < n && c != M[u][2]) {
    double t = (c - M[u - 1][2]) / (M[u][2] - M[u - 1][2]);
    CLslookup = M[u - 1][3] + t * (M[u][3] - M[u - 1][3]);
    CLdlookup = M[u - 1][4] + t * (M[u][4] - M[u - 1][4]);
  } else {
    CLslookup = M[u][3];
    CLdlookup = M[u][4];
  }
}

void CLammIdeal::CLLookUpMakeTestSMoSandDRad() {
  for (int i = 1; i <= CLnGridSize; i++) {
    CLGetTablesandD(CLOldFree[i]);
    CLsrad[i] = CLslookup;
    CLdrad[i] = CLdlookup;
  }
}

void CLammIdeal::CLLookUpCorrectSMoSandDRad() {
  for (int i = 1; i <= CLnGridSize; i++) {
    CLGetTablesandD(CLTestFree[i]);
    // CLsrad and CLdrad must still hold the values of the look-up predictor for the same step.
    CLsrad[i] = (CLsrad[i] + CLslookup) / 2;
    CLdrad[i] = (CLdrad[i] + CLdlookup) / 2;
  }
}

void CLammIdeal::CLLookUp2ndCorrectSMoSandDRad() {
  for (int i = 1; i <= CLnGridSize; i++) {
    CLGetTablesandD(CLTestFree[i]);
    // The first result is set aside because the second look-up writes to the same two members.
    CLslookup2 = CLslookup;
    CLdlookup2 = CLdlookup;
    CLGetTablesandD(CLOldFree[i]);
    CLsrad[i] = (CLslookup2 + CLslookup) / 2;
    CLdrad[i] = (CLdlookup2 + CLdlookup) / 2;
  }
}

// ---------------------------------------------------------------- matrices

void CLammIdeal::CLMDCalculateBandA1A2() {
  // The bands depend on the grid and the rotor speed but not on s and D, so they are rebuilt only
  // when the speed differs from the last build. That makes it cheap to call this on every
  // accelerating step. After a change of grid CalculateBandOmega has to be invalidated, or stale
  // bands are used.
  if (CalculateBandOmega == CLOmega) return;
  CalculateBandOmega = CLOmega;
  double w = RpmToRadPerSec(CLOmega);
  // The order of the seven bands must be the same here and in CLMDCalculatePhi, since they are
  // passed on by position only.
  double* const a1[7] = {CLaonesubim, CLaonediagim, CLaonesub,   CLaonediag,
                         CLaoneup,    CLaonediagip, CLaoneupip};
  double* const a2[7] = {CLatwosubim, CLatwodiagim, CLatwosub,   CLatwodiag,
                         CLatwoup,    CLatwodiagip, CLatwoupip};
  // The factor 1e-13 converts s from Svedberg units to seconds, so CLsrad can be kept in Svedberg.
  cllocal::BuildBands(
      CLnGridSize, w * w * 1e-13, [&](int k, int j) { return CLBkj(k, j); },
      [&](int k, int j, int i) { return CLA1kji(k, j, i); },
      [&](int k, int j, int i) { return CLA2kji(k, j, i); }, CLbsub, CLbdiag, CLbup, a1, a2);
}

void CLammIdeal::CLMDCalculatePhi() {
  int n = CLnGridSize;
  // Reads whatever s and D the last rule wrote, so the rule must run before this method, and
  // MDCalculateE after it.
  const double *s = CLsrad, *D = CLdrad;
  double* const a1[7] = {CLaonesubim, CLaonediagim, CLaonesub,   CLaonediag,
                         CLaoneup,    CLaonediagip, CLaoneupip};
  double* const a2[7] = {CLatwosubim, CLatwodiagim, CLatwosub,   CLatwodiag,
                         CLatwoup,    CLatwodiagip, CLatwoupip};
  cllocal::PhiFromLocal(n, s, D, a1, a2, CLphisub, CLphidiag, CLphiup);
  // Only the last row changes, and only when material sediments at the last node. This follows
  // PhiFromLocal because it adds to the entries of that row.
  if (CLbShutOffBackDiffusion && s[n] > 0) {
    double w = RpmToRadPerSec(CLOmega), rn = CLGrid[n], q = rn / (rn - CLGrid[n - 1]) * D[n];
    CLphisub[n] += q;
    CLphidiag[n] -= s[n] * 1e-13 * w * w * rn * rn + q;
  }
}

void CLammIdeal::MDCalculateE(double dt) {
  CLnewdiffmat = 0;
  CLoldtimeinc = dt;
  CLCCNCalculateE(dt, CLnGridSize);  // B ∓ dt/2 Φ, the static grid's assembly
}

void CLammIdeal::CLMDTriMatMultVector(double* sub, double* diag, double* up, double* vec,
                                      double* result, int n) {
  TriMatMultVector(sub, diag, up, vec, result, n);
}

void CLammIdeal::CLMDtridag(double* a, double* b, double* c, double* r, double* u, int n) {
  // The error is only ever set here and not cleared, so one failed solve marks the whole run until
  // MoDiEvolution resets it.
  if (!TridagSolve(a, b, c, r, u, CLgam, n)) CLTriDiagError = 1;
}

double CLammIdeal::CLMDCalculateMass() {
  int n = CLnGridSize;
  double d = (CLBottom - CLMeniscus) / (n - 1);
  // Integral of r·c with c linear between nodes. Inner nodes weigh d·r, and the end nodes get the
  // half element's exact weight. With nodes at 6, 6.5 and 7 and c = 1, the ends give 1.5417 and
  // 1.7083 and the middle 3.25, together 6.5 = (7² - 6²)/2.
  double sum = d / 6 * (3 * CLGrid[1] + d) * CLFree[1] + d / 6 * (3 * CLGrid[n] - d) * CLFree[n];
  for (int i = 2; i <= n - 1; i++) sum += d * CLGrid[i] * CLFree[i];
  return sum * 1.2 * 0.03490658503988659;
}

void CLammIdeal::CLMDRedistributeF1() {
  // The option is switched on just for this call and then restored, so the user's setting
  // survives.
  bool keep = CLbCNNfixF1Instability;
  CLbCNNfixF1Instability = true;
  CLCCNRedistributeF1();
  CLbCNNfixF1Instability = keep;
}

// ---------------------------------------------------------------- the evolution

// One step of the vector `oldc` into `newc` with the matrices built: Crank-Nicolson (mode > 0),
// explicit (mode < 0) or none. A tridiagonal failure leaves `newc` equal to `oldc`.
void CLammIdeal::CLMDStepOne(double* oldc, double* newc, int mode) {
  int n = CLnGridSize;
  // Mode 0 leaves `newc` as it was.
  if (mode == 0) return;
  CLMDTriMatMultVector(CLEsub, CLEdiag, CLEup, oldc, CLtmpvec1, n);
  if (mode > 0)
    CLMDtridag(CLEdiagminus1, CLvol, CLEdiagadd1, CLtmpvec1, newc, n);
  else
    CLMDtridag(CLbsub, CLbdiag, CLbup, CLtmpvec1, newc, n);
  // Callers thus never continue with a half-solved vector, while CLTriDiagError remains set and
  // stops the run.
  if (CLTriDiagError) std::memcpy(newc + 1, oldc + 1, n * sizeof(double));
}

// The first matching model wins, so association takes precedence over the single-species rule, and
// its own rules apply the non-ideality factors. If no model matches, CLsrad and CLdrad keep their
// values.
void CLammIdeal::CLMDPredictorRule() {
  if (CLbMonoDimer)
    CLMDMakeTestSMoSandDRad();
  else if (CLbMonoTrimer)
    CLMoTriMakeTestSMoSandDRad();
  else if (CLbSingleNonidealSpec || CLbContiDistribSNonideal1DiscM)
    CLCDEPMakeTestSMoSandDRad();
  else if (CLbLookUpTable)
    CLLookUpMakeTestSMoSandDRad();
}

// Must test the models in the same order as CLMDPredictorRule, because several correctors average
// with values the matching predictor left in the arrays.
void CLammIdeal::CLMDCorrectorRule(bool second) {
  if (CLbMonoDimer)
    second ? CLMD2ndCorrectSMoSandDRad() : CLMDCorrectSMoSandDRad();
  else if (CLbMonoTrimer)
    second ? CLMoTri2ndCorrectSMoSandDRad() : CLMoTriCorrectSMoSandDRad();
  else if (CLbSingleNonidealSpec || CLbContiDistribSNonideal1DiscM)
    second ? CLCDEP2ndCorrectSMoSandDRad() : CLCDEPCorrectSMoSandDRad();
  else if (CLbLookUpTable)
    second ? CLLookUp2ndCorrectSMoSandDRad() : CLLookUpCorrectSMoSandDRad();
}

// The species signals and their sum from the species mass concentrations `mass`.
static void PolySignals(CLammIdeal* p, double** mass, double** sig, double* total) {
  int P = p->iCLPolyNonidConcLengh;
  for (int i = 1; i <= p->CLnGridSize; i++) {
    // With weights 2 and 0.5 and masses 1 and 4, both species signals are 2 and the total is 4.
    double t = 0;
    for (int q = 1; q <= P; q++) {
      sig[q][i] = p->dCLPolyNonidExtincArray[q] * mass[q][i];
      t += sig[q][i];
    }
    total[i] = t;
  }
}

// Every species stepped from `from` into `to` with its own local s and D, then the signals
// and their sum into `sig` and `total`.
static void PolyStep(CLammIdeal* p, double** from, double** to, double** sig, double* total,
                     double dt, int mode) {
  int n = p->CLnGridSize;
  for (int q = 1; q <= p->iCLPolyNonidConcLengh; q++) {
    // CLMDCalculatePhi reads only CLsrad and CLdrad, so each species' values are copied there in
    // turn. The matrices are shared as well and must be rebuilt for each species; afterwards they
    // belong to the last one.
    std::memcpy(p->CLsrad + 1, p->CLsradArray[q] + 1, n * sizeof(double));
    std::memcpy(p->CLdrad + 1, p->CLDradArray[q] + 1, n * sizeof(double));
    p->CLMDCalculatePhi();
    p->MDCalculateE(dt);
    p->CLMDStepOne(from[q], to[q], mode);
  }
  PolySignals(p, to, sig, total);
}

// The current species vectors (mass and signal) into the old ones.
static void PolyKeepOld(CLammIdeal* p) {
  int n = p->CLnGridSize;
  for (int q = 1; q <= p->iCLPolyNonidConcLengh; q++) {
    std::memcpy(p->CLOldFreeMassSigNonidSpecArray[q] + 1, p->CLFreeMassSigNonidSpecArray[q] + 1,
                n * sizeof(double));
    std::memcpy(p->CLOldFreeNonidSpecArray[q] + 1, p->CLFreeNonidSpecArray[q] + 1,
                n * sizeof(double));
  }
}

void CLammIdeal::MDOneStepTest(double dt) {
  // Remembered so that the corrector steps over the same interval as the predictor, whatever
  // happens to CLdt in between.
  CLConcdepPredictorDt = dt;
  // While the rotor accelerates, the step uses the average speed over its own interval, so every
  // retry with another dt needs its own speed and bands.
  if (CLbAccelerating && (CLbRampOmega || CLVariableRotorSpeed)) {
    CLOmega = CLAvgAccelOmega(CLElapsedTime, dt);
    CLMDCalculateBandA1A2();
  }
  // The sign of the correction level picks the scheme: positive is Crank-Nicolson, negative
  // explicit, and 0 computes no trial.
  int mode = fCLmodicorrlevel > 0 ? 1 : fCLmodicorrlevel < 0 ? -1 : 0;
  if (!bPolyNonid) {
    CLMDPredictorRule();
    CLMDCalculatePhi();
    MDCalculateE(dt);
    CLMDStepOne(CLOldFree, CLTestFree, mode);
    return;
  }
  // The factors of all species come from the old vectors before any species moves, so the result
  // does not depend on the species order.
  CLPolyCDEPMakeTestSandDRad();
  PolyStep(this, CLOldFreeMassSigNonidSpecArray, CLTestFreeMassSigNonidSpecArray,
           CLTestFreeNonidSpecArray, CLTestFree, dt, mode);
}

void CLammIdeal::MDOneStepCorrect() {
  float L = fCLmodicorrlevel;
  int n = CLnGridSize;
  // At level 1 or -1 the predictor result is accepted as it is. For several species the mass
  // vectors are copied and the signals and their sum are rebuilt from them.
  if (L == 1 || L == -1) {
    std::memcpy(CLFree + 1, CLTestFree + 1, n * sizeof(double));
    if (bPolyNonid)
      for (int p = 1; p <= iCLPolyNonidConcLengh; p++)
        std::memcpy(CLFreeMassSigNonidSpecArray[p] + 1, CLTestFreeMassSigNonidSpecArray[p] + 1,
                    n * sizeof(double));
    if (bPolyNonid)
      PolySignals(this, CLFreeMassSigNonidSpecArray, CLFreeNonidSpecArray, CLFree);
    return;
  }
  // Levels ≥ 2 correct with Crank-Nicolson, negative levels explicitly; level 0 and the levels
  // between leave the step undone.
  int mode = L >= 2 ? 1 : L < 0 ? -1 : 0;
  // Several species get a single correction, also at level 3.
  if (bPolyNonid) {
    CLPolyCDEPCorrectSandDRad();
    PolyStep(this, CLOldFreeMassSigNonidSpecArray, CLFreeMassSigNonidSpecArray,
             CLFreeNonidSpecArray, CLFree, CLConcdepPredictorDt, mode);
    return;
  }
  CLMDCorrectorRule(false);
  CLMDCalculatePhi();
  MDCalculateE(CLConcdepPredictorDt);
  // Level 3 replaces the corrected s and D by those of the second rule and rebuilds the matrices.
  // There is still one solve, and it starts from CLOldFree and not from the trial.
  if (L == 3) {
    CLMDCorrectorRule(true);
    CLMDCalculatePhi();
    MDCalculateE(CLConcdepPredictorDt);
  }
  if (L == 2 || L == 3 || L < 0) CLMDStepOne(CLOldFree, CLFree, L < 0 ? -1 : 1);
}

double CLammIdeal::CLMDMaxRelDiff(const double* co, const double* ct) {
  int n = CLnGridSize;
  double mx = ct[1];
  for (int i = 2; i <= n; i++)
    if (ct[i] > mx) mx = ct[i];
  // Nodes below 1e-4 of the trial's maximum are not used as a reference, because tiny values there
  // would give huge relative changes and force needlessly small steps.
  double g = 1e-4 * mx;
  // The last node is treated on its own because it has no right neighbour to fall back on.
  double res = (ct[n] > g && co[n] >= g) ? std::fabs((ct[n] - co[n]) / co[n]) : 0;
  for (int i = n - 1; i >= 1; i--) {
    // A clearly negative trial tightens the limits for the rest of the run and forces a retry.
    // With a maximum of 0.2, the limit becomes 0.1 and -0.2 is returned; the caller turns it into
    // 0.2, which exceeds the new limit.
    if (ct[i] < -CLclowlimcutoff) {
      CLMaxRelativeIncrease /= 2;
      CLMinRelativeIncrease /= 2;
      CLDesiredRelativeIncrease /= 2;
      CLiCountDecreaseStepSize++;
      return -2 * CLMaxRelativeIncrease;  // marks the early return (made positive below)
    }
    double w = ct[i] - co[i], cand = 0;
    if (co[i] > g)
      cand = std::fabs(w / co[i]);
    else if (w > g) {
      // Material arriving at a nearly empty node is measured against a filled neighbour, first the
      // right one and then the left. If neither is filled, the node does not count.
      if (co[i + 1] > g)
        cand = std::fabs(w / co[i + 1]);
      else if (i >= 2 && co[i - 1] > g)
        cand = std::fabs(w / co[i - 1]);
    }
    if (cand > res) res = cand;
  }
  return res;
}

double CLammIdeal::MDTestMaxRelativeDifference() {
  if (!bPolyNonid) {
    double r = CLMDMaxRelDiff(CLOldFree, CLTestFree);
    return r < 0 ? -r : r;
  }
  double res = 0;
  for (int p = 1; p <= iCLPolyNonidConcLengh; p++) {
    double r = CLMDMaxRelDiff(CLOldFreeMassSigNonidSpecArray[p],
                              CLTestFreeMassSigNonidSpecArray[p]);
    // Returning at once means that the limits are halved at most once per trial, however many
    // species went negative.
    if (r < 0) return -r;
    if (r > res) res = r;
  }
  return res;
}

void CLammIdeal::MDBookKeeping() {
  CLNumberOfIterations++;
  // Time is advanced before the speed handling below, which compares the end of the accepted step
  // with the ramp.
  CLElapsedTime += CLdt;
  if (!CLVariableRotorSpeed && CLElapsedTime >= CLRampTime && CLbAccelerating) {
    CLOmega = CLAvgAccelOmega(CLElapsedTime, CLdt);
    // The ramp ends with this step: the speed and bands are brought up to date one last time,
    // after which the clearing of CLbAccelerating stops MDOneStepTest from updating them.
    CLMDCalculateBandA1A2();
    CLbAccelerating = false;
  }
  if (CLVariableRotorSpeed && !CLFinalSpeedReached) {
    if (CLbAccelerating) {
      CLOmega = CLAvgAccelOmega(CLElapsedTime, CLdt);
      CLMDCalculateBandA1A2();
    }
    CLRotorSpeedBookKeeping(CLElapsedTime);
  }
  // A slight undershoot at the first node, within the cutoff, is redistributed. This is left out
  // for several species, whose solution lives in the mass vectors while CLFree is only the sum of
  // their signals.
  if (!bPolyNonid && CLFree[1] < 0 && CLFree[1] > -CLclowlimcutoff) CLMDRedistributeF1();
  if (CLTESTRUN) CLMass = CLMDCalculateMass();
}

// The shorter step after a trial whose relative change CLincrease was too large: a mix of the
// step that would give the desired change and a fixed fraction, halved when close to the last
// try, kept within 0.1 … 10 times the last try and below `upper`, at least 1e-15 s (counted as a
// decrease when `countfloor`).
double CLammIdeal::CLMDShrinkStep(double upper, bool countfloor) {
  double dt = CLdt;
  // No measured change gives 0 here and avoids the division, leaving the fixed fraction to
  // determine the step.
  double dtlin = CLincrease == 0 ? 0 : CLDesiredRelativeIncrease / CLincrease * dt;
  double dtfix = dt / CLTimestepAdjustFactor;
  CLlasttrydt = dt;
  double nd = dtfix + (dtlin - dtfix) * CLAdjustMixLinFactor;
  // A retry with nearly the same step would probably fail again. With dt = 10, dtfix = 8, dtlin =
  // 9 and a mix of 0.5, the proposal is 8.5, which lies within 8 to 12 and is halved to 4.25.
  if (nd >= 0.8 * CLlasttrydt && nd <= 1.2 * CLlasttrydt) nd /= 2;
  if (nd > 10 * CLlasttrydt) nd = 10 * CLlasttrydt;
  if (nd > upper) nd = upper;
  if (nd < 1e-15) {
    nd = 1e-15;
    if (countfloor) CLiCountDecreaseStepSize++;
  }
  // Applied last, so this bound takes precedence over the ones before it.
  if (nd < 0.1 * CLlasttrydt) nd = 0.1 * CLlasttrydt;
  return nd;
}

// Grows (or keeps) the next step after an accepted one.
void CLammIdeal::CLMDGrowStep(double dt) {
  // Nothing changed at all, so the step grows tenfold up to the limit; the formula below would
  // divide by zero.
  if (CLincrease == 0) {
    CLdt = dt * 10;
    if (CLdt > CLMDupperlimitdt) CLdt = CLMDupperlimitdt;
    return;
  }
  // A change between the minimum and the maximum keeps the current step, which avoids constant
  // small adjustments.
  if (!(CLincrease < CLMinRelativeIncrease)) return;
  double dtlin = CLDesiredRelativeIncrease / CLincrease * dt;
  double dtfix = dt * CLTimestepAdjustFactor;
  CLlasttrydt = dt;
  // With dt = 10, a change of 0.05 against a desired 0.1 gives dtlin = 20; a factor of 1.5 gives
  // dtfix = 15, and an even mix gives 17.5. Proposals within 10% of the old step are doubled,
  // mirroring the halving in CLMDShrinkStep.
  double nd = dtfix + (dtlin - dtfix) * CLAdjustMixLinFactor;
  if (nd >= 0.9 * CLlasttrydt && nd <= 1.1 * CLlasttrydt) nd *= 2;
  if (nd > 10 * CLlasttrydt) nd = 10 * CLlasttrydt;
  if (nd > CLMDupperlimitdt) nd = CLMDupperlimitdt;
  if (nd < 1e-15) nd = 1e-15;
  if (nd < 0.1 * CLlasttrydt) nd = 0.1 * CLlasttrydt;
  CLdt = nd;
}

// The boundary the planned steps follow in a model with local s and D: the largest s and the
// smallest D of its species (steps planned for the fastest, sharpest boundary suit the others).
// False for the models whose species are not listed here (polydisperse or continuous, kinetic).
static bool LocalBoundary(const CLammIdeal& p, double& s, double& D) {
  if (p.bPolyNonid || p.CLbContiDistribSNonideal1DiscM || p.CLbMonoDimerKin) return false;
  s = 0;
  D = 0;
  auto take = [&](double sv, double dv) {
    // Starting from 0, a negative s is never taken. Purely floating material therefore ends with s
    // = 0, the function returns false, and the steps are sized from the measured change.
    if (sv > s) s = sv;
    // D = 0 means that no value has been taken yet. Monomer (4, 6) and dimer (6, 4) as pairs of s
    // and D give s = 6 and D = 4, a boundary that neither species has by itself.
    if (dv > 0 && (D == 0 || dv < D)) D = dv;
  };
  if (p.CLbNonIdealInteract) take(p.CLSedcoeff, p.CLDiffcoeff);
  if (p.CLbSelfAssociation) {
    take(p.CLSedCoeffMo, p.CLDiffcoeffMo);
    if (p.CLbMonoDimer || p.CLbMonoTrimer) take(p.CLSedCoeffDi, p.CLDiffcoeffDi);
    if (p.CLbMonoDimerTetramer || p.CLbMonoTetraOctamer) {
      take(p.CLSedCoeffMo148, p.CLDiffcoeffMo148);
      take(p.CLSedCoeffTe148, p.CLDiffcoeffTe148);
      take(p.CLSedCoeffOct148, p.CLDiffcoeffOct148);
    }
  }
  return s > 0 && D > 0;
}

// Advances by one accepted step: keep the old solution, compute a trial, shorten the step until
// the change is acceptable, then correct, book and choose the next step. The return value is
// normally the relative change, which MoDiEvolution turns into a rate for its equilibrium test.
double CLammIdeal::CLMDPropagateInTime() {
  int n = CLnGridSize;
  CLlasttrydt = 1.0;
  // Every trial starts from this copy, so rejected trials leave CLFree untouched and can be
  // repeated with another step.
  std::memcpy(CLOldFree + 1, CLFree + 1, n * sizeof(double));
  if (bPolyNonid) PolyKeepOld(this);
  // Steps planned from the fastest boundary's motion, as on the ideal static grid: a smooth
  // function of the parameters and time, where steps grown from the last change were not.
  double sb = 0, Db = 0;
  const bool planned = LocalBoundary(*this, sb, Db) && CLPlannedStepsApply(*this, sb, Db);
  // The very first step keeps the length that was set before the run.
  if (planned && CLNumberOfIterations > 0) CLdt = CLPlannedStep(*this, sb, Db, CLMDupperlimitdt);
  bool rampset = false, attimer = false;
  if (!CLBeginLocalStep(*this, attimer, rampset)) return 1.0;
  MDOneStepTest(CLdt);
  for (int i = 1; i <= n; i++)
    if (!(CLTestFree[i] <= 1e100 && CLTestFree[i] >= -1e100)) {
      CLboscillating = true;
      CLDiscretizationError = 1;
      return 0;
    }
  // Such a step is accepted without testing the change, since its length is not free to be
  // shortened.
  if (attimer && CLNumberOfIterations > 0) {
    MDOneStepCorrect();
    MDBookKeeping();
    return 1.0;
  }
  // The first step is also accepted untested. It returns its length and not a relative change,
  // which keeps the value from being mistaken for equilibrium.
  if (CLNumberOfIterations == 0 && CLFree[1] > 0) {
    double dt = CLdt;
    MDOneStepCorrect();
    MDBookKeeping();
    return dt;
  }
  if (CLbFixedDt) {
    MDOneStepCorrect();
    MDBookKeeping();
    return CLincrease;
  }
  CLincrease = MDTestMaxRelativeDifference();
  // Material flowing back from the bottom against the field: retry with half the step.
  bool conti = CLbContiDistribSNonideal1DiscM;
  // The direction is known only if both coefficients have the same sign; with mixed signs or zeros
  // this check is skipped. The continuous distribution counts as sedimenting. The step is halved
  // once, and only if longer than 1 s.
  bool sinks = conti || (CLSedCoeffMo > 0 && CLSedCoeffDi > 0);
  bool floats = !conti && CLSedCoeffMo < 0 && CLSedCoeffDi < 0;
  if (((sinks && CLTestFree[n] < CLOldFree[n]) || (floats && CLTestFree[n] > CLOldFree[n])) &&
      CLdt > 1) {
    CLdt /= 2;
    MDOneStepTest(CLdt);
    CLincrease = MDTestMaxRelativeDifference();
  }
  // Each retry repeats the full predictor with the current CLdt and measures the change again. The
  // corrector is left out because rejected trials do not need it.
  CLShortenStep(*this, CLMDupperlimitdt, false, false, attimer, rampset, [&] {
    MDOneStepTest(CLdt);
    CLincrease = MDTestMaxRelativeDifference();
    return true;
  });
  if (CLDiscretizationError || CLTriDiagError) return CLincrease;
  MDOneStepCorrect();
  MDBookKeeping();
  if (planned)
    CLdt = CLPlannedStep(*this, sb, Db, CLMDupperlimitdt);
  else
    CLMDGrowStep(CLdt);
  // The next step is cut to end on the timer: at 590 s with a timer at 600 s, a step of 25 s
  // becomes 10 s. This has to come after the step was chosen, or the choice would override it.
  if (CLtimeron && CLElapsedTime + CLdt > CLtimert) CLdt = CLtimert - CLElapsedTime;
  SimLimitdt(false, &rampset);
  return CLincrease;
}

bool CLammIdeal::CLPrepareNonidCoefficients() {
  if (!CLbNonIdealInteract) return true;
  if (bCLNonidHindered) {
    // the volume correction factor and the stickiness themselves
    CLkcs = std::fabs(CLlogkcdeps);
    CLkcd = std::fabs(CLlogkcdepd);
    return true;
  }
  // The coefficients are per mg/ml and are converted to signal units below. A logarithm of -2 with
  // 2 signal units per mg/ml gives 0.005.
  CLkcs = (float)std::pow(10.0, CLlogkcdeps);
  CLkcd = (float)std::pow(10.0, CLlogkcdepd);
  // Attraction is expressed by the sign: s then rises and D falls with concentration.
  if (!CLbRepulsiveCdepS) CLkcs = -CLkcs;
  if (!CLbRepulsiveCdepD) CLkcd = -CLkcd;
  CLkcs = (float)(CLkcs / CLSignalPerMgMl);
  CLkcd = (float)(CLkcd / CLSignalPerMgMl);
  // At the starting concentration the linear factor 1 - CLkcs·c would already be negative, so the
  // run is refused before the first step. Only the first node is checked here; later violations
  // are caught by CLNonidSFactor.
  if (CLkcs * CLFree[1] > 1) {
    CLNonidealRangeError = 1;
    return false;
  }
  return true;
}

void CLammIdeal::MoDiEvolution() {
  if (!CLitervecalloc) return;
  int n = CLnGridSize;
  CLEquilibTest = 1;
  CLoldtimeinc = 0;
  // Reset before the coefficients are prepared, because that call may set it again.
  CLNonidealRangeError = 0;
  CLbEquilibriumStopped = false;
  if (!CLPrepareNonidCoefficients()) return;
  if (CLbMonoDimer || CLbMonoTrimer) CLKaMoDi = (float)std::pow(10.0, CLlogKaMoDi);
  if (CLbMonoTrimer) {
    // The cast makes the products double, so high powers of a large or small constant do not lose
    // precision or leave the float range.
    CLK2tmp = (double)CLKaMoDi * CLKaMoDi;
    CLK3tmp = CLK2tmp * CLKaMoDi;
  }
  if (CLbMonoTetraOctamer || CLbMonoDimerTetramer) {
    // CLSetupLookUpTable returns without doing anything unless this flag is set. The constants
    // must be ready too, since the table is computed from them.
    CLbLookUpTable = true;
    CLKaMoTe148 = std::pow(10.0, CLlogKaMoTe148);
    CLKaMoOct148 = std::pow(10.0, CLlogKaMoOct148);
    CLSetupLookUpTable();
  }
  CLTriDiagError = CLDiscretizationError = CLiCountDecreaseStepSize = 0;
  std::memcpy(CLOldFree + 1, CLFree + 1, n * sizeof(double));
  if (bPolyNonid) PolyKeepOld(this);
  // The lower cutoff of the negative-value test, as on the static grid.
  if (CLFree[1] > 0) {
    CLclowlimcutoff = CLRELCUTOFFLIM * CLFree[1];
  } else {
    // With nothing at the first node, the mean over the grid serves as the scale, because a cutoff
    // of 0 would treat the slightest undershoot as a failure.
    double sum = 0;
    for (int i = 1; i <= n; i++) sum += CLFree[i];
    CLclowlimcutoff = CLRELCUTOFFLIM * sum / n;
  }
  CLMDMakeTestSMoSandDRad();
  CalculateBandOmega = -1;  // the grid may have changed since the last pass
  CLMDCalculateBandA1A2();
  CLMDCalculatePhi();
  // In fixed-step mode this member holds the step length in seconds and not a relative change.
  if (CLbFixedDt) CLdt = CLMaxRelativeIncrease;
  CLMDupperlimitdt = 1000;
  CLInitializeDepletionTest();
  CLbDepletionStopped = false;
  int nequil = 0;
  InterruptPoll poll(CLINOWNTHREAD);  // a key stops the run within a few steps
  while (CLrunning && !CLTriDiagError && !CLDiscretizationError && !CLNonidealRangeError) {
    if (poll.Stop()) {
      CLINTERRUPT = true;
      break;
    }
    // Taken before the call, because CLMDPropagateInTime leaves the next step's length in CLdt.
    double dt0 = CLdt;
    double r = CLMDPropagateInTime();
    if (CLTriDiagError || CLDiscretizationError || CLNonidealRangeError) break;
    CLEquilibTest = (float)r;
    // The output sees the undivided change; only afterwards is it turned into a change per second.
    // A change of 0.003 over 30 s gives 0.0001.
    CLEachIterationOutput(r);
    CLEquilibTest = (float)(CLEquilibTest / dt0);
    // Equilibrium needs eleven such steps in a row, each of at least 30 s. Short steps change
    // little anyway and reset the count, so they cannot end a run by accident.
    if (dt0 >= 30 && CLEquilibTest < CLEquilibriumCond) {
      if (++nequil > 10) {
        CLbDepletionStopped = CLbEquilibriumStopped = true;
        CLrunning = 0;
      }
    } else {
      nequil = 0;
    }
    if (!CLbBandAnalysis && CLFree[CLdepletiontestindx] < CLdepletion) {
      CLbDepletionStopped = true;
      CLrunning = 0;
    }
  }
  // Reached by every way out of the loop. The table belongs to this run's constants, so the next
  // run has to build its own.
  if (CLpsdofctotmatrix) CLFreeLookUpTable();
}
