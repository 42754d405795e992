// The Lamm-solver settings: their defaults, the dialog that edits them (template 880) and the
// preferences file "talvornlammparams.ini" (37 numbers, one a line; lines 1 to 34 used).
#include "parameters/lammsettings.h"

#include <climits>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "kit/filenumbers.h"
#include "experiments/xpcollection.h"
#include "fitting/fitstate.h"
#include "kit/numberfields.h"
#include "kit/winutil.h"
#include "lamm/clsettings.h"
#include "legacysolvers/simalloc.h"
#include "legacysolvers/simsettings.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui.h"
#include "resources/lammtemplate.h"
#include "shell/paths.h"
#include "shell/zeziwindow.h"

float SCHANGEMETHOD = 5.0f;
float SCHANGEMETHODOPT = 60.0f;
bool bSettingsMayShutOffBackDiffusion = true;
double SettingsBackDiffusionLimit = 0.001;
bool bAutoDynamicGridSize = true;
int nDefaultGridSize = 1000;
float fGridSizePPS = 5.0f;
int nGridSizeUpperLimit = 2000;
int nGridSizeLowerLimit = 75;

std::string NoGridSizeServes() {
  char text[96];
  std::snprintf(text, sizeof text, "more than any grid size takes: set fewer points per sigma than %g",
                static_cast<double>(fGridSizePPS));
  return text;
}
bool bRampOmega = true;
bool bClaverieCN = false;
bool bMovingGrid = true;
bool bFixedDt = false;
bool bAutoGridSed = true;
double GridSedCoeff = 0.0;

bool GridSedFollowsSpecies() { return bAutoGridSed || GridSedCoeff != 0; }

std::string TakeGridSedSetting() {
  if (bAutoGridSed || GridSedCoeff == 0) return std::string();
  char said[400];
  std::snprintf(said, sizeof said,
                "s of the grid (automatic s_grid off): %g S is not held. The moving hat runs each species at its "
                "own s, as \"automatic s_grid\" does (a grid held away from a species' s moved its answer by up to "
                "2 %%): \"automatic s_grid\" is checked again.",
                GridSedCoeff);
  bAutoGridSed = true;
  return said;
}
double UserRelativeIncrease = 1.0;
double MaxRelativeIncrease = 1.0;
double MinRelativeIncrease = 0.1;
double DesiredRelativeIncrease = 0.5;
bool bOptimizeClaverieGrid = true;
bool bExperimentalInitial = false;
bool bWithLowLimCutOffIfPossible = true;
double RELCUTOFFLIM = 1e-6;
bool bCorrectAbsorbanceTimeRes = false;
bool bCorrectAbsorbanceRadialRes = false;
float fAbsorbanceScanVelocity = 2.43f;
float fAbsorbanceScanRadialResolution = 0.008f;
double SRMAXSED = 0.5;
double SRMAXREACT = 0.5;
bool SRLIMITRANGE = false;
int SRCORRLEVEL = 1;
bool SRTESTING = false;
bool bIntermediateSpeciesOutput = false;
bool bNewSedReactSimulation = true;
bool bSRFixedDt = false;
double TimestepAdjustFactor = 2.0;
int nGridSize = 500;
int oldgridsize = 500;
double AdjustMixLinFactor = 1.0, EquilibriumCond = 1e-6;
float depletionratio = 1e-4f;
bool bShutOffBackDiffusion = false;
int TESTRUN = 0;
double MINTESTCONFACT = 0.0, SRMINDT = 0.0, SRDTMIN = 0.0, MINDIFFSEDLIMIT = 0.0;

void SetMaxDcc(double v) {
  UserRelativeIncrease = MaxRelativeIncrease = v;
  MinRelativeIncrease = 0.05 * v;
  DesiredRelativeIncrease = 0.2 * v;
}

LammTransferStruct::LammTransferStruct() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

namespace {

// The values of the preferences file, lines 1 to 34 (35 to 37 are written as 0).
std::vector<float> PreferenceValues() {
  auto f = [](bool b) { return b ? 1.0f : 0.0f; };
  return {SCHANGEMETHOD,
          f(bSettingsMayShutOffBackDiffusion),
          static_cast<float>(SettingsBackDiffusionLimit),
          f(bAutoDynamicGridSize),
          static_cast<float>(nDefaultGridSize),
          fGridSizePPS,
          static_cast<float>(nGridSizeUpperLimit),
          static_cast<float>(nGridSizeLowerLimit),
          f(bTimesFromWWT),
          f(bAutoSimMethod),
          f(bFixedDt),
          f(bClaverieCN),
          f(bMovingGrid),
          f(bAutoGridSed),
          static_cast<float>(GridSedCoeff),
          FITTOL,
          static_cast<float>(UserRelativeIncrease),
          SCHANGEMETHODOPT,
          f(bOptimizeClaverieGrid),
          f(bExperimentalInitial),
          f(bWithLowLimCutOffIfPossible),
          static_cast<float>(std::log10(RELCUTOFFLIM)),
          f(bCorrectAbsorbanceTimeRes),
          f(bCorrectAbsorbanceRadialRes),
          fAbsorbanceScanVelocity,
          fAbsorbanceScanRadialResolution,
          static_cast<float>(SRMAXSED),
          static_cast<float>(SRMAXREACT),
          f(SRLIMITRANGE),
          static_cast<float>(SRCORRLEVEL),
          f(SRTESTING),
          f(bIntermediateSpeciesOutput),
          f(bNewSedReactSimulation),
          f(bSRFixedDt),
          0.0f,
          0.0f,
          0.0f};
}

// An integer from a float: toward zero, the largest int for larger numbers.
int ToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

static_assert(kMinGridSize == kFieldGridSizeMin && kMaxGridSize == kFieldGridSizeMax,
              "the dialog's grid sizes are those the solver allocates");

class LammPBox : public plat::Dialog {
 public:
  explicit LammPBox(LammTransferStruct* ts) : Dialog(LammDialogTemplate()) {
    TransferEdit(870, ts->Schangemethod, sizeof ts->Schangemethod);
    TransferCheck(879, &ts->Eliminatebackdiff);
    TransferEdit(135, ts->BackdiffLimit, sizeof ts->BackdiffLimit);
    TransferCheck(136, &ts->AutoDynamicGrid);
    TransferEdit(137, ts->DefaultGridsize, sizeof ts->DefaultGridsize);
    TransferEdit(138, ts->GridSizePPS, sizeof ts->GridSizePPS);
    TransferEdit(140, ts->GridSizeUpperLim, sizeof ts->GridSizeUpperLim);
    TransferEdit(139, ts->GridSizeLowerLim, sizeof ts->GridSizeLowerLim);
    TransferCheck(141, &ts->TimesFromWWT);
    TransferCheck(957, &ts->Rampomega);
    TransferCheck(142, &ts->AutoSimMethod);
    TransferCheck(873, &ts->Fixdt);
    TransferCheck(143, &ts->FEClaverie);
    TransferCheck(144, &ts->FEMovingHat);
    TransferCheck(145, &ts->MHAutoGridSed);
    TransferEdit(146, ts->MHGridSedCoeff, sizeof ts->MHGridSedCoeff);
    TransferEdit(147, ts->GridTol, sizeof ts->GridTol);
    TransferEdit(872, ts->Maxdcc, sizeof ts->Maxdcc);
    TransferCheck(148, &ts->ExpIniDist);
    TransferEdit(149, ts->SchangemethodOpt, sizeof ts->SchangemethodOpt);
    TransferCheck(150, &ts->ClaveriOptGrid);
    TransferCheck(151, &ts->AbandonLowGrid);
    TransferEdit(152, ts->InactivateGridTol, sizeof ts->InactivateGridTol);
    TransferCheck(153, &ts->CorrAbsTimeRes);
    TransferCheck(154, &ts->CorrAbsRadiRes);
    TransferEdit(155, ts->AbsRadiInt, sizeof ts->AbsRadiInt);
    TransferEdit(156, ts->AbsScanVel, sizeof ts->AbsScanVel);
    TransferEdit(874, ts->Sedperstep, sizeof ts->Sedperstep);
    TransferEdit(875, ts->Reactperstep, sizeof ts->Reactperstep);
    TransferCheck(876, &ts->Controlrange);
    TransferEdit(877, ts->Correctionlevel, sizeof ts->Correctionlevel);
    TransferCheck(878, &ts->Testingmode);
    TransferCheck(884, &ts->SaveIntermediate);
    TransferCheck(342, &ts->NewKinetix);
    TransferCheck(341, &ts->SRFixDt);
  }

  void SetupWindow() override {
    Enable(147, false);
    Enable(148, false);
  }

  bool CanClose() override {
    std::string why = CheckNumberFields(*this, LammNumberFields());
    if (why.empty() && std::atof(GetText(139).c_str()) > std::atof(GetText(140).c_str()))
      why = "the lower limit of the grid size lies above the upper limit";
    return why.empty() || RefuseEntry(why);
  }
};

// A setting in its field; one the format would round (a max dc/c of 1e-7 as "0.00", which OK
// would then refuse, or 0.005 as "0.01", which OK would then take) is shown with the
// significant digits that give it back.
void Format(char (&buf)[20], const char* fmt, double v) {
  FormatFieldNumber(buf, sizeof buf, fmt, v);
  for (const char* digits : {"%.6g", "%.9g"})
    if (static_cast<float>(std::atof(buf)) != static_cast<float>(v)) FormatFieldNumber(buf, sizeof buf, digits, v);
}

double Num(const char* text) { return std::atof(text); }

// Elapsed times of every scan of the velocity experiments, from ω²t or the recorded times.
void RebuildElapsedTimes() {
  for (int x = 1; x <= iMaxExp; x++) {
    CExperiment* e = ppAllExperiments ? ppAllExperiments[x] : nullptr;
    if (!e || e->ExperimentType != SEDVELOCITY || !e->pAllParams) continue;
    for (int f = 1; f <= e->NFILES; f++) {
      XLAPARAMETER& p = e->pAllParams[f];
      if (bTimesFromWWT) {
        const double w = p.Omega * 0.10471975511965977;
        // A scan at rest has no ω²t time: it keeps its recorded time.
        p.ElapsedSeconds = w != 0.0 ? p.OmegaSquareT / (w * w) : p.RealTime;
      } else if (bRampOmega) {
        p.ElapsedSeconds = p.RealTime;
      }
    }
  }
}

}  // namespace

std::vector<NumberField> LammNumberFields() {
  using Q = FieldQuantity;
  return {{870, Q::NonNegative, "normalized s for automatic change"},
          {135, Q::BackDiffusionLevel, "backdiffusion level"},
          {137, Q::GridSize, "default FE grid size"},
          {138, Q::GridPointsPerS, "points per sigma"},
          {140, Q::GridSize, "upper limit"},
          {139, Q::GridSize, "lower limit"},
          {146, Q::GridSedimentation, "s of the grid (automatic s_grid off)"},
          {872, Q::MaxDcc, "max dc/c"},
          {149, Q::NonNegative, "normalized s for automatic change when optimized"},
          {152, Q::LogCutOff, "dynamically truncate grid (log10 of the cut-off)"},
          {155, Q::RadialSpan, "radial range of convolution (cm)"},
          {156, Q::NonNegative, "scan velocity (cm/min)"},
          {874, Q::StepBound, "max relative sedimentation per step"},
          {875, Q::StepBound, "max relative chemical reaction per step"},
          {877, Q::CorrectionLevel, kCLCorrectionLevelName, 0, CLCorrectionLevelFieldFault}};
}

bool SaveLammPreferencesFile(const char* path) {
  std::string text;
  char line[64];
  for (float v : PreferenceValues()) {
    // "%f" as ever; a value it would change (below 1e-6, say: a max dc/c of 1e-7 would come
    // back as 0, which the reader refuses) is written with every digit it needs.
    const int n = std::snprintf(line, sizeof line, "%f", v);
    double back = 0;
    if (ParseFileNumber(std::string_view(line, n), back) != NumberFault::None ||
        static_cast<float>(back) != v)
      std::snprintf(line, sizeof line, "%.9g", v);
    text += line;
    text += '\n';
  }
  if (plat::WriteFileAtomic(path, text)) return true;
  char msg[TALVORN_MAXPATH + 64];
  std::snprintf(msg, sizeof msg, "Attention: could not open %s", path);
  ErrorMessage(plat::FileFailureText(msg, path, plat::FileAccess::Write).c_str(), 0);
  return false;
}

bool ZEZIWindow::SaveLammEqParameterPreferences() { return SaveLammPreferencesFile(INILAMMPREFSFILE); }

namespace {

constexpr int kPrefLines = 37;

// The dialog field that edits the setting of line `line` of the preferences file, 0 for the
// switches, the grid tolerance (shown but not editable) and the three unused lines.
int PrefLineField(int line) {
  static const int fields[kPrefLines + 1] = {
      0,   870, 0,   135, 0,   137, 138, 140, 139, 0,    // lines 1 to 9
      0,   0,   0,   0,   0,   146, 0,   872, 149, 0,    // lines 10 to 19
      0,   0,   152, 0,   0,   156, 155, 874, 875, 0,    // lines 20 to 29
      877, 0,   0,   0,   0,   0,   0,   0};            // lines 30 to 37
  return line >= 1 && line <= kPrefLines ? fields[line] : 0;
}

// The value of a setting the dialog edits nearest to `v`, a number its field refuses, or NaN
// when there is none: out-of-range values are held to the range's ends (whole quantities
// rounded first); a step bound or max dc/c at or below 0, which never advances a step, takes 1
// as the configuration's max dc/c does; a density of grid points at or below 0 has no nearest.
// Values are compared as stored, in single precision (1e-50 is a step bound of 0).
double NearestFieldValue(const NumberField& f, double v) {
  const FieldRange r = FieldQuantityRange(f.quantity);
  const auto above = [&r](double x) { return static_cast<float>(x) > r.lo; };
  const bool step = f.quantity == FieldQuantity::StepBound || f.quantity == FieldQuantity::MaxDcc;
  if (step && !(static_cast<float>(v) > 0)) return 1.0;
  if (f.quantity == FieldQuantity::GridPointsPerS && CLTakeGridPointsPerS(v, "").refused) return std::nan("");
  if (r.whole) v = std::nearbyint(v);
  if (v > r.hi) return r.hi;
  if (r.loOpen ? !above(v) : v < r.lo) return r.loOpen ? std::nan("") : r.lo;
  return v;
}

// Why the token of line `line` is refused, or "". A setting the dialog edits takes what the
// dialog takes, named as the dialog names it; a number of an earlier version's file that the
// dialog does not take loads as the nearest value it takes, said in `said`. Switches are any
// finite number (positive is on), the grid tolerance 0 or more, the unused lines any finite
// number.
std::string PrefLineFault(int line, std::string_view token, double& x, std::string& said) {
  if (const int id = PrefLineField(line)) {
    for (const NumberField& f : LammNumberFields())
      if (f.id == id) {
        const std::string why = NumberFieldFault(std::string(token), f);
        if (why.empty()) {
          ParseFileNumber(token, x);
          return why;
        }
        double v = 0;
        if (f.rule || ParseFileNumber(token, v) != NumberFault::None ||
            CheckFileFloat(v) != NumberFault::None)
          return why;
        const double nearest = NearestFieldValue(f, v);
        if (std::isnan(nearest)) return why;
        x = nearest;
        said = why + plat::CFormat("; %g is used", nearest);
        return std::string();
      }
  }
  const double lo = line == 16 ? 0.0 : -FLT_MAX;
  NumberFault fault = ParseFileNumber(token, x);
  if (fault == NumberFault::None) fault = CheckFileRange(x, lo, FLT_MAX);
  return fault == NumberFault::None ? std::string()
                                    : DescribeNumberFault(fault, "setting", token, lo, FLT_MAX);
}

constexpr int kCorrectionLevelLine = 30;

// The 37 numbers of the file, each checked against its line's rule; a refusal names the line.
bool ParseLammPreferences(const std::string& contents, std::vector<double>& v) {
  std::vector<std::string> lines;
  plat::SplitLines(contents, lines);
  v.assign(1, 0.0);  // 1-based
  for (int i = 1; i <= kPrefLines; ++i) {
    if (i > static_cast<int>(lines.size()))
      return RefuseFile(0, "the file holds " + std::to_string(i - 1) + " of " +
                               std::to_string(kPrefLines) + " settings");
    const std::string& l = lines[i - 1];
    const size_t b = l.find_first_not_of(" \t\r");
    const size_t e = b == std::string::npos ? b : l.find_first_of(" \t\r", b);
    const std::string_view token =
        b == std::string::npos ? std::string_view() : std::string_view(l).substr(b, e - b);
    double x = 0.0;
    if (i == kCorrectionLevelLine) {
      // A level of an earlier version loads as the level that ran, and is said.
      const CLCorrectionLevel level = CLTakeCorrectionLevel(token, true);
      if (level.level == 0) return RefuseFile(i, level.said);
      if (!level.said.empty()) WarnFile(i, level.said);
      v.push_back(level.level);
      continue;
    }
    std::string said;
    const std::string why = PrefLineFault(i, token, x, said);
    if (!why.empty()) return RefuseFile(i, why);
    if (!said.empty()) WarnFile(i, said);
    v.push_back(x);
  }
  if (v[8] > v[7]) return RefuseFile(8, "the lower limit of the grid size lies above the upper limit");
  return true;
}

}  // namespace

bool ReadLammPreferencesFile(const char* path) {
  ClearFileReport();
  std::string contents;
  if (!plat::ReadTextFile(path, contents)) return RefuseFile(0, "could not be read");
  std::vector<double> v;
  const bool ok = ParseLammPreferences(contents, v);
  NameFileReport(path);
  if (!ok) return false;
  SCHANGEMETHOD = v[1];
  bSettingsMayShutOffBackDiffusion = v[2] > 0;
  SettingsBackDiffusionLimit = v[3];
  bAutoDynamicGridSize = v[4] > 0;
  nDefaultGridSize = ToInt(v[5]);
  fGridSizePPS = v[6];
  nGridSizeUpperLimit = ToInt(v[7]);
  nGridSizeLowerLimit = ToInt(v[8]);
  bTimesFromWWT = v[9] > 0;
  bRampOmega = !bTimesFromWWT;
  bAutoSimMethod = v[10] > 0;
  bFixedDt = v[11] > 0;
  bClaverieCN = v[12] > 0;
  bMovingGrid = v[13] > 0;
  bAutoGridSed = v[14] > 0;
  GridSedCoeff = v[15];
  TakeGridSedSetting();  // what runs; the file's next save says it
  FITTOL = v[16];
  SetMaxDcc(v[17]);
  SCHANGEMETHODOPT = v[18];
  bOptimizeClaverieGrid = v[19] > 0;
  bExperimentalInitial = v[20] > 0;
  bWithLowLimCutOffIfPossible = v[21] > 0;
  RELCUTOFFLIM = std::pow(10.0, static_cast<double>(v[22]));
  bCorrectAbsorbanceTimeRes = v[23] > 0;
  bCorrectAbsorbanceRadialRes = v[24] > 0;
  fAbsorbanceScanVelocity = v[25];
  fAbsorbanceScanRadialResolution = v[26];
  SRMAXSED = v[27];
  SRMAXREACT = v[28];
  SRLIMITRANGE = v[29] > 0;
  SRCORRLEVEL = ToInt(v[30]);
  SRTESTING = v[31] > 0;
  bIntermediateSpeciesOutput = v[32] > 0;
  bNewSedReactSimulation = v[33] > 0;
  bSRFixedDt = v[34] > 0;
  return true;
}

// A preferences file that is refused leaves the settings as they were and is said once per
// session (the start-up reads it twice); a missing file is a first start and says nothing.
void ZEZIWindow::ReadLammEqParameterPreferences() {
  static std::string saidFor;
  std::string contents;
  if (!plat::ReadTextFile(INILAMMPREFSFILE, contents)) return;
  const bool read = ReadLammPreferencesFile(INILAMMPREFSFILE);
  const std::string text = read ? FileWarningsText() : FileRefusalText();
  if (text.empty() || text == saidFor) return;
  saidFor = text;
  ErrorMessage(((read ? "The Lamm settings file was read with a setting out of range:\n"
                      : "The Lamm settings file was not read; the settings stay as they were.\n") +
                text).c_str(),
               0);
}

int ZEZIWindow::GetLammEqParameters() {
  const int oldGrid = nGridSize;
  const double oldUserIncrease = UserRelativeIncrease;
  const bool oldMovingGrid = bMovingGrid, oldFixedDt = bFixedDt, oldAuto = bAutoSimMethod;
  if (bIsIntensityData) bExperimentalInitial = false;
  const std::vector<float> snapshot = PreferenceValues();

  LammTransferStruct& t = LammParamsTransferStruct;
  Format(t.Schangemethod, "%f", SCHANGEMETHOD);
  t.Eliminatebackdiff = bSettingsMayShutOffBackDiffusion;
  Format(t.BackdiffLimit, "%.2e", SettingsBackDiffusionLimit);
  t.AutoDynamicGrid = bAutoDynamicGridSize;
  // The grid in use (a configuration may have set it apart from the preference's default).
  std::snprintf(t.DefaultGridsize, sizeof t.DefaultGridsize, "%d", nGridSize);
  Format(t.GridSizePPS, "%.1f", fGridSizePPS);
  std::snprintf(t.GridSizeUpperLim, sizeof t.GridSizeUpperLim, "%d", nGridSizeUpperLimit);
  std::snprintf(t.GridSizeLowerLim, sizeof t.GridSizeLowerLim, "%d", nGridSizeLowerLimit);
  t.TimesFromWWT = bTimesFromWWT;
  t.Rampomega = !bTimesFromWWT;
  t.AutoSimMethod = bAutoSimMethod;
  t.Fixdt = bFixedDt;
  t.FEClaverie = !bAutoSimMethod && bClaverieCN;
  t.FEMovingHat = !bAutoSimMethod && bMovingGrid;
  t.MHAutoGridSed = bAutoGridSed;
  Format(t.MHGridSedCoeff, "%.2f", GridSedCoeff);
  Format(t.GridTol, "%.3f", FITTOL * 100.0);
  Format(t.Maxdcc, "%.2f", UserRelativeIncrease);
  t.ExpIniDist = bExperimentalInitial;
  Format(t.SchangemethodOpt, "%.2f", SCHANGEMETHODOPT);
  t.ClaveriOptGrid = bOptimizeClaverieGrid;
  t.AbandonLowGrid = bWithLowLimCutOffIfPossible;
  Format(t.InactivateGridTol, "%.2f", std::log10(RELCUTOFFLIM));
  t.CorrAbsTimeRes = bCorrectAbsorbanceTimeRes;
  t.CorrAbsRadiRes = bCorrectAbsorbanceRadialRes;
  Format(t.AbsScanVel, "%.2f", fAbsorbanceScanVelocity);
  Format(t.AbsRadiInt, "%.4f", fAbsorbanceScanRadialResolution);
  Format(t.Sedperstep, "%f", SRMAXSED);
  Format(t.Reactperstep, "%f", SRMAXREACT);
  t.Controlrange = SRLIMITRANGE;
  std::snprintf(t.Correctionlevel, sizeof t.Correctionlevel, "%d", SRCORRLEVEL);
  t.Testingmode = SRTESTING;
  t.SaveIntermediate = bIntermediateSpeciesOutput;
  t.NewKinetix = bNewSedReactSimulation;
  t.SRFixDt = bSRFixedDt;

  const LammTransferStruct filled = t;
  LammPBox box(&t);
  const int answer = box.Execute();
  if (answer != plat::IDOK) return answer;

  // A text left as it was filled keeps the value held (not the digits it was shown with).
  const FilledRecord<LammTransferStruct> kept{t, filled};
  auto num = [&kept](const char(&field)[20], double held) { return kept.Touched(field) ? Num(field) : held; };
  if (kept.Touched(t.InactivateGridTol)) RELCUTOFFLIM = std::pow(10.0, Num(t.InactivateGridTol));
  SCHANGEMETHOD = static_cast<float>(num(t.Schangemethod, SCHANGEMETHOD));
  SCHANGEMETHODOPT = static_cast<float>(num(t.SchangemethodOpt, SCHANGEMETHODOPT));
  bWithLowLimCutOffIfPossible = t.AbandonLowGrid != 0;
  bSettingsMayShutOffBackDiffusion = t.Eliminatebackdiff != 0;
  SettingsBackDiffusionLimit = num(t.BackdiffLimit, SettingsBackDiffusionLimit);
  bAutoDynamicGridSize = t.AutoDynamicGrid != 0;
  // A grid size typed is the default and the grid in use; left as shown, both stay.
  if (kept.Touched(t.DefaultGridsize)) {
    nDefaultGridSize = ToInt(Num(t.DefaultGridsize));
    nGridSize = nDefaultGridSize;
  }
  if (nGridSize != oldGrid && itervecalloc) ChangeNGrid(nGridSize);
  nGridSizeUpperLimit = ToInt(num(t.GridSizeUpperLim, nGridSizeUpperLimit));
  nGridSizeLowerLimit = ToInt(num(t.GridSizeLowerLim, nGridSizeLowerLimit));
  fGridSizePPS = static_cast<float>(num(t.GridSizePPS, fGridSizePPS));
  bTimesFromWWT = t.TimesFromWWT != 0;
  bRampOmega = t.Rampomega != 0;
  bTimesFromWWT = !bRampOmega;
  if (bXpContainSVEL) RebuildElapsedTimes();
  bOptimizeClaverieGrid = t.ClaveriOptGrid != 0;
  bAutoSimMethod = t.AutoSimMethod != 0;
  bFixedDt = t.Fixdt != 0;
  bClaverieCN = t.FEClaverie != 0;
  bMovingGrid = !bClaverieCN;
  if (bMovingGrid != oldMovingGrid && itervecalloc) RemoveIterationVectors();
  bAutoGridSed = t.MHAutoGridSed != 0;
  GridSedCoeff = num(t.MHGridSedCoeff, GridSedCoeff);
  const std::string gridSedSaid = TakeGridSedSetting();
  if (kept.Touched(t.GridTol)) FITTOL = static_cast<float>(Num(t.GridTol) * 0.01);
  if (num(t.Maxdcc, oldUserIncrease) != oldUserIncrease) SetMaxDcc(Num(t.Maxdcc));
  bCorrectAbsorbanceTimeRes = t.CorrAbsTimeRes != 0;
  bCorrectAbsorbanceRadialRes = t.CorrAbsRadiRes != 0;
  fAbsorbanceScanVelocity = static_cast<float>(num(t.AbsScanVel, fAbsorbanceScanVelocity));
  fAbsorbanceScanRadialResolution = static_cast<float>(num(t.AbsRadiInt, fAbsorbanceScanRadialResolution));
  bExperimentalInitial = false;
  SRMAXSED = num(t.Sedperstep, SRMAXSED);
  SRMAXREACT = num(t.Reactperstep, SRMAXREACT);
  SRLIMITRANGE = t.Controlrange != 0;
  SRCORRLEVEL = CLTakeCorrectionLevel(t.Correctionlevel, false).level;
  SRTESTING = t.Testingmode != 0;
  bIntermediateSpeciesOutput = t.SaveIntermediate != 0;
  bNewSedReactSimulation = t.NewKinetix != 0;
  bSRFixedDt = t.SRFixDt != 0;

  if (!gridSedSaid.empty()) MessageBox(gridSedSaid.c_str(), "LAMM EQUATION PARAMETERS", plat::MB_OK);

  if (oldMovingGrid && !oldAuto && oldFixedDt && bClaverieCN && bFixedDt) {
    bFixedDt = false;
    MessageBox("switching off fixed dt - confirm", "", plat::MB_OK);
    GetLammEqParameters();
  }

  if (PreferenceValues() != snapshot || bIsIntensityData) {
    if (MessageBox("save new parameters as startup default (overwriting parameters from startup "
                   "configuration)? \n(reset to 'factory' defaults by deleting the file "
                   "'talvornlammparams.ini' and restarting TALVORN)",
                   "LAMM EQUATION PARAMETERS", plat::MB_YESNO) == plat::IDYES)
      SaveLammEqParameterPreferences();
  }
  return answer;
}

void ZEZIWindow::CmSetLammOptions() { GetLammEqParameters(); }
