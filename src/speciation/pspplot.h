// The protomer species population plot: a full-window figure of the species population command,
// one line per species over log10 of the molar total that varies, and its four text files.
#pragma once

class ZEZIWindow;
class CWINPlot;
class CVector;
class CCurve;

extern bool bShowPSPPlot;
extern CWINPlot* pPSPPlot;
extern int nPSPPlotspec;         // curves
extern int nPSPPlotvals;         // points per curve
extern float* pPSPabscissadata;  // [1..nPSPPlotvals], log10 of the abscissa
extern float** ppPSPspecdata;    // [1..nPSPPlotspec][1..nPSPPlotvals], copies of the rows
extern CVector** ppPSPCX;        // [1..nPSPPlotspec], wrap the abscissa without owning it
extern CVector** ppPSPCY;        // [1..nPSPPlotspec], wrap the rows without owning them
extern CCurve** ppPSPCurves;     // [1..nPSPPlotspec]

// Builds and shows the figure (replacing one shown before) from the molar abscissa
// [1..nvals], the rows [1..nspec][1..nvals] and the legend texts [1..nspec]; the caller's arrays
// are copied. Points whose abscissa is not positive (no logarithm) are left out of the curves.
void MakePSPPlot(ZEZIWindow* pWind, int nvals, int nspec, float* abszissavals, float** speciespercentconcmat,
                 char** speciesnamemat);
// Removes the figure and releases everything above; the counts become 0.
void DeletePSPPlot(ZEZIWindow* pWind);
// Writes the four files into the folder of the current configuration, named after it, or into
// the work folder with the base name "_": the rows ("\t%f" per species, a line per point), the
// abscissa and the A, B, C totals in uM, and the legend texts.
void SavePSPPlot(ZEZIWindow* pWind, int nvals, int nspec, float* abszissavals, float** speciespercentconcmat,
                 float* ctota, float* ctotb, float* ctotc, char** speciesnamemat);
