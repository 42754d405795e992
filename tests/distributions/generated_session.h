// Sessions on generated velocity data: a measured template loads, the generator writes scans of
// three known species in the discrete distribution model, and they load with the generator's
// meniscus and bottom; the tables the runs copy are read back from the transcript.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "distributions/distribstate.h"
#include "distributions/globaldist.h"
#include "evaluation/hydrodynamics.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "resources/globaltemplates.h"
#include "modelscope.h"
#include "shell/script_session.h"
#include "shell/settings.h"
#include "shell/windowcommands.h"

// Three species of f/f0 1.3 and their loadings (signal units).
inline constexpr double kS[3] = {2.0, 5.0, 9.5}, kLoad[3] = {0.3, 0.4, 0.3};
inline constexpr float kFF0 = 1.3f;

class GeneratedSessionTest : public ScriptSessionTest {
 protected:
  // Back to the start-up model with the distribution switches, work space and data released.
  static void EndDistributionSession() {
    StartModels();
    bTikhonovRegularization = bMaxEntRegularization = false;
    bExportNormalEquations = true;
    FreeDistributionWorkSpace();
    FreeDistributionData();
  }
  static std::string Id(const char* name) { return std::to_string(GlobalParamsControlId(name)); }
  // The discrete model's dialog with the three species at `scale` × their loadings: the model
  // takes the total (asked by the generator) and the later species' fractions of it; molar
  // masses, as the model holds M with s.
  static std::string Species(double scale) {
    std::ostringstream species;
    species << "dialog 307";
    double total = 0;
    for (double c : kLoad) total += scale * c;
    for (int k = 0; k < 3; ++k) {
      const std::string n = std::to_string(k + 1);
      const double M = CalculateS20andff0ToM(static_cast<float>(kS[k]), kFF0);
      species << " " << Id(("comp" + n + "Ch").c_str()) << "=1 " << Id(("c" + n + "Edit").c_str()) << "="
              << (k == 0 ? 1.0 : kLoad[k] * scale / total) << " " << Id(("s" + n + "Edit").c_str()) << "=" << kS[k]
              << " " << Id(("d" + n + "Edit").c_str()) << "=" << M;
    }
    species << " " << Id("comp4Ch") << "=0";
    return species.str();
  }
  // The template loaded, then the generator's answers for the three species: `scans` scans 300 s
  // apart, a point every `spacing` cm.
  std::string LoadTemplateAndGenerate(const std::string& folder, double scale, int scans = 16,
                                      const char* spacing = "0.004") {
    double total = 0;
    for (double c : kLoad) total += scale * c;
    std::filesystem::create_directories(dir_ + folder);
    return "autoack on\nopen" + Template("tmpl") +
           "\ninput 1 match \"LOAD FILES\"\ndialog 399 469=6.2 470=7.2 press 1\n"
           "input 0.73 match \"global vbar\"\nsave \"" + dir_ + "t1.xp\"\n" + velocity +
           "messagebox Yes match \"switch model?\"\n" + Species(scale) + " press 1\n"
           "messagebox Yes match \"generate AUC velocity data (set #1)\"\n"
           "input " + std::to_string(total) + " match \"total concentration\"\n"
           "input 0.01002 match \"buffer viscosity\"\ninput 0.99823 match \"buffer density\"\n"
           "input 20 match \"temperature\"\ninput 50000 match \"rotor speed\"\n"
           "input 6.2 match \"meniscus\"\ninput 7.2 match \"bottom\"\n"
           "input 0.005 match \"std of noise\"\ninput " + spacing + " match \"density of points\"\n"
           "input 300 match \"time interval\"\ninput " + std::to_string(scans) + " match \"number of simulated scans\"\n"
           "messagebox No match \"rotor acceleration\"\n"
           "save \"" + dir_ + folder + "/velo.dat\" match \"save generated velocity data as\"\n"
           "command 214\n";
  }
  // Generates the three species into `folder` and loads them as "x1.xp" with the right fit limit
  // moved off the pellet at the cell base to 7.1 cm (a drag of the limit line), saved for the next
  // session to open; nothing stays loaded. Call through ASSERT_NO_FATAL_FAILURE.
  void GenerateLoadAndSaveThree(const std::string& folder, int scans = 16, const char* spacing = "0.004") {
    ASSERT_EQ(Run(LoadTemplateAndGenerate(folder, 1.0, scans, spacing)), 0) << err_;
    RemoveAllData();
    ASSERT_FALSE(Files(folder).empty()) << err_;
    ASSERT_EQ(Run("autoack on\nmessagebox No match \"switch to discrete distribution model?\"\n" +
                  LoadGenerated(folder, "x1.xp")),
              0)
        << err_;
    ASSERT_EQ(GetNExpAllocated(), 1) << err_;
    ppAllExperiments[1]->FitRightLim = 7.1f;
    ASSERT_TRUE(ppAllExperiments[1]->SaveExperiment(nullptr, (dir_ + "x1.xp").c_str()));
    RemoveAllData();
  }
  std::string Files(const std::string& folder) const {
    std::string files;
    for (const auto& e : std::filesystem::directory_iterator(dir_ + folder))
      if (e.path().extension() == ".r00") files += " \"" + e.path().string() + "\"";
    return files;
  }
  // Loads the generated scans of `folder` with the generator's meniscus and bottom, no baseline;
  // the first set loaded asks for the partial specific volume.
  std::string LoadGenerated(const std::string& folder, const std::string& xp, bool first = true) const {
    return "open" + Files(folder) + "\ninput 1 match \"LOAD FILES\"\ndialog 399 469=6.2 470=7.2 463=0 press 1\n" +
           (first ? "input 0.73 match \"global vbar\"\n" : "") + "save \"" + dir_ + xp + "\"\n" + velocity;
  }
  // The n-th table (from 0) put on the clipboard: rows of numbers.
  std::vector<std::vector<double>> Table(int n) const {
    std::vector<std::vector<double>> rows;
    size_t at = out_.find("clipboard\t\t");
    for (int k = 0; k < n && at != std::string::npos; ++k) at = out_.find("clipboard\t\t", at + 1);
    if (at == std::string::npos) return rows;
    std::string text = out_.substr(at + 11, out_.find('\n', at) - at - 11);
    for (size_t p; (p = text.find("\\n")) != std::string::npos;) text.replace(p, 2, "\n");
    for (size_t p; (p = text.find("\\t")) != std::string::npos;) text.replace(p, 2, "\t");
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream ls(line);
      std::vector<double> row;
      for (double v; ls >> v;) row.push_back(v);
      if (!row.empty()) rows.push_back(row);
    }
    return rows;
  }
  // The n-th copied table has 100 rows of `columns` numbers, s first and the amount per node in
  // column `c`: one local maximum within one node (0.15 S) of each species' s, and the area
  // between the minima that separate the peaks within 1 % of its loading; with `sTolerance` > 0
  // also the peak's weight-average s within that of the species' s.
  void CheckPeaks(int table, const char* what, size_t columns, size_t c, double sTolerance = 0) {
    SCOPED_TRACE(what);
    const auto t = Table(table);
    ASSERT_EQ(t.size(), 100u) << err_;
    for (const auto& row : t) ASSERT_EQ(row.size(), columns) << err_;
    std::vector<size_t> maxima;
    for (size_t k = 1; k + 1 < t.size(); ++k)
      if (t[k][c] > t[k - 1][c] && t[k][c] >= t[k + 1][c] && t[k][c] > 0.02) maxima.push_back(k);
    ASSERT_EQ(maxima.size(), 3u) << err_;
    size_t from = 0;
    for (int p = 0; p < 3; ++p) {
      EXPECT_NEAR(t[maxima[p]][0], kS[p], 0.16) << p;
      size_t to = t.size();
      if (p < 2) {  // the minimum between this peak and the next
        to = maxima[p];
        for (size_t k = maxima[p]; k < maxima[p + 1]; ++k)
          if (t[k][c] < t[to][c]) to = k;
      }
      double area = 0, moment = 0;
      for (size_t k = from; k < to; ++k) area += t[k][c], moment += t[k][0] * t[k][c];
      EXPECT_NEAR(area, kLoad[p], 0.01 * kLoad[p]) << p;
      if (sTolerance > 0) EXPECT_NEAR(moment / area, kS[p], sTolerance) << p;
      from = to;
    }
  }
};
