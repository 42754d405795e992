// Writers of spectroscopy and anisotropy isotherm files: what they write reads back through
// the general isotherm reader, the column layout follows the component count, the noise has
// the asked spread, and the refusals leave no file and the experiment as it was.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/isofiles.h"
#include "experiments/xpisowriters.h"
#include "isotherms/isothermcalc.h"
#include "kit/gausdev.h"
#include "parameters/modeltable.h"
#include "parameters/ormodels.h"
#include "platform/abandon.h"
#include "scanfixture.h"
#include "testseed.h"

namespace {

unsigned int Seed11() { return 11u; }

// A steady-state calculator standing in for the model's: the signal of the original data is
// 10 i + 0.5, that of the normalised data i / 10; it records the switches of every call and
// abandons at the call numbered `abandonAt`.
struct FakeCalc {
  static inline std::vector<std::pair<bool, bool>> calls;  // (normalize, original)
  static inline int abandonAt = 0;
  static void Run(CExperiment* x) {
    calls.push_back({x->bNormalizeSpectroscopyData, x->bDataIsOriginal});
    if (static_cast<int>(calls.size()) == abandonAt) throw plat::CommandAbandoned("fake");
    const bool original = !x->bNormalizeSpectroscopyData && x->bDataIsOriginal;
    for (int i = 1; i <= x->NDAT[1]; ++i) x->ppAFit[1][i] = original ? 10.0f * i + 0.5f : i / 10.0f;
  }
};

class IsoWriterTest : public IsoFileTest {
 protected:
  void SetUp() override {
    IsoFileTest::SetUp();
    int n = 0;
    const ModelRow* rows = ModelRows(&n);
    for (int i = 0; i < n; ++i) {
      saved_.push_back(*rows[i].flag);
      *rows[i].flag = false;
    }
  }
  void TearDown() override {
    int n = 0;
    const ModelRow* rows = ModelRows(&n);
    for (int i = 0; i < n; ++i) *rows[i].flag = saved_[i];
    SetSteadyStateCalculatorOverride(nullptr);
    RestartTestGenerators();
    IsoFileTest::TearDown();
  }
  // Loads `text` as the only file of an experiment of `type` and gives the fit the values
  // fit(i) = 0.1 i + 0.012345.
  void Load(CExperiment& x, EXPERIMENTTYPE type, const std::string& text) {
    const char* name = type == ANISOTROPY ? "in.faniso" : "in.siso";
    WriteText(name, text);
    x.ExperimentType = type;
    x.bValidatePathFix = false;
    ASSERT_TRUE(x.LoadIsothermData(nullptr, dir_.c_str(), name));
    for (int i = 1; i <= x.NDAT[1]; ++i) x.ppAFit[1][i] = 0.1f * i + 0.012345f;
  }
  std::string Path(const char* name) const { return dir_ + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<bool> saved_;
};

constexpr const char* kThreeRows = "2 1 0.5\n2 2 0.7\n2 4 0.9\n";

TEST_F(IsoWriterTest, AnisotropyFileReadsBackAsTheFitAtTheDataConcentrations) {
  CExperiment x;
  Load(x, ANISOTROPY, kThreeRows);
  ASSERT_EQ(x.PCIsoNComp, 2);
  bHetABC = true;
  const std::string out = Path("out.faniso");
  ASSERT_TRUE(x.SaveAnisotropyIsotherm(out.c_str(), 0.0f));
  EXPECT_EQ(Read(out),
            "2.000000 1.000000 0.112345\n"
            "2.000000 2.000000 0.212345\n"
            "2.000000 4.000000 0.312345\n");
  IsothermFileData d;
  ASSERT_TRUE(LoadIsothermFile(out.c_str(), d, IsoGridSettings{}));
  ASSERT_EQ(d.n, 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(d.CA[i], x.ppCAData[1][i]);
    EXPECT_FLOAT_EQ(d.CB[i], x.ppCBData[1][i]);
    EXPECT_NEAR(d.Signal[i], x.ppAFit[1][i], 1e-6);
    EXPECT_EQ(d.CC[i], 0.0f);
  }
  EXPECT_EQ(d.Dominant(), 1);  // B, the column that changes
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(IsoWriterTest, ColumnsFollowTheComponentCountOfTheIsotherm) {
  // Three components write A, B, C and the signal; any other count A, B and the signal.
  struct Case {
    const char* file;
    int ncomp;
    const char* firstLine;
  };
  const Case cases[] = {
      {"1 0.5\n2 0.7\n", 1, "1.000000 0.000000 0.112345\n"},
      {"2 1 0.5\n2 2 0.7\n", 2, "2.000000 1.000000 0.112345\n"},
      {"3 1 0.25 0.5\n3 2 0.25 0.7\n", 3, "3.000000 1.000000 0.250000 0.112345\n"},
      {"3 1 0.25 7 0.5\n3 2 0.25 7 0.7\n", 4, "3.000000 1.000000 0.112345\n"},
  };
  bHetABC2Site_comp = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ncomp);
    CExperiment x;
    Load(x, SPECTROSCOPY, c.file);
    ASSERT_EQ(x.PCIsoNComp, c.ncomp);
    const std::string out = Path("out.siso");
    ASSERT_TRUE(x.SaveSpectroscopyIsotherm(out.c_str(), 0.0f));
    const std::string text = Read(out);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.firstLine);
    IsothermFileData d;
    ASSERT_TRUE(LoadIsothermFile(out.c_str(), d, IsoGridSettings{}));
    EXPECT_EQ(d.n, 2);
    EXPECT_NEAR(d.Signal[2], 0.212345f, 1e-6);
    if (c.ncomp == 3) {
      EXPECT_FLOAT_EQ(d.CC[1], 0.25e-6f);
    }
  }
}

TEST_F(IsoWriterTest, NoiseHasTheAskedSpreadAndANonNumberAddsNone) {
  std::string rows;
  for (int i = 1; i <= 400; ++i) rows += "2 " + std::to_string(i) + " 0.5\n";
  CExperiment x;
  Load(x, ANISOTROPY, rows);
  bHetABC2Site = true;
  SetSeedSource(Seed11);
  ResetRandomGenerators();
  const std::string out = Path("noisy.faniso");
  ASSERT_TRUE(x.SaveAnisotropyIsotherm(out.c_str(), 0.01f));
  IsothermFileData d;
  ASSERT_TRUE(LoadIsothermFile(out.c_str(), d, IsoGridSettings{}));
  ASSERT_EQ(d.n, 400);
  double sum = 0, sum2 = 0;
  for (int i = 1; i <= 400; ++i) {
    const double e = d.Signal[i] - x.ppAFit[1][i];
    sum += e;
    sum2 += e * e;
  }
  const double mean = sum / 400, sd = std::sqrt(sum2 / 400 - mean * mean);
  // 400 deviates: the sample spread is within about 7 % of sigma, the mean within 3 sigma/20.
  EXPECT_NEAR(sd, 0.01, 0.002);
  EXPECT_NEAR(mean, 0.0, 0.0015);
  // The fit itself keeps its values.
  EXPECT_FLOAT_EQ(x.ppAFit[1][7], 0.712345f);

  ASSERT_TRUE(x.SaveAnisotropyIsotherm(out.c_str(), std::nanf("")));
  ASSERT_TRUE(LoadIsothermFile(out.c_str(), d, IsoGridSettings{}));
  for (int i = 1; i <= 400; ++i) ASSERT_NEAR(d.Signal[i], x.ppAFit[1][i], 1e-6) << i;
}

TEST_F(IsoWriterTest, RefusalsWriteNoFileAndLeaveTheExperiment) {
  CExperiment x;
  Load(x, SPECTROSCOPY, kThreeRows);
  const std::string out = Path("refused.siso");

  // A model outside the hetero-association ones: false, no file, nothing said.
  bMonoDimer = true;
  EXPECT_FALSE(x.SaveSpectroscopyIsotherm(out.c_str(), 0.0f));
  EXPECT_FALSE(x.SaveAnisotropyIsotherm(out.c_str(), 0.0f));
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_TRUE(Boxes().empty());
  bMonoDimer = false;
  bHetABC = true;

  // A file that cannot be created.
  const std::string bad = Path("no/such/folder/out.siso");
  plat::headless::defaultBackend().expectMessageBox("could not open", plat::IDOK);
  EXPECT_FALSE(x.SaveSpectroscopyIsotherm(bad.c_str(), 0.0f));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "Error");
  EXPECT_EQ(Boxes()[0].text, "\n\aAttention: could not open " + bad + "\nNo such file or directory");
  plat::headless::defaultBackend().clear();

  // Normalised data: the signal of the original data is computed by the model's calculator and
  // written; the switches stay the experiment's.
  x.bNormalizeSpectroscopyData = true;
  x.bDataIsOriginal = true;
  EXPECT_TRUE(x.SaveSpectroscopyIsotherm(out.c_str(), 0.0f));
  EXPECT_TRUE(std::filesystem::exists(out));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(x.bNormalizeSpectroscopyData);
  EXPECT_TRUE(x.bDataIsOriginal);
  std::filesystem::remove(out);

  // The anisotropy writer takes the fit as it stands, whatever the switches.
  EXPECT_TRUE(x.SaveAnisotropyIsotherm(out.c_str(), 0.0f));
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(IsoWriterTest, AModelWithoutACalculatorForTheComponentCountWritesTheFitAsItStands) {
  // A three-component model on a two-component isotherm recomputes nothing.
  CExperiment x;
  Load(x, SPECTROSCOPY, kThreeRows);
  bHetABC_comp = true;
  x.bDataIsOriginal = false;
  const std::string out = Path("out.siso");
  ASSERT_TRUE(x.SaveSpectroscopyIsotherm(out.c_str(), 0.0f));
  EXPECT_EQ(Read(out).substr(0, 27), "2.000000 1.000000 0.112345\n");
  EXPECT_FALSE(x.bDataIsOriginal);
  EXPECT_FALSE(x.bNormalizeSpectroscopyData);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(IsoWriterTest, NormalisedSpectroscopyWritesTheOriginalSignalAndComputesTheFitAgain) {
  SetSteadyStateCalculatorOverride(FakeCalc::Run);
  bHetABC2Site_indep = true;
  const std::string out = Path("out.siso");
  // Either switch asks for the original signal.
  for (const auto& [normalize, original] : {std::pair{true, true}, std::pair{false, false}}) {
    SCOPED_TRACE(normalize);
    CExperiment x;
    Load(x, SPECTROSCOPY, kThreeRows);
    x.bNormalizeSpectroscopyData = normalize;
    x.bDataIsOriginal = original;
    FakeCalc::calls.clear();
    FakeCalc::abandonAt = 0;
    ASSERT_TRUE(x.SaveSpectroscopyIsotherm(out.c_str(), 0.0f));
    EXPECT_EQ(Read(out),
              "2.000000 1.000000 10.500000\n"
              "2.000000 2.000000 20.500000\n"
              "2.000000 4.000000 30.500000\n");
    const std::vector<std::pair<bool, bool>> expected{{false, true}, {normalize, original}};
    EXPECT_EQ(FakeCalc::calls, expected);
    EXPECT_EQ(x.bNormalizeSpectroscopyData, normalize);
    EXPECT_EQ(x.bDataIsOriginal, original);
    EXPECT_FLOAT_EQ(x.ppAFit[1][3], 0.3f);  // computed again with the experiment's switches
  }

  // A calculator that abandons: at the first call nothing is written; at the second the file
  // stands and the fit held before is put back. The switches are the experiment's either way.
  for (int abandonAt : {1, 2}) {
    SCOPED_TRACE(abandonAt);
    std::filesystem::remove(out);
    CExperiment x;
    Load(x, SPECTROSCOPY, kThreeRows);
    x.bNormalizeSpectroscopyData = true;
    FakeCalc::calls.clear();
    FakeCalc::abandonAt = abandonAt;
    EXPECT_EQ(x.SaveSpectroscopyIsotherm(out.c_str(), 0.0f), abandonAt == 2);
    EXPECT_EQ(std::filesystem::exists(out), abandonAt == 2);
    EXPECT_FLOAT_EQ(x.ppAFit[1][3], 0.312345f);
    EXPECT_TRUE(x.bNormalizeSpectroscopyData);
    EXPECT_TRUE(x.bDataIsOriginal);
  }
}

// The real calculator: a spectroscopy fit saved without noise and loaded back is fitted exactly
// by the same model in every form of the data.
TEST_F(IsoWriterTest, SavedSpectroscopyFitReadsBackWithZeroResidualsInEveryForm) {
  bHetABC = true;
  const float logKa = logHetKa;
  logHetKa = 5.7f;
  auto setUp = [](CExperiment& e) {
    e.SetLoadDefaults();  // keeps the recorded signal, as loading by the menu does
    e.xExtinctionCoeffA = 1e6f;  // per mol/L, as the loader sets it
    e.xExtinctionCoeffB = 2e5f;
    e.pSpectralChanges[1] = -4e5f;
  };
  CExperiment x;
  Load(x, SPECTROSCOPY, "2 0.5 0\n2 1 0\n2 2 0\n2 4 0\n2 8 0\n2 16 0\n");
  setUp(x);
  x.bNormalizeSpectroscopyData = true;  // saved as the original signal all the same
  FluoroSSBindCalcABC(&x);
  const std::string out = Path("model.siso");
  ASSERT_TRUE(x.SaveSpectroscopyIsotherm(out.c_str(), 0.0f));

  CExperiment y;
  Load(y, SPECTROSCOPY, Read(out));
  setUp(y);
  ASSERT_EQ(y.NDAT[1], 6);
  for (bool original : {true, false})
    for (bool normalize : {false, true}) {
      SCOPED_TRACE(testing::Message() << original << normalize);
      y.bDataIsOriginal = original;
      y.bNormalizeSpectroscopyData = normalize;
      FluoroSSBindCalcABC(&y);
      double scale = 0.0;
      for (int i = 1; i <= 6; ++i) scale = std::max(scale, std::fabs(double(y.ppAData[1][i])));
      ASSERT_GT(scale, 0.0);
      for (int i = 1; i <= 6; ++i)
        EXPECT_NEAR(y.ppAData[1][i], y.ppAFit[1][i], 1e-5 * scale) << i;
    }
  EXPECT_TRUE(Boxes().empty());
  logHetKa = logKa;
}

}  // namespace
