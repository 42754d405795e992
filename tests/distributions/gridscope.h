// Keeps the two-dimensional grid settings of the distributions for a test's lifetime: the test
// may set its own focus and coarse ranges; they are restored afterwards.
#pragma once

#include <array>
#include <cstddef>

#include "distributions/distribstate.h"

class GridSettingsScope {
 public:
  GridSettingsScope() {
    for (size_t i = 0; i < kCount; ++i) saved_[i] = *Settings()[i];
    use2grids_ = bUse2grids2d;
  }
  ~GridSettingsScope() {
    for (size_t i = 0; i < kCount; ++i) *Settings()[i] = saved_[i];
    bUse2grids2d = use2grids_;
  }
  GridSettingsScope(const GridSettingsScope&) = delete;
  GridSettingsScope& operator=(const GridSettingsScope&) = delete;

 private:
  static constexpr size_t kCount = 23;
  static std::array<float*, kCount> Settings() {
    return {&Smin2dfocus,    &Smax2dfocus,    &Sinc2dfocus,    &SminCoarse2d,  &SmaxCoarse2d,
            &SincCoarse2d,   &ff0min2dfocus,  &ff0max2dfocus,  &ff0inc2dfocus, &ff0minCoarse2d,
            &ff0maxCoarse2d, &ff0incCoarse2d, &Rmin2dfocus,    &Rmax2dfocus,   &Rinc2dfocus,
            &RminCoarse2d,   &RmaxCoarse2d,   &RincCoarse2d,   &Mmin2dfocus,   &Mmax2dfocus,
            &Minc2dfocus,    &MminCoarse2d,   &MmaxCoarse2d};
  }
  std::array<float, kCount> saved_{};
  bool use2grids_ = true;
};
