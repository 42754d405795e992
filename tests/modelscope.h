// Selects one interaction model for a test's lifetime and restores every model flag afterwards.
#pragma once

#include <utility>
#include <vector>

#include "parameters/modeltable.h"

class ModelScope {
 public:
  explicit ModelScope(bool* flag) {
    int n = 0;
    const ModelRow* rows = ModelRows(&n);
    for (int i = 0; i < n; ++i) {
      saved_.push_back({rows[i].flag, *rows[i].flag});
      *rows[i].flag = false;
    }
    if (flag) *flag = true;
  }
  ~ModelScope() {
    for (auto& [flag, value] : saved_) *flag = value;
  }
  ModelScope(const ModelScope&) = delete;
  ModelScope& operator=(const ModelScope&) = delete;

 private:
  std::vector<std::pair<bool*, bool>> saved_;
};
