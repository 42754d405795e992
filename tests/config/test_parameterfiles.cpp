// Global-parameter files of every model: each writes as many lines as its count says, reads
// back into every parameter it wrote, and writes the same file again; shorter, older and
// malformed files.
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

#include "../xpfiles/xp_fixture.h"
#include "config/ioglobalpar.h"
#include "config/modelkeys.h"
#include "platform/sys/clocale.h"
#include "config/paramsequences.h"
#include "distributions/distribstate.h"
#include "fitting/fitstate.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "../parameters/store_snapshot.h"
#include "../distributions/gridscope.h"

namespace {

class ParameterFiles : public XpTest {
 protected:
  void SetUp() override {
    XpTest::SetUp();
    store_ = std::make_unique<StoreSnapshot>();  // the values each test fills are put back
  }
  void TearDown() override {
    store_.reset();
    bDontLoadDefaults = false;
    bAllXpITC = bAllXpITC_saltVariation = bAllXpITC_TemperatureVariation = false;
    bAllXpITC_BufferVariation = bAllXpITC_pHVariation = false;
    W().CmSpeciesAnalysis();  // the model flags outlive the test
    XpTest::TearDown();
  }
  // Selects the model of a key as its menu command does, without its default file.
  void Select(int key) {
    // The ITC linkage analyses need experiments that vary what they analyse.
    bAllXpITC = key >= abcsaltkey && key <= abcbufkey;
    bAllXpITC_saltVariation = key == abcsaltkey;
    bAllXpITC_TemperatureVariation = key == abctempkey || key == abctempphbufkey;
    bAllXpITC_BufferVariation = key == abcbufkey || key == abctempphbufkey;
    bAllXpITC_pHVariation = key == abctempphbufkey;
    bXpContainSVEL = false;  // no velocity notice: no experiments are loaded
    bDontLoadDefaults = true;
    ASSERT_TRUE(W().SetDefaultModel(key)) << key;
    bDontLoadDefaults = false;
    if (key >= multiwl1key && key <= multiwl3key) {
      bMultiWL_1 = key == multiwl1key;
      bMultiWL_2 = key == multiwl2key;
      bMultiWL_3 = key == multiwl3key;
    }
    ASSERT_EQ(GetGlobalModelID(), key);
  }
  // Gives every line of the current model's file its own value; `sign` tells two fillings apart.
  void Fill(double sign) {
    int i = 0;
    const int group = SequenceGroup();
    for (const SeqItem& it : CurrentModelSequence(&W())) {
      ++i;
      switch (it.kind) {
        case SeqKind::Flag: it.target.Set(sign > 0 ? i % 2 : 1 - i % 2); break;
        case SeqKind::Int: it.target.Set(sign > 0 ? i % 7 + 2 : i % 5 + 1); break;
        case SeqKind::Value:
        case SeqKind::Exp:
          if (it.label == "100*FITTOL")
            FITTOL = sign > 0 ? 0.5f : 0.25f;
          else if (it.label == "nGridSize")
            nGridSize = sign > 0 ? 200 : 300;
          else if (it.label == "MaxRelativeIncrease")  // max dc/c, at most 2
            MaxRelativeIncrease = sign > 0 ? 1.5 : 0.75;
          else if (it.target.type == SeqTarget::Int)
            it.target.Set(sign > 0 ? i % 7 + 2 : i % 5 + 1);
          else if (it.label[0] == 'M' && it.label.find("2d") != std::string::npos)
            it.target.Set(sign * (0.5 * i + 1.125));  // molar masses, from 1 g/mol
          else
            it.target.Set(sign * (0.5 * i + 0.125));
          break;
        case SeqKind::NonIdeal:  // the kind each group keeps without asking
          bNonidealSelfAssoc = group != 6 && sign > 0;
          bNonidealHeteroAssoc = group == 6 && sign > 0;
          break;
        case SeqKind::Method:
          bMarquardLevenbergMin = sign > 0;
          bSimAnnealMin = false;
          break;
        default: break;
      }
    }
    bAutoVaryConc = false;
  }
  // The file the current values make, written nowhere (Fill(-1) gives values no save writes).
  std::string Text() { return GlobalParamsFileText(&W()); }
  std::string Write(const std::string& name) {
    const std::string path = dir_ + name;
    EXPECT_TRUE(W().SaveGlobalParams(path.c_str()));
    return Read(path);
  }

  std::unique_ptr<StoreSnapshot> store_;
};

// The two-dimensional grids of the program's start, whatever earlier fillings left (a filling
// with negative values puts each focus min above its max).
void StartGrids() {
  for (const auto& [v, start] : std::initializer_list<std::pair<float*, float>>{
           {&Smin2dfocus, 3.5f},     {&Smax2dfocus, 5.5f},     {&Sinc2dfocus, 0.2f},      {&SminCoarse2d, 1.0f},
           {&SmaxCoarse2d, 10.0f},   {&SincCoarse2d, 0.5f},    {&ff0min2dfocus, 1.2f},    {&ff0max2dfocus, 1.6f},
           {&ff0inc2dfocus, 0.1f},   {&ff0minCoarse2d, 1.0f},  {&ff0maxCoarse2d, 2.0f},   {&ff0incCoarse2d, 0.2f},
           {&Rmin2dfocus, 8.0f},     {&Rmax2dfocus, 13.0f},    {&Rinc2dfocus, 1.0f},      {&RminCoarse2d, 1.0f},
           {&RmaxCoarse2d, 50.0f},   {&RincCoarse2d, 5.0f},    {&Mmin2dfocus, 30000.0f},  {&Mmax2dfocus, 100000.0f},
           {&Minc2dfocus, 10000.0f}, {&MminCoarse2d, 1000.0f}, {&MmaxCoarse2d, 1000000.0f}, {&MngridCoarse2d, 10.0f}})
    *v = start;
  bUse2grids2d = true;
}

// The file without the value lines whose label holds `part`, its count lowered to match.
std::string Without(const std::string& text, const std::string& part) {
  std::vector<std::string> lines;
  plat::SplitLines(text, lines);
  std::string out;
  int removed = 0;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (lines[i].find("(" + part) != std::string::npos) {
      ++removed;
      continue;
    }
    out += lines[i] + "\n";
  }
  const int count = std::atoi(lines[1].c_str()) - removed;
  return lines[0] + "\n" + plat::CFormat("%d (# of parameter follow)\n", count) + out;
}
// The number on the line of a label.
float ValueOf(const std::string& text, const std::string& label) {
  const auto at = text.find(" (" + label + ")\n");
  EXPECT_NE(at, std::string::npos) << label;
  if (at == std::string::npos) return 0;
  return std::strtof(text.c_str() + text.rfind('\n', at) + 1, nullptr);
}
// The file with its count line replaced.
std::string WithCount(const std::string& text, int count) {
  const auto a = text.find('\n') + 1;
  const auto b = text.find('\n', a);
  return text.substr(0, a) + std::to_string(count) + text.substr(text.find(' ', a), b - text.find(' ', a)) +
         text.substr(b);
}

// The labels of lines whose values a model's reader sets itself.
std::string LabelOfLine(const std::string& line) {
  const auto b = line.find('(');
  return b == std::string::npos ? line : line.substr(b);
}

TEST_F(ParameterFiles, EveryModelWritesItsCountReadsBackAndRewritesIdentically) {
  // The values filled in lie outside some of the dialog's ranges: each load names them in a
  // notice, acknowledged here.
  hb().setAutoAcknowledge(true);
  // The number of value lines of each model's file.
  const std::map<int, int> counts = {
      {moteoctkey, 42}, {moditekey, 42}, {monmkey, 44}, {isodeskey, 39}, {monkey, 36},
      {iasinglekey, 14}, {cfkey, 39}, {modikey, 39}, {motrikey, 35}, {abckey, 57},
      {abcckey, 63}, {abtrimerkey, 63}, {aabcckey, 63}, {aabbcckey, 73}, {aabbcchhkey, 63},
      {abcsaltkey, 72}, {abctempkey, 72}, {abctempphbufkey, 72}, {abcbufkey, 72},
      {abctriplkey, 61}, {abctriplcompkey, 71}, {abbctriplkey, 77}, {abbcindepkey, 87},
      {abbcctriplkey, 89}, {abbctriplcompkey, 107}, {abbctriplcompMacrokey, 107},
      {abbcctriplcomp2key, 111}, {abcdquadkey, 98}, {hybkey, 92}, {hybkeyglob, 92},
      {multiwl1key, 190}, {multiwl2key, 190}, {multiwl3key, 190}, {specieskey, 33},
      {speciesMBkey, 33}, {discdistMBkey, 33}, {velboundkey, 34}, {nonideal1key, 20},
      {contisdistkey, 9}, {dist2dsffkey, 20}, {dist2dmffkey, 20}, {dist2dsrkey, 20}};
  // Lines the reader overwrites with what the model forces.
  const std::map<int, std::vector<std::string>> forced = {
      {cfkey,
       {"(EqSecondVirialB)", "(VaryEqSecondVirialB)", "(ihomoassocincompn)",
        "(bSedEqMassConservation)", "(bNonidealSelfAssoc||bNonidealHeteroAssoc)",
        "(bFitkcdepsSelfAssoc)", "(bWithNonPartiSpec)", "(bFitNonPartiMass)",
        "(bFitNonPartiVbar)", "(bFitNonPartiS)", "(bFitNonPartiConc)"}},
      {specieskey, {"(piVaryConc[1])", "(piVaryConc[3])"}},
      {velboundkey,  // one component, its concentration solved: flags of the others cleared
       {"(piComponentExist[1])", "(piComponentExist[2])", "(piComponentExist[3])",
        "(piComponentExist[4])", "(piVaryConc[1])", "(piVaryConc[2])", "(piVaryConc[3])",
        "(piVaryConc[4])", "(piVarySed[2])", "(piVarySed[4])", "(piVaryDiffCoeff[2])",
        "(piVaryDiffCoeff[4])", "(pfConcentration #1)", "(pfConcentration #2)",
        "(pfConcentration #3)", "(pfConcentration #4)"}},
  };
  for (const auto& [key, count] : counts) {
    SCOPED_TRACE(key);
    Select(key);
    Fill(+1);
    const std::string a = Write("a");
    const std::string head = a.substr(0, a.find('\n') + 1);
    EXPECT_EQ(head, plat::CFormat("%d (%s) \n", key, FindModelKey(key)->description));
    const std::string countLine =
        key == abtrimerkey ? "%d (# of parameters follow)\n" : "%d (# of parameter follow)\n";
    EXPECT_EQ(a.substr(head.size(), a.find('\n', head.size()) + 1 - head.size()),
              plat::CFormat(countLine.c_str(), count));
    EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 2 + count);

    Fill(-1);
    ASSERT_TRUE(W().ReadGlobalParams((dir_ + "a").c_str(), true));
    std::string b = Write("b");
    if (forced.count(key)) {  // what the model forces settles in one more pass
      ASSERT_TRUE(W().ReadGlobalParams((dir_ + "b").c_str(), true));
      b = Write("b");
    }
    Fill(-1);
    ASSERT_TRUE(W().ReadGlobalParams((dir_ + "b").c_str(), true));
    EXPECT_EQ(Write("c"), b) << "write, read, write gives the same file";

    // Every line read back into its parameter, except those the model forces.
    std::vector<std::string> la, lb;
    plat::SplitLines(a, la);
    plat::SplitLines(b, lb);
    ASSERT_EQ(la.size(), lb.size());
    const auto f = forced.find(key);
    for (std::size_t i = 0; i < la.size(); ++i) {
      if (la[i] == lb[i]) continue;
      const bool allowed =
          f != forced.end() && std::find(f->second.begin(), f->second.end(),
                                         LabelOfLine(la[i])) != f->second.end();
      EXPECT_TRUE(allowed) << la[i] << " read back as " << lb[i];
    }
  }
}

TEST_F(ParameterFiles, OptionalBlocksOfTheMultiSignalAndHybridFilesAreRecognisedByLabel) {
  // The values the lines left out keep (negative extinctions, which mark them) are named at the
  // load as values the dialog does not take.
  hb().setAutoAcknowledge(true);
  const std::string par = dir_ + "p";
  Select(multiwl2key);
  Fill(+1);
  const std::string full = Write("p");
  struct Case {
    int key;
    const char* missing;  // the lines left out
    std::function<void()> check;
  };
  const auto value = [&full](const char* label) { return ValueOf(full, label); };
  const Case cases[] = {
      {multiwl2key, "MultiWLExtCont3",
       [&] {
         EXPECT_EQ(MultiWLExtCont3[2][2], -7.0f) << "kept";
         EXPECT_EQ(bExtInChromophoreMultiples, value("bExtInChromophoreMultiples") == 1);
         EXPECT_EQ(MultiWLChromoExt[3][3], value("MultiWLChromoExt[3][3]"));
         EXPECT_EQ(fMultiWLTotalConcSMAX, value("fMultiWLTotalConcSMAX"))
             << "the later items keep their meaning";
       }},
      {multiwl2key, "bExtInChromMultiplesDisc",
       [&] {
         EXPECT_EQ(bExtInChromMultiplesDisc[1], 7) << "kept";
         EXPECT_EQ(MultiWLChromoExt[1][1], value("MultiWLChromoExt[1][1]"));
         EXPECT_EQ(WithCont2Chroms[3], value("WithCont2Chroms[3]"));
       }},
      {multiwl2key, "WithCont3Chroms",
       [&] {
         EXPECT_EQ(WithCont3Chroms[1] + WithCont3Chroms[2] + WithCont3Chroms[3], 0);
         EXPECT_EQ(bFitChromo1WL1, value("bFitChromo1WL1") == 1)
             << "read from the line where the entries would be";
         EXPECT_EQ(bFitChromo3WL3, value("bFitChromo3WL3") == 1);
         EXPECT_EQ(nMultiWLParametersEntered, 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    Fill(-1);
    MultiWLExtCont3[2][2] = -7;
    bExtInChromMultiplesDisc[1] = 7;
    plat::WriteFileAtomic(par, Without(full, c.missing));
    ASSERT_TRUE(W().ReadGlobalParams(par.c_str(), true));
    c.check();
  }

  // A count that ends before the settings: their defaults, and the list is still rebuilt.
  Fill(-1);
  plat::WriteFileAtomic(par, WithCount(full, 130));
  ASSERT_TRUE(W().ReadGlobalParams(par.c_str(), true));
  EXPECT_EQ(WithCont1Chroms[2], 1);
  EXPECT_EQ(WithCont3Chroms[3], 0);
  EXPECT_FALSE(bMCDfloatSpec1);
  EXPECT_EQ(dMultiWLTotalConcTolerance, 0.01);
  EXPECT_EQ(fMultiWLTotalConcSMIN, 0.3f);
  EXPECT_EQ(MultiWLExtCont3[1][1], value("MultiWLExtCont3[1][1]")) << "within the count";

  // An older file without the third segment holds one other line in its place: that line's
  // number is dropped and the fit method comes from the next line.
  std::string old = Without(full, "MCDsmin3");
  for (const char* l : {"MCDsmax3", "MCDlinlog3", "ff0 c(s) #3", "MCDfitff03"}) old = Without(old, l);
  old.replace(old.find("(resolution c(s) #3)"), 20, "(older setting)");
  plat::WriteFileAtomic(par, old);
  Fill(-1);
  ASSERT_TRUE(W().ReadGlobalParams(par.c_str(), true));
  EXPECT_EQ(nMCDspecies3, 0);
  EXPECT_TRUE(bMarquardLevenbergMin);
  EXPECT_EQ(bMCDfloatSpec1, value("bMCDfloatSpec1") == 1);
  EXPECT_EQ(fMultiWLTotalConcSMAX, value("fMultiWLTotalConcSMAX"));

  Select(hybkey);
  Fill(-1);
  plat::WriteFileAtomic(par, "1000 (hybrid) \n0 (# of parameter follow)\n");
  ASSERT_TRUE(W().ReadGlobalParams(par.c_str(), true));
  EXPECT_EQ(fVaryVBARSmax, 100.0f);
  EXPECT_EQ(HDExchangeMax, 1.0155f);
  EXPECT_EQ(nMCDspecies3, 0);
  hb().setAutoAcknowledge(false);
}

TEST_F(ParameterFiles, FluorescenceFileEndsWithTheFluorophoreValues) {
  delete pFLUOROPHORES;
  pFLUOROPHORES = nullptr;
  Select(flomonochrkey);
  Fill(+1);
  const std::string par = dir_ + "flo";
  ASSERT_TRUE(W().SaveGlobalParams(par.c_str()));
  ASSERT_NE(pFLUOROPHORES, nullptr) << "made for the file";
  EXPECT_EQ(pFLUOROPHORES->nFLO, 3);
  int n = 0;
  pFLUOROPHORES->CreateListofTotalNumberOfParametersToBeSaved(&n, nullptr, 0, 0);
  pFLUOROPHORES->LaserConeDiameter = 0.25f;
  const std::string text = Write("flo");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 191 + n);
  EXPECT_NE(text.find(plat::CFormat("\n%d (# of parameter follow)\n", 191 + n)), std::string::npos);
  EXPECT_NE(text.find(plat::CFormat("\n%d (total # flopars to follow)\n3.000000 (flopars# 1: nFLO)\n", n)),
            std::string::npos);
  EXPECT_NE(text.find("0.250000 (flopars# 11: LaserConeDiameter)\n"), std::string::npos);

  pFLUOROPHORES->LaserConeDiameter = 0;
  pFLUOROPHORES->Allocate(5);
  ASSERT_TRUE(W().ReadGlobalParams(par.c_str(), true));
  EXPECT_EQ(pFLUOROPHORES->nFLO, 3);
  EXPECT_EQ(pFLUOROPHORES->LaserConeDiameter, 0.25f);
  EXPECT_EQ(Write("again"), text);

  // An older file without the number of values: the line holding 3 is the first value.
  pFLUOROPHORES->LaserConeDiameter = 0;
  pFLUOROPHORES->Allocate(5);
  plat::WriteFileAtomic(par, Without(text, "total # flopars"));
  ASSERT_TRUE(W().ReadGlobalParams(par.c_str(), true));
  EXPECT_EQ(pFLUOROPHORES->nFLO, 3);
  EXPECT_EQ(pFLUOROPHORES->LaserConeDiameter, 0.25f);
}

TEST_F(ParameterFiles, TwoSiteTripleModelsReadASecondCopyIntoTheSameParameters) {
  // The values filled in lie outside some of the dialog's ranges: each load names them in a
  // notice, acknowledged here.
  hb().setAutoAcknowledge(true);
  Select(abbctriplkey);
  Fill(+1);
  const std::string first = Write("p");
  Fill(-1);
  const std::string second = Write("q");
  // Count 77 + 3: the first copy, then the first three lines of the second copy win.
  std::string both = WithCount(first, 80) + second.substr(second.find('\n', second.find('\n') + 1) + 1);
  plat::WriteFileAtomic(dir_ + "p", both);
  Fill(-1);
  SHetAC = 99;
  ASSERT_TRUE(W().ReadGlobalParams((dir_ + "p").c_str(), true));
  EXPECT_EQ(VaryCtotHetA, 0) << "second copy";
  EXPECT_EQ(VaryCtotHetC, 0) << "second copy";
  EXPECT_EQ(IncompetentFractA, ValueOf(first, "IncompetentFractA"))
      << "first copy: beyond the count in the second";
  EXPECT_EQ(SHetAC, ValueOf(first, "SHetAC")) << "first copy";
}

// A file that is no parameter file is recognised before anything is asked: no model switch is
// offered for random bytes, and a number that does not read ("0,5", 1e300 for a float) stops
// the read with its line instead of storing 0 or inf.
TEST_F(ParameterFiles, ForeignFilesAndBadNumbersAreRefusedBeforeTheyChangeAnything) {
  const std::string par = dir_ + "p";
  Select(specieskey);
  plat::WriteFileAtomic(par, std::string("3\x8f\x01zq\n\xff\xfe 7 (x)\n1\n", 14));
  hb().expectMessageBox("is not a global parameter file", plat::IDOK);
  EXPECT_FALSE(W().ReadGlobalParams(par.c_str(), true));
  EXPECT_EQ(hb().pendingAnswers(), 0u);

  const std::string good = Write("p");
  // A count that is no whole number of 0 or more is named at its line.
  for (const char* count : {"-1", "1e-09"}) {
    plat::WriteFileAtomic(par, WithCount(good, 0).replace(good.find('\n') + 1, 1, count));
    hb().expectMessageBox(plat::CFormat("is not a global parameter file\nline 2: the count of "
                                        "values %s is not a whole number of 0 or more",
                                        count),
                          plat::IDOK);
    EXPECT_FALSE(W().ReadGlobalParams(par.c_str(), true));
    EXPECT_EQ(hb().pendingAnswers(), 0u);
  }
  for (const char* bad : {"0,5", "1e300"}) {
    SCOPED_TRACE(bad);
    std::string text = good;
    const std::size_t at = text.find('\n', text.find('\n', text.find('\n') + 1) + 1) + 1;
    text.replace(at, text.find(' ', at) - at, bad);  // the second value line
    plat::WriteFileAtomic(par, text);
    hb().expectMessageBox("line 4", plat::IDOK);
    EXPECT_FALSE(W().ReadGlobalParams(par.c_str(), true));
    EXPECT_EQ(hb().pendingAnswers(), 0u);
  }
}

TEST_F(ParameterFiles, ShortAndSpecialFilesOfSingleModels) {
  // The values filled in lie outside some of the dialog's ranges: each load names them in a
  // notice, acknowledged here.
  hb().setAutoAcknowledge(true);
  const std::string par = dir_ + "p";
  // A non-ideal file: the tolerance line holds 100 times the tolerance; the time step follows
  // the largest relative increase.
  Select(nonideal1key);
  plat::WriteFileAtomic(par, "4 (x) \n20\n0\n0\n0\n0\n0\n0\n1\n-8\n3\n10\n-8\n1 (bClaverieCN)\n"
                             "0\n1\n0.1 (100*FITTOL)\n250.7\n2\n0\n0\n0\n");
  bFixedDt = true;
  ASSERT_TRUE(W().ReadGlobalParams(par.c_str(), true));
  EXPECT_FLOAT_EQ(FITTOL, 0.001f);
  EXPECT_EQ(nGridSize, 250);
  EXPECT_FALSE(bFixedDt);
  EXPECT_DOUBLE_EQ(MinRelativeIncrease, 0.1);
  EXPECT_DOUBLE_EQ(DesiredRelativeIncrease, 0.4);

  // The empirical boundary model: a count below its fraction line gives the fraction 0.8;
  // count 0 reads nothing and still applies what the model forces.
  Select(velboundkey);
  VelBoundFraction = 0.3;
  plat::WriteFileAtomic(par, "8 (empirical boundary model) \n2\n1\n1\n");
  ASSERT_TRUE(W().ReadGlobalParams(par.c_str(), true));
  EXPECT_EQ(VelBoundFraction, 0.8);
  pfConcentration[2] = 5;
  plat::WriteFileAtomic(par, "8 (empirical boundary model) \n0 (# of parameter follow)\n");
  ASSERT_TRUE(W().ReadGlobalParams(par.c_str(), true));
  EXPECT_EQ(pfConcentration[2], 0.0f);

  // Enthalpy differences follow the enthalpies read; a file of another model switches to it
  // after the model's own question.
  Select(specieskey);
  HetEnthalpyAB = -4;
  HetEnthalpyABB = -10;
  Select(abcckey);
  Fill(+1);
  const std::string abcc = Write("p");
  Select(specieskey);
  hb().expectMessageBox("switch to A+B+B<->AB+B<->ABB hetero-association model?", plat::IDYES);
  ASSERT_TRUE(W().ReadGlobalParams(par.c_str(), true));
  EXPECT_TRUE(bHetABC2Site);
  EXPECT_EQ(diffHetEnthalpyABB, HetEnthalpyABB - HetEnthalpyAB);
  EXPECT_NE(diffHetEnthalpyABB, 0.0f);

  // Self-association non-ideality in a two-component file is turned round on request.
  std::string self = abcc;
  self.replace(self.find("2 (bNonidealSelfAssoc"), 1, "1");
  plat::WriteFileAtomic(par, self);
  hb().expectMessageBox("switch bNonidealSelfAssoc to bNonidealHeteroAssoc?", plat::IDYES);
  ASSERT_TRUE(W().ReadGlobalParams(par.c_str(), true));
  EXPECT_TRUE(bNonidealHeteroAssoc);
  EXPECT_FALSE(bNonidealSelfAssoc);
}

}  // namespace

TEST_F(ParameterFiles, ReadingAHybridOrFluorescenceFileFollowsWithTheExperimentsWorkAreas) {
  auto* e = new CExperiment;
  e->bIsActive = true;
  e->iExperimentNumber = 1;
  ppAllExperiments[1] = e;
  const std::string par = dir_ + "p";
  for (int key : {hybkey, hybkeyglob, multiwl2key}) {
    Select(key);
    Fill(+1);
    ASSERT_TRUE(W().SaveGlobalParams(par.c_str())) << key;
    e->MCDLammFitnmws = e->MCDNormalEquationnmws = -1;  // sizes no list can have
    e->MCDCalculateNew = false;
    ASSERT_TRUE(W().ReadGlobalParams(par.c_str(), true)) << key;
    // A hybrid model marks the experiment for a fresh decomposition; the multi-signal one does not.
    EXPECT_EQ(e->MCDCalculateNew, key != multiwl2key) << key;
  }
  delete pFLUOROPHORES;
  pFLUOROPHORES = nullptr;
  e->ExperimentType = SEDVELOCITY;  // the fluorescence mode takes velocity experiments only
  Select(flomonochrkey);
  Fill(+1);
  if (!pFLUOROPHORES) {
    pFLUOROPHORES = new CAllFluorophores;
    pFLUOROPHORES->Allocate(3);
  }
  pFLUOROPHORES->IsActive[1] = pFLUOROPHORES->IsActive[3] = true;
  ASSERT_TRUE(W().SaveGlobalParams(par.c_str()));
  gNMULTIWLVEL = 0;
  pFLUOROPHORES->IsActive[1] = pFLUOROPHORES->IsActive[3] = false;
  ASSERT_TRUE(W().ReadGlobalParams(par.c_str(), true));
  EXPECT_EQ(gNMULTIWLVEL, pFLUOROPHORES->GetNFLOs()) << "one signal per active fluorophore";
  EXPECT_EQ(gNMULTIWLVEL, 2);
}

// A file cut off after any of its lines (its count still promising more): the lines that are
// there are read, the reader says the file could not be read completely, and nothing breaks.
TEST_F(ParameterFiles, AFileCutAfterAnyLineReadsItsLinesAndSaysItIsIncomplete) {
  const std::string par = dir_ + "cut";
  for (int key : {specieskey, abckey, hybkey, multiwl2key}) {
    SCOPED_TRACE(key);
    Select(key);
    Fill(+1);
    const std::string full = Write("full");
    std::vector<std::string> lines;
    plat::SplitLines(full, lines);
    for (std::size_t keep = 2; keep < lines.size(); ++keep) {
      SCOPED_TRACE(keep);
      std::string text;
      for (std::size_t i = 0; i < keep; ++i) text += lines[i] + "\n";
      ASSERT_TRUE(plat::WriteFileAtomic(par, text));
      Fill(-1);
      hb().clear();
      hb().setAutoAcknowledge(true);
      EXPECT_FALSE(W().ReadGlobalParams(par.c_str(), true));
      bool told = false;
      for (const auto& e : hb().transcript())
        told = told || e.text.find("could not be read completely") != std::string::npos;
      EXPECT_TRUE(told);
      // The first value line read is in place (the later ones may be set by the model's rules).
      if (keep >= 3 && key == specieskey) {
        std::vector<std::string> now;
        plat::SplitLines(Write("now"), now);
        EXPECT_EQ(now[2], lines[2]);
      }
    }
  }
}

// A file refused at a bad number leaves the session as it was, however many good lines come
// before the bad one; a fluorophore count beyond the list is refused rather than cut.
TEST_F(ParameterFiles, AFileRefusedAtABadNumberChangesNothing) {
  const std::string par = dir_ + "bad";
  struct Case {
    int key;
    const char* bad;     // put on the last value line, or on the line holding `label`
    const char* label;   // empty: the last value line
    int after = 0;       // the line refused is this many lines after it
  } cases[] = {{specieskey, "1e300", ""}, {specieskey, "0,5", ""}, {abckey, "nan", ""},
               {flomonochrkey, "nan", ""},
               {flomonochrkey, "2147483648", "total # flopars to follow"},
               // Node counts and grid steps that would make no distribution or no end of one.
               {contisdistkey, "0", "nDistribSpecies"}, {contisdistkey, "1000000000", "nDistribSpecies"},
               {dist2dsffkey, "0", "Sinc2dfocus"}, {dist2dsffkey, "-1", "ff0incCoarse2d"},
               {dist2dmffkey, "2147483648", "MngridCoarse2d"}, {dist2dsrkey, "1e-9", "RincCoarse2d", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bad) + " " + std::to_string(c.key));
    if (c.key == flomonochrkey) {
      delete pFLUOROPHORES;
      pFLUOROPHORES = nullptr;
    }
    Select(c.key);
    Fill(+1);
    std::vector<std::string> lines;
    plat::SplitLines(Write("good"), lines);
    std::size_t at = lines.size() - 1;
    if (*c.label)
      while (at > 0 && lines[at].find(c.label) == std::string::npos) --at;
    lines[at] = c.bad + lines[at].substr(lines[at].find(' '));
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    ASSERT_TRUE(plat::WriteFileAtomic(par, text));
    Fill(-1);
    const std::string before = Text();
    ASSERT_NE(before, text);
    hb().expectMessageBox(plat::CFormat("no value of it was applied\nline %d: ", static_cast<int>(at) + 1 + c.after),
                          plat::IDOK);
    EXPECT_FALSE(W().ReadGlobalParams(par.c_str(), true));
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_EQ(Text(), before);
  }
}

// A file whose last line has no line end was cut, perhaps inside its number ("10.000000
// (Smax)" cut after "1"): it is refused at that line and changes nothing, rather than applying
// the cut value.
TEST_F(ParameterFiles, AFileCutInsideItsLastNumberIsRefusedAtThatLine) {
  const std::string par = dir_ + "cut";
  struct Case {
    int key;
    const char* label;  // the last line kept, cut after the first character of its number
  } cases[] = {{contisdistkey, "(Smax)"}, {dist2dsrkey, "(RmaxCoarse2d)"},
               {specieskey, ""}, {contisdistkey, "(# of parameter follow)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.key));
    Select(c.key);
    Fill(+1);
    const std::string full = Write("full");
    std::vector<std::string> lines;
    plat::SplitLines(full, lines);
    std::size_t at = lines.size() - 1;
    if (*c.label)
      while (at > 0 && lines[at].find(c.label) == std::string::npos) --at;
    std::string text;
    for (std::size_t i = 0; i < at; ++i) text += lines[i] + "\n";
    text += lines[at].substr(0, 1);
    ASSERT_TRUE(plat::WriteFileAtomic(par, text));
    Fill(-1);
    const std::string before = Text();
    hb().expectMessageBox(plat::CFormat("no value of it was applied\nline %d has no line end "
                                        "(the file may have been cut)",
                                        static_cast<int>(at) + 1),
                          plat::IDOK);
    EXPECT_FALSE(W().ReadGlobalParams(par.c_str(), true));
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_EQ(Text(), before);
  }
}

// Beside the coarse grid, a focus range whose min lies above its max has no node: the file is
// refused at the line that completes the grid (read through "read global parameters from
// file"), and changes nothing, rather than dropping the focus without a word. A grid taken from
// a grid file leaves those settings unused, and such a file reads.
TEST_F(ParameterFiles, AFocusRangeWithoutANodeIsRefusedWhereTheGridIsComplete) {
  const std::string par = dir_ + "focus";
  struct Case {
    int key;
    float* min;
    float* max;
    const char* said;  // empty: read
    bool fromFile = false;
  } cases[] = {
      {dist2dsffkey, &Smin2dfocus, &Smax2dfocus, "the s focus range has no node: its s min 5.75 lies above its s max 3.25"},
      {dist2dsrkey, &Rmin2dfocus, &Rmax2dfocus, "the R focus range has no node: its R min 5.75 lies above its R max 3.25"},
      {dist2dmffkey, &ff0min2dfocus, &ff0max2dfocus,
       "the ff0 focus range has no node: its ff0 min 5.75 lies above its ff0 max 3.25"},
      {dist2dsffkey, &Smin2dfocus, &Smax2dfocus, "", true},
  };
  GridSettingsScope keep;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    Select(c.key);
    StartGrids();
    bUseGridFromFile = c.fromFile;
    // Saving refuses such a range, so the file is written with the range the other way round
    // and its two values swapped in the text.
    *c.min = 3.25f;
    *c.max = 5.75f;
    std::string text = Write("focus");
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"3.25", "@"}, {"5.75", "3.25"}, {"@", "5.75"}})
      for (std::size_t k = text.find(from); k != std::string::npos; k = text.find(from, k + to.size()))
        text.replace(k, from.size(), to);
    *c.min = 1.25f;
    *c.max = 1.75f;
    bUseGridFromFile = false;
    const std::string before = Write("before");
    std::vector<std::string> lines;
    plat::SplitLines(text, lines);
    std::size_t at = 0;
    while (at < lines.size() && lines[at].find("(bUseGridFromFile)") == std::string::npos) ++at;
    hb().expectOpenFile("select global parameters file", {par});
    if (*c.said) {
      hb().expectMessageBox(plat::CFormat("no value of it was applied\nline %d: bUseGridFromFile: the grid of the "
                                          "lines before cannot be made: %s",
                                          static_cast<int>(at) + 1, c.said),
                            plat::IDOK);
    } else {
      hb().expectDialog("", {}, {plat::IDCANCEL});  // the dialog that follows a read
    }
    ASSERT_TRUE(plat::WriteFileAtomic(par, text));
    W().CmReadGlobalParams();
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    if (*c.said) {
      EXPECT_EQ(Write("after"), before);
    } else {
      EXPECT_EQ(*c.min, 5.75f);
      EXPECT_TRUE(bUseGridFromFile);
    }
  }
  bUseGridFromFile = false;
}

// A damaged file of another model is refused before the model is switched for it.
TEST_F(ParameterFiles, ADamagedFileOfAnotherModelKeepsTheModel) {
  Select(abckey);
  Fill(+1);
  std::vector<std::string> lines;
  plat::SplitLines(Write("abc"), lines);
  lines[lines.size() - 2] = "nan" + lines[lines.size() - 2].substr(lines[lines.size() - 2].find(' '));
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  const std::string par = dir_ + "abc-damaged";
  ASSERT_TRUE(plat::WriteFileAtomic(par, text));
  Select(specieskey);
  hb().expectMessageBox(plat::CFormat("no value of it was applied\nline %d: \"nan\"", static_cast<int>(lines.size()) - 1),
                        plat::IDOK);
  EXPECT_FALSE(W().ReadGlobalParams(par.c_str(), true));
  EXPECT_EQ(hb().pendingAnswers(), 0u) << "no switch question";
  EXPECT_EQ(GetGlobalModelID(), specieskey);
}

namespace {

// Every model's global-parameter dialog, opened on the model's parameters and confirmed
// unchanged, leaves its parameter file byte for byte as it was: a dialog writes back only what
// the user changed. (The hybrid, multi-signal and fluorescence dialogs once cleared the f/f0 fit
// flags and the signals of empty segments, the boundary model stored its fraction as species
// 2's s-value, and the discrete distribution set the fit flag of the total concentrations.)
TEST_F(ParameterFiles, ConfirmingAnUnchangedDialogLeavesTheParameterFileAsItWas) {
  W();
  // Once without experiments (the titration linkage analyses take their data kinds from the
  // flags Select sets), once with velocity data, which the distribution modes need.
  for (const bool velocity : {false, true}) {
    if (velocity) {
      ASSERT_NE(PutVelocity(1), nullptr);
      CheckXpTypes();
    }
    for (const ModelKeyInfo& row : ModelKeyTable()) {
      const int key = row.key;
      const bool itc = key >= abcsaltkey && key <= abcbufkey;
      if (velocity && itc) continue;
      // One velocity experiment is one signal: the dual and triple modes read as the single.
      if (key == multiwl2key || key == multiwl3key) continue;
      const bool distribution =
          key == hybkey || key == hybkeyglob || key == flomonochrkey || key == multiwl1key;
      if (!velocity && distribution) continue;
      SCOPED_TRACE(plat::CFormat("model %d%s", key, velocity ? " with velocity data" : ""));
      hb().clear();
      hb().setAutoAcknowledge(true);  // the notices some models give on selection
      if (key == multiwl1key) {
        hb().expectMessageBox("wavelengths correct?", plat::IDYES);
        hb().expectMessageBox("standard configuration?", plat::IDYES);
      }
      // The start values, whatever earlier tests left.
      InitializeParameter();
      StartGrids();
      InitializeGlobMixContiDiscArrays();
      SetMultiWLTablesToStart();
      // Discrete species beyond those a dialog shows are cleared by it, and the total
      // concentration range is shown with two decimals: earlier fillings of these are undone.
      for (int k = 1; k <= MAXMIXCONTIDISC; ++k) {
        MCDglobM[k] = MCDglobS[k] = 0;
        MCDSpecExistArray[k] = MCDfitM[k] = MCDfitS[k] = 0;
      }
      fMultiWLTotalConcSMIN = 0.5f;
      fMultiWLTotalConcSMAX = 20.0f;
      dMultiWLTotalConcTolerance = 0.05;
      dMultiWLTotalConc1 = dMultiWLTotalConc2 = dMultiWLTotalConc3 = 0.0;
      // The independent-sites dialog shows the species block's concentrations, where the
      // dialog of an earlier model may have left one of its own parameters.
      for (int k = 1; k <= 4; ++k) pfConcentration[k] = 1.0f;
      // The 2-D grid from the settings: a grid file an earlier test named is gone.
      bUseGridFromFile = false;
      Select(key);
      // What these data need: the dialogs switch it on without equilibrium data.
      bSedEqMassConservation = true;
      // The parameters as a file of this model gives them.
      Write("was");
      ASSERT_TRUE(W().ReadGlobalParams((dir_ + "was").c_str(), true));
      const std::string before = Write("before");
      hb().expectDialog("", {});
      ASSERT_NO_THROW(W().CmFitParams());
      EXPECT_EQ(hb().pendingAnswers(), 0u);
      const std::string after = Write("after");
      std::string diff;
      const std::vector<std::string> la = Lines(before), lb = Lines(after);
      for (std::size_t i = 0; i < std::min(la.size(), lb.size()); ++i)
        if (la[i] != lb[i]) diff += la[i] + " -> " + lb[i] + "\n";
      EXPECT_EQ(after, before) << diff;
    }
  }
  hb().setAutoAcknowledge(false);
}

}  // namespace

// A value the reader would refuse is never written: the save names it, and every file stays as
// it was, the parameter file alone or with a configuration (whose reader would otherwise refuse
// the whole parameter file and lose every value of the session).
TEST_F(ParameterFiles, ASaveItsReaderWouldRefuseWritesNothing) {
  struct Case {
    int key;
    float* value;
    float bad;
    const char* says;
  } cases[] = {{specieskey, &pfSed[1], NAN, "pfSed #1 is nan, which a parameter file cannot hold"},
               {specieskey, &pfDiffCoeff[1], INFINITY, " #1 is inf, which a parameter file cannot hold"},
               {abckey, &logHetKa, -INFINITY, "logHetKa is -inf, which a parameter file cannot hold"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Select(c.key);
    Fill(+1);
    const std::string before = Write("kept");
    *c.value = c.bad;
    hb().expectMessageBox(c.says, plat::IDOK);
    EXPECT_FALSE(W().SaveGlobalParams((dir_ + "kept").c_str()));
    EXPECT_EQ(Read(dir_ + "kept"), before);
    hb().expectMessageBox(c.says, plat::IDOK);
    EXPECT_FALSE(W().SaveConfigToFile((dir_ + "session.talvorn").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "session.talvorn"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "session.talvorn_PAR"));
    EXPECT_EQ(hb().pendingAnswers(), 0u);
  }
}
