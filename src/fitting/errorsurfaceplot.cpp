// The error-surface plot and its buttons.
#include "fitting/errorsurfaceplot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "fitting/confidence.h"
#include "fitting/errorsurface.h"
#include "fitting/fixedtask.h"
#include "kit/cwinplot.h"
#include "kit/screenbutton.h"
#include "kit/wincurve.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "kit/winvecmo.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"
#include "shell/zeziwindow.h"

// Shows the map and line stores as a plot with on-screen buttons and handles clicks, mouse
// read-out and repainting. MakeErrorSurfacePlot wraps the store arrays in vectors and curves
// without taking ownership, records the picture as a metafile and creates the buttons; painting
// only replays what was recorded. Update2dErrorSurfacePlot refills the stores, rebuilds the plot
// if the arrays have moved, and redraws at once. The button actions read the same stores, and
// those that change the picture record it again. Because the plot refers to the arrays, cleaning
// up discards the plot before it frees them.
CWINPlot* pESErrorSurfacePlot = nullptr;
bool bESShowErrorSurfacePlot = false;
bool bESCursor = false;
CScreenButton* pESErrorSurfaceSaveButton = nullptr;
CScreenButton* pESErrorSurfaceCopyButton = nullptr;
CScreenButton* pESErrorSurfacePLevelButton = nullptr;
CScreenButton* pESErrorSurfaceCancelButton = nullptr;
CScreenButton* pESErrorSurfaceRescaleButton = nullptr;
int ESFRAMEtop = 125, ESFRAMEleft = 200, ESFRAMEbottom = 900, ESFRAMEright = 800;

bool bES_EXTERNAL = false;
bool bESMinus1Black = false;
bool bESMinus1Skip = false;
char ESExt_Title[100] = "";
char ESExt_XLabel[100] = "";
char ESExt_YLabel[100] = "";
char ESExt_SaveButtonString[100] = "";
char ESExt_CopyButtonString[100] = "";
char ESExt_PLevelButtonString[100] = "";
char ESExt_CancelButtonString[100] = "";
char ESExt_RescaleButtonString[100] = "";

namespace {

using plat::gdi::RGB;

// The objects that wrap the stores for the plot (they do not own the arrays).
struct Wrapped {
  // The curves point at these vectors and the plot points at the curves. Members are destroyed in
  // reverse order of declaration, so the plot goes first and the vectors last.
  std::unique_ptr<CVector> x, y, l1x, l1y, l2x, l2y, lmx, lmy;
  std::unique_ptr<CCurve> map, line1, line2, valley;
  std::unique_ptr<CWINPlot> plot;
  const float* wrappedMap = nullptr;  // the store the vectors wrap
};
Wrapped g;

void DiscardPlot() {
  // The public pointer is only an alias of g.plot and is cleared along with it. The order then
  // runs from user to used: plot, curves, vectors.
  pESErrorSurfacePlot = nullptr;
  g.plot.reset();
  for (auto* c : {&g.map, &g.line1, &g.line2, &g.valley}) {
    // Detaches the vectors before the curve is destroyed, since g owns them separately and resets
    // them below.
    if (*c) (*c)->X = (*c)->Y = nullptr;
    c->reset();
  }
  for (auto* v : {&g.x, &g.y, &g.l1x, &g.l1y, &g.l2x, &g.l2y, &g.lmx, &g.lmy}) v->reset();
  g.wrappedMap = nullptr;
}

std::unique_ptr<CVector> Wrap(float* arr, int n) {
  auto v = std::make_unique<CVector>();
  // The count is raised to at least 1, so an empty store is still wrapped with a valid length.
  v->UseNRCArray(arr, static_cast<unsigned>(std::max(n, 1)), 1);
  return v;
}

// Adds a curve of two wrapped stores; returns its index.
int AddLine(std::unique_ptr<CVector>& vx, std::unique_ptr<CVector>& vy, std::unique_ptr<CCurve>& c,
            float* xs, float* ys, int capacity, SYMBOL symbol, unsigned long colour, int npoints) {
  // The vectors span the given capacity, not just the points in use. In two dimensions that is the
  // whole store, so a line that grows later needs only new index limits and no new wrapping.
  vx = Wrap(xs, capacity);
  vy = Wrap(ys, capacity);
  c = std::make_unique<CCurve>(vx.get(), vy.get());
  g.plot->AddCurve(c.get());
  int index = g.plot->GetKurvenZahl() - 1;
  g.plot->SetSymbol(index, symbol);
  g.plot->SetCurveColor(index, colour);
  // Index limits count from 0 and include both ends, so 5 points give 0 to 4. The one-dimensional
  // plot passes 0 here because its vectors already have exactly the length of the line.
  if (npoints > 0) g.plot->LoadIndexLimits(index, 0, npoints - 1);
  return index;
}

// The callers ask for 1 and 2, so name 0 is not used as a label here. A list that is too short
// gives an empty label instead of a read past its end.
std::string Label(int i) {
  return i < static_cast<int>(ppConstrainedParameterNames.size()) ? ppConstrainedParameterNames[i]
                                                                 : std::string();
}

// The colour range of the map: smallest to largest chi-square, without the -1 cells when they
// are drawn black or skipped.
void MapColourRange(float* lo, float* hi) {
  bool skip = bESMinus1Black || bESMinus1Skip;
  bool any = false;
  for (int i = 1; i <= nChiSquareMap; ++i) {
    float c = pChiSquareMapChi[i];
    if (skip && c == -1.0f) continue;
    // The first counted cell sets both limits whatever the caller left in them. Cells -1, 2, 5
    // give 2 to 5 when the -1 cells are left out and -1 to 5 otherwise.
    if (!any || c < *lo) *lo = c;
    if (!any || c > *hi) *hi = c;
    any = true;
  }
  // An empty map, or one with nothing but left-out cells, still yields a defined range.
  if (!any) *lo = *hi = 0.0f;
}

void Extent(const float* v, float* lo, float* hi) {
  *lo = *hi = nChiSquareMap > 0 ? v[1] : 0.0f;
  for (int i = 2; i <= nChiSquareMap; ++i) {
    *lo = std::min(*lo, v[i]);
    *hi = std::max(*hi, v[i]);
  }
}

void PlayPlotAndButtons(plat::gdi::DC& dc) {
  if (pESErrorSurfacePlot && pESErrorSurfacePlot->GetHMetaFile())
    dc.PlayMetafile(*pESErrorSurfacePlot->GetHMetaFile());
  // The buttons are played after the plot so that they lie on top of it. Buttons that do not
  // exist, such as rescale beside a one-dimensional plot, are passed over.
  for (CScreenButton* b : {pESErrorSurfaceSaveButton, pESErrorSurfaceCopyButton, pESErrorSurfacePLevelButton,
                           pESErrorSurfaceCancelButton, pESErrorSurfaceRescaleButton})
    if (b && b->GetHMetaFile()) dc.PlayMetafile(*b->GetHMetaFile());
}

// Records the plot again and plays it into the window at once (optionally on white).
void RecordAndShow(bool clear) {
  if (!pESErrorSurfacePlot) return;
  // The metafile holds the picture as it was last recorded, so changed data, ranges or colours
  // appear only after this.
  pESErrorSurfacePlot->MakeMetaFile();
  plat::WindowHost& w = plat::MainWindow();
  auto dc = w.ClientDC();
  // Without a device context only the immediate drawing is lost; the new recording is there for
  // the next paint.
  if (!dc) return;
  plat::gdi::Size client = w.ClientSize();
  plat::SetMainWindowMapping(*dc, client.cx, client.cy);
  // The white fill also covers the buttons, so they have to be played back with the plot. Without
  // the fill the new picture goes over the old one and the buttons are left alone.
  if (clear) {
    dc->FillRect(plat::gdi::Rect{1, 1, 1400, 1000}, plat::gdi::Brush::Solid(RGB(255, 255, 255)));
    PlayPlotAndButtons(*dc);
  } else if (pESErrorSurfacePlot->GetHMetaFile()) {
    dc->PlayMetafile(*pESErrorSurfacePlot->GetHMetaFile());
  }
}

void Press(CScreenButton* b, bool on) {
  // A missing button is ignored, which lets an action run even if its button was never created.
  if (!b) return;
  b->bonstate = on;
  b->DrawScreenButtonMetaFile();
  b->PlayButton(nullptr);
}

// A button shown pressed while its action runs.
struct Pressed {
  CScreenButton* b;
  explicit Pressed(CScreenButton* button) : b(button) { Press(b, true); }
  // Runs on every return from an action, early ones included, so the button does not stay pressed
  // after a cancelled prompt.
  ~Pressed() { Press(b, false); }
};

CScreenButton* MakeButton(const char* text, float top, float left, float bottom, float right,
                          unsigned long background, unsigned long pressed) {
  auto* b = new CScreenButton;
  b->nstates = 1;  // the actions show the pressed state themselves
  b->SetFrame(top, left, bottom, right);
  char buf[101];
  std::snprintf(buf, sizeof buf, "%s", text);
  // The length passed on counts the terminating null. The same text serves both button states.
  int len = static_cast<int>(std::strlen(buf)) + 1;
  b->SetButtonText(buf, len, buf, len);
  b->ButtonBackgroundColor = background;
  b->ButtonBackgroundColorON = pressed;
  b->DrawScreenButtonMetaFile();
  b->PlayButton(nullptr);
  return b;
}

void Kill(CScreenButton*& b) {
  // Deleting null does nothing, and the null left behind tells ESSetupButtons to create the button
  // anew.
  delete b;
  b = nullptr;
}

}  // namespace

void MakeErrorSurfacePlot(ZEZIWindow* pTWindow, int dim) {
  // These checks come before DiscardPlot, so a refused call leaves the plot already on display
  // untouched.
  if (nChiSquareMap <= 0 || (dim != 1 && dim != 2) || !pChiSquareMapPara || !pChiSquareMapChi) return;
  ErrorSurfaceDim = dim;
  DiscardPlot();
  g.plot = std::make_unique<CWINPlot>();
  pESErrorSurfacePlot = g.plot.get();
  CWINPlot& p = *g.plot;
  p.SetFrame(ESFRAMEtop, ESFRAMEleft, ESFRAMEbottom, ESFRAMEright);
  // Remembers which array the vectors refer to. Update2dErrorSurfacePlot compares it with the
  // current store to notice a reallocation.
  g.wrappedMap = pChiSquareMapPara;
  if (dim == 1) {
    g.x = Wrap(pChiSquareMapPara, nChiSquareMap);
    g.y = Wrap(pChiSquareMapChi, nChiSquareMap);
    g.map = std::make_unique<CCurve>(g.x.get(), g.y.get());
    p.AddCurve(g.map.get());
    p.SetSymbol(0, BOLDLINE);
    p.SetCurveColor(0, RGB(0, 0, 0));
    if (p1ConfLimitX && p1ConfLimitY)
      AddLine(g.l1x, g.l1y, g.line1, p1ConfLimitX, p1ConfLimitY, npline68, LINE, RGB(200, 0, 200), 0);
    if (p2ConfLimitX && p2ConfLimitY)
      AddLine(g.l2x, g.l2y, g.line2, p2ConfLimitX, p2ConfLimitY, npline95, LINE, RGB(255, 0, 0), 0);
    p.SetXLabel(Label(1).c_str());
    p.SetYLabel("global red chisq.");
    if (bErrorSurfacePartial) p.AddCaptionText("partial: stopped before the ends of its range");
    p.SetFullRange();
  } else {
    if (!pChiSquareMapPara2) return;
    // Unlike the one-dimensional case, the vectors cover the full capacity and the index limits
    // below select the filled part. A growing map can then be shown without building the plot
    // again.
    g.x = Wrap(pChiSquareMapPara, nChiSquareMapMax);
    g.y = Wrap(pChiSquareMapPara2, nChiSquareMapMax);
    g.map = std::make_unique<CCurve>(g.x.get(), g.y.get());
    p.AddCurve(g.map.get());
    p.AddColorDensity(0, pChiSquareMapChi, 1, nChiSquareMapMax, false);
    p.LoadIndexLimits(0, 0, nChiSquareMap - 1);
    p.AddColorDensityBar(0);
    p.AddColorDensityTicks();
    p.MakeColorDensityStartPurple(true);
    p.SetSymbol(0, SOLIDRECT);
    p.SetSymbolSize(3);  // also the error-bar cap: 1.5 x 3, rounded down
    // If both flags are set, black takes precedence over skipping.
    if (bESMinus1Black)
      p.SetColorDensityMinus1BlackON();
    else if (bESMinus1Skip)
      p.SetColorDensityMinus1SkipON();
    float x0, x1, y0, y1, c0 = 0, c1 = 0;
    Extent(pChiSquareMapPara, &x0, &x1);
    Extent(pChiSquareMapPara2, &y0, &y1);
    p.SetRange(x0, x1, y0, y1);
    if (bErrorSurfacePartial) p.AddCaptionText("partial: stopped before the ends of its range");
    MapColourRange(&c0, &c1);
    p.AddColorDensityFixMinMax(c0, c1);
    if (!bES_EXTERNAL) {
      if (p1ConfLimitX && p1ConfLimitY)
        AddLine(g.l1x, g.l1y, g.line1, p1ConfLimitX, p1ConfLimitY, nChiSquareMapMax, LINE, RGB(200, 0, 200),
                npline68);
      if (p2ConfLimitX && p2ConfLimitY)
        AddLine(g.l2x, g.l2y, g.line2, p2ConfLimitX, p2ConfLimitY, nChiSquareMapMax, LINE, RGB(255, 0, 0),
                npline95);
      if (pLineMINX && pLineMINY)
        AddLine(g.lmx, g.lmy, g.valley, pLineMINX, pLineMINY, nChiSquareMapMax, BOLDLINE, RGB(0, 0, 0),
                nplineMIN);
      p.SetXLabel(Label(1).c_str());
      p.SetYLabel(Label(2).c_str());
      p.AddColorDensityBarCaption(0, -10, "global red chisq.");
    } else {
      p.SetXLabel(ESExt_XLabel);
      p.SetYLabel(ESExt_YLabel);
      p.AddColorDensityBarCaption(0, -10, ESExt_Title);
    }
  }
  p.MakeMetaFile();
  bESCursor = true;
  plat::backend().setCursor(plat::Cursor::Cross);
  // Needs ErrorSurfaceDim as set above, because the rescale button is created only for two
  // dimensions.
  ESSetupButtons(pTWindow);
  bESShowErrorSurfacePlot = true;
}

void Update2dErrorSurfacePlot(ZEZIWindow* pTWindow, const AreaMap& map) {
  StoreAreaMap(map);
  // StoreAreaMap may just have allocated new arrays, in which case the existing curves refer to
  // freed memory and the plot must be rebuilt. An empty map makes that call return without a plot,
  // hence the check after it.
  if (!pESErrorSurfacePlot || g.wrappedMap != pChiSquareMapPara) MakeErrorSurfacePlot(pTWindow, 2);
  if (!pESErrorSurfacePlot || ErrorSurfaceDim != 2) return;
  CWINPlot& p = *pESErrorSurfacePlot;
  float c0 = 0, c1 = 0, x0, x1, y0, y1;
  MapColourRange(&c0, &c1);
  p.AddColorDensityFixMinMax(c0, c1);
  Extent(pChiSquareMapPara, &x0, &x1);
  Extent(pChiSquareMapPara2, &y0, &y1);
  // Widens the range by 5 percent on each side, so marks at the edge have room: 0 to 10 becomes
  // -0.5 to 10.5.
  float dx = 0.05f * (x1 - x0), dy = 0.05f * (y1 - y0);
  p.SetRange(x0 - dx, x1 + dx, y0 - dy, y1 + dy);
  // The tallest column decides the cell height. Starting at 1, like the lower bound on cols, keeps
  // the divisions below away from zero.
  size_t rows = 1;
  for (const AreaColumn& c : map) rows = std::max(rows, c.x2.size());
  int cols = std::max<int>(1, static_cast<int>(map.size()));
  // Sizes the marks from half a column's and half a row's share of the frame, so that cells grow
  // as their number falls. With the default frame, 16 columns give 840 / 32 = 26.25, cut to 26,
  // plus 1 = 27; 20 rows give 775 / 40, cut to 19, and an error-bar cap of 28.
  p.AsymDataMarkSize = static_cast<int>((ESFRAMEright - ESFRAMEleft) * 1.4 / (2.0 * cols)) + 1;
  p.DataMarkSize = static_cast<int>((ESFRAMEbottom - ESFRAMEtop) / (2.0 * static_cast<double>(rows)));
  CWINPlot::ErrorBarCaption = static_cast<int>(std::floor(1.5 * p.DataMarkSize));
  p.LoadIndexLimits(0, 0, nChiSquareMap - 1);
  int lines[3] = {npline68, npline95, nplineMIN};
  // Curve 0 is the map; curves 1 to 3 are the lines in the order MakeErrorSurfacePlot added them,
  // which the array above must match. In external mode there is only curve 0 and the loop does
  // nothing.
  for (int k = 1; k < p.GetKurvenZahl() && k <= 3; ++k) p.LoadIndexLimits(k, 0, lines[k - 1] - 1);
  RecordAndShow(true);
}

void CleanUpErrorSurfacePlot(ZEZIWindow*, bool bKillButtons) {
  DiscardPlot();
  FreeErrorSurfaceStores();
  bESShowErrorSurfacePlot = false;
  // Buttons that are kept are reused by the next ESSetupButtons, with the texts they already have.
  if (bKillButtons) ESKillButtons();
  bESCursor = false;
  plat::backend().setCursor(plat::Cursor::Arrow);
  plat::MainWindow().Invalidate();
}

void ESSetupButtons(ZEZIWindow*) {
  const unsigned long pressed = RGB(255, 150, 150);
  // The text is chosen when a button is created. Changing bES_EXTERNAL or the external texts later
  // has no effect on existing buttons until ESKillButtons has removed them.
  auto text = [](const char* own, const char* ext) { return bES_EXTERNAL ? ext : own; };
  if (!pESErrorSurfaceSaveButton)
    pESErrorSurfaceSaveButton = MakeButton(text("SAVE error surface projection", ESExt_SaveButtonString), 50, 30,
                                           74, 220, RGB(150, 150, 250), pressed);
  if (!pESErrorSurfaceCopyButton)
    pESErrorSurfaceCopyButton = MakeButton(text("COPY error surface projection", ESExt_CopyButtonString), 75, 30,
                                           99, 220, RGB(200, 250, 200), pressed);
  if (!pESErrorSurfacePLevelButton)
    pESErrorSurfacePLevelButton = MakeButton(text("probe P-level", ESExt_PLevelButtonString), 100, 30, 124, 220,
                                             RGB(150, 250, 150), pressed);
  if (!pESErrorSurfaceCancelButton)
    pESErrorSurfaceCancelButton = MakeButton(text("CANCEL error surface projection", ESExt_CancelButtonString),
                                             125, 30, 149, 220, RGB(200, 200, 200), pressed);
  if (!pESErrorSurfaceRescaleButton && ErrorSurfaceDim == 2)
    pESErrorSurfaceRescaleButton =
        MakeButton(text("rescale", ESExt_RescaleButtonString), ESFRAMEtop + 10, 1.4f * ESFRAMEright + 30,
                   ESFRAMEtop + 35, 1.4f * ESFRAMEright + 90, RGB(200, 200, 200), RGB(150, 150, 150));
}

void ESKillButtons() {
  Kill(pESErrorSurfaceSaveButton);
  Kill(pESErrorSurfaceCopyButton);
  Kill(pESErrorSurfacePLevelButton);
  Kill(pESErrorSurfaceCancelButton);
  Kill(pESErrorSurfaceRescaleButton);
}

void ESErrorSurfaceSaveButtonAction(ZEZIWindow* pWind) {
  Pressed shown(pESErrorSurfaceSaveButton);
  if (!pWind) return;
  char path[1024] = "";
  const char* title = bES_EXTERNAL ? "enter filename to save data" : "enter filename to save error projection";
  if (!pWind->GetASavePath(path, sizeof path, title, "dat")) return;
  std::string text;
  char line[64];
  for (int i = 1; i <= nChiSquareMap; ++i) {
    // The file gets three columns for a two-dimensional map and two for a one-dimensional one,
    // whatever the external mode; the clipboard copy differs in that.
    if (ErrorSurfaceDim == 2)
      std::snprintf(line, sizeof line, "%e %e %e\n", pChiSquareMapPara[i], pChiSquareMapPara2[i],
                    pChiSquareMapChi[i]);
    else
      std::snprintf(line, sizeof line, "%e %e\n", pChiSquareMapPara[i], pChiSquareMapChi[i]);
    text += line;
  }
  if (!plat::WriteFileAtomic(path, text)) {
    const std::string msg = plat::FileFailureText(std::string("\n\aAttention: could not open ") + path, path, plat::FileAccess::Write);
    ErrorMessage(msg.c_str(), 0);
  }
}

void ESErrorSurfaceCopyButtonAction(ZEZIWindow*) {
  Pressed shown(pESErrorSurfaceCopyButton);
  // One row per point: x, then parameter 2 (two dimensions or external mode) and the chi-square,
  // tab-separated.
  bool twoColumns = ErrorSurfaceDim == 2 || bES_EXTERNAL;
  std::string text;
  char cell[40];
  for (int i = 1; i <= nChiSquareMap; ++i) {
    std::snprintf(cell, sizeof cell, "%e\t", pChiSquareMapPara[i]);
    text += cell;
    if (twoColumns && pChiSquareMapPara2) {
      std::snprintf(cell, sizeof cell, "%e\t", pChiSquareMapPara2[i]);
      text += cell;
    }
    std::snprintf(cell, sizeof cell, "%e\n", pChiSquareMapChi[i]);
    text += cell;
  }
  plat::backend().setClipboardText(text);
  // Holds the pressed look for a moment, because the button is released as soon as this function
  // returns.
  DelaySecs(0.1f);
}

void ESErrorSurfacePLevelButtonAction(ZEZIWindow*) {
  Pressed shown(pESErrorSurfacePLevelButton);
  if (ErrorSurfaceDim != 1 || bES_EXTERNAL || nChiSquareMap <= 0) return;
  const char* caption = "Confidence Search";
  float P = REPORTP1;
  if (!AskNumber(NumberPrompt::ReportLevel, &P, REPORTP1, true, "please enter P (or factor if > 1)", caption)) return;
  // The accepted value becomes the starting value of the next prompt.
  REPORTP1 = P;
  if (nStartingParameters_pluslinear > 0)
    SetReportDegreesOfFreedom(P, static_cast<float>(nStartingParameters_pluslinear), REPORTNPOINTS);
  float critical = 0;
  std::string text = ProbeIntervalText(Label(1), P, &critical);
  // Moves the second report line to the probed level. The curve wraps this array, so recording the
  // plot again is enough to show the change, and doing so before the message box lets the line be
  // seen behind the text.
  if (p2ConfLimitY)
    for (int i = 1; i <= npline95; ++i) p2ConfLimitY[i] = critical;
  RecordAndShow(false);
  plat::MessageBox(text, caption, plat::MB_OK);
  DelaySecs(0.1f);
}

void ESErrorSurfaceCancelButtonAction(ZEZIWindow* pWind) {
  // Does not use Pressed: the cleanup deletes this button, and a release afterwards would work on
  // a deleted object.
  Press(pESErrorSurfaceCancelButton, true);
  CleanUpErrorSurfacePlot(pWind, true);
}

void ESErrorSurfaceRescaleButtonAction(ZEZIWindow*) {
  Pressed shown(pESErrorSurfaceRescaleButton);
  if (ErrorSurfaceDim != 2 || !pESErrorSurfacePlot) return;
  float lo = 0, hi = 0;
  MapColourRange(&lo, &hi);
  float cmin = lo, cmax = hi;
  if (!AskNumberPair(NumberPrompt::AnyNumber, &cmin, &cmax, lo, hi, "value for color min", "value for color max", ""))
    return;
  // Only the colour limits change, not the data. The next Update2dErrorSurfacePlot sets them from
  // the map again.
  pESErrorSurfacePlot->AddColorDensityFixMinMax(cmin, cmax);
  RecordAndShow(false);
}

void ESErrorSurfacePlotAction(float, float, ZEZIWindow*) {}

bool ESErrorSurfaceLButtonDown(ZEZIWindow* pWind, float relx, float rely) {
  if (!bESShowErrorSurfacePlot || !pESErrorSurfacePlot) return false;
  float x, y;
  if (pESErrorSurfacePlot->CheckClickAction(relx, rely, &x, &y)) {
    ESErrorSurfacePlotAction(x, y, pWind);
    return true;
  }
  struct Entry {
    CScreenButton* b;
    void (*action)(ZEZIWindow*);
  };
  const Entry entries[] = {{pESErrorSurfaceSaveButton, ESErrorSurfaceSaveButtonAction},
                           {pESErrorSurfaceCopyButton, ESErrorSurfaceCopyButtonAction},
                           {pESErrorSurfacePLevelButton, ESErrorSurfacePLevelButtonAction},
                           {pESErrorSurfaceCancelButton, ESErrorSurfaceCancelButtonAction},
                           {pESErrorSurfaceRescaleButton, ESErrorSurfaceRescaleButtonAction}};
  for (const Entry& e : entries)
    if (e.b && e.b->CheckClickAction(relx, rely)) {
      // Returns straight after the action, because cancel deletes the buttons and the remaining
      // entries would then hold dead pointers.
      e.action(pWind);
      return true;
    }
  return false;
}

std::string ESErrorSurfaceInfoText(plat::gdi::Point point, plat::gdi::Size client) {
  if (!bESShowErrorSurfacePlot || !bESCursor || !pESErrorSurfacePlot || client.cx <= 0 || client.cy <= 0)
    return std::string();
  // Converts pixels to thousandths of the client area, the unit of the click tests: pixel 400 of
  // 1600 gives 250.
  float relx = std::floor(1000.0f * point.x / client.cx), rely = std::floor(1000.0f * point.y / client.cy);
  float x, y;
  // Blanks rather than an empty string, so that writing them covers the text of the last position.
  if (!pESErrorSurfacePlot->CheckClickAction(relx, rely, &x, &y) || nChiSquareMap <= 0)
    return std::string(131, ' ');
  // Trailing blanks wipe what remains of a longer text written before at the same place.
  const std::string pad(44, ' ');
  char buf[400];
  if (ErrorSurfaceDim == 1) {
    int best = 1;
    for (int i = 2; i <= nChiSquareMap; ++i)
      if (std::fabs(pChiSquareMapPara[i] - x) < std::fabs(pChiSquareMapPara[best] - x)) best = i;
    std::snprintf(buf, sizeof buf, "%s = %f, chisq = %f", Label(1).c_str(), pChiSquareMapPara[best],
                  pChiSquareMapChi[best]);
    return buf + pad;
  }
  float x0, x1, y0, y1;
  Extent(pChiSquareMapPara, &x0, &x1);
  Extent(pChiSquareMapPara2, &y0, &y1);
  // Each distance is taken relative to the extent of its axis, so parameters of very different
  // size weigh alike. With extents of 10 and 1000, an offset of 1 in the first counts as much as
  // 100 in the second. An axis without extent is divided by 1.
  double rx = x1 > x0 ? x1 - x0 : 1.0, ry = y1 > y0 ? y1 - y0 : 1.0;
  int best = 1;
  double dbest = 0;
  for (int i = 1; i <= nChiSquareMap; ++i) {
    double a = (pChiSquareMapPara[i] - x) / rx, b = (pChiSquareMapPara2[i] - y) / ry;
    double d = a * a + b * b;
    // The strict comparison keeps the earlier point when two are equally near.
    if (i == 1 || d < dbest) {
      dbest = d;
      best = i;
    }
  }
  if (bES_EXTERNAL)
    std::snprintf(buf, sizeof buf, "%f, %f --> %f", pChiSquareMapPara[best], pChiSquareMapPara2[best],
                  pChiSquareMapChi[best]);
  else
    std::snprintf(buf, sizeof buf, "%s = %f, %s = %f, chisq = %f", Label(1).c_str(), pChiSquareMapPara[best],
                  Label(2).c_str(), pChiSquareMapPara2[best], pChiSquareMapChi[best]);
  return buf + pad;
}

void ESErrorSurfaceInfo(ZEZIWindow*, plat::gdi::Point point) {
  plat::WindowHost& w = plat::MainWindow();
  std::string text = ESErrorSurfaceInfoText(point, w.ClientSize());
  // Empty means that no read-out is due, so the window is left as it is.
  if (text.empty()) return;
  auto dc = w.ClientDC();
  if (dc) dc->TextOut(300, 50, text);
}

void PaintErrorSurface(plat::gdi::DC& dc) { PlayPlotAndButtons(dc); }
