// The kind adapters: for each isotherm kind and interaction model, the species weights from the
// global model parameters, the mode flag of the kind, and the driver call.
#include <cmath>

#include "evaluation/physconstants.h"
#include "experiments/xperimnt.h"
#include "isotherms/isomodels.h"
#include "isotherms/isothermflags.h"
#include "isotherms/isotherms.h"
#include "legacysolvers/simsettings.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"

namespace {

// Turns global model parameters into driver inputs: the kind chosen here decides whether a species
// counts with its s-value, its mass, or a plain 0 or 1. RunKind gathers the species values, fills
// weights for species, incompetent parts and concentration dependence, and calls the model's
// driver once, inside a flag guard where the kind needs a mode flag. Reaction-boundary isotherms
// take a separate path that passes buffer-scaled s-values instead of weights. The public functions
// at the end only bind a model to a kind.
enum class Kind { Sw, SwComplex, SwSigFract, Mw, Pop };

// Stored s-values (S) of a model's species in the driver's order; the incompetent parts take
// those of their components.
int StoredSValues(IsoModelId id, double* s) {
  // Held as double so that products such as AB * SHetAB2AB are formed in double; where both
  // factors are globals, the lists below cast one of them for the same effect.
  const double A = SHetA, B = SHetB, C = SHetC, AB = SHetAB;
  // Fills s from index 0 and returns the count. The longest list below has 12 entries, so the
  // caller's array must hold at least that many.
  auto put = [&](std::initializer_list<double> list) {
    int k = 0;
    for (double x : list) s[k++] = x;
    return k;
  };
  switch (id) {
    case IsoModelId::ABC: return put({A, B, AB});
    case IsoModelId::ABC2Site: return put({A, B, AB, SHetABB});
    // The second singly bound form is stored as a ratio to the first: with AB at 6 S and a ratio
    // of 1.1 its entry is 6.6 S.
    case IsoModelId::ABC2Site_indep: return put({A, B, AB, AB * SHetAB2AB, SHetABB});
    case IsoModelId::ABTrimer: return put({A, B, AB, SHetABB, SHetABBB});
    case IsoModelId::AABC2Site: return put({A, SHetAA, B, AB, SHetAAB, SHetAABB});
    case IsoModelId::AABBCC2Site:
      return put({A, SHetAA, B, SHetBB, AB, SHetAAB, SHetABB, SHetAABB});
    case IsoModelId::AABBCCHomoHetero: return put({A, SHetAA, B, SHetBB, AB, SHetAABB});
    case IsoModelId::HetABCTriple: return put({A, B, C, AB, SHetAC, SHetABC});
    case IsoModelId::ABC_comp: return put({A, B, C, AB, SHetAC});
    case IsoModelId::HetABBCTriple:
      return put({A, B, C, AB, AB * SHetAB2AB, SHetABB, SHetAC, SHetABC,
                  double(SHetABC) * SHetAB2Cratio, SHetBABC});
    case IsoModelId::HetABBCCTriple:
      return put({A, B, C, AB, AB * SHetAB2AB, SHetABB, SHetBC, SHetABC,
                  double(SHetABC) * SHetAB2Cratio, SHetBABC, double(SHetBABC) * RSHetCBAB,
                  SHetCBABC});
    case IsoModelId::ABC2Site_comp:
      // The globals change meaning here: SHetABC is a factor on SHetBC (5 S times 1.1 gives 5.5 S)
      // and SHetAB2Cratio is itself an s-value, whereas in the HetABBC models SHetABC is the
      // s-value and SHetAB2Cratio the factor.
      return put({A, B, C, AB, AB * SHetAB2AB, SHetABB, SHetBC, double(SHetBC) * SHetABC,
                  SHetAB2Cratio});
    case IsoModelId::ABC2Site_compMACRO: return put({A, B, C, AB, SHetABB, SHetBC, SHetAB2Cratio});
    case IsoModelId::ABC2Site_comp2:
      return put({A, B, C, AB, AB * SHetAB2AB, SHetABB, SHetBC, double(SHetBC) * SHetABC,
                  SHetAB2Cratio, SHetBABC, double(SHetBABC) * RSHetCBAB});
    case IsoModelId::HomoAssoc: return put({SimSedCoeffMo, SimSedCoeffDi});
    case IsoModelId::HomoAssocMoDiTe:
    case IsoModelId::HomoMN: return put({SimSedCoeffMo148, SimSedCoeffTe148, SimSedCoeffOct148});
  }
  // Reached only for a value outside the listed models; s is then left as the caller initialised
  // it.
  return 0;
}

// Counts the components in species k: one A and one B sum to 2 and make a complex, while a free
// component sums to 1 and does not. The sum is a double because self-association compositions may
// be non-integer.
bool IsComplexSpecies(const IsoModel& m, int k) {
  double n = 0.0;
  for (int j = 0; j < m.ncomp; ++j) n += m.n[k][j];
  return n > 1.0;
}

}  // namespace

// Factor that turns an s20,w value into the s-value in the experiment's buffer.
double IsothermBufferFactor(CExperiment* x) {
  return x->bBufferCorrectionsMade ? 1.0 : x->S20ToSapp(1.0);
}

// Ratio of the buoyancy in the experiment's buffer to that at standard conditions, in double.
double IsothermBuoyancyFactor(CExperiment* x) {
  if (x->bBufferCorrectionsMade) return 1.0;
  float h;
  const double vbar = x->VBAR, rho = x->fBufferDensity;
  // With exchange the expression equals h - vbar * rho: h = 1.02, vbar = 0.73 and rho = 1.1 give
  // 0.217 instead of 0.197. h is read only when the call returns true, since it has no value
  // before that.
  const double b = x->HDExchangeFactor(&h) ? h * (1.0 - (vbar / h) * rho) : 1.0 - vbar * rho;
  return b / (1.0 - double(VBAR20) * double(STANDARDDENSITY));
}

namespace {

// The s-values are matched to species purely by position, so the order and length of each list in
// StoredSValues must agree with the species of DescribeIsoModel. All weights start at 0, so
// whatever a kind does not set contributes nothing.
void RunKind(CExperiment* x, IsoModelId id, Kind kind) {
  const IsoModel m = DescribeIsoModel(id);
  double s[kIsoMaxSpecies] = {};
  StoredSValues(id, s);
  const bool self = m.selfAssoc;
  double sInc[4] = {SHetA, SHetB, SHetC, SHetD};
  if (self) sInc[0] = SimSedcoeff;
  const double mass[4] = {AssocMassA, AssocMassB, AssocMassC, AssocMassD};

  double w[kIsoMaxSpecies] = {}, winc[4] = {}, kc[4] = {};
  const double f = IsothermBufferFactor(x);
  switch (kind) {
    case Kind::Sw:
    case Kind::SwComplex: {
      const bool complexOnly = kind == Kind::SwComplex;
      for (int k = 0; k < m.nspec; ++k)
        w[k] = complexOnly && !IsComplexSpecies(m, k) ? 0.0 : f * s[k];
      for (int j = 0; j < m.ncomp; ++j) winc[j] = complexOnly ? 0.0 : f * sInc[j];
      // These two self-association models keep the weight of their incompetent part even when only
      // complexes count; the line above has just cleared it for every model.
      if (complexOnly && (id == IsoModelId::HomoAssocMoDiTe || id == IsoModelId::HomoMN))
        winc[0] = f * sInc[0];
      // Multiplying by a molar mass gives the L/mol that the driver expects: a logarithm of -2
      // gives 0.01, and a mass of 50000 then gives 500.
      const double ks = std::pow(10.0, double(logkcdepsmgml));
      if (self) {
        if (bNonidealSelfAssoc) kc[0] = ks * AssocMassA;
      } else if (m.ncomp == 2 && bNonidealHeteroAssoc) {
        // Three-component models get no factor, so their kc stays 0 and the s-values do not depend
        // on concentration.
        kc[0] = ks * AssocMassA;
        kc[1] = ks * AssocMassB;
      }
      break;
    }
    case Kind::SwSigFract:
      // Weights of 1 for complexes and 0 for the rest turn the weighted average into the share
      // carried by complexes. winc stays 0, so incompetent material never counts as complex.
      for (int k = 0; k < m.nspec; ++k) w[k] = IsComplexSpecies(m, k) ? 1.0 : 0.0;
      break;
    case Kind::Mw: {
      const double g = IsothermBuoyancyFactor(x);
      for (int k = 0; k < m.nspec; ++k) {
        double mk = 0.0;
        // A species weighs the sum of its parts: two A of 50000 and one B of 30000 give 130000.
        for (int j = 0; j < m.ncomp; ++j) mk += m.n[k][j] * mass[j];
        w[k] = g * mk;
      }
      for (int j = 0; j < m.ncomp; ++j) winc[j] = g * mass[j];
      if (self) {
        // Replaces the value set just above: incompetent self-associating material may have a mass
        // other than the monomer's, namely ihomoassocincompn times AssocMassA.
        winc[0] = g * ihomoassocincompn * double(AssocMassA);
        if (bWithEqNonIdeality) kc[0] = 2.0 * AssocMassA * 0.001 * EqSecondVirialB;
      }
      break;
    }
    case Kind::Pop:
      for (int k = 0; k < m.nspec; ++k) w[k] = 1.0;
      for (int j = 0; j < m.ncomp; ++j) winc[j] = 1.0;
      break;
  }
  if (kind == Kind::SwComplex) {
    // The guard lives only in this block, so the driver call has to stay inside it to see the
    // flag; the same holds for the population branch.
    IsoFlagGuard flag(SimComplexOnlyVisible, true);
    RunIsothermDriver(id, x, w, winc, kc);
  } else if (kind == Kind::Pop) {
    IsoFlagGuard flag(bPartialPop, true);
    RunIsothermDriver(id, x, w, winc, kc);
  } else {
    RunIsothermDriver(id, x, w, winc, kc);
  }
}

// Reaction-boundary kinds: the A + B, two-site and trimer s-values at the experiment's
// conditions, to the effective-particle or Gilbert-Jenkins isotherm.
enum class Boundary { ABC, TwoSite, Trimer };

void RunBoundaryKind(CExperiment* x, Boundary model, bool population) {
  const double f = IsothermBufferFactor(x);
  const double sA = f * SHetA, sB = f * SHetB, sAB = f * SHetAB, sABB = f * SHetABB,
               sABBB = f * SHetABBB;
  // Set in both cases, so an s-value isotherm runs with the flag cleared even if it was raised
  // before the call.
  IsoFlagGuard flag(bPartialPop, population);
  switch (model) {
    case Boundary::ABC:
      if (bPseudoParticleIsotherm)
        PseudoParticleIsothermABC(x, sA, sB, sAB);
      else
        GilbertIsothermABC(x, sA, sB, sAB);
      break;
    case Boundary::TwoSite:
      if (bPseudoParticleIsotherm)
        PseudoParticleIsothermABC2Site(x, sA, sB, sAB, sABB);
      else
        GilbertIsothermABC2Site(x, sA, sB, sAB, sABB);
      break;
    case Boundary::Trimer:
      // The trimer has a single route and ignores bPseudoParticleIsotherm, so its Gilbert-named
      // adapters also end here.
      PseudoParticleIsothermABTrimer(x, sA, sB, sAB, sABB, sABBB);
      break;
  }
}

// The site-isomer variants reduce to the two-site model only when both singly bound forms
// sediment alike.
bool SitesIndistinguishable() { return SHetAB2AB == 1.0f; }

}  // namespace

// The argument is pasted into the function names and also used as the IsoModelId enumerator, so it
// must be spelled exactly like one. Population adapters are written out separately because only
// some models have them.
#define TALVORN_ISO_KINDS(M)                                                          \
  void SwIsothermCalculate##M(CExperiment* x) { RunKind(x, IsoModelId::M, Kind::Sw); } \
  void SwComplexIsothermCalculate##M(CExperiment* x) {                                \
    RunKind(x, IsoModelId::M, Kind::SwComplex);                                       \
  }                                                                                   \
  void SwSigFractComplxIsothermCalculate##M(CExperiment* x) {                         \
    RunKind(x, IsoModelId::M, Kind::SwSigFract);                                      \
  }                                                                                   \
  void MwIsothermCalculate##M(CExperiment* x) { RunKind(x, IsoModelId::M, Kind::Mw); }

// A further model needs a line here, an enumerator, a description in DescribeIsoModel and a list
// in StoredSValues.
TALVORN_ISO_KINDS(ABC)
TALVORN_ISO_KINDS(ABC2Site)
TALVORN_ISO_KINDS(ABC2Site_indep)
TALVORN_ISO_KINDS(ABTrimer)
TALVORN_ISO_KINDS(AABC2Site)
TALVORN_ISO_KINDS(AABBCC2Site)
TALVORN_ISO_KINDS(AABBCCHomoHetero)
TALVORN_ISO_KINDS(HetABCTriple)
TALVORN_ISO_KINDS(ABC_comp)
TALVORN_ISO_KINDS(HetABBCTriple)
TALVORN_ISO_KINDS(HetABBCCTriple)
TALVORN_ISO_KINDS(ABC2Site_comp)
TALVORN_ISO_KINDS(ABC2Site_compMACRO)
TALVORN_ISO_KINDS(ABC2Site_comp2)
TALVORN_ISO_KINDS(HomoAssoc)
TALVORN_ISO_KINDS(HomoAssocMoDiTe)
TALVORN_ISO_KINDS(HomoMN)
#undef TALVORN_ISO_KINDS

void PopIsothermCalculateABC(CExperiment* x) { RunKind(x, IsoModelId::ABC, Kind::Pop); }
void PopIsothermCalculateABC2Site(CExperiment* x) { RunKind(x, IsoModelId::ABC2Site, Kind::Pop); }
void PopIsothermCalculateABTrimer(CExperiment* x) { RunKind(x, IsoModelId::ABTrimer, Kind::Pop); }
void PopIsothermCalculateHetABCTriple(CExperiment* x) {
  RunKind(x, IsoModelId::HetABCTriple, Kind::Pop);
}
void PopIsothermCalculateABC_comp(CExperiment* x) { RunKind(x, IsoModelId::ABC_comp, Kind::Pop); }
void PopIsothermCalculateHomoAssoc(CExperiment* x) { RunKind(x, IsoModelId::HomoAssoc, Kind::Pop); }
void PopIsothermCalculateHomoAssocMoDiTe(CExperiment* x) {
  RunKind(x, IsoModelId::HomoAssocMoDiTe, Kind::Pop);
}
void PopIsothermCalculateHomoMN(CExperiment* x) { RunKind(x, IsoModelId::HomoMN, Kind::Pop); }

// Despite the name, bPseudoParticleIsotherm decides at run time which of the two boundary
// isotherms is evaluated.
void GilbertSwIsothermCalculateABC(CExperiment* x) { RunBoundaryKind(x, Boundary::ABC, false); }
void GilbertPopIsothermCalculateABC(CExperiment* x) { RunBoundaryKind(x, Boundary::ABC, true); }
void GilbertSwIsothermCalculateABC2Site(CExperiment* x) {
  RunBoundaryKind(x, Boundary::TwoSite, false);
}
void GilbertPopIsothermCalculateABC2Site(CExperiment* x) {
  RunBoundaryKind(x, Boundary::TwoSite, true);
}
void GilbertSwIsothermCalculateABTrimer(CExperiment* x) {
  RunBoundaryKind(x, Boundary::Trimer, false);
}
void GilbertPopIsothermCalculateABTrimer(CExperiment* x) {
  RunBoundaryKind(x, Boundary::Trimer, true);
}
// The two-site boundary isotherm takes one s-value for the singly bound form, hence the gate. The
// comparison is exact: at a ratio of 1.0001 the call does nothing and the fit arrays keep their
// earlier contents.
void GilbertSwIsothermCalculateABC2Site_indepINDISTING(CExperiment* x) {
  if (SitesIndistinguishable()) RunBoundaryKind(x, Boundary::TwoSite, false);
}
void GilbertPopIsothermCalculateABC2Site_indepINDISTING(CExperiment* x) {
  if (SitesIndistinguishable()) RunBoundaryKind(x, Boundary::TwoSite, true);
}
// Only the A and B species are passed on; the s-values of C and its complexes play no part.
void GilbertSwIsothermCalculateABC2Site_compAllCZero(CExperiment* x) {
  if (SitesIndistinguishable()) RunBoundaryKind(x, Boundary::TwoSite, false);
}
void GilbertPopIsothermCalculateABC2Site_compAllCZero(CExperiment* x) {
  if (SitesIndistinguishable()) RunBoundaryKind(x, Boundary::TwoSite, true);
}
// The macroscopic model has no s-value ratio of site isomers: both kinds always evaluate.
void GilbertSwIsothermCalculateABC2Site_compMACROAllCZero(CExperiment* x) {
  RunBoundaryKind(x, Boundary::TwoSite, false);
}
void GilbertPopIsothermCalculateABC2Site_compMACROAllCZero(CExperiment* x) {
  RunBoundaryKind(x, Boundary::TwoSite, true);
}
