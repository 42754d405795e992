// Reader of the NIST StRD nonlinear regression files: starts, certified values and data.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fittest {

struct StrdProblem {
  std::string name;
  std::vector<double> start1, start2, certified, certifiedSd;
  std::vector<double> y, x;
  double rss = 0;
};

// Lines 41..40+p: "bi = start1 start2 certified sd"; line 42+p: the residual sum of squares;
// lines 61..: "y x". False when the file is missing or malformed.
inline bool ReadStrd(const std::string& path, int p, StrdProblem* out) {
  std::ifstream in(path);
  if (!in) return false;
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  if (static_cast<int>(lines.size()) < 61) return false;
  for (int i = 0; i < p; i++) {
    std::istringstream s(lines[40 + i]);
    std::string bname, eq;
    double s1, s2, c, sd;
    if (!(s >> bname >> eq >> s1 >> s2 >> c >> sd)) return false;
    out->start1.push_back(s1);
    out->start2.push_back(s2);
    out->certified.push_back(c);
    out->certifiedSd.push_back(sd);
  }
  {
    std::string t = lines[41 + p];
    auto pos = t.find(':');
    if (pos == std::string::npos) return false;
    out->rss = std::stod(t.substr(pos + 1));
  }
  for (size_t i = 60; i < lines.size(); i++) {
    std::istringstream s(lines[i]);
    double yv, xv;
    if (s >> yv >> xv) {
      out->y.push_back(yv);
      out->x.push_back(xv);
    }
  }
  return !out->y.empty();
}

}  // namespace fittest
