// The GUSSI commands and the NITPIC start through the main window: questions, files and the
// recorded argument vectors of the outside programs.
#include "distributions/distribstate.h"
#include "experiments/xpgussi.h"
#include "kit/nrutil.h"
#include "multisignal/mwlstate.h"
#include "parameters/modelstate.h"
#include "platform/app/app.h"
#include "platform/script/script.h"
#include "platform/sys/process.h"
#include "shell/entry.h"
#include "xp_fixture.h"

namespace {

// Drives the main window's GUSSI, fit-saving and NITPIC commands and checks the questions, the
// written files and the starts of outside programs. A typical test queues its answers, issues the
// command and then requires that no answer is left over, which shows that the expected questions
// were really asked. Record, installed as the process hook, collects the argument vectors here
// instead of letting a program run. The two script tests remove that hook and look for the start
// in the script's transcript.
std::vector<std::vector<std::string>> g_starts;
void Record(const std::vector<std::string>& argv) { g_starts.push_back(argv); }

class GussiCommands : public XpTest {
 protected:
  void SetUp() override {
    XpTest::SetUp();
    g_starts.clear();
    plat::SetProcessHook(&Record);
  }
  void TearDown() override {
    plat::SetProcessHook(nullptr);
    // Reset here because a failed ASSERT leaves a test body early, and the global flag would then
    // carry over into the next test.
    bMixContiDisc = false;
    XpTest::TearDown();
  }
  // An empty file is enough, since the commands look only for its presence and the tests never run
  // it. The folder has to come first because ofstream does not create one.
  void Install(const std::string& program) {
    std::filesystem::create_directories(std::filesystem::path(program).parent_path());
    std::ofstream(program) << "";
  }
};

TEST_F(GussiCommands, MissingProgramIsReportedAndNothingWritten) {
  W();
  PutVelocity(1);
  const std::string data = std::string(TEMPPATH) + "svdfrdata.dat";
  // Removes a leftover file, so that its absence after the command proves this command wrote
  // nothing.
  std::filesystem::remove(data);
  hb().expectMessageBox("GUSSI", plat::IDOK);
  ASSERT_TRUE(hb().window().Command(592));
  EXPECT_TRUE(Seen("Can't seem to find GUSSI script at " + BuildGussyPath() + " - Sorry!"));
  EXPECT_FALSE(std::filesystem::exists(data));
  EXPECT_TRUE(g_starts.empty());
}

TEST_F(GussiCommands, OneExperimentIsExportedWithoutAskingANumber) {
  W();
  PutVelocity(1);
  Install(BuildGussyPath());
  ASSERT_TRUE(hb().window().Command(592));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  ASSERT_EQ(g_starts.size(), 1u);
  EXPECT_EQ(g_starts[0],
            (std::vector<std::string>{gussypath, "--svdfr", std::string(TEMPPATH) + "svdfrdata.dat"}));
}

TEST_F(GussiCommands, NumberOfTheExperimentToExport) {
  W();
  // Slots 1 and 3 are filled and 2 stays empty, which gives the test a gap inside the valid range.
  PutVelocity(1);
  PutVelocity(3);
  Install(BuildGussyPath());
  // 0 and 31 lie just outside the range, and 3.7 would name the filled slot 3 if its fraction were
  // simply dropped.
  for (const char* refused : {"0", "31", "3.7"}) {  // no slot number: asked again, then cancelled
    hb().expectInput("GUSSI", refused);
    hb().expectInputCancel("experiment number must be a whole number from 1 to 30");
    ASSERT_TRUE(hb().window().Command(592));
  }
  // 2 is a valid slot number, so unlike the entries above it is not followed by a repeated
  // question.
  hb().expectInput("GUSSI", "2");  // an empty slot
  ASSERT_TRUE(hb().window().Command(592));
  hb().expectInputCancel("GUSSI");
  ASSERT_TRUE(hb().window().Command(592));
  // Covers the five commands so far: three refused numbers, the empty slot and the cancelled
  // prompt.
  EXPECT_TRUE(g_starts.empty());
  hb().expectInput("plot experiment #", "3");
  ASSERT_TRUE(hb().window().Command(592));
  EXPECT_EQ(g_starts.size(), 1u);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

TEST_F(GussiCommands, CtrlGAsksForTheDistributionOnlyWithAHybridModel) {
  W();
  PutVelocity(1);
  Install(BuildGussyPath());
  hb().expectMessageBox("GUSSI", plat::IDNO);
  ASSERT_TRUE(hb().window().Command(594));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_FALSE(Seen("GUSSI for distribution?"));

  // Hybrid model, every question answered no: the file holds only the end marker.
  bMixContiDisc = true;
  // Both boxes match the same title, so the order decides: the first answer declines the data
  // export, the second accepts the distribution.
  hb().expectMessageBox("GUSSI", plat::IDNO);
  hb().expectMessageBox("GUSSI", plat::IDYES);
  ASSERT_TRUE(hb().window().Command(594));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(Read(std::string(TEMPPATH) + "dist.txt"), "-999.999 -999.999\n");
  // The distribution was accepted, but a file without any curve does not start GUSSI.
  EXPECT_TRUE(g_starts.empty());
}

TEST_F(GussiCommands, DistributionSegmentsAndTheirGaps) {
  W();
  PutVelocity(1);
  PutVelocity(2);
  Install(BuildGussyPath());
  bMixContiDisc = true;
  // Element 0 is padding because the program counts points from 1. Segment 2 ends at 5 and segment
  // 3 begins at 8, so the gap row that joins them falls on the midpoint, (5 + 8) / 2 = 6.5, with
  // nan as its value.
  float s2[3] = {0, 4.0f, 5.0f}, s3[3] = {0, 8.0f, 9.0f};
  float c2[3] = {0, 0.1f, 0.2f}, c3[3] = {0, 0.3f, 0.4f};
  MCDcont2S = s2;
  MCDcont3S = s3;
  nMCDspecies2 = nMCDspecies3 = 2;
  CExperiment* x = ppAllExperiments[2];
  x->MCDlocCont2Concs = c2;
  x->MCDlocCont3Concs = c3;
  hb().expectInput("Data Set #", "5");  // names no experiment: refused
  // The refused number ends this command without a second prompt, so the valid number below needs
  // a command of its own.
  ASSERT_TRUE(hb().window().Command(593));
  hb().expectInput("Data Set #", "2");
  for (int b : {plat::IDYES, plat::IDYES, plat::IDYES, plat::IDYES})  // include and join both
    hb().expectMessageBox("GUSSI DISTRIBUTION", b);
  ASSERT_TRUE(hb().window().Command(593));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  // Segment 2 joined with nothing before it takes its own first s-value for the gap.
  EXPECT_EQ(Read(std::string(TEMPPATH) + "dist.txt"),
            "4.000000e+00 nan\n4.000000e+00 1.000000e-01\n5.000000e+00 2.000000e-01\n"
            "6.500000e+00 nan\n8.000000e+00 3.000000e-01\n9.000000e+00 4.000000e-01\n"
            "-999.999 -999.999\n");
  ASSERT_EQ(g_starts.size(), 1u);
  EXPECT_EQ(g_starts[0][1], "--cofs");
  // These pointers refer to arrays on this function's stack and must be cleared before it returns.
  x->MCDlocCont2Concs = x->MCDlocCont3Concs = nullptr;
  MCDcont2S = MCDcont3S = nullptr;
  nMCDspecies2 = nMCDspecies3 = 0;
}

// A decomposition of two sets of two signals: discrete species and segments of one chromophore
// each, curve by curve.
TEST_F(GussiCommands, MultiSignalDistributionCurves) {
  W();
  PutVelocity(1);
  Install(BuildGussyPath());
  // The signal and set counts are global and are put back at the end of the test.
  const int keepSets = gNSETS, keepSignals = gNMULTIWLVEL;
  gNSETS = gNMULTIWLVEL = 2;
  bMultiWLContiDisc = true;
  float sd[2] = {0, 3.0f}, s1[3] = {0, 1.0f, 2.0f}, s2[3] = {0, 4.0f, 5.0f};
  MCDactivesdiscS = sd;
  MCDcont1S = s1;
  MCDcont2S = s2;
  MCDnactivedisc = 1;
  nMCDspecies1 = nMCDspecies2 = 2;
  auto* set = new CmwlXSet;
  set->MultiWLDiscConcs = vector(1, 1);
  set->MultiWLDiscConcs[1] = 0.5f;
  set->MultiWLCont1Concs = matrix(1, 2, 1, 2);
  set->MultiWLCont2Concs = matrix(1, 2, 1, 2);
  for (int w = 1; w <= 2; ++w)
    for (int i = 1; i <= 2; ++i) {
      // Each value tells where it came from: 21 in the file is segment 1, chromophore 2, point 1
      // (10 * 2 + 1), and 101 is segment 2, chromophore 1, point 1 (100 * 1 + 1).
      set->MultiWLCont1Concs[w][i] = 10.0f * w + i;
      set->MultiWLCont2Concs[w][i] = 100.0f * w + i;
    }
  // Only slot 2 is filled, which leaves set 1 valid by number but without results.
  ppmwlXSets[2] = set;

  // Set 1 has no results and set 3 does not exist: nothing written, GUSSI not started.
  for (const char* n : {"1", "3"}) {
    // Deleted in each round, so a file from an earlier export cannot hide or fake a result.
    std::filesystem::remove(std::string(TEMPPATH) + "dist.txt");
    hb().expectInput("Multi-WL Set #", n);
    ASSERT_TRUE(hb().window().Command(593));
    EXPECT_FALSE(std::filesystem::exists(std::string(TEMPPATH) + "dist.txt")) << n;
  }
  hb().expectInput("Multi-WL Set #", "2");
  const int Y = plat::IDYES, N = plat::IDNO;
  // The list also fixes which questions are skipped. Accepting a chromophore ends the choice for
  // that segment, so curve 1 is not asked about chromophore 2 of segment 2, while curve 2 refuses
  // the first and is asked about the second. Declining a segment skips its chromophores.
  for (const auto& [q, b] : std::vector<std::pair<std::string, int>>{
           {"include discrete species ?", Y},
           // curve 1: chromophore 2 of segment 1, then segment 2 joined with chromophore 1
           {"include continuous segment 1?", Y},
           {"include chromophore 1 of segment 1, MSSV set 2?", N},
           {"include chromophore 2 of segment 1, MSSV set 2?", Y},
           {"include continuous segment 2?", Y},
           {"concatenate segment 2?", Y},
           {"include chromophore 1 of segment 2, MSSV set 2?", Y},
           {"assemble another ck(s) curve to include?", Y},
           // curve 2: segment 2 alone, not joined, no chromophore chosen
           {"include continuous segment 1?", N},
           {"include continuous segment 2?", Y},
           {"concatenate segment 2?", N},
           {"include chromophore 1 of segment 2, MSSV set 2?", N},
           {"include chromophore 2 of segment 2, MSSV set 2?", N},
           {"assemble another ck(s) curve to include?", N}})
    hb().expectMessageBox(q, b);
  ASSERT_TRUE(hb().window().Command(593));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  // The discrete species come first, closed by their own markers. In curve 1 the joining row lies
  // at (2 + 4) / 2 = 3. Curve 2 has no chromophore chosen and therefore adds no data rows.
  EXPECT_EQ(Read(std::string(TEMPPATH) + "dist.txt"),
            "3.000000e+00 5.000000e-01\n-111.111 -111.111\n-999.999 -999.999\n"
            "1.000000e+00 2.100000e+01\n2.000000e+00 2.200000e+01\n"
            "3.000000e+00 nan\n4.000000e+00 1.010000e+02\n5.000000e+00 1.020000e+02\n"
            "-999.999 -999.999\n"
            "-999.999 -999.999\n-999.999 -999.999\n");
  ASSERT_EQ(g_starts.size(), 1u);
  EXPECT_EQ(g_starts[0][1], "--cofs");

  // The bounds have to repeat those of the allocation, because these helpers shift the pointer by
  // the lower bound.
  free_vector(set->MultiWLDiscConcs, 1, 1);
  free_matrix(set->MultiWLCont1Concs, 1, 2, 1, 2);
  free_matrix(set->MultiWLCont2Concs, 1, 2, 1, 2);
  delete set;
  // Cleared after the delete so that the global table keeps no dangling pointer.
  ppmwlXSets[2] = nullptr;
  bMultiWLContiDisc = false;
  gNSETS = keepSets;
  gNMULTIWLVEL = keepSignals;
  MCDactivesdiscS = MCDcont1S = MCDcont2S = nullptr;
  MCDnactivedisc = nMCDspecies1 = nMCDspecies2 = 0;
}

TEST_F(GussiCommands, NitpicGetsTheFileWithForwardSlashes) {
  W();
  const std::string keep = std::filesystem::current_path().string();
  // The working folder belongs to the whole process, so the old one is kept and restored at the
  // end.
  std::filesystem::current_path(dir_);
  hb().expectMessageBox("NITPIC", plat::IDOK);
  W().CallNITPIC("C:\\data\\run 1.itc");
  EXPECT_TRUE(Seen("Can't seem to find NITPIC at " + NitpicPath() + " - Sorry!"));
  EXPECT_TRUE(g_starts.empty());

  Install(NitpicPath());
  // The .itc file need not exist, since only its path is passed on.
  W().CallNITPIC("C:\\data\\run 1.itc");
  ASSERT_EQ(g_starts.size(), 1u);
  // The space in the name stays inside one argument, while the text file checked below joins
  // program and path with a plain space and no quotes.
  EXPECT_EQ(g_starts[0], (std::vector<std::string>{NitpicPath(), "C:/data/run 1.itc"}));
  EXPECT_EQ(Read(dir_ + "nitpiccommandline.txt"), NitpicPath() + " C:/data/run 1.itc");

  // Through the load command: an ".itc" file is not loaded, NITPIC is offered.
  const std::string raw = dir_ + "data/cell 2.itc";
  std::ofstream(raw) << "raw";
  hb().expectOpenFile("select files", {raw});
  hb().expectMessageBox("LOAD ITC DATA", plat::IDOK);
  // The first box tells the user to use NITPIC first, and the second asks whether to start it, so
  // only the second needs a Yes.
  hb().expectMessageBox("LOAD ITC DATA", plat::IDYES);
  W().CmLoadExperiment(ITC);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  ASSERT_EQ(g_starts.size(), 2u);
  EXPECT_EQ(g_starts[1], (std::vector<std::string>{NitpicPath(), raw}));
  std::filesystem::current_path(keep);
}

TEST_F(GussiCommands, SaveFitDataThroughTheMenu) {
  W();
  CExperiment* x = PutVelocity(1);
  x->bPartialBoundaryFit = true;
  // With a constant fit and zero noise, every saved point must read back as exactly 0.5.
  for (int f = 1; f <= x->NFILES; ++f)
    for (int i = 1; i <= x->NDAT[f]; ++i) x->ppAFit[f][i] = 0.5f;
  std::filesystem::create_directories(dir_ + "out");
  hb().expectSaveFile("save fit in", dir_ + "out/run.dat");
  hb().expectInput("add noise?", "0");
  hb().expectMessageBox("save partial boundary raw data set?", plat::IDYES);
  ASSERT_TRUE(hb().window().Command(203));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  XLAPARAMETER h{};
  int n = 0;
  float *r = nullptr, *a = nullptr;
  bool tok = false;
  // The chosen name run.dat serves as a stem: the fit of scan 2 lands in run_scan2.RA1.
  ASSERT_EQ(LoadVUZFile((dir_ + "out/run_scan2.RA1").c_str(), &h, &n, &r, &a, nullptr, &tok, 0), 1);
  // Only points within the fit limits are saved; both ends count, hence the + 1.
  EXPECT_EQ(n, x->pFitRightLimInd[2] - x->pFitLeftLimInd[2] + 1);
  EXPECT_FLOAT_EQ(a[1], 0.5f);
  EXPECT_NE(std::string(h.commentline).find("[T OK]"), std::string::npos);
  // The loader allocated both arrays from index 1, and the caller has to free them.
  free_vector(r, 1, n);
  free_vector(a, 1, n);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "out/fcan2.RA1"));  // the raw data of the window
}

// The same commands in script mode: starts are recorded in the transcript, never run.
TEST_F(GussiCommands, ScriptRecordsTheStartOfGussi) {
  // Without the fixture's hook the start reaches the script's own transcript, where it can be
  // checked.
  plat::SetProcessHook(nullptr);
  const auto names = WriteScans(3);
  Install(std::string(TALVORNPATH) + "GUSSI/GUSSI.exe");
  RegisterTalvornMainWindow();
  std::ofstream(dir_ + "talvornparams.ini") << "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n";  // no first start
  std::string script;
  script += "open";
  for (const auto& n : names) script += " \"" + dir_ + "data/" + n + "\"";
  script += " match \"select files\"\ninput 1 match \"LOAD FILES\"\ndialog 399\n";
  script += "autoack on\n";
  script += "save \"" + dir_ + "run.xp\" match \"save experiment\"\ncommand 200\n";
  // Command 592 exports straight away with one experiment loaded. The No is for the data question
  // of Ctrl+G, so that key adds no second data export.
  script += "command 592\nmessagebox No match \"GUSSI for data\"\npress G ctrl\nquit\n";
  std::ostringstream out, err;
  const int rc = plat::script::RunScript(script, "test", {}, out, err);
  EXPECT_EQ(rc, 0) << err.str() << out.str();
  // The transcript puts each argument in its own quotes, so the match also proves how the
  // arguments were split.
  const std::string expect = "process\t\t\"" + std::string(TALVORNPATH) + "GUSSI/GUSSI.exe\" \"--svdfr\" \"" +
                             std::string(TEMPPATH) + "svdfrdata.dat\"";
  EXPECT_NE(out.str().find(expect), std::string::npos) << out.str();
  plat::SetContentFactory(nullptr);
}

// A raw ".itc" file chosen with the ITC load command in script mode: the two questions, and
// NITPIC's start recorded with its argument vector instead of run.
TEST_F(GussiCommands, ScriptOffersNitpicForARawItcFile) {
  plat::SetProcessHook(nullptr);
  Install(NitpicPath());
  RegisterTalvornMainWindow();
  std::ofstream(dir_ + "talvornparams.ini") << "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n";
  std::filesystem::create_directories(dir_ + "data");
  const std::string raw = dir_ + "data/cell 2.itc";
  std::ofstream(raw) << "raw";
  // The answers stand before the menu line because that command asks for them while it runs.
  const std::string script = "open \"" + raw + "\" match \"select files\"\n"
                             "messagebox OK match \"Please load .itc data file in NITPIC first\"\n"
                             "messagebox Yes match \"do you want to start NITPIC?\"\n"
                             "menu \"Data/Load New ITC Data\"\nquit\n";
  std::ostringstream out, err;
  EXPECT_EQ(plat::script::RunScript(script, "test", {}, out, err), 0) << err.str() << out.str();
  EXPECT_NE(out.str().find("process\t\t\"" + NitpicPath() + "\" \"" + raw + "\""),
            std::string::npos)
      << out.str();
  EXPECT_EQ(GetNExpAllocated(), 0);  // the raw file is not loaded
  plat::SetContentFactory(nullptr);
}

}  // namespace
