// Main-window services of the experiments: each accepts a null window (tests, tools), and then
// uses the platform directly. The load settings that the shell keeps for the scan readers.
#include <cstdio>

#include "experiments/xpshell.h"
#include "kit/winutil.h"
#include "platform/ui/ui.h"
#include "shell/zeziwindow.h"

// Passes requests from the experiment code to the main window when there is one. Without a window,
// message boxes and the search for a missing file go to the platform, repaint and menu requests do
// nothing, and requests that return a result give false or null. Boxes shown through XPMessageBox
// are counted, so a caller can note XPMessagesShown() before a load and hand that value to
// XPReportLoadFailed afterwards.
std::string NotesFileName;

namespace {
int messagesShown = 0;
}

int XPMessagesShown() { return messagesShown; }

int XPMessageBox(ZEZIWindow* w, const char* text, const char* caption, unsigned type) {
  ++messagesShown;
  if (w) return w->MessageBox(text, caption, type);
  return plat::MessageBox(text, caption, type, false);
}

// Any change of the count silences the report. With shownBefore 3, one box shown further down
// makes it 4 and nothing is added; the box shown here raises the count too, so an outer caller
// that also holds 3 stays quiet.
void XPReportLoadFailed(ZEZIWindow* w, int shownBefore, const std::string& source) {
  if (XPMessagesShown() != shownBefore) return;
  const std::string text = "could not load data from " + source;
  XPMessageBox(w, text.c_str(), "LOADING FAILED", plat::MB_OK);
}

// True means the file was found by the last check. A picked file is checked again, so path can
// hold the new choice even when the result is false.
bool XPValidatePath(ZEZIWindow* w, std::string& path, bool fix) {
  if (file_exists(path.c_str())) return true;
  if (w) {  // the window's service, which opens in the last-used folder
    char buf[260];
    std::snprintf(buf, sizeof buf, "%s", path.c_str());
    if (!w->ValidatePath(buf, sizeof buf, fix)) return false;
    path = buf;
    return file_exists(path.c_str());
  }
  if (!fix) return false;
  char buf[600];
  std::snprintf(buf, sizeof buf, "cannot find %s - locate manually?", path.c_str());
  if (XPMessageBox(w, buf, "FILE ERROR", plat::MB_YESNO) != plat::IDYES) return false;
  plat::OpenFileRequest req;
  std::snprintf(buf, sizeof buf, "locate %s", path.c_str());
  req.title = buf;
  req.filters = {{"All Files (*.*)", "*.*"}};
  std::vector<std::string> chosen = plat::backend().openFileDialog(req);
  // An empty list counts as no choice, and path keeps its old value.
  if (chosen.empty()) return false;
  path = chosen.front();
  return file_exists(path.c_str());
}

std::unique_ptr<plat::gdi::DC> XPClientDC(ZEZIWindow* w) {
  return w ? w->Host().ClientDC() : nullptr;
}

// Without a window the test stops before the call, and filename is left as it was.
bool XPGetAPath(ZEZIWindow* w, char* filename, int nchar, const char* title) {
  return w && w->GetAPath(filename, nchar, title);
}

void XPRecordViewRange(int k, float xmin, float xmax, bool withY, float ymin, float ymax) {
  if (k < 1 || k > 30 || !PrevXMin || !PrevXMax) return;
  int idx = PrevRangeIndex[k] + 1;
  if (idx > 9) idx = 9;
  // The level stops at 9: from 8 the next range goes to slot 9, and each later one overwrites slot
  // 9 while the older levels stay in place.
  PrevRangeIndex[k] = idx;
  PrevXMin[k][idx] = xmin;
  PrevXMax[k][idx] = xmax;
  // The y range goes to the same level as the x range; without withY the y slot of that level is
  // not written.
  if (withY && PrevYMin && PrevYMax) {
    PrevYMin[k][idx] = ymin;
    PrevYMax[k][idx] = ymax;
  }
}

void XPExPaint(ZEZIWindow* w) {
  if (w) w->ExPaint();
}
void XPCmUpdateView(ZEZIWindow* w) {
  if (w) w->CmUpdateView();
}
void XPCmGetMinMaxMenBot(ZEZIWindow* w, int xp) {
  if (w) w->CmGetMinMaxMenBot(xp);
}
void XPUpdateXPDependentMenu(ZEZIWindow* w) {
  if (w) w->UpdateXPDependentMenu();
}
void XPConfigUnknown(ZEZIWindow* w) {
  if (w) w->ConfigUnknown();
}
void XPCmDataRange(ZEZIWindow* w) {
  if (w) w->CmDataRange();
}
void XPDisplayConcLinkButtons(ZEZIWindow* w) {
  if (w) w->DisplayConcLinkButtons();
}
bool XPCmModifyExperiment(ZEZIWindow* w, int nb) { return w && w->ModifyExperiment(nb); }
