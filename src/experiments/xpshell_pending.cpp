// Main-window services until the shell provides them: message boxes through the platform,
// path validation with the platform's file dialog, and no-op repaint and menu requests.
#include <cstdio>

#include "experiments/xpshell.h"
#include "kit/winutil.h"
#include "platform/ui/ui.h"

// Holds starting values for the load settings and provides the window services without needing the
// window class: the window pointer is only compared with null, never followed. XPValidatePath asks
// its question through XPMessageBox, so both end at the platform. Callers can make the repaint and
// menu requests freely, but must not count on any effect from them.
int nskipfiles = 1;
std::string NotesFileName;
bool bSuppressLoadingProgress = false;
bool bShowOnly3rdIFPoint = false;
int DILUTEDISPLAYEVERYNTH = 4;
bool bScaleColorTime = true;
bool bAlwaysCheckFileTimestamp = true;
double TIMESTAMPTHRESHOLD = 1.005;

int XPMessageBox(ZEZIWindow* w, const char* text, const char* caption, unsigned type) {
  return plat::MessageBox(text, caption, type, w != nullptr);
}

// An existing file returns before any prompt, and without fix the user is never asked. The path
// changes only once a file has been chosen, and that choice must exist too for the result to be
// true.
bool XPValidatePath(ZEZIWindow* w, std::string& path, bool fix) {
  if (file_exists(path.c_str())) return true;
  if (!fix) return false;
  char buf[600];
  std::snprintf(buf, sizeof buf, "cannot find %s - locate manually?", path.c_str());
  if (XPMessageBox(w, buf, "FILE ERROR", plat::MB_YESNO) != plat::IDYES) return false;
  plat::OpenFileRequest req;
  std::snprintf(buf, sizeof buf, "locate %s", path.c_str());
  req.title = buf;
  req.filters = {{"All Files (*.*)", "*.*"}};
  std::vector<std::string> chosen = plat::backend().openFileDialog(req);
  if (chosen.empty()) return false;
  path = chosen.front();
  return file_exists(path.c_str());
}

void XPExPaint(ZEZIWindow*) {}
void XPCmUpdateView(ZEZIWindow*) {}
void XPUpdateXPDependentMenu(ZEZIWindow*) {}
void XPConfigUnknown(ZEZIWindow*) {}
void XPCmDataRange(ZEZIWindow*) {}
void XPDisplayConcLinkButtons(ZEZIWindow*) {}
void XPCmModifyExperiment(ZEZIWindow*, int) {}
