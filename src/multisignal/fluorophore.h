// Fluorophores of the fluorescence-detected analysis, as the Lamm solver reads them: the
// per-wavelength photophysics (switching on with a rate towards a steady level, resets with
// recovery levels), the laser burn and the initial burn; and the set of all fluorophores with
// the optics settings shared by them.
#pragma once

class CFluorophore {
 public:
  CFluorophore();
  ~CFluorophore();
  CFluorophore(const CFluorophore&) = delete;
  CFluorophore& operator=(const CFluorophore&) = delete;

  // (Re)allocates the per-wavelength and per-reset arrays (1-based), zero-filled.
  void SetSize(int nwavelengths, int nresettimes);
  void SetInitialBurnSize(int n);
  // Copies every parameter and array into target, resizing it.
  void CopyFloTo(CFluorophore* target) const;

  // Relative signal level at `time` (s) for wavelength w (1-based); see the solver's optics.
  double GetRelativeTemporalSignalLevel(int wavelength, double time) const;
  bool GetRelativeTemporalSignalLevelRefined(int wavelength, double time, int nrads,
                                             float* radiusvec, double* photophysvec,
                                             double omomS) const;
  double GetRelativeTemporalSignalLevelRefined(int wavelength, double time, double radius,
                                               double omomS) const;

  int nWavelengths = 0;
  float* pRateConstantsOn = nullptr;       // [1..nWavelengths], per hour
  float* pInfTimeSteadyStateOn = nullptr;  // [1..nWavelengths], long-time relative level
  bool bSwitching = false;
  int nResetTimes = 0;
  float* pResetTimes = nullptr;            // [1..nResetTimes], s
  float** ppRecoveryLevels = nullptr;      // [wavelength][reset]
  bool bBurning = false;
  bool bWithBurnReset = false;
  double BurnStartTime = 0, BurnEndTime = 0, BurnResetTime = 0;  // s
  double BurnBeamWidth = 0, BurnRate = 0, BurnCenterRadius = 0, BurnZone = 0, BurnAsym = 1;
  double BurnDepth = 0, BurnCenterRadius2 = 0, BurnZone2 = 0, BurnRate2Fract = 0;
  bool bWithInitialBurn = false;
  int nInitialBurn = 0;
  double* pInitialBurnFact = nullptr;  // [1..nInitialBurn], bleached fraction
  double* pInitialBurnRad = nullptr;   // [1..nInitialBurn], cm

 private:
  void Release();
  // Decay time and start level after the last reset before `time`.
  void ResetState(int wavelength, double time, double* tau, double* start) const;
};

class CAllFluorophores {
 public:
  CAllFluorophores() = default;
  ~CAllFluorophores();
  CAllFluorophores(const CAllFluorophores&) = delete;
  CAllFluorophores& operator=(const CAllFluorophores&) = delete;
  // Allocates n fluorophores, addressed pFLO[1..n].
  void SetNumber(int n);
  // Resizes to nflo fluorophores when nflo > 0 and differs from the current number.
  void Allocate(int nflo);
  // The number of active fluorophores.
  int GetNFLOs();
  // The values of the whole fluorophore model as parameter files keep them. With *pnpars == 0
  // only counts (sets *pnpars, returns null); with *pnpars == n returns a 1-based vector of n
  // values (free_vector(v, 1, n)) and, when ppnames is given, their names in ppnames[1..nnames].
  float* CreateListofTotalNumberOfParametersToBeSaved(int* pnpars, char** ppnames, int nnames,
                                                      int namelength);
  // Rebuilds the model from such a list (entry 1 the number of fluorophores); nlist is the
  // list's capacity, nfound the number of values the file supplied.
  void RestoreListofTotalNumberOfParametersToBeSaved(const float* list, int nlist, int nfound);

  int nFlo = 0;
  CFluorophore* pFLO = nullptr;  // pFLO[1..nFlo]; element 0 unused
  float LaserPowerTimeDrift = 0;  // relative per hour
  float RadialSigMagDrift = 1;    // signal factor per cm from the meniscus
  float LaserConeDiameter = 0;    // cm
  float ConvolutionRadius = 0;    // cm
  float FloMagConvolLevel = 2;    // window in widths
  bool bFitLaserPowerTimeDrift = false, bFitRadialSigMagDrift = false, bFitLaserConeDiameter = false;

  // The floated parameters of the set as the fitting engine sees them: their number, the
  // set's own 1-based list of current values (valid until the next call), and writing values back.
  int CountAdjustableParameters();
  float* MakeListOfAdjustableParameters(int* npars);
  bool ApplyListOfAdjustableParameters(const float* values, int n);
  // Every fit flag of the set as a 1-based list owned by the set (nonzero = set), and setting
  // the flags from such a list; a list of another length is refused with a message.
  int* CreateListOfPotentialVariables(int* n);
  bool ApplyListOfVariation(const int* flags, int n);

 private:
  CFluorophore* block_ = nullptr;
  float values_[4] = {};
  int flags_[4] = {};
};
