// The experiment: one loaded data set of one method (sedimentation scans, an isotherm, an ITC
// titration or DLS correlation functions) with everything needed to show, simulate and fit it.
// Fields are grouped in blocks in their declared order; the methods live in the files of the
// subsystems that do the work.
//
// Conventions: every array is 1-based and comes from the kit's allocators (kit/nrutil.h);
// an array of per-scan arrays is a plain array of NFILES + 1 pointers whose slot 0 is unused;
// a null pointer means "not allocated" and every release sets the pointer back to null.
// Scan f runs 1..NFILES in file order, point i runs 1..NDAT[f]; CTIMEORDER[c] is the file index
// of the c-th scan in order of elapsed time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "datafiles/dlsdat.h"
#include "datafiles/xladat.h"
#include "experiments/centerpiece.h"
#include "kit/plotgdi.h"

class CVector;
class CCurve;
class CWINPlot;
class ZEZIWindow;
class CLammIdeal;
class CSedKinetix;
struct IsothermFileData;
struct XpResultText;
struct ResidualPoint;

enum EXPERIMENTTYPE {
  NONE = -1,
  SEDVELOCITY = 0,
  DLS = 1,
  ELECTROPHORESIS = 2,
  SEDEQUILIBRIUM = 3,
  MULTISEDEQ = 4,
  ISOTHERM = 5,
  ITC = 6,
  SURFBIND = 7,
  SPRSOLCOMP = 8,
  SPECTROSCOPY = 9,
  ANISOTROPY = 10
};

enum DATATYPE {
  NODATA = -1,
  ABSORBANCE = 0,
  INTERFERENCE = 1,
  INTENSITY = 2,
  AUTOCORRELATIONFCT = 3,
  ELECTROPHORESISDATA = 4,
  FLUORESCENCEDATA = 5,
  SWISOTHERMDATA = 6,
  MWISOTHERMDATA = 7,
  PPOPISOTHERM = 8,
  GILBERTSWFASTISO = 9,
  GILBERTPOPISO = 10,
  TITRATION = 11,
  SURFTITRATION = 12,
  SURFCOMPISOTHERM = 13,
  ANISOTROPISOTHERM = 14,
  FLUORQUENCHISOTHERM = 15,
  LEBSISOTHERMDATA = 16,
  SWCOMPLEXISOTHERM = 17,
  SIGFRACTCOMPLEXISOTHERM = 18,
  SWLIMITSISOTHERM = 19
};


// The value is the number of holes; 0 means no rotor given.
enum ROTORTYPE { NOROTOR = 0, FOURHOLE = 4, EIGHTHOLE = 8 };

// Sizes of the record, fixed at load.
extern const int NEXTRACONCS;          // 3 extra local concentrations
extern const int NMAXSpectralChanges;  // 10 spectral-change slots
extern const float defaultconc;        // 5e-6 M, loading concentration put into every scan

// Isotherm kinds that the display treats alike: 6-10, 12-15, 17-19.
bool IsIsothermKind(DATATYPE t);

// Data kinds and experiment types that have no common radial grid (isotherm tables).
bool ExcludedFromCommonData(DATATYPE t, EXPERIMENTTYPE e);

typedef void* XPHANDLE;  // opaque handles of the distribution work areas

class CExperiment {
 public:
  CExperiment();
  ~CExperiment();
  CExperiment(const CExperiment&) = delete;
  CExperiment& operator=(const CExperiment&) = delete;

  // ---- life cycle (xperimnt.cpp, xpfree.cpp) ----
  bool LoadData(ZEZIWindow* pTWindow, const char* pLoadDataDirectory, const char* DataFileNames,
                EXPERIMENTTYPE type);
  // After a successful load: active, local concentrations, noise switches by data kind.
  void SetLoadDefaults();
  void FreeData();
  void FreeCommonData();
  void InitializeSpectralChangeArrays();
  void DeAllocateSpectralChangeArrays();
  int XPAllocateSedReactSpecTable(int maxsedreact, int maxsedreactcomponents);
  void XPDeAllocateSedReactSpecTable();
  bool AllocatePartialDerivatives(int ndim);
  bool FreePartialDerivatives();
  bool AllocateMonteCarloData();
  bool MakeMonteCarloData(bool eraseoldcommon);
  bool FreeMonteCarloData(bool eraseoldcommon);
  // How far the fit's sedimentation signal, read at the scans' radii and interpolated onto the
  // common grid as the data are read, departs from itself inside the scans' fit windows (0
  // where the scans are the grid): the largest departure, its radius and its scan.
  struct GridReading {
    float departure = 0.0f, radius = 0.0f;
    int scan = 0;
  };
  GridReading GridReadingOfTheFit();
  // The memory a fit leaves in this experiment beside the parameter vector (xpfitstate.cpp):
  // the data, fit and residuals, the linear parameters however they were found (loadings,
  // baselines, TI and RI noise, extinctions, spectral changes), the common-grid data and
  // averages the linear systems read, and the fit statistics. Regions in a fixed order; an
  // error analysis keeps their bytes and puts them back when it ends.
  // The normal-equation solutions of the last distribution run's work space are listed always,
  // at null with 0 bytes where none is held (`work`), so that the regions keep their places
  // whether a run made them or not; they are no part of what the analysis shows.
  struct FitStateRegion {
    void* at;
    std::size_t bytes;
    bool work = false;
  };
  std::vector<FitStateRegion> FitStateRegions();

  // ---- panels and plots (xperimntdisplay.cpp) ----
  void CalculateXFrame();
  void SetBothFrames();
  void SetDataFrameOnly();
  void SetResFrameOnly();
  void RescaleToShowAllExperiments();
  void RescaleToShowThisExperimentOnly();
  // Makes both plots of the scans; with `stopOnKey` a key stops adding scans (the generator's
  // plot of thousands of scans). The scans plotted.
  int MakePlot(bool stopOnKey = false);
  // Gives the curves of both plots the colours of the current colour scheme and records the
  // plots again; labels, ranges, frames and symbols stay.
  void RecolourPlots();
  void UpdateDataMF(bool rescale);
  void UpdateResMF(bool rescale);
  HMETAFILE GetDataMetaFile();
  HMETAFILE GetResMetaFile();
  static unsigned long GetCurveColor(int n, int nfiles);
  unsigned long XPGetCurveColor(int n, int nfiles);
  void SetDisplayOnlyEveryNthPoint();
  void ResetDisplayOnlyEveryNthPoint();
  void ExpandComponentCIsZero();
  void ExpandComponentDIsZero();
  // The y label of the data plot in the relaxed layout (empty: leave the label).
  const char* RelaxedYLabel(char* buf, int nbuf) const;

  // ---- residuals (xpresiduals.cpp) ----
  double CalculateLocalSSR();
  // The residuals that CalculateLocalSSR sums, one curve per scan (in time order) with the
  // abscissa of each point (radius, lag time, concentration or injection).
  std::vector<std::vector<ResidualPoint>> ResidualCurves();
  // Point i of scan s takes part in the fit (not excluded, not without free signal).
  bool PointCounts(int s, int i) const;
  double CalculateLocalMonteCarloSSR();

  // ---- sedimentation scans (neworgadata.cpp, xpcommongrid.cpp) ----
  bool LoadVUZData(ZEZIWindow* pTWindow, const char* pLoadDataDirectory, const char* DataFileNames);
  // False (nothing allocated) when the scans' radii span more than a grid within the memory
  // bound of CommonGridPointLimit.
  bool MakeCommonData();
  // The common-grid values of the scans' current data (a Monte Carlo data set, or the measured
  // data put back), the grid, fit windows and scan coverage kept as they are, with the averages
  // and window totals the linear systems read; MakeCommonData where there is no grid yet.
  void RefreshCommonData();
  bool AllocateLammSimData();
  void RemoveLammSimData();

  // ---- fit limits, stretch, initial scan (xpfitlimits.cpp) ----
  void SetFitLeftLimIndices();
  void SetFitRightLimIndices();
  // Sets the fit window's indices after the meniscus or bottom changed, the window taken in to
  // the cell. A window a change moved and not set since starts from where it stood before it,
  // so that the meniscus or bottom put back gives it back; true when it starts so, the window it
  // stood at before into `before` (left, right).
  bool FollowCellWithFitWindow(float before[2]);
  void CalculateStretch();
  void ExtrapolateIniToMeniscus();
  void ExtrapolateIniToBottom();
  int LoadIniData(ZEZIWindow* pTWindow, const char* filename);
  void FreeIniData();

  // ---- averages and noise (xpnoise.cpp) ----
  void MakeCommonDataAvgs();
  void StretchMakeCommonDataAvgs();
  void SubtractTIRIfromRawData();
  void RestoreTIRIToRawData();
  void SubtractOffsetAndTINoiseFromFile(ZEZIWindow* pTWindow, const char* infilename,
                                        const char* outfilename, float offset);
  void SubtractTINoiseFromEq(ZEZIWindow* pTWindow, const char* infilename, const char* outfilename);
  void SortInterferenceOffset(float offset, float radius);
  void RemoveFringeJumps();
  void EliminateJitter(float xmin, float xmax);
  bool SubtractBlankScan(const char* filename);
  float GetTemperature(int ordernb);
  // Sets the experiment's temperature (°C), its RT and that of every scan (a temperature typed
  // for the experiment is every scan's).
  void SetEveryScanTemperature(float celsius);
  double GetTime(int ordernb);

  // ---- auxiliary tables (xpauxtables.cpp) ----
  bool AllocateVisualizeFree();
  void RemoveVisualizeFree();
  void MakeSedReactSmallestSpecies();
  bool CopySedReactSpecTableToGlobal();
  bool XpCanExcludeInvididualDataPoints();
  int UpdateExcludedIsothermDataPoints(int* newexclusionlist, int nnewpoints, bool resetall);
  void SaveOriginalMolarRatio();
  void ReNormalizeInjectionHeats(float syringeconc);
  // Raw heats (and their confidence limits) from the normalised ones at ITCsyingeconcIniRef.
  void RawHeatsFromNormalised();
  void SetOriginalPlotMolarRatio();
  void RecalculatePlotMolarRatio();

  // ---- scan time stamps (datafiles/tstamp.cpp) ----
  bool CheckIsTimestampBad(ZEZIWindow* pTWindow, double* pcorrfactor);
  bool AllScansTimeStampCorrected(bool* perror);
  double CheckElapsedTimesAgainstFileStamp(bool* perrors, double** ppElapsedRecorded,
                                           double** ppElapsedFile);
  void MakeReducedLoadFileNameTable(int excludenb);
  void DeleteLoadFileNameTable();

  // ---- loaders of the other methods ----
  bool LoadDLSData(ZEZIWindow* pTWindow, const char* pLoadDataDirectory, const char* DataFileNames);
  bool LoadIsothermData(ZEZIWindow* pTWindow, const char* pLoadDataDirectory,
                        const char* DataFileNames);
  bool LoadITCData(ZEZIWindow* pTWindow, const char* pLoadDataDirectory, const char* DataFileNames);
  // The plain two-component titration (B into A), the configuration every ITC file loads with.
  void SetITCTitrationToBintoA();
  // A simulated ITC table of ninject injections of Useinjvol µl with this experiment as the
  // template (ITC design tool); `filename` (260 characters) receives the table's path. The
  // noise is the experiment's ExperimentalNoise; the noise argument has no effect.
  void GenerateITC(ZEZIWindow* pTWindow, char* filename, float noise, int ninject, float Useinjvol);

  // ---- experiment file (xpfile_*.cpp) and copies (xpreload.cpp) ----
  bool SaveExperiment(ZEZIWindow* pTWindow, const char* pSaveFileName);
  bool ReloadExperiment(ZEZIWindow* pTWindow, const char* pFileName);
  // The reader's core over the bytes of an experiment file named `pFileName`.
  bool ReloadExperimentText(ZEZIWindow* pTWindow, const char* pFileName, const std::string& text);
  // The text the writer puts into `pSaveFileName`.
  std::string FormatExperimentFile(const char* pSaveFileName);
  bool DeepCopyExperimentToDisk(ZEZIWindow* pTWindow, const char* pSaveFileName, bool bremoveTI);
  // The data part of DeepCopyExperimentToDisk: the data files copied into the new folder "_" +
  // the experiment file's name beside `pSaveFileName` (no experiment file is written).
  bool CopyDataFilesBeside(ZEZIWindow* pTWindow, const char* pSaveFileName, bool bremoveTI);
  bool CopyExperimentToDisk(ZEZIWindow* pTWindow, const char* pSaveFileName);
  bool ___DeleteAssociatedFiles___();
  bool MakeLocalRMSDFile(ZEZIWindow* pTWindow, const char* filename);
  // Empty data sets of the type and kind set in the experiment, for the simulation tools:
  // `nfiles` scans (scan types only) of `npoints` points, or the data sets of an isotherm or
  // titration whose totals of A, B, C are the given vectors (1..npoints; null: 1..npoints).
  // False, with nothing allocated, for a type and kind without such a shell.
  bool CreateDummyDataStructures(int nfiles, long npoints, float* pcavecs, float* pcbvecs,
                                 float* pccvecs);
  // ---- exports of data, fits and noise (xpexports.cpp) ----
  // Each returns false when it wrote nothing or some file could not be created (those files
  // are named in one "ERROR" box; the other scans are still written). Per-scan files go into
  // the folder of the given name; the fit, raw-data and residual exports write each scan's fit
  // window (all points without fit limits; the stretch window, else the velocity-boundary
  // window when those modes are on).
  // By type: scans → SaveFits, spectroscopy and anisotropy → their isotherm writers, ITC →
  // SaveITC, others "not yet implemented". Noise > 0 goes into the written values only.
  bool SaveFit(ZEZIWindow* pTWindow, const char* filename, float noise);
  // Whether the exports are built: the commands say so before asking for files.
  static bool ExportsAvailable();
  bool SaveFits(const char* filename, bool bconvtoabs);
  bool SaveRawDataFilesLim(const char* filename, bool bconvtoabs);
  bool SaveResiduals(const char* filename);
  bool SaveTimeIndependentNoise(const char* filename);
  bool SaveRadialIndependentNoise(const char* filename);
  bool SaveRawDataFiles(const char* filename);
  bool SaveNewInterferenceData(const char* filename);
  // Intensity scans as absorbance (log10 reference/sample) and as pseudo-absorbance (sample
  // "S…", reference "R…": log10 1000/signal), beside the experiment's data, the extension's
  // "i" (either case) turned into "a"; a scan name without it stops the conversion.
  bool SaveIntensityAsAbsorbance();
  bool SaveIntensityAsPseudoAbsorbance();
  bool SaveAverageDLSData(const char* filename);
  // Boundary region of each velocity scan inside its fit limits for the velocity-boundary model.
  void CalculateVelBoundIndices();
  // Synthetic data (xpgenerate.cpp): the current model evaluated without the algebraic step,
  // Gaussian noise added, the scans written into the output file's folder ("%05d.r00" for
  // velocity scans, the output's name for the one equilibrium scan). Nothing happens for a
  // spacing ≤ 0 or a meniscus beyond the bottom. With given data the loaded scans are used.
  // `accel` > 0: a linear ramp of that many rpm/s; < 0: no ramp, times from ω²t.
  bool GenerateSedVelData(ZEZIWindow* pTWindow, bool fromgivendata, float dr, float rpm, float noise,
                          float interval, float offset, int nscans, float accel,
                          const char* filename);
  bool GenerateSedEqData(ZEZIWindow* pTWindow, bool fromgivendata, float dr, float rpm, float noise,
                         const char* filename);
  // On a loaded DLS experiment as template: g2 = (fit + noise)² + 1 written per scan.
  bool GenerateDLSData(ZEZIWindow* pTWindow, bool fromgivendata, float noise, const char* filename);
  void RunContiSed(ZEZIWindow* pTWindow);
  // Adds to every scan's fit an ideal species of molar mass mw (kDa) whose cell average is
  // `fraction` of component A's loading signal (incompfracse.cpp).
  void AddIncompetentSpeciesToFit(double mw, double fraction);
  // GUSSI exchange files in the work folder (xpgussi.cpp), each followed by the start of GUSSI
  // when it is installed; false when the experiment is not of the writer's types or the file
  // could not be written. XpGussidfr dispatches by type.
  bool XpGussidfr(ZEZIWindow* pTWindow);
  bool XpGussi097SVdfr();
  bool XpGussi097SE();
  bool XpGussiDLS();
  bool XpGussi097Isotherms(ZEZIWindow* pTWindow);
  bool XpGussi097ITC(ZEZIWindow* pTWindow);
  // Writers of the other methods (isotherm files, ITC tables).
  bool SaveSpectroscopyIsotherm(const char* filename, float noise);
  bool SaveAnisotropyIsotherm(const char* filename, float noise);
  bool SaveITC(const char* filename);
  // ---- result text ----
  void DisplayGlobBestParams(ZEZIWindow* pTWindow);
  void DisplayLocBestParams(ZEZIWindow* pTWindow);
  void PrintDisplayGlobBestParams(ZEZIWindow* pTWindow, TDC* hdc, int xoffset, int yoffset);
  void PrintDisplayLocBestParams(ZEZIWindow* pTWindow, TDC* hdc, int xoffset, int yoffset);
  // The result text (xpresulttext.cpp) into XpResult: the labelled text of experiment 1, the
  // bare text of the others.
  void MakeDisplayStringsGlobal();
  void MakeDisplayStringsLocal();
  void BuildGlobalText(XpResultText& t, bool print) const;
  void BuildLocalText(XpResultText& t, bool print) const;
  // Lines 8 to 15, labelled or bare, and the loading-concentration lines.
  void MakeExperimentLines(XpResultText& t, bool labelled) const;
  void MakeConcentrationLines(XpResultText& t, bool labelled, bool print) const;
  std::string ResultLocalRmsd(bool labelled) const;
  std::string ResultFileLine() const;
  std::string ResultTitrationMode() const;
  std::string ResultLine8(bool labelled) const;
  void ResultSpectralChanges(std::string& s, bool labelled) const;
  void ResultQuenchFactors(std::string& s, bool labelled) const;

  // ---- services of other subsystems ----
  // Per-experiment model evaluation.
  void RunSedimentation(ZEZIWindow* pTWindow);
  // Isotherm models (src/isotherms/): the fit at the data points and the smooth curve of an
  // isotherm experiment for the selected hetero-association model; abandons the command when
  // it cannot compute.
  void RunISOTHERM(ZEZIWindow* pTWindow);
  // Hydrodynamic conversions between water at 20 °C and this experiment's buffer, with the
  // deuterium-exchange factor where it applies (evaluation/hydrodynamics.cpp).
  double S20ToSapp(double s20, float viscosity, float density, float vbar);
  double S20ToSapp(double s20);
  double SappToS20(double sapp, float viscosity, float density, float vbar);
  double D20ToDapp(double d20, float viscosity, float temperature);
  double D20ToDapp(double d20);
  double DappToD20(double dapp, float viscosity, float temperature);
  float Mbuoy20ToMbuoyapp(float mb20, float vbar, float density);
  float Mbuoy20ToMbuoyapp(float mb20, float s20);
  float Mbuoy20ToMbuoyapp(float mb20, float vbar, float density, float v20);
  float MbuoyappToMbuoy20(float mbapp, float vbar, float density, float v20);
  // True when the deuterium-exchange factor applies to this experiment; its value in *h.
  bool HDExchangeFactor(float* h);
  // Standard Lamm run of one species and of the reacting-system solver (evaluation/lammrun.cpp).
  void ResetCLammErrors();
  bool TranslateCLammErrors(int LammEqError);
  void SetCLammSimStandardParameters(double s, double d, double conc, int compo,
                                     CLammIdeal* pCLamm, ZEZIWindow* pTWindow, bool baccumudat);
  void RunCLammSimStandard(double s, double d, double conc, int compo, CLammIdeal* pCLamm,
                           ZEZIWindow* pTWindow);
  void RunCKXLammSimStandard(double s, double Mb, int compo, CSedKinetix* pCKXLamm,
                             ZEZIWindow* pTWindow);
  // Checks and adjustments before a simulation (evaluation/xpchecks.cpp).
  void MakeMeniscusBottomRunSedimentationAdjustments(ZEZIWindow* pTWindow);
  void GetGlobalLINKToLocalXPExtinctionData();
  bool CheckRotorSpeedsCompatible(ZEZIWindow* pTWindow);
  bool CheckMeniscusBottomSet(ZEZIWindow* pTWindow);
  void AdjustSpectroscopyData();
  void VelocityBaselineStuff();
  // Model families of the evaluation; false when the family ended the evaluation early.
  bool RunNonInteractingSpecies(ZEZIWindow* pTWindow);
  bool RunSelfAssociation(ZEZIWindow* pTWindow);
  bool RunHeteroAssociation(ZEZIWindow* pTWindow);
  bool RunNonIdealSpecies(ZEZIWindow* pTWindow);
  bool RunVelBoundSlope(ZEZIWindow* pTWindow);
  // Per-step output of the global-array solvers (evaluation/simsupport.cpp): progress, the key
  // poll, and the solution Grid/Free written onto scan nextcurve once it is due; kernel copies
  // of a solution (n points, radii G, values F) onto scan t of the distribution kernels.
  void EachIterationOutput(double relinc);
  void DisplaySimEvolutionInfo(float relinc);
  void ContiCopyCurve(int t, double* G, double* F, int n);
  void MCDCopyCurve(int t, double* G, double* F, int n);
  // Algebraic elimination of linear parameters (evaluation/linparams.cpp).
  void NormalizeLammFits(int nc, int* cindx);
  void RescaleLammFits(int nc, int* cindx, float* newconcs);
  void MakeConcsToC1Fractions();
  void MakeScanAverages(int nc, int* cindx);
  void SubtractScanAverages(int nc, int* cindx);
  void AddScanAverages(int nc, int* cindx);
  void MakeLammFitAvgs(int nc, int* cindx);
  void MakeTotalLammAvgs(int nc, int* cindx);
  void AverageResLocToTIBaseline(int nc, int* cindx, float* x);
  void AverageResLocToRIBaseline();
  void ProjectToMakeNewPpAFit();
  // Whether scan k's radii are exactly the common grid.
  bool ScanOnCommonGrid(int k);
  float AveragePpARes();
  void AddBaseline();
  // Adds each scan's RI noise to its fit; sets the TI noise to 0 everywhere.
  void AddRINoiseToFit();
  void ZeroTINoise();
  void OptimizeBaseline();
  void OptimizeConcs();
  void OptimizeBaselineAndConcs();
  void OptimizeRINoise();
  void OptimizeRIDNoiseAndConcs();
  void OptimizeTimeIDNoise();
  void OptimizeTimeIDNoiseAndConcs();
  void OptimizeTimeIDRIDNoise();
  void OptimizeTimeIDRIDNoiseAndConcs();
  float SumTINoise();
  // Partial-boundary noise fits (evaluation/pbnoise.cpp).
  void PBOptimizeTimeIDNoise();
  void PBOptimizeTimeIDNoiseAndConcs();
  void PBOptimizeTimeIDRIDNoise();
  void PBIterOptimizeTimeIDRIDNoiseandConcs();
  float PBIterCalculateSSR();
  float PBIterCalculateSSRConc();
  float PBIterOptimTIforGivenRI();
  float PBIterOptimRIforGivenTI();
  float PBIterOptimTIandConcsforGivenRI();
  float PBIterOptimRIandConcsforGivenTI();
  // Multi-speed equilibrium linear parameters and rotor stretch (evaluation/multispeed.cpp).
  void MultiEqAddBaseline();
  void MultiEqOptimizeBaseline();
  void MultiEqOptimizeConcs();
  void MultiEqOptimizeBaselineAndConcs();
  void MultiEQOptimizeRIDNoise();
  void MultiEqOptimizeRIDNoiseAndConcs();
  void MultiEQOptimizeTimeIDNoise();
  void MultiEQOptimizeTimeIDNoiseAndConcs();
  void MultiEQOptimizeTimeIDRIDNoise();
  void MultiEQOptimizeTimeIDRIDNoiseAndConcs();
  void MultiEQStretchOptimizeTimeIDNoise();
  void MultiEQStretchOptimizeTimeIDNoiseAndConcs();
  void MultiEQStretchOptimizeTimeIDRIDNoise();
  void MultiEQStretchOptimizeTimeIDRIDNoiseAndConcs();
  void MultiEqNormalizeLammFits(int nc, int* cindx);
  void MultiEqRescaleLammFits(int nc, int* cindx, float** x);
  void MultiEqMakeConcsToC1Fractions();
  void MultiEqAverageResLocToTIBaseline(int nc, int* cindx, float** x);
  void StretchMultiEqAverageResLocToTIBaseline(int nc, int* cindx, float** x);
  void StretchAverageResLocToRIBaseline();
  void StretchSubtractScanAverages(int nc, int* cindx);
  void StretchProjectToMakeNewPpAFit();
  void StretchOptimizeTimeIDNoise();
  // The algebraic step of the experiment's type after its simulation.
  void AlgebraicStep();
  // Whether component c's signal takes part in the projection and the RI noise.
  bool ComponentSignalExists(int c);
  // Solves xpamatrix·x = xpbmatrix (ncomps unknowns) for x ≥ 0 and finite into xpbmatrix.
  void SolveConcentrationSystem();
  // DLS: switch every slot between the field autocorrelation g(1) and the intensity
  // autocorrelation g(2) − 1 (sets bIsFieldACF and the data plot's label).
  void XpDLSConvertIntensityToFieldAutocorrelation();
  void XpDLSConvertFieldToIntensityAutocorrelation();
  // Surface binding: adds xBaseline to the smooth fit curve of every slot.
  void AddBaselineToPrettyFit();
  // SPR competition: the signal that slot f's calibration gives for analyte concentration c
  // (micromolar); 0 without a calibration or for c ≤ 0, never negative.
  float TransposeConcToSignal(int f, float c) const;
  // Surface binding: every A concentration becomes the surface concentration xExtinctionCoeffA.
  void ScaleSurfaceConcsA();
  // Global parameters.
  float GetCurrentVBAR(float s);
  // Size distributions and multi-signal analysis: release of their work areas.
  void FreeNormalEquationData();
  void FreeContiLammFitData();
  // Global discrete and continuous distributions (src/distributions/normaleqs.cpp): the
  // species signals for nmws species (false, no message, when the block cannot be had), the
  // normal equations (false with a message), the five builders, the weighting and the fitted
  // scans from pNormalEquationsSolution.
  bool AllocateContiLammFitData(int nmws);
  bool AllocateNormalEquationData(int nmws);
  void MakeNormalEquations();
  void MakeNormalEquationsWithBaseline();
  void MakeNormalEquationWithTI();
  void PBMakeNormalEquationWithTI();
  void MakeNormalEquationWithRI();
  void MakeNormalEquationWithTIRI();
  void WeightNormalEquations();
  void CalculateppAFit();
  void FreeMCDLammFitData();
  void FreePrimaryLammFitDataFlo();
  // Their allocations: the hybrid model's basis arrays for nmws entries (ndiscrete discrete
  // species, ncont1..ncont3 grid points of the segments; records nmws in MCDLammFitnmws), its
  // normal equations for nmws unknowns (MCDNormalEquationnmws), and the fluorescence
  // decomposition storage where its sizes changed. False when nothing was made.
  bool AllocateMCDLammFitData(int nmws, int ndiscrete, int ncont1, int ncont2, int ncont3);
  bool MCDAllocateNormalEquationData(int nmws);
  // Hybrid continuous/discrete distribution (src/distributions): the local run, its steps,
  // the normal equations with their update twins, the partial-boundary iteration, the
  // regularisation and the fitted curves.
  void RunMixContiDiscLocal(ZEZIWindow* pTWindow);
  bool MCDPrepareRun(bool global);
  bool MCDSimulateBases(ZEZIWindow* pTWindow, bool global, int slot, int nexp);
  void MCDBuildNormalEquations();
  void MCDCopySolutionToConcs();
  void MCDFreeNormalEquationData(int nmws);
  bool MCDAllocateGlobNormalEquationData(int nmws);
  void MCDFreeGlobNormalEquationData(int nmws);
  void MCDWeightNormalEquations();
  void MCDMakeNormalEquations();
  void MCDUpdateNormalEquations();
  void MCDMakeNormalEquationsWithBaseline();
  void MCDUpdateNormalEquationsWithBaseline();
  void MCDMakeNormalEquationWithTI();
  void MCDUpdateNormalEquationWithTI();
  void PBMCDMakeNormalEquationWithTI();
  void PBMCDUpdateNormalEquationWithTI();
  void MCDMakeNormalEquationWithRI();
  void MCDUpdateNormalEquationWithRI();
  void MCDMakeNormalEquationWithTIRI();
  void MCDUpdateNormalEquationWithTIRI();
  void PBMCDMakeNormalEquationWithTIRI();
  void PBMCDUpdateNormalEquationWithTIRI();
  double PBMCDIterStepGivenTI();
  double PBMCDIterStepGivenRI();
  bool PBTIRICholNNLS(double alpha);
  void MCDCalculateppAFit();
  // Multi-signal decomposition: this experiment's bases and normal equations (the hybrid
  // preparation without its regularisation), and its extinction weights h(u) per unknown.
  void PrepareMultiWLContiDiscLocal(ZEZIWindow* pTWindow);
  bool AllocateMultiWLLocMatrices(int ntot, int nmwl, int nwlcont1, int nwlcont2, int nwlcont3);
  void FreeMultiWLLocMatrices();
  void MakeLocalExtinctionMatrix(int wlnb, double extscale);
  void MCDContiNormalization();
  void MCDMakeRegularizedNormalMatrix(double alpha);
  void MCDMakeRegularizedGlobNormalMatrix(double alpha);
  void MCDMakeRegularizedNormalMatrix2(double alpha);
  double MCDCalculateSOSQ();
  double MCDGlobCalculateSOSQ();
  void MCDContiRegularization();
  void MCDGlobContiRegularization();
  double MCDRegOptiSim(double x);
  double MCDGlobRegOptiSim(double x);
  double MCDzbrentRegOptiSim(double x1, double x2, double tol);
  double MCDGlobzbrentRegOptiSim(double x1, double x2, double tol);
  // The hybrid distribution plot's curves of this experiment (none: nothing to draw).
  HMETAFILE GetLocalMCDMetaFileDisc();
  HMETAFILE GetLocalMCDMetaFileConti(int k);
  HMETAFILE GetLocalMCDMetaFileConti1();
  HMETAFILE GetLocalMCDMetaFileConti2();
  HMETAFILE GetLocalMCDMetaFileConti3();
  HMETAFILE GetLocalMCDMetaFilePrior(int k, double plotmax);
  HMETAFILE GetLocalMCDMetaFilePrior1(double plotmax);
  HMETAFILE GetLocalMCDMetaFilePrior2(double plotmax);
  HMETAFILE GetLocalMCDMetaFilePrior3(double plotmax);
  HMETAFILE GetLocalMCDMetaFileDiscGauss(int species);
  HMETAFILE GetLocalMCDMetaFileContiGauss(int k);
  HMETAFILE GetLocalMCDMetaFileConti1Gauss();
  HMETAFILE GetLocalMCDMetaFileConti2Gauss();
  HMETAFILE GetLocalMCDMetaFileConti3Gauss();
  // Fluorescence mode: segment k of signal slot f, and the prior of segment k of signal f.
  HMETAFILE GetLocalMCDMetaFileContiFlo(int k, int f);
  HMETAFILE GetLocalMCDMetaFileConti1Flo(int f);
  HMETAFILE GetLocalMCDMetaFileConti2Flo(int f);
  HMETAFILE GetLocalMCDMetaFileConti3Flo(int f);
  HMETAFILE GetLocalMCDMetaFilePriorFlo(int k, int f, double plotmax);
  HMETAFILE GetLocalMCDMetaFilePrior1Flo(int f, double plotmax);
  HMETAFILE GetLocalMCDMetaFilePrior2Flo(int f, double plotmax);
  HMETAFILE GetLocalMCDMetaFilePrior3Flo(int f, double plotmax);
  bool AllocateLocalFloLammAndNormalEqs();
  // Fluorescence-detected decomposition (src/multisignal): the per-fluorophore Lamm solutions
  // [1..nflo][1..nshort] (false when either count is 0 or memory is short), the basis and result
  // tables for nmws unknowns, the fluorophore count matrix with its short-to-long map, and the
  // preparation of bases and normal equations with change tracking.
  bool AllocatePrimaryLammFitDataFlo(int nflo, int nshort);
  bool AllocateMCDLammFitDataAllFlo(int nmws, int ndisc, int ncont1, int ncont2, int ncont3);
  void FreeMCDLammFitDataFlo();
  void FreeFloResultTables();
  bool AllocateMultiWLLocMatricesFlo(int ntot, int nflo, int ndisc, int ncont1, int ncont2,
                                     int ncont3);
  void MakeLocalExtinctionMatrixFlo();
  void PrepareMultiWLContiDiscLocalFlo(ZEZIWindow* pTWindow);
  // Monte Carlo of the fluorescence decomposition: set-up from the real data, the new
  // right-hand side of one iteration (threaded by unknown), the clean-up.
  bool MonteCarloSetupMultiWLContiDiscLocalFlo(ZEZIWindow* pTWindow);
  bool MonteCarloIterationMultiWLContiDiscLocalFlo();
  void MonteCarloCleanupMultiWLContiDiscLocalFlo();

  // ================= class-wide values =================
  static int nExperiments;
  static bool bShowStacked;
  static int AllXFrameRight;
  static int AllXFrameLeft;
  static int AllXFrameTop;
  static int AllXFrameBottom;
  static int AllXFrameHorSpacing;
  static bool bResidualsLinkScaletoDataPlot;
  static int AllXVerticalDist;
  static int AllXVerticalDistAlt;
  static int AllXVerticalPlotDist;
  static float DataToResRatio;
  // Font of the result text: 15 units high, bold, sans serif.
  static plat::gdi::Font hInfoFont;
  static int nglobres;
  static int nglobresapp;
  static double globredchisq;
  static double globssr;

  // ================= fields in declared order =================
  // Identity and state.
  bool bIsLoaded;
  bool bIsActive;
  int iExperimentNumber;
  bool bValidatePathFix;
  bool bExPathIsRelative;
  bool bInCopyX;
  char* Comment;             // buffer of 1000 characters
  char* ExperimentFileName;  // buffer of 260 characters, "not saved" at construction
  bool bKnowExperimentFileName;
  bool bBufferCorrectionsMade;

  // Plots and frame (logical units, y growing downwards).
  CWINPlot* pDataPlot;
  CWINPlot* pResPlot;
  bool bShowExperiment;
  bool bPaintFit;
  int XFrameRight, XFrameLeft;
  int XDataFrameTop, XDataFrameBottom;
  int XResFrameTop, XResFrameBottom;

  // Curves per scan: views on the scan arrays, each owned.
  CVector** ppCX;
  CVector** ppCY;
  CVector** ppCYRef;
  CVector** ppCYFit;
  CVector** ppCYRes;
  CCurve** ppCurves;
  CCurve** ppCurvesRef;
  CCurve** ppFitCurves;
  CCurve** ppResCurves;

  // Type.
  DATATYPE DataType;
  EXPERIMENTTYPE ExperimentType;

  // Files.
  int NFILES;
  char* LoadFilenamesString;
  char* pDataDirectory;  // ends in a path separator
  char** ppDataFileNames;
  int* NDAT;
  int* CTIMEORDER;

  // Per-scan data, fit and residuals [f][1..NDAT[f]].
  float** ppRData;  // radius (cm), lag time, concentration or injection
  float** ppAData;
  float** ppAFittmp;
  float** ppAFit;
  float** ppARes;  // data minus fit inside the fit window
  float** ppADataRef;
  bool bDataIsOriginal;
  float** ppADataConfidenceLimitUp;
  float** ppADataConfidenceLimitDown;
  bool bWeightWithDataConfidenceLimit;
  float DataConfidenceLimitAverage;
  float** ppADataRefConfidenceLimitUp;
  float** ppADataRefConfidenceLimitDown;

  // ITC block.
  float* ITCinjvol;    // [1..NDAT[1]] injection volumes, µl
  float* ITCinjconc;   // [1..NDAT[1]+1]
  float* ITCcellconc;  // [1..NDAT[1]+1]
  bool bITCTitrateBintoA, bITCTitrateAintoB, bITCTitrateBintoAC, bITCTitrateACintoB,
      bITCTitrateBCintoA, bITCTitrateAintoBC, bITCTitrateCintoAB, bITCTitrateABintoC,
      bITCTitrateCintoA, bITCTitrateAintoC, bITCTitrateBintoC, bITCTitrateCintoB;
  float ITCTripleIniCtoARatio;
  float ITCTripleIniCtoBRatio;
  float ITCTripleIniBtoARatio;
  bool bITCTitrateAintoBCD;
  float ITCTripleIniDtoBRatio;
  float ITCcellvolume;
  float ITCInicellconc;
  float ITCsyingeconcIniRef;
  float ITCsyringconc;
  bool bITCRecalcConcs;
  bool bITCStoredConcs;
  bool bITCUnmixedNeck;
  bool bITCwasSIM;
  bool bITCTitrateBCintoAC;
  float ITCTripleIniCtoBSyringeRatio;
  bool bITCLocalIncompA, bITCLocalIncompB, bITCLocalIncompC;
  float ITCLocalIncompA, ITCLocalIncompB, ITCLocalIncompC;
  int FitITCLocalIncompA, FitITCLocalIncompB, FitITCLocalIncompC;
  float ITCLocalMaxIncomp;
  bool bITCLocalIncompD;
  float ITCLocalIncompD;
  int FitITCLocalIncompD;
  float ITCSyringConcCorrFactor;
  bool bFitITCSyringConcCorrLocal, bFitITCSyringConcCorrGlobal;
  float ITCCellConcCorrFactor;
  bool bFitITCCellConcCorrLocal, bFitITCCellConcCorrGlobal;
  float QFluorescenceRatio;
  float ITCBaselineSlope;
  int FitITCBaselineSlope;
  float ITCBaseline;
  bool VaryITCBaseline;

  // Isotherm block.
  float** ppCAData;
  float** ppCBData;
  float** ppPrettyCAData;
  float** ppPrettyCBData;
  float** ppPrettyFit;
  int* PrettyNDAT;
  CVector** ppCXPretty;
  float** ppCalibAnalyteConc;
  float** ppCalibSignal;
  int* CalibNDAT;
  bool SurfCompBindFreeA, SurfCompBindFreeB, SurfCompBindFreeC;
  bool bAIsAbzissa, bBIsAbzissa, bCIsAbzissa, bDIsAbzissa;
  bool bPlotIsothermInLogUnits;
  float IsothermCMin, IsothermCMax;
  float IsothermLogCMin, IsothermLogCMax;
  bool bSwIsothermAInvisible;
  float** ppCCData;
  float** ppPrettyCCData;
  float** ppCDData;
  float** ppPrettyCDData;
  int PCIsoNComp;
  int PCIsoNSpec;
  float IsothermYMin, IsothermYMax, IsothermLogYMin, IsothermLogYMax;

  // Scan headers [1..NFILES].
  XLAPARAMETER* pAllParams;
  DLSPARAMETER* pAllDLSParams;

  // Buffer and conditions.
  float fAverageTemperature;       // °C
  float fRT;                       // erg/mol
  float fBufferDensity;            // g/ml
  float fBufferViscosity;          // Pa s
  float fBufferRelativeViscosity;  // relative to water
  float VBAR;                      // ml/g
  bool bBufferStandardConditionsWarned;

  // Initial scan.
  bool bExperimentalInitial;
  bool bConstantInitial;
  bool bFirstIsIni;
  float* pIniScanR;
  float* pIniScanA;
  float* pIniScanARef;
  int NDATIni;
  XLAPARAMETER IniParam;
  int IniPolOrder;
  float INIEXTRADISTFACT;
  bool bContainsNoBackdiffusion;

  // Common grid.
  float* pCommonDataGrid;
  int nCommonGrid;
  float* pCommonAvgData;
  float* pCommonScanAvgData;
  float** ppACommonGridAbs;
  bool bNewCommonData;

  // Meniscus, bottom and their limits (cm).
  float Meniscus, Bottom;
  float MAXMENISCUS, MINMENISCUS, MAXBOTTOM, MINBOTTOM;
  bool bMenBotConstraintWarned;

  // Rotor and stretch.
  ROTORTYPE Rotor;
  bool bCorrectRotorStretchTI;
  bool bCorrectRotorStretchMC;
  int* piStretch;  // grid points
  int iStretchRefSet;
  int imaxStretch;
  float fmaxStretch;  // cm
  float* fStretch;    // cm
  int* pStretchFitLeftLimInd;
  int* pStretchFitRightLimInd;

  // Fit window and partial-boundary fit.
  float FitLeftLim, FitRightLim;
  // The window as it stood before a meniscus or bottom typed in the experiment's dialog (or set
  // by a line on the plot) moved it, and where it moved it to (0 0 when not moved): a later
  // change gives it back as far as the cell then allows, while the window stands where it was
  // moved to (FollowCellWithFitWindow).
  float MovedFromLeftLim = 0, MovedFromRightLim = 0, MovedToLeftLim = 0, MovedToRightLim = 0;
  int* pFitLeftLimInd;
  int* pFitRightLimInd;
  bool bNoLimitError;
  bool bPartialBoundaryFit;
  float PBFsmin, PBFsmax;  // S
  int* iVelBoundMin;
  int* iVelBoundMax;
  int* iVelBoundVisible;
  double* VelBoundSolventPlat;
  double* VelBoundSolutionPlat;

  // Noise switches and local parameters.
  bool blocalFitTimeIndepNoise;
  bool blocalFitRINoise;
  bool blocalAutoVaryBaseline;
  bool blocalVaryMeniscus, blocalVaryBottom;
  bool blocalVaryMeniscusWarned;
  float xBaseline;
  float xConcentrationFactor;
  float Pathlength;  // cm
  float xExtinctionCoeffA, xExtinctionCoeffB;
  bool bVaryExtinctionCoeffA, bVaryExtinctionCoeffB;
  CENTERPIECETYPE Centerpiece;
  float xExtinctionCoeffC;
  bool bVaryExtinctionCoeffC;
  float xExtinctionCoeffD;
  bool bVaryExtinctionCoeffD;

  // Limits of the s-range isotherm.
  float SWLIMITSISOTHERMsmin, SWLIMITSISOTHERMsmax;
  bool SWLIMITSISOTHERMslow, SWLIMITSISOTHERMfast;
  bool SWLIMITSISOTHERMsignaliso;

  // Concentrations (M).
  float* pLocalConcentrations;         // [1..4]
  // Set while pLocalConcentrations hold what a non-interacting model solved: the total signal in
  // the first existing species' entry and the other species as fractions of it (not molar).
  bool bLoadingsInSignalUnits = false;
  // Set while pLocalConcentrations hold what a file read them from that did not say whether
  // they were signal or molar (written before it said so); a solve or a model switch that knows
  // clears it.
  bool bLoadingsUnitsUnknown = false;
  float** ppMultiLocalConcentrations;  // [1..NFILES][1..8]
  float* ABCMolarRatios;               // [1..nABCMolarRatios], at least [1..4]
  int nABCMolarRatios;                 // entries of ABCMolarRatios (0 while it is null)
  float localXPSimConcentration;
  float* pLocalExtraConcs;          // [1..NEXTRACONCS]
  float** ppMultiLocalExtraConcs;   // [1..n][1..NEXTRACONCS]

  // Time-invariant and radial-invariant noise.
  float* pCommonTIBaseline;
  float** ppTIBaselines;
  float* pCommonRIBaseline;
  float* pCumCommonTIBaseline;
  float** ppCumTIBaselines;
  float* pCumCommonRIBaseline;
  float fFitAbsTotal;
  float nFitTotal;
  int iCommonGridLeftLimInd, iCommonGridRightLimInd;
  int* iCommonGridLeftLimIndVEC;
  int* iCommonGridRightLimIndVEC;
  int* iCommonGridScanMinIndVEC;
  int* iCommonGridScanMaxIndVEC;

  // Lamm simulation data on the common grid, components 1..4 (slot 0 unused).
  float** pppACommonLammFitData[5];
  float* ppACommonLammFitAvg[5];
  float* ppACommonLammFitScanAvg[5];

  // Partial derivatives.
  float*** pppPartialDerivatives;
  float** ppRefForPartialDif;
  int PartialDerivativesDim;

  // Monte Carlo store.
  float** ppADataMonteCarloStore;
  float** ppAMonteCarloFitStore;
  float** ppAMonteCarloResStore;
  float** ppADataRefMonteCarloStore;  // a titration's raw heats
  float fMonteCarloNoise;
  // The fitted scans on the common grid, where the fit reads its data resampled onto that grid
  // (the scans' radii are not the grid): [f][1..nCommonGrid], written with ppAFit by the
  // hybrid and multi-signal models, empty elsewhere; the Monte Carlo keeps the fit's.
  std::vector<std::vector<float>> commonGridFit;
  std::vector<std::vector<float>> commonGridFitMonteCarloStore;

  // Fit statistics and weights.
  int nlocres;
  double locrmsd;
  double locssr;
  double WeightExperiment;
  double ExperimentalNoise;  // weight 1/noise² in the objective
  // The noise is the default of the experiment type, not yet set by the scientist (not
  // stored: an experiment read from its file carries the noise that was saved).
  bool bNoiseIsDefault;
  // The last evaluation found no model for this experiment and left its fit at zero: its
  // points count in no chi-square until an evaluation computes the fit.
  bool bNoModelFit;
  // The last run's solver left the model 0 on every point of the fit window (NoteZeroModel):
  // its fitted curves are baseline and systematic noise alone.
  bool bZeroModel = false;
  // The last run's solver failed (its box said why): its fit is none, not the failed curves.
  bool bRunFailed = false;

  // Normal equations of the continuous distributions.
  XPHANDLE hNormalEquations;
  double** ppNormalEquationsMatrix;
  double** ppAlphaNormalMatrix;
  double* pNormalEquationsInhomo;
  double* pNormalEquationsSolution;
  int NormalEquationnmws;
  float*** pppAContiLammFitData;
  int ContiLammFitnmws;
  double** ppAContiLammFitScanAverage;
  double** ppAContiLammFitRadAverage;
  double* pNEScanAvgData;
  double* pNERadAvgData;
  XPHANDLE hContiArrays;
  double* pLammScanRadAverages;
  double NEScanRadAvgData;
  double NormalEquationSumSquareData;
  double NormalEquationSumData;
  double NEntot;

  // Fluorescence-detected multi-signal arrays.
  float* FloLocMultiWLDiscConcs;
  float** FloLocMultiWLCont1Concs;
  float** FloLocMultiWLCont2Concs;
  float** FloLocMultiWLCont3Concs;
  float** FloLocMultiWLPrior1;
  float** FloLocMultiWLPrior2;
  float** FloLocMultiWLPrior3;
  bool* FlobWithLocMultiWLPrior1;
  bool* FlobWithLocMultiWLPrior2;
  bool* FlobWithLocMultiWLPrior3;
  XPHANDLE hMCDArraysFlo;
  int MCDLammNFlo;
  float**** ppppAMCDLammFitDataFlo;
  int** MCDupdateFlo;
  int MCDupdateFloSizeNWLS;
  int MCDupdateFloSizeNMWS;

  // Hybrid continuous and discrete distribution.
  float*** pppAMCDLammFitData;
  int MCDLammFitnmws;
  double** ppAMCDLammFitScanAverage;
  double** ppAMCDLammFitRadAverage;
  double* pNEMCDScanAvgData;
  double* pNEMCDRadAvgData;
  XPHANDLE hMCDArrays;
  int allocdisc, allocflodisc, alloccont1, allocflo1, alloccont2, allocflo2, alloccont3, allocflo3;
  double* pMCDLammScanRadAverages;
  double NEMCDScanRadAvgData;
  double MCDNormalEquationSumSquareData;
  double MCDNormalEquationSumData;
  double MCDNEntot;
  double* pMCMultiNormalEquationSumSquareData;
  int iMCreso;
  int nMCactivepoints;
  double* PBMCDNormalEquationTIScanAvgs;
  double* PBMCDNormalEquationRIRadAvgs;
  bool bMCDNormalEquationWeighted;
  double dMCDNEWeightSquare;
  XPHANDLE hMCDNormalEquations;
  double** MCDppNormalEquationsMatrix;
  double** MCDppNormalEquationsMatrix2;
  double** MCDppAlphaNormalMatrix;
  double** MCDppAlphaNormalMatrix2;
  double* MCDpNormalEquationsInhomo;
  double* MCDpNormalEquationsSolution;
  double* MCDNNLSgradient;
  double** MCDNNLStestmatrix;
  double* MCDNNLStestb;
  double* MCDNNLScholdiag;
  double* MCDNNLScholsol;
  double* MCDNNLStestsol;
  int* MCDNNLSpset;
  XPHANDLE hMCDGlobNormalEquations;
  double** MCDppGlobNormalEquationsMatrix;
  double** MCDppAlphaGlobNormalMatrix;
  double* MCDpGlobNormalEquationsInhomo;
  double* MCDpGlobNormalEquationsSolution;
  double MCDGlobNormalEquationSumSquareData;
  double MCDGlobNormalEquationSumData;
  double MCDGlobNEntot;
  int MCDNormalEquationnmws;
  int MCDGlobNormalEquationnmws;
  bool MCDCalculateNew;
  float MCDMeniscus, MCDBottom, MCDFitLeftLim, MCDFitRightLim, MCDVBAR;
  double* MCDlocSlist;
  double* MCDlocDlist;
  double* ExpCondMCDlocSlist;
  double* ExpCondMCDlocDlist;
  int* MCDupdate;
  bool MCDNormalEquationsNeedRecalc;
  float* MCDlocDiscConcs;
  float* MCDlocCont1Concs;
  float* MCDlocCont2Concs;
  float* MCDlocCont3Concs;

  // Multi-wavelength decomposition.
  float* LocMultiWLDiscConcs;
  float* LocMultiWLCont1Concs;
  float* LocMultiWLCont2Concs;
  float* LocMultiWLCont3Concs;
  float* LocMultiWLPrior1;
  float* LocMultiWLPrior2;
  float* LocMultiWLPrior3;
  bool bWithLocMultiWLPrior1, bWithLocMultiWLPrior2, bWithLocMultiWLPrior3;
  int nMultiWLAlloc, nmultiwl, nmultiwlcont1, nmultiwlcont2, nmultiwlcont3;
  int nMultiWLShortAlloc;  // rows of the fluorescence short-to-long map
  double** ppMultiWLLocExtinctionMat;
  int** ppMultiWLLocExtinctionMatFloShortToLongIndices;
  double* pMultiWLLocExtinctionInh;

  // Regularisation state of the hybrid distribution.
  double MCDalphascale, MCDtestsosq, MCDsosq0, MCDCurrentSOSQ, MCDalphaopt,
      MCDAdjustToVarianceRatio, MCDdegfree1, MCDdegfree2;

  // Visualised free species.
  bool VisualizationDataAllocated;
  bool VisualizeA, VisualizeB, VisualizeC, VisualizeAB, VisualizeABB, VisualizeABBB,
      VisualizeAABB, VisualizeAAB, VisualizeAA, VisualizeBB, VisualizeAAAA, VisualizeABC,
      VisualizeBA, VisualizeBAB, VisualizeAC, VisualizeCB, VisualizeBC, VisualizeBCB, VisualizeCA,
      VisualizeCAC, VisualizeBAC, VisualizeCAB, VisualizeSyringe;
  float** ppRVisualize;
  float** ppAVisualize;
  int nVisualizePoints;

  // Spectral changes and spectroscopy options.
  float* pSpectralChanges;     // [1..NMAXSpectralChanges]
  int* piFitSpectralChanges;   // [1..NMAXSpectralChanges]
  int SpecDataModel;
  bool bNoIsothermAveragingForSpectroscopy;
  bool bNormalizeSpectroscopyData;
  bool bAnisotropyIsothermAveraging;
  bool bXpWithQuenchFactors;
  bool bLocalAnisotropySpecies;
  float* LocalAnisotropySpecies;     // [1..NMAXSpectralChanges]
  int* pFitLocalAnisotropySpecies;   // [1..NMAXSpectralChanges]

  // Reacting-species table.
  bool XPbSedReactSpecVecsAllocated;
  double* XPSvecSpecies;
  double* XPDvecSpecies;
  double* XPMvecSpecies;
  double* XPExtivecSpecies;
  double* XPStoich1vecSpecies;
  double* XPStoich2vecSpecies;
  double* XPkonvecSpecies;
  double* XPkoffvecSpecies;
  double* XPKDvecspecies;
  double* XPKAvecspecies;
  double* XPSedReactIniConcsTot;
  double* XPTotalMassComponents;
  double** XPSpeciesContentOfComponents;
  double** XPkoffIntoSpeciesMat;
  double* XPSedReactIniMolarconcs;
  int XPMAXSEDREACT;
  int XPMAXSEDREACTCOMPONENTS;
  int XPNSEDREACTSPECIES, XPNSEDREACTCOMPONENTS;
  double XPSRSmallestSpecM, XPSRSmallestSpecS;
  int XPCurrentComponent;

  // Simulation scratch of the evaluation.
  float XPSimDiffcoeffMo, XPSimDiffcoeffDi, XPSimSedCoeffMo, XPSimSedCoeffDi,
      XPSimDiffcoeffMo148, XPSimDiffcoeffTe148, XPSimDiffcoeffOct148, XPSimSedCoeffMo148,
      XPSimSedCoeffTe148, XPSimSedCoeffOct148;
  double XPSimNonPartiS, XPSimNonPartiD, XPSimNonPartiBuoyantMass, XPSimNonPartiConc;
  double XPIncompLocSimSedcoeffA, XPIncompLocSimDiffcoeffA, XPIncompLocSimSedcoeffB,
      XPIncompLocSimDiffcoeffB, XPIncompLocSimSedcoeffC, XPIncompLocSimDiffcoeffC;
  int xpctmp, xprtmp;
  float** xpamatrix;   // [1..4][1..4]
  float** xpamatrix2;  // [1..4][1..4]
  float* xpbmatrix;    // [1..4]
  float* xpLammAvgs;   // [1..4]
  float** xptmpconcs;
  float* xpTIScanAvgs;
  float* xpRIavgs;
  bool xpGivenTIFunInitialized, xpGivenRIFunInitialized;
  int xpTriDiagError, xpDiscretizationError;

  // Monte Carlo noise and weighting options.
  bool bUseMonteCarloNoise;
  double MonteCarloNoise;
  bool bUseMonteCarloResiduals;
  bool bMultiplyWeightSqrtNxN1;
  double flocextraweightfact;

  // H/D exchange and missing components.
  bool bWithHDExchange;
  float HDExchangeDmolfract;
  bool bAllComponentCZero, bAllComponentDZero;

  // LEBS block (set only by the constructor).
  bool bLEBSNeedNew;
  bool bLEBSForceNew;
  float* pLEBS_RData;
  float*** pppLEBS_AData;
  int LEBS_NFILES;
  int LEBS_NDAT, LEBS_NSIMS;
  float LEBS_Omega;
  XLAPARAMETER* LEBS_pAllParams;
  float LEBS_maxCofS;

  // Local concentration correction and excluded points.
  bool bConcCorrectionLocalAllowed;
  bool bSomeIsothermDataPointsExcluded;
  int nNumberExcludedIsothermDataPoints;
  int* piListExcludedIsothermDataPoints;
  int* piMaskExcludedIsothermDataPoints;  // [1..NDAT[1]]: 1 = point counts
  // [1..NDAT[1]] of normalised spectroscopy data: 1 where no free signal was there to normalise
  // by; such a point stays out of the fit. Null when every point could be normalised.
  int* piPointsWithoutFreeSignal;

  // ITC linkage.
  float fBufferIonizationEnthalpy;      // kcal/mol
  float fBufferIonizationHeatCapacity;  // kcal/(mol K)
  float fpH;
  float fCosolventConc;
  float deltaHapplocal;  // kcal/mol
  int VarydeltaHapplocal;
  float nProtonslocal;
  float logKapplocal;
  float* pOriginalMolarRatioData;
  int nOriginalMolarRatioData;

  // DLS.
  double DLSCoherenceAreas;
  bool bFitDLSCoherenceAreas;
  bool bIsFieldACF;

  // ITC thermogram.
  int* piThermogramInjections;
  int** ppiThermogramInjectionLengths;
  float**** ppppfThermogramData;

 private:
  // Experiment-file steps.
  void AppendExtraConcLines(std::string& out);
  void AppendPairTable(std::string& out, const float* values, const int* fit,
                       const char* countLabel, const char* itemLabel);
  // Synthetic-data steps.
  void PrepareSyntheticRun(float noise);
  // Time order, common grid and model arrays of new synthetic scans, then their noise.
  bool ReadySyntheticGrid(float noise);
  // The model of a generated set; false (said, nothing to write) when a key stopped the run.
  bool EvaluateSynthetic(ZEZIWindow* pTWindow);
  void ShowSyntheticDeviation(ZEZIWindow* pTWindow, float noise);
  bool BuildSyntheticScans(int nscans, float dr, float rpm, const char* filename, bool equilibrium);
  bool FinishSyntheticScans(ZEZIWindow* pTWindow, float noise);
  // Export steps.
  enum class ExportValues { Fit, RawData, Residuals };
  void ExportWindow(int f, int* lo, int* hi) const;
  bool SaveScanWindows(const char* filename, ExportValues what, bool bconvtoabs);
  bool SaveWholeScans(const char* filename, bool aligned);
  bool SaveIntensityScans(int pass);
  // Scan loading steps.
  bool AllocateScanSlots(int nfiles);
  bool LoadOneScan(ZEZIWindow* pTWindow, int f, const char* path, const char* nameext);
  void MakeScanViews(int f);
  void SortTimeOrder();
  void AbandonLoad(int loaded);
  void SetupScanConcentrationsAndWindow();
  // The per-slot tables every loader allocates (xploadtables.cpp): local concentrations (the
  // default loading concentration), extra concentrations and molar ratios (zero), then the
  // fit-window tables.
  void AllocateLoadTables(int n);
  void AllocateLocalConcTables(int n);
  // Fit-limit and stretched fit-limit indices and boundary indices (1), the boundary's
  // visibility (0) and plateaus (0) of n slots.
  void AllocateFitWindowTables(int n);
 public:
  // Replaces the molar-ratio vector by one of n entries (at least the four every reader of
  // entry 1..4 may touch), each `value`; FreeMolarRatios releases it with its own bound.
  void ReplaceMolarRatios(int n, float value);
  void FreeMolarRatios();
 private:
  // Isotherm loading steps (xploadiso.cpp).
  void AllocateIsothermSlots(int nfiles);
  void StoreIsothermSlot(int f, IsothermFileData& d, const char* nameext);
  void CheckIsothermConfidenceLimits(int f, const std::string& list);
 public:
  // The abscissa concentrations of slot f (data points, or the smooth-curve grid): those of
  // the first component whose abscissa flag is set; null with none set.
  float* IsothermAbscissa(int f, bool pretty) const;
 private:
  // Views on the scan arrays and the two plots (xpviews.cpp).
  void DeleteScanViews(int f);
  void DeletePlots();
  void ApplyPlotSymbols();
  void ApplyPlotLabels();
  // The radius title and the bottom axis of the panel's plots for their current frames: the
  // plot at the bottom of the panel carries the x tick labels and, where there is room below,
  // the title. `dataAlone`: the data plot fills the panel (residuals hidden).
  void ApplyRadiusAxis(bool dataAlone);
  // Re-records the data plot's metafile, over its full range when asked.
  void RebuildDataMetaFile(bool fullrange);
  // Common-grid and window helpers.
  void SetGridWindowTotals();
  void SetGridScanCoverage();
  void LimitResidualCurves();
  void UpdateVisualizationAbscissae(bool stretched);
  float BoundaryRadius(int f, float s);
};

// ω²t (rad²/s) of a synthetic scan at `t` s and `rpm`, with a linear ramp of `accel` rpm/s when
// accel > 0: the rotor speed at the scan and the ramp time so far are returned. 0 for a speed or
// time of 0.
double SyntheticOmegaSquareT(double rpm, double t, double accel, double* speedAtScan,
                             double* rampTime);

// The points of a generated scan from the meniscus to the bottom in steps of `dr` (0 for a
// spacing below the least a scan file holds, kMinScanRadialStep).
int GeneratedScanPoints(float meniscus, float bottom, float dr);
// The most generated scans of that grid that load back: their own points and their common grid
// within CommonGridPointLimit.
int GeneratedScanLimit(float meniscus, float bottom, float dr);

// Largest number of points of the common radial grid of `nscans` scans: its arrays stay within
// a fixed memory bound (1 GiB), however many scans share it.
int CommonGridPointLimit(int nscans);
// The most scans whose common grid of `npoints` points stays within that bound (0: none).
int CommonGridScanLimit(int npoints);
// The points of the common grid from r1 to r2, or 0 when it would need `limit` points or more.
int CommonGridPoints(float r1, float r2, int limit);
