/*
 * Keeps the records of parameter bounds, clamps a parameter vector to them and carries them along
 * when the slots of the float store shift. Each record joins a name, two limits and a slot;
 * clamping finds its parameter by name, while the slot mask serves to flag parameters for an
 * entry. Records are replaced as a whole through InstallConstraints. Around a change of the
 * experiments, TakeBoundPlaces must run before it and BoundsFollowExperiments after it, so that
 * each bound can be found again by its flag's address.
 */
#include "fitting/bounds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "fitting/fitstate.h"
#include "fitting/floatstore.h"
#include "fitting/paramvector.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"

// Number of records; the arrays below are 1-based with this many entries, and are null while it is
// 0.
int iConstrainParams = 0;
char** ConstrainParamsNames = nullptr;
float* ConstrainParamsMin = nullptr;
float* ConstrainParamsMax = nullptr;
int* ConstrainParamsAbsoluteIndex = nullptr;
// Mask over the slots 1..NFLOATSTORE, 1 where a record bounds that slot. Unlike the records it is
// allocated once and then only zeroed.
int* CONSTRAINSTOREABSPOS = nullptr;
bool bConstraintsActive = false;
// Text of the last clamping that hit a limit. It is not cleared when none is hit, so it is current
// only while bConstraintsActive is true.
std::string ActiveConstraintsParameterNames;

void ClearConstraintRecords() {
  // The count still has to be the old one here: it tells how many names to free and whether the
  // arrays exist at all.
  if (iConstrainParams > 0) {
    for (int i = 1; i <= iConstrainParams; ++i) delete[] ConstrainParamsNames[i];
    delete[] ConstrainParamsNames;
    delete[] ConstrainParamsMin;
    delete[] ConstrainParamsMax;
    delete[] ConstrainParamsAbsoluteIndex;
  }
  ConstrainParamsNames = nullptr;
  ConstrainParamsMin = ConstrainParamsMax = nullptr;
  ConstrainParamsAbsoluteIndex = nullptr;
  iConstrainParams = 0;
  if (!CONSTRAINSTOREABSPOS) CONSTRAINSTOREABSPOS = new int[NFLOATSTORE + 1];
  for (int i = 0; i <= NFLOATSTORE; ++i) CONSTRAINSTOREABSPOS[i] = 0;
}

void AllocateConstraintRecords(int n) {
  ClearConstraintRecords();
  if (n <= 0) return;
  iConstrainParams = n;
  // The trailing () zeroes the array, so the unused entry 0 is a null pointer.
  ConstrainParamsNames = new char*[n + 1]();
  for (int i = 1; i <= n; ++i) ConstrainParamsNames[i] = new char[PARNAMEMAX + 1]();
  ConstrainParamsMin = new float[n + 1]();
  ConstrainParamsMax = new float[n + 1]();
  ConstrainParamsAbsoluteIndex = new int[n + 1]();
}

namespace {

std::string Hit(const char* fmt, const char* name, float lo, float hi) {
  char buf[300];
  std::snprintf(buf, sizeof buf, fmt, name, lo, hi);
  return buf;
}

// Each slot's fit flag and which of that flag's slots it is (a flag can stand in two slots:
// a spectral change that is a quench factor too).
std::vector<std::pair<const void*, int>> SlotPlaces() {
  std::vector<std::pair<const void*, int>> places(NFLOATSTORE + 1, {nullptr, 0});
  std::map<const void*, int> seen;
  VisitFitFlags([&](int slot, void* flag, std::size_t) {
    if (slot < 1 || slot > NFLOATSTORE || !flag) return;
    places[slot] = {flag, ++seen[flag]};
  });
  return places;
}

// The label of the parameter of each slot asked for ("" when the slot floats no single
// parameter now), the fit flags left exactly as they were; none when the float store overflows.
std::vector<std::string> SlotLabels(const std::vector<int>& slots) {
  const KeptFitFlags flags;
  std::vector<std::string> labels;
  if (!RememberWhatToFloat()) return labels;
  const std::vector<int> store(FLOATSTORE, FLOATSTORE + NFLOATSTORE + 1);
  for (int slot : slots) {
    for (int i = 1; i <= NFLOATSTORE; i++) FLOATSTORE[i] = i == slot;
    RestoreWhatToFloat();
    const std::vector<std::string> now = ParameterLabels();
    labels.push_back(now.size() == 1 ? now[0] : std::string());
  }
  // The store goes back first and is applied, then the kept flags are written over it, for what
  // the store alone does not restore.
  for (int i = 0; i <= NFLOATSTORE; i++) FLOATSTORE[i] = store[i];
  RestoreWhatToFloat();
  flags.PutBack();
  return labels;
}

}  // namespace

void StartupInitializeConstraints() { ClearConstraintRecords(); }

void ResetConstraints() {
  ClearConstraintRecords();
  bFitWithConstraints = false;
}

// The old records are freed before the arguments are read, so none of these pointers may point
// into them. All four arrays are 1-based.
void InstallConstraints(int n, char** names, const float* mins, const float* maxs, const int* slots) {
  AllocateConstraintRecords(n);
  for (int j = 1; j <= n; j++) {
    std::snprintf(ConstrainParamsNames[j], PARNAMEMAX, "%s", names[j]);
    float lo = mins[j], hi = maxs[j];
    // Limits given the wrong way round are exchanged, so every stored record has its minimum at or
    // below its maximum.
    if (lo > hi) std::swap(lo, hi);
    ConstrainParamsMin[j] = lo;
    ConstrainParamsMax[j] = hi;
    ConstrainParamsAbsoluteIndex[j] = slots[j];
    if (slots[j] >= 1 && slots[j] <= NFLOATSTORE) CONSTRAINSTOREABSPOS[slots[j]] = 1;
  }
}

// Copies in to out, then replaces values at or beyond a limit by that limit. With limits 1 and 5,
// 0.5 becomes 1, 7 becomes 5 and 3 stays; exactly 5 is unchanged but counts as a hit. The star in
// the text marks the limit that was hit.
void ApplyConstraintsToPars(float* in, float* out, int ndim) {
  for (int i = 1; i <= ndim; i++) out[i] = in[i];
  if (iConstrainParams == 0) {
    bConstraintsActive = false;
    return;
  }
  std::vector<std::string> labels = ParameterLabels();
  std::vector<bool> used(iConstrainParams + 1, false);
  bool any = false;
  std::string hits;
  for (int i = 1; i <= ndim && i <= static_cast<int>(labels.size()); i++) {
    for (int j = 1; j <= iConstrainParams; j++) {
      if (used[j] || labels[i - 1] != ConstrainParamsNames[j]) continue;
      std::string h;
      // Written as a negation so that a NaN, which fails every comparison, lands on the minimum
      // too.
      if (!(in[i] > ConstrainParamsMin[j])) {
        out[i] = ConstrainParamsMin[j];
        h = Hit("%s [%f* - %f]", ConstrainParamsNames[j], ConstrainParamsMin[j], ConstrainParamsMax[j]);
      } else if (in[i] >= ConstrainParamsMax[j]) {
        out[i] = ConstrainParamsMax[j];
        h = Hit("%s [%f - %f*]", ConstrainParamsNames[j], ConstrainParamsMin[j], ConstrainParamsMax[j]);
      } else {
        continue;
      }
      used[j] = true;
      hits += any ? ", " + h : h;
      any = true;
    }
  }
  bConstraintsActive = any;
  if (any) ActiveConstraintsParameterNames = hits;
}

// A record whose slot now yields another label loses only its mark in the mask. The record itself
// stays, so ApplyConstraintsToPars still applies it wherever its name turns up.
void CheckConstraintSlots() {
  if (iConstrainParams == 0) return;
  std::vector<int> slots;
  for (int j = 1; j <= iConstrainParams; j++) slots.push_back(ConstrainParamsAbsoluteIndex[j]);
  const std::vector<std::string> labels = SlotLabels(slots);
  // At least one slot was asked for, so no labels means the float store overflowed; nothing can be
  // judged then and the mask stays.
  if (labels.empty()) return;
  for (int j = 1; j <= iConstrainParams; j++) {
    const int slot = ConstrainParamsAbsoluteIndex[j];
    if (slot < 1 || slot > NFLOATSTORE || labels[j - 1] == ConstrainParamsNames[j]) continue;
    CONSTRAINSTOREABSPOS[slot] = 0;
    std::string text = std::string("the bound of \"") + ConstrainParamsNames[j] +
                       "\" no longer matches its parameter (the experiments or the model changed) and is "
                       "not used to flag parameters";
    ErrorMessage(text.c_str(), 0);
  }
}

BoundPlaces TakeBoundPlaces() {
  BoundPlaces places;
  if (iConstrainParams == 0) return places;
  const auto slots = SlotPlaces();
  for (int j = 1; j <= iConstrainParams; j++) {
    const int slot = ConstrainParamsAbsoluteIndex[j];
    // A slot out of range gets the null place, which BoundsFollowExperiments takes as a record to
    // leave alone.
    places.push_back(slot >= 1 && slot <= NFLOATSTORE ? slots[slot] : std::make_pair(nullptr, 0));
  }
  return places;
}

// Returns how many bounds were dropped. Say records sit in slots 4, 7 and 9, the flag of 7 is gone
// and that of 9 now stands in 8: records 1 and 3 are kept with slots 4 and 8, and 1 is returned.
// The addresses in before serve only as lookup keys and are not dereferenced, since their
// experiment may no longer exist.
int BoundsFollowExperiments(const BoundPlaces& before) {
  // Places pair with records by position, so a snapshot of another length cannot be matched.
  if (iConstrainParams == 0 || static_cast<int>(before.size()) != iConstrainParams) return 0;
  std::map<std::pair<const void*, int>, int> slotOf;
  const auto now = SlotPlaces();
  for (int i = 1; i <= NFLOATSTORE; i++)
    if (now[i].first) slotOf[now[i]] = i;
  std::vector<int> kept, slots;
  for (int j = 1; j <= iConstrainParams; j++) {
    // A record whose slot named no flag (a configuration's stale one) is left as it was.
    if (!before[j - 1].first) {
      kept.push_back(j);
      slots.push_back(ConstrainParamsAbsoluteIndex[j]);
      continue;
    }
    const auto at = slotOf.find(before[j - 1]);
    if (at == slotOf.end()) continue;  // its experiment went
    kept.push_back(j);
    slots.push_back(at->second);
  }
  const int gone = iConstrainParams - static_cast<int>(kept.size());
  bool moved = gone > 0;
  for (size_t k = 0; k < kept.size() && !moved; k++) moved = slots[k] != ConstrainParamsAbsoluteIndex[kept[k]];
  // With every bound still in its slot, the records stay untouched and the flag switching in
  // SlotLabels is spared.
  if (!moved) return 0;
  const std::vector<std::string> labels = SlotLabels(slots);
  // The records in slot order, as an entry installs them.
  std::vector<size_t> order(kept.size());
  for (size_t k = 0; k < order.size(); k++) order[k] = k;
  // Sorts indices rather than the slots, because kept, slots and labels must stay aligned: slots
  // {8, 4} give the order {1, 0}.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return slots[a] < slots[b]; });
  const int n = static_cast<int>(kept.size());
  std::vector<std::string> names(n + 1);
  std::vector<char*> namePtrs(n + 1, nullptr);
  std::vector<float> mins(n + 1), maxs(n + 1);
  std::vector<int> newSlots(n + 1);
  for (int i = 1; i <= n; i++) {
    const size_t k = order[i - 1];
    const int j = kept[k];
    // Clamping matches by name, so a record takes the label its slot has now. The old name stays
    // when the slot yields none or SlotLabels failed. Names are copied because InstallConstraints
    // frees the originals.
    names[i] = k < labels.size() && !labels[k].empty() ? labels[k] : std::string(ConstrainParamsNames[j]);
    mins[i] = ConstrainParamsMin[j];
    maxs[i] = ConstrainParamsMax[j];
    newSlots[i] = slots[k];
  }
  for (int i = 1; i <= n; i++) namePtrs[i] = names[i].data();
  InstallConstraints(n, namePtrs.data(), mins.data(), maxs.data(), newSlots.data());
  // With no bound left there is nothing to apply, so the switch goes off as in ResetConstraints.
  if (n == 0) bFitWithConstraints = false;
  return gone;
}
