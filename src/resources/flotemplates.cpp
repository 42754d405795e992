// The fluorescence dialogs as data. Template 1021 keeps the multi-signal dialog's controls in
// their order; the fields of discrete species 5 to 8, the links, the chromophore table and
// some extinction rows hold the fluorophores' photophysics, the reset times and the laser
// settings here, and are labelled for that.
#include "resources/flotemplates.h"

#include <string>

#include "platform/ui/ui.h"

namespace {

using plat::ControlKind;
using plat::ControlTemplate;

struct Builder {
  plat::DialogTemplate t;
  void Add(ControlTemplate c) { t.controls.push_back(c); }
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
  return b.t;
}

plat::DialogTemplate MakeZapR() {
  Builder b;
  b.t.id = 1058;
  b.t.caption = "Parameters for Radial-Dependent Zapping";
  b.Label("for fluorophore #");
  b.Add({kZapFluorophoreId, ControlKind::Edit, "", true, false, 19});
  b.Check(kZapBurningId, "with radial-dependent zap?");
  b.Check(kZapWithResetId, "with reset at time");
  b.Edit(kZapStartId, "start time [sec]");
  b.Edit(kZapEndId, "end time [sec]");
  b.Edit(kZapResetTimeId, "reset time [sec]");
  b.Label("for scaling intensity:");
  b.Edit(kZapBeamWidthId, "beam width (cm)");
  b.Edit(kZapRateId);
  b.Check(kZapFitRateId, "zap intensity (1/h)");
  b.Edit(kZapCentreId);
  b.Check(kZapFitCentreId, "center radius (cm)");
  b.Edit(kZapZoneId);
  b.Check(kZapFitZoneId, "zap zone diameter (cm)");
  b.Edit(kZapAsymId);
  b.Check(kZapFitAsymId, "zap zone asymetry ");
  b.Edit(kZapDepthId, "focal depth (mm)");
  b.Label("zone 2:");
  b.Edit(kZapCentre2Id);
  b.Check(kZapFitCentre2Id, "center radius (cm)");
  b.Edit(kZapZone2Id);
  b.Check(kZapFitZone2Id, "zap zone diameter (cm)");
  b.Edit(kZapRate2FractId);
  b.Check(kZapFitRate2FractId, "zone 2 intensity fraction");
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
