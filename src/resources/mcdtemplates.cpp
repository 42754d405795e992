// The hybrid distribution dialogs as data.
#include "resources/mcdtemplates.h"

#include <string>

#include "platform/ui/ui.h"

namespace {

using plat::ControlKind;
using plat::ControlTemplate;

ControlTemplate Label(const std::string& text) { return {0, ControlKind::Static, text, true, false, 0}; }
ControlTemplate Edit(int id, std::size_t limit = 19) { return {id, ControlKind::Edit, "", true, false, limit}; }
// The buttons that end a dialog.
void Buttons(plat::DialogTemplate& t) {
  t.controls.push_back({plat::IDOK, ControlKind::PushButton, "OK", true, false, 0});
  t.controls.push_back({plat::IDCANCEL, ControlKind::PushButton, "Cancel", true, false, 0});
}
ControlTemplate Check(int id, const std::string& text) { return {id, ControlKind::CheckBox, text, true, false, 0}; }
ControlTemplate Radio(int id, const char* text, bool first) {
  return {id, ControlKind::RadioButton, text, true, first, 0};
}

plat::DialogTemplate MakeHybrid(int id, const char* caption) {
  plat::DialogTemplate t;
  t.id = id;
  t.caption = caption;
  t.controls.push_back(Label("continuous "));
  for (int k = 0; k < 3; ++k) {
    t.controls.push_back(Check(kMCDSegmentId[k], "segment " + std::to_string(k + 1)));
    t.controls.push_back(Label("resolution"));
    t.controls.push_back(Edit(kMCDResolutionId[k]));
    t.controls.push_back(Label("s min"));
    t.controls.push_back(Edit(kMCDSminId[k]));
    t.controls.push_back(Label("s max"));
    t.controls.push_back(Edit(kMCDSmaxId[k]));
    t.controls.push_back(Radio(kMCDLinearId[k], "linear", true));
    t.controls.push_back(Radio(kMCDLogId[k], "log", false));
    t.controls.push_back(Label("frictional ratio"));
    t.controls.push_back(Edit(kMCDFF0Id[k]));
    t.controls.push_back(Check(kMCDFitFF0Id[k], "fit ff0"));
    t.controls.push_back(Check(kMCDPriorId[k], "PP"));
  }
  t.controls.push_back(Check(613, "with Tikhonov Regularization P="));
  t.controls.push_back(Edit(614));
  t.controls.push_back(Check(615, "normalize distributions"));
  for (int i = 1; i <= 10; ++i) {
    t.controls.push_back(Check(625 + i, i == 1 ? std::string("sp.1") : "species " + std::to_string(i)));
    if (i == 1) t.controls.push_back(Check(887, "neg."));
    t.controls.push_back(Label("M"));
    t.controls.push_back(Edit(615 + i));
    t.controls.push_back(Check(645 + i, "M" + std::to_string(i)));
    t.controls.push_back(Label("s"));
    t.controls.push_back(Edit(635 + i));
    t.controls.push_back(Check(655 + i, "S" + std::to_string(i)));
  }
  t.controls.push_back(Check(667, "link molar mass in multiples of #"));
  t.controls.push_back(Edit(668));
  t.controls.push_back(Label("for species from #"));
  t.controls.push_back(Edit(669));
  t.controls.push_back(Label("to #"));
  t.controls.push_back(Edit(670));
  t.controls.push_back(Check(679, "link s values in multiples of #"));
  t.controls.push_back(Edit(680));
  t.controls.push_back(Label("for species from #"));
  t.controls.push_back(Edit(681));
  t.controls.push_back(Label("to #"));
  t.controls.push_back(Edit(682));
  Buttons(t);
  return t;
}

plat::DialogTemplate MakePrior() {
  plat::DialogTemplate t;
  t.id = 976;
  t.caption = "Generate Prior Probability From Peaks";
  t.controls.push_back({977, ControlKind::Static, "", true, false, 49});
  t.controls.push_back(Label("Location (S)"));
  t.controls.push_back(Label("Width (S)\n(>= 0)"));
  t.controls.push_back(Label("Amplitude \n(1 - 1000)"));
  for (int i = 0; i < 10; ++i) {
    t.controls.push_back(Check(978 + i, "peak #" + std::to_string(i + 1)));
    t.controls.push_back(Edit(988 + i));
    t.controls.push_back(Edit(998 + i));
    t.controls.push_back(Edit(kMCDPeakAmplitudeId[i]));
  }
  Buttons(t);
  return t;
}

}  // namespace

const plat::DialogTemplate& MCDGlobalDialogTemplate() {
  static const plat::DialogTemplate t =
      MakeHybrid(349, "Parameters for Hybrid Continuous Discrete Global Model");
  return t;
}
const plat::DialogTemplate& MCDLocalDialogTemplate() {
  static const plat::DialogTemplate t =
      MakeHybrid(666, "Parameters for Hybrid Local Continuous/Global Discrete Model");
  return t;
}
const plat::DialogTemplate& MCDPriorDialogTemplate() {
  static const plat::DialogTemplate t = MakePrior();
  return t;
}
