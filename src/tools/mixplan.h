// The mixing plan of a series of samples drawn in a concentration plot ("ExperimentalPlan.txt"):
// per sample the totals, their mass concentrations and the volumes of the two stocks and of
// buffer, and the stock volumes in all.
#pragma once

#include <string>
#include <vector>

struct MixPlanRow {
  float AuM = 0, Amgml = 0, BuM = 0, Bmgml = 0;
  float vA = 0, vB = 0, vbuf = 0;  // µl
  bool possible = false;
};

// The plan text (the last line ends with a line feed).
std::string ExperimentalPlanText(int nsamples, float stockAmgml, float stockBmgml,
                                 const std::vector<MixPlanRow>& rows, float sumAvol,
                                 float sumBvol);
// The plan of a series of B alone (surface titrations): B µM, B mg/ml, vB, vbuf, possible.
std::string ExperimentalPlanBOnlyText(int nsamples, float stockBmgml, const std::vector<MixPlanRow>& rows,
                                      float sumBvol);
// A sample of a three-component plan: µM, mg/ml and stock volumes of A, B, C, buffer.
struct MixPlanRow3 {
  float uM[3] = {0, 0, 0}, mgml[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  float vbuf = 0;
  bool possible = false;
};
std::string ExperimentalPlan3Text(int nsamples, const float stock[3], const std::vector<MixPlanRow3>& rows,
                                  const float sum[3]);
// Writes the text followed by one blank; on failure says "could not open file ... for writing"
// (or that the write failed) and returns false.
bool WriteExperimentalPlan(const std::string& path, const std::string& text);
// Writes the plan and opens it in the text editor; where none starts, a box shows it. False
// (and said) when it could not be written.
bool WriteAndShowExperimentalPlan(const std::string& path, const std::string& text);
