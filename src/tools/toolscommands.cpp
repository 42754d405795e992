// The tools' menu commands.
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"
#include "resources/commandids.h"
#include "shell/zeziwindow.h"
#include "tools/ebelplot.h"
#include "tools/pipetting.h"
#include "tools/pppredict.h"
#include "tools/xpconcplane.h"
#include "tools/xpgenerate.h"

void ZEZIWindow::CmPPPredictS() {
  // The movies follow the effective particle of an interaction of A and B: under another model
  // the command says which models it takes instead of doing nothing.
  if (!bHetABC && !bHetABC2Site && !bHetABTrimer) {
    WrongModelSaid(CM_PPPREDICTS, "no effective particle to follow",
                   "the movies are those of an interaction of A and B (A + B, or A with two or three sites for B)");
    return;
  }
  PPPredictCommand(this);
}
void ZEZIWindow::CmEbelPlot() { EbelPlotCommand(this); }
void ZEZIWindow::CmPipetting() { PipettingCommand(this); }

namespace {

// The generator simulates the interaction of the current model: under a model it cannot
// simulate the command says which models it takes instead of doing nothing.
void Generate(ZEZIWindow* w, GeneratorKind kind, int command) {
  if (!GeneratorAcceptsModel(kind)) {
    const char* models = kind == GeneratorKind::ITC || kind == GeneratorKind::SE
                             ? "an interaction of two components (A + B), or of three with a triple complex or "
                               "with B and C competing for A"
                             : "an interaction of two components (A + B)";
    WrongModelSaid(command, "nothing to simulate", std::string("this experiment is simulated for ") + models);
    return;
  }
  GenerateCommand(w, kind);
}

}  // namespace

// The experiment generator's commands ("Generate" menu).
void ZEZIWindow::CmGenerateITCxp() { Generate(this, GeneratorKind::ITC, CM_GENERATEITCXP); }
void ZEZIWindow::CmGenerateSExp() { Generate(this, GeneratorKind::SE, CM_GENERATESEXP); }
void ZEZIWindow::CmGenerateSVxp() { Generate(this, GeneratorKind::SVBoundary, CM_GENERATESVXP); }
void ZEZIWindow::CmGenerateSVIsoxp() { Generate(this, GeneratorKind::SVIsotherm, CM_GENERATESVISOXP); }
void ZEZIWindow::CmGenerateAnisoIsoxp() { Generate(this, GeneratorKind::Anisotropy, CM_GENERATEANISOISOXP); }
void ZEZIWindow::CmGenerateSpectroscopyIsoxp() {
  Generate(this, GeneratorKind::Spectroscopy, CM_GENERATESPECTROSCOPYISOXP);
}
void ZEZIWindow::CmGenerateSurfBindIsoxp() { Generate(this, GeneratorKind::SurfBind, CM_GENERATESURFBINDISOXP); }
void ZEZIWindow::CmGenerateSurfCompIsoxp() { Generate(this, GeneratorKind::SurfComp, CM_GENERATESURFCOMPISOXP); }

// The concentration-space explorers.
void ZEZIWindow::CmDisplaySurfCompIsoxp() { DisplaySurfCompIsoxpCommand(this); }
