// Settings of the current sedimentation simulation read by the model code.
#pragma once

extern float SimMeniscus;        // cm
extern float SimBottom;          // cm
extern double SimSedcoeff;       // s of the non-interacting species (S), 5.0
extern float SimIsodeSedcoeff1;  // s of the isodesmic monomer (S), 1
extern float SimIsodeSedcoeff2;  // s of the isodesmic n-mer (S), 2
