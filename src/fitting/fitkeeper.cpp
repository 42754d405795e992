// Keeps the fit across an error analysis (fitting/fitkeeper.h).
#include "fitting/fitkeeper.h"

#include <cstring>

#include "distributions/distribstate.h"
#include "evaluation/evaluation.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/paramvector.h"
#include "multisignal/mwlstate.h"
#include "parameters/modelstate.h"

namespace {

// The distributions and multi-signal decompositions solved outside the experiments.
SolutionRegions SolutionsNow() {
  SolutionRegions r;
  AddDistributionSolutionRegions(r);
  AddMultiSignalSolutionRegions(r);
  return r;
}

}  // namespace

FitStateKeeper::FitStateKeeper() {
  n_ = SimValuesToOptiPars(0, nullptr);
  vector_.assign(n_ + 1, 0.0f);
  if (n_ > 0) SimValuesToOptiPars(n_, vector_.data());
  if (fSimCompoConcentrations) simConcs_.assign(fSimCompoConcentrations, fSimCompoConcentrations + 5);
  for (int i = 1; ppAllExperiments && i <= iMaxExp; ++i) {
    CExperiment* x = ppAllExperiments[i];
    if (!x) continue;
    Kept k;
    k.x = x;
    for (const CExperiment::FitStateRegion& r : x->FitStateRegions()) {
      const char* c = static_cast<const char*>(r.at);
      k.bytes.emplace_back(c, c + r.bytes);
    }
    experiments_.push_back(std::move(k));
  }
  for (const auto& [at, bytes] : SolutionsNow()) {
    const char* c = static_cast<const char*>(at);
    solutions_.emplace_back(c, c + bytes);
  }
  regularizationNote_ = GlobalDistRegularizationNote();
  lastFit_ = KeepLastFitRecord();
  stamps_ = KeepResultStamps();
}

FitStateKeeper::~FitStateKeeper() {
  if (!restored_) Restore();
  if (!forgotten_) bWithSSROutput = true;
}

bool FitStateKeeper::AtKeptParameters() const {
  if (SimValuesToOptiPars(0, nullptr) != n_) return false;
  std::vector<float> now(n_ + 1, 0.0f);
  if (n_ > 0) SimValuesToOptiPars(n_, now.data());
  return now == vector_;
}

void FitStateKeeper::Restore() {
  restored_ = true;
  PutBackLastFitRecord(lastFit_);
  PutBackResultStamps(stamps_);
  if (n_ > 0 && SimValuesToOptiPars(0, nullptr) == n_) OptiParsToSimValues(vector_.data());
  if (fSimCompoConcentrations && simConcs_.size() == 5)
    std::memcpy(fSimCompoConcentrations, simConcs_.data(), 5 * sizeof(float));
  for (const Kept& k : experiments_) {
    bool present = false;
    for (int i = 1; ppAllExperiments && i <= iMaxExp && !present; ++i) present = ppAllExperiments[i] == k.x;
    if (!present) continue;
    const std::vector<CExperiment::FitStateRegion> now = k.x->FitStateRegions();
    if (now.size() != k.bytes.size()) continue;
    bool same = true;
    for (std::size_t j = 0; j < now.size() && same; ++j) same = now[j].bytes == k.bytes[j].size();
    if (!same) continue;
    for (std::size_t j = 0; j < now.size(); ++j)
      if (!k.bytes[j].empty()) std::memcpy(now[j].at, k.bytes[j].data(), k.bytes[j].size());
  }
  const SolutionRegions now = SolutionsNow();
  bool same = now.size() == solutions_.size();
  for (std::size_t j = 0; j < now.size() && same; ++j) same = now[j].second == solutions_[j].size();
  if (same) {
    for (std::size_t j = 0; j < now.size(); ++j)
      if (!solutions_[j].empty()) std::memcpy(now[j].first, solutions_[j].data(), solutions_[j].size());
    SetGlobalDistRegularizationNote(regularizationNote_);
  }
}
