// Switches of the isotherm models read by other subsystems, and the scope guard that raises one
// of them for the duration of a calculation.
#pragma once

// Mode flags of the isotherm drivers: false at rest, raised by their owner around one driver
// call. A-invisible: the sw-type isotherms average over the species that carry B (or C) by
// molar concentration. Complex-only: the total signal is that of the complexes. Partial
// population: data set f holds the population of species f.
extern bool SimSwAInvisible;        // false
extern bool SimComplexOnlyVisible;  // false
extern bool bPartialPop;            // false

// The reaction-boundary isotherms use the effective particle theory while set (true from
// start-up; nothing changes it), else the numerical Gilbert-Jenkins construction.
extern bool bPseudoParticleIsotherm;  // true
// Gilbert-Jenkins path files: written while raised (data points of one data set under
// bIntermediateSpeciesOutput), numbered by the data point being evaluated.
extern bool bGilbertOutputToDisk;  // false
extern int GilbertFilenameCount;   // 0

// Sets a bool for the lifetime of the guard and puts back what it held before, also when the
// command is abandoned by an exception.
class IsoFlagGuard {
 public:
  IsoFlagGuard(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
  ~IsoFlagGuard() { flag_ = saved_; }
  IsoFlagGuard(const IsoFlagGuard&) = delete;
  IsoFlagGuard& operator=(const IsoFlagGuard&) = delete;

 private:
  bool& flag_;
  bool saved_;
};
