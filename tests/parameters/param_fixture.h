// The main window on the headless back end with an empty experiment collection, for the model
// commands and the settings dialogs.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "experiments/xpcollection.h"
#include "models/cmodels.h"
#include "parameters/lammsettings.h"
#include "parameters/modeltable.h"
#include "modelscope.h"
#include "store_snapshot.h"
#include "shell/shell_fixture.h"

class ModelWindowTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The parameter store and the Lamm settings as this test found them, put back at its end,
    // so that tests sharing one process do not see each other's values.
    store_ = std::make_unique<StoreSnapshot>();
    lammSnapshot_ = dir_ + "lamm-settings-before.ini";
    SaveLammPreferencesFile(lammSnapshot_.c_str());
    Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
    // The model state of the start-up, whatever an earlier test in this process left; the
    // state found is put back at the end.
    int n = 0;
    const ModelRow* rows = ModelRows(&n);
    for (int i = 0; i < n; i++) flags_.push_back({rows[i].flag, *rows[i].flag});
    for (bool* b : {&bSpeciesAnalysis, &bNonInteract, &bFitMandS, &bAutoVaryConc, &bAssignWLMenu,
                    &bNonPartiSpecMenu, &bFitVBARMenu, &bSimulateSeparateExperiments,
                    &bStartupParametersRead})
      flags_.push_back({b, *b});
    StartModels();
    bAssignWLMenu = bNonPartiSpecMenu = bFitVBARMenu = false;
    static const char* argv0 = "talvorn";
    app_ = StartTalvorn(1, &argv0);
    CheckXpTypes();
  }
  void TearDown() override {
    RemoveAllData();
    app_.reset();
    ReadLammPreferencesFile(lammSnapshot_.c_str());
    store_.reset();
    for (auto it = flags_.rbegin(); it != flags_.rend(); ++it) *it->first = it->second;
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

 private:
  std::unique_ptr<StoreSnapshot> store_;
  std::string lammSnapshot_;
  std::vector<std::pair<bool*, bool>> flags_;
};
