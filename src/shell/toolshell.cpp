// The tools' window services (tools/toolshell.h).
#include "tools/toolshell.h"

#include "parameters/paramsbranches.h"
#include "platform/ui/window.h"
#include "shell/settings.h"
#include "shell/zeziwindow.h"

// Serves the tools' requests by passing them to the shell: the folders come from the path globals,
// the other requests go to the window given, which may be null.
std::string ToolsWorkFolder() { return TEMPPATH; }
std::string ToolsProgramFolder() { return TALVORNPATH; }

void ToolsRepaint(ZEZIWindow* w) {
  if (w)
    w->ExPaint();
  else
    plat::MainWindow().Invalidate();
}

bool ToolsOpenGlobalParameters(ZEZIWindow* w) {
  // Without a window there is no dialog to cancel, so the caller is told to go on.
  if (!w) return true;
  w->CmFitParams();
  return !bGlobalParamsCancelled;
}

void ToolsSpeciesRelPop(ZEZIWindow* w, bool threeComponents) {
  if (!w) return;
  if (threeComponents)
    w->CmSpeciesRelPopPlot3();
  else
    w->CmSpeciesRelPopPlot();
}
