// Drives a "Global Parameters" template with a distinct value typed into every visible edit and
// every visible switch turned on (unless a test says otherwise), and tells what was typed.
#pragma once

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "param_fixture.h"
#include "resources/globaltemplates.h"
#include "store_snapshot.h"

class FieldMapTest : public ModelWindowTest {
 protected:
  void SetUp() override {
    ModelWindowTest::SetUp();
    snapshot_ = std::make_unique<StoreSnapshot>();
  }
  void TearDown() override {
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    ModelWindowTest::TearDown();
    snapshot_.reset();
  }
  std::unique_ptr<StoreSnapshot> snapshot_;
  // Answers template `id`: edit k (in record order) gets 100 + 7k + 0.25 unless overridden,
  // switches 1 unless overridden.
  void Answer(int id, std::map<std::string, std::string> overrides = {},
              std::vector<int> presses = {plat::IDOK}) {
    typed_.clear();
    std::vector<std::pair<int, std::string>> fields;
    const plat::DialogTemplate t = GlobalParamsTemplate(id);
    int k = 0;
    for (const GlobalParamsControl& c : GlobalParamsControls()) {
      const plat::ControlTemplate* ct = nullptr;
      for (const auto& x : t.controls)
        if (x.id == c.id) ct = &x;
      if (!ct || !ct->visible) continue;
      std::string v;
      if (auto it = overrides.find(c.name); it != overrides.end())
        v = it->second;
      else if (c.kind == plat::ControlKind::Edit)
        v = Typical(k++, GlobalParamsFieldLabel(id, c.name));
      else
        v = "1";
      typed_[c.name] = v;
      fields.push_back({c.id, v});
    }
    for (const auto& [name, v] : overrides)
      if (!typed_.count(name)) ADD_FAILURE() << name << " is not shown in " << id;
    hb().expectDialog(std::to_string(id), fields, presses);
  }
  // A distinct value that the field's quantity can take: decimal logarithms and pKa values
  // below the fits' limits, counts whole, step bounds and frictional ratios at most 100, an s
  // scaling exponent at most 1.
  static std::string Typical(int k, const std::string& label) {
    static const char* const counts[] = {"resolution", "M resolution", "n", "incompetent n", "m",
                                         "n (n>m)", "oligomer n", "increment m", "Grid Size"};
    for (const char* c : counts)
      if (label == c) return std::to_string(100 + 7 * k);
    if (label.rfind("log", 0) == 0 || label.rfind("pKa", 0) == 0)
      return std::to_string(0.25 + 0.125 * k);
    if (label == "max dc/c") return std::to_string(1 + 0.125 * k);  // a step bound, at most 100
    if (label.find("ff0") != std::string::npos || label == "frictional ratio")
      return std::to_string(1 + 0.125 * k);  // from 1 to 100
    if (label.rfind("scale exponent", 0) == 0) return std::to_string(1.0 / (k + 2));  // (0, 1]
    return std::to_string(100 + 7 * k) + ".25";
  }
  // Overrides for the A+B and A+B+C dialogs that keep further questions away: no
  // non-participating species, no molar ratio, incompetent fractions 0.5 and 0.25.
  std::map<std::string, std::string> Quiet(int id, std::map<std::string, std::string> o = {}) {
    for (const auto& c : GlobalParamsTemplate(id).controls)
      if (c.id == GlobalParamsControlId("XSpecWithCh") && c.visible) o.emplace("XSpecWithCh", "0");
    o.emplace("locBaselineCh", "1");
    o.emplace("globBaselineCh", "0");
    o.emplace("s2Edit", "0.5");
    o.emplace("c3Edit", "0.25");
    return o;
  }
  bool Shown(const std::string& name) const { return typed_.count(name) != 0; }
  double V(const std::string& name) const {
    auto it = typed_.find(name);
    if (it == typed_.end()) {
      ADD_FAILURE() << name << " not shown";
      return NAN;
    }
    return std::atof(it->second.c_str());
  }
  float F(const std::string& name) const { return static_cast<float>(V(name)); }
  int C(const std::string& name) const { return V(name) != 0.0 ? 1 : 0; }
  std::map<std::string, std::string> typed_;
};
