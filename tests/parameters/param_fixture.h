// The main window on the headless back end with an empty experiment collection, for the model
// commands and the settings dialogs.
#pragma once

#include "experiments/xpcollection.h"
#include "models/cmodels.h"
#include "parameters/modeltable.h"
#include "shell/shell_fixture.h"

class ModelWindowTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
    // The model state of the start-up, whatever an earlier test in this process left.
    int n = 0;
    const ModelRow* rows = ModelRows(&n);
    for (int i = 0; i < n; i++) *rows[i].flag = false;
    bSpeciesAnalysis = bNonInteract = bFitMandS = bAutoVaryConc = true;
    bAssignWLMenu = bNonPartiSpecMenu = bFitVBARMenu = false;
    static const char* argv0 = "talvorn";
    app_ = StartTalvorn(1, &argv0);
    CheckXpTypes();
  }
  void TearDown() override {
    RemoveAllData();
    app_.reset();
    ShellTest::TearDown();
  }
  ZEZIWindow& W() { return *app_->GetMainWindow(); }
  plat::MenuBar& M() { return hb().window().MenuBar(); }
  CExperiment* Add(int slot, EXPERIMENTTYPE type) {
    auto* x = new CExperiment();
    x->ExperimentType = type;
    ppAllExperiments[slot] = x;
    CheckXpTypes();
    return x;
  }
  // The ids of the model items that carry a check mark.
  std::vector<int> Marked() {
    std::vector<int> ids;
    int n = 0;
    const ModelRow* rows = ModelRows(&n);
    for (int i = 0; i < n; i++)
      if (const plat::MenuItem* it = M().find(rows[i].id); it && it->checked) ids.push_back(rows[i].id);
    return ids;
  }
  int SetFlags() {
    int n = 0, set = 0;
    const ModelRow* rows = ModelRows(&n);
    for (int i = 0; i < n; i++) set += *rows[i].flag ? 1 : 0;
    return set;
  }
  std::unique_ptr<ZEZIApp> app_;
};
