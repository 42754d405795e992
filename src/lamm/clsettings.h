// The time-step and grid settings of the Lamm solver that no run can use.
#pragma once

class CLammIdeal;

// Return codes of CLammIdeal::CLRunSedimentation.
enum : int {
  kCLSolved = 0,
  kCLNoMemory = 1,
  kCLDiscretization = 2,
  kCLTriDiag = 3,
  kCLRefused = 4,    // settings or parameters refused, or steps that cannot reach the last scan
  kCLSlowRotor = 5,
  kCLNonidLoad = 6,
  kCLNonidRange = 7
};
// True for the codes whose run has said why with a box of its own, naming the value.
constexpr bool CLCodeSaidByRun(int code) {
  return code == kCLRefused || code == kCLSlowRotor || code == kCLNonidLoad;
}

// The most grid points per diffusion length a run takes: no grid holds more points than this
// in all, and far beyond it the grid counts would overflow.
constexpr float kCLMaxGridSizePPS = 100000.0f;

// A max dc/c that is not above 0 never advances the time steps; a density of grid points not
// above 0 or beyond kCLMaxGridSizePPS has no grid. Says which setting cannot be used (once, at
// the end of a fit) and returns the solver's refusal code; 0 when the settings can be used.
int CLRefuseSettings(const CLammIdeal& p);
