// The GUSSI commands of the main window and the start of NITPIC on a raw ITC file.
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpgussi.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "multisignal/mwlstate.h"
#include "parameters/modelstate.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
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
CExperiment* AskExperiment(const char* prompt, const char* caption) {
  int n = 1;
  if (!AskCount(NumberPrompt::ExperimentSlot, &n, 1, prompt, caption) || n > iMaxExp) return nullptr;
  return ExperimentInSlot(n);
}

}  // namespace

void ZEZIWindow::CmGussidfr() {
  if (GussiMissing(this)) return;
  const int n = GetNExpAllocated();
  if (n == 0) return;
  CExperiment* x = n == 1 ? ExperimentInSlot(1) : AskExperiment("plot experiment #", "GUSSI");
  if (x) x->XpGussidfr(this);
}

void ZEZIWindow::CmGussiAll() {
  if (MessageBox("GUSSI for data, fit, and residuals?", "GUSSI", plat::MB_YESNO) == plat::IDYES)
    CmGussidfr();
  if (HybridDistributionSelected() &&
      MessageBox("GUSSI for distribution?", "GUSSI", plat::MB_YESNO) == plat::IDYES)
    CmGussidist();
}

namespace {

// One continuous segment of the hybrid distribution: its s-values and questions.
struct DistSegment {
  int k;  // 1..3
  int n;
  const float* s;
  const char* include;
  const char* join;  // null for segment 1
};

std::vector<DistSegment> DistSegments() {
  return {{1, nMCDspecies1, MCDcont1S, "include continuous segment 1?", nullptr},
          {2, nMCDspecies2, MCDcont2S, "include continuous segment 2?", "concatenate segment 2?"},
          {3, nMCDspecies3, MCDcont3S, "include continuous segment 3?", "concatenate segment 3?"}};
}

// Writes one distribution curve's segments: before a segment after the first, its joining line
// (a gap between the last s-value written before it and its own first one, or its own first one
// when nothing came before) or the end marker of the curve so far.
class DistCurve {
 public:
  explicit DistCurve(std::string* text) : text_(text) {}
  void Join(const DistSegment& seg, bool joined) {
    if (joined)
      plat::CAppendF(*text_, "%e nan\n", wrote_ ? 0.5f * (lastS_ + seg.s[1]) : seg.s[1]);
    else
      *text_ += "-999.999 -999.999\n";
  }
  void Write(const DistSegment& seg, const float* c) {
    for (int i = 1; i <= seg.n; ++i) plat::CAppendF(*text_, "%e %e\n", seg.s[i], c[i]);
    lastS_ = seg.s[seg.n];
    wrote_ = true;
  }

 private:
  std::string* text_;
  bool wrote_ = false;
  float lastS_ = 0.0f;
};

void WriteDiscrete(std::string& text, const float* c) {
  for (int i = 1; i <= MCDnactivedisc; ++i) plat::CAppendF(text, "%e %e\n", MCDactivesdiscS[i], c[i]);
  text += "-111.111 -111.111\n-999.999 -999.999\n";
}

}  // namespace

void ZEZIWindow::CmGussidist() {
  if (!HybridDistributionSelected()) {
    WrongModelSaid(CM_GUSSIDIST, "no distribution to export",
                   "the distribution exported is that of a hybrid of continuous and discrete species");
    return;
  }
  if (GussiMissing(this)) return;
  const char* kCaption = "GUSSI DISTRIBUTION";
  auto yes = [&](const char* q) { return MessageBox(q, kCaption, plat::MB_YESNO) == plat::IDYES; };
  std::string text;
  bool any = false;
  if (bMultiWLContiDisc || bFloMultiContiDisc) {
    // The set of the decomposition: 1, or the number asked when there are several; a number
    // naming no set with results is refused.
    int set = 1;
    if (gNSETS >= 2) {
      if (!AskCount(NumberPrompt::MultiSignalSet, &set, 1, "Multi-WL Set #", "COPY DISTRIBUTION TABLE")) return;
      if (set > gNSETS || set > iMaxmwlXSets) return;
    }
    const CmwlXSet* ws = ppmwlXSets && set <= iMaxmwlXSets ? ppmwlXSets[set] : nullptr;
    if (!ws) return;
    if (MCDnactivedisc > 0 && MCDactivesdiscS && ws->MultiWLDiscConcs &&
        yes("include discrete species ?")) {
      WriteDiscrete(text, ws->MultiWLDiscConcs);
      any = true;
    }
    float** rows[4] = {nullptr, ws->MultiWLCont1Concs, ws->MultiWLCont2Concs, ws->MultiWLCont3Concs};
    do {
      DistCurve curve(&text);
      for (const DistSegment& seg : DistSegments()) {
        if (seg.n <= 0 || !seg.s || !rows[seg.k] || !yes(seg.include)) continue;
        if (seg.join) curve.Join(seg, yes(seg.join));
        for (int w = 1; w <= gNMULTIWLVEL; ++w) {
          char q[96];
          std::snprintf(q, sizeof q, "include chromophore %d of segment %d, MSSV set %d?", w, seg.k, set);
          if (!rows[seg.k][w] || !yes(q)) continue;
          curve.Write(seg, rows[seg.k][w]);
          any = true;
          break;
        }
      }
      text += "-999.999 -999.999\n";
    } while (yes("assemble another ck(s) curve to include?"));
  } else {
    CExperiment* x = GetNExpAllocated() == 1
                         ? ExperimentInSlot(1)
                         : AskExperiment("Data Set #", "GUSSI DISTRIBUTIUON");
    if (!x) return;  // cancelled, or a number that names no experiment
    if (MCDnactivedisc > 0 && MCDactivesdiscS && x->MCDlocDiscConcs && yes("include discrete species ?")) {
      WriteDiscrete(text, x->MCDlocDiscConcs);
      any = true;
    }
    const float* amps[4] = {nullptr, x->MCDlocCont1Concs, x->MCDlocCont2Concs, x->MCDlocCont3Concs};
    DistCurve curve(&text);
    for (const DistSegment& seg : DistSegments()) {
      if (seg.n <= 0 || !seg.s || !amps[seg.k] || !yes(seg.include)) continue;
      if (seg.join) curve.Join(seg, yes(seg.join));
      curve.Write(seg, amps[seg.k]);
      any = true;
    }
    text += "-999.999 -999.999\n";
  }
  const std::string path = std::string(TEMPPATH) + "dist.txt";
  if (!plat::WriteFileAtomic(path, text)) {
    ErrorMessage(plat::FileFailureText("\n\aAttention: could not open " + path, path, plat::FileAccess::Write).c_str(), 0);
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
    ErrorMessage(plat::FileFailureText("Attention: could not open nitpiccommandline.txt", "nitpiccommandline.txt",
                                       plat::FileAccess::Write)
                     .c_str(),
                 0);
    return;
  }
  StartOutsideProgram(this, program, {data});
}
