// Keeps the open analysis across a command and puts it back after a Cancel (shell/analysiskeeper.h).
#include "shell/analysiskeeper.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string_view>
#include <utility>

#include "config/ioconfig.h"
#include "config/ioglobalpar.h"
#include "distributions/distribstate.h"
#include "distributions/prior.h"
#include "evaluation/evaluation.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpfile.h"
#include "experiments/xpresultstamp.h"
#include "experiments/xpresulttext.h"
#include "fitting/bounds.h"
#include "fitting/fitkeeper.h"
#include "fitting/fitstate.h"
#include "fitting/floatstore.h"
#include "fitting/groups.h"
#include "fitting/newoptimize.h"
#include "legacysolvers/sedreact.h"
#include "legacysolvers/simalloc.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "parameters/modeltable.h"
#include "parameters/ormodels.h"
#include "parameters/vbar.h"
#include "platform/sys/clocale.h"
#include "platform/ui/answers.h"
#include "shell/settings.h"
#include "shell/windowcommands.h"
#include "shell/zeziwindow.h"

namespace {

using Regions = AnalysisRegions;

template <class T>
void Scalar(Regions& r, T& v) {
  r.emplace_back(static_cast<void*>(&v), sizeof v);
}
void Block(Regions& r, const void* p, std::size_t bytes) {
  if (p && bytes) r.emplace_back(const_cast<void*>(p), bytes);
}
// Entries 0..n of a 1-based array.
template <class T>
void Entries(Regions& r, T* p, int n) {
  if (p && n >= 0) Block(r, p, sizeof(T) * (static_cast<std::size_t>(n) + 1));
}

// The multi-signal mode's tables and options, which its parameter file, its model's dialogs,
// its calculators and a selection set: the extinctions of the species and chromophores with
// their fit flags, the signals and sets linked, the total-concentration constraint.
void MultiSignalTableRegions(Regions& r) {
  const auto add = [&r](auto& v) { Scalar(r, v); };
  add(gNSETS), add(gNMULTIWLVEL), add(bNWLLINKSknown), add(MultiWLExtDisc), add(MultiWLExtCont1);
  add(MultiWLExtCont2), add(MultiWLExtCont3), add(RealMultiWLExtDisc), add(RealMultiWLExtCont1);
  add(RealMultiWLExtCont2), add(RealMultiWLExtCont3), add(MultiWLactivediscE), add(bExtInChromophoreMultiples);
  add(bExtInChromMultiplesDisc), add(bExtInChromMultiplesDiscExcept1), add(WithCont1Chroms), add(WithCont2Chroms);
  add(WithCont3Chroms), add(gNMULTIWLCONT1), add(gNMULTIWLCONT2), add(gNMULTIWLCONT3), add(Cont1Indx);
  add(Cont2Indx), add(Cont3Indx), add(nMultiWLParametersEntered), add(GlobExtScale), add(bWithMultWLTotalConcReg);
  add(bAutoAdjustWLTotalConcRegAlpha), add(dMultiWLTotalConcRegAlpha), add(InitialdMultiWLTotalConcRegAlpha);
  add(dMultiWLTotalConc1), add(dMultiWLTotalConc2), add(dMultiWLTotalConc3), add(bAutoAdjustWLTotalConcTolerance);
  add(dMultiWLTotalConcTolerance), add(bTotalConcConstraintRelative), add(fMultiWLTotalConcSMIN);
  add(fMultiWLTotalConcSMAX), add(pMultiWLTotalConcVecGamma), add(AddTikhonovRegAlpha), add(bChromophoresUsed);
  add(dMultiWLDNorm), add(MultiWLChromoExt);
  for (bool* b : {&bFitChromo1WL1, &bFitChromo1WL2, &bFitChromo1WL3, &bFitChromo2WL1, &bFitChromo2WL2,
                  &bFitChromo2WL3, &bFitChromo3WL1, &bFitChromo3WL2, &bFitChromo3WL3})
    add(*b);
}

}  // namespace

void AnalysisGlobalRegions(AnalysisRegions& r) {
  int n = 0;
  const ParamRow* rows = ParameterRows(&n);
  for (int i = 0; i < n; ++i) {
    const ParamRow& row = rows[i];
    const std::size_t size = row.type == ParamType::Float    ? sizeof(float)
                             : row.type == ParamType::Double ? sizeof(double)
                             : row.type == ParamType::Int    ? sizeof(int)
                                                             : sizeof(bool);
    Block(r, row.value, size);
    if (row.vary) Block(r, row.vary, row.varyIsBool ? sizeof(bool) : sizeof(int));
  }
  for (auto* a : {pfConcentration, pfSed, pfDiffCoeff}) Entries(r, a, NMAXCOMPONENTS);
  for (auto* a : {piComponentExist, piVaryConc, piVarySed, piVaryDiffCoeff}) Entries(r, a, NMAXCOMPONENTS);
  int models = 0;
  const ModelRow* m = ModelRows(&models);
  for (int i = 0; i < models; ++i) Block(r, m[i].flag, sizeof(bool));
  for (bool* b : {&bFitMandS, &bAutoVaryConc, &bConclocal, &bMultiWL_1, &bMultiWL_2, &bMultiWL_3,
                  &bSedReactSimulation, &bNonInteract, &bNonidealSelfAssoc, &bNonidealHeteroAssoc,
                  &bSimulateSeparateExperiments, &bGlobalFitTotalConcs, &bWithNonPartiSpec, &bSimForDistribution,
                  &bAutoSimMethod, &bVisualizeFreeComplex, &bIsoConcCorrectionUsed, &bTikhonovRegularization,
                  &bMaxEntRegularization, &bFitWithConstraints, &bWithSSROutput, &bUseGridFromFile,
                  &bUse2grids2d, &bExportNormalEquations, &bApplyITCConcentrationCorrection})
    Scalar(r, *b);
  Scalar(r, FITTOL);
  // The global chi-square the result lines show, as the last run left it.
  Scalar(r, CExperiment::nglobres);
  Scalar(r, CExperiment::nglobresapp);
  Scalar(r, CExperiment::globredchisq);
  Scalar(r, CExperiment::globssr);
  Scalar(r, concdetectionlimit);
  Scalar(r, DistributionPlotType);
  // The solver and optimiser settings (the configuration's setting lines, the Lamm settings dialog, the
  // fit method and its annealing schedule).
  for (bool* b : {&bWithCompressibility, &bSettingsMayShutOffBackDiffusion, &bAutoDynamicGridSize, &bRampOmega,
                  &bTimesFromWWT, &bClaverieCN, &bMovingGrid, &bFixedDt, &bAutoGridSed, &bOptimizeClaverieGrid,
                  &bExperimentalInitial, &bWithLowLimCutOffIfPossible, &bCorrectAbsorbanceTimeRes,
                  &bCorrectAbsorbanceRadialRes, &SRLIMITRANGE, &SRTESTING, &bIntermediateSpeciesOutput,
                  &bNewSedReactSimulation, &bSRFixedDt, &bShutOffBackDiffusion, &bSAFinalML, &bSAFinalSimplex,
                  &bMarquardLevenbergMin, &bSimAnnealMin})
    Scalar(r, *b);
  for (float* f : {&COMPRESSIBILITY, &CompressibilityCriticalRPM, &SCHANGEMETHOD, &SCHANGEMETHODOPT, &fGridSizePPS,
                   &fAbsorbanceScanVelocity, &fAbsorbanceScanRadialResolution, &SAmaxTemp, &SATemperature})
    Scalar(r, *f);
  for (double* d : {&SettingsBackDiffusionLimit, &GridSedCoeff, &UserRelativeIncrease, &MaxRelativeIncrease,
                    &MinRelativeIncrease, &DesiredRelativeIncrease, &RELCUTOFFLIM, &SRMAXSED, &SRMAXREACT})
    Scalar(r, *d);
  for (int* i : {&nDefaultGridSize, &nGridSizeUpperLimit, &nGridSizeLowerLimit, &SRCORRLEVEL, &nGridSize,
                 &nSAItMax, &nSANumberOfTemps})
    Scalar(r, *i);
  // The distribution settings the parameter dialogs edit.
  Scalar(r, nDistribSpecies);
  for (float* f : {&Smin, &Smax, &PriorFrictionalRatio, &AcceptedVarianceRatio, &Smin2dfocus, &Smax2dfocus,
                   &Sinc2dfocus, &SminCoarse2d, &SmaxCoarse2d, &SincCoarse2d, &ff0min2dfocus, &ff0max2dfocus,
                   &ff0inc2dfocus, &ff0minCoarse2d, &ff0maxCoarse2d, &ff0incCoarse2d, &Rmin2dfocus, &Rmax2dfocus,
                   &Rinc2dfocus, &RminCoarse2d, &RmaxCoarse2d, &RincCoarse2d, &Mmin2dfocus, &Mmax2dfocus,
                   &Minc2dfocus, &MminCoarse2d, &MmaxCoarse2d, &MngridCoarse2d, &MCDff01, &MCDff02, &MCDff03,
                   &MCDsmin1, &MCDsmin2, &MCDsmin3, &MCDsmax1, &MCDsmax2, &MCDsmax3, &MCDWPval})
    Scalar(r, *f);
  Scalar(r, iFitPriorFrictionalRatio);
  Scalar(r, bStartupParametersRead);
  Scalar(r, RESULTSFILE2D);
  Scalar(r, GRIDFILE2D);
  for (int* i : {&nMCDspecies1, &nMCDspecies2, &nMCDspecies3, &nMCDlinkMBase, &nMCDlinkMfrom, &nMCDlinkMto,
                 &nMCDlinkSBase, &nMCDlinkSfrom, &nMCDlinkSto})
    Scalar(r, *i);
  for (bool* b : {&MCDfitff01, &MCDfitff02, &MCDfitff03, &MCDlinlog1, &MCDlinlog2, &MCDlinlog3, &MCDWithTikhReg,
                  &MCDbNormalize, &bMCDlinkM, &bMCDlinkS, &bMCDfloatSpec1})
    Scalar(r, *b);
  Scalar(r, MCDglobM);
  Scalar(r, MCDglobS);
  Scalar(r, MCDSpecExistArray);
  Scalar(r, MCDfitM);
  Scalar(r, MCDfitS);
  // The links between experiments, and the fit flags the float store holds.
  for (int* link : {iLINKCONCSA, iLINKCONCSB, iLINKCONCSC, iLINKMENBOTS, iLINKEXTCOEFFA, iLINKEXTCOEFFB,
                    iLINKEXTCOEFFC, iLINKMWLSET, iLINKMWLWL})
    Entries(r, link, iMaxExp);
  for (int x = 1; ppiLINKSPECCHANGES && x <= iMaxExp; ++x) Entries(r, ppiLINKSPECCHANGES[x], NMAXSpectralChanges);
  Scalar(r, FLOATSTORE);
  Entries(r, CONSTRAINSTOREABSPOS, NFLOATSTORE);
  Entries(r, fSimCompoConcentrations, 4);
  MultiSignalTableRegions(r);
}

void AnalysisSolutionRegions(AnalysisRegions& r) {
  AddDistributionSolutionRegions(r);
  AddMultiSignalSolutionRegions(r);
}

namespace {

bool IsPerFileType(EXPERIMENTTYPE t) {
  return t == SEDEQUILIBRIUM || t == MULTISEDEQ || t == ISOTHERM || t == SURFBIND || t == SPRSOLCOMP ||
         t == SPECTROSCOPY || t == ANISOTROPY;
}

// Everything of an experiment its dialogs, its file and a run write: every field of its file,
// the fit window with its per-scan limits, the excluded points, its loadings and linear
// parameters, its fitted curves, noise and statistics.
void ExperimentRegions(CExperiment& x, Regions& r) {
  for (const XpItem& it : XpTableItems(x, 0, INT_MAX)) {
    if (it.f) Scalar(r, *it.f);
    if (it.d) Scalar(r, *it.d);
    if (it.i) Scalar(r, *it.i);
    if (it.b) Scalar(r, *it.b);
  }
  Block(r, x.Comment, x.Comment ? std::strlen(x.Comment) + 1 : 0);
  Block(r, x.ExperimentFileName, x.ExperimentFileName ? std::strlen(x.ExperimentFileName) + 1 : 0);
  for (bool* b : {&x.bIsActive, &x.bShowExperiment, &x.bPaintFit, &x.bKnowExperimentFileName,
                  &x.bCorrectRotorStretchTI, &x.bCorrectRotorStretchMC, &x.bLocalAnisotropySpecies,
                  &x.SurfCompBindFreeA, &x.SurfCompBindFreeB, &x.SurfCompBindFreeC, &x.bITCTitrateBintoA,
                  &x.bITCTitrateAintoB, &x.bITCTitrateBintoAC, &x.bITCTitrateACintoB, &x.bITCTitrateBCintoA,
                  &x.bITCTitrateAintoBC, &x.bITCTitrateCintoAB, &x.bITCTitrateABintoC, &x.bITCTitrateAintoC,
                  &x.bITCTitrateCintoA, &x.bITCTitrateCintoB, &x.bITCTitrateBintoC, &x.bITCTitrateBCintoAC,
                  &x.bITCTitrateAintoBCD, &x.bNoiseIsDefault, &x.bNoModelFit, &x.bZeroModel})
    Scalar(r, *b);
  Scalar(r, x.iExperimentNumber);
  Scalar(r, x.DataType);
  Scalar(r, x.Rotor);
  Scalar(r, x.Pathlength);
  Scalar(r, x.nNumberExcludedIsothermDataPoints);
  if (x.piListExcludedIsothermDataPoints && x.nNumberExcludedIsothermDataPoints > 0)
    Block(r, x.piListExcludedIsothermDataPoints + 1, sizeof(int) * x.nNumberExcludedIsothermDataPoints);
  if (x.NDAT && x.NFILES > 0) Entries(r, x.piMaskExcludedIsothermDataPoints, x.NDAT[1]);
  Entries(r, x.pFitLeftLimInd, x.NFILES);
  Entries(r, x.pFitRightLimInd, x.NFILES);
  Entries(r, x.piFitSpectralChanges, NMAXSpectralChanges);
  Entries(r, x.pFitLocalAnisotropySpecies, NMAXSpectralChanges);
  const int extraRows = IsPerFileType(x.ExperimentType) ? x.NFILES : 1;
  for (int f = 1; x.ppMultiLocalExtraConcs && f <= extraRows; ++f) Entries(r, x.ppMultiLocalExtraConcs[f], NEXTRACONCS);
  for (const CExperiment::FitStateRegion& fs : x.FitStateRegions())
    if (!fs.work) Block(r, fs.at, fs.bytes);
}

// The experiment's part of the last distribution run's work space, every block in its place.
void ExperimentWorkRegions(CExperiment& x, Regions& r) {
  for (const CExperiment::FitStateRegion& fs : x.FitStateRegions())
    if (fs.work) r.emplace_back(fs.at, fs.bytes);
}

template <class F>
void Keep(F regions, std::vector<std::size_t>& sizes, std::vector<char>& data) {
  Regions r;
  r.reserve(256);
  regions(r);
  std::size_t total = 0;
  for (const auto& region : r) total += region.second;
  // Every command keeps the state: one allocation each for the sizes and the bytes.
  sizes.clear();
  sizes.reserve(r.size());
  data.clear();
  data.reserve(total);
  for (const auto& [at, bytes] : r) {
    sizes.push_back(bytes);
    const char* c = static_cast<const char*>(at);
    data.insert(data.end(), c, c + bytes);
  }
}

// Writes the kept bytes back into the regions as they are now; false where a region no longer
// has the size it had (an array made anew at another size).
template <class F>
bool Restore(F regions, const std::vector<std::size_t>& sizes, const std::vector<char>& data) {
  Regions r;
  regions(r);
  // Where the number of regions changed, only those before the first that differs in size
  // keep their places.
  const bool sameCount = r.size() == sizes.size();
  bool whole = sameCount;
  std::size_t at = 0;
  for (std::size_t i = 0; i < r.size() && i < sizes.size(); ++i) {
    if (r[i].second != sizes[i]) {
      whole = false;
      if (!sameCount) break;
    } else if (sizes[i]) {
      std::memcpy(r[i].first, data.data() + at, sizes[i]);
    }
    at += sizes[i];
  }
  return whole;
}

std::string Num(double v) { return plat::CFormat("%.9g", v); }

void AddLines(std::map<std::string, std::string>& s, const std::string& prefix, const std::string& text) {
  int line = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    s[prefix + std::to_string(++line)] = text.substr(start, end - start);
    start = end + 1;
  }
}

// A digest key ("part|name") as the user reads it: the part's word where the name alone does not
// say what it is.
std::string PlainKey(const std::string& key) {
  static const std::map<std::string, std::string> words = {
      {"model", "model "}, {"bounds", "bounds "}, {"window", "fit window "}, {"result", "result "},
      {"distribution", "distribution "}};
  const std::size_t bar = key.find('|');
  if (bar == std::string::npos) return key;
  const auto w = words.find(key.substr(0, bar));
  return (w == words.end() ? std::string() : w->second) + key.substr(bar + 1);
}

// "key: before -> after" for every key that differs, each key as `name` writes it.
std::string Differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after, std::string (*name)(const std::string&)) {
  std::string text;
  for (const auto& [k, v] : before) {
    const auto at = after.find(k);
    const std::string w = at == after.end() ? "(none)" : at->second;
    if (w != v) text += name(k) + ": " + v + " -> " + w + "\n";
  }
  for (const auto& [k, w] : after)
    if (!before.count(k)) text += name(k) + ": (none) -> " + w + "\n";
  return text;
}

// The regions' size and a hash of their bytes, each region hashed where it lies (the arrays of a
// run's curves run to megabytes: no copy of them is made).
std::string BytesDigest(const Regions& r) {
  std::size_t size = 0, hash = 0;
  for (const auto& [at, bytes] : r) {
    if (!bytes) continue;
    size += bytes;
    const std::size_t h = std::hash<std::string_view>()(std::string_view(static_cast<const char*>(at), bytes));
    hash ^= h + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
  }
  return std::to_string(size) + " bytes, hash " + std::to_string(hash);
}

}  // namespace

struct AnalysisKeeper::Opaque {
  LastFitRecord lastFit;
  ResultStamps stamps;
  std::string regularizationNote;
  KeptSolutions solutions;
};

namespace {

// The result text of every experiment as it would be drawn now.
std::string ResultLines() {
  std::string s;
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x) {
    const CExperiment* e = ppAllExperiments[x];
    if (!e) continue;
    XpResultText t;
    e->BuildGlobalText(t, false);
    for (const std::string& l : t.line) s += l + "\n";
    for (const std::string& c : t.conc) s += c + "\n";
  }
  return s;
}

}  // namespace

AnalysisKeeper::AnalysisKeeper(ZEZIWindow* w) : w_(w), opaque_(std::make_unique<Opaque>()) {
  const ModelRow* row = SelectedModelRow();
  model_ = row ? row->id : 0;
  Keep(AnalysisGlobalRegions, globals_.sizes, globals_.data);
  for (int s = 1; ppAllExperiments && s <= iMaxExp; ++s) {
    CExperiment* x = ppAllExperiments[s];
    if (!x) continue;
    Experiment e;
    e.x = x;
    e.slot = s;
    Keep([x](Regions& r) { ExperimentRegions(*x, r); }, e.bytes.sizes, e.bytes.data);
    Keep([x](Regions& r) { ExperimentWorkRegions(*x, r); }, e.work.sizes, e.work.data);
    experiments_.push_back(std::move(e));
  }
  for (int k = 1; k <= iConstrainParams; ++k)
    bounds_.push_back({ConstrainParamsNames && ConstrainParamsNames[k] ? ConstrainParamsNames[k] : "",
                       ConstrainParamsMin[k], ConstrainParamsMax[k], ConstrainParamsAbsoluteIndex[k]});
  speciesNumber_ = InteractingModelMacroscopicSpeciesNumber.load();
  for (int g = 1; iiExptGroups && iGroupSizes && g <= nActiveExptsOrGroups; ++g)
    groups_.emplace_back(iiExptGroups[g] + 1, iiExptGroups[g] + 1 + iGroupSizes[g]);
  groupSlots_ = iGroupMaxNbXp;
  groupHeader_ = strGroupHeader;
  opaque_->lastFit = KeepLastFitRecord();
  opaque_->stamps = KeepResultStamps();
  opaque_->regularizationNote = GlobalDistRegularizationNote();
  digest_ = AnalysisDigest(w);
  // Shown, or to be drawn by the next paint (a run just ended).
  resultText_ = w->ResultTextShown() || bWithSSROutput;
  if (resultText_) resultLines_ = ResultLines();
}

AnalysisKeeper::~AnalysisKeeper() = default;

bool AnalysisKeeper::ExperimentGone() const {
  std::set<CExperiment*> present;
  for (int s = 1; ppAllExperiments && s <= iMaxExp; ++s)
    if (ppAllExperiments[s]) present.insert(ppAllExperiments[s]);
  for (const Experiment& e : experiments_)
    if (!present.count(e.x)) return true;
  return false;
}

void AnalysisKeeper::WipeStaleResultText() {
  // A run of the command draws its own text at the next paint; lines of a run that still hold
  // (a fit drawn during the command) stay.
  if (resultText_ && w_->ResultTextShown() && !bWithSSROutput && !GlobalRunResultsCurrent() &&
      ResultLines() != resultLines_)
    w_->ExPaint();
}

std::string AnalysisKeeper::Changes() const { return AnalysisDifferences(digest_, AnalysisDigest(w_)); }

std::string AnalysisKeeper::PutBack() {
  const plat::QuietQuestions quiet;
  std::string lost;
  // Experiments the command added go; one it removed cannot come back.
  std::set<CExperiment*> kept;
  for (const Experiment& e : experiments_) kept.insert(e.x);
  for (int s = iMaxExp; ppAllExperiments && s >= 1; --s) {
    CExperiment* x = ppAllExperiments[s];
    if (x && !kept.count(x)) RemoveExperiment(w_, x->iExperimentNumber);
  }
  std::set<CExperiment*> present;
  for (int s = 1; ppAllExperiments && s <= iMaxExp; ++s)
    if (ppAllExperiments[s]) present.insert(ppAllExperiments[s]);
  bool moved = false;
  for (const Experiment& e : experiments_) {
    if (!present.count(e.x)) {
      lost += plat::CFormat("experiment %d was removed\n", e.slot);
      continue;
    }
    moved = moved || ppAllExperiments[e.slot] != e.x;
  }
  if (moved && lost.empty()) {
    for (int s = 1; s <= iMaxExp; ++s) ppAllExperiments[s] = nullptr;
    for (const Experiment& e : experiments_) ppAllExperiments[e.slot] = e.x;
  }
  CheckXpTypes();
  // The model first: selecting it again makes what it needs; its values follow below.
  const ModelRow* now = SelectedModelRow();
  if ((now ? now->id : 0) != model_) {
    bModelFromConfiguration = true;
    bDontLoadDefaults = true;
    if (model_ != 0) SelectModel(w_, model_);
    else w_->UnCheckAllSystems();
    bDontLoadDefaults = false;
    bModelFromConfiguration = false;
  }
  if (!Restore(AnalysisGlobalRegions, globals_.sizes, globals_.data)) lost += "settings of the model\n";
  // The solver's work vectors may have been made for a grid or scheme the command set: the next
  // run makes them for the settings put back.
  if (itervecalloc) RemoveIterationVectors();
  InteractingModelMacroscopicSpeciesNumber = speciesNumber_;
  for (const Experiment& e : experiments_) {
    if (!present.count(e.x)) continue;
    CExperiment* x = e.x;
    if (!Restore([x](Regions& r) { ExperimentRegions(*x, r); }, e.bytes.sizes, e.bytes.data))
      lost += plat::CFormat("the fit or data arrays of experiment %d\n", e.slot);
    // The work space of a run the command made at another resolution: the next run makes it anew.
    Restore([x](Regions& r) { ExperimentWorkRegions(*x, r); }, e.work.sizes, e.work.data);
  }
  if (!opaque_->solutions.PutBack()) lost += "the distribution solved\n";
  SetGlobalDistRegularizationNote(opaque_->regularizationNote);
  PutBackLastFitRecord(opaque_->lastFit);
  PutBackResultStamps(opaque_->stamps);
  // The groups as they were (a command that groups asks for the members one by one).
  bool sameGroups = static_cast<int>(groups_.size()) == nActiveExptsOrGroups && groupSlots_ == iGroupMaxNbXp;
  for (int g = 1; sameGroups && g <= nActiveExptsOrGroups; ++g)
    sameGroups = std::vector<int>(iiExptGroups[g] + 1, iiExptGroups[g] + 1 + iGroupSizes[g]) == groups_[g - 1];
  if (!sameGroups) {
    if (groups_.empty()) DeleteGroups();
    else MakeGroups(groups_, groupSlots_);
  }
  std::snprintf(strGroupHeader, sizeof strGroupHeader, "%s", groupHeader_.c_str());
  // The bounds as they were (a record names its parameter by a float-store slot).
  if (bounds_.empty()) {
    const bool on = bFitWithConstraints;
    ResetConstraints();
    bFitWithConstraints = on;
  } else {
    const int n = static_cast<int>(bounds_.size());
    std::vector<char*> names(n + 1, nullptr);
    std::vector<float> mins(n + 1), maxs(n + 1);
    std::vector<int> slots(n + 1);
    for (int k = 1; k <= n; ++k) {
      names[k] = const_cast<char*>(bounds_[k - 1].name.c_str());
      mins[k] = bounds_[k - 1].min;
      maxs[k] = bounds_[k - 1].max;
      slots[k] = bounds_[k - 1].slot;
    }
    const bool on = bFitWithConstraints;
    InstallConstraints(n, names.data(), mins.data(), maxs.data(), slots.data());
    bFitWithConstraints = on;
  }
  CheckXpTypes();
  CheckActiveXpTypes();
  w_->UpdateXPDependentMenu();
  // The model and fit-method check marks follow what was put back.
  w_->CheckModelMenu();
  for (int s = 1; ppAllExperiments && s <= iMaxExp; ++s)
    if (CExperiment* x = ppAllExperiments[s]) {
      x->UpdateDataMF(true);
      x->UpdateResMF(true);
    }
  // A repaint wipes the result text: what was on screen is drawn again, its lines current again
  // with the stamps put back.
  if (resultText_) bWithSSROutput = true;
  w_->ExPaint();
  // Whatever the state still holds of the command is named (the registry above misses it).
  if (lost.empty()) {
    lost = Differences(digest_, AnalysisDigest(w_), PlainKey);
  }
  return lost;
}

std::map<std::string, std::string> AnalysisDigest(ZEZIWindow* w) {
  std::map<std::string, std::string> s;
  s["model|selected"] = SelectedModelName();
  AddLines(s, "values|parameter file line ", GlobalParamsFileText(w));
  int n = 0;
  const ParamRow* rows = ParameterRows(&n);
  for (int i = 0; i < n; ++i) {
    const ParamRow& row = rows[i];
    std::string v = Num(ParameterValue(row));
    if (row.vary) v += plat::CFormat(" fit %d", row.varyIsBool ? *static_cast<const bool*>(row.vary) ? 1 : 0
                                                                : *static_cast<const int*>(row.vary));
    s[std::string("values|") + row.name] = v;
  }
  for (int k = 1; k <= NMAXCOMPONENTS; ++k)
    s["values|species " + std::to_string(k)] =
        plat::CFormat("exists %d c %.9g fit %d s %.9g fit %d D/M %.9g fit %d", piComponentExist[k], pfConcentration[k],
                      piVaryConc[k], pfSed[k], piVarySed[k], pfDiffCoeff[k], piVaryDiffCoeff[k]);
  s["settings|vbar20, hydration"] = Num(VBAR20) + " " + Num(HYDRATION);
  AddLines(s, "settings|setting ", ConfigSettingLines());
  s["settings|distribution"] = plat::CFormat("%d %.9g %.9g ff0 %.9g fit %d P %.9g", nDistribSpecies, Smin, Smax,
                                             PriorFrictionalRatio, iFitPriorFrictionalRatio, AcceptedVarianceRatio);
  s["settings|prior"] = std::to_string(std::hash<std::string>()(PriorFileText()));
  for (int x = 1; x <= iMaxExp; ++x) {
    std::string links;
    for (int* l : {iLINKCONCSA, iLINKCONCSB, iLINKCONCSC, iLINKMENBOTS, iLINKEXTCOEFFA, iLINKEXTCOEFFB,
                   iLINKEXTCOEFFC, iLINKMWLSET, iLINKMWLWL})
      links += l ? std::to_string(l[x]) + " " : "- ";
    for (int k = 1; ppiLINKSPECCHANGES && k <= NMAXSpectralChanges; ++k)
      links += std::to_string(ppiLINKSPECCHANGES[x][k]) + " ";
    s["settings|links " + std::to_string(x)] = links;
  }
  s["bounds|switched on"] = bFitWithConstraints ? "1" : "0";
  for (int k = 1; k <= iConstrainParams; ++k)
    s["bounds|record " + std::to_string(k)] =
        plat::CFormat("%s [%.9g, %.9g] slot %d", ConstrainParamsNames && ConstrainParamsNames[k] ? ConstrainParamsNames[k] : "?",
                      ConstrainParamsMin[k], ConstrainParamsMax[k], ConstrainParamsAbsoluteIndex[k]);
  std::string groups;
  for (int g = 1; iiExptGroups && iGroupSizes && g <= nActiveExptsOrGroups; ++g) {
    for (int m = 1; m <= iGroupSizes[g]; ++m) groups += std::to_string(iiExptGroups[g][m]) + " ";
    groups += "| ";
  }
  s["settings|groups"] = groups;
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e) continue;
    const std::string xp = "xp" + std::to_string(x) + " ";
    AddLines(s, "fields|" + xp + "line ", e->FormatExperimentFile(e->ExperimentFileName ? e->ExperimentFileName : "x.xp"));
    s["fields|" + xp + "active"] = e->bIsActive ? "1" : "0";
    s["files|" + xp + "file"] = e->ExperimentFileName ? e->ExperimentFileName : "";
    s["window|" + xp + "limits"] = Num(e->FitLeftLim) + " " + Num(e->FitRightLim);
    std::string limits;
    for (int f = 1; e->pFitLeftLimInd && e->pFitRightLimInd && f <= e->NFILES; ++f)
      limits += std::to_string(e->pFitLeftLimInd[f]) + "-" + std::to_string(e->pFitRightLimInd[f]) + " ";
    s["window|" + xp + "indices"] = limits;
    Regions fit;
    for (const CExperiment::FitStateRegion& r : e->FitStateRegions())
      if (!r.work) fit.emplace_back(r.at, r.bytes);
    s["data|" + xp + "data and fit"] = BytesDigest(fit);
    XpResultText t;
    e->BuildGlobalText(t, false);
    for (int l = kGlobSsrLine; l < kResultLines; ++l) s["result|" + xp + "line " + std::to_string(l)] = t.line[l];
    for (std::size_t c = 0; c < t.conc.size(); ++c) s["result|" + xp + "loading " + std::to_string(c)] = t.conc[c];
  }
  Regions solutions;
  AnalysisSolutionRegions(solutions);
  s["distribution|solution"] = BytesDigest(solutions);
  s["result|regularization"] = GlobalDistRegularizationNote();
  return s;
}

std::string AnalysisDifferences(const std::map<std::string, std::string>& before,
                                const std::map<std::string, std::string>& after) {
  return Differences(before, after, [](const std::string& k) { return k; });
}
