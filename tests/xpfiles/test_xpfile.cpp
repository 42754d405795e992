// The experiment file: round trips of every field, old shorter files with their questions and
// rewrite, the relative data folder, the old third line, the number parse rules and the counts
// read from the file.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "experiments/xpfile.h"
#include "xp_fixture.h"

namespace {

// Gives every field of the line table a value that differs from its default: the fixed-point
// ones with more digits than six decimals hold (a typed buffer viscosity of 0.0099198 P, the last
// lag of a DLS window at log10 -2.1249387), the others in a form "%e" keeps.
void Scramble(CExperiment& x) {
  int n = 0;
  for (const XpItem& it : XpTableItems(x, 4, 112)) {
    ++n;
    if (it.readOnly) continue;
    if (it.f) *it.f = (it.fmt == XpFmt::Sci) ? 1.25e-5f * n : 0.5f + 0.1234567f * n;
    if (it.d) *it.d = 0.25 + 0.0123456789 * n;
    if (it.i) *it.i = (it.line == 29) ? 4 : (it.line == 84 && x.ExperimentType != ITC) ? 0 : 1;
    if (it.b) *it.b = !*it.b;
  }
  x.Meniscus = 6.05f;  // inside the data so the fit window stays sensible
  x.Bottom = 6.85f;
  x.FitLeftLim = 6.1000004f;
  x.FitRightLim = 6.7999997f;
  x.fAverageTemperature = 21.5f;
  x.Rotor = EIGHTHOLE;
  x.bCorrectRotorStretchTI = x.bCorrectRotorStretchMC = false;
  x.bPartialBoundaryFit = false;
  x.bAllComponentCZero = x.bAllComponentDZero = false;
  x.Pathlength = 0.3f;
  x.SWLIMITSISOTHERMfast = true;
  for (int k = 1; k <= NEXTRACONCS; ++k) x.pLocalExtraConcs[k] = 1e-6f * k;
  for (int f = 1; f <= x.NFILES; ++f)
    if (x.ppMultiLocalConcentrations)
      for (int k = 1; k <= 8; ++k) x.ppMultiLocalConcentrations[f][k] = 1e-7f * (f + k);
  std::snprintf(x.Comment, 1000, "run 7, cell 2: A_B #3 / pH 7.4");
}

// Every table item of `a` equals the one of `b`: a fixed-point one exactly, one in "%e" to its
// six digits.
void ExpectSameItems(CExperiment& a, CExperiment& b) {
  auto ia = XpTableItems(a, 4, 112);
  auto ib = XpTableItems(b, 4, 112);
  ASSERT_EQ(ia.size(), ib.size());
  for (size_t k = 0; k < ia.size(); ++k) {
    SCOPED_TRACE(std::string("line ") + std::to_string(ia[k].line) + " " + ia[k].label);
    if (ia[k].readOnly) continue;
    if (ia[k].f && ia[k].fmt == XpFmt::Fixed) {
      EXPECT_EQ(*ia[k].f, *ib[k].f);
    } else if (ia[k].f) {
      EXPECT_NEAR(*ia[k].f, *ib[k].f, 1e-6 + 1e-6 * std::fabs(*ia[k].f));
    }
    if (ia[k].d && ia[k].fmt == XpFmt::Fixed) {
      EXPECT_EQ(*ia[k].d, *ib[k].d);
    } else if (ia[k].d) {
      EXPECT_NEAR(*ia[k].d, *ib[k].d, 1e-6 * std::fabs(*ia[k].d));
    }
    if (ia[k].i) {
      EXPECT_EQ(*ia[k].i, *ib[k].i);
    }
    if (ia[k].b) {
      EXPECT_EQ(*ia[k].b, *ib[k].b);
    }
  }
}

class XpFileTest : public XpTest {};

TEST_F(XpFileTest, RoundTripOfEveryScanTypeKeepsEveryField) {
  const EXPERIMENTTYPE types[] = {SEDVELOCITY, SEDEQUILIBRIUM, MULTISEDEQ};
  const auto names = WriteScans(3);
  for (EXPERIMENTTYPE t : types) {
    SCOPED_TRACE(XpTypeName(t));
    CExperiment* a = Load(t, names);
    ASSERT_NE(a, nullptr);
    Scramble(*a);
    const std::string path = dir_ + "exp.xp";
    ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
    EXPECT_STREQ(a->ExperimentFileName, path.c_str());
    const auto lines = Lines(Read(path));
    // 112 items, the per-file concentrations and extra concentrations, the pair tables empty.
    int extra = a->ppMultiLocalConcentrations ? 8 * a->NFILES : 0;
    extra += NEXTRACONCS + NEXTRACONCS * ((t == SEDVELOCITY) ? 1 : a->NFILES);
    EXPECT_EQ(lines.size(), 113u - 2u + extra) << "the items 43, 44 stand for their blocks";
    EXPECT_EQ(lines[1], "run 7, cell 2: A_B #3 / pH 7.4");
    // The digits a value needs, and six decimals where they hold it, as before.
    EXPECT_EQ(lines[12], "6.1000004 (FitLeftLim)");
    EXPECT_EQ(lines[13], "6.7999997 (FitRightLim)");
    EXPECT_EQ(lines[6], "6.050000 (Meniscus)");
    CExperiment b;
    ASSERT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
    EXPECT_EQ(b.ExperimentType, t);
    EXPECT_STREQ(b.Comment, a->Comment);
    EXPECT_EQ(b.NFILES, 3);
    ExpectSameItems(*a, b);
    EXPECT_EQ(b.Rotor, EIGHTHOLE);
    EXPECT_FLOAT_EQ(b.Pathlength, 0.3f);
    for (int k = 1; k <= NEXTRACONCS; ++k) EXPECT_FLOAT_EQ(b.pLocalExtraConcs[k], 1e-6f * k);
    if (a->ppMultiLocalConcentrations) {
      EXPECT_FLOAT_EQ(b.ppMultiLocalConcentrations[3][8], 1.1e-6f);
    }
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    // A file that needed nothing is not rewritten.
    EXPECT_EQ(Read(path), a->FormatExperimentFile(path.c_str()));
    delete a;
  }
}

TEST_F(XpFileTest, ExperimentWithoutDataWritesNothing) {
  CExperiment x;
  EXPECT_FALSE(x.SaveExperiment(nullptr, (dir_ + "none.xp").c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "none.xp"));
  EXPECT_TRUE(hb().transcript().empty());
}

// A velocity experiment keeps one row of extra concentrations; fresh from its scans it must
// be zero, not whatever the heap held (the freed block below is likely to be reused for it).
TEST_F(XpFileTest, FreshVelocityExperimentWritesZeroExtraConcentrations) {
  float** junk = matrix(1, 1, 1, NEXTRACONCS);
  for (int j = 1; j <= NEXTRACONCS; ++j) junk[1][j] = 7.0e-45f * j;
  free_matrix(junk, 1, 1, 1, NEXTRACONCS);
  CExperiment* x = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_NE(x, nullptr);
  for (int j = 1; j <= NEXTRACONCS; ++j) EXPECT_EQ(x->ppMultiLocalExtraConcs[1][j], 0.0f) << j;
  const std::string xp = dir_ + "v.xp";
  ASSERT_TRUE(x->SaveExperiment(nullptr, xp.c_str()));
  int seen = 0;
  for (const std::string& l : Lines(Read(xp)))
    if (l.find("(ppMultiLocalExtraConcs[") != std::string::npos) {
      ++seen;
      EXPECT_EQ(std::stof(l), 0.0f) << l;
    }
  EXPECT_EQ(seen, NEXTRACONCS);
  delete x;
}

TEST_F(XpFileTest, WholeCommentLineComesBack) {
  CExperiment* a = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_NE(a, nullptr);
  std::string longc(300, 'c');
  longc += " end";
  std::snprintf(a->Comment, 1000, "%s", longc.c_str());
  const std::string path = dir_ + "c.xp";
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  CExperiment b;
  ASSERT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_EQ(std::string(b.Comment), longc);
  // A character outside the allowed set ends the comment.
  EXPECT_EQ(XpCleanComment("ABC buffer (pH 7)"), "ABC buffer ");
  delete a;
}

// A file cut after line 37 asks for the pathlength, rotor and stretch settings and is brought to
// the current form.
TEST_F(XpFileTest, FileEndingAfterLine37AsksAndIsRewritten) {
  CExperiment* a = Load(MULTISEDEQ, WriteScans(3));
  ASSERT_NE(a, nullptr);
  a->blocalFitTimeIndepNoise = true;
  const std::string path = dir_ + "old.xp";
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  auto lines = Lines(Read(path));
  std::string cut;
  const size_t upTo37 = 37 + 8 * 3;  // line 35 holds 8 values per file after its count
  for (size_t k = 0; k < upTo37; ++k) cut += lines[k] + "\r\n";
  { std::ofstream(path) << cut; }
  hb().clear();
  hb().expectMessageBox("LOADING EXPERIMENT", plat::IDOK);  // please enter pathlength
  hb().expectInput("Pathlength", "0.3");
  hb().expectMessageBox("LOADING EXPERIMENT", plat::IDNO);  // save change?
  hb().expectMessageBox("LOADING EXPERIMENT", plat::IDOK);  // rotor type
  hb().expectInput("LOADING EXPERIMENT", "4");
  hb().expectMessageBox("LOADING EXPERIMENT", plat::IDYES);  // old format - update?
  hb().expectMessageBox("LOADING EXPERIMENT", plat::IDYES);  // correct TI for stretching
  hb().expectMessageBox("LOADING EXPERIMENT", plat::IDNO);   // mass balance
  CExperiment b;
  ASSERT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_FLOAT_EQ(b.Pathlength, 0.3f);
  EXPECT_EQ(b.Rotor, FOURHOLE);
  EXPECT_TRUE(b.bCorrectRotorStretchTI);
  EXPECT_FALSE(b.bCorrectRotorStretchMC);
  // Defaults of the later lines.
  EXPECT_FLOAT_EQ(b.fBufferIonizationEnthalpy, 1.22f);
  EXPECT_FLOAT_EQ(b.deltaHapplocal, -10.0f);
  EXPECT_TRUE(b.bUseMonteCarloResiduals);
  EXPECT_DOUBLE_EQ(b.MonteCarloNoise, b.ExperimentalNoise);
  // Rewritten in the current form, with line feeds only.
  const std::string again = Read(path);
  EXPECT_EQ(again.find('\r'), std::string::npos);
  EXPECT_GT(Lines(again).size(), 112u);
  delete a;
}

TEST_F(XpFileTest, VelocityFileWithoutPerFileExtraBlockReadsLine45) {
  CExperiment* a = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_NE(a, nullptr);
  a->bContainsNoBackdiffusion = true;
  const std::string path = dir_ + "v.xp";
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  // Remove the three lines of the per-file block.
  std::string text;
  for (const auto& l : Lines(Read(path)))
    if (l.find("ppMultiLocalExtraConcs") == std::string::npos) text += l + "\n";
  { std::ofstream(path) << text; }
  CExperiment b;
  ASSERT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_TRUE(b.bContainsNoBackdiffusion);
  EXPECT_EQ(Read(path), text) << "not rewritten for that reason alone";
  delete a;
}

TEST_F(XpFileTest, RelativeDataFolderMovesWithTheFile) {
  const auto names = WriteScans(3, "cfg/_exp1.xp");
  CExperiment* a = Load(SEDVELOCITY, names, "cfg/_exp1.xp");
  ASSERT_NE(a, nullptr);
  const std::string stored = a->LoadFilenamesString;
  bMakeConfigDirsRelative = true;
  ASSERT_TRUE(a->SaveExperiment(nullptr, (dir_ + "cfg/exp1.xp").c_str()));
  bMakeConfigDirsRelative = false;
  EXPECT_EQ(Lines(Read(dir_ + "cfg/exp1.xp"))[2], "\"_exp1.xp\" \" " + Join(names) + "\"");
  // The real data folder stays in memory, so an absolute save names it.
  EXPECT_EQ(std::string(a->LoadFilenamesString), stored);
  ASSERT_TRUE(a->SaveExperiment(nullptr, (dir_ + "abs.xp").c_str()));
  EXPECT_EQ(Lines(Read(dir_ + "abs.xp"))[2], stored);
  delete a;
  std::filesystem::rename(dir_ + "cfg", dir_ + "moved");
  CExperiment b;
  ASSERT_TRUE(b.ReloadExperiment(nullptr, (dir_ + "moved/exp1.xp").c_str()));
  EXPECT_TRUE(b.bExPathIsRelative);
  EXPECT_EQ(b.NFILES, 3);
  // Saving it again keeps the relative form.
  ASSERT_TRUE(b.SaveExperiment(nullptr, (dir_ + "moved/exp1.xp").c_str()));
  EXPECT_EQ(Lines(Read(dir_ + "moved/exp1.xp"))[2].substr(0, 11), "\"_exp1.xp\" ");
}

TEST_F(XpFileTest, DataLocationForms) {
  struct Row {
    const char* line;
    const char* dir;
    const char* files;
    bool relative;
  } rows[] = {
      {"C:\\data\\run1.ip1", "C:\\data", "run1.ip1", false},
      {"/d/x/a.RA1", "/d/x", "a.RA1", false},
      {"/d/x a.RA1 b.RA1", "/d/x", "a.RA1 b.RA1", false},
      {"\"/d/x\" \" a.RA1 b.RA1\"", "/d/x", "a.RA1 b.RA1", false},
      {"\"/d/x\" \"\"t.nitpic\"", "/d/x", "t.nitpic", false},
      {"\"_e.xp\" \" a.RA1\"", "/cfg/_e.xp", "a.RA1", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    XpDataLocation loc = XpParseLocation(r.line, "/cfg/e.xp");
    EXPECT_EQ(loc.directory, r.dir);
    EXPECT_EQ(loc.files, r.files);
    EXPECT_EQ(loc.relative, r.relative);
  }
}

TEST_F(XpFileTest, NumberParseRules) {
  double v = 0;
  EXPECT_TRUE(XpLeadingNumber("  -2.5 (x)", v));
  EXPECT_EQ(v, -2.5);
  EXPECT_TRUE(XpLeadingNumber("1e-50 (x)", v));
  EXPECT_TRUE(XpLeadingNumber("+3", v));
  EXPECT_EQ(v, 3);
  EXPECT_FALSE(XpLeadingNumber("(x) 3", v));
  EXPECT_FALSE(XpLeadingNumber("", v));
  struct Row {
    XpRule rule;
    double in, out;
  } rows[] = {
      {XpRule::FloorInt, -0.5, -1},   {XpRule::TruncInt, -0.5, 0},   {XpRule::TruncInt, 8.9, 8},
      {XpRule::FlagFloorNz, 0.5, 0},  {XpRule::FlagFloorNz, -0.5, 1}, {XpRule::FlagFloorPos, -0.5, 0},
      {XpRule::FlagFloorPos, 1.0, 1}, {XpRule::FlagPos, 0.5, 1},     {XpRule::FlagPos, 0.0, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(XpApplyRule(r.rule, r.in), r.out) << r.in;
}

TEST_F(XpFileTest, UnknownRotorAndTypeStillEndTheirLines) {
  CExperiment* a = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_NE(a, nullptr);
  a->Rotor = static_cast<ROTORTYPE>(6);
  const std::string text = a->FormatExperimentFile((dir_ + "r.xp").c_str());
  EXPECT_NE(text.find("\n6 (rotor type: )\n0 (correct for rotor stretch in TI noise)\n"),
            std::string::npos);
  EXPECT_NE(text.find("3 (sets of extra parameters follow)\n"), std::string::npos);
  delete a;
}

TEST_F(XpFileTest, SurplusExtraCountsAreReadAndDropped) {
  CExperiment* a = Load(SEDEQUILIBRIUM, WriteScans(2));
  ASSERT_NE(a, nullptr);
  a->bCorrectRotorStretchTI = false;
  const std::string path = dir_ + "n.xp";
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  // Count 5 instead of 3: two more values in line 43 and in every per-file row.
  std::string text;
  int row = 0;
  for (const auto& l : Lines(Read(path))) {
    if (l == "3 (sets of extra parameters follow)") {
      text += "5 (sets of extra parameters follow)\n";
      continue;
    }
    text += l + "\n";
    if (l.find("pLocalExtraConcs[3]") != std::string::npos && l[0] != ' ' &&
        l.find("ppMulti") == std::string::npos)
      text += "9e-1 (x)\n9e-1 (x)\n";
    if (l.find("][3])") != std::string::npos && l.find("ppMultiLocalExtraConcs") != std::string::npos) {
      text += "8e-1 (x)\n8e-1 (x)\n";
      ++row;
    }
  }
  EXPECT_EQ(row, 2);
  { std::ofstream(path) << text; }
  hb().expectMessageBox("Save it in the current form?", plat::IDYES);
  CExperiment b;
  ASSERT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(b.bContainsNoBackdiffusion, a->bContainsNoBackdiffusion);
  EXPECT_FLOAT_EQ(b.fBufferIonizationEnthalpy, a->fBufferIonizationEnthalpy);
  // Rewritten with the current count, once the user agreed.
  EXPECT_NE(Read(path).find("3 (sets of extra parameters follow)"), std::string::npos);
  delete a;
}

// A file count that differs from the data loaded (one typed wrong, or beyond an int) refuses
// the file naming the file and its line; the file as saved loads.
TEST_F(XpFileTest, InconsistentFileCountFailsNamingTheLine) {
  CExperiment* a = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_NE(a, nullptr);
  const std::string path = dir_ + "f.xp";
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  const std::string saved = Read(path);
  const std::size_t at = saved.find("3 (NFILES)");
  ASSERT_NE(at, std::string::npos);
  const int line = 1 + static_cast<int>(std::count(saved.begin(), saved.begin() + static_cast<long>(at), '\n'));
  for (const std::string count : {"4", "2147483648", "3"}) {
    std::string text = saved;
    text.replace(at, 1, count);
    { std::ofstream(path) << text; }
    hb().clear();
    CExperiment b;
    if (count == "3") {
      EXPECT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
      EXPECT_FALSE(Seen("NFILES"));
      continue;
    }
    hb().expectMessageBox("LOAD ERROR", plat::IDOK);
    EXPECT_FALSE(b.ReloadExperiment(nullptr, path.c_str()));
    EXPECT_TRUE(Seen(path + ", line " + std::to_string(line) + ": NFILES: " + count +
                     " differs from the 3 data files loaded"))
        << count;
  }
  delete a;
}

TEST_F(XpFileTest, GlobalVbarQuestionOnlyWhenBothDiffer) {
  CExperiment* a = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_NE(a, nullptr);
  const std::string path = dir_ + "g.xp";
  VBAR20 = 0.71f;
  HYDRATION = 0.3f;
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  VBAR20 = 0.75f;  // only one differs: nothing asked
  {
    CExperiment b;
    ASSERT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
    EXPECT_FLOAT_EQ(VBAR20, 0.75f);
  }
  HYDRATION = 0.1f;
  hb().expectMessageBox("LOADING EXPERIMENT", plat::IDYES);
  CExperiment c;
  ASSERT_TRUE(c.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_FLOAT_EQ(VBAR20, 0.71f);
  EXPECT_FLOAT_EQ(HYDRATION, 0.3f);
  EXPECT_TRUE(Seen("overwrite global VBAR20 and HYDRATION?"));
  delete a;
}

}  // namespace

namespace {

// The lines whose meaning depends on the type, for every type (golden labels).
TEST(XpFileLayout, TypeDependentLinesOfEveryType) {
  struct Row {
    EXPERIMENTTYPE type;
    const char* line1;
    const char* line7;
    const char* line11;
    const char* line17;
  } rows[] = {
      {SEDVELOCITY, "0 (ExperimentType:  SEDVELOCITY)", "(Meniscus)", "(MAXBOTTOM)", "(blocalFitTimeIndepNoise)"},
      {DLS, "1 (ExperimentType:  DLS)", "(Meniscus)", "(MAXBOTTOM)", "(blocalFitTimeIndepNoise)"},
      {SEDEQUILIBRIUM, "3 (ExperimentType:  SEDEQUILIBRIUM)", "(Meniscus)", "(MAXBOTTOM)", "(blocalFitTimeIndepNoise)"},
      {MULTISEDEQ, "4 (ExperimentType:  MULTISEDEQ)", "(Meniscus)", "(MAXBOTTOM)", "(blocalFitTimeIndepNoise)"},
      {ISOTHERM, "5 (ExperimentType:  ISOTHERM)", "6 (SWISOTHERMDATA)", "(MAXBOTTOM)", "(blocalFitTimeIndepNoise)"},
      {ITC, "6 (ExperimentType:  ITC)", "(ITCTripleIniCtoBSyringeRatio)", "2 (titrationtype)", "(ITCsyringconc)"},
      {SURFBIND, "7 (ExperimentType:  SURFBIND)", "12 (SURFTITRATION)", "(MAXBOTTOM)", "(blocalFitTimeIndepNoise)"},
      {SPRSOLCOMP, "8 (ExperimentType:  SPRSOLCOMP)", "13 (SURFCOMPISOTHERM)", "3 (competitiontype)", "(blocalFitTimeIndepNoise)"},
      {SPECTROSCOPY, "9 (ExperimentType:  SPECTROSCOPY)", "15 (FLUORQUENCHISOTHERM)", "(MAXBOTTOM)", "(QFluorescenceRatio)"},
      {ANISOTROPY, "10 (ExperimentType:  ANISOTROPY)", "14 (ANISOTROPISOTHERM)", "(MAXBOTTOM)", "(blocalFitTimeIndepNoise)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line1);
    CExperiment x;
    x.ExperimentType = r.type;
    x.DataType = r.type == ISOTHERM ? SWISOTHERMDATA : r.type == SURFBIND ? SURFTITRATION
               : r.type == SPRSOLCOMP ? SURFCOMPISOTHERM : r.type == SPECTROSCOPY ? FLUORQUENCHISOTHERM
               : r.type == ANISOTROPY ? ANISOTROPISOTHERM : ABSORBANCE;
    x.NFILES = 1;
    x.bITCTitrateAintoB = true;  // code 2
    x.SurfCompBindFreeC = true;  // code 3
    std::vector<std::string> lines;
    plat::SplitLines(x.FormatExperimentFile("/x/e.xp"), lines);
    ASSERT_GE(lines.size(), 112u);
    EXPECT_EQ(lines[0], r.line1);
    EXPECT_NE(lines[6].find(r.line7), std::string::npos) << lines[6];
    EXPECT_NE(lines[10].find(r.line11), std::string::npos) << lines[10];
    EXPECT_NE(lines[16].find(r.line17), std::string::npos) << lines[16];
    EXPECT_EQ(lines[33], "1 (NFILES)");
    EXPECT_EQ(lines[lines.size() - 2], "0 (bXpWithQuenchFactors)");
    EXPECT_EQ(lines.back(), "0 (bLoadingsInSignalUnits)");
    for (size_t k = 3; k < lines.size(); ++k)
      EXPECT_EQ(lines[k].back(), ')') << "line " << k + 1 << ": " << lines[k];
  }
}

// What the loadings are travels with them: signal (1), molar (0) or not known (-1) come back as
// written. A file without that last line (an earlier version's) loads as before, its loadings
// of unknown kind, and is not rewritten; another value is refused naming the line.
TEST_F(XpFileTest, TheKindOfTheLoadingsTravelsWithThem) {
  CExperiment* a = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_NE(a, nullptr);
  const std::string path = dir_ + "l.xp";
  const struct {
    bool unknown, signal;
    const char* line;
  } kinds[] = {{false, true, "1 (bLoadingsInSignalUnits)"},
               {false, false, "0 (bLoadingsInSignalUnits)"},
               {true, false, "-1 (bLoadingsInSignalUnits)"}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.line);
    a->bLoadingsUnitsUnknown = k.unknown;
    a->bLoadingsInSignalUnits = k.signal;
    ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
    EXPECT_EQ(Lines(Read(path)).back(), k.line);
    CExperiment b;
    ASSERT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
    EXPECT_EQ(b.bLoadingsUnitsUnknown, k.unknown);
    EXPECT_EQ(b.bLoadingsInSignalUnits, k.signal);
  }
  a->bLoadingsUnitsUnknown = false;
  a->bLoadingsInSignalUnits = true;
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  const std::string marked = Read(path);
  const std::string old = marked.substr(0, marked.rfind("1 (bLoadingsInSignalUnits)"));
  { std::ofstream(path) << old; }
  CExperiment b;
  ASSERT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_TRUE(b.bLoadingsUnitsUnknown);
  EXPECT_FALSE(b.bLoadingsInSignalUnits);
  EXPECT_FLOAT_EQ(b.pLocalConcentrations[1], a->pLocalConcentrations[1]);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(Read(path), old) << "nothing was lost: no rewrite";
  { std::ofstream(path) << old + "2 (bLoadingsInSignalUnits)\n"; }
  hb().expectMessageBox("LOAD ERROR", plat::IDOK);
  CExperiment c;
  EXPECT_FALSE(c.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_TRUE(Seen("bLoadingsInSignalUnits: 2 must be 1 (signal), 0 (molar) or -1 (not known)"));
  // A word is no kind either (it loaded as "not known"); a blank last line is no line.
  const int marker = static_cast<int>(Lines(old).size()) + 1;
  { std::ofstream(path) << old + "signal (bLoadingsInSignalUnits)\n"; }
  hb().expectMessageBox("LOAD ERROR", plat::IDOK);
  CExperiment d;
  EXPECT_FALSE(d.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_TRUE(Seen("line " + std::to_string(marker) + ": bLoadingsInSignalUnits: \"signal\" is not a number"));
  { std::ofstream(path) << old + "  \n"; }
  CExperiment e;
  ASSERT_TRUE(e.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_TRUE(e.bLoadingsUnitsUnknown);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  delete a;
}

// A titration of two columns that a two-site competition run appended C to is read again
// without C's column, so C is appended again at the load; the signal given to C after the
// append (and its fit switch) come back as saved, not as the append's 0. A file saved before
// any append keeps its two columns, and data holding C's column are not appended to.
TEST_F(XpFileTest, AppendedCKeepsItsSavedSignal) {
  std::ofstream(dir_ + "data/two.siso") << "1 2 0.5\n2 2 0.7\n4 2 0.9\n";
  std::ofstream(dir_ + "data/three.siso") << "1 2 0.25 0.5\n2 2 0.25 0.7\n4 2 0.25 0.9\n";
  const struct {
    const char* data;
    bool appended;
    int ncomp;
    float c;  // C's concentration in the loaded data (M)
  } cases[] = {{"two.siso", true, 3, 0.0f}, {"two.siso", false, 2, 0.0f}, {"three.siso", true, 3, 0.25e-6f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.data) + (c.appended ? " appended" : ""));
    CExperiment* a = Load(SPECTROSCOPY, {c.data});
    ASSERT_NE(a, nullptr);
    if (c.appended) a->ExpandComponentCIsZero();
    a->bAllComponentCZero = c.appended;
    ASSERT_EQ(a->PCIsoNComp, c.ncomp);
    a->xExtinctionCoeffC = 3e5f;
    a->bVaryExtinctionCoeffC = true;
    const std::string path = dir_ + "c.xp";
    ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
    CExperiment b;
    ASSERT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
    EXPECT_EQ(b.PCIsoNComp, c.ncomp);
    EXPECT_EQ(b.bAllComponentCZero, c.appended);
    EXPECT_FLOAT_EQ(b.xExtinctionCoeffC, 3e5f);
    EXPECT_TRUE(b.bVaryExtinctionCoeffC);
    if (c.ncomp == 3) {
      for (int i = 1; i <= b.NDAT[1]; ++i) EXPECT_FLOAT_EQ(b.ppCCData[1][i], c.c) << i;
    }
    delete a;
  }
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

// The spectral changes of an isotherm with quench factors are the factors of its complexes: a
// factor, or -x taking another complex's, loads as written. An entry the dialog refuses (-2.5,
// the complex's own number, one beyond the file's complexes: an earlier version's dialog took
// any number) loads as the entry its runs take, named in one notice with its line: -x names
// complex -floor(x), so -2.5 loads as -3 and -0.5 as -1 (for complex 2; complex 1's own number
// for complex 1), the others as 1 (the complex counted fully). A number no
// float holds is no such entry: refused. Without quench factors the same entries are signed
// spectral changes and load as they stand.
TEST_F(XpFileTest, StoredQuenchFactorsAreFactorsOrRedirections) {
  { std::ofstream(dir_ + "data/q.isotherm") << "2 1 0.5\n2 2 0.7\n2 4 0.9\n"; }
  CExperiment* a = Load(ISOTHERM, {"q.isotherm"});
  ASSERT_NE(a, nullptr);
  a->DataType = SWLIMITSISOTHERM;
  a->bXpWithQuenchFactors = true;
  a->InitializeSpectralChangeArrays();
  const std::string path = dir_ + "q.xp";
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  std::vector<std::string> lines = Lines(Read(path));
  std::size_t row = 0;
  while (row < lines.size() && lines[row].find("(pSpectralChanges[1])") == std::string::npos) ++row;
  ASSERT_LT(row, lines.size());
  const std::string rule = " must be a factor of 0 or above, or -x redirecting to another complex (x a whole number "
                           "from 1 to 10, not this complex's own)";
  const std::string at = "line " + std::to_string(row + 1) + ": quench factor of complex 1: ";
  const std::string at2 = "line " + std::to_string(row + 2) + ": quench factor of complex 2: ";
  const struct {
    const char* value;
    bool quench;
    float read;          // the entry loaded
    std::string notice;  // the notice of an entry read as its runs took it; empty: none
    std::string refusal = "";
    int complex = 1;  // the entry written
  } cases[] = {{"0", true, 0.0f, ""},
               {"0.5", true, 0.5f, ""},
               {"-2", true, -2.0f, ""},
               {"-2.5", true, -3.0f, at + "-2.5" + rule + "; read as -3, the factor of complex 3, as its runs took it"},
               {"-1", true, 1.0f, at + "-1" + rule + "; read as 1, the complex counted fully"},
               {"-1e30", true, 1.0f, at + "-1e+30" + rule + "; read as 1, the complex counted fully"},
               {"-11", true, 1.0f, at + "-11" + rule + "; read as 1"},
               {"-0.5", true, 1.0f, at + "-0.5" + rule + "; read as 1"},
               {"-0.5", true, -1.0f, at2 + "-0.5" + rule + "; read as -1, the factor of complex 1", "", 2},
               {"-2", true, -2.0f, "", "", 3},
               {"1e300", true, 0.0f, "", at + "1e+300 is out of range"},
               {"-2.5", false, -2.5f, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + (c.quench ? " quench" : " spectral"));
    const std::size_t at_row = row + static_cast<std::size_t>(c.complex) - 1;
    const std::string entry = "(pSpectralChanges[" + std::to_string(c.complex) + "])";
    ASSERT_NE(lines[at_row].find(entry), std::string::npos);
    const std::vector<std::string> kept = lines;
    lines[at_row] = std::string("0 ") + c.value + " " + entry;
    lines[lines.size() - 2] = c.quench ? "1 (bXpWithQuenchFactors)" : "0 (bXpWithQuenchFactors)";
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    lines = kept;
    { std::ofstream(path) << text; }
    hb().clear();
    if (!c.refusal.empty()) hb().expectMessageBox("LOAD ERROR", plat::IDOK);
    if (!c.notice.empty()) hb().expectMessageBox("holds quench factors the dialog does not take", plat::IDOK);
    CExperiment b;
    EXPECT_EQ(b.ReloadExperiment(nullptr, path.c_str()), c.refusal.empty());
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_EQ(hb().transcript().size(), c.notice.empty() && c.refusal.empty() ? 0u : 1u) << "one box at most";
    if (!c.refusal.empty()) {
      EXPECT_TRUE(Seen(path + ", " + c.refusal));
      continue;
    }
    if (!c.notice.empty()) {
      EXPECT_TRUE(Seen(path + "\n")) << "names the file";
      EXPECT_TRUE(Seen(c.notice)) << (hb().transcript().empty() ? "" : hb().transcript().back().text);
    }
    ASSERT_NE(b.pSpectralChanges, nullptr);
    EXPECT_FLOAT_EQ(b.pSpectralChanges[c.complex], c.read);
    EXPECT_EQ(b.bXpWithQuenchFactors, c.quench);
    EXPECT_EQ(Read(path), text) << "the file stays as it was";
  }
  delete a;
}

TEST_F(XpFileTest, ExcludedCountBeyondTheFileIsRefused) {
  // Two billion announced points: the later lines are read as points until the file ends, so
  // the file cannot be what it claims; it is refused, not completed with defaults.
  CExperiment* a = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_NE(a, nullptr);
  const std::string path = dir_ + "x.xp";
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  std::string text = Read(path);
  const std::string key = "0 (nNumberExcludedIsothermDataPoints)";
  text.replace(text.find(key), key.size(), "2000000000 (nNumberExcludedIsothermDataPoints)");
  { std::ofstream(path) << text; }
  hb().expectMessageBox("LOAD ERROR", plat::IDOK);
  CExperiment b;
  EXPECT_FALSE(b.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_TRUE(Seen("the file ends inside the excluded points"));
  EXPECT_EQ(Read(path), text);
  delete a;
}

// An excluded point that the data do not have (3e9) is not dropped without a word.
TEST_F(XpFileTest, ImpossibleExcludedPointIsSaid) {
  CExperiment* a = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_NE(a, nullptr);
  const std::string path = dir_ + "e.xp";
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  std::string text = Read(path);
  const std::string key = "0 (nNumberExcludedIsothermDataPoints)";
  text.replace(text.find(key), key.size(), "2 (nNumberExcludedIsothermDataPoints)\n1\n3000000000");
  { std::ofstream(path) << text; }
  hb().expectMessageBox("excluded data point 3e+09 is not a point of the data", plat::IDOK);
  CExperiment b;
  EXPECT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  delete a;
}

// Damaged files are refused with the line and the reason, and never rewritten.
TEST_F(XpFileTest, DamagedFilesAreRefusedNamingTheLine) {
  CExperiment* a = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_NE(a, nullptr);
  const std::string path = dir_ + "d.xp";
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  const std::string good = Read(path);
  const auto lines = Lines(good);
  // Replaces the value of the line holding `label` (1-based line number `line`).
  auto with = [&](int line, const std::string& value) {
    std::string t;
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::string& l = lines[k];
      t += (static_cast<int>(k) + 1 == line ? value + l.substr(l.find(' ')) : l) + "\n";
    }
    return t;
  };
  size_t extras = 0;
  while (lines[extras].find("(sets of extra parameters follow)") == std::string::npos) ++extras;
  std::string cutInsideExtras;
  for (size_t k = 0; k <= extras + 1; ++k) cutInsideExtras += lines[k] + "\n";
  struct Case {
    const char* why;
    std::string text;
    const char* expect;
  } cases[] = {
      {"a NaN meniscus", with(7, "nan"), "line 7: \"nan\" is not a finite number"},
      {"a decimal comma", with(7, "6,05"), "line 7: \"6,05\" is not a number (decimal comma?)"},
      {"an infinite buffer density", with(4, "inf"), "line 4: \"inf\" is not a finite number"},
      {"a float field beyond single precision", with(8, "1e300"), "line 8: Bottom: 1e+300 is out of range"},
      {"an integer field beyond an int", with(29, "3e9"), "line 29: Centerpiece: 3e+09 is out of range"},
      {"an unknown experiment type", with(1, "99"), "line 1: experiment type 99 unknown"},
      {"a file cut inside its last line", good.substr(0, good.size() - 5), "the file was cut"},
      {"a file cut inside the extra parameters", cutInsideExtras,
       "line 43: the file ends before its line 44 (an extra parameter)"},
      {"an extra-parameter count of 1e300", with(static_cast<int>(extras) + 1, "1e300"),
       ": sets of extra parameters: 1e+300 is outside 0 to 10000"},
      // The left limit stands at 6.02 cm.
      {"fit limits in reverse", with(14, "6.010000"),
       "line 14: FitRightLim: 6.01 must lie above FitLeftLim 6.02"},
      // A line that must hold a number and holds a word failed with "could not load data" alone.
      {"a word for a number", with(5, "abc"), "line 5: fBufferViscosity: \"abc\" is not a number"},
      {"a word for the type", with(1, "velocity"), "line 1: experiment type: \"velocity\" is not a number"},
      {"an empty file", "", "line 1: the file is empty"},
      {"a file of two lines", lines[0] + "\n" + lines[1] + "\n", "line 2: the file ends before its line 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    { std::ofstream(path, std::ios::binary) << c.text; }
    hb().clear();
    hb().expectMessageBox("LOAD ERROR", plat::IDOK);
    CExperiment b;
    EXPECT_FALSE(b.ReloadExperiment(nullptr, path.c_str()));
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_TRUE(Seen(path + ", line ")) << "names the file and the line";
    EXPECT_TRUE(Seen(c.expect)) << (hb().transcript().empty() ? "" : hb().transcript().back().text);
    EXPECT_EQ(Read(path), c.text) << "never rewritten";
  }
  delete a;
}

// Beside the refused limits and noise: limits in order, and a noise of 0 (the experiment's
// dialog takes it), load as written.
TEST_F(XpFileTest, LimitsInOrderAndANoiseOfZeroLoad) {
  CExperiment* a = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_NE(a, nullptr);
  a->FitLeftLim = 6.2f;
  a->FitRightLim = 6.8f;
  a->ExperimentalNoise = 0;
  const std::string path = dir_ + "ok.xp";
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  hb().clear();
  CExperiment b;
  ASSERT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_FALSE(Seen("LOAD ERROR"));
  EXPECT_FLOAT_EQ(b.FitLeftLim, 6.2f);
  EXPECT_FLOAT_EQ(b.FitRightLim, 6.8f);
  EXPECT_EQ(b.ExperimentalNoise, 0);
  delete a;
}

// A stored fit window that holds no point of the scans (between two points, or beyond the data)
// fitted nothing without a word: it loads set to the data, in one notice naming the file, its
// lines and why. A window holding points, down to one, loads as written and silently.
TEST_F(XpFileTest, FitWindowWithoutAPointIsSaidAndSetToTheData) {
  CExperiment* a = Load(SEDVELOCITY, WriteScans(3));  // 60 points from 6.015 to 6.9 cm
  ASSERT_NE(a, nullptr);
  a->Meniscus = 5.95f;
  a->Bottom = 6.95f;
  const std::string path = dir_ + "w.xp";
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  const std::vector<std::string> lines = Lines(Read(path));
  ASSERT_NE(lines[12].find("(FitLeftLim)"), std::string::npos);
  ASSERT_NE(lines[13].find("(FitRightLim)"), std::string::npos);
  const struct {
    const char* left;
    const char* right;
    std::string says;  // empty: loaded as written, silently
  } cases[] = {
      {"6.500010", "6.500020", "lines 13-14: the fit window 6.50001 to 6.50002 cm (FitLeftLim, FitRightLim) falls "
                               "between two points of the data (6.4950 and 6.5100 cm)"},
      {"7.000000", "7.100000", "lines 13-14: the fit window 7 to 7.1 cm (FitLeftLim, FitRightLim) lies beyond the "
                               "data, whose radii run from 6.0150 to 6.9000 cm"},
      {"5.000000", "5.500000", "lines 13-14: the fit window 5 to 5.5 cm (FitLeftLim, FitRightLim) lies beyond the data"},
      {"6.200000", "6.800000", ""},
      {"6.490000", "6.500000", ""},  // one point, 6.495 cm
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " to " + c.right);
    std::string text;
    for (std::size_t k = 0; k < lines.size(); ++k)
      text += (k == 12 ? std::string(c.left) + " (FitLeftLim)" : k == 13 ? std::string(c.right) + " (FitRightLim)" : lines[k]) + "\n";
    { std::ofstream(path) << text; }
    hb().clear();
    if (!c.says.empty()) hb().expectMessageBox("The window is set to the data, 6.0150 to 6.9000 cm", plat::IDOK);
    CExperiment b;
    ASSERT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_EQ(hb().transcript().size(), c.says.empty() ? 0u : 1u) << "one box, or none";
    if (!c.says.empty()) {
      EXPECT_TRUE(Seen(path + "\n" + c.says)) << (hb().transcript().empty() ? "" : hb().transcript().back().text);
      EXPECT_FLOAT_EQ(b.FitLeftLim, 6.015f);
      EXPECT_FLOAT_EQ(b.FitRightLim, 6.9f);
    } else {
      EXPECT_FLOAT_EQ(b.FitLeftLim, std::strtof(c.left, nullptr));
      EXPECT_FLOAT_EQ(b.FitRightLim, std::strtof(c.right, nullptr));
    }
    // Every scan has points to fit.
    for (int f = 1; f <= b.NFILES; ++f) EXPECT_GE(b.pFitRightLimInd[f], b.pFitLeftLimInd[f]) << f;
    EXPECT_EQ(Read(path), text) << "the file stays as it was";
  }
  delete a;
}

// A UTF-8 byte-order mark before the first line (an editor's) reads as the same file without
// it; the mark anywhere else is no number and refused as before.
TEST_F(XpFileTest, ByteOrderMarkReadsAsTheFileWithoutIt) {
  CExperiment* a = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_NE(a, nullptr);
  Scramble(*a);
  const std::string path = dir_ + "bom.xp";
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  const std::string plain = Read(path);
  { std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF" + plain; }
  hb().clear();
  CExperiment b;
  ASSERT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_TRUE(hb().transcript().empty());
  EXPECT_EQ(b.ExperimentType, SEDVELOCITY);
  ExpectSameItems(*a, b);
  std::string inside = plain;
  inside.insert(inside.find("(fBufferDensity)") - 9, "\xEF\xBB\xBF");
  { std::ofstream(path, std::ios::binary) << inside; }
  hb().expectMessageBox("LOAD ERROR", plat::IDOK);
  CExperiment c;
  EXPECT_FALSE(c.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_TRUE(Seen(path + ", line 4"));
  delete a;
}

// A stored noise beyond what the experiment's dialog takes loads as the nearest value it takes
// and the load says so: below 0 as 0 (none given), between 0 and the least noise (1e-10, where
// 1e-45 made reduced chi-squares of 1e87) as that least, above 1e10 as 1e10.
TEST_F(XpFileTest, AStoredNoiseBeyondItsRangeLoadsAsTheNearestAndSaysSo) {
  CExperiment* a = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_NE(a, nullptr);
  const std::string path = dir_ + "noise.xp";
  const struct {
    float stored;
    double used;
    const char* says;
  } cases[] = {{-0.01f, 0, "line 16: ExperimentalNoise: -0.01 must be 0 or from 1e-10 to 1e+10; 0 is used"},
               {1e-20f, 1e-10, "line 16: ExperimentalNoise: 1e-20 must be 0 or from 1e-10 to 1e+10; 1e-10 is used"},
               {1e-45f, 1e-10, "; 1e-10 is used"},
               {2e10f, 1e10, "; 1e+10 is used"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    a->ExperimentalNoise = c.stored;
    ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
    hb().clear();
    hb().expectMessageBox("holds values its dialog does not take", plat::IDOK);
    CExperiment b;
    ASSERT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_FALSE(Seen("LOAD ERROR"));
    EXPECT_TRUE(Seen(c.says));
    EXPECT_FLOAT_EQ(static_cast<float>(b.ExperimentalNoise), static_cast<float>(c.used));
  }
  // Within the range: as stored, without a word.
  a->ExperimentalNoise = 1e-10;
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  hb().clear();
  CExperiment b;
  ASSERT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_FALSE(Seen("is used"));
  EXPECT_FLOAT_EQ(static_cast<float>(b.ExperimentalNoise), 1e-10f);
  delete a;
}

// Every index of a fit window is a point of its array, whatever the limits: a left limit
// beyond the last point (the window dragged or stored past the data) once gave the common grid
// the index 0, "no point", and every run read element 0 of the 1-based arrays, which nothing
// writes. A window inside the data keeps the points from the first at or above its left limit
// to the last at or below its right one.
TEST_F(XpFileTest, FitWindowIndicesAreAlwaysPointsOfTheirArrays) {
  CExperiment* x = Load(SEDVELOCITY, WriteScans(3));  // 60 points from 6.015 to 6.9 cm
  ASSERT_NE(x, nullptr);
  x->bNoLimitError = true;
  x->Bottom = 7.0f;
  struct Case { float left, right; } cases[] = {{6.2f, 6.8f}, {6.95f, 6.99f}, {5.0f, 5.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + " to " + std::to_string(c.right));
    x->FitLeftLim = c.left;
    x->FitRightLim = c.right;
    x->SetFitLeftLimIndices();
    x->SetFitRightLimIndices();
    auto inside = [](int i, int n) { return i >= 1 && i <= n; };
    for (int f = 1; f <= x->NFILES; ++f) {
      EXPECT_TRUE(inside(x->pFitLeftLimInd[f], x->NDAT[f])) << x->pFitLeftLimInd[f];
      EXPECT_TRUE(inside(x->pFitRightLimInd[f], x->NDAT[f])) << x->pFitRightLimInd[f];
      EXPECT_TRUE(inside(x->iCommonGridLeftLimIndVEC[f], x->nCommonGrid));
      EXPECT_TRUE(inside(x->iCommonGridRightLimIndVEC[f], x->nCommonGrid));
    }
    EXPECT_TRUE(inside(x->iCommonGridLeftLimInd, x->nCommonGrid)) << x->iCommonGridLeftLimInd;
    EXPECT_TRUE(inside(x->iCommonGridRightLimInd, x->nCommonGrid)) << x->iCommonGridRightLimInd;
    if (c.left == 6.2f) {
      const float* r = x->ppRData[1];
      int first = 1, last = x->NDAT[1];
      while (r[first] < x->FitLeftLim) ++first;
      while (r[last] > x->FitRightLim) --last;
      EXPECT_EQ(x->pFitLeftLimInd[1], first);
      EXPECT_EQ(x->pFitRightLimInd[1], last);
      EXPECT_LT(first, last);
    }
  }
  delete x;
}

TEST_F(XpFileTest, UnknownRotorIsAskedForLikeAnOldFile) {
  CExperiment* a = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_NE(a, nullptr);
  const std::string path = dir_ + "r6.xp";
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  std::string text = Read(path);
  text.replace(text.find("0 (rotor type:"), 1, "6");
  { std::ofstream(path) << text; }
  hb().clear();
  hb().expectMessageBox("rotor type 6 unknown", plat::IDOK);
  hb().expectMessageBox("please enter rotor type", plat::IDOK);
  hb().expectInput("LOADING EXPERIMENT", "8");
  hb().expectMessageBox("old format - update?", plat::IDNO);
  CExperiment b;
  ASSERT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(b.Rotor, EIGHTHOLE);
  EXPECT_EQ(Read(path), text) << "not rewritten without agreement";
  delete a;
}

TEST_F(XpFileTest, ShortTailSaysWhereItEndedAndAsksBeforeRewriting) {
  CExperiment* a = Load(SEDVELOCITY, WriteScans(3));
  ASSERT_NE(a, nullptr);
  a->fpH = 7.5f;
  const std::string path = dir_ + "t.xp";
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  // Ends after its line 80 (fBufferIonizationHeatCapacity): pH and later lines are missing.
  std::string text;
  for (const auto& l : Lines(Read(path))) {
    text += l + "\n";
    if (l.find("(fBufferIonizationHeatCapacity)") != std::string::npos) break;
  }
  { std::ofstream(path) << text; }
  // The message names the line of the file where pH would stand: the per-file blocks before it
  // put it below item 81.
  const std::string where = "ends before its line " + std::to_string(Lines(text).size() + 1) + " (fpH)";
  ASSERT_GT(Lines(text).size(), 80u);
  hb().clear();
  hb().expectMessageBox(where, plat::IDNO);
  CExperiment b;
  ASSERT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_FLOAT_EQ(b.fpH, 0.0f);  // default of the missing line
  EXPECT_EQ(Read(path), text);
  hb().expectMessageBox(where, plat::IDYES);
  CExperiment c;
  ASSERT_TRUE(c.ReloadExperiment(nullptr, path.c_str()));
  EXPECT_GT(Lines(Read(path)).size(), 112u);
  delete a;
}

}  // namespace

namespace {

TEST_F(XpFileTest, NamesWithBlanksComeBack) {
  const auto names = WriteScans(3, "my data", 'R', "scan ");
  CExperiment* a = Load(SEDVELOCITY, names, "my data");
  ASSERT_NE(a, nullptr);
  const std::string path = dir_ + "b.xp";
  ASSERT_TRUE(a->SaveExperiment(nullptr, path.c_str()));
  CExperiment b;
  ASSERT_TRUE(b.ReloadExperiment(nullptr, path.c_str()));
  ASSERT_EQ(b.NFILES, 3);
  EXPECT_STREQ(b.ppDataFileNames[2], "scan 2.RA1");
  // Plain names keep the blank-separated list the other loaders read.
  EXPECT_EQ(XpSplitStoredNames(dir_ + "data", "a.RA1 b.RA1"), "a.RA1 b.RA1");
  EXPECT_EQ(XpSplitStoredNames(dir_ + "my data", "scan 1.RA1 scan 3.RA1"), "scan 1.RA1\nscan 3.RA1\n");
  delete a;
}

}  // namespace
