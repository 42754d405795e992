// The fluorescence dialogs as data. Template 1021 keeps the multi-signal dialog's controls in
// their order; the fields of discrete species 5 to 8, the links, the chromophore table and
// some extinction rows hold the fluorophores' photophysics, the reset times and the laser
// settings here, and stand in the tables of those.
#include "resources/flotemplates.h"

#include <string>
#include <utility>

#include "platform/ui/ui.h"
#include "resources/tablelayout.h"

namespace {

using plat::ControlKind;
using plat::ControlTemplate;

struct Builder {
  plat::DialogTemplate t;
  int row = -1;  // the line the next controls stand on (-1: they follow one another)
  void Add(ControlTemplate c) {
    c.row = c.kind == ControlKind::PushButton ? -1 : row;
    t.controls.push_back(c);
  }
  void Label(const std::string& text) { Add({0, ControlKind::Static, text, true, false, 0}); }
  void Edit(int id, const std::string& label = "") {
    if (!label.empty()) Label(label);
    Add({id, ControlKind::Edit, "", true, false, 19});
  }
  void Check(int id, const std::string& text) { Add({id, ControlKind::CheckBox, text, true, false, 0}); }
  void Radio(int id, const std::string& text, bool first) { Add({id, ControlKind::RadioButton, text, true, first, 0}); }
  void Buttons() {
    Add({plat::IDOK, ControlKind::PushButton, "OK", true, false, 0});
    Add({plat::IDCANCEL, ControlKind::PushButton, "Cancel", true, false, 0});
  }
};

std::string Num(const char* prefix, int i) { return prefix + std::to_string(i); }
std::string Fluorophore(int f) { return Num("fluorophore #", f + 1); }
const char* const kRecovery[4] = {"recovery #1 \n[fract 1= 100%]", "recovery #2 [fract]", "recovery #3 [fract]",
                                  "recovery #4 [fract]"};

// The tables of template 1021, as the multi-signal dialog's: the segments (their signals by
// fluorophore multiples), the regularisation and the total-concentration prior on the left;
// the discrete species by M, s and fluorophore, the fluorophores' photophysics, their recovery
// after resets (with the reset times under the columns) and the laser on the right.
void Place(plat::DialogTemplate& t) {
  TableLayout l(t);
  PlaceMWLSharedTables(l, {3,
                           4,
                           {"fluoro 1", "fluoro 2", "fluoro 3"},
                           {"total fluorophore #1 [uM]", "total fluorophore #2 [uM]", "total fluorophore #3 [uM]"},
                           {"fluo#1", "fluo#2", "fluo#3"}});
  l.Table(5);  // below the species
  l.Cell(kMWLDiscMultiplesId, 5, 0, 8);
  l.Cell(kMWLExcept1Id, 6, 0, 8);
  // Per fluorophore: in use, brightness, switching rate and steady state with their fit boxes.
  l.Table(6);
  l.Label("xt [count/nM]", 0, 1);
  l.Label("rate constant [1/hour]", 0, 2, 2);
  l.Label("steady state [fract}", 0, 4, 2);
  l.Label("zap(r)", 0, 6);
  l.Label("fit", 1, 3);
  l.Label("fit", 1, 5);
  for (int f = 0; f < 3; ++f) {
    l.Cell(FloActiveId(f), 2 + f, 0);
    l.Cell(FloCoefficientId(f), 2 + f, 1);
    l.Cell(FloRateId(f), 2 + f, 2);
    l.Cell(FloFitRateId(f), 2 + f, 3);
    l.Cell(kFloSteadyStateId[f], 2 + f, 4);
    l.Cell(FloFitSteadyStateId(f), 2 + f, 5);
    l.Cell(FloZapRId(f), 2 + f, 6);
  }
  // The recovery grid: per reset column a fit box and a level, the reset times below them.
  l.Table(7);
  l.Label("reset", 0, 1);
  for (int r = 0; r < 4; ++r) {
    l.Label(kRecovery[r], 0, 2 + 2 * r, 2);
    l.Label("fit", 1, 2 + 2 * r);
  }
  l.Label("to #", 0, 12);
  for (int f = 0; f < 3; ++f) {
    l.Label(Fluorophore(f), 2 + f, 0);
    l.Cell(FloResetBoxId(f), 2 + f, 1);
    for (int r = 0; r < 4; ++r) {
      l.Cell(FloFitRecoveryId(f, r), 2 + f, 2 + 2 * r);
      l.Cell(FloRecoveryLevelId(f, r), 2 + f, 3 + 2 * r);
    }
    l.Cell(kFloAllSameId[f], 2 + f, 10);
    l.Cell(kFloAllSameFromId[f], 2 + f, 11);
    l.Cell(kFloAllSameToId[f], 2 + f, 12);
    l.Cell(FloExponentialId(f), 2 + f, 13);
  }
  l.Label("times [sec]", 5, 0);
  for (int r = 0; r < 4; ++r) l.Cell(kFloResetTimeId[r], 5, 3 + 2 * r);
  l.Table(8);
  l.Label("fit", 0, 2);
  const std::pair<int, int> laser[4] = {
      {kFloDriftId, kFloFitDriftId}, {kFloRadGradId, kFloFitRadGradId}, {kFloConeId, kFloFitConeId}, {kFloConvolutionId, 0}};
  const char* const laserLabel[4] = {"laser drift [%/hour]", "radial mag grad [1/cm]", "cone diameter [cm]",
                                     "convolution radius  [cm]"};
  for (int k = 0; k < 4; ++k) {
    l.Label(laserLabel[k], 1 + k, 0);
    l.Cell(laser[k].first, 1 + k, 1);
    if (laser[k].second) l.Cell(laser[k].second, 1 + k, 2);
  }
  t.paneStarts = {5};
}

// The controls in the order of the transfer record (the labels are placed with the tables).
plat::DialogTemplate MakeFlo() {
  Builder b;
  b.t.id = 1021;
  b.t.caption = "Parameters for Fluorescence Monochromatic Multi-Component Continuous/Discrete Distribution Model";
  for (int s = 0; s < 3; ++s) {
    b.Edit(kMCDResolutionId[s]);
    b.Edit(kMCDSminId[s]);
    b.Edit(kMCDSmaxId[s]);
    b.Radio(kMCDLinearId[s], "linear", true);
    b.Radio(kMCDLogId[s], "log", false);
    b.Edit(kMCDFF0Id[s]);
    b.Check(kMCDFitFF0Id[s], "fit ff0");
    b.Check(kMCDSegmentId[s], Num("segment ", s + 1));
    for (int i = 0; i < 3; ++i) b.Check(kMWLSpectrumId[s][i], Num("signal ", i + 1));
  }
  b.Check(kMWLTikhId, "with Tikhonov Regularization P=");
  b.Edit(kMWLPvalId);
  b.Check(kMWLNormalizeId, "normalize distributions");
  // M1..M8: four molar masses, then drift, steady state 1, cone, reset time 1.
  for (int k = 0; k < 4; ++k) b.Edit(MWLMassId(k));
  b.Edit(kFloDriftId);
  b.Edit(kFloSteadyStateId[0]);
  b.Edit(kFloConeId);
  b.Edit(kFloResetTimeId[0]);
  b.Edit(kMWLSminTotalId);
  for (int k = 0; k < 4; ++k) b.Check(MWLExistId(k), Num("species ", k + 1) + (k == 0 ? " (*)" : ""));
  for (int r = 3; r >= 0; --r) b.Check(FloFitRecoveryId(0, r), "");
  b.Check(kMWLTotalConcId, "with total concentration prior knowledge");
  for (int k = 0; k < 4; ++k) b.Edit(MWLSId(k));
  b.Edit(kFloRadGradId);
  b.Edit(kFloSteadyStateId[1]);
  b.Edit(kFloConvolutionId);
  b.Edit(kFloResetTimeId[1]);
  b.Edit(kMWLToleranceId);
  b.Edit(kMWLSmaxTotalId);
  for (int k = 0; k < 4; ++k) b.Check(MWLFitMId(k), Num("M", k + 1));
  for (int r = 3; r >= 0; --r) b.Check(FloFitRecoveryId(1, r), "");
  b.Radio(kMWLAutoChisqId, "auto adjust by chisq, P", true);
  for (int k = 0; k < 4; ++k) b.Check(MWLFitSId(k), Num("S", k + 1));
  for (int r = 3; r >= 0; --r) b.Check(FloFitRecoveryId(2, r), "");
  b.Radio(kMWLAutoToleranceId, "auto adjust enforce to within (%)", false);
  b.Check(kFloAllSameId[0], "all same from");
  b.Edit(kFloAllSameFromId[2]);
  b.Edit(kFloAllSameFromId[0]);
  b.Edit(kFloAllSameToId[0]);
  b.Check(kFloAllSameId[1], "all same from");
  b.Edit(kFloAllSameToId[2]);
  b.Edit(kFloAllSameFromId[1]);
  b.Edit(kFloAllSameToId[1]);
  // E11..E83: the stoichiometries of species 1..4, then recovery columns 4, 3, 2, reset times 3
  // and 4 and the steady state of fluorophore 3.
  for (int k = 0; k < 4; ++k)
    for (int f = 0; f < 3; ++f) b.Edit(MWLDiscExtId(k, f));
  for (int r = 3; r >= 1; --r)
    for (int f = 0; f < 3; ++f) b.Edit(FloRecoveryLevelId(f, r));
  b.Edit(kFloResetTimeId[2]);
  b.Edit(kFloResetTimeId[3]);
  b.Edit(kFloSteadyStateId[2]);
  for (int c = 0; c < 3; ++c) b.Edit(kMWLTotalId[c]);
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) b.Edit(kMWLContExtId[s][i][j]);
  b.Check(kFloAllSameId[2], "all same from");
  b.Check(kMWLDiscMultiplesId, "discrete species spectra in muliples of fluorophore xt");
  b.Check(kMWLExcept1Id, "(* except constant #1)");
  b.Check(kMWLRelativeId, "penalize % defect");
  for (int f = 0; f < 3; ++f) {
    b.Edit(FloCoefficientId(f));
    b.Edit(FloRecoveryLevelId(f, 0));
    b.Edit(FloRateId(f));
  }
  for (int f = 0; f < 3; ++f) {
    b.Check(FloActiveId(f), Fluorophore(f));
    b.Check(FloResetBoxId(f), "");
    b.Check(FloFitRateId(f), "");
  }
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 3; ++i) b.Check(MWLPriorId(s, i), "PP");
  b.Check(kFloFitDriftId, "");
  b.Check(kFloFitRadGradId, "");
  b.Check(kFloFitConeId, "");
  for (int f = 0; f < 3; ++f) b.Check(FloFitSteadyStateId(f), "");
  for (int f = 0; f < 3; ++f) b.Check(FloExponentialId(f), "exponential");
  for (int f = 0; f < 3; ++f) b.Check(FloZapRId(f), "");
  b.Buttons();
  Place(b.t);
  return b.t;
}

plat::DialogTemplate MakeZapR() {
  // In field order; each control on the line of its label, the reset time beside its box.
  Builder b;
  b.t.id = 1058;
  b.t.caption = "Parameters for Radial-Dependent Zapping";
  b.row = 0;
  b.Label("for fluorophore #");
  b.Add({kZapFluorophoreId, ControlKind::Edit, "", true, false, 19});
  b.row = 1;
  b.Check(kZapBurningId, "with radial-dependent zap?");
  b.row = 4;
  b.Check(kZapWithResetId, "with reset at time");
  b.row = 2;
  b.Edit(kZapStartId, "start time [sec]");
  b.row = 3;
  b.Edit(kZapEndId, "end time [sec]");
  b.row = 4;
  b.Edit(kZapResetTimeId);
  b.row = 5;
  b.Label("for scaling intensity:");
  b.row = 6;
  b.Edit(kZapBeamWidthId, "beam width (cm)");
  // A value beside its fit box, one line each; the second zone after its label.
  struct Line {
    int edit, check;
    const char* text;
  };
  const Line lines[] = {{kZapRateId, kZapFitRateId, "zap intensity (1/h)"},
                        {kZapCentreId, kZapFitCentreId, "center radius (cm)"},
                        {kZapZoneId, kZapFitZoneId, "zap zone diameter (cm)"},
                        {kZapAsymId, kZapFitAsymId, "zap zone asymetry "},
                        {kZapDepthId, 0, "focal depth (mm)"},
                        {0, 0, "zone 2:"},
                        {kZapCentre2Id, kZapFitCentre2Id, "center radius (cm)"},
                        {kZapZone2Id, kZapFitZone2Id, "zap zone diameter (cm)"},
                        {kZapRate2FractId, kZapFitRate2FractId, "zone 2 intensity fraction"}};
  for (const Line& l : lines) {
    ++b.row;
    if (!l.edit) {
      b.Label(l.text);
    } else if (!l.check) {
      b.Edit(l.edit, l.text);
    } else {
      b.Edit(l.edit);
      b.Check(l.check, l.text);
    }
  }
  b.Buttons();
  return b.t;
}

}  // namespace

const plat::DialogTemplate& MonoChromFloDialogTemplate() {
  static const plat::DialogTemplate t = MakeFlo();
  return t;
}

const plat::DialogTemplate& ZapRDialogTemplate() {
  static const plat::DialogTemplate t = MakeZapR();
  return t;
}
