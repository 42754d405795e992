// Test fixture for solvers that may show messages: message boxes are acknowledged and recorded,
// and the warm-start mode of the three-component solvers is off.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/massaction.h"
#include "platform/headless/headless.h"

class QuietSolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
    bMCTernABCExtControl = false;
  }
  void TearDown() override { plat::headless::defaultBackend().setAutoAcknowledge(false); }
  // Texts of the message boxes shown since SetUp.
  static std::vector<std::string> Messages() {
    std::vector<std::string> m;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox") m.push_back(e.text);
    return m;
  }
};
