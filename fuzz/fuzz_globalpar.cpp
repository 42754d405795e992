// The global-parameter file reader over arbitrary bytes. The first byte picks the model that is
// current when the file is read (a file of another model switches to it without asking); the
// rest is the file. Whatever the reader stores is finite, and what is then written reads back
// and writes the same file again.
#include <cmath>
#include <exception>
#include <fstream>
#include <memory>
#include <string>

#include "config/ioglobalpar.h"
#include "config/modelkeys.h"
#include "config/paramsequences.h"
#include "distributions/distribstate.h"
#include "distributions/globaldist.h"
#include "harness.h"
#include "kit/physdomain.h"
#include "platform/headless/headless.h"
#include "platform/sys/files.h"
#include "shell/paths.h"
#include "shell/zeziwindow.h"

namespace {

ZEZIWindow& Window() {
  static std::unique_ptr<ZEZIApp> app = [] {
    plat::SetProgramFolder(fuzz::ScratchFolder());
    SetProgramPath(fuzz::ScratchFolder());
    std::ofstream(fuzz::ScratchFolder() + "talvornparams.ini")
        << "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n";
    static const char* argv0 = "talvorn";
    return StartTalvorn(1, &argv0);
  }();
  return *app->GetMainWindow();
}

void CheckStored(ZEZIWindow& w) {
  for (const SeqItem& it : CurrentModelSequence(&w))
    if (it.kind != SeqKind::Step && it.kind != SeqKind::FloTail)
      FUZZ_CHECK(std::isfinite(it.target.Get()));
  // The distributions' node counts and grid steps make a distribution, and its grid ends.
  if (bContinuousSDistribution) FUZZ_CHECK(DistributionCountFault(nDistribSpecies, 1).empty());
  if (b2dDistSFFAnalysis || b2dDistSRAnalysis || b2dDistMFFAnalysis) {
    const GridAxisSettings x = TwoDAxisSettings(false), y = TwoDAxisSettings(true);
    FUZZ_CHECK(DistributionStepFault(x.inc).empty() && DistributionStepFault(y.inc).empty() &&
               DistributionStepFault(y.incCoarse).empty());
    FUZZ_CHECK(b2dDistMFFAnalysis ? DistributionCountFault(x.incCoarse, 2).empty()
                                  : DistributionStepFault(x.incCoarse).empty());
    // Beside the coarse grid the focus range keeps nodes of its own: one whose min lies above
    // its max is refused, not dropped.
    if (!bUseGridFromFile && bUse2grids2d) FUZZ_CHECK(x.min <= x.max && y.min <= y.max);
    // The frictional ratios' ends lie where the dialog's fields take them.
    if (!b2dDistSRAnalysis)
      for (double f : {y.min, y.max, y.minCoarse, y.maxCoarse})
        FUZZ_CHECK(InPhysDomain(PhysDomain::SpeciesFrictionRatio, f));
    const bool fromFile = bUseGridFromFile;
    bUseGridFromFile = false;
    FUZZ_CHECK(Calculate2dGrid(nullptr, nullptr, nullptr, 0) <= kMaxDistributionNodes);
    bUseGridFromFile = fromFile;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  ZEZIWindow& w = Window();
  fuzz::QuietBackend();
  const auto& table = ModelKeyTable();
  const int key = table[data[0] % table.size()].key;
  const std::string path = fuzz::WriteScratch("p.global", data + 1, size - 1);
  const std::string a = fuzz::ScratchFolder() + "a.global";
  try {
    bDontLoadDefaults = true;
    w.SetDefaultModel(key);
    bDontLoadDefaults = false;
    bDontAskSwitchModels = true;
    w.ReadGlobalParams(path.c_str(), false);
    CheckStored(w);
    // Two passes settle what a model forces; from then on the file is a fixed point.
    std::string files[4];
    for (std::string& f : files) {
      FUZZ_CHECK(w.SaveGlobalParams(a.c_str()));
      plat::ReadFile(a, f);
      FUZZ_CHECK(w.ReadGlobalParams(a.c_str(), false));
    }
    FUZZ_CHECK(files[2] == files[3]);
  } catch (const std::exception&) {
    // A question the input led to (the back end has no answer) or a refused computation.
  }
  bDontLoadDefaults = false;
  bDontAskSwitchModels = false;
  plat::headless::defaultBackend().clear();
  return 0;
}
