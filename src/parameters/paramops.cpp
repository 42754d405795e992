// Operations on the parameter store as a whole: clearing the component fit flags, the start-up
// component block, the pre-check of floated parameters against the loaded experiments, the
// consistency constraints after the dialog or a parameter file, and the M-and-s switch.
#include <cstdio>
#include <string>

#include "distributions/distribstate.h"
#include "evaluation/hydrodynamics.h"
#include "experiments/xpcollection.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"
#include "shell/paths.h"
#include "shell/zeziwindow.h"
#include "resources/commandids.h"

void NoVariations() {
  for (int i = 1; i <= 4; i++) piVaryDiffCoeff[i] = piVarySed[i] = piVaryConc[i] = 0;
}

void InitializeParameter() {
  if (bStartupParametersRead) return;
  for (int i = 1; i <= NMAXCOMPONENTS; i++) {
    piComponentExist[i] = 0;
    pfConcentration[i] = 0.0f;
    piVaryConc[i] = 0;
    piVaryDiffCoeff[i] = 0;
    piVarySed[i] = 0;
  }
  piComponentExist[1] = 1;
  pfConcentration[1] = 0.5f;
  InitialSpeciesValues();
}

void InitialSpeciesValues() {
  for (int i = 1; i <= NMAXCOMPONENTS; i++) pfDiffCoeff[i] = pfSed[i] = 0.0f;
  pfDiffCoeff[1] = bFitMandS ? 50000.0f : 5.0f;
  pfSed[1] = 4.0f;
}

namespace {

void Clear(std::initializer_list<int*> flags) {
  for (int* f : flags) *f = 0;
}

void ClearKoffFlags() {
  Clear({&VarylogHetkoff, &VarylogHetkoff2, &VarylogHetkoffABCdissoCcoop,
         &VarylogHetkoffABCdissoBcoop, &VarylogHetkoffAC});
}

}  // namespace

void PreCheckFloatingParamsForXps() {
  // The lists are explicit: VaryHetEnthalpyABBB and VarySHetABBB are in none of them.
  if (!bXpContainITC)
    Clear({&VaryHetEnthalpyAB, &VaryHetEnthalpyABB, &VaryHetEnthalpyAAB, &VaryHetEnthalpyAA,
           &VaryHetEnthalpyBB, &VaryHetEnthalpyAABB, &VaryHetEnthalpyAC, &VaryHetEnthalpyddABC,
           &VaryHetEnthalpyAB2AB, &VaryHetEnthalphyAB2Cratio, &VaryHetEnthalpyBABC,
           &VaryHetEnthalpyBC, &VaryHetEnthalpyCBAB, &VaryHetEnthalpydCBABC, &VaryHetEnthalpyCD,
           &VaryHetEnthalpyDA, &VaryHetEnthalpyddBCD, &VaryHetEnthalpyddCDA,
           &VaryHetEnthalpyddABCD});
  // Sedimentation coefficients are determined by velocity data, by light scattering (D from s
  // and M) and by s_w isotherms: their flags are cleared only where none of these is loaded.
  if (!bXpContainSVELorDLS && !bXpContainSwIsotherm) {
    for (int i = 1; i <= 4; i++) piVarySed[i] = 0;
    Clear({&Varykcdeps, &VarykcdepSedcoeff, &VarySedMo, &VarySedDi, &VarySedMo148, &VarySedTe148,
           &VarySedOct148, &VarySHetA, &VarySHetB, &VarySHetAB, &VarySHetABB, &VarySHetAA,
           &VarySHetBB, &VarySHetAAB, &VarySHetAABB, &VarySHetC, &VarySHetAC, &VarySHetABC,
           &VarySHetAB2AB, &VarySHetAB2Cratio, &VarySHetBABC, &VarySHetBC, &VarySHetCBAB,
           &VarySHetCBABC, &VarySHetCD, &VarySHetDA, &VarySHetBCD, &VarySHetCDA, &VarySHetDAB,
           &VarySHetABCD});
    bFitNonPartiS = false;
    bFitNonPartiVbar = false;
  }
  if (bAllXpEquilibrium) ClearKoffFlags();
  // Molar masses are determined by sedimentation and light scattering only (the fit floats them
  // only then): where experiments are loaded and none of them is either, the flags are cleared,
  // so the dialog shows what runs (no file of these models keeps them).
  if (bAllXpITC || (!bXpContainAUCorDLS && GetNExpAllocated() > 0))
    Clear({&VaryMassA, &VaryMassB, &VaryMassC, &VaryMassD});
  if (bAllXpITC) ClearKoffFlags();
  if (bAllXpDLS) ClearKoffFlags();
  if (bAllXpIsotherm) Clear({&VarylogHetkoff, &VarylogHetkoff2});
}

namespace {

bool FileOpens(const char* path) {
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// The 2-D distribution modes: keep or replace the results file, find the grid file.
void Check2dFiles(ZEZIWindow* pWind) {
  const std::vector<std::pair<std::string, std::string>> filter = {{"All Files (*.2ddat)", "*.2ddat"}};
  if (FileOpens(RESULTSFILE2D)) {
    char text[TALVORN_MAXPATH + 64];
    std::snprintf(text, sizeof text, "file %s already exists - overwrite?", RESULTSFILE2D);
    if (pWind->MessageBox(text, "2d analysis", plat::MB_ICONERROR | plat::MB_YESNO) == plat::IDNO) {
      plat::SaveFileRequest req;
      req.title = "save 2d distribution as";
      req.filters = filter;
      req.suggestedName = RESULTSFILE2D;
      req.defaultExtension = "2ddat";
      const std::string path = plat::backend().saveFileDialog(req);
      if (!path.empty()) std::snprintf(RESULTSFILE2D, sizeof RESULTSFILE2D, "%s", path.c_str());
      pWind->ResetIniDirectory();
    }
  }
  if (bUseGridFromFile && !FileOpens(GRIDFILE2D)) {
    char text[TALVORN_MAXPATH + 64];
    std::snprintf(text, sizeof text, "file %s does not exist - want to select another one?",
                  GRIDFILE2D);
    if (pWind->MessageBox(text, "2d analysis", plat::MB_YESNO) == plat::IDYES) {
      plat::OpenFileRequest req;
      req.title = "load 2d grid";
      req.filters = filter;
      const std::vector<std::string> paths = plat::backend().openFileDialog(req);
      if (!paths.empty()) std::snprintf(GRIDFILE2D, sizeof GRIDFILE2D, "%s", paths.front().c_str());
      pWind->ResetIniDirectory();
    }
  }
}

}  // namespace

void ConstrainParameters(ZEZIWindow* pWind) {
  if (bNonInteract) {
    for (int i = 1; i <= 4; i++)
      if (piComponentExist[i] == 0) piVaryConc[i] = piVaryDiffCoeff[i] = piVarySed[i] = 0;
    if (bConclocal && !bSpeciesMassBalance) {
      bool any = false, notOne = false;
      for (int i = 1; i <= 4; i++) {
        if (piVaryConc[i] != 0) any = true;
        if (piComponentExist[i] != 0 && piVaryConc[i] != 1) notOne = true;
      }
      if (any) bAutoVaryConc = true;
      if (notOne) bAutoVaryConc = false;
      if (bAutoVaryConc)
        for (int i = 1; i <= 4; i++)
          if (piComponentExist[i] != 0) piVaryConc[i] = 0;
    } else {
      bAutoVaryConc = false;
    }
  }
  if (bSpeciesMassBalance || bNonIdealSedimentation || IsInteractingSystem()) bAutoVaryConc = false;

  if (pWind && (b2dDistMFFAnalysis || b2dDistSFFAnalysis || b2dDistSRAnalysis)) Check2dFiles(pWind);

  if (bXpContainIsotherm && bIsoConcCorrectionUsed && !bIsothermCorrectionWarned && pWind) {
    const bool two = IsTwoComponentInteractingSystem(), three = IsThreeComponentInteractingSystem(),
               four = IsQuadComponentInteractingSystem();
    const bool floated = bIsoConcCorrectionFitA || (bIsoConcCorrectionFitB && (two || three || four)) ||
                         (bIsoConcCorrectionFitC && (three || four)) || (bIsoConcCorrectionFitD && four);
    if (floated &&
        pWind->MessageBox("Floating concentration correction factors will change nominal isotherm "
                          "concentrations --> proceed?",
                          "Warning", plat::MB_YESNO) == plat::IDYES &&
        pWind->MessageBox("suppress this warning in the rest of this TALVORN session?", "Warning",
                          plat::MB_YESNO) == plat::IDYES)
      bIsothermCorrectionWarned = true;
  }

  if (bXpContainIsotherm && pWind) {
    const bool used = bIsoConcCorrectionUsed &&
                      (bIsoConcCorrectionFitA || bIsoConcCorrectionFitB || bIsoConcCorrectionFitC ||
                       bIsoConcCorrectionFitD || CtotHetACorrection != 1.0 ||
                       CtotHetBCorrection != 1.0 || CtotHetCCorrection != 1.0 ||
                       CtotHetDCorrection != 1.0);
    pWind->CheckMenuItem(CM_ISOCONCCORRECTION, used);
  }
}

void ZEZIWindow::CmFitMandS() {
  if (GetNExpAllocated() == 0) {
    bFitMandS = !bFitMandS;
  } else if (bFitMandS) {
    bFitMandS = false;
    for (int i = 1; i <= NMAXCOMPONENTS; i++)
      pfDiffCoeff[i] = SvedbergEqS20MtoD20(pfSed[i], pfDiffCoeff[i]);
  } else {
    bFitMandS = true;
    for (int i = 1; i <= NMAXCOMPONENTS; i++)
      pfDiffCoeff[i] = SvedbergEqS20D20toM(pfSed[i], pfDiffCoeff[i]);
  }
  CheckMenuItem(CM_FITMANDS, bFitMandS);
}
