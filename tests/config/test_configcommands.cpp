// The configuration commands: save as, update, read, start-up default and its reset, the
// best-so-far copies, and copy and paste through the clipboard.
#include <filesystem>
#include <map>

#include "../xpfiles/xp_fixture.h"
#include "config/ioconfig.h"
#include "distributions/distribstate.h"
#include "fitting/fitstate.h"
#include "fitting/groups.h"

namespace {

class ConfigCommands : public XpTest {
 protected:
  void SetUp() override {
    XpTest::SetUp();
    bConfigDirIsRelative = false;
    CurrentConfigPath.clear();
    RelativeConfigPath.clear();
    bConfigKnown = false;
    bCONFIGDIRknown = false;
    bIniResetStartupConfig = true;
  }
  std::string SavedVelocity(int i, const std::string& name) {
    CExperiment* x = PutVelocity(i);
    EXPECT_NE(x, nullptr);
    EXPECT_TRUE(x->SaveExperiment(&W(), (dir_ + name).c_str()));
    return dir_ + name;
  }
  void MakeConfigCurrentForTest(const std::string& path) {
    CurrentConfigPath = path;
    bConfigKnown = true;
  }
  std::string Messages() const {
    std::string s;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox") s += e.caption + ": " + e.text + "\n";
    return s;
  }
};

TEST_F(ConfigCommands, ResetDefaultWritesTheFreshStartupFileThatReadsBack) {
  W();
  ASSERT_TRUE(hb().window().Command(805));
  const std::string text = Read(INICONFIGFILE);
  std::string want =
      "experiments:\n-1 0 end\n0.730000 0.300000 (vbar20, hydration)\ng 34 (#global parameters)\n"
      "1 0.000459\n40000 (CompressLimit)\n";
  EXPECT_EQ(text.substr(0, want.size()), want);
  EXPECT_NE(text.find("0.0005 (SettingsBackDiffusionLimit)\nmodel:\n1 (Species Analysis)\n"
                      "parameter file:\n" + dir_ + "species.ini\nlinks:\n30 (iMaxExp)\n9 (#links)\n"
                      "1 1 1 1 1 1 1 0 0\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.substr(text.size() - 25), "30 30 30 30 30 30 30 0 0\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4 + 34 + 4 + 3 + 30);

  iLINKCONCSA[4] = 2;
  iLINKMWLSET[4] = 3;
  bFitWithConstraints = true;
  ASSERT_TRUE(W().SetDefaultConfig());
  EXPECT_EQ(GetNExpAllocated(), 0);
  EXPECT_EQ(iLINKCONCSA[4], 4);
  EXPECT_EQ(iLINKMWLSET[4], 0);
  EXPECT_FALSE(bFitWithConstraints);
  EXPECT_EQ(iConstrainParams, 0);
  EXPECT_EQ(nActiveExptsOrGroups, 0);
  EXPECT_FLOAT_EQ(HYDRATION, 0.3f);
  EXPECT_EQ(hb().window().Caption(), INICONFIGFILE);
}

TEST_F(ConfigCommands, UnreadableStartupFileIsKeptAsBackupThenTheUserIsAsked) {
  W();
  plat::WriteFileAtomic(INICONFIGFILE, "experiments:\nbroken\n");
  hb().expectMessageBox("LOADING STARTUP CONFIGURATION", plat::IDOK);
  EXPECT_FALSE(W().SetDefaultConfig());
  EXPECT_EQ(Read(INICONFIGFILE + ".bak"), "experiments:\nbroken\n");
  EXPECT_NE(Messages().find(INICONFIGFILE + ".bak"), std::string::npos);
  EXPECT_NE(Read(INICONFIGFILE).find("1 (Species Analysis)"), std::string::npos);

  plat::WriteFileAtomic(INICONFIGFILE, "experiments:\nbroken again\n");
  hb().expectMessageBox("could not read default configuration - reset?", plat::IDNO);
  EXPECT_FALSE(W().SetDefaultConfig());
  EXPECT_EQ(Read(INICONFIGFILE), "experiments:\nbroken again\n") << "No keeps the file";
}

TEST_F(ConfigCommands, SaveAsReadAndUpdate) {
  W();
  SavedVelocity(1, "run1.xp");
  const std::string cfg = dir_ + "run2.talvorn";
  hb().expectSaveFile("enter configuration filename", cfg);
  hb().expectMessageBox("include new copies of xp-files?", plat::IDYES);
  ASSERT_TRUE(hb().window().Command(803));
  EXPECT_TRUE(bConfigKnown);
  EXPECT_EQ(hb().window().Caption(), cfg);
  EXPECT_EQ(Read(OLDCONFIGDIRSTORAGEFILE), dir_);
  // Deep save: the experiment adopts its new file beside the configuration.
  EXPECT_EQ(std::string(ppAllExperiments[1]->ExperimentFileName), dir_ + "run2_run1.xp");

  // A model command or a new experiment makes it unknown: Update asks for a name again.
  W().ConfigUnknown();
  EXPECT_EQ(hb().window().Caption(), "");
  EXPECT_EQ(RelativeConfigPath, cfg);
  const std::string cfg3 = dir_ + "run3.talvorn";
  hb().expectSaveFile("enter configuration filename", cfg3);
  hb().expectMessageBox("include new copies of xp-files?", plat::IDNO);
  hb().expectMessageBox("Configuration Updated.", plat::IDNO);
  ASSERT_TRUE(hb().window().Command(819));
  EXPECT_EQ(CurrentConfigPath, cfg3);

  // A failed write says so and never "Configuration Updated.".
  CurrentConfigPath = dir_ + "gone/run3.talvorn";
  hb().expectMessageBox("ERROR", plat::IDOK);
  ASSERT_TRUE(hb().window().Command(819));
  EXPECT_EQ(Messages().find("Configuration Updated. \nAlso"), Messages().rfind("Configuration Updated. \nAlso"))
      << "asked once, after the successful update only";

  // Read: the configuration comes back; a broken file leaves nothing current.
  RemoveAllData();
  hb().expectOpenFile("select configuration file", {cfg});
  hb().expectDialog("Species Analysis", {});  // the parameters are shown for review
  ASSERT_TRUE(hb().window().Command(804));
  EXPECT_EQ(GetNExpAllocated(), 1);
  EXPECT_EQ(CurrentConfigPath, cfg);
  std::ofstream(dir_ + "broken.talvorn") << "experiments:\n1 1 run2_run1.xp\n";
  hb().expectOpenFile("select configuration file", {dir_ + "broken.talvorn"});
  hb().expectMessageBox("LOADING CONFIGURATION", plat::IDOK);
  ASSERT_TRUE(hb().window().Command(804));
  EXPECT_FALSE(bConfigKnown);
  EXPECT_EQ(CurrentConfigPath, "");
  EXPECT_NE(Messages().find("could not read configuration " + dir_ + "broken.talvorn"),
            std::string::npos);
  EXPECT_EQ(GetNExpAllocated(), 1) << "a text that does not parse removes nothing";

  // A configuration that names an experiment file that is not there is refused before anything
  // loaded is removed (it once emptied the session first).
  std::string missing = Read(cfg);
  missing.replace(missing.find("\n", missing.find("experiments:")) + 1, 0,
                  "1 1 " + dir_ + "not-there.xp\n");
  std::ofstream(dir_ + "missing.talvorn") << missing;
  hb().expectOpenFile("select configuration file", {dir_ + "missing.talvorn"});
  hb().expectMessageBox("LOADING CONFIGURATION", plat::IDOK);
  ASSERT_TRUE(hb().window().Command(804));
  EXPECT_NE(Messages().find("experiment file " + dir_ + "not-there.xp could not be read"),
            std::string::npos);
  EXPECT_EQ(GetNExpAllocated(), 1) << "the loaded experiment stays";
  EXPECT_FALSE(bConfigDirIsRelative);
}

TEST_F(ConfigCommands, StartupDefaultOfARelativeConfigurationIsARedirection) {
  W();
  SavedVelocity(1, "a.xp");
  const std::string cfg = dir_ + "rel.talvorn";
  std::ofstream(cfg) << "experiments:\n1 1 a.xp\n-1 0 end\n0.73 0 (vbar20, hydration)\n"
                        "model:\n1 (species analysis) \nparameter file:\nrel.talvorn_PAR\n"
                        "links:\n0 (iMaxExp)\n9 (#links)\n";
  RemoveAllData();
  hb().expectMessageBox("could not find file " + cfg + "_PAR", plat::IDOK);  // none was saved
  hb().expectDialog("Species Analysis", {});
  W().LoadStartupConfig(cfg.c_str());
  ASSERT_TRUE(bConfigDirIsRelative);
  ASSERT_TRUE(hb().window().Command(802));
  EXPECT_EQ(Read(INICONFIGFILE), "CALL " + cfg + "\n");
  RemoveAllData();
  hb().expectMessageBox("could not find file " + cfg + "_PAR", plat::IDOK);
  ASSERT_TRUE(W().SetDefaultConfig());
  EXPECT_EQ(GetNExpAllocated(), 1);
}

// A relative configuration saved under a new name in its own folder after the model was
// changed and changed back: the second change once forgot the folder, and Save As refused
// ("directory cannot be changed!") or made a complete copy.
TEST_F(ConfigCommands, SaveAsIntoItsOwnFolderAfterTwoModelChangesSaves) {
  W();
  SavedVelocity(1, "a.xp");
  const std::string cfg = dir_ + "rel.talvorn";
  std::ofstream(cfg) << "experiments:\n1 1 a.xp\n-1 0 end\n0.73 0 (vbar20, hydration)\n"
                        "model:\n1 (species analysis) \nparameter file:\nrel.talvorn_PAR\n"
                        "links:\n0 (iMaxExp)\n9 (#links)\n";
  RemoveAllData();
  hb().expectMessageBox("could not find file " + cfg + "_PAR", plat::IDOK);  // none was saved
  hb().expectDialog("Species Analysis", {});
  W().LoadStartupConfig(cfg.c_str());
  ASSERT_TRUE(bConfigDirIsRelative);
  W().ConfigUnknown();  // the model changed ...
  W().ConfigUnknown();  // ... and back
  const std::string as = dir_ + "mysession.talvorn";
  hb().expectSaveFile("enter configuration filename", as);
  hb().expectMessageBox("include new copies of xp-files?", plat::IDNO);
  ASSERT_TRUE(hb().window().Command(803));
  EXPECT_TRUE(std::filesystem::is_regular_file(as));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "mysession.talvorn/"));
  EXPECT_EQ(CurrentConfigPath, as);
  EXPECT_EQ(Messages().find("NOT SAVED"), std::string::npos) << Messages();
  // Another folder is still refused for a relative configuration (or copied whole).
  std::filesystem::create_directories(dir_ + "other");
  hb().expectSaveFile("enter configuration filename", dir_ + "other/x.talvorn");
  hb().expectMessageBox("directory cannot be", plat::IDNO);
  hb().expectMessageBox("NOT SAVED", plat::IDOK);
  ASSERT_TRUE(hb().window().Command(803));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "other/x.talvorn"));
  EXPECT_EQ(CurrentConfigPath, as);
}

TEST_F(ConfigCommands, BestSoFarCopiesLieBesideTheConfiguration) {
  W();
  SavedVelocity(1, "run1_xp1.xp");
  W().TmpUpateConfig();
  EXPECT_EQ(CurrentTmpConfigPath, std::string(TEMPPATH) + "tmpconfig.talvorn");
  EXPECT_TRUE(std::filesystem::exists(CurrentTmpConfigPath));
  ASSERT_TRUE(W().SaveConfigToFile((dir_ + "run1.talvorn").c_str()));
  CurrentConfigPath = dir_ + "run1.talvorn";
  bConfigKnown = true;
  W().TmpUpateConfig();
  EXPECT_EQ(CurrentTmpConfigPath, dir_ + "~run1.talvorn");
  EXPECT_TRUE(std::filesystem::exists(dir_ + "~run1_xp1.xp"));
  EXPECT_EQ(std::string(ppAllExperiments[1]->ExperimentFileName), dir_ + "run1_xp1.xp");
  EXPECT_EQ(CurrentConfigPath, dir_ + "run1.talvorn");
}

// A configuration whose parameter file cannot be replaced (a folder stands in its place) is
// not saved at all: every file keeps its old contents, no temporary is left, one message names
// the file, Update does not say "Configuration Updated.", and a deep save leaves the experiment
// its own file. (The configuration file was once replaced anyway, naming the new model beside
// the old parameter file.)
TEST_F(ConfigCommands, ASaveThatCannotWriteEveryFileReplacesNone) {
  namespace fs = std::filesystem;
  W();
  SavedVelocity(1, "run1.xp");
  const std::string cfg = dir_ + "run.talvorn";
  ASSERT_TRUE(W().SaveConfigToFile(cfg.c_str()));
  const std::string oldCfg = Read(cfg), oldPrior = Read(cfg + "_PRIOR");
  MakeConfigCurrentForTest(cfg);

  VBAR20 = 0.71f;  // the configuration's text changes ...
  fs::remove(cfg + "_PAR");
  fs::create_directory(cfg + "_PAR");  // ... but its parameter file cannot be written
  auto entries = [&] {
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(dir_); it != fs::directory_iterator(); ++it) ++n;
    return n;
  };
  const std::size_t before = entries();
  hb().expectMessageBox("could not open file " + cfg + "_PAR for writing", plat::IDOK);
  EXPECT_FALSE(W().SaveConfigToFile(cfg.c_str()));
  EXPECT_EQ(Read(cfg), oldCfg);
  EXPECT_EQ(Read(cfg + "_PRIOR"), oldPrior);
  EXPECT_EQ(entries(), before) << "no temporary is left";
  EXPECT_NE(Messages().find("nothing was saved"), std::string::npos) << Messages();

  hb().expectMessageBox("ERROR", plat::IDOK);
  ASSERT_TRUE(hb().window().Command(819));
  EXPECT_EQ(Messages().find("Configuration Updated."), std::string::npos);
  EXPECT_EQ(Read(cfg), oldCfg);

  // A deep save under a new name fails alike: the experiment keeps its own file.
  const std::string cfg2 = dir_ + "run2.talvorn";
  fs::create_directory(cfg2 + "_PRIOR");
  hb().expectMessageBox("could not open file " + cfg2 + "_PRIOR for writing", plat::IDOK);
  EXPECT_FALSE(W().DeepSaveConfig(cfg2.c_str()));
  EXPECT_FALSE(fs::exists(cfg2));
  EXPECT_FALSE(fs::exists(cfg2 + "_PAR"));
  EXPECT_FALSE(fs::exists(dir_ + "run2_1.xp"));
  EXPECT_EQ(std::string(ppAllExperiments[1]->ExperimentFileName), dir_ + "run1.xp");

  // Once the way is free the save writes everything, and the experiment adopts its new file.
  fs::remove(cfg2 + "_PRIOR");
  ASSERT_TRUE(W().DeepSaveConfig(cfg2.c_str()));
  EXPECT_TRUE(fs::exists(cfg2 + "_PAR"));
  EXPECT_EQ(std::string(ppAllExperiments[1]->ExperimentFileName), dir_ + "run2_1.xp");
  EXPECT_NE(Read(cfg2).find("0.710000 0.000000 (vbar20, hydration)"), std::string::npos);
}

// An update whose parameter file cannot be replaced (its rename fails after every file was
// written and the old ones kept under second names) puts back what it replaced and leaves no
// second name behind: the prior file's kept old version once stayed as "..._PRIOR.old-<pid>-0",
// one more at every failed save, while the box said every file was left as it was.
TEST_F(ConfigCommands, AFailedUpdateLeavesNoKeptOldFileBehind) {
  namespace fs = std::filesystem;
  W();
  SavedVelocity(1, "run1.xp");
  const std::string cfg = dir_ + "run.talvorn";
  ASSERT_TRUE(W().SaveConfigToFile(cfg.c_str()));
  MakeConfigCurrentForTest(cfg);
  std::map<std::string, std::string> before;
  for (const auto& e : fs::directory_iterator(dir_)) before[e.path().filename().string()] = Read(e.path().string());
  VBAR20 = 0.71f;  // every file of the configuration changes
  plat::SetFileSetFaults({"", "", cfg + "_PAR"});
  for (int attempt = 1; attempt <= 2; ++attempt) {
    hb().expectMessageBox("could not open file " + cfg + "_PAR for writing", plat::IDOK);
    ASSERT_TRUE(hb().window().Command(819));
  }
  plat::SetFileSetFaults({});
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_NE(Messages().find("nothing was saved: every file was left as it was"), std::string::npos) << Messages();
  std::map<std::string, std::string> after;
  for (const auto& e : fs::directory_iterator(dir_)) after[e.path().filename().string()] = Read(e.path().string());
  EXPECT_EQ(after, before);
}

// The distribution modes that stand in no menu come back from files: a configuration saved in
// c(s) reads back in c(s) after a switch to another model. The mode is the one of the
// configuration's parameter file: a species configuration whose model line alone was changed to
// c(s) reads as Species Analysis.
TEST_F(ConfigCommands, ADistributionModeComesBackFromTheParameterFileOfItsConfiguration) {
  W();
  SavedVelocity(1, "run1.xp");
  hb().setAutoAcknowledge(true);
  ASSERT_TRUE(hb().window().Command(520));
  ASSERT_TRUE(bContinuousSDistribution);
  nDistribSpecies = 37;
  const std::string cs = dir_ + "cs.talvorn", species = dir_ + "species.talvorn";
  ASSERT_TRUE(W().SaveConfigToFile(cs.c_str()));
  EXPECT_EQ(Read(cs + "_PAR").rfind("520 (continuous c(s) distribution)", 0), 0u) << Read(cs + "_PAR");
  W().CmSpeciesAnalysis();
  ASSERT_TRUE(bSpeciesAnalysis);
  nDistribSpecies = 100;
  ASSERT_TRUE(W().SaveConfigToFile(species.c_str()));
  ASSERT_TRUE(W().ReadConfigFromFile(cs.c_str())) << ConfigReadError;
  EXPECT_TRUE(bContinuousSDistribution);
  EXPECT_FALSE(bSpeciesAnalysis);
  EXPECT_EQ(nDistribSpecies, 37);

  std::string text = Read(species);
  const std::string line = "model:\n1 (species analysis) \n";
  ASSERT_NE(text.find(line), std::string::npos) << text;
  text.replace(text.find(line), line.size(), "model:\n520 (continuous c(s) distribution) \n");
  ASSERT_TRUE(plat::WriteFileAtomic(species, text));
  ASSERT_TRUE(W().ReadConfigFromFile(species.c_str())) << ConfigReadError;
  EXPECT_TRUE(bSpeciesAnalysis);
  EXPECT_FALSE(bContinuousSDistribution);
  hb().setAutoAcknowledge(false);
}

// The best-so-far copies made while a fit runs reach the disk at most every few seconds; the
// copy at the end of the fit always does, all its files at once.
TEST_F(ConfigCommands, BestSoFarCopiesDuringAFitFlushOnlyNowAndThen) {
  W();
  SavedVelocity(1, "run1_xp1.xp");
  const long start = plat::FlushCount();
  for (int pass = 0; pass < 20; ++pass) W().TmpUpateConfig(true);
  const long during = plat::FlushCount() - start;
  // A copy is four files: the configuration, its parameter and prior files and the experiment.
  EXPECT_LE(during, 4) << "at most the first of twenty quick copies is flushed";
  W().TmpUpateConfig(false);
  EXPECT_EQ(plat::FlushCount() - start - during, 4);
  const std::string tmp = std::string(TEMPPATH) + "tmpconfig.talvorn";
  EXPECT_NE(Read(tmp).find("-1 0 end"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(tmp + "_PAR"));
}

TEST_F(ConfigCommands, CopyAndPasteThroughTheClipboard) {
  W();
  SavedVelocity(1, "a.xp");
  ASSERT_TRUE(hb().window().Command(964));
  const std::string clip = hb().clipboardText();
  const std::string tmp = clip.substr(0, clip.find('\n'));
  EXPECT_EQ(clip, tmp + "\n\n");
  EXPECT_EQ(tmp.rfind(std::string(TEMPPATH) + "~temp", 0), 0u) << tmp;
  EXPECT_EQ(std::string(ppAllExperiments[1]->ExperimentFileName), dir_ + "a.xp");

  RemoveAllData();
  hb().setClipboardText(tmp + "\r\nwhatever\n");
  ASSERT_TRUE(hb().window().Command(965));
  EXPECT_EQ(GetNExpAllocated(), 1);
  EXPECT_EQ(hb().window().Caption(), tmp);

  // Text that names no file is refused; nothing is removed.
  hb().setClipboardText("experiments:\n-1 0 end\n");
  hb().expectMessageBox("PASTE CONFIGURATION", plat::IDOK);
  ASSERT_TRUE(hb().window().Command(965));
  EXPECT_EQ(GetNExpAllocated(), 1);
  hb().setClipboardText(dir_ + "\n");
  hb().expectMessageBox("PASTE CONFIGURATION", plat::IDOK);
  ASSERT_TRUE(hb().window().Command(965));
  // An empty clipboard is said (it did nothing); a name without a line end is its first line
  // (it did nothing either).
  hb().setClipboardText("");
  hb().expectMessageBox("the clipboard is empty: \"Copy Current Config. To Clipboard\" puts the configuration there",
                        plat::IDOK);
  ASSERT_TRUE(hb().window().Command(965));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  RemoveAllData();
  hb().setClipboardText(tmp);
  ASSERT_TRUE(hb().window().Command(965));
  EXPECT_EQ(GetNExpAllocated(), 1);
}

TEST_F(ConfigCommands, FolderCopyTakesEveryExperimentAlongWithUniqueNames) {
  W();
  std::filesystem::create_directories(dir_ + "a");
  std::filesystem::create_directories(dir_ + "b");
  SavedVelocity(1, "a/cell.xp");
  SavedVelocity(2, "b/cell.xp");
  hb().expectSaveFile("enter new filename for configuration and data path", dir_ + "copy.talvorn");
  hb().expectMessageBox("remove TI and RI noise?", plat::IDNO);
  hb().expectDialog("Species Analysis", {});
  ASSERT_TRUE(hb().window().Command(928));
  const std::string cfg = dir_ + "copy.talvorn/copy.talvorn";
  EXPECT_EQ(CurrentConfigPath, cfg);
  const std::string text = Read(cfg);
  EXPECT_NE(text.find("1 1 cell.xp\n2 1 cell_2.xp\n"), std::string::npos) << text;
  ASSERT_EQ(GetNExpAllocated(), 2);
  EXPECT_EQ(std::string(ppAllExperiments[2]->ExperimentFileName), dir_ + "copy.talvorn/cell_2.xp");
  EXPECT_TRUE(bConfigDirIsRelative);

  hb().expectSaveFile("enter new filename", dir_ + "copy.talvorn");
  hb().expectMessageBox("remove TI and RI noise?", plat::IDNO);
  hb().expectMessageBox("could not create new directory", plat::IDOK);
  ASSERT_TRUE(hb().window().Command(928));
}

}  // namespace

#include "config/modelkeys.h"
#include "parameters/globalparams.h"
#include "shell/preferences.h"

namespace {

TEST_F(ConfigCommands, SpeciesParameterFileRoundTripsAndShortFilesKeepTheRest) {
  W();
  pfSed[2] = 7.25f;
  pfConcentration[3] = 2.5e-7f;  // far below what "%f" can show
  piVarySed[1] = 2;              // an int fit flag of 2 is written as 1
  bSimAnnealMin = true;
  bMarquardLevenbergMin = false;
  const std::string par = dir_ + "sp.global_species";
  ASSERT_TRUE(W().SaveGlobalParams(par.c_str()));
  const std::string text = Read(par);
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "1 (species analysis) \n");
  EXPECT_NE(text.find("\n33 (# of parameter follow)\n"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 33);
  EXPECT_NE(text.find("1 (piVarySed[1])\n"), std::string::npos);
  EXPECT_NE(text.find("2 (bSimAnnealMin)\n"), std::string::npos);

  pfSed[2] = 1;
  pfConcentration[3] = 1;
  bSimAnnealMin = false;
  ASSERT_TRUE(W().ReadGlobalParams(par.c_str(), true));
  EXPECT_EQ(pfSed[2], 7.25f);
  EXPECT_EQ(pfConcentration[3], 2.5e-7f);
  EXPECT_TRUE(bSimAnnealMin);
  const std::string again = dir_ + "again.global_species";
  ASSERT_TRUE(W().SaveGlobalParams(again.c_str()));
  EXPECT_EQ(Read(again), text) << "write, read, write gives the same file";

  // Dropped on the window, a configuration's "_PAR" file is read as a parameter file.
  plat::WriteFileAtomic(dir_ + "run.talvorn_PAR", text);
  pfSed[2] = 1;
  W().EvDropFiles({dir_ + "run.talvorn_PAR"});
  EXPECT_EQ(pfSed[2], 7.25f);

  // A count shorter than the sequence: the missing items keep their values.
  std::string shortText = text;
  shortText.replace(shortText.find("33 (#"), 2, "19");
  plat::WriteFileAtomic(par, shortText);
  pfSed[2] = 3;
  ASSERT_TRUE(W().ReadGlobalParams(par.c_str(), true));
  EXPECT_EQ(pfSed[2], 3.0f);

  // A malformed line part-way is reported.
  std::string bad = text;
  bad.replace(bad.find("7.250000"), 8, "x");
  plat::WriteFileAtomic(par, bad);
  hb().expectMessageBox("could not be read completely", plat::IDOK);
  EXPECT_FALSE(W().ReadGlobalParams(par.c_str(), true));

  // Another model's file answered No: nothing is read, and the user is told.
  plat::WriteFileAtomic(par, "111.7 (A+B<->C hetero-association model) \n1 (#)\n5\n");
  hb().expectMessageBox("switch to A+B<->C hetero-association model?", plat::IDNO);
  hb().expectMessageBox("nothing was read", plat::IDOK);
  EXPECT_FALSE(W().ReadGlobalParams(par.c_str(), true));
  plat::WriteFileAtomic(par, "42 (?) \n0\n");
  hb().expectMessageBox("model key not recognized", plat::IDOK);
  EXPECT_FALSE(W().ReadGlobalParams(par.c_str(), true));
  EXPECT_FALSE(W().ReadGlobalParams((dir_ + "none").c_str(), false)) << "no message";

  W().CmSpeciesAnalysis();  // the model flags outlive the test
}

}  // namespace
