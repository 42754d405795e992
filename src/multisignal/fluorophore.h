// Fluorophores of the fluorescence-detected analysis: the per-signal photophysics (brightness,
// first-order approach to a steady level, resets with recovery levels), the laser burn and the
// initial burn of one fluorophore; and the set of all fluorophores with the optics settings they
// share, its change tracking for the Lamm solutions, the lists through which the optimiser floats
// its parameters and the flat list the parameter files keep.
//
// Arrays are 1-based (kit/nrutil.h allocators; flag arrays are bool[n + 1]).
#pragma once

#include <string>
#include <vector>

#include "kit/physdomain.h"

class CFluorophore {
 public:
  CFluorophore();
  ~CFluorophore();
  CFluorophore(const CFluorophore&) = delete;
  CFluorophore& operator=(const CFluorophore&) = delete;

  // Remakes the per-signal and per-reset arrays with their defaults (coefficient 1, rate 0,
  // steady level 1, recovery levels 1, recovery flags off).
  void SetSize(int nwavelengths, int nresettimes);
  void SetInitialBurnSize(int n);
  // Copies every value, flag and array into target (which takes this one's sizes).
  void CopyFloTo(CFluorophore* target) const;
  // Whether the Lamm solutions made with other would equal those made with this one.
  bool AreLammSimParamsSameAs(const CFluorophore* other) const;

  // Normalises the tie range and sets tied recovery levels from the one before.
  void StraightenOutRecoveryLevels();
  int CountAdjustableParameters();
  // The floated values into values[1..]; with no list only counts. 0 (with a message) when
  // nmax is too small.
  int CreateListOfAdjustableParameters(int nmax, float* values);
  bool ApplyListOfAdjustableParameters(const float* values, int n);
  // The fit flags of every fittable value (floated or not), in list order; and setting them.
  void AppendPotentialVariables(std::vector<int>& flags);
  int CountPotentialVariables();
  void ApplyPotentialVariables(const int* flags);

  void LoadResetTimes(int n, const float* times);
  void ClearResetTimes();  // no resets, no recovery levels
  void ExpandWavelengths(int n);
  void LoadRecoveryLevels(int wavelength, int reset, float level);

  // Relative signal level at `time` (s) for wavelength w (1-based): from the start level (1, or
  // the recovery level after the last reset passed) towards the steady level with the rate per
  // hour; never below 0.
  double GetRelativeTemporalSignalLevel(int wavelength, double time) const;
  bool GetRelativeTemporalSignalLevelRefined(int wavelength, double time, int nrads,
                                             float* radiusvec, double* photophysvec,
                                             double omomS) const;
  double GetRelativeTemporalSignalLevelRefined(int wavelength, double time, double radius,
                                               double omomS) const;

  int nWavelengths = 0;
  float* pSpecificSignalCoeffs = nullptr;  // [1..nWavelengths], brightness
  float* pRateConstantsOn = nullptr;       // [1..nWavelengths], per hour
  bool bFitRateConstants = false;
  float* pInfTimeSteadyStateOn = nullptr;  // [1..nWavelengths], long-time relative level
  bool bFitSteadyStateLevels = false;
  bool bSwitching = false;
  int nResetTimes = 0;
  float* pResetTimes = nullptr;            // [1..nResetTimes], s
  float** ppRecoveryLevels = nullptr;      // [wavelength][reset]
  bool* pbFitRecoveryLevels = nullptr;     // [1..nResetTimes]
  bool bRecoveryAllSame = false;
  int AllSameFrom = 0, AllSameTo = 0;
  bool bRecoveryExponential = false;
  bool bBurning = false;
  bool bWithBurnReset = false;
  double BurnStartTime = 0, BurnEndTime = 0, BurnResetTime = -1.0;  // s
  double BurnBeamWidth = 0.01;
  double BurnRate = 5.0;
  bool bFitBurnRate = false;
  double BurnCenterRadius = 6.49;
  bool bFitBurnCenterRadius = false;
  double BurnZone = 0.1;
  bool bFitBurnZone = false;
  double BurnAsym = 1.0;
  bool bFitBurnAsym = false;
  double BurnDepth = 0.4;
  double BurnCenterRadius2 = 6.49;
  bool bFitBurnCenterRadius2 = false;
  double BurnZone2 = 0.4;
  bool bFitBurnZone2 = false;
  double BurnRate2Fract = 0;
  bool bFitBurnRate2Fract = false;
  bool bWithInitialBurn = false;
  int nInitialBurn = 0;
  double* pInitialBurnFact = nullptr;  // [1..nInitialBurn], remaining fraction
  double* pInitialBurnRad = nullptr;   // [1..nInitialBurn], cm
  int nMAXSTATICFLOATPARAMS = 9;

 private:
  void Release();
  void ReleaseResets();
  void ResetState(int wavelength, double time, double* tau, double* start) const;
};

class CAllFluorophores {
 public:
  CAllFluorophores() = default;
  ~CAllFluorophores();
  CAllFluorophores(const CAllFluorophores&) = delete;
  CAllFluorophores& operator=(const CAllFluorophores&) = delete;

  // Resizes to n fluorophores, keeping the first ones with their active flags; nothing for
  // n <= 0 or the current count. Every fluorophore then counts as changed.
  void Allocate(int n);
  // The common reset times, loaded into every fluorophore.
  void SetResetTimes(int n, const float* times);
  void StraightenOutRecoveryLevels();
  // Counts the active fluorophores and fills both active maps.
  int GetNFLOs();
  // Two active non-switching fluorophores with equal rates and steady levels of one sign.
  bool AreFluorophoresLinearDependent();
  // The first such pair in words, naming the fields the user tells them apart by; empty if none.
  std::string DependentFluorophoresInWords() const;
  // Whether fluorophore i (its number) differs from the copy its Lamm solutions were made with
  // (the set's optics values included); and remembering it after they were made.
  bool DidFluorophoreParameterChange(int i);
  void RememberSimulatedFlurophoreParameters(int i);
  // Condition number of the weighted Gram matrix of the active fluorophores' signal courses at
  // the given times (1-based); 0 without fluorophores or when the smallest eigenvalue is not
  // positive, 1 for one. The optional outputs get the descending eigenvalues [1..n], the courses
  // [1..n][1..ntimes] and the Gram matrix [1..n][1..n].
  float CalculateConditionNumber(int ntimes, const float* times, const float* weights,
                                 float* eigenvalues, float** signals, float** gram);

  // The floated parameters of the active fluorophores, then the floated optics values: their
  // number, the set's own 1-based list of current values, and writing values back.
  int CountAdjustableParameters();
  float* MakeListOfAdjustableParameters(int* npars);
  bool ApplyListOfAdjustableParameters(const float* values, int n);
  // The quantity of entry k of that list: the laser power drift is signed, every other entry
  // 0 or more.
  PhysDomain AdjustableParameterDomain(int k);
  // Every fit flag of the active fluorophores and the optics as a 1-based list owned by the
  // set (nonzero = set), and setting the flags from such a list.
  int* CreateListOfPotentialVariables(int* n);
  bool ApplyListOfVariation(const int* flags, int n);

  // The whole model as parameter files keep it. With *count <= 0 only counts (sets *count,
  // returns null); else returns a new 1-based list of *count values (free_vector(v, 1, *count))
  // and, when names is given, the item names in names[1..nnames].
  float* CreateListofTotalNumberOfParametersToBeSaved(int* count, char** names, int nnames,
                                                      int namelength);
  // Rebuilds the model from such a list (nlist its capacity, nfound the values the file held).
  // False, with the model unchanged, when a count in the list is out of range or the list ends
  // before its own counts say.
  bool RestoreListofTotalNumberOfParametersToBeSaved(const float* list, int nlist, int nfound);

  int nFLO = 0;
  CFluorophore* pFLO = nullptr;     // [1..nFLO]; element 0 a placeholder
  CFluorophore* pFLOREF = nullptr;  // as at the last Lamm solutions
  bool* IsActive = nullptr;         // [0..nFLO]
  int* ActiveToAbsoluteIndex = nullptr;  // [1..nActive]
  // The absolute index of the w-th active fluorophore (w itself before the map is made).
  int AbsoluteIndexOfActive(int w) const {
    return ActiveToAbsoluteIndex && w >= 1 && w <= nActive ? ActiveToAbsoluteIndex[w] : w;
  }
  int nActive = 0;
  int* AbsoluteToActiveIndex = nullptr;  // [1..nFLO], 0 when inactive
  float* pResetTimes = nullptr;          // [1..nresettimes]
  int nresettimes = 0;
  float* MasterListOfAdjustableParameters = nullptr;
  int nSizeMasterList = 0;
  int* MasterListofPotentialVariables = nullptr;
  int nSizeMasterListVars = 0;
  bool bFitLaserPowerTimeDrift = false;
  float LaserPowerTimeDrift = 0;  // relative per hour
  bool bFitRadialSigMagDrift = false;
  float RadialSigMagDrift = 1.0f;    // 1 = no radial gradient
  bool bFitLaserConeDiameter = false;
  float LaserConeDiameter = 0.12f;   // cm
  float ConvolutionRadius = 0.02f;   // cm
  float FloMagConvolLevel = 2.0f;    // window in widths

  static constexpr int kMaxFluorophores = 100;
  static constexpr int kListCapacity = 10000;

 private:
  struct OpticsRef {
    float drift = 0, gradient = 1, cone = 0, convolution = 0, level = 0;
    bool valid = false;
  };
  void FreeArrays();
  bool RestoreFrom(const float* list, int nlist, int nfound);
  OpticsRef CurrentOptics() const;
  std::vector<float> master_;
  std::vector<int> flags_;
  std::vector<OpticsRef> refOptics_;  // [0..nFLO]
  int nActiveMap_ = 0;                // length of ActiveToAbsoluteIndex
};
