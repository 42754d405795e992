// Each experiment kind of titration and light-scattering data, as a scientist meets it in a
// whole program run: a file written by the system's own writer loads through its menu item and
// by a drop on the window, the experiment-parameter dialog of its kind opens (and is cancelled,
// leaving the experiment as loaded), and the window shows the kind's result text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "datafiles/dlsdat.h"
#include "datafiles/isofiles.h"
#include "datafiles/itcfiles.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "platform/app/app.h"
#include "platform/script/script.h"
#include "shell/entry.h"
#include "shell/shell_fixture.h"

namespace {

// Ten injections: molar ratios 0.2 .. 2.0, heats rising from -10 to -1 kcal/mol.
std::string WriteITC(const std::string& dir) {
  const int n = 10;
  std::vector<float> ratio(n + 1), heat(n + 1), vol(n + 1, 10.0f), syr(n + 2), cell(n + 2);
  for (int i = 1; i <= n + 1; ++i) {
    if (i <= n) {
      ratio[i] = 0.2f * i;
      heat[i] = -11.0f + i;
    }
    syr[i] = 20.0f * (i - 1);
    cell[i] = 100.0f - i;
  }
  const std::string path = dir + "titration.dat";
  EXPECT_TRUE(WriteITCDatFile(path.c_str(), n, ratio.data(), heat.data(), vol.data(), syr.data(),
                              cell.data()));
  return path;
}

// Five lag times 1e-6 .. 1e-4 s with a decaying intensity autocorrelation.
std::string WriteDLS(const std::string& dir) {
  float lag[6] = {0, -6, -5.5f, -5, -4.5f, -4};
  float g2[6] = {0, 0.81f, 0.49f, 0.25f, 0.09f, 0.01f};
  const std::string path = dir + "scatter.dlsdat";
  EXPECT_TRUE(SaveCurveInDLSFormat(path.c_str(), 5, lag, g2, "dls", 20.0f, 300, 100.0f, 1.33f,
                                   1.0f, 90.0f, 6.328e-5f, false));
  return path;
}

// A spectroscopy titration of A by B: cA fixed at 1 uM, cB from 0.1 to 12.8 uM.
std::string WriteSpectroscopy(const std::string& dir) {
  const int n = 8;
  std::vector<float> ca(n + 1, 1e-6f), cb(n + 1), s(n + 1);
  for (int i = 1; i <= n; ++i) {
    cb[i] = 1e-7f * static_cast<float>(1 << (i - 1));
    s[i] = 1.0f + cb[i] * 1e6f / (1.0f + cb[i] * 1e6f);
  }
  const std::string path = dir + "titration.siso";
  std::ofstream(path) << IsothermTableText(n, ca.data(), cb.data(), nullptr, s.data());
  return path;
}

struct Kind {
  const char* name;
  EXPERIMENTTYPE type;
  std::string (*write)(const std::string&);
  const char* menu;
  int dialog;
  const char* answers;  // the kind's own questions while it loads
  const char* text;     // a line of the kind's result text
};

const Kind kKinds[] = {
    {"ITC", ITC, WriteITC, "Data/Load New ITC Data", 893,
     "input 200 match \"syringe concentration\"\n", "csyr = 200.0, ccell = 99.0"},
    {"DLS", DLS, WriteDLS, "Data/Load New DLS Data", 694, "", "t=20.0C,d=0.99823g/ml"},
    {"spectroscopy", SPECTROSCOPY, WriteSpectroscopy, "Data/Load New Spectroscopy Data", 328, "",
     "sigA=1.000e+06"},
};

class KindScript : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
    RegisterTalvornMainWindow();
  }
  void TearDown() override {
    RemoveAllData();
    plat::SetContentFactory(nullptr);
    ShellTest::TearDown();
  }
  // One program run from an empty collection: the file comes in by the kind's menu item or by a
  // drop, the kind's dialog is
  // answered OK during the load and cancelled when opened again from the menu, a global run
  // puts up the result text, and the window is kept as a picture.
  int Run(const Kind& k, const std::string& file, bool byMenu) {
    RemoveAllData();
    const std::string dialog = "dialog " + std::to_string(k.dialog);
    const std::string load = byMenu ? "menu \"" + std::string(k.menu) + "\"\n"
                                    : "drop \"" + file + "\"\n";
    const std::string script = "autoack on\n" + (byMenu ? "open \"" + file + "\"\n" : "") +
                               dialog + " press 1\n" + k.answers + "save \"" + file + ".xp\"\n" +
                               load + dialog +
                               " press 2\nmenu \"Experiment Parameters\"\nmenu \"Global Run\"\n"
                               "picture \"" + dir_ + "window.svg\"\n";
    std::ostringstream out, err;
    const int rc = plat::script::RunScript(script, "test", {}, out, err);
    out_ = out.str();
    err_ = err.str() + "\n" + out_;
    return rc;
  }
  int Dialogs() const {
    int n = 0;
    for (std::size_t at = 0; (at = out_.find("\ndialog\tExperimental Parameters\t", at)) !=
                             std::string::npos;
         ++at)
      ++n;
    return n;
  }
  std::string out_, err_;
};

TEST_F(KindScript, EachKindLoadsByMenuAndDropOpensItsDialogAndShowsItsText) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const std::string file = k.write(dir_);
    for (bool byMenu : {true, false}) {
      SCOPED_TRACE(byMenu ? "by menu" : "by drop");
      ASSERT_EQ(Run(k, file, byMenu), 0) << err_;
      ASSERT_NE(ppAllExperiments[1], nullptr);
      const CExperiment& x = *ppAllExperiments[1];
      EXPECT_EQ(x.ExperimentType, k.type);
      EXPECT_TRUE(x.bIsLoaded);
      EXPECT_EQ(x.NFILES, 1);
      EXPECT_EQ(GetNExpAllocated(), 1);
      // The kind's template once while loading and once from the menu; the script runner
      // stops on a dialog of another template.
      EXPECT_EQ(Dialogs(), 2) << out_;
      const std::string svg = Read("window.svg");
      EXPECT_NE(svg.find(k.text), std::string::npos) << svg;
      const std::string name = file.substr(file.find_last_of('/') + 1) + ".xp";
      EXPECT_NE(svg.find(">" + name + "<"), std::string::npos) << name;
      EXPECT_NE(svg.find("glob red chisq = "), std::string::npos);
    }
  }
}

}  // namespace
