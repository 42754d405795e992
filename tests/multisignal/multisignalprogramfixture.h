// The whole multi-signal session on the headless back end: signals generated from velocity
// templates, loaded, linked, entered in the multi-signal dialog, decomposed by Global Run, copied
// as a distribution table and judged by the condition calculator.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/mixcontidisc.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/modeltable.h"
#include "platform/app/app.h"
#include "platform/script/script.h"
#include "resources/globaltemplates.h"
#include "resources/mwltemplates.h"
#include "shell/entry.h"
#include "shell/settings.h"
#include "shell/script_session.h"
#include "multisignalreset.h"


// Two species; chromophore extinctions at (signal 1, signal 2); species 1 carries one
// chromophore 1, species 2 one chromophore 1 and two chromophores 2.
constexpr double kConc[2] = {0.4, 0.6}, kS[2] = {3.0, 7.0}, kMass[2] = {50000, 150000};
constexpr double kChromo[2][2] = {{1.0, 0.3}, {0.2, 0.9}};
constexpr int kMultiples[2][2] = {{1, 0}, {1, 2}};
// The cells' optical path (cm): a signal is path × extinction × concentration.
inline constexpr double kPath = 1.2;

inline double Loading(int species, int signal) {
  double e = 0;
  for (int c = 0; c < 2; ++c) e += kMultiples[species][c] * kChromo[c][signal];
  return kConc[species] * e;
}

class MultiSignalProgramTest : public ScriptSessionTest {
 protected:
  void TearDown() override {
    ResetMultiSignalState();
    StopMultiWLVariation();
    StartModels();
    RemoveAllData();
    plat::SetContentFactory(nullptr);
    ScriptSessionTest::TearDown();
  }
  // The generator's answers for the signal `w` (0-based): with one template loaded it is written
  // from that one, with two from template slot w + 1 while the other is passed over. The discrete
  // model takes the total loading (asked by the generator) and the later species' fractions of it.
  std::string Generate(int w, bool askModel, int templates) {
    auto id = [](const char* name) { return std::to_string(GlobalParamsControlId(name)); };
    std::ostringstream species;
    species << "dialog 307";
    const double total = kPath * (Loading(0, w) + Loading(1, w));
    for (int k = 0; k < 2; ++k) {
      const std::string n = std::to_string(k + 1);
      species << " " << id(("comp" + n + "Ch").c_str()) << "=1 " << id(("c" + n + "Edit").c_str())
              << "=" << (k == 0 ? 1.0 : kPath * Loading(k, w) / total) << " " << id(("s" + n + "Edit").c_str()) << "=" << kS[k]
              << " " << id(("d" + n + "Edit").c_str()) << "=" << kMass[k];
    }
    for (int k = 3; k <= 4; ++k) species << " " << id(("comp" + std::to_string(k) + "Ch").c_str()) << "=0";
    const std::string folder = dir_ + "signal" + std::to_string(w + 1);
    std::filesystem::create_directories(folder);
    const std::string question = " match \"generate AUC velocity data (set #";
    std::string answers = std::string(askModel ? "messagebox Yes match \"switch model?\"\n" : "") +
                          species.str() + " press 1\n";
    for (int slot = 1; slot <= templates; ++slot) {
      if (templates > 1 && slot != w + 1) {
        answers += "messagebox No" + question + std::to_string(slot) + ")\"\n";
        continue;
      }
      answers += "messagebox Yes" + question + std::to_string(slot) + ")\"\n"
           "input " + std::to_string(total) + " match \"total concentration\"\ninput 0.01002 match \"buffer viscosity\"\n"
           "input 0.99823 match \"buffer density\"\ninput 20 match \"temperature\"\n"
           "input 50000 match \"rotor speed\"\ninput 6.2 match \"meniscus\"\n"
           "input 7.2 match \"bottom\"\ninput 0.002 match \"std of noise\"\n"
           "input 0.003 match \"density of points\"\ninput 300 match \"time interval\"\n"
           "input 10 match \"number of simulated scans\"\n"
           "messagebox No match \"rotor acceleration\"\n"
           "save \"" + folder + "/velo.dat\" match \"save generated velocity data as\"\n";
    }
    return answers + "command 214\n";
  }
  // Both signals generated on one template of three scans.
  std::string GenerateOnOneTemplate() {
    return "autoack on\nopen" + Template("scan") + "\ninput 1 match \"LOAD FILES\"\ndialog 399 press 1\n"
           "input 0.73 match \"global vbar\"\nsave \"" + dir_ + "run.xp\"\n" + velocity +
           Generate(0, true, 1) + Generate(1, false, 1);
  }
  std::string Files(int w) const {
    std::string files;
    for (const auto& e : std::filesystem::directory_iterator(dir_ + "signal" + std::to_string(w + 1)))
      if (e.path().extension() == ".r00") files += " \"" + e.path().string() + "\"";
    return files;
  }
  // The multi-signal dialog's answers: the two species at `sFactor` times their true s (floated
  // when `floatS`), their masses fixed, the chromophores in multiples, no continuous segment.
  static std::string MultiSignalDialog(double sFactor, bool floatS) {
    std::ostringstream mwl;
    mwl << "dialog 787";
    for (int k = 0; k < 2; ++k) {
      mwl << " " << MWLExistId(k) << "=1 " << MWLSId(k) << "=" << sFactor * kS[k] << " " << MWLMassId(k) << "="
          << kMass[k] << " " << MWLFitSId(k) << "=" << (floatS ? 1 : 0) << " " << MWLFitMId(k) << "=0";
      for (int c = 0; c < 2; ++c) mwl << " " << MWLDiscExtId(k, c) << "=" << kMultiples[k][c];
    }
    for (int c = 0; c < 2; ++c)
      for (int w = 0; w < 2; ++w) mwl << " " << MWLChromoId(c, w) << "=" << kChromo[c][w];
    mwl << " " << kMWLDiscMultiplesId << "=1 " << kMWLContMultiplesId << "=1";
    for (int seg = 0; seg < 3; ++seg) mwl << " " << kMCDSegmentId[seg] << "=0";
    mwl << " press 1\n";
    return mwl.str();
  }
  // The script that loads the generated signals with their true meniscus and bottom, links them
  // as one set of two signals and queues `dialog` for the multi-signal parameters (command 212).
  // The generated sets carry the generator's model; the user keeps the mode chosen next. Each set
  // is given the generator's meniscus and bottom and, its baseline being zero, no fitted baseline.
  std::string LoadAndLink(const std::string& dialog) const {
    const std::string keepModel = "messagebox No match \"switch to discrete distribution model?\"\n";
    return "autoack on\n" + keepModel +
           "open" + Files(0) + "\ninput 1 match \"LOAD FILES\"\ndialog 399 469=6.2 470=7.2 463=0 press 1\n"
           "input 0.73 match \"global vbar\"\n"
           "save \"" + dir_ + "s1.xp\"\n" + velocity +
           "open" + Files(1) + "\ninput 1 match \"LOAD FILES\"\ndialog 399 469=6.2 470=7.2 463=0 press 1\n"
           "save \"" + dir_ + "s2.xp\"\n" + velocity +
           "messagebox Yes match \"2 wavelengths correct?\"\n"
           "messagebox Yes match \"standard configuration\"\ncommand 739\n"
           "messagebox Yes match \"2 wavelengths correct?\"\n"
           "messagebox Yes match \"standard configuration\"\ncommand 806\n" + dialog;
  }
  // The second session: the generated signals load with their true meniscus and bottom, are
  // linked and decomposed; the concentrations, the copied table of set 1 and the condition
  // calculator's report are checked.
  void LoadLinkAndDecompose() {
    RemoveAllData();
    ASSERT_FALSE(Files(0).empty()) << err_;
    ASSERT_FALSE(Files(1).empty()) << err_;

    const std::string script =
        LoadAndLink(MultiSignalDialog(1.0, false)) + "command 212\ncommand 213\n"
        "messagebox Yes match \"copy discrete species to clipboard?\"\ncommand 274\n"
        "input 2 match \"number of components\"\n"
        "input 1 match \"extinction\"\ninput 0.3 match \"extinction\"\n"
        "input 0.2 match \"extinction\"\ninput 0.9 match \"extinction\"\n"
        "input 10 match \"# of scans:\"\ninput 300 match \"time between scans\"\n"
        "input 50000 match \"rotor speed\"\ninput 6.2 match \"meniscus\"\n"
        "input 3 match \"s-value\"\ninput 0 match \"s-value\"\n"
        "messagebox No match \"check another set of chromophores?\"\ncommand 599\n";
    ASSERT_EQ(Run(script), 0) << err_;
    ASSERT_EQ(GetNExpAllocated(), 2) << err_;
    EXPECT_EQ(iLINKMWLSET[1], 1);
    EXPECT_EQ(iLINKMWLSET[2], 1);
    EXPECT_EQ(iLINKMWLWL[1], 1);
    EXPECT_EQ(iLINKMWLWL[2], 2);
    ASSERT_NE(ppmwlXSets[1], nullptr) << err_;
    // The decomposition gives back the concentrations that made the two signals, and the copied
    // table holds them beside each species' s and M.
    for (int k = 0; k < 2; ++k)
      EXPECT_NEAR(ppmwlXSets[1]->MultiWLDiscConcs[k + 1], kConc[k], 0.02 * kConc[k]) << k << "\n" << err_;
    std::ostringstream table;
    table << "clipboard\t\t3 50000 " << ppmwlXSets[1]->MultiWLDiscConcs[1] << "\\n7 150000 "
          << ppmwlXSets[1]->MultiWLDiscConcs[2] << "\\n";
    EXPECT_NE(out_.find(table.str()), std::string::npos) << table.str() << "\n" << err_;
    // The calculator's report for the two chromophores of the run.
    EXPECT_NE(out_.find("2 chromophores distinguishable with condition number = 3.001e+00"), std::string::npos) << err_;
    EXPECT_NE(out_.find("Dnorm = 0.872683"), std::string::npos) << err_;
  }
};

