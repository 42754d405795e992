// Prior lists of the size distributions: twelve lists of up to ten peaks (position and 1/e
// half-width in S, amplitude), three for the single-signal hybrid model's segments and nine
// for the multi-signal segments by spectrum, the priors built from them and the prior file.
#pragma once

#include <string>

constexpr int MAXPRIORPEAKS = 10;
constexpr int NPRIORLISTS = 12;
// The top of the amplitude column's guide "1 - 1000": the prior is 1 away from the peaks.
constexpr double kPriorPeakAmplitudeGuide = 1000;

// The three arrays [1..10] of list k (1..12) and its switch. An unset peak holds position 0,
// width -1 and amplitude 0.
struct PriorPeakList {
  double* s;
  double* width;
  double* amplitude;
  bool* on;
};
PriorPeakList PriorList(int k);
// Whether list k holds a set peak (width 0 or more): a prior file's switches are made from this,
// and a switch of a list without one has no prior to apply (the same prior everywhere).
bool PriorListHoldsPeak(int k);
// Clears the switch of every list from..to that holds no peak: a prior whose peak dialog was
// answered with none is no prior, as a saved configuration (which keeps the peaks) reopens it.
void DropPriorSwitchesWithoutPeaks(int from, int to);

extern double MaxEntPriorAssembleSList1[], MaxEntPriorAssembleFWHList1[],
    MaxEntPriorAssembleAmplitudeList1[];
extern double MaxEntPriorAssembleSList2[], MaxEntPriorAssembleFWHList2[],
    MaxEntPriorAssembleAmplitudeList2[];
extern double MaxEntPriorAssembleSList3[], MaxEntPriorAssembleFWHList3[],
    MaxEntPriorAssembleAmplitudeList3[];
extern bool bWithPriorProbMWLSeg11, bWithPriorProbMWLSeg12, bWithPriorProbMWLSeg13;
extern bool bWithPriorProbMWLSeg21, bWithPriorProbMWLSeg22, bWithPriorProbMWLSeg23;
extern bool bWithPriorProbMWLSeg31, bWithPriorProbMWLSeg32, bWithPriorProbMWLSeg33;
extern bool bMapWithPriorProbMWLSeg11, bMapWithPriorProbMWLSeg12, bMapWithPriorProbMWLSeg13;
extern bool bMapWithPriorProbMWLSeg21, bMapWithPriorProbMWLSeg22, bMapWithPriorProbMWLSeg23;
extern bool bMapWithPriorProbMWLSeg31, bMapWithPriorProbMWLSeg32, bMapWithPriorProbMWLSeg33;

// The peaks of the switched-on lists whose amplitude lies above the column's guide, as
// "peak #2 amplitude 1e+30" lines (list k > 1 adds " (list k)"); empty when there are none.
// Such a peak leaves a regularisation little to weigh around it, which a box then says.
std::string PriorPeaksAboveGuide();

// Allocates the prior lists at start-up: every peak unset, every switch off.
void IniMaxEntPriorLists();
// Writes the twelve lists to `path` (written to a temporary name and renamed into place);
// false, after a message, when it cannot be written.
bool WritePriorToFile(const char* path);
// Reads a prior file written by WritePriorToFile (exactly 120 lines of three numbers); with
// `bswitchon` the lists of the current mode that hold a peak of width >= 0 are switched on,
// also after a failed read. False ("could not load prior file") when nothing was read.
bool ReadPriorFromFile(const char* path, bool bswitchon);
// The text WritePriorToFile writes.
std::string PriorFileText();

// The inputs of the two-point rule's centroid objective: four consecutive grid positions, the
// mean height and the wanted peak position.
struct TwoPointContext {
  double s0, s1, s2, s3, cavg, sw;
};
// Centroid of the piecewise-linear profile 0, cavg+delta, cavg-delta, 0 minus the position sw.
double TwoPointIntegrateFun(const TwoPointContext& c, double delta);

// The nine multi-signal priors from lists 4-12, and one list into one array.
void MWLMakePriorProb();
void MWLMakePriorProbToArrays(double* Slist, double* Fwhlist, double* Amplist, float* sarray,
                              int nsp, double* Prior);
// Points the multi-signal prior map of segment k, slot j at the segment's prior of the
// spectrum that entry j of the segment's signal order names (orders [1..3]; null: segment
// left alone).
void MWLMapPrior(const int* cont1indx, const int* cont2indx, const int* cont3indx);
// The same with the signal orders of the multi-signal analyses' segments.
void MWLMapPrior();
// The mapped prior of segment s and signal rank r (1..3 each) of the multi-signal models
// (`MapPriorProbMWLSeg11P` ...), and whether it is used (`bMapWithPriorProbMWLSeg11` ...).
double*& MWLMappedPrior(int s, int r);
bool& MWLMappedPriorOn(int s, int r);
