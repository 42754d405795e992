// CWINPlot3d (one recording per slice of a third dimension) and CAdHocPlot (a throw-away plot
// over the caller's 1-based arrays).
#include "kit/cwinplot.h"
#include "kit/cwinplot_internal.h"
#include "kit/nrutil.h"
#include "platform/ui/window.h"

CWINPlot3d::~CWINPlot3d() {
  DeleteAllMetaFiles();
  nMetaFiles = 0;
}

bool CWINPlot3d::AllocateAllMetaFiles(int ntot) {
  // Slot 0 stays unused so that slices can be addressed from 1: ntot = 3 gives four entries, 0 to
  // 3.
  pMetaFileArray.assign(ntot < 0 ? 1 : ntot + 1, nullptr);
  nMetaFiles = ntot;
  return true;
}

bool CWINPlot3d::MakeMetaFile(int nb) {
  // An out-of-range slice also returns true, so the result does not tell whether anything was
  // recorded.
  if (nb < 1 || nb > nMetaFiles || pMetaFileArray.empty()) return true;
  ReleaseMetaFile();
  CWINPlot::MakeMetaFile();
  pMetaFileArray[nb] = hMetaFile;
  // The slot now holds the recording; with the plot's own handle cleared, the ReleaseMetaFile of
  // the next slice does not act on it.
  hMetaFile = nullptr;
  OwnMetaFile = false;
  return true;
}

HMETAFILE CWINPlot3d::GetHMetaFile3d(int nb) {
  if (pMetaFileArray.empty() || nb < 1 || nb > nMetaFiles) return nullptr;
  return pMetaFileArray[nb];
}

// nMetaFiles keeps its value here, which is why the accessors test for an empty array before they
// trust the range check.
void CWINPlot3d::DeleteAllMetaFiles() { pMetaFileArray.clear(); }

CAdHocPlot* pCAdHocPlot = nullptr;
CWINPlot* pAdHocPlot = nullptr;

void ForgetAdHocPlot() {
  delete pCAdHocPlot;
  pCAdHocPlot = nullptr;
  pAdHocPlot = nullptr;
}

void PlayAdHocPlotNow() {
  if (!pAdHocPlot) return;
  pAdHocPlot->MakeMetaFile();
  plat::WindowHost& host = plat::MainWindow();
  if (auto dc = host.ClientDC(); dc && pAdHocPlot->GetHMetaFile()) {
    const plat::gdi::Size client = host.ClientSize();
    plat::SetMainWindowMapping(*dc, client.cx, client.cy);
    dc->PlayMetafile(*pAdHocPlot->GetHMetaFile());
  }
}

CAdHocPlot::CAdHocPlot()
    : pCPlot(std::make_unique<CWINPlot>()),
      pPoints(ncurvesmax + 1, 0),
      pX(ncurvesmax + 1, nullptr),
      pY(ncurvesmax + 1, nullptr),
      pCX(ncurvesmax + 1),
      pCY(ncurvesmax + 1),
      pCurves(ncurvesmax + 1),
      deletecurves(ncurvesmax + 1, false) {}

int CAdHocPlot::AddNRCPlot(int npoints, float* pXdat, float* pYdat, bool bOwnArrays) {
  if (npoints < 1 || !pXdat || !pYdat) return -1;
  int i = 1;
  while (i <= ncurvesmax && pPoints[i] != 0) ++i;
  if (i > ncurvesmax) return -1;
  // A nonzero count marks the slot as taken and later gives the destructor the upper bound for
  // free_vector.
  pPoints[i] = npoints;
  pX[i] = pXdat;
  pY[i] = pYdat;
  deletecurves[i] = bOwnArrays;
  pCX[i] = std::make_unique<CVector>();
  pCY[i] = std::make_unique<CVector>();
  pCX[i]->UseNRCArray(pXdat, npoints, 1);
  pCY[i]->UseNRCArray(pYdat, npoints, 1);
  pCurves[i] = std::make_unique<CCurve>(pCX[i].get(), pCY[i].get());
  pCPlot->AddCurve(pCurves[i].get());
  // Slots count from 1 and curves from 0: the first call fills slot 1 and returns 0.
  return i - 1;
}

CAdHocPlot::~CAdHocPlot() {
  // The plot holds raw pointers to the curves in pCurves, so it goes first, while they still
  // exist.
  pCPlot.reset();
  for (int i = 1; i <= ncurvesmax; ++i) {
    if (!deletecurves[i] || pPoints[i] == 0) continue;
    if (pX[i]) free_vector(pX[i], 1, pPoints[i]);
    // One array may serve as both x and y and is then released once. Only this slot is compared,
    // so an owned array must not be passed in a second call.
    if (pY[i] && pY[i] != pX[i]) free_vector(pY[i], 1, pPoints[i]);
  }
}
