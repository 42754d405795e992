// A whole session without a display: select A + B, run the calculator and the species
// population plot with scripted answers, and keep a picture of the figure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/app/app.h"
#include "platform/headless/headless.h"
#include "platform/script/script.h"
#include "shell/entry.h"
#include "parameters/modeltable.h"
#include "shell/shell_fixture.h"
#include "speciation_fixture.h"
#include "speciation/pspplot.h"

class SpeciationScript : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The start-up model state, whatever an earlier test in this process left.
    int n = 0;
    const ModelRow* rows = ModelRows(&n);
    for (int i = 0; i < n; i++) *rows[i].flag = false;
    bSpeciesAnalysis = bNonInteract = true;
    ResetStoreToStart();
  }
  // The picture stays in the build folder for a look (the test folder is removed).
  std::string KeptPicture() const {
    const char* build = std::getenv("TALVORN_BUILD_DIR");
    return (build ? std::string(build) + "/" : dir_) + "species_population_plot.png";
  }
};

TEST_F(SpeciationScript, MassActionLawAndSpeciesPopulationPlotOfAB) {
  RegisterTalvornMainWindow();
  const std::string picture = KeptPicture();
  const std::string script =
      "dialog 302 press 1\n"
      "menu \"Model/A+B <-> AB Hetero-Association\"\n"
      "input 1 match \"c(A) [uM]\"\n"
      "input 1 match \"c(B) [uM]\"\n"
      "messagebox OK match \"c[AB]\"\n"
      "menu \"Options/Interaction Calculator/Mass Action Law\"\n"
      "messagebox Yes match \"titration of constant A?\"\n"
      "input 1 match \"cA const [uM]\"\n"
      "input 0.001 match \"cB min [uM]\"\n"
      "input 1000 match \"cB max [uM]\"\n"
      "menu \"Options/Interaction Calculator/Species Population Plot\"\n"
      "picture \"" + picture + "\"\n"
      "picture \"" + dir_ + "figure.svg\"\n";
  std::ostringstream out, err;
  const int rc = plat::script::RunScript(script, "test", {}, out, err);
  EXPECT_EQ(rc, 0) << err.str() << out.str();
  EXPECT_TRUE(bShowPSPPlot);
  EXPECT_EQ(nPSPPlotspec, 4);
  for (const char* f : {"__species_protomer_percent.dat", "__abscissa.dat", "__ctotA_ctotB_ctotC.dat",
                        "__species_protomer_percent_headers.txt"})
    EXPECT_TRUE(Exists(std::string("temp/") + f)) << f;
  ASSERT_TRUE(std::filesystem::exists(picture));
  // The window shows the figure: its axis label and legend.
  const std::string svg = Read("figure.svg");
  EXPECT_NE(svg.find("log10(total molar component concentration)"), std::string::npos);
  EXPECT_NE(svg.find("B in AB"), std::string::npos);
  DeletePSPPlot(nullptr);
  bHetABC = false;
  bSpeciesAnalysis = bNonInteract = true;
  plat::SetContentFactory(nullptr);
}
