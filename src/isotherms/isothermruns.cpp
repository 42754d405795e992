// The isotherm evaluation of an experiment under a hetero-association model: chooses the
// calculator from the data kind, the model flag and the number of concentration columns (and,
// for populations, species columns), and explains any combination that does not fit.
#include <cstdio>
#include <string>

#include "experiments/xpshell.h"
#include "experiments/xperimnt.h"
#include "isotherms/isomodels.h"
#include "isotherms/isothermflags.h"
#include "isotherms/isothermring.h"
#include "isotherms/isotherms.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"

namespace {

using Calc = void (*)(CExperiment*);

// One hetero-association model: its flag, the driver it uses, the concentration columns it
// needs, and its calculators per kind (null where the kind has none).
struct ModelRow {
  // A pointer, not a copy: the table is built once, but the search must see the flag as it stands
  // at each run.
  bool* flag;
  // Compared with the experiment's PCIsoNComp; a set flag with another column count does not
  // select the row.
  int ncols;
  // The order matters, because TALVORN_ROW fills these members by position and all four have the
  // same type.
  Calc sw, swComplex, sigFract, mw;
};

// Pastes the suffix M onto four prefixes, so the suffix ABC gives SwIsothermCalculateABC,
// SwComplexIsothermCalculateABC, SwSigFractComplxIsothermCalculateABC and MwIsothermCalculateABC.
// A suffix that lacks one of the four functions does not compile.
#define TALVORN_ROW(FLAG, N, M)                                                  \
  ModelRow {                                                                     \
    &FLAG, N, SwIsothermCalculate##M, SwComplexIsothermCalculate##M,             \
        SwSigFractComplxIsothermCalculate##M, MwIsothermCalculate##M             \
  }

// In the order of the search: the two-component models, the triple models, then the
// independent-site and competition models.
const ModelRow* Rows(int* n) {
  // Built on the first call and kept. RunSwKind stops at the first row that yields a calculator,
  // so if two flags with fitting column counts were set, the earlier row would win.
  static const ModelRow rows[] = {
      TALVORN_ROW(bHetABC, 2, ABC),
      TALVORN_ROW(bHetABC2Site, 2, ABC2Site),
      TALVORN_ROW(bHetABTrimer, 2, ABTrimer),
      TALVORN_ROW(bHetAABC2Site, 2, AABC2Site),
      TALVORN_ROW(bHetAABBCC2Site, 2, AABBCC2Site),
      TALVORN_ROW(bHetAABBCCHomoHetero, 2, AABBCCHomoHetero),
      TALVORN_ROW(bHetABCTriple, 3, HetABCTriple),
      TALVORN_ROW(bHetABBCTriple, 3, HetABBCTriple),
      TALVORN_ROW(bHetABBCCTriple, 3, HetABBCCTriple),
      TALVORN_ROW(bHetABC2Site_indep, 2, ABC2Site_indep),
      TALVORN_ROW(bHetABC_comp, 3, ABC_comp),
      TALVORN_ROW(bHetABC2Site_comp, 3, ABC2Site_comp),
      TALVORN_ROW(bHetABC2Site_compMACRO, 3, ABC2Site_compMACRO),
      TALVORN_ROW(bHetABC2Site_comp2, 3, ABC2Site_comp2),
  };
  *n = static_cast<int>(sizeof rows / sizeof rows[0]);
  // The array has static storage, so the pointer stays valid after the return.
  return rows;
}
#undef TALVORN_ROW

// The format must hold no conversion other than one %d. Text beyond 511 characters is cut off by
// snprintf, not written past the buffer.
std::string Format(const char* fmt, int a) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, a);
  return buf;
}
std::string Format(const char* fmt, int a, int b) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

void Say(ZEZIWindow* w, const std::string& text) { XPMessageBox(w, text.c_str(), "", plat::MB_OK); }

// The prefix carries a %d for the experiment number: "SW data #%d:" with number 3 starts the
// question with "SW data #3:". Any answer but Yes counts as a refusal.
bool AskAppendC(ZEZIWindow* w, const char* prefix, int xp) {
  const std::string text = Format(prefix, xp) + " model requires 3 components - append data with C = 0?";
  return XPMessageBox(w, text.c_str(), "ERROR", plat::MB_YESNO) == plat::IDYES;
}

// Appends the zero C column; false when the data cannot take one (the calculators of three
// components must not run on two columns).
bool AppendZeroC(CExperiment* x) {
  // The call reports nothing that is used here, so success is read from the experiment itself:
  // three columns and a C data array that is not null.
  x->ExpandComponentCIsZero();
  return x->PCIsoNComp == 3 && x->ppCCData;
}

// Names the same models as the table rows with two columns. A new two-component model has to be
// entered in both places, or the column check and the sw-limits isotherm will not know it.
bool TwoComponentModel() {
  return bHetABC || bHetABC2Site || bHetABTrimer || bHetAABC2Site || bHetAABBCC2Site ||
         bHetAABBCCHomoHetero || bHetABC2Site_indep;
}
bool ThreeComponentModel() {
  // The counterpart for the rows with three columns.
  return bHetABCTriple || bHetABBCTriple || bHetABBCCTriple || bHetABC_comp || bHetABC2Site_comp ||
         bHetABC2Site_compMACRO || bHetABC2Site_comp2;
}

enum class SwKind { Sw, Complex, SigFract, Mw };

// Null means that the kind has no calculator, and RunSwKind then goes on searching.
Calc PickSw(const ModelRow& r, SwKind k) {
  switch (k) {
    case SwKind::Sw: return r.sw;
    case SwKind::Complex: return r.swComplex;
    case SwKind::SigFract: return r.sigFract;
    case SwKind::Mw: return r.mw;
  }
  return nullptr;
}

// The sw-type and Mw kinds. Returns after the calculation or a message.
void RunSwKind(CExperiment* x, ZEZIWindow* w, SwKind kind) {
  // nc is read before any column is appended, so it keeps the old count for the rest of the
  // function.
  const int nc = x->PCIsoNComp, xp = x->iExperimentNumber;
  // The Mw kind gets neither the offer to append C nor the invisible A.
  const bool swType = kind != SwKind::Mw;
  Calc calc = nullptr;
  int n = 0;
  const ModelRow* rows = Rows(&n);
  // A set flag with the wrong column count does not end the search. With bHetABC set and three
  // columns, its row is passed over, and if no other flag fits the run ends in the incompatibility
  // message.
  for (int i = 0; i < n && !calc; ++i) {
    const ModelRow& r = rows[i];
    if (!*r.flag) continue;
    if (r.ncols == nc) {
      calc = PickSw(r, kind);
    } else if (swType && nc == 2 && (r.flag == &bHetABC2Site_comp || r.flag == &bHetABC2Site_compMACRO)) {
      // Declining ends the run without another message, as the user has just made the choice.
      if (!AskAppendC(w, "SW data #%d:", xp)) return;
      // Leaves calc null, so a failed append ends in the incompatibility message below.
      if (!AppendZeroC(x)) break;
      calc = PickSw(r, kind);
    }
  }
  // The ring model has no table row, since it serves just the plain sw kind here, and it needs
  // four columns.
  if (!calc && kind == SwKind::Sw && bQuadABCD && nc == 4) calc = SwIsothermCalculateQuadABCD;
  if (!calc) {
    Say(w, Format("isotherm #%d incompatible with association model", xp));
    return;
  }
  {
    // A is invisible only while the calculation runs.
    IsoFlagGuard invisible(SimSwAInvisible, swType && x->bSwIsothermAInvisible);
    // The block ends right after this call so that the flag is put back before the notice below,
    // and also when the calculator throws.
    calc(x);
  }
  // Shown after the calculation and does not stop or undo it.
  if (bWithNonPartiSpec) Say(w, Format("non-participatinc species not implemented for isotherm #%d", xp));
}

// Tries the models that need no C column first, then two-column data that can be extended, then
// three-column data whose C is zero. What remains is explained by one of two messages.
void RunBoundaryKind(CExperiment* x, ZEZIWindow* w, bool population) {
  const int nc = x->PCIsoNComp, xp = x->iExperimentNumber;
  const char* prefix = population ? "EPT population data #%d:" : "Sfast data #%d:";
  // An exact comparison: 1 means that both 1:1 complexes share one s-value, while 1.001 already
  // counts as different.
  const bool indistinct = SHetAB2AB == 1.0f;
  // Lets one chain of model tests serve both kinds, so the s-value and the population calculators
  // cannot drift apart in their conditions.
  auto pick = [&](Calc sw, Calc pop) { return population ? pop : sw; };
  Calc calc = nullptr;
  if (bHetABC)
    calc = pick(GilbertSwIsothermCalculateABC, GilbertPopIsothermCalculateABC);
  else if (bHetABC2Site)
    calc = pick(GilbertSwIsothermCalculateABC2Site, GilbertPopIsothermCalculateABC2Site);
  else if (bHetABTrimer)
    calc = pick(GilbertSwIsothermCalculateABTrimer, GilbertPopIsothermCalculateABTrimer);
  else if (bHetABC2Site_indep && indistinct)
    calc = pick(GilbertSwIsothermCalculateABC2Site_indepINDISTING,
                GilbertPopIsothermCalculateABC2Site_indepINDISTING);
  // The macroscopic model is accepted whatever SHetAB2AB holds; the other competition model needs
  // equal s-values.
  if (!calc && nc == 2 && ((bHetABC2Site_comp && indistinct) || bHetABC2Site_compMACRO)) {
    if (!AskAppendC(w, prefix, xp)) return;
    // The calculator is chosen at once, because nc still holds 2 and the three-column test below
    // would not match. If the append fails, calc stays null and a message follows.
    if (AppendZeroC(x))
      calc = bHetABC2Site_comp ? pick(GilbertSwIsothermCalculateABC2Site_compAllCZero,
                                    GilbertPopIsothermCalculateABC2Site_compAllCZero)
                             : pick(GilbertSwIsothermCalculateABC2Site_compMACROAllCZero,
                                    GilbertPopIsothermCalculateABC2Site_compMACROAllCZero);
  }
  // Data that already have three columns qualify just when C is zero throughout, because these
  // calculators are the ones for C = 0.
  if (!calc && nc == 3 && x->bAllComponentCZero) {
    if (bHetABC2Site_comp && indistinct)
      calc = pick(GilbertSwIsothermCalculateABC2Site_compAllCZero,
                  GilbertPopIsothermCalculateABC2Site_compAllCZero);
    else if (bHetABC2Site_compMACRO)
      calc = pick(GilbertSwIsothermCalculateABC2Site_compMACROAllCZero,
                  GilbertPopIsothermCalculateABC2Site_compMACROAllCZero);
  }
  // Gives the precise reason before the general message: with SHetAB2AB at 0.9, for example, the
  // independent-site model lands here.
  if (!calc && (bHetABC2Site_indep || bHetABC2Site_comp) && !indistinct) {
    Say(w, Format(prefix, xp) +
               " model only implemented for sites indistinguishable by s-value (sAB = sBA)");
    return;
  }
  if (!calc) {
    Say(w, Format("model not implemented for isotherm experiment #%d", xp));
    return;
  }
  calc(x);
}

void RunPopulation(CExperiment* x, ZEZIWindow* w) {
  struct PopRow {
    bool* flag;
    // The species count includes the free components: 3 stands for A, B and AB, and 4 adds ABB.
    int ncols, nspec;
    Calc calc;
  };
  static const PopRow rows[] = {
      {&bHetABC, 2, 3, PopIsothermCalculateABC},
      {&bHetABC2Site, 2, 4, PopIsothermCalculateABC2Site},
      {&bHetABTrimer, 2, 5, PopIsothermCalculateABTrimer},
      {&bHetABCTriple, 3, 6, PopIsothermCalculateHetABCTriple},
      {&bHetABC_comp, 3, 5, PopIsothermCalculateABC_comp},
  };
  // Flag, concentration columns and species columns must all agree. Data for bHetABC with 2
  // concentration columns but 4 species columns match no row and get the message.
  for (const PopRow& r : rows)
    if (*r.flag && x->PCIsoNComp == r.ncols && x->PCIsoNSpec == r.nspec) {
      r.calc(x);
      return;
    }
  Say(w, Format("model not implemented for isotherm experiment #%d", x->iExperimentNumber));
}

void RunSwLimits(CExperiment* x, ZEZIWindow* w) {
  const int nc = x->PCIsoNComp, xp = x->iExperimentNumber;
  // Tested first, so that it also turns away the ring model.
  if (bNonidealHeteroAssoc) {
    Say(w, Format("sw limits isotherm #%d incompatible with nonideality model", xp));
    return;
  }
  if (bQuadABCD && nc == 4) {
    // Two switches give four calculators: signal or signal-weighted s, each in the slow or the
    // rapid limit. The slow signal-weighted case shares its function with the plain sw isotherm.
    if (x->SWLIMITSISOTHERMsignaliso)
      (x->SWLIMITSISOTHERMslow ? SignalSlowIsothermCalculateQuadABCD
                               : SignalFastIsothermCalculateQuadABCD)(x);
    else
      (x->SWLIMITSISOTHERMslow ? SwIsothermCalculateQuadABCD : SwFastIsothermCalculateQuadABCD)(x);
    return;
  }
  // Both groups go to the same function, which takes its table from the current model, so only the
  // column count has to be checked here.
  if ((nc == 2 && TwoComponentModel()) || (nc == 3 && ThreeComponentModel())) {
    SwLimitsIsothermCalculate(x);
    return;
  }
  Say(w, Format("isotherm #%d incompatible with association model", xp));
}

// Models that cannot take the experiment's number of concentration columns.
bool ColumnsRefused(CExperiment* x, ZEZIWindow* w) {
  const int nc = x->PCIsoNComp, xp = x->iExperimentNumber;
  if (TwoComponentModel() && nc == 1) {
    Say(w, Format("model requires concentration data for two components, but only one component "
                  "present in isotherm data file of xp #%d ",
                  xp));
    return true;
  }
  // bHetABC2Site_comp and bHetABC2Site_compMACRO are left out on purpose of the dispatch: with two
  // columns, RunSwKind and RunBoundaryKind may still offer to append C = 0.
  if ((bHetABCTriple || bHetABBCTriple || bHetABBCCTriple || bHetABC_comp || bHetABC2Site_comp2) &&
      nc != 3) {
    Say(w, Format("model requires concentration data for three components, but only %d "
                  "component(s) present in isotherm data file of xp #%d ",
                  nc, xp));
    return true;
  }
  if (bQuadABCD && nc != 4) {
    Say(w, Format("model requires concentration data for four components, but only %d "
                  "component(s) present in isotherm data file of xp #%d ",
                  nc, xp));
    return true;
  }
  return false;
}

}  // namespace

// Checks the columns before the dispatch, so the handlers can rely on it. A refusal is reported by
// a message and a plain return; the caller gets no status.
void CExperiment::RunISOTHERM(ZEZIWindow* pTWindow) {
  if (ColumnsRefused(this, pTWindow)) return;
  switch (DataType) {
    case SWISOTHERMDATA: RunSwKind(this, pTWindow, SwKind::Sw); break;
    case SWCOMPLEXISOTHERM: RunSwKind(this, pTWindow, SwKind::Complex); break;
    case SIGFRACTCOMPLEXISOTHERM: RunSwKind(this, pTWindow, SwKind::SigFract); break;
    case MWISOTHERMDATA: RunSwKind(this, pTWindow, SwKind::Mw); break;
    case GILBERTSWFASTISO: RunBoundaryKind(this, pTWindow, false); break;
    case GILBERTPOPISO: RunBoundaryKind(this, pTWindow, true); break;
    case PPOPISOTHERM: RunPopulation(this, pTWindow); break;
    case SWLIMITSISOTHERM: RunSwLimits(this, pTWindow); break;
    default:
      Say(pTWindow, Format("model not implemented for sedimentation equilibrium experiment #%d",
                           iExperimentNumber));
      break;
  }
}
