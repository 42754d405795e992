// The constraint commands: bounds switched on and off, entered through the parameter dialogs
// (minimums in one pass, maximums in a second), listed and reset.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/bounds.h"
#include "fitting/fitstate.h"
#include "fitting/floatstore.h"
#include "fitting/paramvector.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "platform/sys/clocale.h"
#include "platform/ui/answers.h"
#include "platform/ui/ui.h"
#include "resources/commandids.h"
#include "shell/zeziwindow.h"

namespace {

const char* const kMinCaption = "Constrain Parameters MINIMUM";
const char* const kMaxCaption = "Constrain Parameters MAXIMUM";

struct Packed {
  std::vector<float> values;  // 1-based
  std::vector<std::string> labels;
};

Packed PackCurrent() {
  Packed p;
  int n = SimValuesToOptiPars(0, nullptr);
  p.values.assign(n + 1, 0.0f);
  SimValuesToOptiPars(n, p.values.data());
  p.labels = ParameterLabels();
  return p;
}

// Writes values into the parameters without the bounds pass.
void WriteUnbounded(std::vector<float>& v) {
  bConstrainingRightNow = true;
  OptiParsToSimValues(v.data());
  bConstrainingRightNow = false;
}

void SetStore(const int* mask) {
  for (int i = 1; i <= NFLOATSTORE; i++) FLOATSTORE[i] = mask[i];
  RestoreWhatToFloat();
}

int CountSet(const int* mask) {
  int n = 0;
  for (int i = 1; i <= NFLOATSTORE; i++) n += mask[i] != 0;
  return n;
}

// What the borrowed dialogs write, kept before the entry and put back as it was on every way
// out of it: the value and fit flag of every parameter, global and local, the ranges of the
// meniscus and bottom their dialog asks, the baseline and noises fitted, and the links that
// decide whose meniscus floats. The
// entry reads limits from the dialogs; it keeps none of what was typed there as a value or a
// flag. Put back byte for byte, not through the unpacking, whose clamps would hold a value
// within a range the dialogs changed (a meniscus put at the upper limit just typed).
class EntryState {
 public:
  // The float store must hold the current flags (RememberWhatToFloat).
  EntryState() : store_(FLOATSTORE, FLOATSTORE + NFLOATSTORE + 1) {
    int n = 0;
    const ParamRow* rows = ParameterRows(&n);
    for (int i = 0; i < n; i++) {
      // Options (ints and switches) are no parameters: what a dialog switched stays switched.
      if (rows[i].type == ParamType::Float) Keep(rows[i].value, sizeof(float));
      if (rows[i].type == ParamType::Double) Keep(rows[i].value, sizeof(double));
      if (rows[i].vary) Keep(const_cast<void*>(rows[i].vary), rows[i].varyIsBool ? sizeof(bool) : sizeof(int));
    }
    for (int k = 1; k <= 4; k++) {
      for (float* v : {&pfConcentration[k], &pfSed[k], &pfDiffCoeff[k]}) Keep(v, sizeof(float));
      for (int* f : {&piVaryConc[k], &piVarySed[k], &piVaryDiffCoeff[k]}) Keep(f, sizeof(int));
    }
    Keep(&bAutoVaryConc, sizeof(bool));
    for (int x = 1; ppAllExperiments && x <= iMaxExp; x++) {
      CExperiment* e = ppAllExperiments[x];
      if (!e) continue;
      for (float* v : {&e->Meniscus, &e->Bottom, &e->MINMENISCUS, &e->MAXMENISCUS, &e->MINBOTTOM, &e->MAXBOTTOM})
        Keep(v, sizeof(float));
      // The baseline and the noises the fit solves for: fit flags of the experiment's dialog.
      for (bool* f : {&e->blocalVaryMeniscusWarned, &e->blocalAutoVaryBaseline, &e->blocalFitRINoise,
                      &e->blocalFitTimeIndepNoise})
        Keep(f, sizeof(bool));
      for (int* link : {iLINKMENBOTS, iLINKEXTCOEFFA, iLINKEXTCOEFFB, iLINKEXTCOEFFC})
        if (link) Keep(&link[x], sizeof(int));
    }
    // The values of every parameter the state can float, local ones among them: taken with
    // every flag set.
    std::vector<int> all(NFLOATSTORE + 1, 1);
    SetStore(all.data());
    held_ = std::make_unique<HeldParameterValues>();
    PutBack();
  }

  void PutBack() const {
    held_->PutBack();
    // The store carries the fluorophore set's flags; the kept bytes every other one exactly
    // (a flag the store does not record, a meniscus that floats with another experiment's).
    SetStore(store_.data());
    flags_.PutBack();
    for (const Kept& k : kept_) std::memcpy(k.where, k.bytes.data(), k.bytes.size());
  }

 private:
  struct Kept {
    void* where;
    std::vector<unsigned char> bytes;
  };
  void Keep(void* where, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(where);
    kept_.push_back({where, std::vector<unsigned char>(p, p + size)});
  }
  std::vector<int> store_;
  const KeptFitFlags flags_;
  std::vector<Kept> kept_;
  std::unique_ptr<HeldParameterValues> held_;
};

// The global-parameter dialog, then the experiment dialogs: the only experiment directly,
// otherwise by number until 0 or the last one. False at the first Cancel the user gives in
// any of them (a dialog itself, "edit experiment#", or a question a dialog asks after its OK,
// the range of a meniscus or bottom newly floated): the entry ends there, and nothing typed in
// them is kept.
bool ParameterDialogs(ZEZIWindow* w, bool askExperiments) {
  const long cancels = plat::CancelCount();
  const auto goOn = [cancels] { return plat::CancelCount() == cancels; };
  w->CmFitParams();
  if (!goOn()) return false;
  if (!askExperiments) return true;
  const int loaded = GetNExpAllocated();
  if (loaded == 1) {
    for (int x = 1; x <= iMaxExp && goOn(); x++)
      if (ppAllExperiments[x]) w->ModifyExperiment(x);
    w->bModifiedExperiments = true;
    return goOn();
  }
  int suggest = 0;
  for (;;) {
    int x = 0;
    const bool asked =
        AskCount(NumberPrompt::ExperimentSlotOrNone, &x, suggest, "edit experiment#", "EDIT EXPERIMENTAL PARAMETERS");
    if (!goOn()) return false;
    if (!asked || x <= 0 || !ppAllExperiments[x]) return true;
    w->ModifyExperiment(x);
    w->bModifiedExperiments = true;
    if (!goOn()) return false;
    suggest = std::min(x + 1, iMaxExp);
    if (x + 1 > loaded) return true;
  }
}

// The constraints whose MAXIMUM equals their MINIMUM, one line each; empty when none.
std::string EqualEnds(const std::vector<std::string>& labels, const std::vector<float>& mins,
                      const std::vector<float>& maxs) {
  std::string text;
  for (size_t k = 1; k <= labels.size() && k < mins.size() && k < maxs.size(); k++)
    if (mins[k] == maxs[k])
      text += plat::CFormat("%s: MAXIMUM %g must differ from MINIMUM %g (equal ends leave it no range to be fitted "
                            "in; unfloat it to hold it there)\n",
                            labels[k - 1].c_str(), static_cast<double>(maxs[k]), static_cast<double>(mins[k]));
  return text.empty() ? text : text + "\n";
}

}  // namespace

bool GetParameterConstraints(ZEZIWindow* w) {
  bDontRefreshScreen2 = true;
  CheckGlobalLocalIncomp();
  DisplayInfo(w);
  const int m = SimValuesToOptiPars(0, nullptr);
  if (m == 0) {
    bDontRefreshScreen2 = false;
    plat::MessageBox("no parameter is floated - a constraint bounds a floated parameter: float it first",
                     "Constrain Parameters", plat::MB_OK);
    return false;
  }
  if (!RememberWhatToFloat()) {
    bDontRefreshScreen2 = false;
    return false;
  }
  const EntryState before;
  const long cancels = plat::CancelCount();

  bool cancelled = true;
  std::vector<int> newMask;
  std::vector<std::string> newLabels;
  std::vector<float> newMin, newMax;
  CheckConstraintSlots();
  do {
    if (plat::MessageBox("\ncheck parameters that should have lower/upper limits, and enter MINIMUM:", kMinCaption,
                         plat::MB_YESNO) != plat::IDYES)
      break;
    SetStore(CONSTRAINSTOREABSPOS);
    if (iConstrainParams > 0 && SimValuesToOptiPars(0, nullptr) == iConstrainParams) {
      std::vector<float> mins(ConstrainParamsMin, ConstrainParamsMin + iConstrainParams + 1);
      WriteUnbounded(mins);
    }
    w->bModifiedExperiments = false;
    if (!ParameterDialogs(w, true)) break;
    if (!RememberWhatToFloat()) break;
    newMask.assign(FLOATSTORE, FLOATSTORE + NFLOATSTORE + 1);
    Packed minimums = PackCurrent();
    const int mm = static_cast<int>(minimums.labels.size());
    if (CountSet(newMask.data()) != mm) {
      ErrorMessage("wrong number of floating params in newCONSTRAINSTOREABSPOS -> delete constraints in "
                   "configuration file with text editor",
                   0);
      break;
    }
    if (mm == 0) {
      plat::MessageBox("no parameters checked --> no constraints will be used", kMaxCaption, plat::MB_OK);
      break;
    }
    newLabels = minimums.labels;
    newMin = minimums.values;
    if (plat::MessageBox("\nnow enter MAXIMUM for all (don't uncheck parameters)", kMaxCaption, plat::MB_YESNO) !=
        plat::IDYES)
      break;
    if (iConstrainParams > 0) {
      SetStore(CONSTRAINSTOREABSPOS);
      if (SimValuesToOptiPars(0, nullptr) == iConstrainParams) {
        std::vector<float> maxs(ConstrainParamsMax, ConstrainParamsMax + iConstrainParams + 1);
        WriteUnbounded(maxs);
      }
    }
    SetStore(newMask.data());
    if (!ParameterDialogs(w, w->bModifiedExperiments)) break;
    if (!RememberWhatToFloat()) break;
    bool same = SimValuesToOptiPars(0, nullptr) == mm;
    for (int i = 1; i <= NFLOATSTORE && same; i++) same = FLOATSTORE[i] == newMask[i];
    if (!same) {
      plat::MessageBox("error:  all parameters with lower limit need to have upper limit \n(do not uncheck "
                       "parameters at this point)\nno constraints will be used.",
                       kMaxCaption, plat::MB_OK);
      break;
    }
    newMax = PackCurrent().values;
    // A constraint with equal ends holds its parameter fixed where the fit floats it: refused,
    // naming both ends, as the confidence search refuses an empty range.
    if (const std::string equal = EqualEnds(newLabels, newMin, newMax); !equal.empty()) {
      plat::MessageBox(equal + "no constraints will be used.", kMaxCaption, plat::MB_OK | plat::MB_ICONEXCLAMATION);
      break;
    }
    // A Cancel anywhere in the entry ends it with nothing stored, whatever was typed before it.
    cancelled = plat::CancelCount() != cancels;
  } while (false);

  // Back to the values, flags and ranges from before the entry.
  before.PutBack();
  if (SimValuesToOptiPars(0, nullptr) != m) {
    plat::MessageBox("oops - number of fitting parameters don't match original", "Constrain Parameters", plat::MB_OK);
    cancelled = true;
  }
  if (!cancelled) {
    const int n = static_cast<int>(newLabels.size());
    std::vector<char*> names(n + 1, nullptr);
    std::vector<int> slots(n + 1, 0);
    for (int j = 1; j <= n; j++) names[j] = const_cast<char*>(newLabels[j - 1].c_str());
    int j = 0;
    for (int i = 1; i <= NFLOATSTORE && j < n; i++)
      if (newMask[i]) slots[++j] = i;
    InstallConstraints(n, names.data(), newMin.data(), newMax.data(), slots.data());
    // The stored limits are the entry's work, done only when it was answered through.
    plat::NoteWorkDone();
    if (n > 0) bFitWithConstraints = true;
    std::string text = n == 1 ? "constrained is:\n" : "constrained are:\n";
    for (int k = 1; k <= n; k++) {
      char line[300];
      std::snprintf(line, sizeof line, "%s:  [%f - %f]\n", ConstrainParamsNames[k], ConstrainParamsMin[k],
                    ConstrainParamsMax[k]);
      text += line;
    }
    plat::MessageBox(text, "Constrain Parameters", plat::MB_OK);
  }
  bDontRefreshScreen2 = false;
  return !cancelled;
}

void ZEZIWindow::CmConstraints() {
  if (iConstrainParams > 0) {
    bFitWithConstraints = plat::MessageBox("apply constraints?", "CONSTRAINTS", plat::MB_YESNO) == plat::IDYES;
  } else if (GetParameterConstraints(this)) {
    bFitWithConstraints = true;
  }  // an entry cancelled or refused leaves the switch as it was
  CheckMenuItem(CM_CONSTRAINTS, bFitWithConstraints);
  bConstraintsActive = false;
  Menu().enable(CM_LISTCONSTRAINTS, iConstrainParams > 0);
  ExPaint();
}

void ZEZIWindow::CmConstraintsNew() {
  if (!GetParameterConstraints(this)) return;
  bFitWithConstraints = true;
  CheckMenuItem(CM_CONSTRAINTS, true);
  Menu().enable(CM_LISTCONSTRAINTS, iConstrainParams > 0);
  bConstraintsActive = false;
}

void ZEZIWindow::CmListConstraints() {
  auto dc = Host().ClientDC();
  if (!dc) return;
  if (iConstrainParams == 0) {
    dc->TextOut(350, 30, "no constraints entered");
    return;
  }
  for (int j = 1; j <= iConstrainParams; j++) {
    char line[300];
    std::snprintf(line, sizeof line, "%s [%f -- %f]", ConstrainParamsNames[j], ConstrainParamsMin[j],
                  ConstrainParamsMax[j]);
    dc->TextOut(350, 10 + 20 * j, line);
  }
}

void ZEZIWindow::CmConstraintsReset() {
  ResetConstraints();
  CheckMenuItem(CM_CONSTRAINTS, false);
  Menu().enable(CM_LISTCONSTRAINTS, false);
}
