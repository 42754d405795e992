// The synthetic experiment writers: the template is simulated with the current model, noise is
// added, the kind's data file is written into a temporary folder, loaded back as an experiment
// that takes the template's conditions, saved as an experiment file with its data copied beside
// it, and finally loaded into the collection with the simulation configuration made current.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/ioconfig.h"
#include "config/ioglobalpar.h"
#include "datafiles/itcfiles.h"
#include "datafiles/xladat.h"
#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "experiments/xpcopies.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "isotherms/isothermflags.h"
#include "itc/itccalc.h"
#include "kit/gausdev.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "tools/generateshell.h"
#include "tools/toolshell.h"
#include "tools/xpgenerate.h"

namespace fs = std::filesystem;

namespace {

const char kCaption[] = "generate experiment";

int Box(ZEZIWindow* w, const std::string& text) {
  return XPMessageBox(w, text.c_str(), kCaption, plat::MB_OK);
}

// Only the last extension is dropped, so "/sim/run.a.xp" gives "run.a".
std::string StemOf(const char* path) { return fs::path(path).stem().string(); }

// The template's temporary data folder (ends with a separator) and its data file f.
std::string DataFolder(const CExperiment& t) { return t.pDataDirectory ? t.pDataDirectory : ""; }
// The index f is 1-based. A missing name leaves the bare folder and a missing folder leaves a bare
// file name, so both must be set before the result addresses a data file.
std::string DataFile(const CExperiment& t, int f) {
  return DataFolder(t) + (t.ppDataFileNames && t.ppDataFileNames[f] ? t.ppDataFileNames[f] : "");
}

// Removes the data files and the temporary folder of the template (not checked).
void RemoveTemporaries(const CExperiment& t) {
  // fs::remove deletes a directory only when it is empty, so the files go first and the folder
  // last. A folder that still holds something else stays. The error_code overloads report failures
  // in ec, which is not read here.
  std::error_code ec;
  for (int f = 1; f <= t.NFILES; ++f) fs::remove(DataFile(t, f), ec);
  fs::remove(DataFolder(t), ec);
}

// The model on the template, quietly, with the wait cursor.
void Simulate(ZEZIWindow* w, CExperiment* t, bool waitCursor) {
  if (waitCursor) plat::backend().setCursor(plat::Cursor::Wait);
  {
    // The inner block limits the guard to the model run, so the flag does not stay changed for the
    // writing steps that follow.
    IsoFlagGuard quiet(bSimulationOutput, false);
    t->RunSedimentation(w);
  }
  if (waitCursor) plat::backend().setCursor(plat::Cursor::Arrow);
}

// One call is one independent draw, so a value that must appear in several arrays has to be drawn
// once and copied. With a noise of zero or less the result is exactly 0 and no random number is
// used up, which leaves the simulated curve as the model gave it.
float Noise(const CExperiment& t) {
  return t.ExperimentalNoise > 0.0 ? gausdev(static_cast<float>(t.ExperimentalNoise)) : 0.0f;
}

// A failure is printed on the console, not shown in a box. The false result is what makes the
// caller remove the temporary folder and stop.
bool WriteText(const std::string& path, const std::string& text) {
  if (plat::WriteFileAtomic(path, text)) return true;
  std::printf("\n\aAttention: could not open %s", path.c_str());
  std::fflush(stdout);
  return false;
}

// create_directories also returns false when the folder is already there, so its result is ignored
// and the answer comes from looking for the directory afterwards.
bool MakeFolder(const CExperiment& t) {
  std::error_code ec;
  fs::create_directories(DataFolder(t), ec);
  return fs::is_directory(DataFolder(t));
}

// The concentrations are copied only when both experiments have the array, which is 1-based with
// three components. The extinction coefficients are copied in any case.
void CopyLocalConcsAndExtinctions(const CExperiment& t, CExperiment* x) {
  if (t.pLocalConcentrations && x->pLocalConcentrations)
    for (int c = 1; c <= 3; ++c) x->pLocalConcentrations[c] = t.pLocalConcentrations[c];
  x->xExtinctionCoeffA = t.xExtinctionCoeffA;
  x->xExtinctionCoeffB = t.xExtinctionCoeffB;
  x->xExtinctionCoeffC = t.xExtinctionCoeffC;
}

// The target pointer is taken by reference, so an array allocated here ends up in x. A null source
// leaves x as it is, whether or not x already has values. Both arrays run from 1 to
// NMAXSpectralChanges.
void CopySpectral(const CExperiment& t, CExperiment* x) {
  auto copy = [](const float* from, float*& to) {
    if (!from) return;
    if (!to) to = vector(1, NMAXSpectralChanges);
    for (int i = 1; i <= NMAXSpectralChanges; ++i) to[i] = from[i];
  };
  copy(t.pSpectralChanges, x->pSpectralChanges);
  copy(t.LocalAnisotropySpecies, x->LocalAnisotropySpecies);
}

// Steps 6 to 14 of every writer: load the written data back, copy the conditions, save the
// experiment file, copy the data beside it, remove the temporaries and the loaded experiment.
bool LoadBackAndSave(bool bsilent, bool bdisplaydata, ZEZIWindow* w, const char* savepath,
                     CExperiment* t, int itemplate, EXPERIMENTTYPE type, const std::string& list,
                     const std::function<void(CExperiment*)>& copyConditions, bool warned) {
  // Slots in the collection are 1-based, so 0 stands for "nothing loaded" and is caught by the
  // range test below.
  int inew = 0;
  {
    IsoFlagGuard silent(bLOADSILENT, true);
    inew = AddExperiment(w, DataFolder(*t).c_str(), list.c_str(), type);
  }
  if (inew < 1 || inew > iMaxExp || !ppAllExperiments[inew]) {
    // The data could not be read back: nothing is saved from an empty slot.
    Box(w, std::string("the simulated data could not be loaded back from ") + DataFolder(*t) +
               " - no experiment was generated");
    RemoveTemporaries(*t);
    return false;
  }
  CExperiment* x = ppAllExperiments[inew];
  x->iExperimentNumber = inew;
  // The conditions go in before SaveExperiment, because the data file alone does not carry them
  // and the saved experiment file has to.
  copyConditions(x);
  if (warned) x->bBufferStandardConditionsWarned = true;
  bool saved = false;
  {
    IsoFlagGuard silent(bLOADSILENT, true);
    saved = x->SaveExperiment(w, savepath);
  }
  // Only a caller that is not silent gets the modify step, and it comes after the save, so the
  // file already written does not depend on it.
  if (!bsilent) {
    IsoFlagGuard silenced(bAddExperimentSILENCED, true);
    XPCmModifyExperiment(w, inew);
  }
  // The data are copied beside the experiment file only once that file exists. This must happen
  // before the temporary folder is removed, since the experiment was loaded from there.
  if (saved) {
    IsoFlagGuard relative(bMakeConfigDirsRelative, true);
    x->DeepCopyExperimentToDisk(w, savepath, false);
  }
  RemoveTemporaries(*t);
  // The slot is emptied but t is not deleted: the caller still owns it, and
  // FinishWithoutSimulations deletes it later. The comparison with t protects an unrelated
  // experiment that may sit in that slot.
  if (itemplate >= 1 && itemplate <= iMaxExp && ppAllExperiments[itemplate] == t)
    ppAllExperiments[itemplate] = nullptr;
  // The experiment loaded from the temporary folder was needed only for saving, so it leaves the
  // collection whether or not the save worked.
  RemoveExperiment(w, inew);
  if (!saved) {
    Box(w, plat::FileFailureText(std::string("could not write the experiment file ") + savepath, savepath,
                                 plat::FileAccess::Write));
    return false;
  }
  // With bdisplaydata true the final loading is left to the caller. FinishSimulation passes true
  // and loads the saved file itself, so that it can also update the configuration.
  if (!bdisplaydata) AddExperiment(w, savepath);
  return true;
}

// Shared precondition of the isotherm and scan writers. It is tested before the template is
// changed or a folder is made, so a refusal leaves nothing to undo. The ITC writer has its own
// test.
bool Ready(const CExperiment* t, const char* savepath) {
  return t && savepath && *savepath && t->NFILES >= 1 && t->NDAT && t->ppAFit && t->ppAFit[1];
}

// Noise on the fit of every data set with confidence limits around the noisy value.
void NoisyFitWithLimits(CExperiment* t) {
  const float sd = static_cast<float>(t->ExperimentalNoise);
  for (int f = 1; f <= t->NFILES; ++f)
    for (int r = 1; r <= t->NDAT[f]; ++r) {
      // The noise is added in place, so the limits below are centred on the noisy value, not on
      // the model. With a fit of 1.00, a draw of 0.03 and a noise of 0.05, the point becomes 1.03
      // with limits 1.08 and 0.98.
      t->ppAFit[f][r] += Noise(*t);
      if (t->ppADataConfidenceLimitUp && t->ppADataConfidenceLimitUp[f])
        t->ppADataConfidenceLimitUp[f][r] = t->ppAFit[f][r] + sd;
      if (t->ppADataConfidenceLimitDown && t->ppADataConfidenceLimitDown[f])
        t->ppADataConfidenceLimitDown[f][r] = t->ppAFit[f][r] - sd;
    }
}

// Data = fit + noise.
void NoisyData(CExperiment* t) {
  // Unlike NoisyFitWithLimits this leaves ppAFit free of noise. The surface binding and
  // competition texts therefore have to read ppAData.
  for (int f = 1; f <= t->NFILES; ++f)
    for (int r = 1; r <= t->NDAT[f]; ++r) t->ppAData[f][r] = t->ppAFit[f][r] + Noise(*t);
}

// One line of values, each "%f", separated by one blank.
std::string Line(std::initializer_list<double> values) {
  // "%f" keeps six decimals, so {0.5, 2} becomes "0.500000 2.000000" and anything much below 1e-6
  // is written as zero. Callers have to scale small values first.
  std::string out;
  for (double v : values) {
    if (!out.empty()) out += ' ';
    out += plat::CFormat("%f", v);
  }
  return out + "\n";
}

}  // namespace

// ---- file texts ----

std::string SurfBindIsothermText(const CExperiment& t) {
  // The concentration is multiplied by 1e6 to survive the six decimals: 2.5e-7 is written as
  // 0.250000, while unscaled it would read 0.000000. The first column repeats the same coefficient
  // on each row.
  std::string s;
  for (int i = 1; i <= t.NDAT[1]; ++i)
    s += Line({t.xExtinctionCoeffA, t.ppCBData[1][i] * 1e6, t.ppAData[1][i]});
  return s;
}

std::string SurfCompIsothermText(const CExperiment& t) {
  // Both section headings are written even when there are no calibration arrays, so the
  // calibration part may be a heading with no rows. Its concentrations go out as stored, whereas
  // those of the competition part are scaled by 1e6.
  std::string s = "CALIBRATION\n";
  if (t.CalibNDAT && t.ppCalibAnalyteConc && t.ppCalibSignal && t.ppCalibAnalyteConc[1])
    for (int i = 1; i <= t.CalibNDAT[1]; ++i)
      s += Line({t.ppCalibAnalyteConc[1][i], t.ppCalibSignal[1][i]});
  s += "COMPETITION_DATA\n";
  // The number of columns follows the current model, not the template: three for two components,
  // four for three. With any other model the loop condition fails at once and no competition rows
  // are written.
  const bool two = IsTwoComponentInteractingSystem(), three = IsThreeComponentInteractingSystem();
  for (int i = 1; i <= t.NDAT[1] && (two || three); ++i) {
    const double a = t.ppCAData[1][i] * 1e6, b = t.ppCBData[1][i] * 1e6;
    if (two)
      s += Line({a, b, t.ppAData[1][i]});
    else
      s += Line({a, b, t.ppCCData[1][i] * 1e6, t.ppAData[1][i]});
  }
  return s;
}

std::string SVIsothermText(const CExperiment& t) {
  std::string s;
  const int n = t.NDAT[1];
  // A missing concentration vector gives 0, not a shorter row, so the number of columns stays the
  // same.
  auto conc = [&](int comp, int i) {
    const float* v = comp == 1 ? t.ppCAData[1] : comp == 2 ? t.ppCBData[1] : t.ppCCData[1];
    return v ? v[i] * 1e6 : 0.0;
  };
  const bool two = IsTwoComponentInteractingSystem(), three = IsThreeComponentInteractingSystem();
  if (t.DataType == PPOPISOTHERM || t.DataType == GILBERTPOPISO) {
    const bool gilbert = t.DataType == GILBERTPOPISO;
    s += plat::CFormat("%s %d %d\n",
                       gilbert ? "GILBERT PARTIAL CONCENTRATION ISOTHERM" : "PARTIAL CONCENTRATION ISOTHERM",
                       t.PCIsoNComp, t.PCIsoNSpec);
    // A component count outside the supported range ends the text after its heading: 2 or 3 for
    // the Gilbert form, 1 to 3 for the other.
    const int nc = t.PCIsoNComp;
    if (gilbert && nc != 2 && nc != 3) return s;
    if (!gilbert && (nc < 1 || nc > 3)) return s;
    for (int i = 1; i <= n; ++i) {
      std::string line;
      for (int comp = 1; comp <= nc; ++comp) {
        line += plat::CFormat(comp == 1 ? "%f" : " %f", conc(comp, i));
      }
      // The Gilbert form has one signal column per component, the other one per data set. With two
      // components and three data sets that is 2 + 2 columns against 2 + 3. The second bound in
      // the loop keeps f within the data sets that exist.
      const int nsig = gilbert ? nc : t.NFILES;
      for (int f = 1; f <= nsig && f <= t.NFILES; ++f) {
        line += plat::CFormat(" %f", t.ppAFit[f][i]);
      }
      s += line + "\n";
    }
    return s;
  }
  // The signal is read from ppAFit, where NoisyFitWithLimits has already put the noise. The order
  // of the columns again depends on the current model, with one concentration as the fallback.
  for (int i = 1; i <= n; ++i) {
    if (two)
      s += Line({conc(1, i), conc(2, i), t.ppAFit[1][i]});
    else if (three)
      s += Line({conc(1, i), conc(2, i), conc(3, i), t.ppAFit[1][i]});
    else
      s += Line({conc(1, i), t.ppAFit[1][i]});
  }
  s += "CONFIDENCE\n";
  for (int i = 1; i <= n; ++i) {
    // There is one pair of limits per data row, lower first, in the same order as the rows above.
    // Absent limit arrays give zeros, so the row count still matches.
    const double lo = t.ppADataConfidenceLimitDown && t.ppADataConfidenceLimitDown[1]
                          ? t.ppADataConfidenceLimitDown[1][i] : 0.0;
    const double up = t.ppADataConfidenceLimitUp && t.ppADataConfidenceLimitUp[1]
                          ? t.ppADataConfidenceLimitUp[1][i] : 0.0;
    s += Line({lo, up});
  }
  return s;
}

// ---- the writers ----

namespace {

// The isotherm writers differ in noise, file and copied conditions only.
enum class IsoKind { SurfBind, SurfComp, Aniso, Spectro, SVIso };

// Common path of the five isotherm kinds: simulate, add noise, write the file, then hand over to
// LoadBackAndSave. The order matters, because the file texts and the template's own save methods
// read the arrays that the noise step fills.
bool WriteIsotherm(IsoKind kind, bool bsilent, bool bdisplaydata, ZEZIWindow* w, char* savepath,
                   CExperiment* t, int itemplate) {
  if (!Ready(t, savepath)) return false;
  const std::string xppath = savepath;
  // Spectroscopy is simulated on the scale of the recorded signal, which the reader loads.
  const bool normalize = t->bNormalizeSpectroscopyData, original = t->bDataIsOriginal;
  if (kind == IsoKind::Spectro) {
    t->bNormalizeSpectroscopyData = false;
    t->bDataIsOriginal = true;
  }
  Simulate(w, t, true);
  const int n = t->NDAT[1];
  switch (kind) {
    case IsoKind::SVIso: NoisyFitWithLimits(t); break;
    case IsoKind::SurfBind:
    case IsoKind::SurfComp: NoisyData(t); break;
    case IsoKind::Aniso:
      for (int f = 1; f <= t->NFILES; ++f)
        for (int r = 1; r <= t->NDAT[f]; ++r) t->ppAData[f][r] = t->ppAFit[f][r] += Noise(*t);
      break;
    case IsoKind::Spectro:
      for (int f = 1; f <= t->NFILES; ++f)
        for (int r = 1; r <= t->NDAT[f]; ++r) {
          // Data, reference data and fit all receive the same noisy value, drawn once per point,
          // so it does not matter which of them is read later.
          t->ppAData[f][r] = t->ppAFit[f][r] + Noise(*t);
          if (t->ppADataRef && t->ppADataRef[f]) t->ppADataRef[f][r] = t->ppAData[f][r];
          t->ppAFit[f][r] = t->ppAData[f][r];
        }
      t->bDataIsOriginal = true;
      break;
  }
  (void)n;
  if (!MakeFolder(*t)) {
    std::printf("\n\aAttention: could not open %s", DataFile(*t, 1).c_str());
    std::fflush(stdout);
    return false;
  }
  const std::string file = DataFile(*t, 1);
  bool written = false;
  EXPERIMENTTYPE type = ISOTHERM;
  switch (kind) {
    case IsoKind::SurfBind: written = WriteText(file, SurfBindIsothermText(*t)); type = SURFBIND; break;
    case IsoKind::SurfComp: written = WriteText(file, SurfCompIsothermText(*t)); type = SPRSOLCOMP; break;
    case IsoKind::SVIso: written = WriteText(file, SVIsothermText(*t)); type = ISOTHERM; break;
    case IsoKind::Aniso: written = t->SaveAnisotropyIsotherm(file.c_str(), 0.0f); type = ANISOTROPY; break;
    case IsoKind::Spectro:
      written = t->SaveSpectroscopyIsotherm(file.c_str(), 0.0f);
      type = SPECTROSCOPY;
      break;
  }
  // The flag is put back before the copy function below runs, because that function passes it on
  // to the new experiment. Otherwise the saved experiment would get the temporary false and not
  // the template's setting.
  t->bNormalizeSpectroscopyData = normalize;
  if (kind == IsoKind::Spectro) t->bDataIsOriginal = true;
  else t->bDataIsOriginal = original;
  if (!written) {
    RemoveTemporaries(*t);
    return false;
  }
  const std::string list = t->ppDataFileNames[1];
  // The function keeps a pointer to the template, not a copy. It runs inside LoadBackAndSave,
  // while the template is still alive.
  auto copy = [kind, t](CExperiment* x) {
    x->fRT = t->fRT;
    x->fAverageTemperature = t->fAverageTemperature;
    x->ExperimentalNoise = t->ExperimentalNoise;
    CopyLocalConcsAndExtinctions(*t, x);
    x->DataType = t->DataType;
    if (kind == IsoKind::SVIso) {
      x->fBufferDensity = t->fBufferDensity;
      x->fBufferViscosity = t->fBufferViscosity;
      x->fBufferRelativeViscosity = t->fBufferRelativeViscosity;
      x->VBAR = t->VBAR;
    }
    if (kind == IsoKind::SVIso || kind == IsoKind::Aniso || kind == IsoKind::Spectro) {
      x->blocalAutoVaryBaseline = t->blocalAutoVaryBaseline;
      x->Pathlength = t->Pathlength;
    }
    if (kind == IsoKind::SurfComp) {
      x->SurfCompBindFreeA = t->SurfCompBindFreeA;
      x->SurfCompBindFreeB = t->SurfCompBindFreeB;
      x->SurfCompBindFreeC = t->SurfCompBindFreeC;
    }
    if (kind == IsoKind::Aniso || kind == IsoKind::Spectro) CopySpectral(*t, x);
    if (kind == IsoKind::Spectro) {
      x->bAnisotropyIsothermAveraging = t->bAnisotropyIsothermAveraging;
      x->bNormalizeSpectroscopyData = t->bNormalizeSpectroscopyData;
      x->bNoIsothermAveragingForSpectroscopy = t->bNoIsothermAveragingForSpectroscopy;
    }
  };
  return LoadBackAndSave(bsilent, bdisplaydata, w, xppath.c_str(), t, itemplate, type, list, copy,
                         true);
}

// Velocity and equilibrium scans: the fit outside meniscus..bottom is 0, then noise per scan.
bool WriteScans(bool se, bool bsilent, bool bdisplaydata, ZEZIWindow* w, char* savepath,
                CExperiment* t, int itemplate) {
  // pAllParams is required in addition to the usual arrays, because each scan is written with its
  // own entry of it.
  if (!Ready(t, savepath) || !t->pAllParams) return false;
  const std::string xppath = savepath;
  Simulate(w, t, !se);
  // This comes before the noise is added, so points outside the solution column end up as pure
  // noise around zero.
  for (int f = 1; f <= t->NFILES; ++f)
    for (int r = 1; r <= t->NDAT[f]; ++r)
      if (t->ppRData[f][r] < t->Meniscus || t->ppRData[f][r] > t->Bottom) t->ppAFit[f][r] = 0.0f;
  if (!MakeFolder(*t)) {
    std::printf("\n\aAttention: could not open %s", DataFile(*t, 1).c_str());
    std::fflush(stdout);
    return false;
  }
  // Scans the reader would refuse are not written: a signal beyond what an absorbance scan holds.
  double largest = 0;
  // Noise is added to all scans and the largest signal is found before the first file is written.
  // An unwritable signal therefore stops the run without a partial set of scans, and only the
  // folder just made has to go.
  for (int f = 1; f <= t->NFILES; ++f) {
    for (int r = 1; r <= t->NDAT[f]; ++r) t->ppAFit[f][r] += Noise(*t);
    largest = std::max(largest, LargestScanSignal(t->ppAFit[f], t->NDAT[f]));
  }
  if (const std::string why = UnwritableScanSignal(largest, 'R', "the concentrations or the noise"); !why.empty()) {
    std::printf("\n\aAttention: %s", why.c_str());
    std::fflush(stdout);
    RemoveTemporaries(*t);
    return false;
  }
  std::string list;
  for (int f = 1; f <= t->NFILES; ++f) {
    // A key stops the writing of many scans: the partial set is removed, nothing is generated.
    if (f > 1 && WinKbHit()) {
      std::printf("\n\aAttention: writing stopped by a key after %d of the %d scans", f - 1, t->NFILES);
      std::fflush(stdout);
      RemoveTemporaries(*t);
      return false;
    }
    const std::string file = DataFile(*t, f);
    if (!SaveCurveInVUZFormat(file.c_str(), t->NDAT[f], t->ppRData[f], t->ppAFit[f], nullptr, "",
                              true, &t->pAllParams[f])) {
      std::printf("\n\aAttention: could not open %s", file.c_str());
      std::fflush(stdout);
      RemoveTemporaries(*t);
      return false;
    }
    // The names are joined by single blanks, as in "run_1.r00 run_2.r00", and go to AddExperiment
    // as one list, so the scans load as one experiment.
    if (!list.empty()) list += ' ';
    list += t->ppDataFileNames[f];
  }
  auto copy = [se, t](CExperiment* x) {
    x->bCorrectRotorStretchTI = t->bCorrectRotorStretchTI;
    x->fBufferDensity = t->fBufferDensity;
    x->VBAR = t->VBAR;
    x->xBaseline = t->xBaseline;
    x->ExperimentalNoise = t->ExperimentalNoise;
    x->blocalAutoVaryBaseline = t->blocalAutoVaryBaseline;
    x->blocalFitRINoise = t->blocalFitRINoise;
    x->blocalFitTimeIndepNoise = t->blocalFitTimeIndepNoise;
    x->FitLeftLim = t->FitLeftLim;
    x->FitRightLim = t->FitRightLim;
    x->Meniscus = t->Meniscus;
    x->Bottom = t->Bottom;
    // The search ranges for meniscus and bottom are passed on for velocity data only.
    if (!se) {
      x->MAXMENISCUS = t->MAXMENISCUS;
      x->MINMENISCUS = t->MINMENISCUS;
      x->MAXBOTTOM = t->MAXBOTTOM;
      x->MINBOTTOM = t->MINBOTTOM;
    }
    // The indices are set after the fit limits have been copied, so that they belong to the
    // template's limits and not to those the experiment had after loading.
    x->SetFitLeftLimIndices();
    x->SetFitRightLimIndices();
    CopyLocalConcsAndExtinctions(*t, x);
  };
  return LoadBackAndSave(bsilent, bdisplaydata, w, xppath.c_str(), t, itemplate,
                         se ? MULTISEDEQ : SEDVELOCITY, list, copy, true);
}

}  // namespace

bool MakeSimulatedSurfBindIsothermxpFromScratch(bool bsilent, bool bdisplaydata, ZEZIWindow* pWind,
                                                char* savepath, CExperiment* t, int itemplate) {
  return WriteIsotherm(IsoKind::SurfBind, bsilent, bdisplaydata, pWind, savepath, t, itemplate);
}
bool MakeSimulatedSurfCompIsothermxpFromScratch(bool bsilent, bool bdisplaydata, ZEZIWindow* pWind,
                                                char* savepath, CExperiment* t, int itemplate) {
  return WriteIsotherm(IsoKind::SurfComp, bsilent, bdisplaydata, pWind, savepath, t, itemplate);
}
bool MakeSimulatedAnisoIsothermxpFromScratch(bool bsilent, bool bdisplaydata, ZEZIWindow* pWind,
                                             char* savepath, CExperiment* t, int itemplate) {
  return WriteIsotherm(IsoKind::Aniso, bsilent, bdisplaydata, pWind, savepath, t, itemplate);
}
bool MakeSimulatedSpectroscopyIsothermxpFromScratch(bool bsilent, bool bdisplaydata,
                                                    ZEZIWindow* pWind, char* savepath,
                                                    CExperiment* t, int itemplate) {
  return WriteIsotherm(IsoKind::Spectro, bsilent, bdisplaydata, pWind, savepath, t, itemplate);
}
bool MakeSimulatedSVIsothermxpFromScratch(bool bsilent, bool bdisplaydata, ZEZIWindow* pWind,
                                          char* savepath, CExperiment* t, int itemplate) {
  return WriteIsotherm(IsoKind::SVIso, bsilent, bdisplaydata, pWind, savepath, t, itemplate);
}
bool MakeSimulatedSVBoundaryxpFromScratch(bool bsilent, bool bdisplaydata, ZEZIWindow* pWind,
                                          char* savepath, CExperiment* t, int itemplate) {
  return WriteScans(false, bsilent, bdisplaydata, pWind, savepath, t, itemplate);
}
bool MakeSimulatedSExpFromScratch(bool bsilent, bool bdisplaydata, ZEZIWindow* pWind,
                                  char* savepath, CExperiment* t, int itemplate) {
  return WriteScans(true, bsilent, bdisplaydata, pWind, savepath, t, itemplate);
}

bool NewMakeSimulatedITCxpFromScratch(bool bsilent, bool bdisplaydata, ZEZIWindow* pWind,
                                      char* savepath, CExperiment* t, float fninj, float injvol,
                                      int itemplate) {
  // A fractional count is cut down, so 25.9 gives 25 injections. The test below needs NDAT[1] to
  // cover that number, because the loops index the data arrays up to ninj.
  const int ninj = static_cast<int>(std::floor(fninj));
  if (!t || ninj < 1 || t->NFILES < 1 || !t->NDAT || t->NDAT[1] < ninj || !t->ITCinjvol ||
      !t->ITCinjconc || !t->ITCcellconc)
    return false;
  for (int j = 1; j <= ninj; ++j) t->ITCinjvol[j] = injvol;
  // Indices 1 to ninj + 1 are used and index 0 stays empty, hence two extra elements: 25
  // injections need 27.
  std::vector<double> cell(ninj + 2), inj(ninj + 2);
  ITCCalculateConcentrations(t->bITCUnmixedNeck, t->ITCcellvolume,
                             t->ITCCellConcCorrFactor * t->ITCInicellconc,
                             t->ITCSyringConcCorrFactor * t->ITCsyringconc, t->ITCinjvol, ninj,
                             cell.data(), inj.data());
  for (int k = 1; k <= ninj + 1; ++k) {
    t->ITCcellconc[k] = static_cast<float>(cell[k]);
    t->ITCinjconc[k] = static_cast<float>(inj[k]);
  }
  // The x value of injection j pairs the injectant entry j + 1 with the cell entry j. With inj[2]
  // = 2e-6 and cell[1] = 2e-5 the first ratio is 0.1. An empty cell gives 0 and avoids a division
  // by zero.
  for (int j = 1; j <= ninj; ++j)
    t->ppRData[1][j] = cell[j] != 0.0 ? static_cast<float>(inj[j + 1] / cell[j]) : 0.0f;
  t->FitLeftLim = t->ppRData[1][1];
  t->FitRightLim = t->ppRData[1][ninj];
  t->bIsActive = true;
  Simulate(pWind, t, false);
  // Without a path the template has still received its concentrations, ratios and simulated fit.
  // The false result then means only that no file was written.
  if (!savepath) return false;
  const std::string xppath = savepath;
  if (t->ExperimentalNoise > 0.0)
    for (int j = 1; j <= ninj; ++j) t->ppAFit[1][j] += Noise(*t);
  const std::string file = DataFile(*t, 1);
  // If the folder cannot be made, the file is not attempted. Both failures share the message and
  // the clean-up below.
  if (!MakeFolder(*t) || !WriteITCDatFile(file.c_str(), ninj, t->ppRData[1], t->ppAFit[1],
                                          t->ITCinjvol, t->ITCinjconc, t->ITCcellconc)) {
    std::printf("\n\aAttention: could not open %s", file.c_str());
    std::fflush(stdout);
    RemoveTemporaries(*t);
    return false;
  }
  const std::string list = t->ppDataFileNames[1];
  auto copy = [t](CExperiment* x) {
    CopyXpITCParameters(t, x);
    // Set after the parameters are copied, so the new experiment varies its baseline whatever the
    // template says.
    x->VaryITCBaseline = true;
  };
  return LoadBackAndSave(bsilent, bdisplaydata, pWind, xppath.c_str(), t, itemplate, ITC, list,
                         copy, false);
}

// ---- finishing a generation ----

void FinishWithoutSimulations(ZEZIWindow* pWind) {
  // Works without a template too, in which case it only repaints. The slot is emptied before the
  // delete so that the collection keeps no dangling pointer, and only if it still holds t, as
  // LoadBackAndSave may have emptied it already. The cleared global makes a second call harmless.
  CExperiment* t = pSIMParameterTemplateXP;
  if (t) {
    const int slot = t->iExperimentNumber;
    if (slot >= 1 && slot <= iMaxExp && ppAllExperiments && ppAllExperiments[slot] == t)
      ppAllExperiments[slot] = nullptr;
    delete t;
    pSIMParameterTemplateXP = nullptr;
    CheckXpTypes();
  }
  ToolsRepaint(pWind);
}

namespace {

enum class WriterKind { None, SurfBind, SurfComp, Aniso, ITCKind, SVIso, Spectro, SV, SE };

// Data type and experiment type must both match, except for ISOTHERM, which is accepted with any
// data type because SVIsothermText chooses the layout itself.
WriterKind WriterOf(const CExperiment& t) {
  const DATATYPE d = t.DataType;
  const EXPERIMENTTYPE e = t.ExperimentType;
  if (d == SURFTITRATION && e == SURFBIND) return WriterKind::SurfBind;
  if (d == SURFCOMPISOTHERM && e == SPRSOLCOMP) return WriterKind::SurfComp;
  if (d == ANISOTROPISOTHERM && e == ANISOTROPY) return WriterKind::Aniso;
  if (d == TITRATION && e == ITC) return WriterKind::ITCKind;
  if (e == ISOTHERM) return WriterKind::SVIso;
  if (d == FLUORQUENCHISOTHERM && e == SPECTROSCOPY) return WriterKind::Spectro;
  if (d == ABSORBANCE && e == SEDVELOCITY) return WriterKind::SV;
  if (d == ABSORBANCE && e == MULTISEDEQ) return WriterKind::SE;
  return WriterKind::None;
}

// The default serves both kinds of scans. None would also land there, but FinishSimulation turns
// it away before asking for an extension.
const char* ExtensionOf(WriterKind k) {
  switch (k) {
    case WriterKind::SurfBind: return ".surfiso";
    case WriterKind::SurfComp: return ".sprsolc";
    case WriterKind::Aniso: return ".faniso";
    case WriterKind::ITCKind: return ".dat";
    case WriterKind::SVIso: return ".isotherm";
    case WriterKind::Spectro: return ".siso";
    default: return ".r00";
  }
}

// The globals point to the caller's vector pointers, so setting *h to null reaches the caller and
// a repeated call finds nothing to free. The upper bound n has to be the one the vectors were
// allocated with.
void FreeVectors(int n) {
  float** holders[3] = {ppSIMcavecs, ppSIMcbvecs, ppSIMccvecs};
  for (float** h : holders)
    if (h && *h) {
      free_vector(*h, 1, n > 0 ? n : 1);
      *h = nullptr;
    }
}

}  // namespace

void FinishSimulation(ZEZIWindow* pWind) {
  CExperiment* t = pSIMParameterTemplateXP;
  if (!t) return;
  const int n = iSIMnpoints;
  // The vectors for A and B are required by the test below, while C may be null.
  float* a = ppSIMcavecs ? *ppSIMcavecs : nullptr;
  float* b = ppSIMcbvecs ? *ppSIMcbvecs : nullptr;
  float* c = ppSIMccvecs ? *ppSIMccvecs : nullptr;
  const WriterKind kind = WriterOf(*t);
  // Nothing is written without a chosen experiment path or without concentrations.
  if (SimSavePath[0] == '\0' || n < 1 || !a || !b || kind == WriterKind::None) {
    AbandonGeneration(pWind);
    FreeVectors(n);
    return;
  }
  const bool scans = kind == WriterKind::SV || kind == WriterKind::SE;
  bool prepared = true;
  if (!scans) {
    // Isotherms and ITC get new data arrays for n points from the concentration vectors. Scans
    // keep the arrays they have and take only the first element of each vector as their loading
    // concentration.
    prepared = t->CreateDummyDataStructures(1, n, a, b, c);
  } else if (t->pLocalConcentrations) {
    t->pLocalConcentrations[1] = a[1];
    t->pLocalConcentrations[2] = b[1];
    t->pLocalConcentrations[3] = c ? c[1] : 0.0f;
  }
  // For "/sim/run.xp" the temporary folder is "/sim/run/". The closing separator is needed because
  // DataFolder and the file name are simply joined.
  const std::string folder = (fs::path(SimSavePath).parent_path() / StemOf(SimSavePath)).string() + "/";
  delete[] t->pDataDirectory;
  t->pDataDirectory = new char[folder.size() + 1];
  std::memcpy(t->pDataDirectory, folder.c_str(), folder.size() + 1);
  t->bIsActive = true;
  for (int f = 1; prepared && f <= t->NFILES && t->ppDataFileNames; ++f) {
    char name[300];
    // With the stem "run" an ITC file becomes "run_1.dat" and the second velocity scan
    // "run_2.r00". snprintf cuts the name to fit the buffer.
    std::snprintf(name, sizeof name, "%s_%d%s", StemOf(SimSavePath).c_str(), f, ExtensionOf(kind));
    delete[] t->ppDataFileNames[f];
    t->ppDataFileNames[f] = new char[std::strlen(name) + 1];
    std::memcpy(t->ppDataFileNames[f], name, std::strlen(name) + 1);
  }
  bool written = false;
  if (prepared) {
    const int it = iSIMTemplateXP;
    switch (kind) {
      case WriterKind::SurfBind:
        written = MakeSimulatedSurfBindIsothermxpFromScratch(true, true, pWind, SimSavePath, t, it);
        break;
      case WriterKind::SurfComp:
        written = MakeSimulatedSurfCompIsothermxpFromScratch(true, true, pWind, SimSavePath, t, it);
        break;
      case WriterKind::Aniso:
        written = MakeSimulatedAnisoIsothermxpFromScratch(true, true, pWind, SimSavePath, t, it);
        break;
      case WriterKind::ITCKind:
        TranslateSimITCConditions(t);
        // The number of points serves as the number of injections, and they share one volume.
        written = NewMakeSimulatedITCxpFromScratch(true, true, pWind, SimSavePath, t,
                                                   static_cast<float>(n), SimITCInjVols, it);
        break;
      case WriterKind::SVIso:
        written = MakeSimulatedSVIsothermxpFromScratch(true, true, pWind, SimSavePath, t, it);
        break;
      case WriterKind::Spectro:
        written = MakeSimulatedSpectroscopyIsothermxpFromScratch(true, true, pWind, SimSavePath, t, it);
        break;
      case WriterKind::SV:
        written = MakeSimulatedSVBoundaryxpFromScratch(true, true, pWind, SimSavePath, t, it);
        break;
      case WriterKind::SE:
        written = MakeSimulatedSExpFromScratch(true, true, pWind, SimSavePath, t, it);
        break;
      case WriterKind::None: break;
    }
  }
  // The template goes in every case.
  const std::string savepath = SimSavePath;
  // This deletes the template, so t must not be used below this line. The vectors are freed after
  // it because the preparation above was still reading them.
  FinishWithoutSimulations(pWind);
  FreeVectors(n);
  CheckXpTypes();
  EndPreparation(pWind, written);
  if (!written) {
    Box(pWind, "the simulated experiment could not be written to " + savepath +
                   " - nothing was loaded and the configuration was not changed");
    return;
  }
  // Not loading is a normal end: the experiment file stays on disk and the configuration is left
  // alone.
  if (!bloadsimulatdata) return;
  int k = 0;
  {
    IsoFlagGuard silenced(bAddExperimentSILENCED, true);
    k = AddExperiment(pWind, savepath.c_str());
  }
  if (k < 1 || !ppAllExperiments[k]) {
    Box(pWind, "could not load the simulated experiment " + savepath +
                   " - the configuration was not changed");
    return;
  }
  // Reached only when the file was both written and loaded, so an earlier failure leaves the
  // current configuration as it was. The path is set before GenUpdateConfig runs, and the folder
  // is then derived from that same path.
  bConfigKnown = true;
  CurrentConfigPath = SimConfigName;
  {
    IsoFlagGuard relative(bMakeConfigDirsRelative, true);
    IsoFlagGuard inplace(bXPAlreadyInPlace, true);
    GenUpdateConfig(pWind);
  }
  GenSetCaption(pWind, CurrentConfigPath);
  CONFIGDIR = ConfigFolderOf(CurrentConfigPath);
  bCONFIGDIRknown = true;
  GenSaveOldConfigDir(pWind, CONFIGDIR);
  CheckXpTypes();
}
