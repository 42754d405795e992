// A session run by the script runner on the headless back end as a user would: the model state of
// the program's start, the transcript of every script kept, and a measured velocity template.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "modelscope.h"
#include "parameters/modelstate.h"
#include "parameters/modeltable.h"
#include "platform/app/app.h"
#include "platform/script/script.h"
#include "shell/entry.h"
#include "shell/shell_fixture.h"
#include "testseed.h"

// `nscans` measured absorbance scans of a plain boundary (60 points from 6.015 cm, 600 s apart,
// 50000 rpm) written into `dir` as <tag>1.RA1 …; the quoted names for "open".
inline std::string WriteVelocityTemplate(const std::string& dir, const std::string& tag,
                                         int nscans = 3) {
  std::string scans;
  const int ndat = 60;
  std::vector<float> r(ndat + 1), a(ndat + 1);
  for (int s = 1; s <= nscans; ++s) {
    for (int i = 1; i <= ndat; ++i) {
      r[i] = 6.0f + 0.015f * i;
      a[i] = (r[i] > 6.1f + 0.1f * s) ? 0.8f : 0.05f;
    }
    const long t = 600L * s;
    const std::string name = dir + tag + std::to_string(s) + ".RA1";
    std::ofstream(name) << FormatVUZFile("[T OK] measured", ndat, r.data(), a.data(), nullptr, 'R', 1,
                                         20.0f, 50000, t, static_cast<float>(t) * 2.74e7f, 280, false, 1);
    scans += " \"" + name + "\"";
  }
  return scans;
}

class ScriptSessionTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The state of the program's start, whatever an earlier test in this process left: its
    // model and its random generators (noise of generated data, random fit starts).
    StartModels();
    RestartTestGenerators();
    bDontAskVBar20 = false;
    Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
    RegisterTalvornMainWindow();
  }
  void TearDown() override {
    RestartTestGenerators();  // a seed the script gave is dropped
    ShellTest::TearDown();
  }
  // Runs a script (opening `files` at start); its transcript is added to out_, and err_ holds the
  // runner's error with the whole transcript.
  int Run(const std::string& script, const std::vector<std::string>& files = {}) {
    std::ostringstream out, err;
    const int rc = plat::script::RunScript(script, "test", files, out, err);
    out_ += out.str();
    err_ = err.str() + "\n" + out_;
    return rc;
  }
  std::string Template(const std::string& tag, int nscans = 3) {
    return WriteVelocityTemplate(dir_, tag, nscans);
  }
  const std::string velocity = "menu \"Data/Load New Sedimentation Velocity Data\"\n";
  std::string out_, err_;
};
