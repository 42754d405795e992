// The protomer species population plot and its files.
#include "speciation/pspplot.h"

#include <cmath>
#include <charconv>
#include <filesystem>
#include <string>

#include "config/ioconfig.h"
#include "experiments/xperimnt.h"
#include "kit/cwinplot.h"
#include "kit/matrixfiles.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "kit/winutil.h"
#include "kit/winvecmo.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "shell/settings.h"
#include "shell/zeziwindow.h"

// Copies the species rows into 1-based arrays, wraps them as curves over one shared log10 axis and
// records them in a plot; separately it writes the full data as text. The globals below form one
// unit: MakePSPPlot fills them together, and DeletePSPPlot needs both counts unchanged until the
// arrays are freed, because they give its loop bound and the vector lengths. SavePSPPlot works
// from the caller's arrays alone, so points dropped from the curves still reach the files.
bool bShowPSPPlot = false;
CWINPlot* pPSPPlot = nullptr;
int nPSPPlotspec = 0;
int nPSPPlotvals = 0;
float* pPSPabscissadata = nullptr;
float** ppPSPspecdata = nullptr;
CVector** ppPSPCX = nullptr;
CVector** ppPSPCY = nullptr;
CCurve** ppPSPCurves = nullptr;

// The tables are zero-initialised when made, so slots without a curve hold null and deleting them
// is harmless. A second call finds zero counts and null pointers. The repaint comes last, after
// the pointers are null and the flag is off.
void DeletePSPPlot(ZEZIWindow* pWind) {
  for (int s = 1; s <= nPSPPlotspec; ++s) {
    if (ppPSPCurves) delete ppPSPCurves[s];
    if (ppPSPCX) delete ppPSPCX[s];
    if (ppPSPCY) delete ppPSPCY[s];
    // The upper bound repeats the cap of MakePSPPlot, where an empty curve still gets one element.
    if (ppPSPspecdata && ppPSPspecdata[s]) free_vector(ppPSPspecdata[s], 1, std::max(nPSPPlotvals, 1));
  }
  delete[] ppPSPCurves;
  delete[] ppPSPCX;
  delete[] ppPSPCY;
  delete[] ppPSPspecdata;
  ppPSPCurves = nullptr;
  ppPSPCX = ppPSPCY = nullptr;
  ppPSPspecdata = nullptr;
  if (pPSPabscissadata) free_vector(pPSPabscissadata, 1, std::max(nPSPPlotvals, 1));
  pPSPabscissadata = nullptr;
  nPSPPlotspec = nPSPPlotvals = 0;
  bShowPSPPlot = false;
  delete pPSPPlot;
  pPSPPlot = nullptr;
  if (pWind) pWind->ExPaint();
}

void MakePSPPlot(ZEZIWindow* pWind, int nvals, int nspec, float* abszissavals, float** speciespercentconcmat,
                 char** speciesnamemat) {
  if (pPSPPlot) DeletePSPPlot(pWind);
  if (nvals < 0) nvals = 0;
  if (nspec < 0) nspec = 0;
  // A total of 0 or below has no logarithm: such points are left out of every curve.
  int kept = 0;
  // The count comes first because it sizes the arrays: totals of 0, 1e-6 and 1e-3 give kept = 2
  // and the axis values -6 and -3.
  for (int j = 1; j <= nvals; ++j) kept += abszissavals[j] > 0.0f ? 1 : 0;
  nPSPPlotspec = nspec;
  nPSPPlotvals = kept;
  const int cap = std::max(kept, 1);
  pPSPabscissadata = vector(1, cap);
  ppPSPspecdata = new float*[nspec + 1]();
  ppPSPCX = new CVector*[nspec + 1]();
  ppPSPCY = new CVector*[nspec + 1]();
  ppPSPCurves = new CCurve*[nspec + 1]();
  for (int j = 1, k = 0; j <= nvals; ++j)
    if (abszissavals[j] > 0.0f) pPSPabscissadata[++k] = std::log10(abszissavals[j]);
  for (int s = 1; s <= nspec; ++s) {
    ppPSPspecdata[s] = vector(1, cap);
    // The same test in the same order as for the abscissa keeps element k of a row at the total it
    // belongs to.
    for (int j = 1, k = 0; j <= nvals; ++j)
      if (abszissavals[j] > 0.0f) ppPSPspecdata[s][++k] = speciespercentconcmat[s][j];
  }
  pPSPPlot = new CWINPlot();
  pPSPPlot->SetFrame(50, 75, 950, 975);
  for (int s = 1; s <= nspec && kept > 0; ++s) {
    ppPSPCX[s] = new CVector();
    ppPSPCX[s]->UseNRCArray(pPSPabscissadata, static_cast<unsigned>(kept), 1);
    ppPSPCY[s] = new CVector();
    ppPSPCY[s]->UseNRCArray(ppPSPspecdata[s], static_cast<unsigned>(kept), 1);
    ppPSPCurves[s] = new CCurve(ppPSPCX[s], ppPSPCY[s]);
    pPSPPlot->AddCurve(ppPSPCurves[s]);
    // The plot counts curves from 0 while the arrays count species from 1, hence s - 1.
    pPSPPlot->SetSymbol(s - 1, LINE);
    pPSPPlot->SetCurveColor(s - 1, CExperiment::GetCurveColor(s, nspec));
    pPSPPlot->AddLegendText(s - 1, speciesnamemat[s]);
  }
  pPSPPlot->SetYLabel("fraction protomer component concentration");
  pPSPPlot->SetXLabel("log10(total molar component concentration)");
  pPSPPlot->LegendOn();
  // With nothing to plot the figure is still recorded, only without curves or a range taken from
  // data.
  if (kept > 0 && nspec > 0) pPSPPlot->SetFullRange();
  pPSPPlot->MakeMetaFile();
  bShowPSPPlot = true;
  if (pWind) pWind->ExPaint();
}

namespace {

// A molar single-precision total in uM, to the seven significant digits it holds: 1e-3 M read
// back from its float prints as 1000.000000, not 1000.000047.
double MicroMolar(float molar) {
  const std::string digits = plat::CFormat("%.7g", static_cast<double>(molar) * 1e6);
  double v = 0;
  // from_chars reads a point as the decimal sign whatever the locale is; v stays 0 if nothing can
  // be parsed.
  std::from_chars(digits.data(), digits.data() + digits.size(), v);
  return v;
}

bool WriteOrSay(const std::string& path, const std::string& text) {
  if (plat::WriteFileAtomic(path, text)) return true;
  ErrorMessage(plat::FileFailureText("\n\aAttention: could not open " + path, path, plat::FileAccess::Write).c_str(), 0);
  return false;
}

}  // namespace

void SavePSPPlot(ZEZIWindow*, int nvals, int nspec, float* abszissavals, float** speciespercentconcmat,
                 float* ctota, float* ctotb, float* ctotc, char** speciesnamemat) {
  std::string base;
  if (bConfigKnown && !CurrentConfigPath.empty()) {
    const std::filesystem::path p(CurrentConfigPath);
    const std::string folder = p.parent_path().string();
    // For data/run1.cfg the folder is data and the stem run1, so the first file becomes
    // data/run1_species_protomer_percent.dat. A bare file name has no folder and gets no slash.
    base = (folder.empty() ? std::string() : folder + "/") + p.stem().string();
  } else {
    base = std::string(TEMPPATH) + "_";
  }
  std::string species = plat::CFormat("%s_species_protomer_percent", base.c_str()) + ".dat";
  SavefMatrixInverted(speciespercentconcmat, 1, nspec, 1, nvals, species.data());
  std::string text;
  for (int i = 1; i <= nvals; ++i) text += plat::CFormat("%f\n", MicroMolar(abszissavals[i]));
  // A failed write has already been reported by WriteOrSay, so the remaining files are skipped.
  if (!WriteOrSay(plat::CFormat("%s_abscissa", base.c_str()) + ".dat", text)) return;
  text.clear();
  for (int i = 1; i <= nvals; ++i)
    text += plat::CFormat("%f\t%f\t%f\n", MicroMolar(ctota[i]), MicroMolar(ctotb[i]), MicroMolar(ctotc[i]));
  if (!WriteOrSay(plat::CFormat("%s_ctotA_ctotB_ctotC", base.c_str()) + ".dat", text)) return;
  text.clear();
  for (int s = 1; s <= nspec; ++s) text += plat::CFormat("%s\n", speciesnamemat[s]);
  WriteOrSay(plat::CFormat("%s_species_protomer_percent_headers", base.c_str()) + ".txt", text);
}
