// A whole fluorescence session on the headless back end, as a new user would go: a velocity
// template is loaded, the fluorescence mode is chosen, the dialog enters two fluorophores and
// two species carrying one each and the parameters are saved; species 4 alone switches the
// run to simulation; the saved species are read back and Global Run writes ".F00" scans of
// them; the scans are loaded, the dialog confirmed for fitting, and Global Run recovers both
// concentrations; the parameters are saved and read back once more, and a Monte Carlo of 50
// iterations gives an interval holding the concentration that made the scans and leaves the fit
// as it found it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fitting/covariance.h"
#include "fitting/fitending.h"
#include "fitting/fitproblem.h"
#include "fitting/newoptimize.h"
#include "multisignal/flodialog.h"
#include "multisignal/flostate.h"
#include "multisignal/fluorophore.h"
#include "multisignalprogramfixture.h"
#include "config/ioglobalpar.h"
#include "kit/gausdev.h"
#include "config/modelkeys.h"
#include "resources/flotemplates.h"

namespace {

class FluorescenceSVProgram : public MultiSignalProgramTest {
 protected:
  void SetUp() override {
    MultiSignalProgramTest::SetUp();
    saved_ = pFLUOROPHORES;
    pFLUOROPHORES = nullptr;
    bMonoChromSimulationMode = false;
  }
  void TearDown() override {
    ClearRandomSeed();
    MultiSignalProgramTest::TearDown();
    delete pFLUOROPHORES;
    pFLUOROPHORES = saved_;
    bMonoChromSimulationMode = false;
  }
  static std::string Field(int id, const std::string& v) { return " " + std::to_string(id) + "=" + v; }
  // Dialog 1021: fluorophore 1 (brightness 1, 3.6/h to 0.5) and 2 (0.7, 0.4/h), no cone, no
  // segments; then the species given as (index, s, M, fluorophore) and the others unchecked.
  static std::string FloDialog(const std::vector<std::tuple<int, double, double, int>>& species,
                               const std::string& extra = "") {
    std::string d = "dialog 1021";
    for (int s = 0; s < 3; ++s) d += Field(kMCDSegmentId[s], "0");
    d += Field(FloActiveId(0), "1") + Field(FloCoefficientId(0), "1") + Field(FloRateId(0), "3.6") +
         Field(kFloSteadyStateId[0], "0.5") + Field(FloActiveId(1), "1") + Field(FloCoefficientId(1), "0.7") +
         Field(FloRateId(1), "0.4") + Field(kFloSteadyStateId[1], "1") + Field(FloActiveId(2), "0") +
         Field(kFloConeId, "0") + Field(kFloConvolutionId, "0");
    for (int k = 0; k < 4; ++k) {
      d += Field(MWLExistId(k), "0");
      for (int f = 0; f < 3; ++f) d += Field(MWLDiscExtId(k, f), "0");
    }
    for (auto [k, s, m, f] : species)
      d += Field(MWLExistId(k), "1") + Field(MWLSId(k), std::to_string(s)) + Field(MWLMassId(k), std::to_string(m)) +
           Field(MWLFitSId(k), "0") + Field(MWLFitMId(k), "0") + Field(MWLDiscExtId(k, f), "1");
    return d + extra + " press 1\n";
  }
  std::string Generated(const std::string& folder = "gen", int scans = 8) const {
    std::string files;
    for (int a = 1; a <= scans; ++a) {
      char name[32];
      std::snprintf(name, sizeof name, "%05d.F00", a);
      files += " \"" + dir_ + folder + "/" + name + "\"";
    }
    return files;
  }
  CAllFluorophores* saved_ = nullptr;
};

TEST_F(FluorescenceSVProgram, SimulatedTwoSpeciesScansAreFittedBack) {
  std::filesystem::create_directories(dir_ + "gen");
  SetRandomSeed(23);  // the noise of the generated scans and of the Monte Carlo
  const std::string twoSpecies = FloDialog({{0, 3.0, 40000, 0}, {1, 6.0, 120000, 1}});
  const std::string load = "input 1 match \"LOAD FILES\"\ndialog 399 469=5.95 470=7.0 463=0 press 1\n";
  const std::string copyTable = "messagebox Yes match \"copy discrete species to clipboard?\"\ncommand 274\n";
  // Session 1: the template, the mode, the species saved; species 4 alone → simulate; the
  // species read back; Global Run generates the scans.
  ASSERT_EQ(Run("autoack on\nopen" + Template("scan", 8) + "\n" + load + "input 0.73 match \"global vbar\"\nsave \"" +
                dir_ + "run.xp\"\n" + velocity + "command 1022\n" + twoSpecies + "command 212\n" +
                "command 715\n" + FloDialog({{3, 5.0, 80000, 0}}) +
                "messagebox Yes match \"simulate?\"\ncommand 212\n"
                "dialog 1021 press 2\ncommand 716\n"
                "input 1 match \"conc #1:\"\ninput 0.5 match \"conc #2:\"\ninput 0.01 match \"noise\"\n"
                "save \"" + dir_ + "gen/generated\" match \"save generated data in\"\ncommand 213\n"),
            0)
      << err_;
  ASSERT_TRUE(bMonoChromSimulationMode) << err_;
  ASSERT_TRUE(std::filesystem::exists(dir_ + "gen/00008.F00")) << err_;

  // Session 2: the generated scans, fitted.
  RemoveAllData();
  ASSERT_EQ(Run("autoack on\nopen" + Generated() + "\n" + load + "input 0.73 match \"global vbar\"\nsave \"" +
                dir_ + "fit.xp\"\n" + velocity + "command 1022\n" + twoSpecies + "command 212\ncommand 213\n" +
                "command 715\ndialog 1021 press 2\ncommand 716\n" + copyTable +
                "input 50 match \"number of simulations\"\ninput 0.9 match \"confidence level\"\n"
                "input 1 match \"left integration limit\"\ninput 4.5 match \"right integration limit\"\n"
                "save \"" + dir_ + "gen/mc\" match \"select directory\"\n"
                "messagebox No match \"write distribution to file at each iteration?\"\n"
                "messagebox OK match \"Integral from\"\nmessagebox Yes match \"other integration limits?\"\n"
                "input 4.5 match \"left integration limit\"\ninput 10 match \"right integration limit\"\n"
                "messagebox OK match \"Integral from\"\n"
                "messagebox No match \"other integration limits?\"\ncommand 1081\n" + copyTable +
                "picture \"" + dir_ + "after.svg\"\n"),
            0)
      << err_;
  EXPECT_FALSE(bMonoChromSimulationMode);
  ASSERT_EQ(GetNExpAllocated(), 1) << err_;
  CExperiment* y = ppAllExperiments[1];
  ASSERT_NE(y, nullptr);
  ASSERT_NE(y->FloLocMultiWLDiscConcs, nullptr) << err_;
  EXPECT_NEAR(y->FloLocMultiWLDiscConcs[1], 1.0, 0.02) << err_;
  EXPECT_NEAR(y->FloLocMultiWLDiscConcs[2], 0.5, 0.01) << err_;
  // The Monte Carlo of 50 iterations over 1 to 4.5 S (species 1 only): its 99 % interval of the
  // concentration holds the value that made the scans.
  const std::size_t report = out_.find("Integral from 1.000000 to 4.500000");
  ASSERT_NE(report, std::string::npos) << err_;
  const std::size_t at = out_.find("average c = ", report);
  ASSERT_NE(at, std::string::npos) << err_;
  double mean = 0, lo = 0, hi = 0;
  ASSERT_EQ(std::sscanf(out_.c_str() + at, "average c = %lf, confidence interval from %lf to %lf", &mean, &lo, &hi), 3)
      << out_.substr(at, 120);
  EXPECT_LE(lo, 1.0);
  EXPECT_GE(hi, 1.0);
  EXPECT_LT(hi - lo, 0.05);
  // Per fluorophore: species 1 carries fluorophore 1 alone, species 2 (6 S) fluorophore 2 alone,
  // so each range's other fluorophore holds nothing.
  auto averageC = [&](const char* range, int fluorophore) {
    std::size_t from = out_.find(range);
    for (int j = 1; j <= fluorophore && from != std::string::npos; ++j) from = out_.find("average c = ", from + 1);
    double c = -1;
    if (from != std::string::npos) std::sscanf(out_.c_str() + from, "average c = %lf", &c);
    return c;
  };
  EXPECT_NEAR(averageC("Integral from 1.000000 to 4.500000", 1), 1.0, 0.02);
  EXPECT_EQ(averageC("Integral from 1.000000 to 4.500000", 2), 0.0);
  EXPECT_EQ(averageC("Integral from 4.500000 to 10.000000", 1), 0.0);
  EXPECT_NEAR(averageC("Integral from 4.500000 to 10.000000", 2), 0.5, 0.01);
  // Each report integrates the iterations in the result tables: the command puts the fit back,
  // its distribution (the table copied before and after is the same) and its result text.
  const std::size_t before = out_.find("clipboard\t");
  ASSERT_NE(before, std::string::npos) << err_;
  const std::size_t after = out_.find("clipboard\t", before + 1);
  ASSERT_NE(after, std::string::npos) << err_;
  EXPECT_EQ(out_.substr(after, out_.find('\n', after) - after), out_.substr(before, out_.find('\n', before) - before));
  std::ifstream picture(dir_ + "after.svg");
  EXPECT_NE(std::string(std::istreambuf_iterator<char>(picture), {}).find("glob red chisq = "), std::string::npos);
  // The fluorophores came back from the file as they were entered.
  ASSERT_NE(pFLUOROPHORES, nullptr);
  EXPECT_FLOAT_EQ(pFLUOROPHORES->pFLO[1].pRateConstantsOn[1], 3.6f);
  EXPECT_FLOAT_EQ(pFLUOROPHORES->pFLO[2].pSpecificSignalCoeffs[1], 0.7f);
  EXPECT_TRUE(pFLUOROPHORES->IsActive[1] && pFLUOROPHORES->IsActive[2] && !pFLUOROPHORES->IsActive[3]);
  const std::string par = [&] {
    std::ifstream in(DefaultParameterFile(flomonochrkey));
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }();
  EXPECT_NE(par.find("total # flopars to follow"), std::string::npos);
}

// A laser that loses power during the run (a negative drift per hour), and one that gains it:
// six scans simulated by the program's own Global Run with the drift, loaded again and fitted
// from drift 0 with s floated. Marquardt-Levenberg (and, for the decaying laser, the simplex)
// converges with the drift within three standard errors of the value that made the scans
// (errors of about 0.005 per hour); the fit is never held at a limit 0 of the drift. A steady
// laser (drift 0) fitted by the simplex ends with a drift near 0 whose error exceeds its
// magnitude (0.0003 +- 0.003): a signed entry the data determine all the same, which no note
// calls undetermined.
TEST_F(FluorescenceSVProgram, ALaserDriftOfEitherSignIsFittedBackFromZero) {
  SetRandomSeed(31);
  // The scans' noise (0.005) weights them, so the covariance matrix gives the drift's true error.
  const std::string load = "input 1 match \"LOAD FILES\"\ndialog 399 469=5.95 470=7.0 463=0 471=0.005 press 1\n";
  // One species of 4 S carrying fluorophore 2 (brightness 0.7, no photobleaching to follow).
  const auto species = std::vector<std::tuple<int, double, double, int>>{{0, 4.0, 60000, 1}};
  struct Case {
    const char* drift;
    const char* method;  // the command choosing the optimizer
  } cases[] = {{"-0.2", "818"}, {"-0.2", "959"}, {"0.2", "818"}, {"0", "959"}};
  std::string generated;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("drift ") + c.drift + (std::string(c.method) == "818" ? " ML" : " simplex"));
    const std::string folder =
        std::string("drift") + (c.drift[0] == '-' ? "down" : std::atof(c.drift) == 0 ? "none" : "up");
    if (generated != c.drift) {
      generated = c.drift;
      // Noise whose fit puts the steady laser's drift well within its error of 0.
      if (std::atof(c.drift) == 0) SetRandomSeed(2);
      std::filesystem::create_directories(dir_ + folder);
      RemoveAllData();
      ASSERT_EQ(Run("autoack on\nopen" + Template(folder, 6) + "\n" + load + "input 0.73 match \"global vbar\"\nsave \"" +
                    dir_ + folder + ".xp\"\n" + velocity + "command 1022\n" +
                    FloDialog(species, Field(kFloDriftId, c.drift)) + "command 212\ncommand 715\n" +
                    FloDialog({{3, 5.0, 80000, 0}}) + "messagebox Yes match \"simulate?\"\ncommand 212\n"
                    "dialog 1021 press 2\ncommand 716\n"
                    "input 1 match \"conc #1:\"\ninput 0.005 match \"noise\"\n"
                    "save \"" + dir_ + folder + "/generated\" match \"save generated data in\"\ncommand 213\n"),
                0)
          << err_;
      ASSERT_TRUE(std::filesystem::exists(dir_ + folder + "/00006.F00")) << err_;
    }
    RemoveAllData();
    const std::string start = Field(kFloDriftId, "0") + Field(kFloFitDriftId, "1") + Field(MWLFitSId(0), "1");
    ASSERT_EQ(Run("autoack on\nopen" + Generated(folder, 6) + "\n" + load + "input 0.73 match \"global vbar\"\nsave \"" +
                  dir_ + "fit.xp\"\n" + velocity + "command 1022\n" + FloDialog(species, start) +
                  "command 212\ncommand " + c.method + "\ncommand 215\n"),
              0)
        << err_;
    ASSERT_NE(pFLUOROPHORES, nullptr);
    const FitEnding& end = LastFitEnding();
    EXPECT_EQ(end.kind, FitEndKind::Converged) << end.Text();
    EXPECT_EQ(end.Text().find("limit"), std::string::npos) << end.Text();
    EXPECT_EQ(end.Text().find("undetermined"), std::string::npos) << end.Text();
    std::string report;
    ASSERT_TRUE(MLCovarianceMatrixProblem(ProductionFitProblem(), nullptr, nullptr, nullptr, &report));
    double drift = 0, error = 0;
    const std::size_t row = report.find("\nflopars#1  ");  // the row of the error table
    ASSERT_NE(row, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + report.find(':', row) + 1, " %lf (%lf)", &drift, &error), 2) << report;
    EXPECT_NEAR(drift, pFLUOROPHORES->LaserPowerTimeDrift, 1e-3);  // the report's four digits
    EXPECT_GT(error, 0.0);
    EXPECT_LT(error, 0.01);
    EXPECT_NEAR(pFLUOROPHORES->LaserPowerTimeDrift, std::atof(c.drift), 3 * error) << report;
  }
  bMarquardLevenbergMin = false;
}

// A parameter file that carries a discrete species' s of 1e30 (the dialog refuses that value;
// a file edited by hand or written before the check does not) into a Global Run: the load names
// it and the run is refused with one box naming s and its value before any solve, and the s of
// the same file within range runs.
TEST_F(FluorescenceSVProgram, AnSOf1e30FromAParameterFileEndsTheRunNamingIt) {
  const std::string load = "input 1 match \"LOAD FILES\"\ndialog 399 469=5.95 470=7.0 463=0 press 1\n";
  const std::string session = "autoack on\nopen" + Template("scan", 4) + "\n" + load +
                              "input 0.73 match \"global vbar\"\nsave \"" + dir_ + "run.xp\"\n" + velocity +
                              "command 1022\n";
  ASSERT_EQ(Run(session + FloDialog({{0, 4.0, 60000, 1}}) + "command 212\ncommand 715\n"), 0) << err_;
  const std::string file = DefaultParameterFile(flomonochrkey);
  std::string par = [&] {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }();
  const std::size_t label = par.find("(MCDglobS #1)");
  ASSERT_NE(label, std::string::npos) << par;
  const std::size_t line = par.rfind('\n', label) + 1;
  std::ofstream(file) << par.substr(0, line) + "1e30 " + par.substr(label);
  out_.clear();
  auto boxes = [this](const std::string& part) {
    int n = 0;
    for (std::size_t at = out_.find("messagebox\t"); at != std::string::npos; at = out_.find("messagebox\t", at + 1))
      n += out_.substr(at, out_.find('\n', at) - at).find(part) != std::string::npos;
    return n;
  };
  const std::string run = session + "dialog 1021 press 2\ncommand 716\ncommand 213\n";
  RemoveAllData();
  out_.clear();
  ASSERT_EQ(Run(run), 0) << err_;
  const std::string fault = "species 1 s = 1e+30: must be from -100000 to 100000 S";
  EXPECT_GE(boxes("does not take:\\n  " + fault), 1) << out_;  // each load of the file
  EXPECT_EQ(boxes("cannot run with its parameters:\\n  " + fault), 1) << out_;
  EXPECT_EQ(boxes("the Lamm solution"), 0) << "nothing was solved: " << out_;
  EXPECT_EQ(boxes("error #"), 0) << "no second box naming no value: " << out_;
  // The file as it was saved: the same run computes.
  std::ofstream(file) << par;
  RemoveAllData();
  out_.clear();
  ASSERT_EQ(Run(run), 0) << err_;
  EXPECT_EQ(boxes("Error"), 0) << out_;
  ASSERT_EQ(GetNExpAllocated(), 1);
  ASSERT_NE(ppAllExperiments[1]->FloLocMultiWLDiscConcs, nullptr);
  EXPECT_TRUE(std::isfinite(ppAllExperiments[1]->FloLocMultiWLDiscConcs[1]));
}

// More velocity experiments than the fluorescence mode has sets for: every evaluation is refused.
// Global Fit (simplex or Marquardt-Levenberg) and the error analyses stop at the first refusal,
// say it once and show no result: no noise check of a "fit", no summary, no search set up, the
// parameters as they were. With nothing floated, Global Fit says so instead of calling the start
// a fit.
TEST_F(FluorescenceSVProgram, FitsStopAtTheFirstRefusedEvaluation) {
  const int n = iMaxmwlXSets + 1;
  std::string script = "autoack on\n";
  for (int x = 1; x <= n; ++x) {
    script += "open" + Template("x" + std::to_string(x) + "s", 2) + "\n" +
              "input 1 match \"LOAD FILES\"\ndialog 399 469=5.95 470=7.0 463=0 press 1\n";
    if (x == 1) script += "input 0.73 match \"global vbar\"\n";
    script += "save \"" + dir_ + "x" + std::to_string(x) + ".xp\"\n" + velocity;
  }
  // Species 1 at 4 S with its s floated, carrying fluorophore 1.
  script += "command 1022\ndialog 1021" + Field(FloActiveId(0), "1") +
            Field(FloCoefficientId(0), "1") + Field(MWLExistId(0), "1") + Field(MWLSId(0), "4") +
            Field(MWLMassId(0), "50000") + Field(MWLFitSId(0), "1") +
            Field(MWLDiscExtId(0, 0), "1") + " press 1\ncommand 212\n";
  // The commands, each followed by the About box that separates their parts of the transcript:
  // Global Fit with the simplex, with Marquardt-Levenberg, the Monte Carlo, the covariance
  // matrix, the error-surface projection; then nothing floated.
  const std::string about = "dialog About\ncommand 221\n";
  // (The Monte Carlo's evaluation at its start is refused: it asks nothing further.)
  const std::string monteCarlo =
      "input 20 match \"number of iterations\"\ninput 0.68 match \"confidence level\"\n"
      "save \"" + dir_ + "mc.dat\"\nmessagebox No match \"add to pre-existing\"\ncommand 547\n";
  script += "command 215\n" + about + "command 818\ncommand 215\ncommand 959\n" + about +
            monteCarlo + about + "command 541\n" + about + "command 577\n" + about +
            "dialog 1021" + Field(MWLFitSId(0), "0") + " press 1\ncommand 212\ncommand 215\n";
  ASSERT_EQ(Run(script), 0) << err_;
  ASSERT_EQ(GetNExpAllocated(), n) << err_;
  std::vector<std::string> parts;
  for (std::size_t from = 0;;) {
    const std::size_t at = out_.find("dialog\tAbout", from);
    parts.push_back(out_.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  ASSERT_EQ(parts.size(), 6u) << out_;
  auto count = [](const std::string& part, const std::string& text) {
    int c = 0;
    for (std::size_t at = part.find(text); at != std::string::npos; at = part.find(text, at + 1))
      ++c;
    return c;
  };
  const std::string refusal = "21 multi-wavelength sets: at most 20 sets can be analysed";
  const char* names[] = {"simplex", "Marquardt-Levenberg", "Monte Carlo", "covariance",
                         "projection"};
  const std::size_t model = parts[0].find("Parameters for Fluorescence");  // from the model on
  ASSERT_NE(model, std::string::npos) << parts[0];
  parts[0] = parts[0].substr(model);
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(count(parts[c], refusal), 1) << names[c] << parts[c];
    EXPECT_EQ(count(parts[c], "NOISE"), 0) << names[c];
    EXPECT_EQ(count(parts[c], "beep"), 0) << names[c];
    EXPECT_EQ(count(parts[c], "iterations, confidence level"), 0) << names[c];
    EXPECT_EQ(count(parts[c], "uncheck parameter"), 0) << names[c];
  }
  EXPECT_EQ(count(parts[5], "no parameter is floated - nothing to fit"), 1) << parts[5];
  EXPECT_EQ(count(parts[5], refusal), 0);
  EXPECT_EQ(count(parts[5], "NOISE"), 0);
  // The dialog opened last shows the floated s as it was entered: no trial was kept.
  const std::string field = " " + std::to_string(MWLSId(0)) + "=";
  const std::size_t at = parts[5].find(field);
  ASSERT_NE(at, std::string::npos) << parts[5];
  EXPECT_EQ(std::stod(parts[5].substr(at + field.size())), 4.0) << parts[5].substr(at, 40);
}

}  // namespace
