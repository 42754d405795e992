// The tools' menu commands.
#include "shell/zeziwindow.h"
#include "tools/ebelplot.h"
#include "tools/pipetting.h"
#include "tools/pppredict.h"
#include "tools/xpconcplane.h"
#include "tools/xpgenerate.h"

void ZEZIWindow::CmPPPredictS() { PPPredictCommand(this); }
void ZEZIWindow::CmEbelPlot() { EbelPlotCommand(this); }
void ZEZIWindow::CmPipetting() { PipettingCommand(this); }

// The experiment generator's commands ("Generate" menu).
void ZEZIWindow::CmGenerateITCxp() { GenerateCommand(this, GeneratorKind::ITC); }
void ZEZIWindow::CmGenerateSExp() { GenerateCommand(this, GeneratorKind::SE); }
void ZEZIWindow::CmGenerateSVxp() { GenerateCommand(this, GeneratorKind::SVBoundary); }
void ZEZIWindow::CmGenerateSVIsoxp() { GenerateCommand(this, GeneratorKind::SVIsotherm); }
void ZEZIWindow::CmGenerateAnisoIsoxp() { GenerateCommand(this, GeneratorKind::Anisotropy); }
void ZEZIWindow::CmGenerateSpectroscopyIsoxp() { GenerateCommand(this, GeneratorKind::Spectroscopy); }
void ZEZIWindow::CmGenerateSurfBindIsoxp() { GenerateCommand(this, GeneratorKind::SurfBind); }
void ZEZIWindow::CmGenerateSurfCompIsoxp() { GenerateCommand(this, GeneratorKind::SurfComp); }

// The concentration-space explorers.
void ZEZIWindow::CmDisplaySurfCompIsoxp() { DisplaySurfCompIsoxpCommand(this); }
