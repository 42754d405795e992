// The fluorescence dialogs as data. Template 1021 keeps the multi-signal dialog's controls in
// their order; the fields of discrete species 5 to 8, the links, the chromophore table and
// some extinction rows hold the fluorophores' photophysics, the reset times and the laser
// settings here, and are labelled for that.
#include "resources/flotemplates.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ui.h"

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

// The lines of template 1021: each value with its fit box or switch, grouped by segment,
// species, fluorophore, reset times, laser and total concentrations (an edit's label stands on
// its line). Controls kept in field order, so the transfer order is unchanged.
void Arrange(plat::DialogTemplate& t) {
  std::vector<std::pair<int, int>> lines;  // edit id, check id (0: none)
  for (int s = 0; s < 3; ++s) {
    lines.insert(lines.end(), {{kMCDResolutionId[s], kMCDSegmentId[s]}, {kMCDSminId[s], kMCDLinearId[s]},
                               {kMCDSmaxId[s], kMCDLogId[s]}, {kMCDFF0Id[s], kMCDFitFF0Id[s]}});
    for (int i = 0; i < 3; ++i) {
      lines.push_back({0, kMWLSpectrumId[s][i]});
      lines.push_back({0, MWLPriorId(s, i)});
      for (int j = 0; j < 3; ++j) lines.push_back({kMWLContExtId[s][i][j], 0});
    }
  }
  lines.insert(lines.end(), {{kMWLPvalId, kMWLTikhId}, {0, kMWLNormalizeId}});
  for (int k = 0; k < 4; ++k) {
    lines.insert(lines.end(), {{0, MWLExistId(k)}, {MWLMassId(k), MWLFitMId(k)}, {MWLSId(k), MWLFitSId(k)}});
    for (int f = 0; f < 3; ++f) lines.push_back({MWLDiscExtId(k, f), 0});
  }
  lines.insert(lines.end(), {{0, kMWLDiscMultiplesId}, {0, kMWLExcept1Id}});
  for (int f = 0; f < 3; ++f) {
    lines.insert(lines.end(), {{FloCoefficientId(f), FloActiveId(f)}, {FloRateId(f), FloFitRateId(f)},
                               {kFloSteadyStateId[f], FloFitSteadyStateId(f)}, {0, FloResetBoxId(f)}});
    for (int r = 0; r < 4; ++r) lines.push_back({FloRecoveryLevelId(f, r), FloFitRecoveryId(f, r)});
    lines.insert(lines.end(), {{kFloAllSameFromId[f], kFloAllSameId[f]}, {kFloAllSameToId[f], FloExponentialId(f)},
                               {0, FloZapRId(f)}});
  }
  for (int r = 0; r < 4; ++r) lines.push_back({kFloResetTimeId[r], 0});
  lines.insert(lines.end(), {{kFloDriftId, kFloFitDriftId}, {kFloRadGradId, kFloFitRadGradId},
                             {kFloConeId, kFloFitConeId}, {kFloConvolutionId, 0}, {0, kMWLTotalConcId},
                             {kMWLSminTotalId, kMWLAutoChisqId}, {kMWLSmaxTotalId, 0},
                             {kMWLToleranceId, kMWLAutoToleranceId}, {0, kMWLRelativeId}});
  for (int c = 0; c < 3; ++c) lines.push_back({kMWLTotalId[c], 0});
  std::map<int, int> row;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (lines[n].first) row[lines[n].first] = static_cast<int>(n);
    if (lines[n].second) row[lines[n].second] = static_cast<int>(n);
  }
  int next = static_cast<int>(lines.size());
  for (std::size_t n = 0; n < t.controls.size(); ++n) {
    ControlTemplate& c = t.controls[n];
    if (c.kind == ControlKind::PushButton || c.kind == ControlKind::Static) continue;
    const auto it = row.find(c.id);
    c.row = it != row.end() ? it->second : next++;
    if (n > 0 && c.kind == ControlKind::Edit && t.controls[n - 1].kind == ControlKind::Static)
      t.controls[n - 1].row = c.row;  // the edit's label
  }
}

plat::DialogTemplate MakeFlo() {
  Builder b;
  b.t.id = 1021;
  b.t.caption = "Parameters for Fluorescence Monochromatic Multi-Component Continuous/Discrete Distribution Model";
  for (int s = 0; s < 3; ++s) {
    b.Edit(kMCDResolutionId[s], "resolution");
    b.Edit(kMCDSminId[s], "s min");
    b.Edit(kMCDSmaxId[s], "s max");
    b.Radio(kMCDLinearId[s], "linear", true);
    b.Radio(kMCDLogId[s], "log", false);
    b.Edit(kMCDFF0Id[s], "frictional ratio");
    b.Check(kMCDFitFF0Id[s], "fit ff0");
    b.Check(kMCDSegmentId[s], Num("segment ", s + 1));
    for (int i = 0; i < 3; ++i) b.Check(kMWLSpectrumId[s][i], Num("signal ", i + 1));
  }
  b.Check(kMWLTikhId, "with Tikhonov Regularization P=");
  b.Edit(kMWLPvalId);
  b.Check(kMWLNormalizeId, "normalize distributions");
  // M1..M8: four molar masses, then drift, steady state 1, cone, reset time 1.
  for (int k = 0; k < 4; ++k) b.Edit(MWLMassId(k), Num("species ", k + 1) + (k == 0 ? " (*) M" : " M"));
  b.Edit(kFloDriftId, "laser drift [%/hour]");
  b.Edit(kFloSteadyStateId[0], Fluorophore(0) + ": steady state [fract}");
  b.Edit(kFloConeId, "cone diameter [cm]");
  b.Edit(kFloResetTimeId[0], "times [sec]: reset 1");
  b.Edit(kMWLSminTotalId, "integrate from s =");
  for (int k = 0; k < 4; ++k) b.Check(MWLExistId(k), Num("species ", k + 1) + (k == 0 ? " (*)" : ""));
  for (int r = 3; r >= 0; --r) b.Check(FloFitRecoveryId(0, r), Fluorophore(0) + ": fit " + kRecovery[r]);
  b.Check(kMWLTotalConcId, "with total concentration prior knowledge");
  for (int k = 0; k < 4; ++k) b.Edit(MWLSId(k), Num("species ", k + 1) + " s");
  b.Edit(kFloRadGradId, "radial mag grad [1/cm]");
  b.Edit(kFloSteadyStateId[1], Fluorophore(1) + ": steady state [fract}");
  b.Edit(kFloConvolutionId, "convolution radius  [cm]");
  b.Edit(kFloResetTimeId[1], "times [sec]: reset 2");
  b.Edit(kMWLToleranceId, "enforce to within (%)");
  b.Edit(kMWLSmaxTotalId, "to");
  for (int k = 0; k < 4; ++k) b.Check(MWLFitMId(k), Num("M", k + 1));
  for (int r = 3; r >= 0; --r) b.Check(FloFitRecoveryId(1, r), Fluorophore(1) + ": fit " + kRecovery[r]);
  b.Radio(kMWLAutoChisqId, "auto adjust by chisq, P", true);
  for (int k = 0; k < 4; ++k) b.Check(MWLFitSId(k), Num("S", k + 1));
  for (int r = 3; r >= 0; --r) b.Check(FloFitRecoveryId(2, r), Fluorophore(2) + ": fit " + kRecovery[r]);
  b.Radio(kMWLAutoToleranceId, "auto adjust enforce to within (%)", false);
  b.Check(kFloAllSameId[0], Fluorophore(0) + ": all same from");
  b.Edit(kFloAllSameFromId[2], Fluorophore(2) + ": all same from");
  b.Edit(kFloAllSameFromId[0], Fluorophore(0) + ": all same from");
  b.Edit(kFloAllSameToId[0], Fluorophore(0) + ": to #");
  b.Check(kFloAllSameId[1], Fluorophore(1) + ": all same from");
  b.Edit(kFloAllSameToId[2], Fluorophore(2) + ": to #");
  b.Edit(kFloAllSameFromId[1], Fluorophore(1) + ": all same from");
  b.Edit(kFloAllSameToId[1], Fluorophore(1) + ": to #");
  // E11..E83: the stoichiometries of species 1..4, then recovery columns 4, 3, 2, reset times 3
  // and 4 and the steady state of fluorophore 3.
  for (int k = 0; k < 4; ++k)
    for (int f = 0; f < 3; ++f) b.Edit(MWLDiscExtId(k, f), Num("species ", k + 1) + Num(": fluo#", f + 1));
  for (int r = 3; r >= 1; --r)
    for (int f = 0; f < 3; ++f) b.Edit(FloRecoveryLevelId(f, r), Fluorophore(f) + ": " + kRecovery[r]);
  b.Edit(kFloResetTimeId[2], "times [sec]: reset 3");
  b.Edit(kFloResetTimeId[3], "times [sec]: reset 4");
  b.Edit(kFloSteadyStateId[2], Fluorophore(2) + ": steady state [fract}");
  for (int c = 0; c < 3; ++c) b.Edit(kMWLTotalId[c], Num("total fluorophore #", c + 1) + " [uM]");
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        b.Edit(kMWLContExtId[s][i][j], Num("segment ", s + 1) + Num(" signal ", i + 1) + Num(": fluoro ", j + 1));
  b.Check(kFloAllSameId[2], Fluorophore(2) + ": all same from");
  b.Check(kMWLDiscMultiplesId, "discrete species spectra in muliples of fluorophore xt");
  b.Check(kMWLExcept1Id, "(* except constant #1)");
  b.Check(kMWLRelativeId, "penalize % defect");
  for (int f = 0; f < 3; ++f) {
    b.Edit(FloCoefficientId(f), Fluorophore(f) + ": xt [count/nM]");
    b.Edit(FloRecoveryLevelId(f, 0), Fluorophore(f) + ": " + kRecovery[0]);
    b.Edit(FloRateId(f), Fluorophore(f) + ": rate constant [1/hour]");
  }
  for (int f = 0; f < 3; ++f) {
    b.Check(FloActiveId(f), Fluorophore(f));
    b.Check(FloResetBoxId(f), Fluorophore(f) + ": reset");
    b.Check(FloFitRateId(f), Fluorophore(f) + ": fit rate constant");
  }
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 3; ++i) b.Check(MWLPriorId(s, i), Num("segment ", s + 1) + Num(" signal ", i + 1) + ": PP");
  b.Check(kFloFitDriftId, "fit laser drift");
  b.Check(kFloFitRadGradId, "fit radial mag grad");
  b.Check(kFloFitConeId, "fit cone diameter");
  for (int f = 0; f < 3; ++f) b.Check(FloFitSteadyStateId(f), Fluorophore(f) + ": fit steady state");
  for (int f = 0; f < 3; ++f) b.Check(FloExponentialId(f), Fluorophore(f) + ": exponential");
  for (int f = 0; f < 3; ++f) b.Check(FloZapRId(f), Fluorophore(f) + ": zap(r)");
  b.Buttons();
  Arrange(b.t);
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
