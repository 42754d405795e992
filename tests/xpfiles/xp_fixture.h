// A fresh folder per test with synthetic scan files written by the system's own scan writer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "config/ioglobalpar.h"
#include "datafiles/xladat.h"
#include "experiments/xpcollection.h"
#include "experiments/xpfile.h"
#include "experiments/xpshell.h"
#include "kit/nrutil.h"
#include "parameters/store_snapshot.h"
#include "parameters/ormodels.h"
#include "platform/headless/headless.h"
#include "platform/sys/files.h"
#include "shell/paths.h"
#include "shell/preferences.h"
#include "shell/settings.h"
#include "shell/zeziwindow.h"

class XpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = (fs::temp_directory_path() /
            ("talvorn-xp-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
             info->name()))
               .string() + "/";
    fs::remove_all(dir_);
    fs::create_directories(dir_ + "data");
    plat::SetProgramFolder(dir_);
    SetProgramPath(dir_);
    InitializeDirectories();
    AllocateExperimentArray();
    RemoveAllData();
    ResetLinks();
    hb().clear();
    hb().window().Reset();
    // The switches and values set below, the parameter store and the Lamm settings (which the
    // tests' dialogs change) are put back at the end: a later test in this process starts from
    // what it would have found without this one.
    store_.emplace();
    for (bool* b : {&bAlwaysCheckFileTimestamp, &bMakeConfigDirsRelative, &bMakeAbsolutePathSave, &bDoNotRenameXps,
                    &bAddExperimentSILENCED, &bDontAskVBar20})
      switches_.push_back({b, *b});
    kept_ = {nskipfiles, VBAR20, HYDRATION};
    bAlwaysCheckFileTimestamp = false;
    bMakeConfigDirsRelative = bMakeAbsolutePathSave = bDoNotRenameXps = false;
    bAddExperimentSILENCED = false;
    bDontAskVBar20 = true;
    nskipfiles = 1;
    VBAR20 = 0.73f;
    HYDRATION = 0.0f;
  }
  void TearDown() override {
    RemoveAllData();
    app_.reset();
    for (const auto& [b, value] : switches_) *b = value;
    switches_.clear();
    std::tie(nskipfiles, VBAR20, HYDRATION) = kept_;
    store_.reset();
    plat::SetProgramFolder("");
    std::filesystem::remove_all(dir_);
  }

  static plat::headless::HeadlessBackend& hb() { return plat::headless::defaultBackend(); }

  // `n` absorbance velocity scans (a sharp boundary moving outwards) in `sub` of the folder.
  std::vector<std::string> WriteScans(int n, const std::string& sub = "data", char type = 'R',
                                      const std::string& stem = "scan") const {
    std::filesystem::create_directories(dir_ + sub);
    std::vector<std::string> names;
    const int ndat = 60;
    std::vector<float> r(ndat + 1), a(ndat + 1);
    for (int s = 1; s <= n; ++s) {
      for (int i = 1; i <= ndat; ++i) {
        r[i] = 6.0f + 0.015f * i;
        a[i] = (r[i] > 6.1f + 0.1f * s) ? 0.8f : 0.05f;
      }
      const long t = 600L * s;
      const std::string text = FormatVUZFile("[T OK] synthetic", ndat, r.data(), a.data(), nullptr,
                                             type, 1, 20.0f, 50000, t,
                                             static_cast<float>(t) * 2.74e7f, 280, false, 1);
      char name[64];
      std::snprintf(name, sizeof name, "%s%d.RA1", stem.c_str(), s);
      std::ofstream(dir_ + sub + "/" + name) << text;
      names.push_back(name);
    }
    return names;
  }
  static std::string Join(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : " ") + n;
    return s;
  }
  // A loaded experiment of `type` from the scans in `sub`; null when loading failed.
  CExperiment* Load(EXPERIMENTTYPE type, const std::vector<std::string>& names,
                    const std::string& sub = "data") const {
    auto* x = new CExperiment;
    if (!x->LoadData(nullptr, (dir_ + sub).c_str(), XpJoinNames(names).c_str(), type)) {
      delete x;
      return nullptr;
    }
    return x;
  }
  std::string Read(const std::string& path) const {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    plat::SplitLines(text, out);
    return out;
  }
  static bool Seen(const std::string& text) {
    for (const auto& e : hb().transcript())
      if (e.text.find(text) != std::string::npos) return true;
    return false;
  }

  // The main window, started once per test with accepted preferences.
  ZEZIWindow& W() {
    if (!app_) {
      std::ofstream(dir_ + "talvornparams.ini") << "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n";
      static const char* argv0 = "talvorn";
      app_ = StartTalvorn(1, &argv0);
      bDontAskVBar20 = true;
    }
    return *app_->GetMainWindow();
  }
  // The main window on the headless back end, with a fresh transcript.
  ZEZIWindow& ShowWindow() {
    W();
    hb().clear();
    hb().window().SetContent(&W());
    return W();
  }
  // Puts a loaded velocity experiment into slot i.
  CExperiment* PutVelocity(int i) {
    CExperiment* x = Load(SEDVELOCITY, WriteScans(3));
    if (!x) return nullptr;
    ppAllExperiments[i] = x;
    x->iExperimentNumber = i;
    return x;
  }
  static void ResetLinks() {
    int* t[7] = {iLINKCONCSA, iLINKCONCSB, iLINKCONCSC, iLINKMENBOTS,
                 iLINKEXTCOEFFA, iLINKEXTCOEFFB, iLINKEXTCOEFFC};
    for (int* tab : t)
      for (int i = 1; i <= iMaxExp; ++i) tab[i] = i;
  }

  std::string dir_;
  std::unique_ptr<ZEZIApp> app_;

 private:
  std::optional<StoreSnapshot> store_;
  std::vector<std::pair<bool*, bool>> switches_;
  std::tuple<int, float, float> kept_;  // nskipfiles, VBAR20, HYDRATION
};
