// The pipetting planner: a geometric series of mixtures of an A stock, a B stock and buffer
// (a dilution at a fixed molar ratio, or a titration with A or B held constant), the volumes
// of every sample and the plan as a text table.
#pragma once

#include <string>
#include <vector>

class ZEZIWindow;

enum class PipettingSeries { Dilution, ConstantA, ConstantB };

struct PipettingRequest {
  int nsamples = 7;
  float stockAmgml = 10, stockBmgml = 10;  // mg/ml
  float massA = 0, massB = 0;              // g/mol
  PipettingSeries series = PipettingSeries::Dilution;
  double ratio = 1;                        // A/B molar ratio of a dilution series
  double Alow = 0, Ahigh = 0, Blow = 0, Bhigh = 0;  // mol/l
  float volume = 420;                      // µl
};

struct PipettingSample {
  double A = 0, B = 0;          // mol/l
  double amgml = 0, bmgml = 0;  // mg/ml
  double vA = 0, vB = 0, vbuf = 0;  // µl
};

struct PipettingPlan {
  std::vector<PipettingSample> samples;  // in the order of rising concentration
  double sumA = 0, sumB = 0;             // µl of each stock over all samples
  std::string text;                      // the plan file's text
};

// Stock molarities (mol/l) of the request.
double PipettingStockMolarA(const PipettingRequest& r);
double PipettingStockMolarB(const PipettingRequest& r);
// The plan of the request; false ("concentration error") when an end is not positive, above
// its stock's molarity, or a sample needs more stock than its volume holds.
bool MakePipettingPlan(const PipettingRequest& r, PipettingPlan* plan);
// The menu command: the prompts, the plan written to "PipettingPlan.txt" in the work folder,
// opened in the text editor.
void PipettingCommand(ZEZIWindow* pTWindow);
