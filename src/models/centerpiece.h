// Cell centerpiece of an experiment: decides how sedimentation-equilibrium cell averages are
// taken (sector-shaped, parallel-walled six-channel, or none outside sedimentation equilibrium).
#pragma once

enum CENTERPIECETYPE {
  NOCENTERPIECE = 0,
  SINGLESECTOR = 1,
  DOUBLESECTOR = 2,
  EXTERNALLOADING = 3,
  SHORTCOLUMN = 4,
  DOUBLESECTOROIL = 5,
  SIXCHANNEL = 6
};
