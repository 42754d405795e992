// Small fixtures for the plot tests: curves over owned float arrays, and a recording replayed
// into an inspectable list of drawing items in logical units.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "kit/cwinplot.h"
#include "kit/wincurve.h"
#include "kit/winvecmo.h"
#include "platform/gdi/listdc.h"
#include "platform/gdi/metafile.h"

struct TestCurve {
  std::vector<float> x, y;
  CVector vx, vy;
  CCurve curve;
  TestCurve(std::vector<float> xs, std::vector<float> ys) : x(std::move(xs)), y(std::move(ys)) {
    vx.UseArray(x.data(), static_cast<unsigned>(x.size()));
    vy.UseArray(y.data(), static_cast<unsigned>(y.size()));
    curve.X = &vx;
    curve.Y = &vy;
  }
  ~TestCurve() { curve.X = curve.Y = nullptr; }
  // x = 0, 1, ..., n - 1 and y = f(x).
  template <typename F>
  static std::unique_ptr<TestCurve> Of(int n, F f) {
    std::vector<float> xs, ys;
    for (int i = 0; i < n; ++i) {
      xs.push_back(static_cast<float>(i));
      ys.push_back(static_cast<float>(f(i)));
    }
    return std::make_unique<TestCurve>(xs, ys);
  }
};

// The recording replayed in logical units (no mapping).
inline plat::gdi::ListDC Replay(const HMETAFILE& mf) {
  plat::gdi::ListDC dc;
  if (mf) mf->ReplayInto(dc);
  return dc;
}

inline std::vector<const plat::gdi::DrawItem*> ItemsOf(const plat::gdi::ListDC& dc,
                                                        plat::gdi::DrawItem::Kind k) {
  std::vector<const plat::gdi::DrawItem*> out;
  for (auto& it : dc.items)
    if (it.kind == k) out.push_back(&it);
  return out;
}
