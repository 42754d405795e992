// Overlay recordings: small metafiles in a plot's logical space and current mapping, replayed
// over its main recording (vertical marker lines, the highlight frame, single curves).
#include <algorithm>
#include <cmath>

#include "kit/cwinplot.h"
#include "kit/cwinplot_internal.h"
#include "kit/nrutil.h"
#include "platform/ui/ui.h"

using plat::gdi::Brush;
using plat::gdi::Pen;
using plotdetail::CurveSize;
using plotdetail::CurveX;
using plotdetail::CurveY;

namespace {
// A recording DC in the plot's logical space with a pen and a brush of `col`.
struct OverlayDC {
  TMetaFileDC dc;
  explicit OverlayDC(unsigned long col, bool hollow = false) {
    dc.SetWindowExt(LogicalExtentX(), LogicalExtentY());
    dc.SelectPen(Pen::Solid(0, col));
    dc.SelectBrush(hollow ? Brush::Hollow() : Brush::Solid(col));
  }
  HMETAFILE Close() { return dc.Close(); }
};

// A float copy of pY[1..ndat] scaled so that its largest value is `plotmax`; a largest value of
// zero (or, with zeroBelow > 0, of magnitude below zeroBelow) leaves the values as they are.
template <class T>
float* ScaledToPlotMax(const T* pY, int ndat, double plotmax, double zeroBelow) {
  // Reads pY[1] unconditionally, so callers must turn away ndat < 1 first.
  double ymax = pY[1];
  for (int i = 2; i <= ndat; ++i) ymax = std::max(ymax, static_cast<double>(pY[i]));
  // Setting ymax to plotmax makes the factor 1. Otherwise values 2 and 4 with a plotmax of 1
  // become 0.5 and 1.
  if (ymax == 0 || std::fabs(ymax) < zeroBelow) ymax = plotmax;
  // The caller owns the copy and releases it with free_vector and the same bounds.
  float* fy = vector(1, ndat);
  for (int i = 1; i <= ndat; ++i) fy[i] = static_cast<float>(pY[i] * plotmax / ymax);
  return fy;
}

// Packs columns 1 to 3 of row k with the first in the lowest byte, as a COLORREF: {255, 128, 0}
// gives 255 + 32768 = 33023.
unsigned long TripleColor(int** ppRGB, int k) {
  return (ppRGB[k][1] & 0xFF) + 256ul * (ppRGB[k][2] & 0xFF) + 65536ul * (ppRGB[k][3] & 0xFF);
}

// Two wrappers and a curve over 1-based float arrays, without copying.
struct WrappedCurve {
  CVector x, y;
  CCurve curve;
  WrappedCurve(float* px, float* py, int n) : curve() {
    x.UseNRCArray(px, n, 1);
    y.UseNRCArray(py, n, 1);
    curve.X = &x;
    curve.Y = &y;
  }
  // Runs before the curve's own destructor, which then no longer sees x and y; they are members of
  // this object and not allocations of the curve.
  ~WrappedCurve() { curve.X = curve.Y = nullptr; }
};
}  // namespace

HMETAFILE CWINPlot::GetExternVLineMetafile(float x, unsigned long col) {
  OverlayDC o(col);
  int xx = RToX(x);
  // YODMin is the larger coordinate, because y grows downwards, so both offsets keep the line just
  // inside the frame.
  o.dc.MoveTo(xx, YODMin - 2);
  o.dc.LineTo(xx, YODMax + 1);
  return o.Close();
}

HMETAFILE CWINPlot::GetExternVDottedLineMetafile(float x, unsigned long col) {
  OverlayDC o(col);
  int xx = RToX(x);
  // Same ends as the solid marker, so both kinds span the same height.
  Dash(o.dc, xx, YODMin - 2, xx, YODMax + 1);
  return o.Close();
}

HMETAFILE CWINPlot::GetHighlightFrameMetaFile(unsigned long col) {
  OverlayDC o(col);
  // Each side is three dashed lines one unit apart, centred on the plot's frame line.
  for (int x : {XRMin, XRMin - 1, XRMin + 1}) Dash(o.dc, x, YODMin, x, YODMax);
  for (int x : {XRMax, XRMax - 1, XRMax + 1}) Dash(o.dc, x, YODMin, x, YODMax);
  for (int y : {YODMin, YODMin - 1, YODMin + 1}) Dash(o.dc, XRMin, y, XRMax, y);
  for (int y : {YODMax, YODMax - 1, YODMax + 1}) Dash(o.dc, XRMin, y, XRMax, y);
  return o.Close();
}

// The core of every curve overlay: points imin .. imax (1-based) of pR in colour col, or each
// point in its own colour from ppRGB (1-based triples) when ppRGB is given.
HMETAFILE CWINPlot::CurveOverlay(CCurve* pR, int imin, int imax, unsigned long col, SYMBOL symb,
                                 int newDataMarkSize, int** ppRGB) {
  // Null means there is nothing to draw; callers pass it on, so whoever asks for an overlay must
  // expect it.
  if (imax < imin || !pR) return nullptr;
  const int n = CurveSize(pR);
  if (n < 1) return nullptr;
  // Row imin is read before the limits are fitted to the curve, so it must exist in ppRGB.
  unsigned long baseCol = ppRGB ? TripleColor(ppRGB, imin) : col;
  OverlayDC o(baseCol, symb == OPENCIRCLE);
  TMetaFileDC& dc = o.dc;
  // DataMarkSize belongs to the plot and is only borrowed here. A return added before it is put
  // back would leave the plot with the overlay's mark size.
  const int savedSize = DataMarkSize;
  DataMarkSize = newDataMarkSize;
  symbolPen_ = Pen::Solid(0, baseCol);

  // Turns 1-based inclusive limits into a 0-based start and an exclusive end: with n = 10, 3 .. 7
  // becomes datMin 2 and datMax 7, the indexes 2 to 6. A limit that fails its test is ignored, and
  // that end stays at the curve's own.
  int datMin = 0, datMax = n;
  if (imin > 1 && imin < n - 1) datMin = imin - 1;
  if (imax < n && imax > datMin + 1) datMax = imax;

  CVector* X = CurveX(pR);
  CVector* Y = CurveY(pR);
  dc.MoveTo(RToX(X->GetValue(datMin)), ODToY(Y->GetValue(datMin)));
  bool run = false;
  int xx = 0, yy = 0, oldxx = 0, oldyy = 0;
  float r = X->GetValue(datMin);
  // Starting at the full count makes the first point a drawn one. With every 3rd, the counter then
  // goes 1, 2, 3 and the indexes drawn are datMin, datMin + 3, datMin + 6. The setting must be at
  // least 1, since the counter restarts at 1 and would never meet a smaller value.
  int thin = iDiluteDisplayEveryNth;
  const int s = newDataMarkSize;
  // These three styles get no mark in this loop, so an overlay in one of them shows at most its
  // connecting line.
  const bool drawsMark = symb != NUMBER && symb != FILLEDPOLYGON && symb != BARGRAPH;

  for (int i = datMin; i < datMax; ++i) {
    if (thin != iDiluteDisplayEveryNth) {
      ++thin;
      continue;
    }
    thin = 1;
    // Row i + 1 because the colour table is 1-based. The pen is selected before the line is drawn,
    // so a segment has the colour of the point it ends at.
    if (ppRGB) {
      symbolPen_ = Pen::Solid(0, TripleColor(ppRGB, i + 1));
      dc.SelectPen(symbolPen_);
    }
    float oldr = r;
    r = X->GetValue(i);
    float od = Y->GetValue(i);
    // The limits themselves count as inside. A zero has no logarithm, so linear data shown in log
    // scale have their zeros let through here instead of being compared with the limits.
    bool inside = (ODMin <= od && od <= ODMax && RMin <= r && r <= RMax) ||
                  (bPlotXLinDataInLogScale && r == 0) || (bPlotYLinDataInLogScale && od == 0);
    // A point outside ends the run, which leaves a gap in the curve; the next one inside starts
    // with a move and not a line.
    if (!inside) {
      run = false;
      continue;
    }
    int px = RToX(r), py = ODToY(od);
    // Within one mark size of any edge counts as on the frame: with XRMin 100 and s 3, px up to
    // 103 does. Points with their own colours are exempt.
    bool onFrame = !ppRGB && bNoSymbolOnFrame &&
                   (px <= XRMin + s || px >= XRMax - s || py >= YODMin - s || py <= YODMax + s);
    // A density of -1 suppresses the mark only; the line still passes through the point. The
    // length test keeps i from reading past the density array.
    bool skipMinus1 = ColorDensityMinus1Skip && pColorDensity && i < ColorDensityLength &&
                      pColorDensity[i] == -1.0f;
    bool startRun = !run;
    if (run) {
      oldxx = xx;
      oldyy = yy;
      xx = px;
      yy = py;
      // With bNoXBackTrack a step back in x is moved over and not drawn, while the run goes on.
      // DASH gets no solid line; DrawSymbol receives both ends of the segment.
      bool line = (WITHLINE || symb == LINE) && symb != DASH && !(bNoXBackTrack && r < oldr);
      if (line)
        dc.LineTo(xx, yy);
      else
        dc.MoveTo(xx, yy);
    } else {
      if (onFrame) continue;  // neither starts a run nor moves: the next point starts again
      run = true;
      // At the start of a run the old and new positions coincide, so DrawSymbol never gets an end
      // from before a gap.
      xx = oldxx = px;
      yy = oldyy = py;
      dc.MoveTo(xx, yy);
    }
    if (drawsMark && !onFrame && !skipMinus1)
      DrawSymbol(dc, symb, xx, yy, oldxx, oldyy, 0, i, i == datMax - 1, startRun);
  }
  DataMarkSize = savedSize;
  return o.Close();
}

HMETAFILE CWINPlot::GetExternCurveMetafileLimInd(CCurve* pR, int imin, int imax,
                                                 unsigned long col, SYMBOL symb,
                                                 int newDataMarkSize) {
  return CurveOverlay(pR, imin, imax, col, symb, newDataMarkSize, nullptr);
}

HMETAFILE CWINPlot::GetExternCurveMetafile(CCurve* pR, unsigned long col, SYMBOL symb,
                                           int newDataMarkSize) {
  // An empty curve gives the limits 1 .. 0, which CurveOverlay answers with null.
  return GetExternCurveMetafileLimInd(pR, 1, CurveSize(pR), col, symb, newDataMarkSize);
}

HMETAFILE CWINPlot::GetExternCurveMetafile(float* pX, float* pY, int ndat, unsigned long col,
                                           SYMBOL symb, int newDataMarkSize) {
  if (!pX || !pY || ndat < 1) return nullptr;
  WrappedCurve w(pX, pY, ndat);
  return GetExternCurveMetafile(&w.curve, col, symb, newDataMarkSize);
}

HMETAFILE CWINPlot::GetExternCurveMetafile(double* pX, double* pY, int ndat, unsigned long col,
                                           SYMBOL symb, int newDataMarkSize) {
  if (!pX || !pY || ndat < 1) return nullptr;
  // The curve wrapper takes floats, so doubles are narrowed into temporary arrays. It refers to
  // them without copying, so they are freed only after the recording is closed.
  float* fx = vector(1, ndat);
  float* fy = vector(1, ndat);
  for (int i = 1; i <= ndat; ++i) {
    fx[i] = static_cast<float>(pX[i]);
    fy[i] = static_cast<float>(pY[i]);
  }
  HMETAFILE mf = GetExternCurveMetafile(fx, fy, ndat, col, symb, newDataMarkSize);
  free_vector(fx, 1, ndat);
  free_vector(fy, 1, ndat);
  return mf;
}

HMETAFILE CWINPlot::GetExternCurveMetafile(float* pfX, double* pY, int ndat, unsigned long col,
                                           SYMBOL symb, int newDataMarkSize) {
  if (!pfX || !pY || ndat < 1) return nullptr;
  float* fy = vector(1, ndat);
  for (int i = 1; i <= ndat; ++i) fy[i] = static_cast<float>(pY[i]);
  HMETAFILE mf = GetExternCurveMetafile(pfX, fy, ndat, col, symb, newDataMarkSize);
  free_vector(fy, 1, ndat);
  return mf;
}

HMETAFILE CWINPlot::GetExternCurveMetafileRescaled(float* pfX, double* pY, int ndat,
                                                   double plotmax, unsigned long col, SYMBOL symb,
                                                   int newDataMarkSize) {
  if (!pfX || !pY || ndat < 1) return nullptr;
  // Maxima smaller than 1e-30 in magnitude count as zero here, so mere residue is not blown up to
  // plotmax.
  float* fy = ScaledToPlotMax(pY, ndat, plotmax, 1e-30);
  HMETAFILE mf = GetExternCurveMetafile(pfX, fy, ndat, col, symb, newDataMarkSize);
  free_vector(fy, 1, ndat);
  return mf;
}

HMETAFILE CWINPlot::GetExternCurveMetafileRescaled(float* pfX, float* pY, int ndat,
                                                   double plotmax, unsigned long col, SYMBOL symb,
                                                   int newDataMarkSize) {
  if (!pfX || !pY || ndat < 1) return nullptr;
  // With a threshold of 0 only a maximum of exactly 0 leaves the values unscaled.
  float* fy = ScaledToPlotMax(pY, ndat, plotmax, 0.0);
  HMETAFILE mf = GetExternCurveMetafile(pfX, fy, ndat, col, symb, newDataMarkSize);
  free_vector(fy, 1, ndat);
  return mf;
}

HMETAFILE CWINPlot::GetExternCurveMetafileLimInd(float* pX, float* pY, int ndat, int imin,
                                                 int imax, unsigned long col, SYMBOL symb,
                                                 int newDataMarkSize) {
  if (!pX || !pY) return nullptr;
  int offset = std::max(imin, 1);
  int length = std::min(ndat, imax - imin + 1);
  // For ndat 10 and limits 8 .. 20 the length goes from 13 to 10 and then to 3, the points 8 to
  // 10.
  length = std::min(length, ndat - offset + 1);  // never past the arrays' end
  if (length < 1) return nullptr;
  // Shifting by offset - 1 keeps the 1-based convention: element 1 of the part is element offset
  // of the whole array.
  return GetExternCurveMetafile(pX + offset - 1, pY + offset - 1, length, col, symb,
                                newDataMarkSize);
}

HMETAFILE CWINPlot::GetExternCurveMetafileColorGradientLimInd(CCurve* pR, int imin, int imax,
                                                              int** ppRGB, SYMBOL symb,
                                                              int newDataMarkSize) {
  // Without a table CurveOverlay would draw in the plain colour passed to it, here 0 (black), so a
  // missing table ends the call.
  if (!ppRGB) return nullptr;
  return CurveOverlay(pR, imin, imax, 0, symb, newDataMarkSize, ppRGB);
}

HMETAFILE CWINPlot::GetExternCurveMetafileColorGradient(float* pX, float* pY, int ndat,
                                                        int** ppRGB, SYMBOL symb,
                                                        int newDataMarkSize) {
  if (!pX || !pY || ndat < 1) return nullptr;
  WrappedCurve w(pX, pY, ndat);
  // The table needs a row for every point, 1 to ndat.
  return GetExternCurveMetafileColorGradientLimInd(&w.curve, 1, ndat, ppRGB, symb,
                                                   newDataMarkSize);
}

// The main recording as a picture of 130 mm x 90 mm on the clipboard. A plot that has not been
// recorded has nothing to put there.
bool CWINPlot::MetaFileToClipboard(void*) {
  if (!hMetaFile) return false;
  // The size is given in hundredths of a millimetre, so 13000 is 130 mm.
  plat::backend().setClipboardPicture(*hMetaFile, 13000, 9000);
  return true;
}
