// The main window on the headless back end with every model parameter at its start value, for
// the speciation tools.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "models/massaction.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "parameters/param_fixture.h"
#include "parameters/store_snapshot.h"
#include "speciation/pspplot.h"

inline void ResetStoreToStart() {
  int n = 0;
  const ParamRow* rows = ParameterRows(&n);
  for (int i = 0; i < n; i++) {
    const ParamRow& r = rows[i];
    switch (r.type) {
      case ParamType::Float: *static_cast<float*>(r.value) = static_cast<float>(r.start); break;
      case ParamType::Double: *static_cast<double*>(r.value) = r.start; break;
      case ParamType::Int: *static_cast<int*>(r.value) = static_cast<int>(r.start); break;
      case ParamType::Bool: *static_cast<bool*>(r.value) = r.start != 0.0; break;
    }
  }
}

class SpeciationTest : public ModelWindowTest {
 protected:
  void SetUp() override {
    ModelWindowTest::SetUp();
    snapshot_ = std::make_unique<StoreSnapshot>();
    ResetStoreToStart();
    bSpeciesAnalysis = bNonInteract = false;
  }
  void TearDown() override {
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_FALSE(bMCForIsotherm) << "plain speciation ends with the tool";
    DeletePSPPlot(nullptr);
    ModelWindowTest::TearDown();
    snapshot_.reset();
  }
  // Texts of the events of one kind ("messagebox", "input") in order.
  std::vector<std::string> Shown(const char* kind) {
    std::vector<std::string> v;
    for (const auto& e : hb().transcript())
      if (e.kind == kind) v.push_back(e.text);
    return v;
  }
  // Answers the prompts in order with OK and the given texts.
  void Answer(std::initializer_list<std::pair<const char*, const char*>> prompts) {
    for (const auto& [prompt, text] : prompts) hb().expectInput(prompt, text);
  }
  std::unique_ptr<StoreSnapshot> snapshot_;
};
