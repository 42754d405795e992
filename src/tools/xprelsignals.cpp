// Relative species signals of the concentration-space explorers: at every grid point the
// current model's speciation (plain solution, every cell-average factor 1), then per species its
// share of the optical signal, or for calorimetry the total heat content of the complexes and
// each complex's share of it. The models are rows of one table: solver, species, names, heat
// contents and optical weights.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "experiments/xperimnt.h"
#include "models/centerpiece.h"
#include "models/massaction.h"
#include "models/ternary.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "tools/relsignals.h"
#include "tools/xpconcplane.h"
#include "tools/xpconcvol.h"
#include "tools/xpgenerate.h"

namespace {

using relsig::Sp;

// The constants are held as base-10 logarithms, so a sum of exponents passed here is a product of
// linear constants: P10(6 + 5) is 1e6 times 1e5.
double P10(double x) { return std::pow(10.0, x); }

// Species concentrations of one point, indexed by Sp.
struct Speciation {
  // Starts at zero, so a species the chosen solver does not write reads as concentration 0 and
  // adds nothing to heats or signals.
  double c[relsig::kNSpecies] = {};
  double& operator[](Sp s) { return c[static_cast<int>(s)]; }
  double operator[](Sp s) const { return c[static_cast<int>(s)]; }
};

// The association constants of the current model, taken once per call.
struct Constants {
  // Members are initialised in the order declared here, not in the order of the initialiser list.
  // ka must stay ahead of ka2, ka2t and ka3t, and k22aab ahead of k22aabbcc, because those are
  // computed from them. With logHetKa = 6, logHetKab2Kab = -1 and logCoopAB12 = 0, kba is 1e5 and
  // kbab is 10^(12 - 1) = 1e11.
  double ka, ka2, ka2t, ka3t, kba, kbab, kaa, kbb, k21, k12, k22aab, k22aabbcc, k22hh, kac, kabc;
  Constants()
      : ka(P10(logHetKa)),
        ka2(ka * P10(logKa2Ka1ratio)),
        ka2t(ka * P10(logKa2Ka1ratiotrimer)),
        ka3t(ka * P10(logKa3Ka1ratio)),
        kba(P10(logHetKa + logHetKab2Kab)),
        kbab(P10(2 * logHetKa + logHetKab2Kab + logCoopAB12)),
        kaa(relsig::KAA()),
        kbb(relsig::KBB()),
        k21(relsig::K21()),
        k12(P10(logHetKaB2 + logHetKa + logHetKaBMoDi)),
        k22aab(P10(2 * logHetKaA2 + logKa2Ka1ratio + 2 * logHetKa + logHetKaAMoDi)),
        k22aabbcc(bHetAABBCC2SiteClosure ? P10(2 * logHetKa + logKa2Ka1ratio + logHetKaAMoDi + logHetKaBMoDi)
                                         : k22aab),
        k22hh(P10(2 * logHetKa + logKa2Ka1ratio)),
        kac(P10(logHetKAC)),
        kabc(P10(logHetKa + logHetKAC + logHetABCcoop)) {}
};

// One solver call in point mode (no cell, factors unused).
void SolvePlane(relsig::Model m, const Constants& k, double ta, double tb, Speciation& x) {
  // The solvers also write one further output per species, which land in n1 to n8 and are not
  // read. The argument order differs from solver to solver, so species, constants and trailing
  // zeros must be matched to the signature when a case is added.
  double n1, n2, n3, n4, n5, n6, n7, n8;
  const auto NC = NOCENTERPIECE;
  switch (m) {
    case relsig::Model::ABC:
      MassConservationABC(NC, &x[Sp::A], &x[Sp::B], &x[Sp::AB], &n1, &n2, &n3, ta, tb, k.ka, 0, 0, 0, 0, 0, 0);
      break;
    case relsig::Model::ABB:
      MassConservationABB(NC, &x[Sp::A], &x[Sp::B], &x[Sp::AB], &x[Sp::ABB], &n1, &n2, &n3, &n4, ta, tb, k.ka,
                          k.ka2, 0, 0, 0, 0, 0, 0);
      break;
    case relsig::Model::ABBIndep:
      MassConservationABBIndep(NC, &x[Sp::A], &x[Sp::B], &x[Sp::AB], &x[Sp::BA], &x[Sp::BAB], &n1, &n2, &n3, &n4,
                               &n5, ta, tb, k.ka, k.kba, k.kbab, 0, 0, 0, 0, 0, 0);
      break;
    case relsig::Model::Trimer:
      MassConservationABTrimer(NC, &x[Sp::A], &x[Sp::B], &x[Sp::AB], &x[Sp::ABB], &x[Sp::ABBB], &n1, &n2, &n3,
                               &n4, &n5, ta, tb, k.ka, k.ka2t, k.ka3t, 0, 0, 0, 0, 0, 0);
      break;
    case relsig::Model::AABC2Site:
      MassConservationAABC2Site(NC, &x[Sp::A], &x[Sp::AA], &x[Sp::B], &x[Sp::AB], &x[Sp::AAB], &x[Sp::AABB], &n1,
                                &n2, &n3, &n4, &n5, &n6, ta, tb, k.kaa, k.ka, k.k21, k.k22aab, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0);
      break;
    case relsig::Model::AABBCC2Site:
      MassConservationAABBCC2Site(NC, &x[Sp::A], &x[Sp::AA], &x[Sp::B], &x[Sp::BB], &x[Sp::AB], &x[Sp::AAB],
                                  &x[Sp::BBA], &x[Sp::AABB], &n1, &n2, &n3, &n4, &n5, &n6, &n7, &n8, ta, tb, k.kaa,
                                  k.kbb, k.ka, k.k21, k.k12, k.k22aabbcc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      break;
    case relsig::Model::HomoHetero:
      MassConservationAABBCCHomoHetero(NC, &x[Sp::A], &x[Sp::AA], &x[Sp::B], &x[Sp::BB], &x[Sp::AB], &x[Sp::AABB],
                                       &n1, &n2, &n3, &n4, &n5, &n6, ta, tb, k.kaa, k.kbb, k.ka, k.k22hh, 0, 0, 0, 0,
                                       0, 0, 0, 0, 0, 0);
      break;
    // A model without a plane solver leaves x as it came in, which is all zeros when called from
    // FillRows.
    default:
      break;
  }
}

// Three-component counterpart of SolvePlane. TernABCcomp takes no ABC argument, so x[ABC] stays 0
// there, and that model's row does not list the species either.
void SolveVolume(relsig::Model m, const Constants& k, double ta, double tb, double tc, Speciation& x) {
  double n1, n2, n3, n4, n5, n6;
  if (m == relsig::Model::TernABC)
    MassConservationTernABC(NOCENTERPIECE, &x[Sp::A], &x[Sp::B], &x[Sp::C], &x[Sp::AB], &x[Sp::AC], &x[Sp::ABC],
                            &n1, &n2, &n3, &n4, &n5, &n6, ta, tb, tc, k.ka, k.kac, k.kabc, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0);
  else if (m == relsig::Model::TernABCcomp)
    MassConservationTernABCcomp(NOCENTERPIECE, &x[Sp::A], &x[Sp::B], &x[Sp::C], &x[Sp::AB], &x[Sp::AC], &n1, &n2,
                                &n3, &n4, &n5, ta, tb, tc, k.ka, k.kac, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// The kinds of experiment with relative signals; false also for the kinds the explorers show
// otherwise (SPR competition, the complex and Gilbert isotherms).
bool Accepted(const CExperiment* t, const CExperiment* pXp) {
  // The template can veto the experiment but is optional: a null t skips this test and leaves the
  // decision to pXp.
  if (t) {
    const DATATYPE d = t->DataType;
    if ((d == SURFCOMPISOTHERM && t->ExperimentType == SPRSOLCOMP) || d == SWCOMPLEXISOTHERM ||
        d == SIGFRACTCOMPLEXISOTHERM || d == GILBERTSWFASTISO || d == GILBERTPOPISO)
      return false;
  }
  // Callers rely on this null test, because FillRows dereferences pXp without checking it again.
  if (!pXp) return false;
  switch (pXp->ExperimentType) {
    // Isotherms pass for just two data types, whereas the three kinds below pass whatever their
    // data type is.
    case ISOTHERM:
      return pXp->DataType == SWISOTHERMDATA || pXp->DataType == MWISOTHERMDATA;
    case SPECTROSCOPY:
    case ANISOTROPY:
    case ITC:
      return true;
    default:
      return false;
  }
}

// The linear total of grid point i of an axis; in the volume method 999999 and not-a-number
// stand for 0.
double Total(const float* p, int i, bool log, bool zeroMarker) {
  const float v = p ? p[i] : 0.0f;
  // Linear axes return before the marker test, so 999999 and not-a-number are replaced by 0 on
  // logarithmic axes only.
  if (!log) return v;
  // The marker has to be caught before P10, which would turn 999999 into infinity. The value is
  // exact in a float, so the equality test is reliable.
  if (zeroMarker && (v == 999999.0f || std::isnan(v))) return 0;
  return P10(v);
}

// The shown rows' storage: replaces the figure's earlier rows.
bool Reallocate(CXConcPlaneIsotherm& f, int n, int nvals) {
  // A map recomputed over the same points keeps its block, cleared.
  if (f.hMemppRelativeSignalMat && f.nRelativeSignalNamesHeld == n && f.nRelativeSignalValuesHeld == nvals) {
    // Rows and points are both counted from 1, so the block has one spare row and one spare
    // column: 4 rows over 100 points take 5 * 101 = 505 floats. The fill relies on the matrix
    // being one contiguous block.
    std::fill_n(f.hMemppRelativeSignalMat, static_cast<size_t>(n + 1) * static_cast<size_t>(nvals + 1), 0.0f);
    f.nidatRelativeSignals = nvals;
    f.nNumberRelativeSignals = n;
    return true;
  }
  // The number of the shown species is carried across the free, so the user's choice does not
  // depend on what FreeRelativeSignals leaves in that field.
  const int shown = f.nISOPSpeciesSignalNumber;
  f.FreeRelativeSignals();
  f.nISOPSpeciesSignalNumber = shown;
  f.nidatRelativeSignals = nvals;
  // On failure the row count is not raised to n, so the figure does not announce rows that have no
  // storage.
  if (!f.AllocateRelativeSignals(n, nvals)) return false;
  f.nNumberRelativeSignals = n;
  return true;
}

void Name(CXConcPlaneIsotherm& f, int row, const char* name) {
  // strncpy writes no terminator when the name fills the space, hence the explicit one below. A
  // longer name is cut, not overrun.
  std::strncpy(f.RelativeSignalNames[row], name, f.RelativeSignalNamesLengh - 1);
  f.RelativeSignalNames[row][f.RelativeSignalNamesLengh - 1] = '\0';
}

// The entries are read at indices 1 to 3. An experiment without the array counts as having no
// spectral change.
double SpectralChange(const CExperiment& x, int k) {
  return x.pSpectralChanges ? x.pSpectralChanges[k] : 0.0;
}

// Runs the frame of both methods: rows over the points from the per-point speciation.
template <class Solve>
int FillRows(CXConcPlaneIsotherm& f, const relsig::ModelRow& row, CExperiment* pXp, int nvals,
             bool volume, Solve solve) {
  // From here on, calorimetry and optics differ in the species listed, in the meaning of row 1 and
  // in the divisor of the fractions. RowName repeats the same layout for the labels, so the two
  // must change together.
  const bool itc = pXp->ExperimentType == ITC;
  // The three terms are zeroed unless method, model and experiment kind all use them, so
  // OpticalWeight can add them without testing the experiment itself.
  const bool spectral = !volume && relsig::HasSpectralTerms(row.model) &&
                        (pXp->ExperimentType == SPECTROSCOPY || pXp->ExperimentType == ANISOTROPY);
  const relsig::Weights w{pXp->xExtinctionCoeffA, pXp->xExtinctionCoeffB, pXp->xExtinctionCoeffC,
                          spectral ? SpectralChange(*pXp, 1) : 0.0,
                          spectral ? SpectralChange(*pXp, 2) : 0.0,
                          spectral ? SpectralChange(*pXp, 3) : 0.0};
  const std::vector<Sp>& species = itc ? row.heatSpecies : row.opticalSpecies;
  const bool leadRow = itc || volume;  // row 1 holds a total
  // A row with heatFractions false gives the total alone. For ABC a fraction would be pointless:
  // AB is the sole complex and no syringe term applies, so it would be 1 wherever the total is not
  // 0.
  const int nfractions = itc && !row.heatFractions ? 0 : static_cast<int>(species.size());
  // Example for the trimer model in the plane: calorimetry gives 3 complexes and the total, so 4
  // rows, while optics gives its 5 species and no total.
  const int n = nfractions + (leadRow ? 1 : 0);
  // Storage must be in place before the names and values are written. If it could not be had,
  // nothing is filled in.
  if (!Reallocate(f, n, nvals)) return f.nNumberRelativeSignals;
  for (int r = 1; r <= n; ++r) Name(f, r, relsig::RowName(row, itc, volume, r).c_str());
  const double L = pXp->Pathlength;
  for (int i = 1; i <= nvals; ++i) {
    // The callback has to set all three totals, since they start uninitialised and SyringeTerm
    // receives all of them.
    double tot[3];
    Speciation x;
    solve(i, tot, x);
    if (itc) {
      // Must come before Heat, which reads the enthalpies written here. The two volume models have
      // no derived ones, so that method skips the step.
      if (!volume) relsig::WriteDerivedEnthalpies(row.model);
      double T = 0;
      double q[relsig::kNSpecies] = {};
      for (Sp s : species) {
        // The factor 1000 takes kcal to cal: 1e-6 mol/l of a complex at -10 kcal/mol contributes
        // -0.01 cal/l.
        q[static_cast<int>(s)] = x[s] * relsig::Heat(row.model, s) * 1000.0;
        T += q[static_cast<int>(s)];
      }
      // Removes the heat already contained in complexes formed in the syringe. The fractions below
      // are taken of this reduced total, so they need not add up to 1 when the term is not zero.
      T -= relsig::SyringeTerm(row.model, SimITCtype, SimITCsyringconc, tot[0], tot[1], tot[2]);
      f.ppRelativeSignalMat[1][i] = static_cast<float>(T);
      for (int k = 0; k < nfractions; ++k)
        f.ppRelativeSignalMat[k + 2][i] =
            T != 0 ? static_cast<float>(q[static_cast<int>(species[k])] / T) : 0.0f;
    } else {
      // The total is built from the component totals and plain extinction coefficients, without
      // spectral changes. Fractions therefore add up to 1 by mass balance when those changes are
      // zero, and can deviate from 1 otherwise.
      double stot = L * (tot[0] * w.eA + tot[1] * w.eB);
      if (volume) stot += L * tot[2] * w.eC;
      // In the volume method the total takes row 1 and moves the species down by one; in the plane
      // the first species is in row 1.
      const int first = volume ? 2 : 1;
      if (volume) f.ppRelativeSignalMat[1][i] = static_cast<float>(stot);
      for (size_t k = 0; k < species.size(); ++k) {
        const double s = x[species[k]] * L * relsig::OpticalWeight(row.model, species[k], w);
        // The path length cancels in the ratio. A zero total, as at a point with no material,
        // gives 0 instead of a division by zero.
        f.ppRelativeSignalMat[first + k][i] = stot != 0 ? static_cast<float>(s / stot) : 0.0f;
      }
    }
  }
  return f.nNumberRelativeSignals;
}

}  // namespace

namespace relsig {

// These three have external linkage, unlike the helpers above. KAA and KBB are used both for the
// cell, through Constants, and for the syringe in SyringeTerm, so the two solutions share the same
// dimerisation constants.
double KAA() { return P10(logHetKaAMoDi); }
double KBB() { return P10(logHetKaBMoDi); }
double K21() { return P10(logHetKaA2 + logHetKa + logHetKaAMoDi); }

// Each row holds a pointer to its model flag, so the table is built once while the flags are read
// afresh on every call. The result points to static storage and must not be freed.
const ModelRow* PlaneModel() {
  static const ModelRow kRows[] = {
      {&bHetABC, Model::ABC, {Sp::A, Sp::B, Sp::AB}, {Sp::AB}, false},
      {&bHetABC2Site, Model::ABB, {Sp::A, Sp::B, Sp::AB, Sp::ABB}, {Sp::AB, Sp::ABB}},
      {&bHetABC2Site_indep, Model::ABBIndep, {Sp::A, Sp::B, Sp::AB, Sp::BA, Sp::BAB},
       {Sp::AB, Sp::BA, Sp::BAB}},
      {&bHetABTrimer, Model::Trimer, {Sp::A, Sp::B, Sp::AB, Sp::ABB, Sp::ABBB},
       {Sp::AB, Sp::ABB, Sp::ABBB}},
      {&bHetAABC2Site, Model::AABC2Site, {Sp::A, Sp::AA, Sp::B, Sp::AB, Sp::AAB, Sp::AABB},
       {Sp::AA, Sp::AB, Sp::AAB, Sp::AABB}},
      {&bHetAABBCC2Site, Model::AABBCC2Site,
       {Sp::A, Sp::AA, Sp::B, Sp::BB, Sp::AB, Sp::AAB, Sp::BBA, Sp::AABB},
       {Sp::AA, Sp::BB, Sp::AB, Sp::AAB, Sp::BBA, Sp::AABB}},
      {&bHetAABBCCHomoHetero, Model::HomoHetero, {Sp::A, Sp::AA, Sp::B, Sp::BB, Sp::AB, Sp::AABB},
       {Sp::AA, Sp::BB, Sp::AB, Sp::AABB}},
  };
  // The first flag set wins, so table order decides if several are on.
  for (const ModelRow& r : kRows)
    if (*r.flag) return &r;
  // Null means that no listed model is active; callers must test for it before using the row.
  return nullptr;
}

// Same selection as PlaneModel, for the models with a third component.
const ModelRow* VolumeModel() {
  static const ModelRow kRows[] = {
      {&bHetABCTriple, Model::TernABC, {Sp::A, Sp::B, Sp::C, Sp::AB, Sp::AC, Sp::ABC},
       {Sp::AB, Sp::AC, Sp::ABC}},
      {&bHetABC_comp, Model::TernABCcomp, {Sp::A, Sp::B, Sp::C, Sp::AB, Sp::AC}, {Sp::AB, Sp::AC}},
  };
  for (const ModelRow& r : kRows)
    if (*r.flag) return &r;
  return nullptr;
}

// Indexed by the numeric value of Sp, so the strings must stay in the order of that enumeration.
const char* SpeciesName(Sp s) {
  static const char* const kNames[kNSpecies] = {"A",   "B",   "C",   "AA",  "BB",  "AB",  "BA", "BAB",
                                                "ABB", "ABBB", "AAB", "BBA", "AABB", "AC", "ABC"};
  return kNames[static_cast<int>(s)];
}

// r counts from 1 as in the signal matrix. In calorimetry row 1 is the total and row 2 the first
// complex, hence r - 2. For the trimer model in the plane, r = 3 picks heatSpecies[1] and gives
// "heat ABB fraction".
std::string RowName(const ModelRow& row, bool itc, bool volume, int r) {
  if (itc) {
    if (r == 1)
      return volume ? "total dQ/dX"
                    : (row.model == Model::ABC ? "total reaction heat (AB)" : "total complex heat change");
    Sp s = row.heatSpecies[r - 2];
    // BAB and BBA carry the name of ABB in the calorimetric rows.
    const char* nm = (s == Sp::BAB || s == Sp::BBA) ? "ABB" : SpeciesName(s);
    return volume ? std::string("dQ/dX(") + nm + ") fraction" : std::string("heat ") + nm + " fraction";
  }
  if (volume && r == 1) return "total signal";
  // With a total in row 1 (volume) the first species is at r = 2, otherwise at r = 1; both give
  // index 0.
  Sp s = row.opticalSpecies[r - (volume ? 2 : 1)];
  const char* nm = s == Sp::BAB ? "ABB" : SpeciesName(s);
  return std::string("(signal ") + nm + ")/(signal tot)";
}

// Gates the spectral changes in FillRows and the AB term in OpticalWeight, so a model added here
// is affected in both places.
bool HasSpectralTerms(Model m) {
  return m == Model::ABC || m == Model::ABB || m == Model::ABBIndep || m == Model::Trimer;
}

// A complex weighs the sum of its components' coefficients, each times its copy number, plus a
// spectral change where the model has one. With eA = 10 and eB = 5, ABB weighs 20 before any
// change.
double OpticalWeight(Model m, Sp s, const Weights& w) {
  switch (s) {
    case Sp::A: return w.eA;
    case Sp::B: return w.eB;
    case Sp::C: return w.eC;
    case Sp::AA: return 2 * w.eA;
    case Sp::BB: return 2 * w.eB;
    case Sp::AB: return w.eA + w.eB + (HasSpectralTerms(m) ? w.sc1 : 0.0);
    case Sp::BA: return w.eA + w.eB + w.sc3;
    case Sp::BAB: return w.eA + 2 * w.eB + w.sc2;
    case Sp::ABB:
      // The meaning of sc2 depends on the model: in ABB it is added directly, while in the trimer
      // it multiplies sc1, as sc3 does for ABBB. In the trimer a zero sc1 therefore removes every
      // spectral change.
      return w.eA + 2 * w.eB + (m == Model::Trimer ? 2 * w.sc1 * w.sc2 : m == Model::ABB ? w.sc2 : 0.0);
    case Sp::ABBB: return w.eA + 3 * w.eB + 3 * w.sc1 * w.sc3;
    case Sp::AAB: return 2 * w.eA + w.eB;
    case Sp::BBA: return w.eA + 2 * w.eB;
    case Sp::AABB: return 2 * w.eA + 2 * w.eB;
    case Sp::AC: return w.eA + w.eC;
    case Sp::ABC: return w.eA + w.eB + w.eC;
  }
  return 0;
}

// Gives the heat of forming the whole complex from free components, summed over the binding steps.
// Free A, B and C fall to the default and carry no heat.
double Heat(Model m, Sp s) {
  switch (s) {
    case Sp::AB: return HetEnthalpyAB;
    case Sp::ABB: return HetEnthalpyAB + HetEnthalpyABB;
    case Sp::ABBB: return HetEnthalpyAB + HetEnthalpyABB + HetEnthalpyABBB;
    case Sp::BA: return HetEnthalpyAB * HetEnthalpyAB2AB;
    // HetEnthalpyAB2AB is a ratio to the AB enthalpy, not an increment. With AB = -10, a ratio of
    // 0.5 and HetEnthalpyABB = -1, BA is -5 and BAB is 1.5 * -10 - 1 = -16.
    case Sp::BAB: return (1 + HetEnthalpyAB2AB) * HetEnthalpyAB + HetEnthalpyABB;
    case Sp::AA: return HetEnthalpyAA;
    case Sp::BB: return HetEnthalpyBB;
    case Sp::AAB: return HetEnthalpyAA + HetEnthalpyAAB;
    case Sp::BBA: return HetEnthalpyBB + HetEnthalpyABB;
    case Sp::AABB:
      // The homo-hetero model stores the complete heat of AABB in one value, whereas the two-site
      // models store only its last step and need the earlier steps added.
      return m == Model::HomoHetero ? HetEnthalpyAABB
                                    : HetEnthalpyAA + HetEnthalpyAAB + HetEnthalpyAABB;
    case Sp::AC: return HetEnthalpyAC;
    case Sp::ABC: return HetEnthalpyAB + HetEnthalpyAC + HetEnthalpyddABC;
    default: return 0;
  }
}

// Overwrites the global step enthalpies from the fitted differences, so any value set in them
// directly is lost for these models. Repeating the call changes nothing, because the inputs are
// not among the values written.
void WriteDerivedEnthalpies(Model m) {
  switch (m) {
    case Model::ABB:
      HetEnthalpyABB = HetEnthalpyAB + diffHetEnthalpyABB;
      break;
    case Model::Trimer:
      // Steps are relative to AB. With AB = -10 and a difference of 2, HetEnthalpyABB becomes -8,
      // and Heat then gives -18 for the complex ABB.
      HetEnthalpyABB = HetEnthalpyAB + diffHetEnthalpyABB;
      HetEnthalpyABBB = HetEnthalpyAB + diffHetEnthalpyABBB;
      break;
    case Model::AABC2Site:
      HetEnthalpyAAB = diffHetEnthalpyAAB + HetEnthalpyAB;
      // Uses the HetEnthalpyAAB just written, so the order of these two lines matters.
      HetEnthalpyAABB = diffHetEnthalpyAABB + HetEnthalpyAAB;
      break;
    case Model::AABBCC2Site:
      HetEnthalpyAAB = diffHetEnthalpyAAB + HetEnthalpyAB;
      HetEnthalpyAABB = diffHetEnthalpyAABB + HetEnthalpyAAB;
      // Heat uses HetEnthalpyABB for the complex BBA in this model.
      HetEnthalpyABB = diffHetEnthalpyABB + HetEnthalpyAB;
      break;
    case Model::HomoHetero:
      HetEnthalpyAABB = 2 * HetEnthalpyAB + diffHetEnthalpyAABB;
      break;
    default:
      break;
  }
}

// Finds the complex present in the syringe at concentration S by solving the syringe's own
// equilibrium, then scales its heat to the cell. ys receives that complex, H its enthalpy and c
// the cell total of the component that S refers to.
double SyringeTerm(Model m, int type, double S, double ca, double cb, double cc) {
  double ys = 0, H = 0, c = 0;
  double n1, n2, n3, n4;
  // Type 1 concerns A dimers, so only models containing AA qualify. Type 2 does the same for B and
  // leaves out AABC2Site, which has no BB.
  if (type == 1 && ca > 0 &&
      (m == Model::AABC2Site || m == Model::AABBCC2Site || m == Model::HomoHetero)) {
    double a, a4;
    MassConservationA124(NOCENTERPIECE, &a, &ys, &a4, &n1, &n2, &n3, &n4, S, KAA(), 0, 0, 0, 0, 0, 1,
                         0, 0, 0);
    H = HetEnthalpyAA;
    c = ca;
  } else if (type == 2 && cb > 0 && (m == Model::AABBCC2Site || m == Model::HomoHetero)) {
    double b, b4;
    MassConservationA124(NOCENTERPIECE, &b, &ys, &b4, &n1, &n2, &n3, &n4, S, KBB(), 0, 0, 0, 0, 0, 1,
                         0, 0, 0);
    H = HetEnthalpyBB;
    c = cb;
  } else if ((type == 8 || type == 13) && ca > 0 && cb > 0 &&
             (m == Model::TernABC || m == Model::TernABCcomp)) {
    double a, y;
    // The partner's syringe concentration follows from the ratio of the cell totals: S = 100, ca =
    // 5 and cc = 10 give 200. The test ca > 0 above keeps this division defined.
    const double partner = type == 8 ? S * cc / ca : S * cb / ca;
    MassConservationABC(NOCENTERPIECE, &a, &y, &ys, &n1, &n2, &n3, S, partner,
                        type == 8 ? P10(logHetKAC) : P10(logHetKa), 0, 0, 0, 0, 0, 0);
    H = type == 8 ? HetEnthalpyAC : HetEnthalpyAB;
    c = ca;
  } else {
    // Other combinations of injection type and model, and a zero cell total, need no correction.
    return 0;
  }
  // Heat content of the pre-formed complex in cal/l, on the scale of the complex terms. A cell
  // total at or above the syringe total is taken as undiluted titrant.
  const double undiluted = ys * H * 1000.0;
  return S - c > 0 ? c / (S - c) * undiluted : undiluted;
}

// Zero is returned for a model without an entry. Masses count each component by its copies in the
// largest species.
double LargestComplexMass(Model m) {
  switch (m) {
    case Model::ABC: return AssocMassA + AssocMassB;
    case Model::ABB:
    case Model::ABBIndep: return AssocMassA + 2 * AssocMassB;
    case Model::Trimer: return AssocMassA + 3 * AssocMassB;
    case Model::AABC2Site:
    case Model::AABBCC2Site:
    case Model::HomoHetero: return 2 * AssocMassA + 2 * AssocMassB;
    case Model::TernABC: return AssocMassA + AssocMassB + AssocMassC;
    case Model::TernABCcomp:
      // B and C compete for A and no ABC forms, so the largest complex is the heavier of AB and
      // AC.
      return AssocMassC > AssocMassB ? AssocMassA + AssocMassC : AssocMassA + AssocMassB;
    default: return 0;
  }
}

}  // namespace relsig

int CXConcPlaneIsotherm::SpeciesRelativeSignals(CExperiment* pXp, int nvals, float* pA, float* pB,
                                                bool bconcarelog) {
  // Being a named local, this object lives until the method returns and so spans every solver call
  // made through FillRows. An unnamed temporary would be gone after this statement.
  PlainSpeciation plain;
  // In this mode just the complex mass is refreshed. The existing rows and their count are left
  // alone, and the experiment is not checked.
  if (bPiggyBackSpeciesSignalsToMass) {
    if (const relsig::ModelRow* row = relsig::PlaneModel())
      largestcomplexmass = static_cast<float>(relsig::LargestComplexMass(row->model));
    return nNumberRelativeSignals;
  }
  if (!IsTwoComponentInteractingSystem() || !Accepted(pIsoTemplateXP, pXp)) {
    // Frees the old rows, so signals of an earlier experiment do not linger for one that has none.
    FreeRelativeSignals();
    return 0;
  }
  // The count is cleared first, so leaving early without an active model reports 0 rows.
  nNumberRelativeSignals = 0;
  nidatRelativeSignals = nvals;
  const relsig::ModelRow* row = relsig::PlaneModel();
  if (!row) return nNumberRelativeSignals;
  // Built once, outside the loop over the points, because each constant costs a power evaluation.
  // The callback borrows it by reference, which holds as FillRows runs it before returning.
  const Constants k;
  return FillRows(*this, *row, pXp, nvals, false, [&](int i, double tot[3], Speciation& x) {
    tot[0] = Total(pA, i, bconcarelog, false);
    tot[1] = Total(pB, i, bconcarelog, false);
    // The plane has no third component, but the total still has to be set because FillRows passes
    // it on to SyringeTerm.
    tot[2] = 0;
    SolvePlane(row->model, k, tot[0], tot[1], x);
  });
}

int CXConcVolumeIsotherm::SpeciesRelativeSignals3d(CExperiment* pXp, long nvals, float* pA,
                                                   float* pB, float* pC, bool bconcarelog) {
  PlainSpeciation plain;
  if (bPiggyBackSpeciesSignalsToMass) {
    if (const relsig::ModelRow* row = relsig::VolumeModel())
      largestcomplexmass = static_cast<float>(relsig::LargestComplexMass(row->model));
    return nNumberRelativeSignals;
  }
  // The shared frame and the figure's counters work with int, so the number of points must fit in
  // one.
  const int n = static_cast<int>(nvals);
  if (!IsThreeComponentInteractingSystem() || !Accepted(pIsoTemplateXP, pXp)) {
    FreeRelativeSignals();
    return 0;
  }
  nNumberRelativeSignals = 0;
  nidatRelativeSignals = n;
  const relsig::ModelRow* row = relsig::VolumeModel();
  if (!row) return nNumberRelativeSignals;
  const Constants k;
  // Passing true for volume puts the total signal in row 1, brings in the third component and
  // turns off spectral changes and derived enthalpies.
  return FillRows(*this, *row, pXp, n, true, [&](int i, double tot[3], Speciation& x) {
    // The last argument turns on the marker handling in Total, which the plane method leaves off.
    tot[0] = Total(pA, i, bconcarelog, true);
    tot[1] = Total(pB, i, bconcarelog, true);
    tot[2] = Total(pC, i, bconcarelog, true);
    SolveVolume(row->model, k, tot[0], tot[1], tot[2], x);
  });
}
