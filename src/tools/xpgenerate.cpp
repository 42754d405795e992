// The experiment generator's commands, preparations and simulation conditions: one table of the
// eight kinds, the simulation configuration and experiment path, the template experiment with
// the conditions of its kind, the ITC plan, prompted concentrations and the explorer bridges.
#include "tools/xpgenerate.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "config/ioconfig.h"
#include "datafiles/isofiles.h"
#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "experiments/xpcopies.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "isotherms/isothermflags.h"
#include "kit/numberprompt.h"
#include "kit/nrutil.h"
#include "kit/screenbutton.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/ui/answers.h"
#include "platform/ui/ui.h"
#include "kit/cwinplot.h"
#include "tools/generateshell.h"
#include "tools/toolshell.h"
#include "tools/xpconcplane.h"
#include "tools/xpconcvol.h"

namespace fs = std::filesystem;

// Doubles as the sign that a generation is in progress: the commands go on only while it is
// non-null. It is a second pointer to the experiment that PrepareSimulationXp puts into
// ppAllExperiments, and iSIMTemplateXP is the slot there, counted from 1, with 0 for no template.
CExperiment* pSIMParameterTemplateXP = nullptr;
int iSIMTemplateXP = 0;
char SimSavePath[260] = "";
char SimConfigName[260] = "";
// Each holder is a one-element array whose single pointer leads to a vector indexed from 1 to
// iSIMnpoints. The extra level lets an explorer or GetSimulationConcentrations replace the vector
// while the holder stays put. The prompted values are stored in molar units, so a typed 1
// micromolar becomes 1e-6.
float** ppSIMcavecs = nullptr;
float** ppSIMcbvecs = nullptr;
float** ppSIMccvecs = nullptr;
int iSIMnpoints = 0;
// Chooses between the two ways to the concentrations in GenerateCommand: true opens an explorer,
// which hands them back later, false asks for them in prompts and finishes at once.
bool bWithGraphicConcFinish = true;
bool bloadsimulatdata = true;

int SimITCtype = 0;
// Held in molar units, while the experiment's own ITC members are micromolar. Both directions
// convert: a template value of 100 becomes 1e-4 here, and TranslateSimITCConditions multiplies by
// 1e6 on the way back.
float SimITCsyringconc = 0.0f;
float SimITCcellconc = 0.0f;
float SimITCInjVols = 0.0f;
int SimITCnInjections = 25;
// Total injected volume as a fraction of the cell volume, so it carries over to a cell of another
// size. With 0.25 and a cell of 1400 the suggested total is 350.
float SimITCtotinjfraction = 0.25f;
// Shared by the titration schemes: kSchemes tells which experiment ratio each of these stands for
// under the current SimITCtype. The same variable can therefore mean C to A in one scheme and B to
// A in another.
float SimITCmixcellratio = 0.0f, SimITCmixcellratio2 = 0.0f, SimITCmixsyringeratio = 0.0f;

namespace {

const char kRefusal[] = "first switch to binding model and set parameters";

// What a preparation changed in the window before anything was generated: the simulation
// configuration is saved first (the current configuration path moves to it and the loaded
// experiments adopt their experiment files there), into folders made for it. A generation
// that ends without writing (a Cancel, a refusal) puts the path and the names back and removes
// those folders, so the window is as it was.
struct PreparationUndo {
  // While this is false UndoPreparation returns at once, which makes a second call after a
  // finished or undone preparation harmless.
  bool armed = false;
  std::string configPath;
  std::string configDir;
  struct Name {
    // Serves as an identity. The undo compares it with the experiments still in the collection and
    // writes through the collection's pointer, so an entry whose experiment is gone matches
    // nothing.
    const CExperiment* x;
    std::string file;
    bool known;
  };
  std::vector<Name> names;
  std::vector<fs::path> madeFolders;  // in the order made
  // Set just when the flag was off before, so that the undo does not switch off mass conservation
  // the user had already chosen.
  bool massConservationSwitchedOn = false;  // an equilibrium preparation turned it on
};
PreparationUndo gUndo;

// Takes the snapshot that UndoPreparation restores, so it has to run before the configuration path
// or an experiment file name changes. It overwrites an earlier snapshot; a generation still
// waiting must be abandoned before this call, or what it changed could no longer be put back.
void ArmUndo() {
  gUndo = PreparationUndo{};
  gUndo.armed = true;
  gUndo.configPath = CurrentConfigPath;
  gUndo.configDir = CONFIGDIR;
  for (int i = 1; i <= iMaxExp && ppAllExperiments; ++i)
    if (const CExperiment* x = ppAllExperiments[i]; x && x->ExperimentFileName)
      gUndo.names.push_back({x, x->ExperimentFileName, x->bKnowExperimentFileName});
}

// Makes a folder, remembered for the undo when it did not exist before.
void MakeUndoableFolder(const fs::path& folder) {
  std::error_code ec;
  // create_directory returns false both for a folder that already exists and for a failure.
  // Neither is remembered, so the undo cannot delete a folder the user had before. It makes one
  // level at a time, which is why an outer folder is made in a call of its own.
  if (fs::create_directory(folder, ec) && gUndo.armed) gUndo.madeFolders.push_back(folder);
}

void UndoPreparation(ZEZIWindow* w) {
  if (!gUndo.armed) return;
  // The snapshot is moved out and the global one disarmed before anything is restored, so a nested
  // call finds nothing left to undo.
  PreparationUndo u = std::move(gUndo);
  gUndo = PreparationUndo{};
  if (u.massConservationSwitchedOn) bSedEqMassConservation = false;
  CurrentConfigPath = u.configPath;
  CONFIGDIR = u.configDir;
  // Walks the present slots instead of trusting the stored pointers, since experiments may have
  // been removed or moved to another slot since the snapshot was taken.
  for (const PreparationUndo::Name& n : u.names)
    for (int i = 1; i <= iMaxExp && ppAllExperiments; ++i)
      if (CExperiment* x = ppAllExperiments[i]; x == n.x && x->ExperimentFileName) {
        std::snprintf(x->ExperimentFileName, 260, "%s", n.file.c_str());
        x->bKnowExperimentFileName = n.known;
      }
  // Goes backwards so that an inner folder goes before the outer one that holds it. remove_all
  // also takes the contents, including the simulation configuration saved there, and its errors
  // are ignored because the window has been put back already.
  for (auto f = u.madeFolders.rbegin(); f != u.madeFolders.rend(); ++f) {
    std::error_code ec;
    fs::remove_all(*f, ec);
  }
  if (bConfigKnown) GenSetCaption(w, CurrentConfigPath);
}

// One row per generator kind.
struct KindRow {
  // Data for the steps that the kinds share; what differs beyond this stays in the preparation of
  // each kind. A null pointer in a row means that the step does not apply: no summary flag, no
  // request message or no placeholder file name.
  GeneratorKind kind;
  DATATYPE dataType;
  EXPERIMENTTYPE experimentType;
  const char* stem;         // name stem of the experiment file
  const char* caption;      // caption of the preparation's messages
  const char* refusal;      // refusal of an unsuitable model
  bool threeComponentOK;    // the preparation accepts three-component models
  bool* summary1;           // summary flags set by the preparation (also on refusal)
  bool* summary2;
  bool globalParameters;    // the global-parameter dialog opens first
  const char* request;      // request message before the experiment dialog (null: none)
  const char* placeholder;  // data-file name shown by the dialog of an isotherm template
  double noise;
  // In degrees Celsius; SetRT adds the absolute offset before it forms RT.
  float temperature;
};

// Rows are found by their kind and not by position, so their order is free except that Row falls
// back to the first one. Surface binding is the one row that turns down three-component models
// here; GeneratorAcceptsModel is an earlier and separate test made by the command.
const KindRow kKinds[] = {
    {GeneratorKind::ITC, TITRATION, ITC, "SimITC", "generate ITC data", kRefusal, true, nullptr,
     nullptr, false, nullptr, nullptr, 100.0, 25.0f},
    {GeneratorKind::SE, ABSORBANCE, MULTISEDEQ, "SimSE", "generate SE data",
     "not implemented for selfassociation: first switch to binding model and set parameters", true,
     nullptr, nullptr, false, nullptr, nullptr, 0.005, 4.0f},
    {GeneratorKind::SVBoundary, ABSORBANCE, SEDVELOCITY, "SimSV", "generate SV data", kRefusal,
     true, &bXpContainSVEL, nullptr, true, nullptr, nullptr, 0.005, 20.0f},
    {GeneratorKind::SVIsotherm, SWISOTHERMDATA, ISOTHERM, "SimSViso", "generate SV isotherm data",
     kRefusal, true, &bXpContainSVEL, nullptr, true,
     "please set noise, isotherm type, buffer parameters, exinction coefficients, pathlength,etc.",
     "simtemplate.isotherm", 0.05, 20.0f},
    {GeneratorKind::Anisotropy, ANISOTROPISOTHERM, ANISOTROPY, "SimAnisoiso",
     "generate anisotropy isotherm data", kRefusal, true, &bXpContainAnisotropy,
     &bXpContainSpectroscopy, true, "please set noise, signal and quenching coefficients, etc.",
     "simtemplate.faniso", 0.01, 20.0f},
    {GeneratorKind::Spectroscopy, FLUORQUENCHISOTHERM, SPECTROSCOPY, "SimSpecoiso",
     "generate spectroscopy isotherm data", kRefusal, true, &bXpContainSpectroscopy, nullptr, true,
     "please set noise, signal and quenching coefficients, etc.", "simtemplate.siso", 0.01, 20.0f},
    {GeneratorKind::SurfBind, SURFTITRATION, SURFBIND, "SimSurfBindiso",
     "generate surface binding isotherm data", kRefusal, false, &bXpContainIsotherm, nullptr, true,
     "please set noise, RU immobilized, and temperature", "template.surfiso", 1.0, 20.0f},
    {GeneratorKind::SurfComp, SURFCOMPISOTHERM, SPRSOLCOMP, "SimSurfCompiso",
     "generate surface competition isotherm data", kRefusal, true, &bXpContainIsotherm, nullptr,
     true, "please set noise, surface binding species, and temperature", "simtemplate.siso", 1.0,
     20.0f},
};

const KindRow& Row(GeneratorKind k) {
  for (const KindRow& r : kKinds)
    if (r.kind == k) return r;
  return kKinds[0];
}

int Box(ZEZIWindow* w, const std::string& text, const char* caption, unsigned type = plat::MB_OK) {
  return XPMessageBox(w, text.c_str(), caption, type);
}

bool TwoComp() { return IsTwoComponentInteractingSystem(); }
bool ThreeComp() { return IsThreeComponentInteractingSystem(); }

// The target must have room for 260 characters. A longer path is cut to 259 and the result stays
// terminated.
void CopyPath(char* to, const std::string& from) { std::snprintf(to, 260, "%s", from.c_str()); }

// Passes the number twice so that one format can use it in a folder and in the file inside it:
// with 3, "simconfig%d.talvorn/simconfig%d.talvorn" gives simconfig3.talvorn/simconfig3.talvorn. A
// format with a single %d ignores the second argument. The result has to fit in 63 characters.
std::string Fmt(const char* format, int n) {
  char b[64];
  std::snprintf(b, sizeof b, format, n, n);
  return b;
}

// Allocates the three holders where they are still null.
void AllocateHolders() {
  // The trailing parentheses set the single pointer to null, so a holder that nobody has filled
  // yet can be told from one with a vector. Existing holders are kept, together with what they
  // point to.
  if (!ppSIMcavecs) ppSIMcavecs = new float*[1]();
  if (!ppSIMcbvecs) ppSIMcbvecs = new float*[1]();
  if (!ppSIMccvecs) ppSIMccvecs = new float*[1]();
}

// The experiment dialog on the template's slot, the panel buttons not replayed (equilibrium,
// velocity and calorimetric templates). False when it was cancelled.
bool TemplateDialog(ZEZIWindow* w) {
  IsoFlagGuard silenced(bAddExperimentSILENCED, true);
  return XPCmModifyExperiment(w, iSIMTemplateXP);
}

// For the dialog of a data-less isotherm template: a one-entry data-file list holding the
// kind's placeholder name and a one-entry scan order, shown beside the experiment name and
// released when the dialog is closed. The template keeps no data sets (NFILES stays 0).
class LentFileList {
 public:
  LentFileList(CExperiment* t, const char* name) {
    // Lends nothing when the template already has a file list or a scan order. t_ then stays null
    // and the destructor leaves the experiment's own arrays alone.
    if (!t || !name || t->ppDataFileNames || t->CTIMEORDER) return;
    t_ = t;
    t->ppDataFileNames = new char*[2]();
    // Entry 1 holds the name because these lists count from 1; entry 0 exists but stays null.
    t->ppDataFileNames[1] = new char[std::strlen(name) + 1];
    std::strcpy(t->ppDataFileNames[1], name);
    t->CTIMEORDER = ivector(1, 1);
    t->CTIMEORDER[1] = 1;
  }
  // Writes to the template, so the template must still exist at this point. In RequestAndDialog
  // the object dies on return, before the caller can abandon the generation and lose the template.
  ~LentFileList() {
    if (!t_) return;
    if (t_->ppDataFileNames) delete[] t_->ppDataFileNames[1];
    delete[] t_->ppDataFileNames;
    t_->ppDataFileNames = nullptr;
    if (t_->CTIMEORDER) free_ivector(t_->CTIMEORDER, 1, 1);
    t_->CTIMEORDER = nullptr;
  }
  // A copy would release the same arrays a second time.
  LentFileList(const LentFileList&) = delete;
  LentFileList& operator=(const LentFileList&) = delete;

 private:
  CExperiment* t_ = nullptr;
};

// Asks a number; on cancel the value keeps its suggestion. False when cancelled.
bool Ask(float* v, float suggestion, const char* prompt, const char* caption, NumberPrompt row) {
  // Works on a local, so the caller's variable changes once, after the prompt. The suggestion
  // comes in by value, which allows calls such as Ask(&lo, lo, ...) where both are the same
  // variable.
  float r = suggestion;
  const bool ok = AskNumber(row, &r, suggestion, true, prompt, caption);
  *v = ok ? r : suggestion;
  return ok;
}

// Derives RT from the average temperature and has to be repeated when that changes. This is why
// the isotherm preparations call it before the experiment dialog and again after it.
void SetRT(CExperiment* t) {
  t->fRT = (t->fAverageTemperature + _ABSOLUTETEMPERATURE_) * _GASCONSTANT_;
}

// The extinction coefficients (and with `spectral` the signal-change arrays) of the nearest
// experiment below the template's slot that is not ITC, surface binding or competition.
void CopyExtinctionFromBelow(CExperiment* t, bool spectral) {
  // The spectral arrays are allocated and zeroed before the search, so they exist even when no
  // experiment below qualifies. GetSpectroscopyIsoxpSimulationPrepared relies on this when it
  // writes to pSpectralChanges.
  if (spectral) {
    auto zeroed = [](float*& v) {
      if (!v) v = vector(1, NMAXSpectralChanges);
      for (int i = 1; i <= NMAXSpectralChanges; ++i) v[i] = 0.0f;
    };
    auto izeroed = [](int*& v) {
      if (!v) v = ivector(1, NMAXSpectralChanges);
      for (int i = 1; i <= NMAXSpectralChanges; ++i) v[i] = 0;
    };
    zeroed(t->pSpectralChanges);
    izeroed(t->piFitSpectralChanges);
    zeroed(t->LocalAnisotropySpecies);
    izeroed(t->pFitLocalAnisotropySpecies);
  }
  if (iSIMTemplateXP < 2) return;
  int s = iSIMTemplateXP - 1;
  // Walks down over empty slots as well as the excluded types. With the template in slot 4, an ITC
  // experiment in slot 3 and a velocity experiment in slot 2, the coefficients come from slot 2.
  while (s >= 1 && (!ppAllExperiments[s] || ppAllExperiments[s]->ExperimentType == ITC ||
                    ppAllExperiments[s]->ExperimentType == SURFBIND ||
                    ppAllExperiments[s]->ExperimentType == SPRSOLCOMP))
    --s;
  if (s < 1) return;
  const CExperiment* from = ppAllExperiments[s];
  t->xExtinctionCoeffA = from->xExtinctionCoeffA;
  t->xExtinctionCoeffB = from->xExtinctionCoeffB;
  t->xExtinctionCoeffC = from->xExtinctionCoeffC;
  if (!spectral) return;
  // A source without one of these arrays leaves zeros in the template. The fit flags are not
  // copied and stay 0, so the values are taken over but not marked for fitting.
  for (int i = 1; i <= NMAXSpectralChanges; ++i) {
    if (from->pSpectralChanges) t->pSpectralChanges[i] = from->pSpectralChanges[i];
    if (from->LocalAnisotropySpecies) t->LocalAnisotropySpecies[i] = from->LocalAnisotropySpecies[i];
  }
}

// Abandons a preparation that cannot go on or was cancelled: nothing is written under an
// unchosen path, and the window is put back as it was; a refusal of its own after the dialogs
// wrote is put back by the command as after a Cancel (the values typed were for the set not made).
void Abandon(ZEZIWindow* w) {
  AbandonGeneration(w);
  plat::NoteAbandoned();
}

// The common steps of every preparation up to the template: model check, summary flags, global
// parameters, simulation configuration, save dialog, template. False when no template was made.
bool PrepareCommon(ZEZIWindow* w, const KindRow& k) {
  // Later steps depend on this order. The model is tested before a dialog opens, the paths are
  // prepared before the template exists so that the template is not among the names in the undo
  // snapshot, and the values of the row are written last, on a fresh experiment that the calling
  // preparation then refines.
  const bool accepted = TwoComp() || (k.threeComponentOK && ThreeComp());
  if (!accepted) {
    if (k.summary1) *k.summary1 = true;
    if (k.summary2) *k.summary2 = true;
    Box(w, k.refusal, k.caption);
    return false;
  }
  if (k.summary1) *k.summary1 = true;
  if (k.summary2) *k.summary2 = true;
  // Cancel in the global parameters that open first ends the generation before anything is made.
  if (k.globalParameters && !ToolsOpenGlobalParameters(w)) return false;
  // A generation still waiting in an explorer ends first, putting back what it changed, so that
  // this one puts back the window as it was before either.
  if (pSIMParameterTemplateXP) AbandonGeneration(w);
  // Ended here (the save dialog cancelled, a folder or a slot refused): the global parameters
  // the dialog above took go back with the rest.
  const auto ended = [w] {
    // Works at each exit below: if the snapshot was not yet taken the undo does nothing, otherwise
    // it puts back the path, the file names and the folders.
    UndoPreparation(w);
    plat::NoteAbandoned();
    return false;
  };
  // Stays empty when PrepareConfigPaths could not make its folder, which is how the failure shows
  // in the test below.
  char path[260] = "";
  PrepareConfigPaths(w, SimConfigName, path, k.stem, k.caption);
  if (!path[0] || !GenSuggestASavePath(w, path, 260, k.caption, "xp")) return ended();
  CopyPath(SimSavePath, path);
  // Returns nothing; a missing free slot shows as a null template afterwards.
  PrepareSimulationXp();
  CExperiment* t = pSIMParameterTemplateXP;
  if (!t) return ended();
  t->DataType = k.dataType;
  t->ExperimentType = k.experimentType;
  t->ExperimentalNoise = k.noise;
  t->fAverageTemperature = k.temperature;
  t->bBufferStandardConditionsWarned = true;
  return true;
}

// The request message and the experiment dialog of an isotherm template. False when the
// dialog was cancelled.
bool RequestAndDialog(ZEZIWindow* w, const KindRow& k) {
  if (k.request) Box(w, k.request, k.caption);
  // Lives until the function returns, so the dialog sees a file name and a scan order, and both
  // are gone before the caller looks at the result.
  LentFileList lent(pSIMParameterTemplateXP, k.placeholder);
  return XPCmModifyExperiment(w, iSIMTemplateXP);
}

// Asks for the calibration isotherm of a surface-competition template (beside SimSavePath
// with the extension "siso") and stores it as the calibration of scan 1. False when cancelled
// or unreadable.
bool ReadCalibration(ZEZIWindow* w, CExperiment* t) {
  const KindRow& k = Row(GeneratorKind::SurfComp);
  char calpath[260];
  // The suggestion is the experiment path with another extension: SimSurfCompiso_1.xp suggests
  // SimSurfCompiso_1.siso in the same folder.
  CopyPath(calpath, fs::path(SimSavePath).replace_extension(".siso").string());
  Box(w, "enter filename of calibration surface isotherm raw isotherm txt file", k.caption);
  if (!GenSuggestASavePath(w, calpath, 260, k.caption, "xp")) return false;
  IsothermFileData d;
  const IsoGridSettings grid{};
  std::vector<float> conc, sig;
  // Two file forms are accepted. A surface competition file carries its own calibration points,
  // which are taken as they are. In a plain isotherm file the B concentrations and signals serve
  // as calibration, with the concentration scaled by 1e6, so that 5e-6 is stored as 5.
  if (IsSPRSurfCompIsothermFile(calpath)) {
    if (LoadSPRSurfCompIsothermFile(calpath, d, grid))
      for (int i = 1; i <= d.calibNDAT; ++i) {
        conc.push_back(d.CalibAnalyteConc[i]);
        sig.push_back(d.CalibSignal[i]);
      }
  } else if (LoadIsothermFile(calpath, d, grid)) {
    for (int i = 1; i <= d.n; ++i) {
      conc.push_back(d.CB[i] * 1e6f);
      sig.push_back(d.Signal[i]);
    }
  }
  // Catches a file that did not load as well as one that loaded without points. The template has
  // not been touched so far, so a refusal leaves its earlier calibration in place.
  if (conc.empty()) {
    XPReportRefusedFile(w, calpath);
    return false;
  }
  // A template without data has NFILES 0, yet the calibration needs a place for scan 1, so at
  // least one entry is made.
  const int nscan = t->NFILES > 1 ? t->NFILES : 1;
  if (!t->CalibNDAT) {
    t->CalibNDAT = ivector(1, nscan);
    for (int f = 1; f <= nscan; ++f) t->CalibNDAT[f] = 0;
  }
  if (!t->ppCalibAnalyteConc) t->ppCalibAnalyteConc = new float*[nscan + 1]();
  if (!t->ppCalibSignal) t->ppCalibSignal = new float*[nscan + 1]();
  // The old vectors must be released with the old count, so this has to come before CalibNDAT[1]
  // takes the new one.
  if (t->ppCalibAnalyteConc[1]) free_vector(t->ppCalibAnalyteConc[1], 1, t->CalibNDAT[1]);
  if (t->ppCalibSignal[1]) free_vector(t->ppCalibSignal[1], 1, t->CalibNDAT[1]);
  const int nc = static_cast<int>(conc.size());
  t->CalibNDAT[1] = nc;
  t->ppCalibAnalyteConc[1] = vector(1, nc);
  t->ppCalibSignal[1] = vector(1, nc);
  for (int i = 1; i <= nc; ++i) {
    // The collected values count from 0 and the experiment's vectors from 1, hence the shift.
    t->ppCalibAnalyteConc[1][i] = conc[i - 1];
    t->ppCalibSignal[1][i] = sig[i - 1];
  }
  t->xExtinctionCoeffA = t->xExtinctionCoeffB = t->xExtinctionCoeffC = 1e6f;
  return true;
}

// Arms an explorer to hand its trajectory back through the given holders.
void ArmExplorer(CXConcPlaneIsotherm* p, int* pnpoints, float** ppA, float** ppB, float** ppC) {
  // This flag is what the follow-up functions test when an explorer closes. Without it the
  // explorer counts as one opened just for viewing, and neither a simulation nor an undo is
  // started. Holders passed as null leave the explorer's own pointers unchanged.
  p->bISOPWaitingForReturn = true;
  if (pnpoints) p->pnReturnIsothermN = pnpoints;
  if (ppA) p->ppReturnIsothermcA = ppA;
  if (ppB) p->ppReturnIsothermcB = ppB;
  if (ppC) p->ppReturnIsothermcC = ppC;
}

constexpr double kTwoR = 1.662902e8;  // 2 × gas constant (erg/mol/K)

// The radial grid of a synthetic equilibrium or velocity run from m − 0.01 in steps of dr.
void LayGrid(CExperiment* t, int npoints, float start, float dr) {
  // Each radius is computed from its index and not by adding dr repeatedly, so rounding does not
  // pile up along the scan. The second bound keeps the writes inside the scan if it holds fewer
  // points than asked for.
  for (int f = 1; f <= t->NFILES; ++f)
    for (int i = 1; i <= npoints && i <= t->NDAT[f]; ++i)
      t->ppRData[f][i] = start + static_cast<float>(i - 1) * dr;
}

// Fills the part of a scan header that does not depend on the run. Temperature, rotor speed and
// the times are left to the caller, who must set them for each scan.
void SyntheticHeader(XLAPARAMETER& h, int npoints) {
  std::snprintf(h.commentline, sizeof h.commentline, "%s", "synthetic");
  h.ScanType = 'R';
  h.cell = 1;
  h.Wavelength = 100.0f;
  h.nAverages = 1;
  h.nPoints = npoints;
  h.couldreadftime = 0;
}

// Called after the experiment dialog, so that a meniscus or bottom changed there is used. The
// limits have to be set before the last two calls, which turn them into point indices. For a
// meniscus of 6.7 the left fit limit is 6.71 and the meniscus may move between 6.69 and 6.71.
void FinishScanTemplate(CExperiment* t, float rightLimit) {
  t->MAXMENISCUS = t->Meniscus + 0.01f;
  t->MINMENISCUS = t->Meniscus - 0.01f;
  t->MAXBOTTOM = t->Bottom + 0.01f;
  t->MINBOTTOM = t->Bottom - 0.01f;
  t->FitLeftLim = t->Meniscus + 0.01f;
  t->FitRightLim = rightLimit;
  t->MakeCommonData();
  t->SetFitLeftLimIndices();
  t->SetFitRightLimIndices();
}

bool MakeEquilibriumScans(CExperiment* t, int nscans, float m, float b, const float* speeds,
                          const float* temperatures) {
  // The grid reaches 0.01 cm beyond both ends in steps of 0.001 cm. For 6.7 to 7.2 cm that is a
  // span of 0.52 cm, so 520 intervals and 521 points. The added 1e-3 keeps the last point when the
  // product lands just below a whole number.
  const int npoints = static_cast<int>(std::floor(((b + 0.01) - (m - 0.01)) * 1000.0 + 1e-3)) + 1;
  t->Meniscus = m;
  t->Bottom = b;
  if (nscans < 1 || npoints < 2 || !t->CreateDummyDataStructures(nscans, npoints, nullptr, nullptr, nullptr))
    return false;
  LayGrid(t, npoints, m - 0.01f, 0.001f);
  // speeds and temperatures are read from index 1, like the scans, so the arrays passed in need
  // nscans + 1 entries. Without temperatures the scans get 4 degrees.
  for (int f = 1; f <= nscans; ++f) {
    XLAPARAMETER& h = t->pAllParams[f];
    SyntheticHeader(h, npoints);
    h.Temperature = temperatures ? temperatures[f] : 4.0f;
    h.Omega = speeds[f];
    h.ElapsedSeconds = h.RealTime = 100000.0;
    // Converts rpm to radians per second. The integral of omega squared then treats the rotor as
    // running at full speed for the whole 100000 s: 10000 rpm is about 1047 rad/s and gives about
    // 1.1e11.
    const double w = speeds[f] * 2.0 * _PI_ / 60.0;
    h.OmegaSquareT = w * w * 100000.0;
  }
  return true;
}

}  // namespace

// ---- kinds and commands ----

bool GeneratorAcceptsModel(GeneratorKind kind) {
  // Of the three-component models just the two heterogeneous A, B, C kinds named here are
  // accepted, and those for ITC and equilibrium alone; ITC also takes the four-component model.
  // The remaining kinds need a two-component model.
  const bool triple = bHetABCTriple || bHetABC_comp;
  switch (kind) {
    case GeneratorKind::ITC:
      return TwoComp() || (ThreeComp() && triple) || (IsQuadComponentInteractingSystem() && bQuadABCD);
    case GeneratorKind::SE:
      return TwoComp() || (ThreeComp() && triple);
    default:
      return TwoComp();
  }
}

// Runs the preparation of the kind, then gets the concentrations in one of two ways. With an
// explorer this function returns while the generation is still open, and a follow-up function
// finishes or abandons it later. With prompts it is finished here before returning.
void GenerateCommand(ZEZIWindow* pWind, GeneratorKind kind) {
  if (!GeneratorAcceptsModel(kind)) return;
  switch (kind) {
    case GeneratorKind::ITC: GetITCxpSimulationPrepared(pWind); break;
    case GeneratorKind::SE: GetSESimulationPrepared(pWind); break;
    case GeneratorKind::SVBoundary: GetSVSimulationPrepared(pWind); break;
    case GeneratorKind::SVIsotherm: GetSVIsothermSimulationPrepared(pWind); break;
    case GeneratorKind::Anisotropy: GetAnisoIsoxpSimulationPrepared(pWind); break;
    case GeneratorKind::Spectroscopy: GetSpectroscopyIsoxpSimulationPrepared(pWind); break;
    case GeneratorKind::SurfBind: GetSurfBindIsoxpSimulationPrepared(pWind); break;
    case GeneratorKind::SurfComp: GetSurfCompIsoxpSimulationPrepared(pWind); break;
  }
  // A cancelled or refused preparation leaves no template: nothing more to do.
  if (!pSIMParameterTemplateXP) return;
  if (bWithGraphicConcFinish && (TwoComp() || ThreeComp())) {
    AllocateHolders();
    // The explorer for a titration works from the SimITC variables, so they are filled from the
    // template first. False means that one of the volume or count prompts was cancelled.
    if (kind == GeneratorKind::ITC && !SetSimITCConditionsFromTemplate(pSIMParameterTemplateXP))
      return Abandon(pWind);
    const int shown =
        TwoComp() ? SetupGraphic2compIsothermConcs(pWind, pSIMParameterTemplateXP, &iSIMnpoints,
                                                   ppSIMcavecs, ppSIMcbvecs, ppSIMccvecs)
                  : SetupGraphic3compIsothermConcs(pWind, pSIMParameterTemplateXP, &iSIMnpoints,
                                                   ppSIMcavecs, ppSIMcbvecs, ppSIMccvecs);
    // An explorer that could not be shown cannot hand anything back: the generation ends.
    if (!shown) {
      // Zero directs the follow-up to the main concentration plane and not to the planes kept for
      // each experiment. The follow-up then abandons the generation, as the explorer was armed,
      // and deletes the explorer.
      ConcPlaneSimulateXPNumber = 0;
      if (TwoComp())
        CXConcPlaneIsothermFollowUp(pWind, false);
      else
        CXConcVolumeIsothermFollowUp(pWind, false);
    }
    return;
  }
  if (!GetSimulationConcentrations(pWind)) return Abandon(pWind);
  FinishSimulation(pWind);
}

// ---- template and paths ----

void AbandonGeneration(ZEZIWindow* pWind) {
  // The two parts are independent, because a preparation can have changed the paths before a
  // template exists. With neither a template nor an armed snapshot nothing happens, so it can be
  // called without checking first.
  if (pSIMParameterTemplateXP) FinishWithoutSimulations(pWind);
  UndoPreparation(pWind);
}

// Closes the snapshot at the end of a generation. When the result is kept the snapshot is dropped,
// so the new configuration path and folders stay; otherwise everything recorded is put back.
void EndPreparation(ZEZIWindow* pWind, bool kept) {
  if (kept)
    gUndo = PreparationUndo{};
  else
    UndoPreparation(pWind);
}

void GeneratorExperimentLeaving(const CExperiment* x) {
  if (!x) return;
  // x is compared here but not read. Dropping its entry matters because a later experiment could
  // be allocated at the same address and would then be given the old file name by the undo.
  if (x != pSIMParameterTemplateXP) {
    // Its name is no longer ours to put back (its address may serve another experiment).
    std::erase_if(gUndo.names, [x](const PreparationUndo::Name& n) { return n.x == x; });
    return;
  }
  // The template leaves with the collection (a configuration read, the experiment removed): the
  // generation is over. The explorer waiting for its trajectory no longer hands one back, and
  // nothing of the preparation is put back over what replaced it.
  pSIMParameterTemplateXP = nullptr;
  iSIMTemplateXP = 0;
  gUndo = PreparationUndo{};
  // An explorer may be waiting in one of three places: the main plane, the main volume or a plane
  // of an experiment. Clearing the flag in each makes the later follow-up close it without
  // simulating or undoing.
  if (pMainConcPlaneIsotherm) pMainConcPlaneIsotherm->bISOPWaitingForReturn = false;
  if (pMainConcVolumeIsotherm) pMainConcVolumeIsotherm->bISOPWaitingForReturn = false;
  for (int i = 1; i <= iMaxExp && ppAllConcPlanes; ++i)
    if (ppAllConcPlanes[i]) ppAllConcPlanes[i]->bISOPWaitingForReturn = false;
}

void PrepareSimulationXp() {
  // A generation still waiting in an explorer is abandoned first: its template must not stay
  // in the collection as an experiment without data.
  if (pSIMParameterTemplateXP) AbandonGeneration(nullptr);
  // Takes the lowest free slot, counted from 1. If there is none, the function returns after the
  // message without creating a template, so callers have to test pSIMParameterTemplateXP.
  int slot = 0;
  for (int i = 1; i <= iMaxExp && ppAllExperiments; ++i)
    if (!ppAllExperiments[i]) {
      slot = i;
      break;
    }
  if (slot == 0) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "no free experiment slot for the simulation template (at most %d experiments) - "
                  "remove an experiment first",
                  iMaxExp);
    XPMessageBox(nullptr, text, "generate experiment", plat::MB_OK);
    return;
  }
  // The experiment goes into the collection at once and is a regular member of it from here on,
  // which is why an abandoned generation must take it out again.
  auto* t = new CExperiment();
  pSIMParameterTemplateXP = t;
  ppAllExperiments[slot] = t;
  t->iExperimentNumber = slot;
  iSIMTemplateXP = slot;
}

void PrepareConfigPaths(ZEZIWindow* pWind, char* transfersimconfigname, char* transfersavepath,
                        const char* transfername, const char* caption) {
  // Comes before everything else because the code below may change the configuration path and make
  // folders. On failure transfersavepath is left as it was, so callers pass an empty string and
  // test it afterwards.
  ArmUndo();
  std::string config;
  auto firstFree = [](const std::string& base) {
    // Ends at the first number whose file does not exist: with simconfig1 and simconfig2 present
    // it returns the path for 3. The test looks at the file and not its folder, so a folder left
    // without its configuration is used again.
    for (int n = 1;; ++n) {
      const std::string p = base + Fmt("simconfig%d.talvorn/simconfig%d.talvorn", n);
      if (!fs::exists(p)) return p;
    }
  };
  // A current configuration with "simconfig" somewhere in its path is taken to be a simulation
  // configuration and used again. Nothing is saved and no folder is made then, so further
  // experiments gather beside the earlier ones.
  if (bConfigKnown && CurrentConfigPath.find("simconfig") != std::string::npos) {
    config = CurrentConfigPath;
  } else {
    std::string base;
    if (bConfigKnown) {
      // The simulation goes into a folder named after the configuration without its extension: for
      // /work/a.talvorn it is /work/a/, and the new configuration is
      // /work/a/simconfig1.talvorn/simconfig1.talvorn.
      const fs::path folder = fs::path(CurrentConfigPath).replace_extension();
      MakeUndoableFolder(folder);  // an existing folder is fine, a failure shows below
      base = folder.string() + "/";
    } else {
      base = ToolsWorkFolder();
      if (!base.empty() && base.back() != '/') base += '/';
    }
    config = firstFree(base);
    MakeUndoableFolder(fs::path(config).parent_path());
    // Asks whether the folder is there, not whether it was just made, since an existing one serves
    // as well.
    if (!fs::is_directory(fs::path(config).parent_path())) {
      Box(pWind,
          plat::FileFailureText("could not create new config directory", fs::path(config).parent_path().string(),
                                plat::FileAccess::MakeFolder),
          caption);
      return;
    }
    // Set before the deep save; both the path and the file names that the save changes are covered
    // by the snapshot taken at the top.
    CurrentConfigPath = config;
    GenDeepSaveConfig(pWind, config.c_str());
  }
  CopyPath(transfersimconfigname, config);
  const std::string folder = fs::path(config).parent_path().string() + "/";
  // Finds the first free experiment name beside the configuration, such as SimSE_1.xp and, once
  // that exists, SimSE_2.xp. This is a suggestion that the save dialog may still change.
  for (int m = 1;; ++m) {
    char name[300];
    std::snprintf(name, sizeof name, "%s%s_%d.xp", folder.c_str(), transfername, m);
    if (!fs::exists(name)) {
      CopyPath(transfersavepath, name);
      break;
    }
  }
}

// ---- preparations ----

void GetSurfBindIsoxpSimulationPrepared(ZEZIWindow* pWind) {
  const KindRow& k = Row(GeneratorKind::SurfBind);
  if (!PrepareCommon(pWind, k)) return;
  CExperiment* t = pSIMParameterTemplateXP;
  t->Meniscus = t->Bottom = t->xBaseline = 0.0f;
  t->Pathlength = 1.0f;
  t->xExtinctionCoeffA = 100.0f;  // RU immobilized; the dialog keeps an edit of it here
  t->xExtinctionCoeffB = 1.0f;
  SetRT(t);
  // With standard parameters the dialog is skipped and the values above stand, together with the
  // noise and temperature from the table. Otherwise RT is formed again, since the temperature may
  // have been edited.
  if (!bXPSimStandardParams) {
    if (!RequestAndDialog(pWind, k)) return Abandon(pWind);
    SetRT(t);
  }
}

void GetSurfCompIsoxpSimulationPrepared(ZEZIWindow* pWind) {
  const KindRow& k = Row(GeneratorKind::SurfComp);
  if (!PrepareCommon(pWind, k)) return;
  CExperiment* t = pSIMParameterTemplateXP;
  t->Meniscus = t->Bottom = t->xBaseline = 0.0f;
  t->Pathlength = 1.0f;
  SetRT(t);
  int n = 1;
  if (!AskCount(NumberPrompt::SurfaceBindingSpecies, &n, 1, "surface binding species: A(=1), B(=2), C(=3)?",
                "simulate surface competition isotherm xp"))
    return Abandon(pWind);
  // Exactly one flag is true for an answer of 1, 2 or 3; an answer of 2 makes B the species that
  // binds to the surface.
  t->SurfCompBindFreeA = n == 1;
  t->SurfCompBindFreeB = n == 2;
  t->SurfCompBindFreeC = n == 3;
  if (!bXPSimStandardParams) {
    if (!RequestAndDialog(pWind, k)) return Abandon(pWind);
    SetRT(t);
  }
  // The calibration isotherm; without it no competition data can be written.
  if (!ReadCalibration(pWind, t)) Abandon(pWind);
}

void GetSVIsothermSimulationPrepared(ZEZIWindow* pWind) {
  const KindRow& k = Row(GeneratorKind::SVIsotherm);
  if (!PrepareCommon(pWind, k)) return;
  CExperiment* t = pSIMParameterTemplateXP;
  t->Meniscus = t->Bottom = 0.0f;
  t->fBufferDensity = 1.005f;
  t->fBufferViscosity = 0.00102f;
  // Kept as the quotient of the buffer viscosity and the standard viscosity, so the two numbers
  // must be changed together.
  t->fBufferRelativeViscosity = 0.00102f / STANDARDVISCOSITY;
  t->VBAR = 0.73f;
  t->Pathlength = 1.2f;
  CopyExtinctionFromBelow(t, false);
  SetRT(t);
  if (!RequestAndDialog(pWind, k)) return Abandon(pWind);
  SetRT(t);
}

void GetAnisoIsoxpSimulationPrepared(ZEZIWindow* pWind) {
  const KindRow& k = Row(GeneratorKind::Anisotropy);
  if (!PrepareCommon(pWind, k)) return;
  CExperiment* t = pSIMParameterTemplateXP;
  t->bAnisotropyIsothermAveraging = true;
  t->bLocalAnisotropySpecies = false;
  t->Meniscus = t->Bottom = 0.0f;
  t->Pathlength = 1.0f;
  // The true argument also creates the signal-change arrays, zeroed or filled from an earlier
  // experiment, before the dialog shows them.
  CopyExtinctionFromBelow(t, true);
  SetRT(t);
  if (!RequestAndDialog(pWind, k)) return Abandon(pWind);
  SetRT(t);
}

void GetSpectroscopyIsoxpSimulationPrepared(ZEZIWindow* pWind) {
  const KindRow& k = Row(GeneratorKind::Spectroscopy);
  if (!PrepareCommon(pWind, k)) return;
  CExperiment* t = pSIMParameterTemplateXP;
  t->bAnisotropyIsothermAveraging = false;
  t->bNormalizeSpectroscopyData = true;
  t->bNoIsothermAveragingForSpectroscopy = true;
  t->bLocalAnisotropySpecies = true;
  t->Meniscus = t->Bottom = 0.0f;
  t->Pathlength = 1.0f;
  CopyExtinctionFromBelow(t, true);
  // In slot 1 there is no experiment below to copy from, so a usable signal is set up here: A gets
  // 1e6, B gives none, and the first spectral change is half of A's value, 5e5.
  if (iSIMTemplateXP == 1) {
    t->xExtinctionCoeffA = 1e6f;
    t->xExtinctionCoeffB = 0.0f;
    t->pSpectralChanges[1] = 0.5f * t->xExtinctionCoeffA;
  }
  SetRT(t);
  if (!RequestAndDialog(pWind, k)) return Abandon(pWind);
  SetRT(t);
}

void GetITCxpSimulationPrepared(ZEZIWindow* pWind) {
  const KindRow& k = Row(GeneratorKind::ITC);
  if (!PrepareCommon(pWind, k)) return;
  CExperiment* t = pSIMParameterTemplateXP;
  // The titration starts from 100 micromolar A in the syringe into 10 micromolar B in a cell of
  // 1400 microlitres. The dialog may change this, and SetSimITCConditionsFromTemplate reads the
  // result later.
  t->ITCsyringconc = 100.0f;
  t->ITCsyingeconcIniRef = t->ITCsyringconc;
  t->ITCInicellconc = 10.0f;
  t->ITCcellvolume = 1400.0f;
  t->bITCTitrateAintoB = true;
  t->bIsActive = true;
  t->blocalAutoVaryBaseline = true;
  if (!TemplateDialog(pWind)) Abandon(pWind);
}

// Picks three speeds from the equilibrium law, where the concentration ratio between bottom and
// meniscus is exp(M·buoyancy·ω²·(b² − m²) / 2RT). The first gives the heaviest species a ratio of
// 7, the second gives the lightest a ratio of 10, and the third nearly clears the lightest from
// the meniscus. The bottom must lie beyond the meniscus, and density times vbar must be below 1,
// or the roots and quotients have no meaning.
SESpeeds SESimulationSpeeds(float mmin, float mmax, float meniscus, float bottom,
                            float temperature, float density, float vbar) {
  SESpeeds s{};
  const double T = temperature + 273.15, m = meniscus, b = bottom;
  const double buoy = 1.0 - static_cast<double>(density) * vbar;
  const double alpha = T * kTwoR / (buoy * (b * b - m * m));
  // Solves the law for ω, converts to rpm and rounds down to whole hundreds. With masses of 50000
  // and 100000, 6.7 to 7.2 cm, 4 degrees, density 1.005 and vbar 0.73, the first speed is about
  // 6647, so 6600, and the second about 10225, so 10200.
  auto speed = [&](double lnratio, double mass) {
    return static_cast<float>(std::floor(std::sqrt(lnratio * alpha / mass) * 60.0 / (200.0 * _PI_)) * 100.0);
  };
  s.rpm[1] = speed(std::log(7.0), mmax);
  s.rpm[2] = speed(std::log(10.0), mmin);
  s.rpm[3] = 0.0f;
  // Tries whole thousands up to 60000 and stops at the first that fits. For a lightest mass of
  // 50000 under the conditions above, 17000 rpm leaves about 1.1 % at the meniscus and 18000 rpm
  // about 0.6 %, so 18000 is taken. If none fits the third speed stays 0.
  for (int k = 1; k <= 60; ++k) {
    const double rpm = 1000.0 * k, w = rpm * 2.0 * _PI_ / 60.0;
    const double K = buoy * w * w / (T * kTwoR);
    // The mean concentration over the solution column, weighted by r², against which the meniscus
    // value is compared. The 49 is a reference radius of 7 cm squared; it cancels in the quotient
    // and just keeps the exponents small.
    const double A = (std::exp(K * mmin * (b * b - 49.0)) - std::exp(K * mmin * (m * m - 49.0))) /
                     (2.0 * K * mmin) * 2.0 / (b * b - m * m);
    if (std::exp(K * mmin * (m * m - 49.0)) / A <= 0.01) {
      s.rpm[3] = static_cast<float>(rpm);
      break;
    }
  }
  return s;
}

void GetSESimulationPrepared(ZEZIWindow* pWind) {
  const KindRow& k = Row(GeneratorKind::SE);
  if (!PrepareCommon(pWind, k)) return;
  CExperiment* t = pSIMParameterTemplateXP;
  // Equilibrium data are simulated with mass conservation; the analysis the generated experiment
  // joins fits with it from then on, which the user is told once the template is accepted.
  const bool switchedOn = !bSedEqMassConservation;
  // Set before the prompts, so each cancelled exit below has to go through Abandon, which switches
  // it off again if this call had switched it on.
  bSedEqMassConservation = true;
  if (switchedOn && gUndo.armed) gUndo.massConservationSwitchedOn = true;
  const char* cap = "simulate SE xp";
  int nspeeds = 3;
  float m = 6.7f;
  const float b = 7.2f, T = 4.0f, rho = 1.005f, v = 0.73f;
  if (!bXPSimStandardParams) {
    if (!AskCount(NumberPrompt::SimulatedRotorSpeeds, &nspeeds, 3, "number of rotor speeds:", cap))
      return Abandon(pWind);
    Box(pWind,
        "for predicting meniscus position, consider in 12 mm centerpieces\n130 ul -> ~6.8 cm\n"
        "170 ul -> ~6.65 cm\n200 ul -> ~6.55",
        "CALCULATE MINIMUM TIME TO EQ");
    if (!Ask(&m, 6.7f, "meniscus (cm)", cap, NumberPrompt::Meniscus)) return Abandon(pWind);
    // The count sizes the array of speeds and the scans, so it is checked before either is made.
    // Writing the meniscus test as a negated range also turns away a value that is not a number.
    if (nspeeds < 1 || nspeeds > 100 || !(m > 0.0f && m < b)) {
      Box(pWind, "the number of rotor speeds must be 1 to 100 and the meniscus below the bottom", cap);
      return Abandon(pWind);
    }
  }
  // Starting values for the mass range: from A alone up to the sum of the components. With
  // standard parameters and two components they are refined below by the smaller of the two masses
  // and the largest complex.
  float mmin = AssocMassA, mmax = AssocMassA;
  if (TwoComp()) mmax = AssocMassA + AssocMassB;
  if (ThreeComp()) mmax = AssocMassA + AssocMassB + AssocMassC;
  // One entry more than the scans, because speeds are counted from 1 and entry 0 is unused.
  std::vector<float> speeds(nspeeds + 1, 0.0f);
  if (bXPSimStandardParams) {
    if (TwoComp()) {
      mmin = AssocMassB < AssocMassA ? AssocMassB : AssocMassA;
      // A temporary explorer that is not shown; it serves to find the largest complex mass of the
      // model. If it reports none, the sum of both masses remains the upper end.
      CXConcPlaneIsotherm probe;
      probe.AddXpTemplate(t);
      probe.bPiggyBackSpeciesSignalsToMass = true;
      float a[2] = {0.0f, -6.0f}, bb[2] = {0.0f, -6.0f};
      probe.SpeciesRelativeSignals(t, 1, a, bb, true);
      if (probe.largestcomplexmass > 0.0f) mmax = probe.largestcomplexmass;
    } else if (!Ask(&mmin, mmin, "min Mw of interest:", cap, NumberPrompt::MolarMass) ||
               !Ask(&mmax, mmax, "max Mw of interest:", cap, NumberPrompt::MolarMass)) {
      return Abandon(pWind);
    }
    const SESpeeds s = SESimulationSpeeds(mmin, mmax, m, b, T, rho, v);
    for (int f = 1; f <= 3; ++f) speeds[f] = s.rpm[f];
  } else {
    // Each accepted speed becomes the suggestion for the next, starting at 10000, so a series of
    // rising speeds needs small edits.
    float previous = 10000.0f;
    for (int f = 1; f <= nspeeds; ++f) {
      char prompt[40];
      std::snprintf(prompt, sizeof prompt, "rotor speed #%d:", f);
      if (!Ask(&speeds[f], previous, prompt, cap, NumberPrompt::RotorSpeed)) return Abandon(pWind);
      previous = speeds[f];
    }
  }
  if (!MakeEquilibriumScans(t, nspeeds, m, b, speeds.data(), nullptr)) {
    Box(pWind, "could not make the scans of the simulation", cap);
    return Abandon(pWind);
  }
  t->bCorrectRotorStretchTI = t->blocalAutoVaryBaseline = false;
  t->blocalFitRINoise = t->blocalFitTimeIndepNoise = false;
  t->xBaseline = 0.0f;
  t->ExperimentalNoise = 0.005;
  if (!TemplateDialog(pWind)) return Abandon(pWind);
  // Uses the bottom as the dialog left it. With 7.2 cm the right fit limit is 7.14 cm, which keeps
  // the steep region near the bottom out of the fit.
  FinishScanTemplate(t, t->Bottom - 0.06f);
  if (switchedOn)
    Box(pWind,
        "Mass conservation is now on in this analysis: the equilibrium data are generated with it, "
        "and its fits use it from now on (the box \"Mass Conservation\" of the model's global parameters).",
        cap);
}

void GetSVSimulationPrepared(ZEZIWindow* pWind) {
  const KindRow& k = Row(GeneratorKind::SVBoundary);
  if (!PrepareCommon(pWind, k)) return;
  CExperiment* t = pSIMParameterTemplateXP;
  const char* cap = "simulate SV xp";
  float hours = 5.0f, m = 6.1f, rpm = 50000.0f, dr = 0.002f;
  int nscans = 50;
  const float b = 7.2f;
  // The run length is asked even with standard parameters; the four questions below it are left
  // out then and their defaults stand.
  if (!Ask(&hours, 5.0f, "run length (h)", cap, NumberPrompt::SimulatedRunLength)) return Abandon(pWind);
  if (!bXPSimStandardParams) {
    if (!AskCount(NumberPrompt::SimulatedScans, &nscans, 50, "number of scans:", cap)) return Abandon(pWind);
    if (!Ask(&m, 6.1f, "meniscus (cm)", cap, NumberPrompt::Meniscus) ||
        !Ask(&rpm, 50000.0f, "rotor speed (rpm)", cap, NumberPrompt::RotorSpeed) ||
        !Ask(&dr, 0.002f, "radial data interval", cap, NumberPrompt::RadialInterval))
      return Abandon(pWind);
  }
  // The small allowance keeps the last point that rounding of the typed values would drop.
  const double npd = std::floor(((b + 0.01) - (m - 0.01)) / dr + 1e-3) + 1.0;
  // The point count is still a floating-point number here, so an enormous value from a tiny
  // interval is refused before the conversion to int. The negated comparisons also refuse values
  // that are not numbers. With the defaults the span is 1.12 cm in steps of 0.002 cm, which gives
  // 561 points.
  if (nscans < 1 || !(hours > 0.0f) || !(rpm > 0.0f) || !(dr > 0.0f) || !(m < b) || npd < 2.0 ||
      npd > 1e6) {
    Box(pWind, "run length, scans, rotor speed and radial interval must be positive, the meniscus below 7.2 cm",
        cap);
    return Abandon(pWind);
  }
  const int npoints = static_cast<int>(npd);
  t->Meniscus = m;
  t->Bottom = b;
  if (!t->CreateDummyDataStructures(nscans, npoints, nullptr, nullptr, nullptr)) {
    Box(pWind, "could not make the scans of the simulation", cap);
    return Abandon(pWind);
  }
  LayGrid(t, npoints, m - 0.01f, dr);
  // Scans are spread evenly and the first comes one interval after the start, not at time zero.
  // Five hours with 50 scans give one every 360 s, the last at 18000 s.
  const double dt = hours * 3600.0 / nscans;
  for (int f = 1; f <= nscans; ++f) {
    XLAPARAMETER& h = t->pAllParams[f];
    SyntheticHeader(h, npoints);
    h.Temperature = 20.0f;
    h.ElapsedSeconds = h.RealTime = f * dt;
    h.Accelerationdwdt = 200.0;
    // Passed by address to the call below, and the header then takes its speed from here and not
    // from rpm. At 200 rpm per second a speed of 50000 rpm corresponds to an acceleration time of
    // 250 s.
    double speed = rpm, ramp = 0.0;
    h.OmegaSquareT = SyntheticOmegaSquareT(rpm, h.RealTime, 200.0, &speed, &ramp);
    h.Omega = static_cast<float>(speed);
    h.AccelerationTime = speed / 200.0;
  }
  t->fBufferDensity = 1.005f;
  t->VBAR = 0.73f;
  t->fAverageTemperature = 20.0f;
  t->bCorrectRotorStretchTI = false;
  t->xBaseline = 0.0f;
  t->ExperimentalNoise = 0.005;
  t->blocalAutoVaryBaseline = t->blocalFitRINoise = t->blocalFitTimeIndepNoise = false;
  if (!TemplateDialog(pWind)) return Abandon(pWind);
  FinishScanTemplate(t, 7.1f);
}

// ---- ITC plan ----

float DefaultSimITCInjectionVolume(float cellvolume) {
  // One twenty-fifth of a third of the cell volume, rounded down to a tenth. For 1400 this is
  // 18.67, cut to 18.6.
  return static_cast<float>(std::floor(cellvolume * (1.0 / 3.0) * 10.0 * 0.04) * 0.1);
}

namespace {

// The titration schemes: the flag of each and the ratio members it carries.
struct ITCScheme {
  // Holds pointers to members, so one table drives both directions: reading the scheme from an
  // experiment and writing it back. Each member is paired with the SimITC variable that stands for
  // it, and both are null where the scheme has no such ratio.
  bool CExperiment::*flag;
  float CExperiment::*member1;
  float* variable1;
  float CExperiment::*member2;
  float* variable2;
};

// The index is the number stored in SimITCtype, so rows must not be reordered. Row 0 is a filler
// with a null flag that must not be dereferenced, which is why the searches start at 1. Rows 8, 9,
// 10 and 13 have a mixture in the syringe.
const ITCScheme kSchemes[15] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {&CExperiment::bITCTitrateAintoB, nullptr, nullptr, nullptr, nullptr},
    {&CExperiment::bITCTitrateBintoA, nullptr, nullptr, nullptr, nullptr},
    {&CExperiment::bITCTitrateCintoA, nullptr, nullptr, nullptr, nullptr},
    {&CExperiment::bITCTitrateAintoC, nullptr, nullptr, nullptr, nullptr},
    {&CExperiment::bITCTitrateBintoC, nullptr, nullptr, nullptr, nullptr},
    {&CExperiment::bITCTitrateCintoB, nullptr, nullptr, nullptr, nullptr},
    {&CExperiment::bITCTitrateBintoAC, &CExperiment::ITCTripleIniCtoARatio, &SimITCmixcellratio,
     nullptr, nullptr},
    {&CExperiment::bITCTitrateACintoB, &CExperiment::ITCTripleIniCtoARatio, &SimITCmixsyringeratio,
     nullptr, nullptr},
    {&CExperiment::bITCTitrateBCintoAC, &CExperiment::ITCTripleIniCtoARatio, &SimITCmixcellratio,
     &CExperiment::ITCTripleIniCtoBSyringeRatio, &SimITCmixsyringeratio},
    {&CExperiment::bITCTitrateBCintoA, &CExperiment::ITCTripleIniCtoBRatio, &SimITCmixsyringeratio,
     nullptr, nullptr},
    {&CExperiment::bITCTitrateAintoBC, &CExperiment::ITCTripleIniCtoBRatio, &SimITCmixcellratio,
     nullptr, nullptr},
    {&CExperiment::bITCTitrateCintoAB, &CExperiment::ITCTripleIniBtoARatio, &SimITCmixcellratio,
     nullptr, nullptr},
    {&CExperiment::bITCTitrateABintoC, &CExperiment::ITCTripleIniBtoARatio, &SimITCmixsyringeratio,
     nullptr, nullptr},
    {&CExperiment::bITCTitrateAintoBCD, &CExperiment::ITCTripleIniCtoBRatio, &SimITCmixcellratio,
     &CExperiment::ITCTripleIniDtoBRatio, &SimITCmixcellratio2},
};

}  // namespace

// The first flag that is set wins, in the order of the table; 0 means that none is set.
int SimITCTypeOfFlags(const CExperiment& x) {
  for (int s = 1; s <= 14; ++s)
    if (x.*(kSchemes[s].flag)) return s;
  return 0;
}

bool SetSimITCConditionsFromTemplate(CExperiment* t) {
  SimITCInjVols = DefaultSimITCInjectionVolume(t->ITCcellvolume);
  SimITCsyringconc = t->ITCsyringconc * 1e-6f;
  SimITCcellconc = t->ITCInicellconc * 1e-6f;
  // A scheme writes just the ratios it uses, so the others are cleared first and do not keep
  // values from an earlier generation.
  SimITCmixcellratio = SimITCmixcellratio2 = SimITCmixsyringeratio = 0.0f;
  if (!bXPSimStandardParams && t->ITCcellvolume > 0.0f) {
    // The total volume is shown but its share of the cell is stored. With a cell of 1400 the
    // suggestion is 350, and a typed 280 is kept as 0.2. Nothing is stored until both prompts are
    // accepted, so a cancelled second prompt leaves the fraction and the count as they were.
    float total = SimITCtotinjfraction * t->ITCcellvolume;
    if (!AskNumber(NumberPrompt::Microlitres, &total, total, true, "total syringe volume", "")) return false;
    int n = std::max(2, std::min(10000, SimITCnInjections));
    if (!AskCount(NumberPrompt::ItcSimulatedInjections, &n, n, "# of injections (>= 2)", "")) return false;
    SimITCtotinjfraction = total / t->ITCcellvolume;
    SimITCnInjections = n;
  }
  // Without a flag on the template the scheme chosen earlier stays in force.
  const int type = SimITCTypeOfFlags(*t);
  if (type > 0) {
    SimITCtype = type;
    const ITCScheme& s = kSchemes[type];
    if (s.member1) *s.variable1 = t->*(s.member1);
    if (s.member2) *s.variable2 = t->*(s.member2);
  }
  // The schemes whose syringe holds two components that can form a complex before the injection.
  if (SimITCtype == 8 || SimITCtype == 9 || SimITCtype == 10 || SimITCtype == 13)
    Box(nullptr,
        "Attention - this isotherm plot does not account for heat of dilution of pre-formed "
        "complex in syringe.\nIt will be considered in the simulated ITC data, though.  ",
        "");
  return true;
}

// The reverse of SetSimITCConditionsFromTemplate. The scheme flags are cleared before one is set,
// so that SimITCTypeOfFlags cannot find an older one first. With a type outside 1 to 14 the
// concentrations are still written but no scheme is set.
void TranslateSimITCConditions(CExperiment* pExp) {
  pExp->ITCsyringconc = pExp->ITCsyingeconcIniRef = SimITCsyringconc * 1e6f;
  pExp->ITCInicellconc = SimITCcellconc * 1e6f;
  for (int s = 1; s <= 14; ++s) pExp->*(kSchemes[s].flag) = false;
  if (SimITCtype < 1 || SimITCtype > 14) return;
  const ITCScheme& s = kSchemes[SimITCtype];
  pExp->*(s.flag) = true;
  if (s.member1) pExp->*(s.member1) = *s.variable1;
  if (s.member2) pExp->*(s.member2) = *s.variable2;
}

// ---- prompted concentrations ----

bool GetSimulationConcentrations(ZEZIWindow* pWind) {
  (void)pWind;
  // Fills the three holders from prompts according to the experiment type. False means a cancelled
  // prompt or a type with no prompts of its own; the command then abandons the generation.
  CExperiment* t = pSIMParameterTemplateXP;
  if (!t) return false;
  AllocateHolders();
  const bool itc = t->ExperimentType == ITC;
  iSIMnpoints = itc ? 25 : 10;
  if (!bXPSimStandardParams) {
    int n = iSIMnpoints;
    if (!(itc ? AskCount(NumberPrompt::ItcInjections, &n, n, "# of injections:", "generate ITC xp")
              : AskCount(NumberPrompt::SimulatedIsothermPoints, &n, n, "# of points in isotherm:",
                         "generate surface competition isotherm xp")))
      return false;
    iSIMnpoints = n;
  }
  if (iSIMnpoints < 1) iSIMnpoints = 1;
  // Hands the finished vectors over to the holders together with their length, so the count and
  // the vectors change at the same time. The holders must exist, which AllocateHolders has seen
  // to.
  auto store = [](int n, float* a, float* b, float* c) {
    *ppSIMcavecs = a;
    *ppSIMcbvecs = b;
    *ppSIMccvecs = c;
    iSIMnpoints = n;
  };
  if (t->ExperimentType == SURFBIND) {
    float lo = 1.0f, hi = 10.0f;
    const char* cap = "simulate surface binding isotherm xp";
    // Asks again, with the last answers as suggestions, while a limit is not positive or both are
    // equal. After 100 rounds it gives up and uses 1 to 10 micromolar. A lower limit above the
    // upper one is accepted and gives a falling series.
    for (int guard = 0; guard < 100; ++guard) {
      if (!Ask(&lo, lo, "lowest conc B in isotherm (micromolar, > 0):", cap, NumberPrompt::PositiveMicromolar) ||
          !Ask(&hi, hi, "highest conc B in isotherm (micromolar, > 0):", cap, NumberPrompt::PositiveMicromolar))
        return false;
      if (lo > 0.0f && hi > 0.0f && lo != hi) break;
    }
    if (!(lo > 0.0f && hi > 0.0f && lo != hi)) {
      lo = 1.0f;
      hi = 10.0f;
    }
    const int n = iSIMnpoints;
    float* a = vector(1, n);
    float* b = vector(1, n);
    float* c = vector(1, n);
    for (int i = 1; i <= n; ++i) {
      // Spaces the points evenly on a logarithmic scale. From 1 to 10 micromolar in 10 points, the
      // fourth has f = 3/9 and is 2.15 micromolar, stored as 2.15e-6. A single point would divide
      // by zero, so it takes the lower limit.
      const double f = n > 1 ? static_cast<double>(i - 1) / (n - 1) : 0.0;
      b[i] = static_cast<float>(std::exp(std::log(lo) + f * (std::log(hi) - std::log(lo))) * 1e-6);
      a[i] = t->xExtinctionCoeffA * 1e-6f;
      c[i] = 0.0f;
    }
    // B is the titrated species here, so it alone is marked as the abscissa.
    t->bBIsAbzissa = true;
    t->bAIsAbzissa = t->bCIsAbzissa = t->bDIsAbzissa = false;
    store(n, a, b, c);
    return true;
  }
  if (itc) {
    if (!bXPSimStandardParams) {
      int n = std::max(1, std::min(10000, iSIMnpoints));
      if (!AskCount(NumberPrompt::ItcInjections, &n, n, "# of injections:", "generate ITC xp")) return false;
      iSIMnpoints = n;
    }
    SimITCInjVols = DefaultSimITCInjectionVolume(t->ITCcellvolume);
    if (!Ask(&SimITCInjVols, SimITCInjVols, "injections volumes (equal):", "generate ITC xp", NumberPrompt::Microlitres))
      return false;
    SimITCsyringconc = t->ITCsyringconc * 1e-6f;
    SimITCcellconc = t->ITCInicellconc * 1e-6f;
    if (SimITCtype < 1) SimITCtype = SimITCTypeOfFlags(*t);
  } else if (t->ExperimentType == SEDVELOCITY || t->ExperimentType == MULTISEDEQ ||
             t->ExperimentType == SEDEQUILIBRIUM) {
    const char* cap = "simulate SV xp";
    if (!t->pLocalConcentrations) {
      t->pLocalConcentrations = vector(1, 4);
      for (int c = 1; c <= 4; ++c) t->pLocalConcentrations[c] = 0.0f;
    }
    float v = 1.0f;
    // Typed in micromolar and stored in molar units. The fourth entry of the local concentrations
    // is not asked for and keeps its value.
    if (!Ask(&v, 1.0f, "micromolar loading conc A", cap, NumberPrompt::LoadingConcentration)) return false;
    t->pLocalConcentrations[1] = v * 1e-6f;
    if (!Ask(&t->xExtinctionCoeffA, AssocMassA, "molar signal increment A", cap, NumberPrompt::Signal) ||
        !Ask(&t->Pathlength, 1.2f, "optical pathlength", cap, NumberPrompt::Pathlength))
      return false;
    if (TwoComp() || ThreeComp()) {
      v = 1.0f;
      if (!Ask(&v, 1.0f, "micromolar loading conc B", cap, NumberPrompt::LoadingConcentration)) return false;
      t->pLocalConcentrations[2] = v * 1e-6f;
      if (!Ask(&t->xExtinctionCoeffB, AssocMassB, "molar signal increment B", cap, NumberPrompt::Signal)) return false;
    }
    if (ThreeComp()) {
      v = 1.0f;
      if (!Ask(&v, 1.0f, "micromolar loading conc C", cap, NumberPrompt::LoadingConcentration)) return false;
      t->pLocalConcentrations[3] = v * 1e-6f;
      if (!Ask(&t->xExtinctionCoeffC, AssocMassC, "molar signal increment C", cap, NumberPrompt::Signal)) return false;
    }
    // A scan experiment has one set of loading concentrations, so the vectors shrink to one point
    // whatever was asked above.
    iSIMnpoints = 1;
  } else {
    return false;
  }
  const int n = iSIMnpoints;
  float* a = vector(1, n);
  float* b = vector(1, n);
  float* c = vector(1, n);
  // For a titration the vectors stay at zero; its conditions travel in the SimITC variables. Scan
  // experiments put their loading concentrations into entry 1.
  for (int i = 1; i <= n; ++i) a[i] = b[i] = c[i] = 0.0f;
  if (!itc && t->pLocalConcentrations) {
    a[1] = t->pLocalConcentrations[1];
    b[1] = t->pLocalConcentrations[2];
    c[1] = t->pLocalConcentrations[3];
  }
  store(n, a, b, c);
  return true;
}

// ---- explorer bridges ----

int SetupGraphic2compIsothermConcs(ZEZIWindow* pWind, CExperiment* pSimExp, int* pnpoints,
                                   float** ppA, float** ppB, float** ppC) {
  if (!pSimExp) return 0;
  // One main explorer exists at a time, so a previous one is deleted before the new one is made
  // and armed. Arming comes before the setup call, so the explorer already knows where to return
  // its trajectory when it appears.
  delete pMainConcPlaneIsotherm;
  pMainConcPlaneIsotherm = new CXConcPlaneIsotherm();
  CXConcPlaneIsotherm* p = pMainConcPlaneIsotherm;
  ArmExplorer(p, pnpoints, ppA, ppB, ppC);
  p->npp1dIso = 150;
  return p->SetupXConcPlaneIsothermGivenData(pWind, pSimExp, true) ? 1 : 0;
}

int SetupGraphic3compIsothermConcs(ZEZIWindow* pWind, CExperiment* pSimExp, int* pnpoints,
                                   float** ppA, float** ppB, float** ppC) {
  if (!pSimExp) return 0;
  delete pMainConcVolumeIsotherm;
  pMainConcVolumeIsotherm = new CXConcVolumeIsotherm();
  CXConcVolumeIsotherm* p = pMainConcVolumeIsotherm;
  ArmExplorer(p, pnpoints, ppA, ppB, ppC);
  const bool high =
      XPMessageBox(pWind, "high resolution?", "generate SE data", plat::MB_YESNO) == plat::IDYES;
  // The symbol size shrinks as the number of points grows, so their product stays at 440 (110 × 4
  // or 55 × 8) and the picture is covered equally. The third axis keeps 31 points in both cases.
  p->npp1dIso = high ? 110 : 55;
  p->SymbolSize3d = high ? 4 : 8;
  p->npp1dIsoC = 31;
  return p->SetupXConcVolumeIsothermGivenData(pWind, pSimExp, true);
}

namespace {

void FinishWaiting(ZEZIWindow* w, CXConcPlaneIsotherm* p, bool withsimulation) {
  // Lets an explorer that was opened for viewing close without an effect on a generation.
  if (!p || !p->bISOPWaitingForReturn) return;
  if (withsimulation)
    FinishSimulation(w);
  else
    AbandonGeneration(w);
}

void RescaleAndRange(ZEZIWindow* w) {
  for (int i = 1; i <= iMaxExp && ppAllExperiments; ++i)
    if (ppAllExperiments[i]) ppAllExperiments[i]->RescaleToShowAllExperiments();
  XPCmDataRange(w);
}

}  // namespace

void CXConcPlaneIsothermFollowUp(ZEZIWindow* pWind, bool withsimulation) {
  // Zero means the main plane, a positive number the slot of the experiment whose plane started
  // this. Other numbers just lead to the rescaling at the end.
  const int p = ConcPlaneSimulateXPNumber;
  if (p == 0) {
    if (pMainConcPlaneIsotherm) {
      // The generation is finished or abandoned while the explorer still exists, and the explorer
      // is deleted afterwards. The pointer is then set to null because other functions test it
      // before use.
      FinishWaiting(pWind, pMainConcPlaneIsotherm, withsimulation);
      delete pMainConcPlaneIsotherm;
      pMainConcPlaneIsotherm = nullptr;
    }
  } else if (p > 0 && p <= iMaxExp && ppAllConcPlanes) {
    FinishWaiting(pWind, ppAllConcPlanes[p], withsimulation);
    bAllConcPlanesOn = false;
    // The planes of the experiments are closed together, not just the one that started the
    // simulation.
    for (int i = 1; i <= iMaxExp; ++i) {
      delete ppAllConcPlanes[i];
      ppAllConcPlanes[i] = nullptr;
    }
    CExperiment* x = ppAllExperiments ? ppAllExperiments[p] : nullptr;
    // Button 5 of the experiment's plot is switched off if it was on, to match the closed planes.
    // Buttons are counted from 1, so the vector needs more than five entries.
    if (x && x->pDataPlot && x->pDataPlot->nButtons >= 5 &&
        static_cast<int>(x->pDataPlot->ppButtons.size()) > 5 && x->pDataPlot->ppButtons[5] &&
        x->pDataPlot->ppButtons[5]->bonstate)
      x->pDataPlot->ppButtons[5]->ToggleState();
  }
  RescaleAndRange(pWind);
}

void CXConcVolumeIsothermFollowUp(ZEZIWindow* pWind, bool withsimulation) {
  if (pMainConcVolumeIsotherm) {
    FinishWaiting(pWind, pMainConcVolumeIsotherm, withsimulation);
    delete pMainConcVolumeIsotherm;
    pMainConcVolumeIsotherm = nullptr;
  }
  RescaleAndRange(pWind);
}

// ---- after-the-fact preparation from a loaded experiment ----

void AfterthoughtPrepareSimulation(ZEZIWindow* pWind, CExperiment* pSimExp) {
  if (!pSimExp) return;
  // Comes before PrepareConfigPaths, so that a generation still waiting is abandoned, and its
  // changes put back, before the new snapshot replaces the old one.
  PrepareSimulationXp();
  CExperiment* t = pSIMParameterTemplateXP;
  if (!t) return;
  CopyXpParametersButNoDataNoPlots(pSimExp, t);
  // Set again after the copy so that the template keeps the number of its own slot and not that of
  // the experiment it was copied from.
  t->iExperimentNumber = iSIMTemplateXP;
  const char* stem = nullptr;
  const EXPERIMENTTYPE et = t->ExperimentType;
  const DATATYPE dt = t->DataType;
  // The first match decides. An isotherm experiment is recognised by its type alone, whatever its
  // data type, while velocity and the others need both to agree.
  if (dt == SURFCOMPISOTHERM && et == SPRSOLCOMP) stem = "SimSurfCompiso";
  else if (et == ISOTHERM) stem = "SimSViso";
  else if (et == SEDEQUILIBRIUM || et == MULTISEDEQ) stem = "SimSE";
  else if (dt == ABSORBANCE && et == SEDVELOCITY) stem = "SimSV";
  else if (dt == ANISOTROPISOTHERM && et == ANISOTROPY) stem = "SimAnisoiso";
  else if (dt == FLUORQUENCHISOTHERM && et == SPECTROSCOPY) stem = "SimSpecoiso";
  else if (dt == TITRATION && et == ITC) stem = "SimITC";
  // Kinds without a path to write to end here: nothing is generated under an unchosen path.
  if (!stem) return Abandon(pWind);
  char path[260] = "";
  PrepareConfigPaths(pWind, SimConfigName, path, stem, "generate experiment");
  if (!path[0] || !GenSuggestASavePath(pWind, path, 260, "generate experiment", "xp")) return Abandon(pWind);
  CopyPath(SimSavePath, path);
  // The calibration is read from a file and not taken from the source experiment, and no scans are
  // made for this kind.
  if (std::strcmp(stem, "SimSurfCompiso") == 0) {
    if (!ReadCalibration(pWind, t)) Abandon(pWind);
    return;
  }
  if (std::strcmp(stem, "SimSE") == 0 || std::strcmp(stem, "SimSV") == 0) {
    const int nscans = pSimExp->NFILES;
    if (nscans < 1 || !pSimExp->pAllParams) return Abandon(pWind);
    const float m = pSimExp->Meniscus, b = pSimExp->Bottom;
    // The grid is laid anew with a step of 0.001 cm from the meniscus and bottom of the source, so
    // its point count need not match that of the loaded scans.
    const int npoints = static_cast<int>(std::floor(((b + 0.01) - (m - 0.01)) * 1000.0 + 1e-3)) + 1;
    t->Meniscus = m;
    t->Bottom = b;
    if (npoints < 2 || !t->CreateDummyDataStructures(nscans, npoints, nullptr, nullptr, nullptr))
      return Abandon(pWind);
    LayGrid(t, npoints, m - 0.01f, 0.001f);
    const bool se = std::strcmp(stem, "SimSE") == 0;
    for (int f = 1; f <= nscans; ++f) {
      const XLAPARAMETER& from = pSimExp->pAllParams[f];
      XLAPARAMETER& h = t->pAllParams[f];
      SyntheticHeader(h, npoints);
      h.Temperature = from.Temperature;
      h.Omega = from.Omega;
      // Equilibrium scans get the fixed late time of 100000 s and a matching integral. Velocity
      // scans keep the times, the integral and the acceleration of the loaded run, so the
      // simulated boundaries belong to the same moments.
      if (se) {
        h.ElapsedSeconds = h.RealTime = 100000.0;
        const double w = from.Omega * 2.0 * _PI_ / 60.0;
        h.OmegaSquareT = w * w * 100000.0;
      } else {
        h.ElapsedSeconds = from.ElapsedSeconds;
        h.OmegaSquareT = from.OmegaSquareT;
        h.RealTime = from.RealTime;
        h.Accelerationdwdt = from.Accelerationdwdt;
        h.AccelerationTime = from.AccelerationTime;
      }
    }
    // The fit limits themselves are left as the template holds them; their indices have to be
    // found again because the grid is new.
    t->MakeCommonData();
    t->SetFitLeftLimIndices();
    t->SetFitRightLimIndices();
  }
}
