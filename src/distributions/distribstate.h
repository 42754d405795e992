// State of the size distributions that model selection and the parameter store use.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "distributions/kernelstate.h"  // bSimForDistribution

class CWINPlot;
class CScreenButton;
class ZEZIWindow;

// Which distribution or two-dimensional projection is shown (3 to 10: two-dimensional).
enum DISTRIBUTIONPLOTTYPE {
  MASS_DISTRIB = 0,
  S_DISTRIB = 1,
  D_DISTRIB = 2,
  M_FF_2dDISTRIBUTION = 3,
  S_FF_2dDISTRIBUTION = 4,
  S_D_2dDISTRIBUTION = 5,
  s_M_2dDISTRIBUTION = 6,
  Rh_FF_2dDISTRIBUTION = 7,
  M_Rh_2dDISTRIBUTION = 8,
  Rh_M_2dDISTRIBUTION = 9,
  S_Rh_2dDISTRIBUTION = 10,
  S_DISTRIBUTION = S_DISTRIB
};
extern DISTRIBUTIONPLOTTYPE DistributionPlotType;

extern bool bUseGridFromFile;     // the 2-D grid is read from GRIDFILE2D
extern CWINPlot* pMCDPlot;        // the hybrid-distribution plot, or null

// Settings of the continuous c(s) and the two-dimensional distributions that the "Global
// Parameters" dialog edits.
extern int nDistribSpecies;             // c(s) resolution, 100
extern float Smin, Smax;                // c(s) range (S), 1 and 10
extern float PriorFrictionalRatio;      // f/f0 of every c(s) species, 1.2
extern int iFitPriorFrictionalRatio;    // f/f0 floated, 0
extern float AcceptedVarianceRatio;     // confidence level P (F-ratio above 1), 0.9
// Two-dimensional grids: focus (fine) and coarse ranges of s, f/f0, Rh and M.
extern float Smin2dfocus, Smax2dfocus, Sinc2dfocus, SminCoarse2d, SmaxCoarse2d, SincCoarse2d;
extern float ff0min2dfocus, ff0max2dfocus, ff0inc2dfocus, ff0minCoarse2d, ff0maxCoarse2d,
    ff0incCoarse2d;
extern float Rmin2dfocus, Rmax2dfocus, Rinc2dfocus, RminCoarse2d, RmaxCoarse2d, RincCoarse2d;
extern float Mmin2dfocus, Mmax2dfocus, Minc2dfocus, MminCoarse2d, MmaxCoarse2d;
extern float MngridCoarse2d;            // number of coarse M nodes, 10
extern bool bUse2grids2d;               // coarse grid plus focus, true
extern bool bExportNormalEquations;     // normal equations exchanged with an outside solver, true
// The regularisation the last shown solve of a continuous global distribution applied, as a
// line of the result text ("" when no distribution of the current mode was solved).
const char* GlobalDistRegularizationNote();
void ForgetGlobalDistRegularizationNote();

// The most nodes a distribution may have: the c(s) resolution, the nodes of a two-dimensional
// grid and of each of its axes. A run's work space holds several n × n matrices of doubles per
// run and per experiment (about 4 GB at this size with one experiment); a run also checks that
// the memory it needs is there.
constexpr int kMaxDistributionNodes = 10000;
// Why a value read or typed for a node count cannot be taken ("" when it can): its whole part
// must lie from `least` to kMaxDistributionNodes.
std::string DistributionCountFault(double v, int least);
// Why a value read or typed for a grid step cannot be taken ("" when it can): above 0, finite.
std::string DistributionStepFault(double v);
// Where each two-dimensional grid setting was last read from a parameter file ("FILE, line N"),
// so that a refusal of the value can name the line it came from. A setting no longer holding
// the value read has no source.
void NoteGridSettingSource(const float* setting, const std::string& where);
void ForgetGridSettingSources();
std::string GridSettingSource(const float* setting);
// The settings of one axis of a two-dimensional grid: the focus range and step, and the coarse
// range and step (for the M axis the number of coarse nodes in place of the step).
struct GridAxisSettings {
  double min = 0, max = 0, inc = 0, minCoarse = 0, maxCoarse = 0, incCoarse = 0;
};
// The current settings of the selected two-dimensional mode's first axis (s or M) and second
// axis (f/f0 or Rh).
GridAxisSettings TwoDAxisSettings(bool second);
// Why the grid of the selected two-dimensional mode cannot be made from these settings, naming
// the setting at fault as the dialog labels it ("" when it can be made; then *nodes, when
// given, receives its number of nodes). twoGrids: the coarse grid with the focus region.
std::string TwoDGridFault(const GridAxisSettings& x, const GridAxisSettings& y, bool twoGrids,
                          long long* nodes = nullptr);

// Deletes the hybrid-distribution plot; pMCDPlot becomes null.
void CleanUpMCDPlot();
// The toggle button of the hybrid-distribution plot ("disc. g*(s,tmax)" / "no g*"), or null.
extern CScreenButton* pTestButton;
// What the test button does after a click has toggled and redrawn it.
void TestButtonAction(ZEZIWindow* pTWindow);
// Discards the current distribution curves so the plot is rebuilt for DistributionPlotType.
void Change2dPlot();
// Whether the distribution plot shown is a two-dimensional colour plot (not a c(s) curve).
bool TwoDDistributionPlotShown();
// Settings of the hybrid continuous/discrete distribution model that the fitting engine floats.
constexpr int MAXMIXCONTIDISC = 10;  // discrete-species slots
extern float MCDglobM[MAXMIXCONTIDISC + 1];        // [1..10] molar mass of discrete species j
extern float MCDglobS[MAXMIXCONTIDISC + 1];        // [1..10] s20,w (S) of discrete species j
extern int MCDSpecExistArray[MAXMIXCONTIDISC + 1]; // 1 = slot j is a species of the model
// The slot of each discrete species the model has: slotOf[r] for its r-th (1..), 0 past the last.
void MCDActiveDiscreteSlots(int (&slotOf)[MAXMIXCONTIDISC + 1]);
extern int MCDfitM[MAXMIXCONTIDISC + 1];           // 1 = its molar mass floats
extern int MCDfitS[MAXMIXCONTIDISC + 1];           // 1 = its s floats
extern int nMCDspecies1, nMCDspecies2, nMCDspecies3;  // grid points of segments 1-3; 0 = off
extern float MCDff01, MCDff02, MCDff03;               // frictional ratio of each segment
extern bool MCDfitff01, MCDfitff02, MCDfitff03;       // the segment's ratio floats
// Length of the hybrid model's list of basis species and how many of them are discrete
// (set by MakeGlobalMCDLists).
extern int nMCDlist, MCDnactivedisc;

// (Re)initialises the lists of the hybrid continuous/discrete distribution model.
void InitializeGlobMixContiDiscArrays();
// Creates the hybrid-distribution plot.
void InitializeMCDPlot();

// The sedimentation coefficients of the first continuous segment [1..nMCDspecies1] (null: none).
extern float* MCDcont1S;
// Those of the second and third segments [1..nMCDspecies2], [1..nMCDspecies3] (null: none).
extern float* MCDcont2S;
extern float* MCDcont3S;
// Set while the synthetic-data generator evaluates a continuous distribution.
extern bool bGenerateContiSed;
// For every active experiment slot j: the signal of its hybrid distribution between smin and
// smax, the signal-weighted average s over that range (0 for no signal) and a new name of 256
// characters (the caller frees it with delete[]). Arrays are indexed by slot.
void MCDContiIntegration(float smin, float smax, float* pintegral, float* pweightaverage, char** ppnames);
// The remaining settings of the hybrid model that parameter files carry.
extern float MCDsmin1, MCDsmin2, MCDsmin3;    // s-range of each continuous segment (S)
extern float MCDsmax1, MCDsmax2, MCDsmax3;
extern bool MCDlinlog1, MCDlinlog2, MCDlinlog3;  // true: grid equally spaced in s, else in ln s
// The molar masses and s values [1..MCDnactivedisc] of the active discrete species of the
// hybrid model (null: none).
extern float* MCDactivesdiscM;
extern float* MCDactivesdiscS;
extern bool MCDWithTikhReg;   // regularise the continuous segments
extern float MCDWPval;        // confidence level P of the regularisation (above 1: the ratio)
extern bool MCDbNormalize;   // segment amplitudes converted to densities per S after a run
extern bool bMCDlinkM, bMCDlinkS;  // discrete species masses / s-values linked
extern int nMCDlinkMBase, nMCDlinkMfrom, nMCDlinkMto, nMCDlinkSBase, nMCDlinkSfrom, nMCDlinkSto;
extern bool bMCDfloatSpec1;

// Top of the distribution plot's frame in logical units (the panel below the data plots).
constexpr int CONTINFRAMETOP = 630;
// The s-range the distribution plot shows: set to smin..smax, or back to the full range.
void SetMCDDistRange(float smin, float smax);
void SetMCDFullRange();
// The full s-range of the list, unless a range was set since the plot was made: a run after a
// model switch shows its distribution although the dialog that sets the range was not opened.
void SetMCDFullRangeIfUnset();
// The molar masses of the continuous segments [1..nMCDspecies1/2/3] (null: none).
extern float* MCDcont1M;
extern float* MCDcont2M;
extern float* MCDcont3M;
// The priors of the continuous segments: in use, and their values over the segment's s values
// [1..nMCDspecies1/2/3] (null: none).
extern bool bWithPriorProb1, bWithPriorProb2, bWithPriorProb3;
extern double* PriorProb1P;
extern double* PriorProb2P;
extern double* PriorProb3P;
// The priors of segment k (first digit) for signal w (second digit) of the multi-signal models
// [1..nMCDspeciesk] (null: none).
extern double *MapPriorProbMWLSeg11P, *MapPriorProbMWLSeg12P, *MapPriorProbMWLSeg13P;
extern double *MapPriorProbMWLSeg21P, *MapPriorProbMWLSeg22P, *MapPriorProbMWLSeg23P;
extern double *MapPriorProbMWLSeg31P, *MapPriorProbMWLSeg32P, *MapPriorProbMWLSeg33P;
// The continuous distribution held: s, D, M, f/f0, Rh and the distribution [1..nDistribSpecies].
extern bool bDistributionDataAllocated;
extern float *pSArray, *pDArray, *pMArray, *pFF0Array, *pRhArray, *pDistributionArray;
// The number of nodes the table held has (0: no table). nDistribSpecies is the setting the next
// run makes its table with; a value typed since the last run does not change the table held.
int DistributionTableLength();
// Makes the table held n nodes long, zeroed and with its plot, where it is not that long already
// (n 0: no table): a distribution kept by value is written back into it. False when a table of n
// nodes cannot be allocated (said).
bool ResizeDistributionTable(int n);
// Blocks of memory [at, at + bytes) that together hold a solution.
using SolutionRegions = std::vector<std::pair<void*, std::size_t>>;
// The distribution solved last, outside the experiments (their own parts are in their fit
// state): the table of the continuous, discrete or two-dimensional distribution with its grid
// sizes and the hybrid model's list; appended to r in a fixed order, every block in its place
// (null with 0 bytes where nothing is held), so that a keeper that made the table its kept length
// again (ResizeDistributionTable) writes each block back into its own. The regularisation note
// of the result text goes with them (GlobalDistRegularizationNote,
// SetGlobalDistRegularizationNote).
void AddDistributionSolutionRegions(SolutionRegions& r);
// The last run's work space: the global distribution and the experiments' amplitudes it solved
// (Recalculate Internal and the import start from them), in their places as above. No part of
// what the analysis shows.
void AddDistributionWorkRegions(SolutionRegions& r);
// The hybrid model's list of species as the last evaluation made it from the parameters (s, D
// and M of each, which a floated f/f0 or M moves): appended by AddDistributionSolutionRegions.
void AddHybridListRegions(SolutionRegions& r);
void SetGlobalDistRegularizationNote(const std::string& note);
