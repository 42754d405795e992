// The velocity experiment's dialog and the Lamm settings through the whole program: a value
// typed there is refused naming its field, or taken and run to a finite model.
#include <cmath>

#include "experiments/txpbox.h"
#include "fields/numbersweep.h"
#include "fitting/velocityfit_fixture.h"
#include "parameters/lammsettings.h"
#include "resources/xptemplates.h"

using numbersweep::hb;
using numbersweep::NumberEntry;

namespace {

class FieldRuns : public VelocityFitTest {
 protected:
  // A run of the model on the experiment as it now is; its every point is a number.
  void RunAndCheck(CExperiment& x) {
    W().CmSimulate();
    for (int k = 1; k <= x.NFILES; ++k)
      for (int i = 1; i <= x.NDAT[k]; ++i)
        if (!std::isfinite(x.ppAFit[k][i])) {
          ADD_FAILURE() << "scan " << k << " point " << i << ": " << x.ppAFit[k][i];
          return;
        }
  }
};

TEST_F(FieldRuns, VelocityDialogAndLammSettingsTakeOnlyValuesThatRun) {
  auto x = MakeExperiment(Times(6, 2000, 600), 60);
  piVarySed[1] = piVaryDiffCoeff[1] = 0;
  RunAndCheck(*x);
  ASSERT_GT(x->ppAFit[x->NFILES][50], 0.5f) << "the run computes a boundary";
  std::vector<NumberEntry> entries;
  for (const NumberField& f : XPNumberFields(399)) {
    if (XPFieldLabel(399, f.id).empty()) continue;  // shown in no row of the template
    entries.push_back({"velocity experiment", f.name, f.quantity, [this, f, &x](const std::string& text) {
                         std::vector<std::pair<int, std::string>> set = {{f.id, text}};
                         if (f.whenChecked) set.push_back({f.whenChecked, "1"});
                         hb().expectDialog("399", set);
                         W().CmModifyExperiment(1);
                         if (numbersweep::DialogTaken()) RunAndCheck(*x);
                       }, "399"});
  }
  for (const NumberField& f : LammNumberFields())
    entries.push_back({"Lamm settings", f.name, f.quantity, [this, f, &x](const std::string& text) {
                         hb().expectDialog("880", {{f.id, text}});
                         hb().expectMessageBox("", plat::IDNO);  // not kept as the start-up default
                         W().GetLammEqParameters();
                         if (numbersweep::DialogTaken()) RunAndCheck(*x);
                       }, "880"});
  numbersweep::Sweep(entries);
}

}  // namespace
