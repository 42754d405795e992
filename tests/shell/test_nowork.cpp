// Commands the data or model at hand gives no work: each says why in a box naming the command,
// where it did nothing and said nothing; beside each, the same command where it has work.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/newoptimize.h"
#include "shell/script_session.h"
#include "tools/pppredict.h"
#include "tools/xpconcplane.h"

namespace {

class NoWork : public ScriptSessionTest {
 protected:
  void TearDown() override {
    RemoveAllData();
    plat::SetContentFactory(nullptr);
    ScriptSessionTest::TearDown();
  }
  // The script lines that load three velocity scans under the start-up species model.
  std::string LoadVelocity() {
    return "open" + Template("scan") + "\ninput 1 match \"LOAD FILES\"\ndialog 399 press 1\n" +
           "input 0.73 match \"global vbar\"\nsave \"" + dir_ + "run.xp\"\n" + velocity;
  }
  // The message box of the transcript with this caption ("" when none was shown).
  std::string Box(const std::string& caption) const {
    const std::string head = "messagebox\t" + caption + "\t";
    const std::size_t at = out_.find(head);
    if (at == std::string::npos) return {};
    const std::size_t from = at + head.size();
    return out_.substr(from, out_.find('\t', from) - from);
  }
};

TEST_F(NoWork, ModelCommandsSayWhyUnderAModelTheyCannotUseAndRunUnderATwoComponentModel) {
  // Velocity data under the species model: the generator, the calculator and the explorers say
  // why. Then the twins under A + B: each command goes to its work (the generator to its save
  // dialog, cancelled). The calculator's total of 1e39 uM is refused with its range (it said
  // "must be 0 or more"), 10 M is taken.
  ASSERT_EQ(Run("autoack on\n" + LoadVelocity() + "command 1012\ncommand 579\ncommand 955\ncommand 1018\n" +
                "menu \"Model/A+B <-> AB Hetero-Association\"\ndialog 314\n"
                "save cancel match \"generate SV data\"\ncommand 1012\n"
                "save cancel match \"generate ITC\"\ncommand 579\n"
                "input 1e39 match \"c(A) [uM]\"\n"
                "input 1e7 match \"c(A) [uM] must be from 0 to 10000000\"\n"
                "input 1 match \"c(B) [uM]\"\n"
                "command 955\ncommand 1018\n"),
            0)
      << err_;
  ASSERT_EQ(GetNExpAllocated(), 1) << out_;
  const struct {
    const char* caption;
    const char* says;
  } refusals[] = {
      {"Sedimentation Velocity Boundary xp",
       "nothing to simulate with the model \"Species Analysis\": this experiment is simulated for an interaction of "
       "two components (A + B) - select such a model in the Model menu first"},
      {"ITC xp", "or of three with a triple complex or with B and C competing for A - select such a model"},
      {"Mass Action Law",
       "no mass action law to solve with the model \"Species Analysis\": the calculator solves the equilibria of a "
       "self-association or of an interaction of two, three or four components"},
      {"Display 2d Isotherms",
       "no isotherms to show with the model \"Species Analysis\": they are those of an interaction of two "
       "components (A + B)"},
  };
  for (const auto& r : refusals) {
    EXPECT_NE(Box(r.caption).find(r.says), std::string::npos) << r.caption << "\n" << out_;
    // Said once: the twin under A + B says nothing of the kind.
    EXPECT_EQ(out_.find("messagebox\t" + std::string(r.caption) + "\t", out_.find(r.says) + 1), std::string::npos)
        << r.caption;
  }
  EXPECT_NE(out_.find("save\tgenerate SV data"), std::string::npos) << out_;
  EXPECT_NE(out_.find("save\tgenerate ITC data"), std::string::npos) << out_;
  EXPECT_NE(out_.find("\"1e39\" refused: c(A) [uM] must be from 0 to 10000000"), std::string::npos) << out_;
  EXPECT_NE(out_.find("with c(A,tot) = 10000000.000000 uM, c(B,tot) = 1.000000 uM:\\n\\nc[A] = "), std::string::npos)
      << out_;
  EXPECT_TRUE(bAllConcPlanesOn);
  ASSERT_NE(ppAllConcPlanes, nullptr);
  EXPECT_NE(ppAllConcPlanes[1], nullptr);
  // Switched off as the command does, for the tests after this one.
  for (int i = 1; i <= iMaxExp; ++i) {
    delete ppAllConcPlanes[i];
    ppAllConcPlanes[i] = nullptr;
  }
  bAllConcPlanesOn = false;
}

// Display 2d Isotherms under A + B without data.
TEST_F(NoWork, ExplorersWithoutDataSayWhy) {
  ASSERT_EQ(Run("autoack on\nmenu \"Model/A+B <-> AB Hetero-Association\"\ncommand 1018\n"), 0) << err_;
  EXPECT_EQ(Box("Display 2d Isotherms"),
            "no data: an isotherm is shown in the panel of each loaded experiment - load data first")
      << out_;
  EXPECT_FALSE(bAllConcPlanesOn);
}

// A constraint with nothing floated (nothing loaded) says why; with s and D of a species of the
// loaded scans floated the entry asks for the parameters to bound.
TEST_F(NoWork, ConstraintsWithNothingFloatedSayWhy) {
  ASSERT_EQ(Run("autoack on\ncommand 589\n" + LoadVelocity() + "dialog 306 401=1 403=1 404=1\ncommand 212\n" +
                "messagebox No match \"check parameters that should have lower/upper limits\"\ncommand 589\n"),
            0)
      << err_;
  const std::string says = "no parameter is floated - a constraint bounds a floated parameter: float it first";
  EXPECT_EQ(Box("Constrain Parameters"), says) << out_;
  EXPECT_EQ(out_.find(says, out_.find(says) + 1), std::string::npos) << out_;
}

// Single Experiment Fit asked for experiment #2 with one loaded ended without a word; now the
// loaded ones are named and the number asked again, and #1 is fitted. Without data it says so.
TEST_F(NoWork, SingleExperimentFitNamesTheLoadedExperimentsForAnEmptySlot) {
  ASSERT_EQ(Run("autoack on\ncommand 516\n" + LoadVelocity() + "dialog 306 401=1 403=1 404=1\ncommand 212\n" +
                "input 2 match \"Experiment #\"\ninput 1 match \"Experiment #\"\ncommand 516\n"),
            0)
      << err_;
  const std::string caption = "Local Fit (Single Experiment)";
  EXPECT_EQ(Box(caption), "no data: a single experiment fit fits one loaded experiment - load data first") << out_;
  EXPECT_NE(out_.find("messagebox\t" + caption +
                      "\texperiment #2 is not loaded - enter the number of a loaded experiment: #1\tOK\ninput\t" +
                      caption + "\tExperiment #\t1 (suggested 1)"),
            std::string::npos)
      << out_;
  EXPECT_GT(nOptiItTot, 0) << out_;  // experiment #1 was fitted
  EXPECT_TRUE(ppAllExperiments[1]->bIsActive);
}

// Global Run and Global Fit with nothing loaded ended without a word; now each says what it
// needs. Twin: with scans loaded the run runs and the fit fits, neither saying so.
TEST_F(NoWork, GlobalRunAndFitWithoutDataSayWhy) {
  ASSERT_EQ(Run("autoack on\ncommand 213\ncommand 215\n" + LoadVelocity() + "dialog 306 401=1 403=1 404=1\n" +
                "command 212\ncommand 213\ncommand 215\n"),
            0)
      << err_;
  const struct {
    const char* caption;
    const char* says;
  } boxes[] = {
      {"Global Run", "no data: a global run simulates the loaded experiments - load data first"},
      {"Global Fit", "no data: a global fit fits the loaded experiments together - load data first"},
  };
  for (const auto& b : boxes) {
    EXPECT_EQ(Box(b.caption), b.says) << out_;
    EXPECT_EQ(out_.find(b.says, out_.find(b.says) + 1), std::string::npos) << b.caption;  // not after loading
  }
  EXPECT_GT(nOptiItTot, 0) << out_;  // the loaded scans were fitted
}

// Concentrations (indep + associating species) under the species model ended without a word:
// it names the models it serves. Under A + B it asks the loading concentrations.
TEST_F(NoWork, ConcentrationsSayWhyUnderAModelWithoutThemAndAskUnderAnInteraction) {
  ASSERT_EQ(Run("autoack on\n" + LoadVelocity() + "command 515\n" +
                "input 10 match \"total ca loaded\"\ninput 10 match \"total cb loaded\"\n"
                "menu \"Model/A+B <-> AB Hetero-Association\"\ncommand 515\n"),
            0)
      << err_;
  const std::string caption = "Concentrations (indep + associating species)";
  EXPECT_EQ(Box(caption),
            "no concentrations to enter with the model \"Species Analysis\": they are the loading concentrations of an "
            "interacting system, of species with mass conservation or of a single nonideal species - select such a "
            "model in the Model menu first")
      << out_;
  EXPECT_EQ(out_.find("messagebox\t" + caption, out_.find("messagebox\t" + caption) + 1), std::string::npos) << out_;
  const std::size_t asked = out_.find("input\tINITIALIZE CONCENTRATIONS\ttotal cb loaded [uM] in experiment 1:\t10");
  ASSERT_NE(asked, std::string::npos) << out_;
  EXPECT_GT(asked, out_.find("messagebox\t" + caption)) << out_;
}

// The GMMA commands compare experiments: with one loaded each ended without a word (the
// consistency matrix after asking its fit options). Each says why; with a second experiment
// loaded the information matrix is computed and its report opened.
TEST_F(NoWork, GmmaCommandsSayWhyWithOneExperimentAndCompareTwo) {
  const std::string second = "open" + Template("two") + "\ninput 1 match \"LOAD FILES\"\ndialog 399 press 1\n" +
                              "save \"" + dir_ + "two.xp\"\n" + velocity;
  ASSERT_EQ(Run("autoack on\n" + LoadVelocity() + "dialog 306 401=1 403=1 404=1\ncommand 212\n" +
                "command 584\ncommand 585\ncommand 595\ncommand 597\n" + second +
                "messagebox No match \"group experiments?\"\ncommand 584\n"),
            0)
      << err_;
  const std::string says = "no experiments to compare: GMMA compares two or more active experiments (or groups of "
                           "them), and only #1 is active - load or activate another experiment";
  for (const char* caption :
       {"GMMA information matrix", "GMMA consistency matrix", "GMMA adjust weights", "GMMA examine weight range"})
    EXPECT_EQ(Box(caption), says) << caption << "\n" << out_;
  EXPECT_EQ(out_.find("add Simplex before"), std::string::npos) << out_;
  ASSERT_EQ(GetNExpAllocated(), 2) << out_;
  EXPECT_NE(out_.find("InformationMatrix_Results.txt\"\t"), std::string::npos) << out_;
}

// Display Thermodynamic Information writes its report and hands it to the text editor. Where
// no editor starts (here one named by a path that is not there) it showed nothing; now a box says
// where the report was written, why no editor started, and shows it, as the covariance report's
// does. With an editor at hand its start is all (recorded in script mode).
TEST_F(NoWork, ThermodynamicReportIsShownWhereNoEditorStarts) {
  const char* visual = std::getenv("VISUAL");
  const std::string saved = visual ? visual : "";
  const std::string missing = dir_ + "no-such-editor";
  ::setenv("VISUAL", missing.c_str(), 1);
  const int rc = Run("autoack on\npress T ctrl\n");
  if (visual) ::setenv("VISUAL", saved.c_str(), 1); else ::unsetenv("VISUAL");
  ASSERT_EQ(rc, 0) << err_;
  const std::string caption = "Display Thermodynamic Information";
  const std::string box = Box(caption);
  EXPECT_EQ(box.rfind("The thermodynamic report was written to\\n", 0), 0u) << out_;
  EXPECT_NE(box.find("_thermo_results.txt\\n\\nbut no text editor could be started (could not start " + missing +
                     ": No such file or directory):\\n\\n"),
            std::string::npos)
      << box;
  EXPECT_NE(box.find("(species analysis)"), std::string::npos) << box;
  EXPECT_EQ(out_.find("process\t"), std::string::npos) << out_;

  out_.clear();
  ::setenv("VISUAL", "true", 1);
  const int twin = Run("autoack on\npress T ctrl\n");
  if (visual) ::setenv("VISUAL", saved.c_str(), 1); else ::unsetenv("VISUAL");
  ASSERT_EQ(twin, 0) << err_;
  EXPECT_EQ(Box(caption), "") << out_;
  EXPECT_NE(out_.find("process\t\t\"true\" \""), std::string::npos) << out_;
}

}  // namespace

// Commands on the loaded experiments ended without a word with nothing loaded (saving, copying,
// editing, ranges, the searches); each now says what it works on. Beside them, commands whose
// work needs something else: a distribution shown, its model, an isotherm, a second experiment,
// a floated parameter. Twins with scans loaded: each goes to its work, and no "no data" is said.
TEST_F(NoWork, DataCommandsWithoutDataSayWhatTheyWorkOn) {
  const struct {
    int id;
    const char* caption;
    const char* says;
  } refusals[] = {
      {203, "Save Fit Data", "no data: the fit saved is that of a loaded experiment - load data first"},
      {252, "save TI Noise in file", "no data: the noise saved is the one fitted to a loaded experiment - load data first"},
      {548, "Save All Experiments", "no data: the experiments saved are the loaded ones - load data first"},
      {525, "Experiment Parameters", "no data: the parameters edited are those of a loaded experiment - load data first"},
      {566, "Exclude Titration Data Points", "no data: the points excluded are those of a loaded titration - load data first"},
      {207, "Set Range", "no data: the range set is that of a loaded experiment's plot - load data first"},
      {211, "Data Mark Size", "no data: the marks sized are those of a loaded experiment's plot - load data first"},
      {258, "COPY DATA TABLE", "no data: the table copied is that of a loaded experiment - load data first"},
      {262, "COPY TI TABLE", "no data: the table copied is that of a loaded experiment - load data first"},
      {127, "Copy Prior Table",
       "no data: the prior copied is that of a distribution of the loaded experiments - load data first"},
      {274, "Copy Distribution Table", "no data: the distribution copied is that of the loaded experiments - load data first"},
      {883, "Display Local RMS Errors",
       "no data: the local errors shown are those of a loaded experiment's fit - load data first"},
      {956, "Switch Order of Experiments", "no data: the order switched is that of the loaded experiments - load data first"},
      {574, "Confidence Search",
       "no data: a confidence search varies the parameters fitted to the loaded experiments - load data first"},
      {577, "Error Surface Projection",
       "no data: an error surface projection varies the parameters fitted to the loaded experiments - load data first"},
      {940, "Integrate Distribution",
       "no distribution shown: the distribution integrated is the one a run or fit of a distribution model shows - run "
       "one first"},
      {1081, "Monte-Carlo for MCMC SV analysis",
       "no distribution to analyse with the model \"Species Analysis\": this Monte Carlo runs for \"Monohromatic "
       "Multicomponent Fluorescence Distribution Analysis\" - select such a model in the Model menu first"},
      {1085, "SET ISOTHERM LIMITS", "no isotherm loaded: the limits set are those of the curves of a loaded isotherm"},
      {334, "Effective Particle Movies",
       "no effective particle to follow with the model \"Species Analysis\": the movies are those of an interaction "
       "of A and B (A + B, or A with two or three sites for B) - select such a model in the Model menu first"},
      {593, "GUSSI distribution",
       "no distribution to export with the model \"Species Analysis\": the distribution exported is that of a hybrid "
       "of continuous and discrete species - select such a model in the Model menu first"},
  };
  std::string none = "autoack on\n";
  for (const auto& r : refusals) none += "command " + std::to_string(r.id) + "\n";
  // Each answer is given before its command.
  const std::string loaded =
      "command 956\ncommand 574\n"                                // one experiment; nothing floated
      "save cancel match \"save fit in\"\ncommand 203\n"          // the save dialog
      "dialog 399 press 2\ncommand 525\n"                         // the experiment's parameters
      "input cancel match \"smallest r\"\ncommand 207\n"          // the display range
      "command 258\n"                                             // the data to the clipboard
      "command 262\ncommand 261\ncommand 252\n"                   // the noise tables, the TI noise saved
      "dialog 306 401=1 403=1 404=1\ncommand 212\ncommand 215\n"  // s and D floated and fitted
      "dialog 306 press 2\ncommand 574\n";                        // the search asks what to fix
  ASSERT_EQ(Run(none + LoadVelocity() + loaded), 0) << err_;
  for (const auto& r : refusals) EXPECT_EQ(Box(r.caption), r.says) << r.id << "\n" << out_;
  const std::size_t load = out_.find("\nsave\t");
  ASSERT_NE(load, std::string::npos) << out_;
  const std::string after = out_.substr(load);
  EXPECT_EQ(after.find("no data:"), std::string::npos) << after;
  EXPECT_NE(after.find("messagebox\tSwitch Order of Experiments\tone experiment is loaded: the order switched is that "
                       "of two or more - load another experiment\tOK"),
            std::string::npos)
      << after;
  const std::string floated = "no parameter is floated - a confidence search varies floated parameters: float them "
                              "and fit first";
  EXPECT_NE(after.find(floated), std::string::npos) << after;
  EXPECT_EQ(after.find(floated, after.find(floated) + 1), std::string::npos) << after;  // not with s and D floated
  EXPECT_NE(after.find("clipboard\t"), std::string::npos) << after;
  EXPECT_NE(after.find("messagebox\tsave TI Noise in file\texperiment #1 has no TI noise fitted"), std::string::npos)
      << after;
  for (const char* noise : {"TI", "RI"})  // the template's scans fit neither noise
    EXPECT_NE(after.find(std::string("experiment #1 has no ") + noise + " noise fitted: the noise taken is the " + noise +
                         " noise a fit determines with the experiment"),
              std::string::npos)
        << after;
  EXPECT_NE(after.find("uncheck parameter for which confidence interval should be determined"), std::string::npos)
      << after;
}

// Species Population Plot under the species model ended without a word; it names the models it
// plots. Under A + B it asks for the titration's trajectory (its prompts cancelled here).
TEST_F(NoWork, SpeciesPopulationPlotNamesTheModelsItPlots) {
  ASSERT_EQ(Run("autoack on\ncommand 550\nmenu \"Model/A+B <-> AB Hetero-Association\"\n"
                "messagebox Yes match \"titration of constant A?\"\ninput cancel match \"cA const\"\n"
                "input cancel match \"cB min\"\ncommand 550\n"),
            0)
      << err_;
  const std::string caption = "Species Population Plot";
  EXPECT_EQ(Box(caption),
            "no species populations to plot with the model \"Species Analysis\": the plot is that of a "
            "self-association or of an interaction of two components - select such a model in the Model menu first")
      << out_;
  EXPECT_EQ(out_.find("messagebox\t" + caption, out_.find("messagebox\t" + caption) + 1), std::string::npos) << out_;
  EXPECT_NE(out_.find("titration of constant A?\tYes"), std::string::npos) << out_;
}

// Twin of the refusal of Effective Particle Movies under the species model (in the table above):
// under A + B the command draws the movies' plot without a word.
TEST_F(NoWork, EffectiveParticleMoviesAreDrawnUnderAnInteractionOfAAndB) {
  ASSERT_EQ(pPPPlot, nullptr);
  ASSERT_EQ(Run("autoack on\nmenu \"Model/A+B <-> AB Hetero-Association\"\ncommand 334\n"), 0) << err_;
  EXPECT_NE(pPPPlot, nullptr) << out_;
  EXPECT_EQ(out_.find("messagebox\tEffective Particle Movies"), std::string::npos) << out_;
  if (pPPPlot) DeletePPPlot(nullptr, false);
}
