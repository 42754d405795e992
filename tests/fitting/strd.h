// Reader of the NIST StRD nonlinear regression files: starts, certified values and data.
#pragma once

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fitfixture.h"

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

using StrdModel = std::function<double(double, const std::vector<float>&)>;

// A model written in double over the parameters b[1..p], as the certified values were computed.
inline StrdModel InDouble(double (*f)(double, const std::vector<double>&)) {
  return [f](double x, const std::vector<float>& b) {
    thread_local std::vector<double> d;
    d.assign(b.begin(), b.end());
    return f(x, d);
  };
}

// Puts problem s into prob: its data weighted 1, its model, and its certified start 1 or 2.
inline void LoadStrd(const StrdProblem& s, int start, StrdModel model, LeastSquaresProblem* prob) {
  prob->x = s.x;
  prob->y = s.y;
  prob->sigma.assign(s.x.size(), 1.0);
  prob->model = std::move(model);
  prob->par.assign(1, 0.0f);
  for (double v : start == 1 ? s.start1 : s.start2) prob->par.push_back(static_cast<float>(v));
}

// The correct significant digits of fitted value v against the certified c (11 where equal).
inline double StrdLre(double v, double c) {
  const double rel = std::fabs(v - c) / std::fabs(c);
  return rel == 0 ? 11 : -std::log10(rel);
}

// The least of the parameters' correct digits (par[1..p] against s's certified values), each
// from 0 to 11.
inline double StrdDigits(const std::vector<float>& par, const StrdProblem& s) {
  double lre = 11;
  for (size_t i = 0; i < s.certified.size() && i + 1 < par.size(); i++) {
    const double l = StrdLre(par[i + 1], s.certified[i]);
    lre = std::min(lre, std::isfinite(l) && l > 0 ? l : 0.0);
  }
  return lre;
}

}  // namespace fittest
