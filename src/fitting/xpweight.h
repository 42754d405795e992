// The weight of an experiment in the objective and the normal equations: 1/noise² (times
// W/n + 1 with an experiment weight W), or W/n without noise, else 1; divided by the extra
// weight factor when the sqrt(N·N1) weighting is on.
#pragma once

#include "experiments/xperimnt.h"

inline double ExperimentWeight(const CExperiment& e) {
  double w;
  if (e.ExperimentalNoise > 0) {
    w = 1.0 / (e.ExperimentalNoise * e.ExperimentalNoise);
    if (e.WeightExperiment != 0) w *= e.WeightExperiment / e.nlocres + 1.0;
  } else {
    w = e.WeightExperiment != 0 ? e.WeightExperiment / e.nlocres : 1.0;
  }
  return w;
}
