// The hetero-association models by experiment type: after a common preparation (extinction
// questions, component slots, the non-participating species) each experiment type selects the
// calculator of the current model: equilibrium and DLS signals, the isotherm, surface-binding,
// SPR-competition, spectroscopy and anisotropy calculators by first matching row of their
// tables, the ITC heat models, the isotherm evaluation, and the reacting run for velocity data.
#include <cstdio>
#include <string>
#include <vector>

#include "evaluation/dls.h"
#include "evaluation/evaluation.h"
#include "evaluation/sedeq.h"
#include "evaluation/evalwords.h"
#include "experiments/xpcollection.h"
#include "experiments/xpshell.h"
#include "experiments/xperimnt.h"
#include "isotherms/isothermcalc.h"
#include "itc/itccalc.h"
#include "kit/fitrunstate.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"

namespace {

using Calc = void (*)(CExperiment*);

bool AskYes(CExperiment* x, ZEZIWindow* w, const char* fmt) {
  return XPMessageBox(w, Numbered(fmt, x->iExperimentNumber).c_str(), "ERROR",
                      plat::MB_YESNO) == plat::IDYES;
}

// One row of a calculator table: the number of concentration columns and the model flag it
// takes, the calculator, and for two-column data of a model that needs C the question whether
// to append a zero C column (a No ends the evaluation, or with noGoesOn goes on without a
// signal).
struct Row {
  int ncomp;
  const bool* flag;
  Calc calc;
  const char* ask = nullptr;
  bool noGoesOn = false;
  bool needAllCZero = false;
};

// The first matching row computes; no match: the refusal `none`.
bool RunTable(CExperiment* x, ZEZIWindow* w, const std::vector<Row>& rows, const char* none) {
  for (const Row& r : rows) {
    if (x->PCIsoNComp != r.ncomp || !*r.flag) continue;
    if (r.needAllCZero && !x->bAllComponentCZero) continue;
    if (r.ask) {
      if (!AskYes(x, w, r.ask)) return r.noGoesOn;
      x->ExpandComponentCIsZero();
    }
    r.calc(x);
    return true;
  }
  return RefuseNumbered(x, w, none);
}

const char* kAskSPR = "SPR competition data #%d: model requires 3 components - append data with C = 0?";
const char* kAskSpectroscopy = "SPECTROSCOPY data #%d: model requires 3 components - append data with C = 0?";
const char* kAskSurface = "SPR data #%d: model requires 3 components - append data with C = 0?";

const std::vector<Row>& SPRCompetitionRows() {
  static const std::vector<Row> rows = {
      {2, &bHetABC, SPRSurfCompCalcABC},
      {2, &bHetABC2Site, SPRSurfCompCalcABC2Site},
      {2, &bHetABTrimer, SPRSurfCompCalcABTrimer},
      {2, &bHetAABC2Site, SPRSurfCompCalcAABC2Site},
      {2, &bHetAABBCC2Site, SPRSurfCompCalcAABBCC2Site},
      {2, &bHetAABBCCHomoHetero, SPRSurfCompCalcAABBCCHomoHetero},
      {2, &bHetABC2Site_indep, SPRSurfCompCalcABC2Site_indep},
      {3, &bHetABCTriple, SPRSurfCompCalcHetABCTriple},
      {3, &bHetABBCTriple, SPRSurfCompCalcHetABBCTriple},
      {3, &bHetABBCCTriple, SPRSurfCompCalcHetABBCCTriple},
      {3, &bHetABC_comp, SPRSurfCompCalcHetABC_comp},
      {2, &bHetABC2Site_comp, SPRSurfCompCalcABC2Site_comp, kAskSPR},
      {2, &bHetABC2Site_compMACRO, SPRSurfCompCalcABC2Site_compMACRO, kAskSPR},
      {3, &bHetABC2Site_comp, SPRSurfCompCalcABC2Site_comp},
      {3, &bHetABC2Site_compMACRO, SPRSurfCompCalcABC2Site_compMACRO},
  };
  return rows;
}

const std::vector<Row>& AnisotropyRows() {
  static const std::vector<Row> rows = {
      {2, &bHetABC, AnisotropyBindCalcABC},
      {2, &bHetABC2Site, AnisotropyBindCalcABC2Site},
      {2, &bHetABC2Site_indep, AnisotropyBindCalcABC2Site_indep},
      {3, &bHetABC_comp, AnisotropyBindCalcABC_comp},
      {3, &bHetABC2Site_comp, AnisotropyBindCalcABC2Site_comp},
      {3, &bHetABC2Site_compMACRO, AnisotropyBindCalcABC2Site_compMACRO},
      {3, &bHetABC2Site_comp2, AnisotropyBindCalcABC2Site_comp2},
  };
  return rows;
}

const std::vector<Row>& SpectroscopyRows() {
  static const std::vector<Row> rows = {
      {2, &bHetABC, FluoroSSBindCalcABC},
      {2, &bHetABC2Site, FluoroSSBindCalcABC2Site},
      {2, &bHetABTrimer, FluoroSSBindCalcABTrimer},
      {2, &bHetABC2Site_indep, FluoroSSBindCalcABC2Site_indep},
      {3, &bHetABC_comp, FluoroSSBindCalcABC_comp},
      {3, &bHetABC2Site_comp, FluoroSSBindCalcABC2Site_comp},
      {3, &bHetABC2Site_compMACRO, FluoroSSBindCalcABC2Site_compMACRO},
      {3, &bHetABC2Site_comp2, FluoroSSBindCalcABC2Site_comp2},
      {2, &bHetABC2Site_comp, FluoroSSBindCalcABC2Site_comp, kAskSpectroscopy},
      {2, &bHetABC2Site_compMACRO, FluoroSSBindCalcABC2Site_compMACRO, kAskSpectroscopy},
  };
  return rows;
}

const std::vector<Row>& SurfaceBindingRows() {
  static const std::vector<Row> rows = {
      {2, &bHetABC, SURFBINDCalcABC},
      {2, &bHetABC2Site, SURFBINDCalcABC2Site},
      {3, &bHetABCTriple, SURFBINDCalcHetABCTriple},
      {2, &bHetABC2Site_compMACRO, SURFBINDCalcABC2Site_compMACRO_compAllCZero, kAskSurface, true},
      {3, &bHetABC2Site_compMACRO, SURFBINDCalcABC2Site_compMACRO_compAllCZero, nullptr, false,
       true},
  };
  return rows;
}

// The equilibrium and DLS members in the order in which their flags are tested.
struct Member {
  const bool* flag;
  Calc sedeq, dls;
};
const std::vector<Member>& Members() {
  static const std::vector<Member> m = {
      {&bHetABC, SedEqCalculateABC, DLSCalculateABC},
      {&bHetABC2Site, SedEqCalculateABC2Site, DLSCalculateABC2Site},
      {&bHetABTrimer, SedEqCalculateABTrimer, DLSCalculateABTrimer},
      {&bHetAABC2Site, SedEqCalculateAABC2Site, DLSCalculateAABC2Site},
      {&bHetAABBCC2Site, SedEqCalculateAABBCC2Site, DLSCalculateAABBCC2Site},
      {&bHetAABBCCHomoHetero, SedEqCalculateAABBCCHomoHetero, DLSCalculateAABBCCHomoHetero},
      {&bHetABCTriple, SedEqCalculateHetABCTriple, DLSCalculateHetABCTriple},
      {&bHetABBCTriple, SedEqCalculateHetABBCTriple, DLSCalculateHetABBCTriple},
      {&bHetABBCCTriple, SedEqCalculateHetABBCCTriple, DLSCalculateHetABBCCTriple},
      {&bHetABC_comp, SedEqCalculateABC_comp, DLSCalculateABC_comp},
      {&bHetABC2Site_comp, SedEqCalculateABC2Site_comp, DLSCalculateABC2Site_comp},
      {&bHetABC2Site_compMACRO, SedEqCalculateABC2Site_compMACRO, DLSCalculateABC2Site_compMACRO},
      {&bHetABC2Site_comp2, SedEqCalculateABC2Site_comp2, DLSCalculateABC2Site_comp2},
      {&bHetABC2Site_indep, SedEqCalculateABC2Site_indep, DLSCalculateABC2Site_indep},
  };
  return m;
}

// The question when no component of the model has an extinction; false when declined. Asked of
// the user's own values only: a point a fit reaches with its floated coefficients at 0, its
// final run included, is evaluated as it stands (no signal of the components), and its
// chi-square judges it.
bool ExtinctionsAccepted(CExperiment* x, ZEZIWindow* w) {
  if (bFitUnderWay) return true;
  switch (x->ExperimentType) {
    case MULTISEDEQ: case ISOTHERM: case SURFBIND: case SEDEQUILIBRIUM: case ANISOTROPY:
    case SPECTROSCOPY: case SEDVELOCITY:
      break;
    default:
      return true;
  }
  const bool a = x->xExtinctionCoeffA == 0, b = x->xExtinctionCoeffB == 0;
  const bool c = x->xExtinctionCoeffC == 0, d = x->xExtinctionCoeffD == 0;
  if (IsTwoComponentInteractingSystem() && a && b)
    return AskYes(x, w, "oops - in xp#%d xExtinctionCoeff A and B are zero ... continue?");
  if (IsThreeComponentInteractingSystem() && a && b && c)
    return AskYes(x, w, "oops - in xp#%d xExtinctionCoeff A and B and C are all zero ... continue?");
  if (IsQuadComponentInteractingSystem() && a && b && c && d)
    return AskYes(x, w,
                  "oops - in xp#%d xExtinctionCoeff A, B, C, and D are all zero ... continue?");
  return true;
}

}  // namespace

bool CExperiment::RunHeteroAssociation(ZEZIWindow* pTWindow) {
  if (!ExtinctionsAccepted(this, pTWindow)) return false;
  firstexistcompo = 1;
  XPCurrentComponent = 1;
  pfConcentration[1] = 1.0f;
  localXPSimConcentration = 1.0f;
  fSimCompoConcentrations[1] = 1.0f;
  for (int c = 2; c <= 4; ++c) {
    piComponentExist[c] = 0;
    pfConcentration[c] = 0;
  }
  PrepareNonPartiSpecies(this, false);

  switch (ExperimentType) {
    case SEDEQUILIBRIUM:
    case MULTISEDEQ:
      if (!IsAUCData(DataType))
        return RefuseNumbered(this, pTWindow, "no AUC data in sedimentation equilibrium experiment #%d");
      if (bWithEqNonIdeality) {
        XPMessageBox(pTWindow, "sorry, this is temporarily disabled", "", plat::MB_OK);
        return false;
      }
      UpdateABCConcs();
      for (const Member& m : Members())
        if (*m.flag) m.sedeq(this);
      if (bQuadABCD)
        return RefuseNumbered(this, pTWindow, "quad model not implemented for equilibrium experiment #%d");
      if (bWithNonPartiSpec) SedEqAddNonPartiSpec(this);
      return true;
    case DLS:
      UpdateABCConcs();
      for (const Member& m : Members())
        if (*m.flag) m.dls(this);
      if (bQuadABCD)
        return RefuseNumbered(this, pTWindow, "quad model not implemented for DLS experiment #%d");
      return true;
    case SPRSOLCOMP:
      return RunTable(this, pTWindow, SPRCompetitionRows(),
                      "this heterogeneous association model is not implemented yet for SPR "
                      "competition data #%d");
    case ANISOTROPY:
      return RunTable(this, pTWindow, AnisotropyRows(),
                      "this heterogeneous association model is not implemented yet for "
                      "ANISOTROPY data #%d");
    case SPECTROSCOPY:
      return RunTable(this, pTWindow, SpectroscopyRows(),
                      "this heterogeneous association model is not implemented yet for "
                      "SPECTROSCOPY data #%d");
    case ITC:  // the heat models refuse an empty syringe and the models they lack
      return ITCRunHeatModel(this, pTWindow);
    case SURFBIND:
      ScaleSurfaceConcsA();
      return RunTable(this, pTWindow, SurfaceBindingRows(),
                      "isotherm #%d incompatible with association model");
    case ISOTHERM:
      RunISOTHERM(pTWindow);
      return true;
    default:
      return RunHeteroAssociationVelocity(this, pTWindow);
  }
}
