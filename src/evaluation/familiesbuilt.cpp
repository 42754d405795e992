// Which model family evaluates which experiment type, and the check before a run or fit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "evaluation/families.h"
#include "evaluation/evalwords.h"
#include "evaluation/hydrodynamics.h"
#include "distributions/kernelstate.h"
#include "experiments/txpbox.h"
#include "experiments/xpcollection.h"
#include "experiments/xpfile.h"
#include "experiments/xpshell.h"
#include "experiments/xperimnt.h"
#include "fitting/paramvector.h"
#include "models/cmodels.h"
#include "kit/physdomain.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "parameters/paramsbranches.h"
#include "parameters/paramsdialog.h"
#include "parameters/paramsfields.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"
#include "resources/globaltemplates.h"
#include "resources/xptemplates.h"

namespace {

struct FamilyTypes {
  ModelFamily family;
  std::initializer_list<int> types;
};

// The experiment types each family evaluates today, one line per family. A branch that builds
// a family's evaluation for a type adds the type to the family's line.
const FamilyTypes kFamilyTypes[] = {
    {ModelFamily::NonInteracting, {SEDVELOCITY, SEDEQUILIBRIUM, MULTISEDEQ, DLS, ELECTROPHORESIS}},
    {ModelFamily::SelfAssociation, {SEDVELOCITY, SEDEQUILIBRIUM, MULTISEDEQ, DLS, ISOTHERM, ANISOTROPY}},
    {ModelFamily::HeteroAssociation,
     {SEDVELOCITY, SEDEQUILIBRIUM, MULTISEDEQ, DLS, SPRSOLCOMP, ANISOTROPY, SPECTROSCOPY, ITC, SURFBIND,
      ISOTHERM}},
    {ModelFamily::NonIdealSpecies, {SEDVELOCITY}},
    {ModelFamily::VelBoundSlope, {SEDVELOCITY}},
};

// The command under which the last no-model message was shown (-1: none since the reset): the
// experiments a run leaves out are said once, and an evaluation that meets them says no more.
int gReportedUnder = -1;
// The command under which the last refusal of a run was shown: a refusal is said whatever box
// about left-out experiments came before it.
int gRefusedUnder = -1;

// The evaluation's own words for a type the non-interacting model does not serve.
std::string NonInteractingRefusal(const CExperiment& e) {
  const int n = e.iExperimentNumber;
  switch (e.ExperimentType) {
    case ISOTHERM: return Numbered("no non-interacting species models implemented for ISOTHERM yet #%d", n);
    case SURFBIND: return Numbered("no non-interacting species models implemented for SURFBIND yet #%d", n);
    case SPRSOLCOMP: return Numbered("no non-interacting species models implemented for SPR competition data #%d", n);
    case ANISOTROPY: return Numbered("no non-interacting species models implemented for ANISOTROPY data #%d", n);
    case SPECTROSCOPY:
      return Numbered("no non-interacting species models implemented for SPECTROSCOPY data #%d", n);
    case ITC: return Numbered("no non-interacting species models implemented for ITC #%d", n);
    default: return Numbered("model not implemented for experiment #%d", n);
  }
}

// The evaluation's own words for a type that an association, nonideal or boundary model does
// not serve ("" when it has none of its own).
std::string FamilyRefusal(ModelFamily f, const CExperiment& e) {
  const int n = e.iExperimentNumber;
  switch (f) {
    case ModelFamily::SelfAssociation:
      switch (e.ExperimentType) {
        case ITC: return Numbered("no single component models implemented for ITC #%d", n);
        case SPRSOLCOMP: return Numbered("no single component models implemented for SPR competition data #%d", n);
        case SPECTROSCOPY:
          return Numbered("no single component models implemented yet for SPECTROSCOPY data #%d", n);
        case SURFBIND: return Numbered("no single component models implemented for SURFBIND #%d", n);
        case ELECTROPHORESIS: return "A+A+... <=> [nA] only implemented for AUC analysis";
        default: return std::string();
      }
    case ModelFamily::HeteroAssociation:
      return e.ExperimentType == ELECTROPHORESIS ? "requested A+B <=> AB models not implemented" : std::string();
    case ModelFamily::NonIdealSpecies:
      return "nonideal sedimentation only implemented for sedimentation velocity analysis";
    case ModelFamily::VelBoundSlope:
      return Numbered("empirical linear boundary model only for sedimentation velocity data (error xp#%d)", n);
    default:
      return std::string();
  }
}

}  // namespace

ModelFamily CurrentModelFamily() {
  if (bNonInteract && !bVelBoundSlope) return ModelFamily::NonInteracting;
  if (bIASingleSpec || bHomoNAssoc || bMonoDimer || b2StepIsodesmic || bConfChangeKin || bMonoTrimer ||
      bMonoDimerTetramer || bMonoMmerNmer || bMonoTetraOctamer)
    return ModelFamily::SelfAssociation;
  if (IsTwoComponentInteractingSystem() || IsThreeComponentInteractingSystem() || IsQuadComponentInteractingSystem())
    return ModelFamily::HeteroAssociation;
  if (bNonIdealSedimentation) return ModelFamily::NonIdealSpecies;
  if (bVelBoundSlope) return ModelFamily::VelBoundSlope;
  return ModelFamily::None;
}

bool FamilyEvaluates(ModelFamily f, int type) {
  for (const FamilyTypes& row : kFamilyTypes)
    if (row.family == f)
      for (int t : row.types)
        if (t == type) return true;
  return false;
}

std::vector<std::string> BuoyancyFaults(const CExperiment& e, bool named) {
  std::vector<std::string> faults;
  const int t = e.ExperimentType;
  const bool sed = t == SEDVELOCITY || t == SEDEQUILIBRIUM || t == MULTISEDEQ;
  const bool iso = t == ISOTHERM && !e.bBufferCorrectionsMade;
  if (!sed && !iso && t != DLS) return faults;
  // s at 20 C in water becomes the s in the buffer through the global v-bar in velocity and in
  // an isotherm of s; equilibrium and DLS take the molar mass, which the global v-bar leaves.
  // A species whose D follows from its s and M needs a global v-bar that sinks it in water.
  const bool viaGlobal = t == SEDVELOCITY || iso, sinking = bFitMandS && (t == SEDVELOCITY || t == DLS);
  if (viaGlobal || sinking)
    if (std::string why = GlobalBuoyancyFault(sinking); !why.empty()) faults.push_back(why);
  // The velocity dialog's labels are fixed: made once, not again for each species of a
  // distribution's thousands of runs.
  static const std::string vbar399 = XPFieldLabel(399, 458), density399 = XPFieldLabel(399, 459);
  const int id = named ? XPDialogTemplateId(e) : 399;
  const std::string vbarName = id == 399 ? vbar399 : XPFieldLabel(id, 458);
  const std::string densityName = id == 399 ? density399 : XPFieldLabel(id, 459);
  if (std::string why = ExperimentBuoyancyFault(e.VBAR, e.fBufferDensity, viaGlobal && faults.empty(),
                                                vbarName.empty() ? "v-bar" : vbarName,
                                                densityName.empty() ? "buffer density" : densityName);
      !why.empty())
    faults.push_back(why);
  return faults;
}

// A value stored by a file written before the dialog checked it, or edited by hand: v-bar or
// density 0 ran to the chi-square of a zero model without a word, a bottom of 1e30 to the
// solver's boxes.
std::vector<std::string> StoredSedimentationFaults(const CExperiment& e) {
  std::vector<std::string> faults;
  const int t = e.ExperimentType;
  if (t != SEDVELOCITY && t != SEDEQUILIBRIUM && t != MULTISEDEQ) return BuoyancyFaults(e, true);
  struct Stored {
    int field;  // the field of the velocity dialog that shows it
    double shown;
  };
  // A meniscus or bottom of 0 is one not yet set: the run asks for it.
  std::vector<Stored> rows = {{458, e.VBAR}, {459, e.fBufferDensity}, {469, e.Meniscus}, {470, e.Bottom},
                              {736, e.fAverageTemperature}};
  if (t == SEDVELOCITY) rows.push_back({460, 10.0 * e.fBufferViscosity});  // stored in Pa s, shown in P
  // The velocity dialog's table is fixed: made once, not again for each species of a
  // distribution's thousands of runs.
  static const std::vector<NumberField> fields = XPNumberFields(399);
  for (const Stored& r : rows)
    for (const NumberField& f : fields)
      if (f.id == r.field && !((r.field == 469 || r.field == 470) && r.shown == 0)) {
        const std::string why = FieldQuantityFault(f.quantity, r.shown);
        if (!why.empty()) faults.push_back(plat::CFormat("%s %g %s", f.name.c_str(), r.shown, why.c_str()));
      }
  if (e.Meniscus > 0 && e.Bottom > 0 && !(e.Meniscus < e.Bottom))
    faults.push_back(plat::CFormat("the meniscus (%g cm) must be at a smaller radius than the bottom (%g cm)",
                                   e.Meniscus, e.Bottom));
  // A v-bar and density each in their ranges may still leave no buoyancy between them.
  if (faults.empty()) faults = BuoyancyFaults(e, true);
  return faults;
}

namespace {

// The link table of component c (1 A ... 4 D; D has none: always the experiment's own).
const int* LinkTable(int c) {
  switch (c) {
    case 1: return iLINKCONCSA;
    case 2: return iLINKCONCSB;
    case 3: return iLINKCONCSC;
    default: return nullptr;
  }
}

int LoadingComponents() {
  if (IsOneComponentInteractingSystem()) return 1;
  if (IsTwoComponentInteractingSystem()) return 2;
  if (IsThreeComponentInteractingSystem()) return 3;
  if (IsQuadComponentInteractingSystem()) return 4;
  return 0;
}

// The experiment whose value of component c experiment e runs with (e itself when unlinked).
const CExperiment* LoadingSource(const CExperiment& e, int c) {
  const int* table = LinkTable(c);
  const int n = e.iExperimentNumber;
  if (!table || n < 1 || n > iMaxExp) return &e;
  const int m = table[n];
  const CExperiment* source = m >= 1 && m <= iMaxExp && ppAllExperiments ? ppAllExperiments[m] : nullptr;
  return source ? source : &e;
}

}  // namespace

std::vector<LoadingConcentration> LoadingConcentrations(const CExperiment& e, bool ownOnly) {
  std::vector<LoadingConcentration> out;
  const int t = e.ExperimentType;
  const int nc = LoadingComponents();
  if (nc == 0 || !(t == SEDVELOCITY || t == DLS || t == SEDEQUILIBRIUM || t == MULTISEDEQ)) return out;
  const char letters[] = " abcd";
  // Totals where the model conserves mass (always in velocity and DLS); else the free
  // concentration at the reference radius of each scan.
  const bool totals = bSedEqMassConservation || t == SEDVELOCITY || t == DLS;
  for (int c = 1; c <= nc; ++c) {
    const CExperiment* from = LoadingSource(e, c);
    if (from != &e && ownOnly) continue;
    if (totals) {
      if (from->pLocalConcentrations)
        out.push_back({plat::CFormat("total c%c", letters[c]), 1e6 * from->pLocalConcentrations[c],
                       ppAllExperiments && from == ppAllExperiments[1] ? LoadingFieldLabel(c) : std::string()});
    } else if (c <= 3 && from->ppMultiLocalConcentrations) {
      for (int f = 1; f <= std::min(e.NFILES, from->NFILES); ++f)
        out.push_back({plat::CFormat("free c%c at rb, file %s", letters[c],
                                     from->ppDataFileNames && from->ppDataFileNames[f] ? from->ppDataFileNames[f] : ""),
                       1e6 * from->ppMultiLocalConcentrations[f][c]});
    }
  }
  return out;
}

std::vector<std::string> StoredLoadingFaults(const CExperiment& e) {
  std::vector<std::string> faults;
  for (const LoadingConcentration& l : LoadingConcentrations(e, true)) {
    const std::string why = ParamsDomainFault(LoadingDomain(), l.micromolar);
    if (!why.empty()) faults.push_back(plat::CFormat("%s %g uM %s uM", l.name.c_str(), l.micromolar, why.c_str()));
  }
  return faults;
}

std::vector<std::string> StoredLoadingFaultsOfAll() {
  std::vector<std::string> faults;
  for (int n = 1; n <= iMaxExp && ppAllExperiments; ++n)
    if (const CExperiment* x = ppAllExperiments[n])
      for (const std::string& f : StoredLoadingFaults(*x))
        faults.push_back(Numbered("experiment #%d: ", x->iExperimentNumber) + f);
  return faults;
}

std::string LoadingConcentrationsInWords(const CExperiment& e) {
  std::string words;
  for (const LoadingConcentration& l : LoadingConcentrations(e, false))
    words += (words.empty() ? "" : ", ") + l.name + plat::CFormat(" %g uM", l.micromolar) +
             (l.field.empty() ? "" : " (" + l.field + ")");
  if (words.empty()) return words;
  return Numbered("the loading concentrations of experiment #%d: ", e.iExperimentNumber) + words;
}

namespace {

// The experiment's values that set the s of a species in its buffer, as its dialog labels them.
std::string BufferValuesInWords(const CExperiment& e) {
  const int id = XPDialogTemplateId(e);
  auto label = [id](int field, const char* plain) {
    const std::string l = XPFieldLabel(id, field);
    return l.empty() ? std::string(plain) : l;
  };
  return plat::CFormat("%s %g, %s %g, %s %g, %s %g", label(458, "v-bar").c_str(), static_cast<double>(e.VBAR),
                       label(459, "buffer density").c_str(), static_cast<double>(e.fBufferDensity),
                       label(460, "buffer viscosity").c_str(), 10.0 * e.fBufferViscosity,
                       label(469, "meniscus").c_str(), static_cast<double>(e.Meniscus));
}

// The loadings of the species analysis are solved after its solver: they, not its unit curves,
// say whether its model is 0.
bool LoadingsSolved() { return bNonInteract && bSpeciesAnalysis && bAutoVaryConc; }

// The largest magnitude of scan k's points of `v` from index lo to hi.
double LargestOf(const float* v, int lo, int hi) {
  double m = 0;
  for (int i = lo; v && i <= hi; ++i) m = std::max(m, static_cast<double>(std::fabs(v[i])));
  return m;
}

}  // namespace

void NoteZeroModel(CExperiment& e) {
  e.bZeroModel = false;
  // The empirical boundary draws its curves between the data's own plateaus: no solver's model.
  if (bSimForDistribution || LoadingsSolved() || bVelBoundSlope || e.ExperimentType != SEDVELOCITY || !e.bIsActive ||
      BKBINTERRUPT || !e.ppAFit || !e.ppRData || !e.pFitLeftLimInd || !e.pFitRightLimInd)
    return;
  // The solver writes onto the common grid where the linear step fits noise there, else onto
  // the scans' radii; the other models put their whole signal into the first slot.
  const bool common = bAutoVaryConc || e.blocalFitRINoise || e.blocalFitTimeIndepNoise;
  double model = 0, data = 0;
  for (int k = 1; k <= e.NFILES; ++k) {
    const int lo = e.pFitLeftLimInd[k], hi = e.pFitRightLimInd[k];
    data = std::max(data, LargestOf(e.ppAData ? e.ppAData[k] : nullptr, lo, hi));
    if (!common) {
      model = std::max(model, LargestOf(e.ppAFit[k], lo, hi));
      continue;
    }
    if (!e.iCommonGridLeftLimIndVEC || !e.iCommonGridRightLimIndVEC) return;
    for (int c = 1; c <= 4; ++c) {
      if (!e.pppACommonLammFitData[c] || (bNonInteract ? !(piComponentExist && piComponentExist[c]) : c != 1))
        continue;
      model = std::max(model, LargestOf(e.pppACommonLammFitData[c][k], e.iCommonGridLeftLimIndVEC[k],
                                        e.iCommonGridRightLimIndVEC[k]));
    }
  }
  // Below a millionth of the data's largest signal the model adds nothing a scan can show.
  e.bZeroModel = !(model > 1e-6 * data);
}

std::string ZeroModelWord(CExperiment& e) {
  if (e.ExperimentType != SEDVELOCITY || !e.bIsActive || e.bNoModelFit) return std::string();
  if (!LoadingsSolved()) {
    if (!e.bZeroModel) return std::string();
    std::string values = ModelValuesInWords();
    std::string loading = LoadingConcentrationsInWords(e);
    if (loading.empty() && bNonIdealSedimentation && e.pLocalConcentrations)
      loading = plat::CFormat("its loading c0 %g", static_cast<double>(e.pLocalConcentrations[1]));
    // The signal of experiment 1 where the model's dialog shows it (the self-association models).
    if (const std::string ext = GlobalParamsFieldLabel(CurrentGlobalParamsTemplate(), "s1Edit");
        e.iExperimentNumber == 1 && ext.rfind("ext.coeff.", 0) == 0)
      loading += (loading.empty() ? "" : ", ") + ext + plat::CFormat(" %g", static_cast<double>(e.xExtinctionCoeffA));
    values = values.empty() ? std::string("the model") : "the model's values " + values;
    if (!loading.empty()) values += " with " + loading;
    return Numbered("experiment #%d: ", e.iExperimentNumber) +
           "the model came out 0 at every point of the fit window (a zero model): " + values +
           " describes none of its data as it sediments in this experiment (" + BufferValuesInWords(e) +
           "); the fitted curves are its baseline and systematic noise alone";
  }
  if (!e.pLocalConcentrations || !piComponentExist || !pfSed) return std::string();
  std::string sw, sb;
  for (int i = 1; i <= 4; ++i) {
    if (!piComponentExist[i]) continue;
    if (bSpeciesMassBalance ? i == 1 && e.pLocalConcentrations[1] != 0 : e.pLocalConcentrations[i] != 0)
      return std::string();
    sw += plat::CFormat("%s%g", sw.empty() ? "" : " | ", static_cast<double>(pfSed[i]));
    sb += plat::CFormat("%s%.3g", sb.empty() ? "" : " | ", e.S20ToSapp(pfSed[i]));
  }
  if (sw.empty()) return std::string();
  return Numbered("experiment #%d: ", e.iExperimentNumber) +
         plat::CFormat("every loading came out 0 (a zero model): no species describes its data as it sediments in "
                       "this experiment, s %s S at 20 C in water being %s S in its buffer (%s); "
                       "the fitted curves are its baseline and systematic noise alone",
                       sw.c_str(), sb.c_str(), BufferValuesInWords(e).c_str());
}

std::string ZeroModelText() {
  std::string text;
  if (BKBINTERRUPT) return text;
  for (int n = 1; ppAllExperiments && n <= iMaxExp; ++n)
    if (CExperiment* e = ppAllExperiments[n]; e && e->bIsActive)
      if (const std::string w = ZeroModelWord(*e); !w.empty()) text += (text.empty() ? "" : "\n") + w;
  return text;
}

namespace {

// How far (cm) a meniscus or bottom may lie from the data's nearest radius. An analytical cell's
// solution column is at most some 1.6 cm long (a meniscus of 5.7 cm to a bottom of 7.3 cm), and
// its scans run from just past the meniscus to the bottom; one a whole centimetre away from them
// leaves most of the column unseen and belongs to no cell that holds those data (a meniscus of 1
// cm on data from 6 cm solved a loading of 2872 without a word).
constexpr double kMaxCellBeyondData = 1.0;
// The longest solution column, meniscus to bottom, a cell holds (cm), with some room over the
// 1.6 cm above: a meniscus of 5.01 cm over data from 6 cm to a bottom of 6.944 cm is no cell (it
// ran to a reduced chi-square of 493.5 without a word).
constexpr double kMaxCellColumn = 1.7;
// How far (cm) the meniscus may lie below the data's first radius. A cell's scans start at its
// meniscus or before it (the optics record the whole column and the air above); a meniscus half
// a centimetre, a third of the longest column, short of the first radius leaves that much of the
// column unscanned and is no meniscus of these data (5.25 cm on data from 6.0 cm ran to 493.4 in
// place of 228.44, a column a cell holds).
constexpr double kMaxMeniscusBelowData = 0.5;

bool IsRadialScanSet(const CExperiment& e) {
  const int t = e.ExperimentType;
  return (t == SEDVELOCITY || t == SEDEQUILIBRIUM || t == MULTISEDEQ) && IsAUCData(e.DataType) && e.ppRData &&
         e.NDAT;
}

// The radii a run fits, as it sets them: from the fit window's left end but not before 0.005 cm
// past the meniscus, to its right end (the bottom when the window has none).
struct RadialWindow {
  double lo, hi;
};
RadialWindow FittedRadii(const CExperiment& e) {
  double lo = e.FitLeftLim;
  if (e.Meniscus > 0 && (e.Meniscus + 0.005f > e.FitLeftLim || (e.Bottom > 0 && e.FitLeftLim > e.Bottom)))
    lo = e.Meniscus + 0.005f;
  const double hi = e.FitRightLim > 0 ? e.FitRightLim : e.Bottom > 0 ? e.Bottom : HUGE_VAL;
  return {lo, hi};
}

// The first and last radius of e's scans (first > last when there is none).
void DataRadii(const CExperiment& e, double& first, double& last) {
  first = HUGE_VAL;
  last = -HUGE_VAL;
  for (int k = 1; k <= e.NFILES; ++k)
    if (e.ppRData[k])
      for (int i = 1; i <= e.NDAT[k]; ++i)
        if (e.ppRData[k][i] > 0) {
          first = std::min(first, static_cast<double>(e.ppRData[k][i]));
          last = std::max(last, static_cast<double>(e.ppRData[k][i]));
        }
}

// Why the meniscus or bottom of e lies far from the radii of its scans, "" when neither does (or
// e holds no radial scans, or they are not yet set).
std::string CellFarFromDataFault(const CExperiment& e) {
  if (!IsRadialScanSet(e)) return {};
  double first, last;
  DataRadii(e, first, last);
  if (!(first <= last)) return {};
  // Named as the experiment's dialog labels them ("meniscus (cm)").
  const int id = XPDialogTemplateId(e);
  auto label = [id](int field, const char* plain) {
    const std::string l = XPFieldLabel(id, field);
    return l.empty() ? std::string(plain) : l;
  };
  const double meniscus = e.Meniscus, bottom = e.Bottom;
  // A run fits the radii inside the solution column: a meniscus at or past the data's last
  // radius leaves none, and the run showed the chi-square of no point (0, its loadings 0).
  if (meniscus > 0 && meniscus >= last)
    return plat::CFormat("%s %g lies at or beyond the data's last radius (%g cm): no radius of the data, which run "
                         "from %g to %g cm, lies in the solution column: set the meniscus of these data",
                         label(469, "meniscus").c_str(), meniscus, last, first, last);
  if (meniscus > 0 && std::fabs(first - meniscus) > kMaxCellBeyondData)
    return plat::CFormat("%s %g lies %.3g cm %s the data's first radius (%g cm), more than the %g cm any cell "
                         "leaves between them: set the meniscus of these data",
                         label(469, "meniscus").c_str(), meniscus, std::fabs(first - meniscus),
                         meniscus < first ? "below" : "beyond", first, kMaxCellBeyondData);
  if (bottom > 0 && std::fabs(bottom - last) > kMaxCellBeyondData)
    return plat::CFormat("%s %g lies %.3g cm %s the data's last radius (%g cm), more than the %g cm any cell "
                         "leaves between them: set the bottom of these data",
                         label(470, "bottom").c_str(), bottom, std::fabs(bottom - last),
                         bottom > last ? "beyond" : "below", last, kMaxCellBeyondData);
  if (meniscus > 0 && bottom > meniscus && bottom - meniscus > kMaxCellColumn)
    return plat::CFormat("%s %g and %s %g make a solution column of %.3g cm, longer than the %g cm of any cell, "
                         "over data that run from %g to %g cm: set the meniscus and bottom of these data",
                         label(469, "meniscus").c_str(), meniscus, label(470, "bottom").c_str(), bottom,
                         bottom - meniscus, kMaxCellColumn, first, last);
  if (meniscus > 0 && first - meniscus > kMaxMeniscusBelowData)
    return plat::CFormat("%s %g lies %.3g cm below the data's first radius (%g cm), more than the %g cm a cell's "
                         "scans start past its meniscus: set the meniscus of these data, which run from %g to %g cm",
                         label(469, "meniscus").c_str(), meniscus, first - meniscus, first, kMaxMeniscusBelowData,
                         first, last);
  // The same for a fit window that holds no radius of the data inside the cell.
  const double lo = std::max(static_cast<double>(e.FitLeftLim), meniscus);
  const double hi = e.FitRightLim > 0 ? e.FitRightLim : bottom > 0 ? bottom : HUGE_VAL;
  if (e.FitLeftLim > 0 || e.FitRightLim > 0) {
    for (int k = 1; k <= e.NFILES; ++k)
      for (int i = 1; e.ppRData[k] && i <= e.NDAT[k]; ++i)
        if (e.ppRData[k][i] >= lo && e.ppRData[k][i] <= hi) return {};
    return plat::CFormat("the fit window %g to %g cm in the cell holds no radius of the data, which run from %g to "
                         "%g cm: set the fit window in the data",
                         lo, hi, first, last);
  }
  return {};
}

std::string Plural(int n, const char* one, const char* many) {
  return plat::CFormat("%d %s", n, n == 1 ? one : many);
}

// Why e's data cannot determine the values fitted to them: the points its fit window holds are
// no more than the values that depend on them (its own floated values, the noise offsets of its
// radii and scans, its baseline, the loadings solved in it, and its share of the floated values
// all experiments hold); "" when they are more, or e holds no data to count.
// The fewest rows of a scan a fit window must hold where the scans hold at least twice as many.
constexpr int kFewestWindowRows = 10;

std::string TooFewPointsFault(const CExperiment& e) {
  // Only an experiment of the analysis is fitted; the tools evaluate models on experiments of
  // their own (a point of a concentration plane), which fit nothing.
  const int slot = e.iExperimentNumber;
  if (!e.NDAT || e.NFILES < 1 || !ppAllExperiments || slot < 1 || slot > iMaxExp || ppAllExperiments[slot] != &e)
    return {};
  const bool radial = IsRadialScanSet(e);
  int points = 0, mostRows = 0, scans = 0;
  RadialWindow w{0, 0};
  if (radial) {
    w = FittedRadii(e);
    for (int k = 1; k <= e.NFILES; ++k) {
      int rows = 0;
      for (int i = 1; e.ppRData[k] && i <= e.NDAT[k]; ++i)
        if (e.ppRData[k][i] >= w.lo && e.ppRData[k][i] <= w.hi) ++rows;
      points += rows;
      mostRows = std::max(mostRows, rows);
      if (rows > 0) ++scans;
    }
  } else {
    for (int k = 1; k <= e.NFILES; ++k)
      for (int i = 1; i <= e.NDAT[k]; ++i)
        if (e.PointCounts(k, i)) ++points;
  }
  if (points == 0 && !radial) return {};
  // What depends on these points alone, and the share of the values every experiment holds.
  std::vector<std::string> what;
  double fitted = 0;
  auto add = [&](int n, const std::string& text) {
    if (n <= 0) return;
    fitted += n;
    what.push_back(text);
  };
  if (radial) {
    if (e.blocalFitTimeIndepNoise) add(mostRows, Plural(mostRows, "noise offset of a radius", "noise offsets of radii"));
    if (e.blocalFitRINoise) add(e.NFILES, Plural(e.NFILES, "noise offset of a scan", "noise offsets of scans"));
    if (!e.blocalFitTimeIndepNoise && e.blocalAutoVaryBaseline) add(1, "a baseline");
    if (bNonInteract && bAutoVaryConc && !bSimForDistribution && piComponentExist) {
      int species = 0;
      for (int i = 1; i <= 4; ++i) species += piComponentExist[i] ? 1 : 0;
      add(species, Plural(species, "loading", "loadings"));
    }
  }
  const std::vector<int> entries = EntriesPerExperiment();
  const int n = e.iExperimentNumber;
  if (n >= 1 && n < static_cast<int>(entries.size()))
    add(entries[static_cast<std::size_t>(n)], Plural(entries[static_cast<std::size_t>(n)], "floated value of its own",
                                                    "floated values of its own"));
  int active = 0;
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x)
    if (ppAllExperiments[x] && ppAllExperiments[x]->bIsActive) ++active;
  if (!entries.empty() && entries[0] > 0) {
    const double share = static_cast<double>(entries[0]) / std::max(active, 1);
    fitted += share;
    what.push_back(plat::CFormat("%.3g of the %d floated values shared by %d experiment%s", share, entries[0],
                                 std::max(active, 1), active > 1 ? "s" : ""));
  }
  std::string list;
  for (std::size_t i = 0; i < what.size(); ++i) list += (i ? ", " : "") + what[i];
  if (radial && points > fitted) {
    // A window that leaves a scan's data nearly out: a few rows of scans that hold many more
    // fit their offsets and leave the profile undetermined, however the count of values falls.
    int longest = 0;
    for (int k = 1; k <= e.NFILES; ++k) longest = std::max(longest, e.NDAT[k]);
    if (mostRows >= kFewestWindowRows || longest < 2 * kFewestWindowRows) return {};
    double first, last;
    DataRadii(e, first, last);
    return plat::CFormat("its fit window, radii %.4g to %.4g cm (meniscus %g cm), holds at most %d row%s of a scan "
                         "of data that run from %g to %g cm (%d rows): too few to determine the profile: set the "
                         "meniscus and the fit window so that the window holds the data",
                         w.lo, std::min(w.hi, last), static_cast<double>(e.Meniscus), mostRows,
                         mostRows == 1 ? "" : "s", first, last, longest);
  }
  if (points > fitted) return {};
  if (!radial)
    return plat::CFormat("its %d data %s no more than the %.3g values fitted to them (%s), which %s cannot "
                         "determine: float fewer values or add data",
                         points, points == 1 ? "point is" : "points are", fitted, list.c_str(),
                         points == 1 ? "it" : "they");
  double first, last;
  DataRadii(e, first, last);
  return plat::CFormat("its fit window, radii %.4g to %.4g cm (meniscus %g cm), holds %d point%s (at most %d in a "
                       "scan) of data that run from %g to %g cm: no more than the %.3g values fitted to them (%s), "
                       "which they cannot determine: set the meniscus and the fit window so that the window holds "
                       "the data",
                       w.lo, std::min(w.hi, last), static_cast<double>(e.Meniscus), points, points == 1 ? "" : "s",
                       mostRows, first, last, fitted, list.c_str());
}

// A row of a radial scan is stray when it stands far from the course of its scan. The course at
// a row is the median of the rows around it, three on each side where the scan has them and as
// many on each side as it has near its ends, so that the row sits in the middle: a monotone
// stretch however steep (a boundary on the scan's first rows, the pile-up at the bottom), a fringe
// jump or a dip of four rows or more is followed to within the noise, while up to three stray rows
// side by side cannot move it. A row is stray when it stands more than 25 times the scan's noise
// and more than the range of the scan's course from it: the noise is 1.4826 median absolute
// deviations of the differences of neighbouring rows over the fit window (over the square root of
// 2), the range is that of the medians of 7 rows (shifted to stay 7 rows long at the scan's ends)
// over the window and the rows they reach beyond it; the few stray rows widen neither. One row 5
// fringes off in a scan of 0.9 fringes with a noise of 0.006 was fitted under a rule of ten
// ranges alone; no row of the sound scans the program meets stands 10 times the noise so.
constexpr double kStrayRowNoises = 25.0;
constexpr double kStrayRowRanges = 1.0;
// Rows within three of a scan's ends are measured as well against the median of its first or
// last 7 rows, which two or three stray rows there cannot move, and the first and last rows
// against that alone: stray when they stand more than 25 times the scan's noise and twice the
// widest range of the experiment's scans from it. A boundary on a scan's first rows stands far
// from that median, more than the scan's own range (a sound scan's first rows stood 5.5 times
// its range off; one wholly within its first two rows 100 times), but within the range the
// experiment's other scans show.
constexpr double kEndRowRanges = 2.0;
// Material piles up at the bottom: rows within this distance of it (cm) that rise above the
// median of the last 7 rows may stand ten times as far from it, where they belong to a rise to
// the scan's last row: each row of it stands above the one before by more than three times the
// noise, over two steps at least. A pile-up rises so, and the median with the row in its middle
// follows it; a row that rises alone there is stray as anywhere, and so are two or three rows
// side by side at the scan's last rows that do not climb row by row (they took the allowance,
// all but the first left unnamed).
constexpr double kPileUpZone = 0.1;
constexpr double kPileUpFactor = 10.0;
constexpr double kPileUpStepNoises = 3.0;
constexpr int kPileUpLeastSteps = 2;
// The least extent of a scan (fringes, OD; counts are never so flat): a scan of zeros has none.
constexpr double kLeastExtent = 0.01;
constexpr int kCourseRows = 7;
constexpr int kStrayRowsNamed = 4;

// The median of the `count` values at `v`, which it reorders.
double MedianInPlace(double* v, std::size_t count) {
  if (count == 0) return 0;
  double* mid = v + count / 2;
  std::nth_element(v, mid, v + count);
  return *mid;
}

// The median of `count` (at most kCourseRows) rows from `a`; runs for every row of every scan at
// each run, so on the stack.
double MedianOfRows(const float* a, int count) {
  double rows[kCourseRows];
  const int m = std::min(count, kCourseRows);
  std::copy(a, a + m, rows);
  return MedianInPlace(rows, static_cast<std::size_t>(m));
}

// A radial scan's rows in the fit window (first to last; none when too few to tell a course),
// the medians of 7 rows along the whole scan (shifted at its ends), its noise and its range.
struct ScanCourse {
  int first = 0, last = -1;
  std::vector<double> shifted;
  double noise = 0, range = 0;
};

ScanCourse CourseOf(const float* r, const float* a, int n, const RadialWindow& win) {
  ScanCourse s;
  if (!r || !a || n < 5) return s;
  for (int i = 1; i <= n; ++i)
    if (r[i] >= win.lo && r[i] <= win.hi) {
      if (s.first == 0) s.first = i;
      s.last = i;
    }
  if (s.last - s.first + 1 < 5) {  // too few rows to tell a course (the count of points says so)
    s.last = -1;
    return s;
  }
  // Along the whole scan, so that a boundary cut by the window's edge is measured among the rows
  // past it.
  const int span = std::min(kCourseRows, n % 2 ? n : n - 1);
  s.shifted.assign(static_cast<std::size_t>(n) + 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    const int from = std::clamp(i - span / 2, 1, n - span + 1);
    s.shifted[static_cast<std::size_t>(i)] = MedianOfRows(a + from, span);
  }
  std::vector<double> diff;
  for (int i = s.first + 1; i <= s.last; ++i) diff.push_back(static_cast<double>(a[i]) - a[i - 1]);
  const double mid = MedianInPlace(diff.data(), diff.size());
  for (double& d : diff) d = std::fabs(d - mid);
  // The noise of one row: 1.4826 MADs make a standard deviation, of a difference of two rows.
  s.noise = 1.4826 * MedianInPlace(diff.data(), diff.size()) / std::sqrt(2.0);
  const auto from = s.shifted.begin() + std::max(1, s.first - span / 2);
  const auto to = s.shifted.begin() + std::min(n, s.last + span / 2) + 1;
  const auto [lowest, highest] = std::minmax_element(from, to);
  s.range = *highest - *lowest;
  return s;
}

// The rows of the radial scans of e inside the fit window that stand far from the course of
// their scans, each named with its scan, file, radius and value; "" when none does.
std::string StrayRowFault(const CExperiment& e) {
  if (!IsRadialScanSet(e) || !e.ppAData) return {};
  const RadialWindow win = FittedRadii(e);
  const char* unit = e.DataType == INTERFERENCE ? " fringes" : e.DataType == ABSORBANCE ? " OD" : "";
  std::vector<ScanCourse> courses(static_cast<std::size_t>(std::max(e.NFILES, 0)) + 1);
  double widest = 0;
  for (int k = 1; k <= e.NFILES; ++k) {
    courses[static_cast<std::size_t>(k)] = CourseOf(e.ppRData[k], e.ppAData[k], e.NDAT[k], win);
    widest = std::max(widest, courses[static_cast<std::size_t>(k)].range);
  }
  std::vector<std::string> named;
  int stray = 0;
  for (int k = 1; k <= e.NFILES; ++k) {
    const ScanCourse& s = courses[static_cast<std::size_t>(k)];
    const float *r = e.ppRData[k], *a = e.ppAData[k];
    const int n = e.NDAT[k], half = kCourseRows / 2;
    const double inner = std::max(kStrayRowNoises * s.noise, kStrayRowRanges * std::max(s.range, kLeastExtent));
    const double outer = std::max(kStrayRowNoises * s.noise, kEndRowRanges * std::max(widest, kLeastExtent));
    // The rows that rise step by step to the scan's last row, from `rise` on (n + 1: none).
    int rise = n + 1;
    if (a) {
      int steps = 0;
      while (n - steps >= 2 && a[n - steps] - a[n - steps - 1] > kPileUpStepNoises * s.noise) ++steps;
      if (steps >= kPileUpLeastSteps) rise = n - steps;
    }
    for (int i = s.first; i <= s.last; ++i) {
      if (r[i] < win.lo || r[i] > win.hi) continue;
      const bool nearEnd = i <= half || i > n - half;
      const double far = a[i] - s.shifted[static_cast<std::size_t>(i)];
      double course = s.shifted[static_cast<std::size_t>(i)];
      if (nearEnd && i > 1 && i < n) {
        const int h = std::min(i - 1, n - i);
        course = MedianOfRows(a + i - h, 2 * h + 1);
      }
      const double near = a[i] - course;
      const bool pileUp = e.Bottom > 0 && r[i] >= e.Bottom - kPileUpZone && i >= rise;
      const double inLimit = i > 1 && i < n ? inner : HUGE_VAL;
      const double outLimit = nearEnd ? outer * (pileUp && far > 0 ? kPileUpFactor : 1.0) : HUGE_VAL;
      const bool byNear = std::fabs(near) > inLimit;
      if (!byNear && !(std::fabs(far) > outLimit)) continue;
      if (!byNear) course = s.shifted[static_cast<std::size_t>(i)];
      if (++stray > kStrayRowsNamed) continue;
      const char* file = e.ppDataFileNames && e.ppDataFileNames[k] ? e.ppDataFileNames[k] : "";
      named.push_back(plat::CFormat("scan %d (%s): its row at radius %.4f cm, %g%s, stands %.4g from the course of "
                                    "the rows around it (%.4g), where the scan's rows in the fit window run over "
                                    "%.3g and its noise is %.2g",
                                    k, file, r[i], a[i], unit, std::fabs(byNear ? near : far), course, s.range,
                                    s.noise));
    }
  }
  if (named.empty()) return {};
  std::string text;
  for (const std::string& n : named) text += (text.empty() ? "" : "; ") + n;
  if (stray > kStrayRowsNamed) text += plat::CFormat("; and %d more such rows", stray - kStrayRowsNamed);
  return text + (stray == 1 ? ": a stray row (remove it from the file, or keep it out of the fit window)"
                            : ": stray rows (remove them from the files, or keep them out of the fit window)");
}

// The data's boundary lies before the meniscus when the rows of the scans before it, less the
// noise offsets fitted (those of their radii: the time-invariant noise, the mean over the scans
// of each radius; of their scans: each scan's mean; or the baseline), vary by more than five
// times their noise and by more than the rows in the fit window do. Before the meniscus lies
// air, whose rows stand still from scan to scan (the artefacts of the optics with them, which
// the offsets of the radii take up); a boundary that moves through them is the solution column
// the meniscus cuts off. A meniscus typed near the data's end (6.80 or 6.82 cm on data from 6.0
// to 6.894 cm, 11 to 14 rows of each scan left, all past every boundary) ran with its loadings
// at 0 to a zero model that blamed the model. The rows within 0.03 cm before the meniscus are
// left out: the meniscus's own artefact moves a row or two from scan to scan.
constexpr double kBoundaryNoises = 5.0;
constexpr double kMeniscusArtefact = 0.03;
constexpr int kLeastRowsBefore = 5;

// The noise of one row of e's scans within the radii `w`: 1.4826 median absolute deviations of
// the differences of neighbouring rows, over the square root of 2 (a difference holds two rows'
// noise), pooled over the scans; 0 when no scan has two rows there.
double PooledRowNoise(const CExperiment& e, const RadialWindow& w) {
  std::vector<double> diff;
  for (int k = 1; k <= e.NFILES; ++k)
    for (int i = 2; e.ppRData[k] && e.ppAData[k] && i <= e.NDAT[k]; ++i)
      if (e.ppRData[k][i - 1] >= w.lo && e.ppRData[k][i] <= w.hi)
        diff.push_back(static_cast<double>(e.ppAData[k][i]) - e.ppAData[k][i - 1]);
  if (diff.empty()) return 0;
  const double mid = MedianInPlace(diff.data(), diff.size());
  for (double& d : diff) d = std::fabs(d - mid);
  return 1.4826 * MedianInPlace(diff.data(), diff.size()) / std::sqrt(2.0);
}

// How much e's rows within the radii `w` vary less the noise offsets e fits (those of its radii,
// its scans, its baseline): the root mean square of what they leave; and the count of radii the
// offsets take (those of the scan with the most rows there; every row takes the offset of the
// nearest, as the scans of a run share their radii within a step).
struct OffsetSpread {
  double spread = 0;
  int radii = 0;
};
OffsetSpread SpreadLessOffsets(const CExperiment& e, const RadialWindow& w) {
  const bool radii = e.blocalFitTimeIndepNoise, scans = e.blocalFitRINoise,
             baseline = !radii && !scans && e.blocalAutoVaryBaseline;
  std::vector<double> grid;
  for (int k = 1; k <= e.NFILES; ++k) {
    std::vector<double> own;
    for (int i = 1; e.ppRData[k] && i <= e.NDAT[k]; ++i)
      if (e.ppRData[k][i] >= w.lo && e.ppRData[k][i] <= w.hi) own.push_back(e.ppRData[k][i]);
    if (own.size() > grid.size()) grid = std::move(own);
  }
  struct Row {
    std::size_t scan, radius;
    double value;
  };
  std::vector<Row> rows;
  for (int k = 1; k <= e.NFILES; ++k)
    for (int i = 1; e.ppRData[k] && e.ppAData[k] && i <= e.NDAT[k]; ++i) {
      const double r = e.ppRData[k][i];
      if (r < w.lo || r > w.hi || grid.empty()) continue;
      std::size_t j = static_cast<std::size_t>(std::lower_bound(grid.begin(), grid.end(), r) - grid.begin());
      if (j == grid.size() || (j > 0 && r - grid[j - 1] < grid[j] - r)) --j;
      rows.push_back({static_cast<std::size_t>(k), j, e.ppAData[k][i]});
    }
  OffsetSpread out;
  out.radii = static_cast<int>(grid.size());
  if (rows.empty()) return out;
  // The offsets by alternating means (exact at once where every scan has every radius), as the
  // fit takes them.
  std::vector<double> ofRadius(grid.size(), 0.0), ofScan(static_cast<std::size_t>(e.NFILES) + 1, 0.0);
  double level = 0;
  auto fit = [&rows](std::vector<double>& offset, auto slot, auto rest) {
    std::vector<double> sum(offset.size(), 0.0), count(offset.size(), 0.0);
    for (const Row& x : rows) {
      sum[slot(x)] += x.value - rest(x);
      count[slot(x)] += 1;
    }
    for (std::size_t j = 0; j < offset.size(); ++j) offset[j] = count[j] > 0 ? sum[j] / count[j] : 0.0;
  };
  for (int pass = 0; pass < (radii && scans ? 20 : 1); ++pass) {
    if (radii) fit(ofRadius, [](const Row& x) { return x.radius; }, [&](const Row& x) { return ofScan[x.scan]; });
    if (scans) fit(ofScan, [](const Row& x) { return x.scan; }, [&](const Row& x) { return ofRadius[x.radius]; });
  }
  if (baseline) {
    for (const Row& x : rows) level += x.value;
    level /= static_cast<double>(rows.size());
  }
  double squares = 0;
  for (const Row& x : rows) {
    const double left = x.value - ofRadius[x.radius] - ofScan[x.scan] - level;
    squares += left * left;
  }
  out.spread = std::sqrt(squares / static_cast<double>(rows.size()));
  return out;
}

std::string BoundaryBeforeMeniscusFault(const CExperiment& e) {
  if (!IsRadialScanSet(e) || !e.ppAData || e.NFILES < 1 || e.Meniscus <= 0) return {};
  // Without offsets the window's level is the model's to fit (and what varies is the level).
  if (!e.blocalFitTimeIndepNoise && !e.blocalFitRINoise && !e.blocalAutoVaryBaseline) return {};
  double first, last;
  DataRadii(e, first, last);
  const RadialWindow before{first, e.Meniscus - kMeniscusArtefact};
  if (!(before.lo < before.hi)) return {};
  const OffsetSpread out = SpreadLessOffsets(e, before);
  if (out.radii < kLeastRowsBefore) return {};
  const RadialWindow w = FittedRadii(e);
  const OffsetSpread in = SpreadLessOffsets(e, w);
  const double noise = PooledRowNoise(e, before);
  if (out.spread <= kBoundaryNoises * noise || out.spread <= in.spread) return {};
  const bool radii = e.blocalFitTimeIndepNoise, scans = e.blocalFitRINoise;
  const char* offsets = radii && scans ? ", less the noise offsets of their radii and scans,"
                        : radii          ? ", less the noise offsets of their radii,"
                        : scans          ? ", less the noise offsets of their scans,"
                                         : ", less the baseline,";
  return plat::CFormat("the data's rows before its meniscus (%g cm), radii %g to %.4g cm%s vary by %.2g, %.2g times "
                       "their noise (%.2g) and more than the %.2g of the rows in its fit window, radii %.4g to %.4g "
                       "cm: the boundary lies before the meniscus, outside the solution column the run fits: set the "
                       "meniscus of these data, which run from %g to %g cm",
                       static_cast<double>(e.Meniscus), first, before.hi, offsets, out.spread, out.spread / noise,
                       noise, in.spread, w.lo, std::min(w.hi, last), first, last);
}

// A hash of everything StrayRowFault reads of e: its kind and data type, every scan's radii,
// values and file name, the fit window, meniscus and bottom (0 where e holds no radial scans).
std::size_t StrayRowInputs(const CExperiment& e) {
  if (!IsRadialScanSet(e) || !e.ppAData) return 0;
  std::size_t h = 0;
  const auto add = [&h](const void* p, std::size_t bytes) {
    const std::size_t v = std::hash<std::string_view>()(std::string_view(static_cast<const char*>(p), bytes));
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  };
  const auto value = [&add](const auto& v) { add(&v, sizeof v); };
  value(e.ExperimentType), value(e.DataType), value(e.NFILES), value(e.FitLeftLim), value(e.FitRightLim);
  value(e.Meniscus), value(e.Bottom);
  for (int k = 1; k <= e.NFILES; ++k) {
    const int n = e.NDAT[k];
    value(n);
    const bool rows = n > 0 && e.ppRData[k] && e.ppAData[k];
    value(rows);
    if (rows) {
      add(e.ppRData[k] + 1, sizeof(float) * static_cast<std::size_t>(n));
      add(e.ppAData[k] + 1, sizeof(float) * static_cast<std::size_t>(n));
    }
    const char* file = e.ppDataFileNames && e.ppDataFileNames[k] ? e.ppDataFileNames[k] : "";
    add(file, std::strlen(file));
  }
  return h;
}

// StrayRowFault as last found for e on this thread, found again where anything it reads changed:
// it is asked at every check of the experiments and at every run (each species of a
// distribution), and finds the course of every row of every scan.
std::string KeptStrayRowFault(const CExperiment& e) {
  struct Found {
    std::size_t inputs = 0;
    std::string fault;
  };
  thread_local std::map<const CExperiment*, Found> found;
  const std::size_t inputs = StrayRowInputs(e);
  const auto at = found.find(&e);
  if (at != found.end() && at->second.inputs == inputs) return at->second.fault;
  Found now{inputs, StrayRowFault(e)};
  found[&e] = now;
  return now.fault;
}

}  // namespace

std::string StoredSedimentationFault(const CExperiment& e) {
  std::vector<std::string> faults = StoredSedimentationFaults(e);
  if (faults.empty()) faults = StoredLoadingFaults(e);
  if (faults.empty())
    if (std::string far = CellFarFromDataFault(e); !far.empty()) faults.push_back(far);
  if (faults.empty() && IsRadialScanSet(e))
    if (std::string few = TooFewPointsFault(e); !few.empty()) faults.push_back(few);
  if (faults.empty() && IsRadialScanSet(e))
    if (std::string cut = BoundaryBeforeMeniscusFault(e); !cut.empty()) faults.push_back(cut);
  if (faults.empty())
    if (std::string stray = KeptStrayRowFault(e); !stray.empty()) faults.push_back(stray);
  return faults.empty() ? std::string() : Numbered("experiment #%d: ", e.iExperimentNumber) + faults.front();
}

namespace {

// A stored quench factor must name a complex the current model has: the file was read before
// the model was known (a configuration selects it after its experiments), and the lookup takes a
// redirection to a complex beyond the model's from a slot no complex owns.
std::string QuenchFactorsFault(const CExperiment& e) {
  if (e.DataType != SWLIMITSISOTHERM || !e.bXpWithQuenchFactors || !e.pSpectralChanges) return {};
  CInteractionModel m;
  const int n = std::min(m.nspecs - m.ncomps, NMAXSpectralChanges);
  for (int k = 1; k <= n; ++k) {
    const double v = e.pSpectralChanges[k];
    if (const std::string why = QuenchFactorFault(v, k, n); !why.empty())
      return Numbered("experiment #%d: ", e.iExperimentNumber) +
             plat::CFormat("quench factor of complex %d (%s): %g ", k, m.SpecNames[m.ncomps + k], v) + why;
  }
  return {};
}

}  // namespace

namespace {

// Why the current model has no calculator for e, "" when it has.
std::string NoCalculatorFor(const CExperiment& e) {
  const ModelFamily f = CurrentModelFamily();
  const int n = e.iExperimentNumber;
  if (f == ModelFamily::NonInteracting) {
    if (!FamilyEvaluates(f, e.ExperimentType)) return NonInteractingRefusal(e);
    if (e.ExperimentType == DLS && e.DataType != AUTOCORRELATIONFCT)
      return Numbered("no autocorrelation data in DLS experiment #%d", n);
    if ((e.ExperimentType == SEDEQUILIBRIUM || e.ExperimentType == MULTISEDEQ) && !IsAUCData(e.DataType))
      return Numbered("no AUC data in sedimentation equilibrium experiment #%d", n);
    if (e.ExperimentType == SEDVELOCITY && !IsAUCData(e.DataType))
      return Numbered("no AUC data in sedimentation velocity experiment #%d", n);
    return std::string();
  }
  if (f != ModelFamily::None && !FamilyEvaluates(f, e.ExperimentType)) {
    std::string own = FamilyRefusal(f, e);
    if (!own.empty()) return own;
  }
  if (f == ModelFamily::None || !FamilyEvaluates(f, e.ExperimentType)) {
    std::string type = XpTypeName(e.ExperimentType);
    return Numbered("model not implemented for experiment #%d", n) + " (" + (type.empty() ? "?" : type.substr(1)) +
           ")";
  }
  if (e.ExperimentType == SEDVELOCITY && f != ModelFamily::VelBoundSlope && !IsAUCData(e.DataType))
    return Numbered("no AUC data in sedimentation velocity experiment #%d", n);
  return std::string();
}

}  // namespace

std::string WhyNotEvaluable(const CExperiment& e) {
  const std::string stored = StoredSedimentationFault(e);
  if (!stored.empty()) return stored;
  if (std::string quench = QuenchFactorsFault(e); !quench.empty()) return quench;
  if (std::string none = NoCalculatorFor(e); !none.empty()) return none;
  // The radial scan sets' points were counted with their cell; the other kinds' here.
  if (!IsRadialScanSet(e))
    if (std::string few = TooFewPointsFault(e); !few.empty())
      return Numbered("experiment #%d: ", e.iExperimentNumber) + few;
  return {};
}

std::vector<std::string> UnevaluableExperiments() {
  std::vector<std::string> out;
  if (!ppAllExperiments) return out;
  for (int x = 1; x <= iMaxExp; ++x) {
    const CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive) continue;
    std::string why = WhyNotEvaluable(*e);
    if (!why.empty()) out.push_back(why);
  }
  return out;
}

bool AllExperimentsEvaluable(ZEZIWindow* w, const char* caption, bool leftOut) {
  const std::vector<std::string> why = UnevaluableExperiments();
  if (why.empty()) return true;
  if (leftOut)
    for (int x = 1; x <= iMaxExp; ++x)
      if (CExperiment* e = ppAllExperiments[x]; e && e->bIsActive && !WhyNotEvaluable(*e).empty())
        e->bNoModelFit = true;
  if (!FirstUnderThisCommand(gReportedUnder)) return false;
  std::string text = "The current model cannot evaluate:\n";
  for (const std::string& s : why) text += "  " + s + "\n";
  text += leftOut ? "\nThese are left out of the run: no fit and no chi-square for them."
                  : "\nNothing was run. Switch these experiments off (\"active\" in the experiment's dialog) or "
                    "choose a model that covers them.";
  XPMessageBox(w, text.c_str(), caption, plat::MB_OK | plat::MB_ICONEXCLAMATION);
  return false;
}

namespace {

// Whether a run may start: true where `why` is empty; otherwise a refusal, `head`, the fault
// and "Nothing was run. " with the remedy shown under `caption` once per command, and false.
bool RunnableOrRefused(ZEZIWindow* w, const std::string& why, const char* head, const char* remedy,
                       const char* caption) {
  if (why.empty()) return true;
  if (!FirstUnderThisCommand(gRefusedUnder)) return false;
  const std::string text = std::string(head) + ":\n  " + why + "\n\nNothing was run. " + remedy;
  XPMessageBox(w, text.c_str(), caption, plat::MB_OK | plat::MB_ICONEXCLAMATION);
  return false;
}

}  // namespace

bool ModelConstantsRunnable(ZEZIWindow* w, const char* caption) {
  return RunnableOrRefused(w, ModelConstantsFault(), "The current model cannot run with its parameters",
                           "Correct the value under \"Global Parameters\".", caption);
}

void ReportNoModel(ZEZIWindow* w, const std::string& text) {
  if (!FirstUnderThisCommand(gReportedUnder)) return;
  XPMessageBox(w, text.c_str(), "", plat::MB_OK);
}

void ResetNoModelReports() {
  gReportedUnder = -1;
  gRefusedUnder = -1;
}

namespace {

// The greatest fixed grid (automatic grid size off; the non-ideal species always runs on its
// default size) with which the example analysis (examples/two-species) runs within a minute of
// processor time (bench/lamm_sweep.sh; the time grows as the square of the size): c(s) takes 43
// processor-seconds at 10000 points and 170 at 20000, the 2-D distribution 20 at 5000 and 80 at
// 10000, the non-ideal species 13 at 20000 and past a minute at 50000. The species analysis
// takes half a minute at 50000, the top of the range.
constexpr int kGreatestFixedGridOfContinuous = 10000, kGreatestFixedGridOfTwoD = 5000,
              kGreatestFixedGridOfNonIdeal = 20000;
// A fixed time step of Claverie's static grid takes at most this many steps to the last scan:
// 0.1 s for the example's 7500 s (a step of 1 s takes 2 processor-seconds, 0.05 s 46, 0.005 s past
// a minute).
constexpr double kMaxFixedSteps = 75000;

// The latest scan of the active velocity experiments, s; 0 when there is none.
double LastVelocityScanSeconds() {
  double last = 0;
  for (int x = 1; x <= iMaxExp; x++) {
    const CExperiment* e = ppAllExperiments ? ppAllExperiments[x] : nullptr;
    if (!e || !e->bIsActive || e->ExperimentType != SEDVELOCITY || !e->pAllParams) continue;
    for (int f = 1; f <= e->NFILES; f++) last = std::max(last, e->pAllParams[f].ElapsedSeconds);
  }
  return last;
}

}  // namespace

std::string LammSettingsFault() {
  const double last = LastVelocityScanSeconds();
  if (!(last > 0) || IsInteractingSystem()) return std::string();
  // The schemes chosen by hand (the non-ideal species runs its own grid, whatever they say).
  const bool byHand = !bAutoSimMethod && !bNonIdealSedimentation;
  // (The moving hat holds its s_grid near each species' s, so no s_grid is refused here.)
  const bool claverie = byHand && bClaverieCN;
  if (claverie && bFixedDt && UserRelativeIncrease * kMaxFixedSteps < last)
    return plat::CFormat("max dc/c: with fix dt it is the time step, and %g s takes %.0f steps to the last scan at "
                         "%.0f s; the least step is %.3g s (%.0f steps)",
                         UserRelativeIncrease, last / UserRelativeIncrease, last, last / kMaxFixedSteps,
                         kMaxFixedSteps);
  const bool twoD = b2dDistSFFAnalysis || b2dDistMFFAnalysis || b2dDistSRAnalysis;
  const char* model = bNonIdealSedimentation    ? "the single non-ideal species"
                      : bContinuousSDistribution ? "c(s)"
                      : twoD                     ? "the 2-D distribution"
                                                 : nullptr;
  const int greatest = bNonIdealSedimentation    ? kGreatestFixedGridOfNonIdeal
                       : bContinuousSDistribution ? kGreatestFixedGridOfContinuous
                                                  : kGreatestFixedGridOfTwoD;
  const int held = bNonIdealSedimentation ? nGridSize : nDefaultGridSize;
  if (model && (!bAutoDynamicGridSize || bNonIdealSedimentation) && held > greatest)
    return plat::CFormat("default FE grid size: %d points lie beyond %d, the most %s takes", held, greatest, model);
  // The moving hat chosen by hand with its grid held still (s_grid 0) steps a distribution's
  // every kernel in the short steps of a still grid: c(s) of the example took half a minute, of
  // 20 scans that reach the bottom (one species of 5 S) over two. The static grid is the scheme
  // for a grid that stands still.
  if (MovingHatHeldStill() && model && !bNonIdealSedimentation)
    return plat::CFormat("s of the grid (automatic s_grid off): 0 holds the moving hat's grid still, where %s's "
                         "kernels take minutes: set automatic s_grid, or choose the static grid (Claverie) for a "
                         "grid that stands still",
                         model);
  return std::string();
}

bool MovingHatHeldStill() {
  if (GridSedFollowsSpecies() || !bMovingGrid || bClaverieCN) return false;
  // The solvers that run the moving hat with the s_grid set: the non-ideal species and the
  // rapid self-association of two species on their global array, whatever the scheme chosen;
  // the other non-interacting models where the moving hat is chosen by hand.
  // (The self-association takes its rapid equilibrium from a k off above 0.1 /s.)
  const bool rapid = (bMonoDimer || bMonoTrimer) && !bNonidealSelfAssoc && !bConfChangeKin &&
                     std::pow(10.0, static_cast<double>(logHetkoff)) > 0.1;
  return bNonIdealSedimentation || rapid || (!bAutoSimMethod && !IsInteractingSystem());
}

std::string LammAnswerFault() {
  if (!(LastVelocityScanSeconds() > 0) || !MovingHatHeldStill()) return std::string();
  // A grid that stands still keeps the moving hat's coarse spacing where the boundary piles up
  // at the bottom: a 5 S species whose scans reach it came out 5.95 % above the converged
  // chi-square.
  return "s of the grid (automatic s_grid off): 0 holds the moving hat's grid still, where its answer stands off "
         "the converged one (a 5 S species whose scans reach the bottom: +6 % in chi-square): set automatic s_grid, "
         "or choose the static grid (Claverie) for a grid that stands still";
}

bool LammSettingsRunnable(ZEZIWindow* w, const char* caption) {
  const char* remedy = "Change the setting under \"Lamm Equation Options\".";
  return RunnableOrRefused(w, LammSettingsFault(), "The Lamm settings would keep this run going for minutes", remedy,
                           caption) &&
         RunnableOrRefused(w, LammAnswerFault(), "The Lamm settings would not give the converged answer", remedy,
                           caption);
}
