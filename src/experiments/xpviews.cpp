// The CVector and CCurve views that the plots draw: each wraps a scan array without owning it.
#include "experiments/xperimnt.h"
#include "kit/wincurve.h"

namespace {

CVector* View(float* arr, int n) {
  CVector* v = new CVector();
  v->UseNRCArray(arr, static_cast<unsigned int>(n), 1);
  return v;
}

// Clearing the entry after the delete makes a second call for the same scan harmless; a table that
// was never allocated is skipped.
template <typename T>
void DeleteAt(T** pp, int f) {
  if (pp && pp[f]) {
    delete pp[f];
    pp[f] = nullptr;
  }
}

}  // namespace

// The vectors come first because the curves are built on their pointers, and every curve of the
// scan shares ppCX[f]. Entries are overwritten without being freed, so call DeleteScanViews first
// if the scan already has views.
void CExperiment::MakeScanViews(int f) {
  const int n = NDAT[f];
  ppCX[f] = View(ppRData[f], n);
  ppCY[f] = View(ppAData[f], n);
  ppCYFit[f] = View(ppAFit[f], n);
  ppCYRes[f] = View(ppARes[f], n);
  ppCurves[f] = new CCurve(ppCX[f], ppCY[f]);
  ppFitCurves[f] = new CCurve(ppCX[f], ppCYFit[f]);
  ppResCurves[f] = new CCurve(ppCX[f], ppCYRes[f]);
  if (DataType == INTENSITY || bIsIntensityData) {
    if (ppADataRef && ppADataRef[f]) {
      ppCYRef[f] = View(ppADataRef[f], n);
      ppCurvesRef[f] = new CCurve(ppCX[f], ppCYRef[f]);
    }
  }
}

// Curves go before the vectors they point to. Entries that MakeScanViews did not fill, such as the
// reference pair, may be null.
void CExperiment::DeleteScanViews(int f) {
  DeleteAt(ppCurves, f);
  DeleteAt(ppCurvesRef, f);
  DeleteAt(ppFitCurves, f);
  DeleteAt(ppResCurves, f);
  DeleteAt(ppCX, f);
  DeleteAt(ppCXPretty, f);
  DeleteAt(ppCY, f);
  DeleteAt(ppCYRef, f);
  DeleteAt(ppCYFit, f);
  DeleteAt(ppCYRes, f);
}
