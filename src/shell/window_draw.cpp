// Conversions between client pixels and the logical space of 1399 x 1000 units, and the lines
// and rectangles drawn straight onto the window outside painting.
#include <cmath>

#include "distributions/distribstate.h"
#include "experiments/xpcollection.h"
#include "kit/cwinplot.h"
#include "shell/zeziwindow.h"

namespace {
// The plot engine's logical width: the single-precision 1.4 times 1000, unrounded.
const double kLogicalWidth = static_cast<double>(1.4f) * 1000.0;
constexpr double kLogicalHeight = 1000.0;
int g_lastx = 0;  // client x of the line last drawn by InvertVertLine; 0 = none

// Builds a client device context already set to the given raster operation and a solid pen in the
// given colour. The caller owns it through the pointer, so it is released when the drawing method
// returns.
std::unique_ptr<plat::gdi::DC> LineDC(plat::WindowHost& host, int rop, plat::gdi::Color col) {
  auto dc = host.ClientDC();
  dc->SetROP2(rop);
  dc->SelectPen(plat::gdi::Pen::Solid(0, col));
  return dc;
}
}  // namespace

// The cast cuts off the fraction and the logical width is slightly below 1400: pixel 350 in a
// window 700 wide gives 699, not 700. A window without extent yields 0 instead of a division by
// zero.
int ZEZIWindow::XPixToLog(int px) const {
  if (WindXExt <= 0) return 0;
  return static_cast<int>(px * kLogicalWidth / WindXExt);
}

int ZEZIWindow::YPixToLog(int py) const {
  if (WindYExt <= 0) return 0;
  return static_cast<int>(py * kLogicalHeight / WindYExt);
}

// Rounds down, also for negative positions, where a plain cast would round towards zero. A round
// trip can lose a pixel: with a width of 700, pixel 350 becomes logical 699 and comes back as 349.
int ZEZIWindow::XLogToPix(int lx) const {
  return static_cast<int>(std::floor(lx * static_cast<double>(WindXExt) / kLogicalWidth));
}

int ZEZIWindow::YLogToPix(int ly) const {
  return static_cast<int>(std::floor(ly * static_cast<double>(WindYExt) / kLogicalHeight));
}

// Inverts the pixels under the outline, so a second call with the same corners removes it again.
// The corners are client pixels and are not converted.
void ZEZIWindow::DrawMouseRect(plat::gdi::Point ul, plat::gdi::Point lr) {
  if (!RButtonDown || !HoldDC) return;
  HoldDC->SetROP2(plat::gdi::R2_NOT);
  HoldDC->MoveTo(ul.x, ul.y);
  HoldDC->LineTo(ul.x, lr.y);
  HoldDC->LineTo(lr.x, lr.y);
  HoldDC->LineTo(lr.x, ul.y);
  HoldDC->LineTo(ul.x, ul.y);
}

void ZEZIWindow::DrawMouseLine(plat::gdi::Point ul, plat::gdi::Point lr) {
  if (!RButtonDown || !HoldDC) return;
  HoldDC->SetROP2(plat::gdi::R2_NOT);
  HoldDC->MoveTo(ul.x, ul.y);
  HoldDC->LineTo(lr.x, lr.y);
}

// Here x is in client pixels, while the frame's top and bottom come in logical units and are
// converted. The line overwrites the pixels, so drawing it again does not erase it.
void ZEZIWindow::DrawVertLine(int x, plat::gdi::Color col, int plotnb) {
  int top = 0, bottom = 0;
  if (GetNExpAllocated() == 0 || !ExperimentDataFrame(plotnb, top, bottom)) return;
  auto dc = LineDC(host_, plat::gdi::R2_COPYPEN, col);
  dc->MoveTo(x, YLogToPix(top));
  dc->LineTo(x, YLogToPix(bottom));
}

void ZEZIWindow::DrawDottedVertLine(int x, plat::gdi::Color col, int plotnb) {
  int top = 0, bottom = 0;
  if (plotnb == 0 || plotnb > GetNExpAllocated() || !ExperimentDataFrame(plotnb, top, bottom))
    return;
  auto dc = LineDC(host_, plat::gdi::R2_COPYPEN, col);
  // Splits the height into 61 parts and draws every second one. With top 100 and bottom 710, d is
  // 10: the dashes run 100 to 110, 120 to 130, and so on up to 680 to 690.
  const float d = static_cast<float>(bottom - top) / 61.0f;
  // Does the same as YLogToPix but takes a float, so that the fractional ends of the dashes are
  // not cut to whole logical units before scaling.
  auto pix = [&](float ly) {
    return static_cast<int>(std::floor(ly * static_cast<double>(WindYExt) / kLogicalHeight));
  };
  for (int i = 1; i <= 30; ++i) {
    dc->MoveTo(x, pix(top + (2 * i - 2) * d));
    dc->LineTo(x, pix(top + (2 * i - 1) * d));
  }
}

// Moves an inverted marker line: the old one is inverted back at its remembered x, then the new
// one is drawn. Passing x = 0 with beraseold set just removes the line. The old line is redrawn
// with the current frame's height, so it disappears completely if the plot and window size have
// not changed.
void ZEZIWindow::InvertVertLine(int x, bool beraseold, int plotnb) {
  int top = 0, bottom = 0;
  if (GetNExpAllocated() == 0 || !ExperimentDataFrame(plotnb, top, bottom)) return;
  auto dc = host_.ClientDC();
  dc->SetROP2(plat::gdi::R2_NOT);
  const int y0 = YLogToPix(top), y1 = YLogToPix(bottom);
  if (g_lastx != 0 && beraseold) {
    dc->MoveTo(g_lastx, y0);
    dc->LineTo(g_lastx, y1);
  }
  g_lastx = x;
  if (x != 0) {
    dc->MoveTo(x, y0);
    dc->LineTo(x, y1);
  }
}

int ZEZIWindow::PointIsInPlotNb(plat::gdi::Point point) {
  if (GetNExpAllocated() == 0 || !bPaintData || !ppAllExperiments) return 0;
  const plat::gdi::Size client = host_.ClientSize();
  if (client.cx <= 0 || client.cy <= 0) return 0;
  // Scales the click to thousandths of the client area, the form handed to the plots: x = 400 in a
  // client 800 wide becomes 500.
  const float relx = point.x * 1000.0f / client.cx;
  const float rely = point.y * 1000.0f / client.cy;
  // Slots count from 1, which leaves 0 free to mean no plot; the lowest slot that accepts the
  // point wins.
  for (int k = 1; k <= iMaxExp; ++k) {
    CExperiment* x = ppAllExperiments[k];
    float xd = -1, yd = -1;
    if (x && x->pDataPlot && x->pDataPlot->CheckClickAction(relx, rely, &xd, &yd)) return k;
  }
  return 0;
}

bool ZEZIWindow::PointIsInDistPlot(plat::gdi::Point point) {
  if (!pMCDPlot) return false;
  const plat::gdi::Size client = host_.ClientSize();
  // Tests the height alone. The factor 0.95 moves the border a little above the frame top, so a
  // point just over the frame still counts.
  return point.y > static_cast<int>(std::floor(client.cy * CONTINFRAMETOP * 0.95 * 0.001));
}
