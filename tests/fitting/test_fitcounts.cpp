// The counts of evaluations a fit's words give (the box that ends it, the result text's first
// line) are those the line's "sim #" shows, through the whole program on the example.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "fields/examplesweep.h"
#include "platform/headless/headless.h"
#include "platform/script/script.h"

namespace {

class FitCountsWholeProgram : public ExampleSweepTest {
 protected:
  struct Seen {
    int sim = -1;          // the line's "sim #"
    std::string line;      // the line's words after its counters
    std::string boxes;     // caption: text, one a line
  };
  struct Start {
    const char *m1, *m2, *s1, *s2;
  };
  // Global Fit of the example by the simplex at `seed`, from `far` where given, else from the
  // example's own start.
  Seen Fit(unsigned seed, const Start* far) {
    FreshWithExample();
    const std::string par = dir_ + "example/twospecies.talvorn_PAR";
    if (far) {
      std::stringstream in;
      in << std::ifstream(par).rdbuf();
      std::string text = in.str();
      for (const auto& [from, to] : {std::pair<std::string, std::string>{"(Mass #1)", far->m1}, {"(Mass #2)", far->m2},
                                     {"(pfSed #1)", far->s1}, {"(pfSed #2)", far->s2}}) {
        const size_t at = text.find(" " + from + "\n");
        const size_t begin = text.rfind('\n', at) + 1;
        text.replace(begin, at - begin, to);
      }
      std::ofstream(par) << text;
    }
    const std::string svg = dir_ + "fit.svg";
    const std::string script =
        "seed " + std::to_string(seed) + "\ndialog 306\nautoack on\ncommand 215\npicture \"" + svg + "\"\n";
    std::ostringstream out, err;
    EXPECT_EQ(plat::script::RunScript(script, "counts", {dir_ + "example/twospecies.talvorn"}, out, err), 0)
        << err.str();
    Seen s;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox") s.boxes += e.caption + ": " + e.text + "\n";
    std::stringstream picture;
    picture << std::ifstream(svg).rdbuf();
    std::smatch m;
    const std::string all = picture.str();
    if (std::regex_search(all, m, std::regex("sim #([0-9]+), simplex #[0-9]+, step #[0-9]+ *([^<]*)"))) {
      s.sim = std::stoi(m[1].str());
      s.line = m[2].str();
    }
    return s;
  }
  // Every count of evaluations in `words` is `sim`; how many there are.
  static int ExpectCounts(const std::string& words, int sim) {
    int counts = 0;
    const std::regex count("([0-9]+) evaluations");
    for (auto it = std::sregex_iterator(words.begin(), words.end(), count); it != std::sregex_iterator(); ++it) {
      ++counts;
      EXPECT_EQ(std::stoi((*it)[1].str()), sim) << words;
    }
    return counts;
  }
};

// From s 0.5 / 30 S and M 1000 / 1 000 000 g/mol at seed 3 the simplex spends its limit far off
// the data, and the test at its end point, which finds no lower point, makes evaluations more:
// the box once said "Simplex stopped after 643 evaluations, at its limit of 500" under the line
// "sim #716" (from s 1 / 20, M 10 000 / 800 000 at seed 2). Both now give the line's count. Which
// far starts end at the limit follows the roundings of the fit's path, so the first of a few
// that does is taken. Twin: the example from its own start converges, and its words give no
// count.
TEST_F(FitCountsWholeProgram, TheWordsOfAFitCountTheEvaluationsItsLineShows) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::pair<Start, unsigned> starts[] = {{{"1000", "1000000", "0.5", "30"}, 3},
                                               {{"200000", "5000", "15", "0.5"}, 3},
                                               {{"5000", "2000000", "0.3", "40"}, 3},
                                               {{"10000", "800000", "1", "20"}, 2}};
  Seen far;
  for (const auto& [start, seed] : starts) {
    far = Fit(seed, &start);
    ASSERT_GT(far.sim, 0) << far.boxes;
    if (far.line.find("at its limit of") != std::string::npos) break;
  }
  ASSERT_NE(far.line.find("at its limit of"), std::string::npos) << "no far start ended at the limit: " << far.line;
  ASSERT_NE(far.line.find("not converged"), std::string::npos) << far.line;
  EXPECT_GE(ExpectCounts(far.line, far.sim), 1);
  EXPECT_GE(ExpectCounts(far.boxes, far.sim), 1);
  const Seen own = Fit(2, nullptr);
  ASSERT_GT(own.sim, 0);
  EXPECT_EQ(own.boxes, "");
  EXPECT_EQ(ExpectCounts(own.line, own.sim), 0) << own.line;
  EXPECT_EQ(own.line.find("not converged"), std::string::npos) << own.line;
}

}  // namespace
