// The load commands with scripted file dialogs, dropped files, saving, removing and switching,
// reloading experiment files into the collection, and deep copies.
#include <filesystem>
#include <fstream>

#include "experiments/xpfile.h"
#include "kit/cwinplot.h"
#include "shell/loadsave.h"
#include "platform/sys/process.h"
#include "shell/settings.h"
#include "shell/viewrange.h"
#include "common/scopedenv.h"
#include "platform/ui/boxstyle.h"
#include "xp_fixture.h"

namespace {

class LoadSave : public XpTest {
 protected:
  std::vector<std::string> Paths(const std::vector<std::string>& names, const std::string& sub = "data") {
    std::vector<std::string> p;
    for (const auto& n : names) p.push_back(dir_ + sub + "/" + n);
    return p;
  }
  // A menu load of `names` (velocity), confirming the dialog of the new experiment and saving
  // it as `xp`.
  void MenuLoad(const std::vector<std::string>& paths, const std::string& xp, const char* every = "1") {
    hb().expectOpenFile("select files", paths);
    hb().expectInput("LOAD FILES", every);
    hb().expectDialog("399", {});
    hb().expectSaveFile("save experiment xp file as", xp);
    ASSERT_TRUE(hb().window().Command(200));
  }
};

TEST_F(LoadSave, VelocityLoadThroughTheMenuWithBlanksInNames) {
  W();
  const auto names = WriteScans(3, "run one", 'R', "scan ");
  const std::string xp = dir_ + "run1.xp";
  bDontAskVBar20 = false;
  hb().expectOpenFile("select files", Paths(names, "run one"));
  hb().expectInput("LOAD FILES", "0");  // 0 means every file
  hb().expectDialog("399", {});
  hb().expectInput("MACROMOLECULAR PARAMETERS at 20C", "0.72");
  hb().expectSaveFile("save experiment xp file as", xp);
  ASSERT_TRUE(hb().window().Command(200));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(nskipfiles, 1);
  ASSERT_NE(ppAllExperiments[1], nullptr);
  EXPECT_EQ(ppAllExperiments[1]->NFILES, 3);
  EXPECT_STREQ(ppAllExperiments[1]->ppDataFileNames[1], "scan 1.RA1");
  EXPECT_FLOAT_EQ(VBAR20, 0.72f);
  EXPECT_EQ(hb().window().Caption(), dir_ + "run one/scan 1.RA1...");
  EXPECT_EQ(Read(dir_ + "zerevori.ini").substr(0, (dir_ + "run one/").size()), dir_ + "run one/");
  EXPECT_TRUE(std::filesystem::exists(xp));
  // The view shows the data range as a new level.
  EXPECT_EQ(PrevRangeIndex[1], 2);
  EXPECT_NEAR(PrevXMin[1][2], ppAllExperiments[1]->Meniscus - 0.01f, 1e-5);
}

// A refused scan is reported once, naming the file, the line and the reason; the window keeps
// its caption and asks no v-bar for the experiment that was not loaded.
TEST_F(LoadSave, RefusedScanIsReportedOnceWithItsReason) {
  W();
  PutVelocity(1);
  const std::string before = hb().window().Caption();
  const auto names = WriteScans(3, "bad");
  {
    std::vector<std::string> lines = Lines(Read(dir_ + "bad/" + names[1]));
    lines[5] = "abc " + lines[5].substr(lines[5].find(' ') + 1);
    std::ofstream out(dir_ + "bad/" + names[1]);
    for (const auto& l : lines) out << l << "\n";
  }
  bDontAskVBar20 = false;
  std::size_t mark = hb().transcript().size();
  hb().expectOpenFile("select files", Paths(names, "bad"));
  hb().expectInput("LOAD FILES", "1");
  hb().expectMessageBox("LOAD ERROR", plat::IDOK);
  ASSERT_TRUE(hb().window().Command(200));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(GetNExpAllocated(), 1);
  int boxes = 0;
  const auto events = hb().transcript();
  for (std::size_t i = mark; i < events.size(); ++i) {
    const auto& e = events[i];
    if (e.kind != "messagebox") continue;
    ++boxes;
    EXPECT_NE(e.text.find(names[1]), std::string::npos) << e.text;
    EXPECT_NE(e.text.find("line 6"), std::string::npos) << e.text;
    EXPECT_NE(e.text.find("abc"), std::string::npos) << e.text;
  }
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(hb().window().Caption(), before);

  // Files that are not there: one message naming the first and saying so.
  mark = hb().transcript().size();
  hb().expectOpenFile("select files", Paths(names, "gone"));
  hb().expectInput("LOAD FILES", "1");
  hb().expectMessageBox("LOAD ERROR", plat::IDOK);
  ASSERT_TRUE(hb().window().Command(200));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_TRUE(Seen("no such file"));
  EXPECT_FALSE(Seen("could not load data"));
  int errors = 0;
  const auto after = hb().transcript();
  for (std::size_t i = mark; i < after.size(); ++i) errors += after[i].kind == "messagebox";
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(GetNExpAllocated(), 1);
}

TEST_F(LoadSave, CancelledDialogLoadsNothing) {
  W();
  hb().expectOpenFile("select files", {});
  ASSERT_TRUE(hb().window().Command(200));
  EXPECT_EQ(GetNExpAllocated(), 0);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

TEST_F(LoadSave, OtherKindsLoadByMenuAndByDrop) {
  W();
  {
    std::ofstream(dir_ + "t.isotherm") << "1 0.5\n2 0.7\n4 0.9\n";
    std::ofstream(dir_ + "t.dat") << "NDH\n0 10 0.01 0.1 0.1 -1\n0 10 0.02 0.1 0.2 -2\n"
                                     "0 10 0.03 0.1 0.3 -3\n";
  }
  hb().expectOpenFile("select files", {dir_ + "t.dat"});
  hb().expectMessageBox("no closing row: the last row was taken as the closing values", plat::IDOK);
  hb().expectDialog("893", {});
  // The table names none: a negative one (taken before, to a reduced chi-square of 1.9e6) is
  // asked again with the reason.
  hb().expectInput("enter syringe concentration", "-1");
  hb().expectInput("\"-1\" refused: syringe concentration must be from 1e-09 to 10000000", "100");
  hb().expectSaveFile("save experiment xp file as", dir_ + "itc.xp");
  ASSERT_TRUE(hb().window().Command(905));  // ITC
  ASSERT_EQ(GetNExpAllocated(), 1);
  EXPECT_EQ(ppAllExperiments[1]->ExperimentType, ITC);
  EXPECT_FLOAT_EQ(ppAllExperiments[1]->ITCsyringconc, 100.0f);
  EXPECT_EQ(ppAllExperiments[1]->NDAT[1], 2);
  hb().expectDialog("695", {});
  hb().expectMessageBox("buffer", plat::IDOK);  // the note on buffer corrections, once
  hb().expectSaveFile("save experiment xp file as", dir_ + "iso.xp");
  W().EvDropFiles({dir_ + "t.isotherm"});
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  ASSERT_EQ(GetNExpAllocated(), 2);
  EXPECT_EQ(ppAllExperiments[2]->ExperimentType, ISOTHERM);
  EXPECT_EQ(ppAllExperiments[2]->NDAT[1], 3);
  // Upper-case DLS extension and unknown kinds are ignored.
  W().EvDropFiles({dir_ + "x.DLSDAT", dir_ + "y.txt"});
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(GetNExpAllocated(), 2);
}

TEST_F(LoadSave, SavedExperimentReloadsIntoTheNextSlotAndByDrop) {
  W();
  MenuLoad(Paths(WriteScans(3)), dir_ + "a.xp");
  ASSERT_EQ(GetNExpAllocated(), 1);
  ppAllExperiments[1]->Meniscus = 6.0512f;
  ASSERT_TRUE(ppAllExperiments[1]->SaveExperiment(nullptr, (dir_ + "a.xp").c_str()));
  // Loading the file puts a second experiment into slot 2; dropping it a third into slot 3.
  hb().expectOpenFile("select experiment", {dir_ + "a.xp"});
  ASSERT_TRUE(hb().window().Command(523));
  W().EvDropFiles({dir_ + "a.xp"});
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  ASSERT_EQ(GetNExpAllocated(), 3);
  EXPECT_FLOAT_EQ(ppAllExperiments[3]->Meniscus, 6.0512f);
  // The progress text of the third slot is drawn at y = 50 + 20 × 3.
  bool seen = false;
  for (const auto& item : hb().window().Transient())
    for (const auto* t : item.drawing.all<plat::gdi::op::TextOut>())
      seen = seen || (t->text == "loading " + dir_ + "a.xp   " && t->p.x == 50 && t->p.y == 110);
  EXPECT_TRUE(seen);
}

TEST_F(LoadSave, MissingExperimentFileCanBeLocatedOrDeclined) {
  W();
  hb().expectMessageBox("RELOADING EXPERIMENT", plat::IDNO);
  EXPECT_EQ(AddExperiment(&W(), (dir_ + "gone.xp").c_str()), 0);
  EXPECT_EQ(GetNExpAllocated(), 0);
  CExperiment* x = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_TRUE(x->SaveExperiment(nullptr, (dir_ + "here.xp").c_str()));
  delete x;
  hb().expectMessageBox("RELOADING EXPERIMENT", plat::IDYES);
  hb().expectOpenFile("locate", {dir_ + "here.xp"});
  EXPECT_EQ(AddExperiment(&W(), (dir_ + "gone.xp").c_str()), 1);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

TEST_F(LoadSave, FullCollectionRefusesOnce) {
  W();
  CExperiment* x = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_TRUE(x->SaveExperiment(nullptr, (dir_ + "e.xp").c_str()));
  delete x;
  for (int i = 1; i <= iMaxExp; ++i) ppAllExperiments[i] = new CExperiment;
  hb().expectMessageBox("LOADING FAILED", plat::IDOK);
  EXPECT_EQ(AddExperiment(&W(), (dir_ + "e.xp").c_str()), 0);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

TEST_F(LoadSave, RemoveNeedsANumberOfAtLeastOne) {
  W();
  for (int i = 1; i <= 2; ++i) PutVelocity(i);
  hb().expectInput("REMOVE EXPERIMENT", "0.5");  // names no slot: nothing removed
  hb().expectInput("REMOVE EXPERIMENT", "2");
  hb().expectInputCancel("REMOVE EXPERIMENT");
  ASSERT_TRUE(hb().window().Command(239));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(GetNExpAllocated(), 1);
  EXPECT_NE(ppAllExperiments[1], nullptr);
}

// A number below 1 names no slot: the collection is not touched, so the links stay (a removal
// call would re-sort the collection, reset every link and ask to re-enter them).
TEST_F(LoadSave, RemoveBelowOneKeepsTheLinks) {
  W();
  for (int i = 1; i <= 3; ++i) PutVelocity(i);
  iLINKCONCSA[3] = 2;
  hb().expectInput("REMOVE EXPERIMENT", "0.5");
  hb().expectInputCancel("REMOVE EXPERIMENT");
  ASSERT_TRUE(hb().window().Command(239));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(GetNExpAllocated(), 3);
  EXPECT_EQ(iLINKCONCSA[3], 2);
}

TEST_F(LoadSave, SwitchThreeAndOneOfFour) {
  W();
  CExperiment* xs[5];
  for (int i = 1; i <= 4; ++i) xs[i] = PutVelocity(i);
  hb().expectInput("SWITCH EXPERIMENT", "3");
  hb().expectInput("SWITCH EXPERIMENT", "1");
  ASSERT_TRUE(hb().window().Command(956));
  EXPECT_EQ(ppAllExperiments[1], xs[3]);
  EXPECT_EQ(ppAllExperiments[3], xs[1]);
  EXPECT_EQ(ppAllExperiments[2], xs[2]);
}

TEST_F(LoadSave, SaveFitAfterCancelledDialogWritesNothing) {
  W();
  CExperiment* x = PutVelocity(1);
  x->bPartialBoundaryFit = true;
  if (!CExperiment::ExportsAvailable()) {
    // Not built yet: said at once, before a folder or the noise is asked for.
    for (int id : {203, 252}) {
      const std::size_t before = hb().transcript().size();
      hb().expectMessageBox("NOT AVAILABLE", plat::IDOK);
      ASSERT_TRUE(hb().window().Command(id));
      EXPECT_EQ(hb().pendingAnswers(), 0u);
      ASSERT_EQ(hb().transcript().size(), before + 1) << id;
    }
    return;
  }
  hb().expectSaveFile("save fit in", "");  // cancelled: no partial-boundary question either
  ASSERT_TRUE(hb().window().Command(203));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_FALSE(Seen("save partial boundary raw data set?"));
}

// Without an editor or opener, Edit Data Files says so instead of doing nothing.
TEST_F(LoadSave, EditingWithoutAnEditorSaysSo) {
  W();
  const auto names = WriteScans(2);
  const char* visual = std::getenv("VISUAL");
  const std::string keep = visual ? visual : "";
  setenv("VISUAL", (dir_ + "no-such-editor").c_str(), 1);
  hb().expectOpenFile("Select File to Edit", {dir_ + "data/" + names[0]});
  hb().expectMessageBox("EDIT FILE", plat::IDOK);
  ASSERT_TRUE(hb().window().Command(201));
  if (visual) setenv("VISUAL", keep.c_str(), 1);
  else unsetenv("VISUAL");
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_TRUE(Seen(dir_ + "data/" + names[0]));
}

TEST_F(LoadSave, DeepCopyMakesTheFolderOnceAndReloadsRelative) {
  CExperiment* x = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_NE(x, nullptr);
  std::filesystem::create_directories(dir_ + "cfg");
  const std::string xp = dir_ + "cfg/xp1.xp";
  bMakeConfigDirsRelative = true;
  ASSERT_TRUE(x->DeepCopyExperimentToDisk(nullptr, xp.c_str(), false));
  EXPECT_FALSE(x->bInCopyX);
  EXPECT_STRNE(x->ExperimentFileName, xp.c_str()) << "a copy keeps the experiment's own name";
  for (int f = 1; f <= 3; ++f)
    EXPECT_TRUE(std::filesystem::exists(dir_ + "cfg/_xp1.xp/" + x->ppDataFileNames[f]));
  hb().expectMessageBox("", plat::IDOK);
  EXPECT_FALSE(x->DeepCopyExperimentToDisk(nullptr, xp.c_str(), false));
  EXPECT_TRUE(Seen("could not create new directory"));
  EXPECT_FALSE(x->bInCopyX);
  bMakeConfigDirsRelative = false;
  delete x;
  std::filesystem::rename(dir_ + "data", dir_ + "gone");  // the copy does not need the source
  CExperiment y;
  ASSERT_TRUE(y.ReloadExperiment(nullptr, xp.c_str()));
  EXPECT_TRUE(y.bExPathIsRelative);
}

// A deep copy whose data folder cannot be made names the folder and the system's reason, and
// writes no experiment file; once the way is clear the same copy goes through without a box.
TEST_F(LoadSave, DeepCopyNamesTheFolderItCannotMakeAndWhy) {
  CExperiment* x = Load(SEDVELOCITY, WriteScans(2));
  ASSERT_NE(x, nullptr);
  namespace fs = std::filesystem;
  fs::create_directories(dir_ + "cfg");
  std::ofstream(dir_ + "cfg/_xp1.xp") << "a file where the data folder goes\n";
  const struct {
    std::string xp, folder, reason;
  } cases[] = {
      {dir_ + "cfg/xp1.xp", dir_ + "cfg/_xp1.xp", "File exists"},
      {dir_ + "nocfg/xp1.xp", dir_ + "nocfg/_xp1.xp", "No such file or directory"},
      {dir_ + "cfg/_xp1.xp/xp2.xp", dir_ + "cfg/_xp1.xp/_xp2.xp", "Not a directory"},
  };
  for (const auto& c : cases) {
    const std::size_t mark = hb().transcriptSize();
    hb().expectMessageBox("", plat::IDOK);
    EXPECT_FALSE(x->DeepCopyExperimentToDisk(nullptr, c.xp.c_str(), false)) << c.xp;
    const auto shown = hb().transcriptFrom(mark);
    ASSERT_EQ(shown.size(), 1u) << c.xp;
    EXPECT_EQ(shown[0].text, "could not create new directory\n" + c.folder + ": " + c.reason);
    EXPECT_FALSE(fs::exists(c.xp)) << c.xp;
  }
  fs::remove(dir_ + "cfg/_xp1.xp");
  const std::size_t mark = hb().transcriptSize();
  EXPECT_TRUE(x->DeepCopyExperimentToDisk(nullptr, (dir_ + "cfg/xp1.xp").c_str(), false));
  EXPECT_EQ(hb().transcriptSize(), mark);
  EXPECT_TRUE(fs::is_directory(dir_ + "cfg/_xp1.xp"));
  delete x;
}

TEST_F(LoadSave, LocalRmsFileOverAllPointsWithoutFitLimits) {
  CExperiment* x = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_NE(x, nullptr);
  for (int f = 1; f <= 3; ++f) {
    x->pFitLeftLimInd[f] = x->pFitRightLimInd[f] = 0;
    for (int i = 1; i <= x->NDAT[f]; ++i) x->ppAFit[f][i] = x->ppAData[f][i] - 0.5f;
  }
  ASSERT_TRUE(x->MakeLocalRMSDFile(nullptr, (dir_ + "localrmsd.txt").c_str()));
  const auto lines = Lines(Read(dir_ + "localrmsd.txt"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "local rms error in individual data sets");
  EXPECT_EQ(lines[1], std::string(x->ppDataFileNames[x->CTIMEORDER[1]]) + " - 0.500000");
  delete x;
}

}  // namespace

namespace {

TEST_F(LoadSave, ConfigurationDroppedFirstStopsTheRest) {
  W();
  CExperiment* x = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_TRUE(x->SaveExperiment(nullptr, (dir_ + "d.xp").c_str()));
  delete x;
  hb().expectMessageBox("Attention", plat::IDOK);  // the configuration cannot be opened
  W().EvDropFiles({dir_ + "c.talvorn", dir_ + "d.xp"});
  EXPECT_EQ(GetNExpAllocated(), 0);
  W().EvDropFiles({dir_ + "d.xp"});
  EXPECT_EQ(GetNExpAllocated(), 1);
}

TEST_F(LoadSave, SaveAllAndSeveralExperimentsSave) {
  W();
  for (int i = 1; i <= 2; ++i) PutVelocity(i);
  hb().expectInput("SAVE EXPERIMENT", "1");
  hb().expectDialog("399", {});
  hb().expectSaveFile("save experiment data as", dir_ + "one.xp");
  hb().expectInput("SAVE EXPERIMENT", "2");
  hb().expectDialog("399", {});
  hb().expectSaveFile("save experiment data as", "");  // cancelled: nothing written
  ASSERT_TRUE(hb().window().Command(524));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "one.xp"));
  EXPECT_STREQ(ppAllExperiments[1]->ExperimentFileName, (dir_ + "one.xp").c_str());
  std::filesystem::remove(dir_ + "one.xp");
  ppAllExperiments[1]->Meniscus = 6.03f;
  ASSERT_TRUE(hb().window().Command(548));  // writes to its own name, which the writer reuses
  CExperiment y;
  ASSERT_TRUE(y.ReloadExperiment(nullptr, (dir_ + "one.xp").c_str()));
  EXPECT_FLOAT_EQ(y.Meniscus, 6.03f);
}

}  // namespace

namespace {

std::vector<std::string> g_started;
void RecordStart(const std::vector<std::string>& argv) { g_started = argv; }

TEST_F(LoadSave, LocalRmsCommandWritesTheWorkFileAndOpensIt) {
  W();
  PutVelocity(1);
  PutVelocity(2);
  plat::SetProcessHook(&RecordStart);
  g_started.clear();
  hb().expectInput("COPY DATA TABLE", "2");
  ASSERT_TRUE(hb().window().Command(883));
  plat::SetProcessHook(nullptr);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  const std::string file = std::string(TEMPPATH) + "localrmsd.txt";
  EXPECT_TRUE(std::filesystem::exists(file));
  ASSERT_FALSE(g_started.empty());
  EXPECT_EQ(g_started.back(), file);
  EXPECT_FALSE(Seen("no text editor could be started"));
}

// Where no text editor starts, the local rms errors written are shown in a box beside their file
// (the test above is the twin with an editor).
TEST_F(LoadSave, LocalRmsErrorsAreShownWhereNoEditorStarts) {
  W();
  PutVelocity(1);
  const std::string missing = dir_ + "no-such-editor";
  ScopedEnv visual("VISUAL", missing);
  hb().setAutoAcknowledge(true);
  ASSERT_TRUE(hb().window().Command(883));
  const std::string file = std::string(TEMPPATH) + "localrmsd.txt";
  const std::string written = Read(file);
  ASSERT_NE(written.find("local rms error in individual data sets"), std::string::npos) << written;
  int shown = 0;
  for (const auto& e : hb().transcript())
    if (e.kind == "messagebox" && e.caption == "Display Local RMS Errors") {
      ++shown;
      EXPECT_TRUE(e.style & plat::MB_FIXEDFONT);
      EXPECT_EQ(e.text, "The local rms report was written to\n" + file + "\n\nbut no text editor could be started "
                        "(could not start " + missing + ": No such file or directory):\n\n" + written);
    }
  EXPECT_EQ(shown, 1);
}

}  // namespace
