// Shared helpers of the numeric-kit tests: a fresh temporary folder per test, error boxes
// acknowledged and collected from the headless transcript.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& be = plat::headless::defaultBackend();
    be.clear();
    be.setAutoAcknowledge(true);
    std::string tmpl = (std::filesystem::temp_directory_path() / "talvorn-kit-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    plat::headless::defaultBackend().clear();
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& contents) const {
    std::ofstream(Path(name), std::ios::binary) << contents;
    return Path(name);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Texts of the error boxes shown so far.
  static std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox" && e.caption == "Error") out.push_back(e.text);
    return out;
  }
  static char* C(std::string& s) { return s.data(); }

  std::string dir_;
};
