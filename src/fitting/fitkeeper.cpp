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

using Blocks = std::vector<std::vector<char>>;

// Copies the bytes of each region in list order. Addresses are not kept, so a block is later
// matched to its region by position alone.
Blocks KeepBlocks(const SolutionRegions& r) {
  Blocks b;
  for (const auto& [at, bytes] : r) {
    const char* c = static_cast<const char*>(at);
    b.emplace_back(c, c + bytes);
  }
  return b;
}

// Writes each kept block back where the region in its place has its size; true when every one
// has. Regions whose number changed have no places to match and are left.
bool PutBlocks(const SolutionRegions& now, const Blocks& kept) {
  if (now.size() != kept.size()) return false;
  bool whole = true;
  for (std::size_t j = 0; j < now.size(); ++j) {
    // With kept sizes 400 and 80 and present sizes 400 and 120, the first block is written, the
    // second is left, and the result is false.
    if (now[j].second != kept[j].size()) {
      whole = false;
      continue;
    }
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    if (!kept[j].empty()) std::memcpy(now[j].first, kept[j].data(), kept[j].size());
  }
  return whole;
}

template <class F>
SolutionRegions RegionsOf(F add) {
  SolutionRegions r;
  add(r);
  return r;
}

}  // namespace

KeptSolutions::KeptSolutions()
    : tableLength_(DistributionTableLength()),
      distribution_(KeepBlocks(RegionsOf(AddDistributionSolutionRegions))),
      multiSignal_(KeepBlocks(RegionsOf(AddMultiSignalSolutionRegions))),
      work_(KeepBlocks(RegionsOf(AddDistributionWorkRegions))) {}

bool KeptSolutions::PutBack() const {
  // The resize comes before the regions are listed, so that they are measured at the kept table
  // length.
  bool whole = ResizeDistributionTable(tableLength_);
  // PutBlocks stands left of the && so that it runs even when an earlier step has failed.
  whole = PutBlocks(RegionsOf(AddDistributionSolutionRegions), distribution_) && whole;
  whole = PutBlocks(RegionsOf(AddMultiSignalSolutionRegions), multiSignal_) && whole;
  // The outcome for the work regions is ignored and does not affect the result.
  PutBlocks(RegionsOf(AddDistributionWorkRegions), work_);
  return whole;
}

FitStateKeeper::FitStateKeeper() {
  n_ = SimValuesToOptiPars(0, nullptr);
  // The packed parameters count from 1, hence the extra element; element 0 stays 0.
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
  regularizationNote_ = GlobalDistRegularizationNote();
  lastFit_ = KeepLastFitRecord();
  stamps_ = KeepResultStamps();
}

FitStateKeeper::~FitStateKeeper() {
  if (!restored_) Restore();
  if (!forgotten_) bWithSSROutput = true;
}

// Compares exactly, without tolerance. A changed number of floated parameters also counts as moved
// away.
bool FitStateKeeper::AtKeptParameters() const {
  if (SimValuesToOptiPars(0, nullptr) != n_) return false;
  std::vector<float> now(n_ + 1, 0.0f);
  if (n_ > 0) SimValuesToOptiPars(n_, now.data());
  return now == vector_;
}

void FitStateKeeper::Restore() {
  // Set first, so the destructor does not restore a second time.
  restored_ = true;
  PutBackLastFitRecord(lastFit_);
  PutBackResultStamps(stamps_);
  // The vector is positional: with another number of floated parameters its entries would land on
  // the wrong ones, so it is then not written.
  if (n_ > 0 && SimValuesToOptiPars(0, nullptr) == n_) OptiParsToSimValues(vector_.data());
  if (fSimCompoConcentrations && simConcs_.size() == 5)
    std::memcpy(fSimCompoConcentrations, simConcs_.data(), 5 * sizeof(float));
  for (const Kept& k : experiments_) {
    bool present = false;
    // Only the pointer is compared here; k.x is not dereferenced until it is found among the
    // loaded experiments, since it may have been deleted meanwhile.
    for (int i = 1; ppAllExperiments && i <= iMaxExp && !present; ++i) present = ppAllExperiments[i] == k.x;
    if (!present) continue;
    // Region by region: a work-space solution the analysis made at another resolution leaves
    // the fitted curves, loadings and noise beside it to be put back.
    const std::vector<CExperiment::FitStateRegion> now = k.x->FitStateRegions();
    if (now.size() != k.bytes.size()) continue;
    for (std::size_t j = 0; j < now.size(); ++j)
      if (now[j].bytes == k.bytes[j].size() && !k.bytes[j].empty())
        std::memcpy(now[j].at, k.bytes[j].data(), k.bytes[j].size());
  }
  // The note describes the kept solution, so it returns only when that solution came back whole.
  if (solutions_.PutBack()) SetGlobalDistRegularizationNote(regularizationNote_);
}
