// The GUSSI commands of the main window and the start of NITPIC on a raw ITC file.
#include <cmath>
#include <filesystem>
#include <string>

#include "distributions/distribstate.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpgussi.h"
#include "kit/winutil.h"
#include "parameters/modelstate.h"
#include "platform/sys/clocale.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "shell/settings.h"
#include "shell/zeziwindow.h"

namespace {

CExperiment* ExperimentInSlot(int k) {
  return k >= 1 && k <= iMaxExp && ppAllExperiments ? ppAllExperiments[k] : nullptr;
}

bool HybridDistributionSelected() {
  return bMixContiDisc || bGlobMixContiDisc || bMultiWLContiDisc || bFloMultiContiDisc;
}

bool GussiMissing(ZEZIWindow* w) {
  const std::string& path = BuildGussyPath();
  if (std::filesystem::exists(path)) return false;
  const std::string text = "Can't seem to find GUSSI script at " + path + " - Sorry!";
  w->MessageBox(text.c_str(), "GUSSI", plat::MB_OK);
  return true;
}

// The experiment named by a number the user typed: 0 < number <= iMaxExp and a slot that holds
// one; null otherwise.
CExperiment* AskExperiment(ZEZIWindow* w, const char* prompt, const char* caption) {
  float v = 1.0f;
  if (!GetFloat(w, &v, 1.0f, true, prompt, caption)) return nullptr;
  if (!(v > 0.0f) || v > static_cast<float>(iMaxExp)) return nullptr;
  return ExperimentInSlot(static_cast<int>(std::floor(v)));
}

}  // namespace

void ZEZIWindow::CmGussidfr() {
  if (GussiMissing(this)) return;
  const int n = GetNExpAllocated();
  if (n == 0) return;
  CExperiment* x = n == 1 ? ExperimentInSlot(1) : AskExperiment(this, "plot experiment #", "GUSSI");
  if (x) x->XpGussidfr(this);
}

void ZEZIWindow::CmGussiAll() {
  if (MessageBox("GUSSI for data, fit, and residuals?", "GUSSI", plat::MB_YESNO) == plat::IDYES)
    CmGussidfr();
  if (HybridDistributionSelected() &&
      MessageBox("GUSSI for distribution?", "GUSSI", plat::MB_YESNO) == plat::IDYES)
    CmGussidist();
}

void ZEZIWindow::CmGussidist() {
  if (!HybridDistributionSelected()) return;
  if (GussiMissing(this)) return;
  const char* kCaption = "GUSSI DISTRIBUTION";
  auto yes = [&](const char* q) { return MessageBox(q, kCaption, plat::MB_YESNO) == plat::IDYES; };
  if (bMultiWLContiDisc || bFloMultiContiDisc) {
    MessageBox("\"GUSSI distribution\" of multi-signal distributions\n\nThis command is not available "
               "yet in this version.",
               "NOT AVAILABLE", plat::MB_OK);
    return;
  }
  CExperiment* x = GetNExpAllocated() == 1
                       ? ExperimentInSlot(1)
                       : AskExperiment(this, "Data Set #", "GUSSI DISTRIBUTIUON");
  if (!x) return;  // cancelled, or a number that names no experiment
  std::string text;
  bool any = false;
  if (MCDnactivedisc > 0 && MCDactivesdiscS && x->MCDlocDiscConcs && yes("include discrete species ?")) {
    for (int i = 1; i <= MCDnactivedisc; ++i)
      plat::CAppendF(text, "%e %e\n", MCDactivesdiscS[i], x->MCDlocDiscConcs[i]);
    text += "-111.111 -111.111\n-999.999 -999.999\n";
    any = true;
  }
  // Continuous segments; a joined segment starts with a gap line between the last s-value written
  // before it and its own first one (its own first one when nothing came before).
  bool wroteSegment = false;
  float lastS = 0.0f;
  struct Segment {
    int n;
    const float* s;
    const float* c;
    const char* include;
    const char* join;
  } segments[] = {
      {nMCDspecies1, MCDcont1S, x->MCDlocCont1Concs, "include continuous segment 1?", nullptr},
      {nMCDspecies2, MCDcont2S, x->MCDlocCont2Concs, "include continuous segment 2?", "concatenate segment 2?"},
      {nMCDspecies3, MCDcont3S, x->MCDlocCont3Concs, "include continuous segment 3?", "concatenate segment 3?"}};
  for (const Segment& seg : segments) {
    if (seg.n <= 0 || !seg.s || !seg.c || !yes(seg.include)) continue;
    if (seg.join) {
      if (yes(seg.join))
        plat::CAppendF(text, "%e nan\n", wroteSegment ? 0.5f * (lastS + seg.s[1]) : seg.s[1]);
      else
        text += "-999.999 -999.999\n";
    }
    for (int i = 1; i <= seg.n; ++i) plat::CAppendF(text, "%e %e\n", seg.s[i], seg.c[i]);
    lastS = seg.s[seg.n];
    wroteSegment = any = true;
  }
  text += "-999.999 -999.999\n";
  const std::string path = std::string(TEMPPATH) + "dist.txt";
  if (!plat::WriteFileAtomic(path, text)) {
    ErrorMessage(("\n\aAttention: could not open " + path).c_str(), 0);
    return;
  }
  if (any) StartGussi(this, "--cofs", path);
}

void ZEZIWindow::CallNITPIC(const char* datapath) {
  const std::string program = NitpicPath();
  std::string data = datapath ? datapath : "";
  for (char& c : data)
    if (c == '\\') c = '/';
  if (!std::filesystem::exists(program)) {
    const std::string text = "Can't seem to find NITPIC at " + program + " - Sorry!";
    MessageBox(text.c_str(), "NITPIC", plat::MB_OK);
    return;
  }
  // The command line is kept for the user in the current folder; the program itself gets its
  // program path and the data path as separate arguments (no shell).
  if (!plat::WriteFileAtomic("nitpiccommandline.txt", program + " " + data)) {
    ErrorMessage("Attention: could not open nitpiccommandline.txt", 0);
    return;
  }
  StartOutsideProgram(this, program, {data});
}
