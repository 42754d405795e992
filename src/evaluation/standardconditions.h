// Standard conditions of sedimentation (water at 20 °C) derived at start-up.
#pragma once

extern float STANDARDTEMPERATURE;          // 293.15 K
extern float STANDARDRT;                   // STANDARDTEMPERATURE·R = 2.4373875e10 erg/mol
extern const float _GASCONSTANT_KCALMOL_;  // 0.0019872156 kcal/(mol·K)
