// Linear regridding between ascending 1-based grids, with fixed rules at both ends.
#include "kit/wincurve.h"

namespace {

template <typename NG, typename ND, typename OG, typename OD, bool Add>
class GridMapper {
 public:
  GridMapper(int nallnew, NG* h, ND* out, int nallold, OG* g, OD* v)
      : M_(nallnew), N_(nallold), h_(h), out_(out), g_(g), v_(v) {}

  void Map() {
    if (M_ < 5 || N_ < 5) return;
    if (h_[M_] < g_[1] || g_[N_] < h_[1]) return;
    if (h_[5] > g_[N_ - 4]) return;
    int i = MapStart();
    i = MapInterior(i, 2);
    MapEnd(i);
  }

  // Interior interpolation only, from the first new point at or after the old start.
  void MapShort() {
    if (M_ < 1 || N_ < 2) return;
    if (h_[M_] < g_[1] || g_[N_] < h_[1]) return;
    int k = 2;
    while (k < N_ && !(g_[k] > h_[1])) ++k;
    int i = 1;
    while (i <= M_ && h_[i] < g_[k - 1]) ++i;
    MapInterior(i, k);
  }

 private:
  void Put(int i, double value) {
    if constexpr (Add)
      out_[i] = static_cast<ND>(out_[i] + value);
    else
      out_[i] = static_cast<ND>(value);
  }
  double Old(int k) const { return static_cast<double>(v_[k]); }
  double OldX(int k) const { return static_cast<double>(g_[k]); }
  // The straight line through old points k-1 and k, evaluated at x.
  double Line(int k, double x) const {
    return Old(k - 1) + (x - OldX(k - 1)) * (Old(k) - Old(k - 1)) / (OldX(k) - OldX(k - 1));
  }
  double MeanOld(int from, int to) const {
    double s = 0;
    for (int k = from; k <= to; ++k) s += Old(k);
    return s / (to - from + 1);
  }

  // Returns the first new point still to map.
  int MapStart() {
    double h1 = h_[1], g1 = OldX(1);
    if (h1 == g1) {
      Put(1, Old(1));
      return 2;
    }
    if (h1 > g1) return 1;
    int i = 1;
    if (h1 < 2 * g1 - OldX(2)) {
      double start = N_ <= 10 ? Old(1) : MeanOld(1, 10);
      for (; i <= M_ && h_[i] < g1; ++i) Put(i, start);
    } else {
      for (; i <= M_ && h_[i] < g1; ++i) Put(i, Line(2, h_[i]));
    }
    return i;
  }

  // New points up to the old end, on the old interval that holds them; returns the first new
  // point beyond the old end.
  int MapInterior(int i, int k) {
    double gN = OldX(N_);
    for (; i <= M_ && h_[i] <= gN; ++i) {
      while (k < N_ && !(OldX(k) > h_[i])) ++k;
      Put(i, Line(k, h_[i]));
    }
    return i;
  }

  void MapEnd(int i) {
    if (i > M_) return;
    double gN = OldX(N_);
    double oneStep = 2 * gN - OldX(N_ - 1);
    if (h_[M_] <= oneStep) {
      // Within one old step after the end, the last two old points are extrapolated (the new
      // point exactly one step beyond included).
      for (; i <= M_ && h_[i] <= oneStep; ++i) Put(i, Line(N_, h_[i]));
    } else {
      double end = N_ <= 10 ? Old(N_) : MeanOld(N_ - 9, N_);
      for (; i <= M_; ++i) Put(i, end);
    }
  }

  int M_, N_;
  NG* h_;
  ND* out_;
  OG* g_;
  OD* v_;
};

}  // namespace

void O1LinearMapToNewGrid(int nallnew, float* newgrid, float* newdata, int nallold,
                          float* oldgrid, float* olddata) {
  GridMapper<float, float, float, float, false>(nallnew, newgrid, newdata, nallold, oldgrid, olddata).Map();
}

void O1LinearMapToNewGrid(int nallnew, float* newgrid, float* newdata, int nallold,
                          double* oldgrid, double* olddata) {
  GridMapper<float, float, double, double, false>(nallnew, newgrid, newdata, nallold, oldgrid, olddata).Map();
}

void O1LinearMapToNewGrid(int nallnew, double* newgrid, double* newdata, int nallold,
                          float* oldgrid, float* olddata) {
  GridMapper<double, double, float, float, false>(nallnew, newgrid, newdata, nallold, oldgrid, olddata).Map();
}

void O1LinearMapToNewGrid(int nallnew, double* newgrid, double* newdata, int nallold,
                          double* oldgrid, double* olddata) {
  GridMapper<double, double, double, double, false>(nallnew, newgrid, newdata, nallold, oldgrid, olddata).Map();
}

void O1LinearMapToNewGridAdd(int nallnew, float* newgrid, float* newdata, int nallold,
                             double* oldgrid, double* olddata) {
  GridMapper<float, float, double, double, true>(nallnew, newgrid, newdata, nallold, oldgrid, olddata).Map();
}

void ShortMapToNewGrid(int nallnew, double* newgrid, double* newdata, int nallold,
                       double* oldgrid, double* olddata) {
  GridMapper<double, double, double, double, false>(nallnew, newgrid, newdata, nallold, oldgrid, olddata).MapShort();
}
