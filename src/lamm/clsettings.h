// The time-step and grid settings of the Lamm solver that no run can use.
#pragma once

#include <string>
#include <string_view>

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

// The predictor-corrector level of the reacting solver, as the Lamm settings dialog, the Lamm
// settings file and the configuration take it: a whole number from 1 to 3. Earlier versions
// took any whole level from 0 to 10 and ran 0 as 1 and 4 to 10 as 3; a file of theirs still
// loads, with the level that ran, and the load says so.
inline constexpr const char* kCLCorrectionLevelName = "correction level (1 to 3)";

// The level the solver runs for a level set: 1 at or below 1, 3 at or above 3.
constexpr int CLCorrectionLevelRun(int level) { return level <= 1 ? 1 : level >= 3 ? 3 : 2; }

struct CLCorrectionLevel {
  int level = 0;     // the level taken, 1 to 3; 0 when refused
  std::string said;  // why it is refused, or what an earlier file's level loads as; else ""
};
// Decides the level `text` holds, typed (fromFile false) or stored (fromFile true): 1, 2 and 3
// are taken; from a file an earlier level (0, or 4 to 10) is taken as the level that ran, with
// `said` naming it ("...; 3 is used"); anything else is refused, `said` naming the field.
CLCorrectionLevel CLTakeCorrectionLevel(std::string_view text, bool fromFile);
// Why a typed level is refused ("" when taken): the dialog's check of its field.
std::string CLCorrectionLevelFieldFault(const std::string& text);

// Max dc/c, the relative change a time step may make, as the configuration takes it: the
// Lamm and Global Parameters dialogs take a value from 0.001 to 100 (FieldQuantity::MaxDcc).
// The configuration stores it signed (below 0 for fixed steps of that length), and earlier
// versions wrote any value: a magnitude above 100 loads as 100 (it bounded no step then
// either), one above 0 below the least as the least (smaller steps only cost time), one of 0 or
// none as the default 1 (a run of it never advanced), each said.
inline constexpr const char* kCLMaxRelativeIncreaseName = "max dc/c";
struct CLMaxRelativeIncrease {
  double value = 1;  // the signed value taken
  std::string said;  // what a value out of range loads as; else ""
};
CLMaxRelativeIncrease CLTakeMaxRelativeIncrease(double stored);

// A grid size stored in a configuration, as the Lamm settings take it (FieldQuantity::
// GridSize, whole from 10 to 100000): rounded down, and one beyond the range loads as the
// nearest end, `said` naming the setting ("nGridSize: 0 must be a whole number from 10 to
// 100000; 10 is used"); 0 and below allocated nothing, 1e9 asked for tens of gigabytes.
struct CLStoredGridSize {
  int value = 0;     // the size taken
  std::string said;  // what a value out of range loads as; else ""
};
CLStoredGridSize CLTakeGridSize(double stored, const char* name);

// The points per sigma of the Lamm grid stored in a file (FieldQuantity::GridPointsPerS), as
// every door takes it: one beyond the range loads as the nearest end, `said` naming the setting
// ("fGridSizePPS: 100000 must be from 3 to 50000; 50000 is used"); one of 0 or below (as stored,
// in single precision) has no nearest density of points and is refused (`refused`, `said` why).
struct CLStoredPointsPerS {
  double value = 0;
  std::string said;
  bool refused = false;
};
CLStoredPointsPerS CLTakeGridPointsPerS(double stored, const char* name);
