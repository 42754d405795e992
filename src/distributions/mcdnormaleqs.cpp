// Normal equations of the hybrid model for one experiment: A = Σ a'a'ᵀ and b = Σ a'y' over
// the fit windows, with the nuisance terms (baseline, TI and RI noise) eliminated by centring
// data and bases on their averages. The centred values are formed in separate storage, so the
// data and the bases are never written. Builders and their update twins share one
// accumulation; a full build keeps the centred species of the hybrid arrays, and a twin
// recomputes only the averages and centring of the changed species and the rows and columns
// of A (and entries of b) that involve them. Also the allocation of the arrays, the weights of
// the global run, and the partial-boundary TI+RI iteration.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <new>
#include <memory>
#include <vector>

#include "distributions/mixcontidisc.h"
#include "distributions/normaleqcore.h"
#include "distributions/tiriiteration.h"
#include "parameters/modelstate.h"
#include "platform/threads.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/linsolve.h"
#include "kit/progressline.h"
#include "kit/wincurve.h"
#include "kit/winutil.h"
#include "lamm/cldisplay.h"

double NormalEqProductWork = 0;

namespace {

// One zero-initialised block of doubles with its row tables, carved into the arrays.
struct Carver {
  double* next;
  double* Vec(int n) {
    double* p = next;
    next += n + 1;
    return p;
  }
  double** Mat(int rows, int cols, double** table) {
    table[0] = nullptr;
    for (int r = 1; r <= rows; ++r) table[r] = Vec(cols);
    return table;
  }
};

using Kind = NEKind;

struct Windows {
  std::vector<int> lo, hi;  // per scan (file order), inclusive; lo > hi = empty
  long npts = 0;
};

Windows MakeWindows(const CExperiment& e, bool common) {
  Windows w;
  w.lo.assign(e.NFILES + 1, 1);
  w.hi.assign(e.NFILES + 1, 0);
  for (int f = 1; f <= e.NFILES; ++f) {
    int lo = common ? e.iCommonGridLeftLimInd : e.iCommonGridLeftLimIndVEC[f];
    int hi = common ? e.iCommonGridRightLimInd : e.iCommonGridRightLimIndVEC[f];
    if (lo < 1) lo = 1;
    if (hi > e.nCommonGrid) hi = e.nCommonGrid;
    w.lo[f] = lo;
    w.hi[f] = hi;
    if (hi >= lo) w.npts += hi - lo + 1;
  }
  return w;
}

bool CommonWindowKind(Kind k) { return k == Kind::TI || k == Kind::TIRI; }

// Scans (file order) covering grid point i: the time-order positions min..max.
template <typename F>
void ForCoveringScans(const CExperiment& e, int i, F f) {
  const int lo = e.iCommonGridScanMinIndVEC ? e.iCommonGridScanMinIndVEC[i] : 1;
  const int hi = e.iCommonGridScanMaxIndVEC ? e.iCommonGridScanMaxIndVEC[i] : e.NFILES;
  for (int pos = lo; pos <= hi; ++pos) f(e.CTIMEORDER ? e.CTIMEORDER[pos] : pos);
}

bool KeyStop() {
  if (BKBINTERRUPT) return true;
  if (WinKbHit()) BKBINTERRUPT = true;
  return BKBINTERRUPT;
}

// The key poll inside a chunk of the products, after a sweep of `work` multiply-adds (a chunk
// of n species costs some 256 n², seconds at a few thousand species; a pair of its rows at most
// 1 024 n): the keyboard is read whenever KeyPollWork of them were done since the last read.
// A build on a worker thread reads only the flag (the keyboard is the user-interface thread's).
bool KeyStopInChunk(double work) {
  if (!plat::OnUiThread()) return BKBINTERRUPT;
  static double pending = KeyPollWork;  // the first sweep reads the keyboard
  NormalEqProductWork += work;
  if (BKBINTERRUPT) return true;
  pending += work;
  if (pending >= KeyPollWork) {
    pending = 0;
    if (WinKbHit()) BKBINTERRUPT = true;
  }
  return BKBINTERRUPT;
}

// Grows v to `size` doubles, the new ones 0, a block at a time between key polls (a build of
// a few thousand species clears and first touches some hundred megabytes at once, seconds on a
// loaded machine); a longer v is cut to size. False when a key stopped it.
bool ResizePolled(std::vector<double>& v, size_t size) {
  if (v.size() >= size) {
    v.resize(size);
    return true;
  }
  v.reserve(size);
  constexpr size_t kBlock = 1024;
  for (size_t s = v.size(); s < size; s = v.size()) {
    const size_t next = s + kBlock < size ? s + kBlock : size;
    if (KeyStopInChunk(kKeyPollTouchWork * static_cast<double>(next - s))) return false;
    v.resize(next);
  }
  return true;
}

// ---- averages ----

// Per-scan means of row[f][..] over the windows (0 for an empty window).
void ScanMeans(const CExperiment& e, float* const* rows, const Windows& w, double* out) {
  for (int f = 1; f <= e.NFILES; ++f) {
    double s = 0;
    for (int i = w.lo[f]; i <= w.hi[f]; ++i) s += rows[f][i];
    out[f] = w.hi[f] >= w.lo[f] ? s / (w.hi[f] - w.lo[f] + 1) : 0.0;
  }
}
// Per-point means over all scans, every grid point; each point's sum runs over the scans in
// order, the points side by side (one pass along each scan).
void RadMeansAll(const CExperiment& e, float* const* rows, double* out) {
  for (int i = 1; i <= e.nCommonGrid; ++i) out[i] = 0.0;
  for (int f = 1; f <= e.NFILES; ++f) {
    const float* a = rows[f];
    for (int i = 1; i <= e.nCommonGrid; ++i) out[i] += a[i];
  }
  for (int i = 1; i <= e.nCommonGrid; ++i) out[i] = e.NFILES > 0 ? out[i] / e.NFILES : 0.0;
}
// Per-point means over the scans covering the point (0 when none).
void RadMeansCovering(const CExperiment& e, float* const* rows, double* out) {
  for (int i = 1; i <= e.nCommonGrid; ++i) {
    double s = 0;
    int n = 0;
    ForCoveringScans(e, i, [&](int f) {
      s += rows[f][i];
      ++n;
    });
    out[i] = n ? s / n : 0.0;
  }
}
// The mean over the windows; 0 for no points.
double GrandMean(float* const* rows, const Windows& w, int nfiles, double ntot) {
  double s = 0;
  for (int f = 1; f <= nfiles; ++f)
    for (int i = w.lo[f]; i <= w.hi[f]; ++i) s += rows[f][i];
  return ntot > 0 ? s / ntot : 0.0;
}
// ScanMeans and GrandMean in one pass (the same sums in the same order).
double ScanAndGrandMeans(const CExperiment& e, float* const* rows, const Windows& w, double* out,
                         double ntot) {
  double g = 0;
  for (int f = 1; f <= e.NFILES; ++f) {
    double s = 0;
    for (int i = w.lo[f]; i <= w.hi[f]; ++i) {
      s += rows[f][i];
      g += rows[f][i];
    }
    out[f] = w.hi[f] >= w.lo[f] ? s / (w.hi[f] - w.lo[f] + 1) : 0.0;
  }
  return ntot > 0 ? g / ntot : 0.0;
}

// The averages one kind needs, of the data (withData) and of the flagged species.
void MakeAverages(CExperiment& e, const NormalEqFamily& m, Kind kind, const Windows& w,
                  bool withData, const int* flags) {
  float* const* y = e.ppACommonGridAbs;
  const Windows common = MakeWindows(e, true);
  const double ntot = *m.ntot;
  auto species = [&](auto fn) {
    for (int k = 1; k <= m.n; ++k)
      if (!flags || flags[k]) fn(k, m.basis[k]);
  };
  switch (kind) {
    case Kind::Plain:
      break;
    case Kind::Baseline:
      if (withData) *m.dataScanRadAvg = GrandMean(y, w, e.NFILES, ntot);
      species([&](int k, float** a) { m.scanRadAvg[k] = GrandMean(a, w, e.NFILES, ntot); });
      break;
    case Kind::TI:
      if (withData) RadMeansAll(e, y, m.dataRadAvg);
      species([&](int k, float** a) { RadMeansAll(e, a, m.radAvg[k]); });
      break;
    case Kind::RI:
      if (withData) ScanMeans(e, y, w, m.dataScanAvg);
      species([&](int k, float** a) { ScanMeans(e, a, w, m.scanAvg[k]); });
      break;
    case Kind::TIRI:
      if (withData) {
        *m.dataScanRadAvg = ScanAndGrandMeans(e, y, common, m.dataScanAvg, ntot);
        RadMeansAll(e, y, m.dataRadAvg);
      }
      species([&](int k, float** a) {
        m.scanRadAvg[k] = ScanAndGrandMeans(e, a, common, m.scanAvg[k], ntot);
        RadMeansAll(e, a, m.radAvg[k]);
      });
      break;
    case Kind::PBTI:
      if (withData) RadMeansCovering(e, y, m.dataRadAvg);
      species([&](int k, float** a) { RadMeansCovering(e, a, m.radAvg[k]); });
      break;
    case Kind::PBRICentred:
    case Kind::PBTICentred:
      if (withData) {
        ScanMeans(e, y, w, m.dataScanAvg);
        RadMeansCovering(e, y, m.dataRadAvg);
      }
      species([&](int k, float** a) {
        ScanMeans(e, a, w, m.scanAvg[k]);
        RadMeansCovering(e, a, m.radAvg[k]);
      });
      break;
  }
}

// ---- centred values ----

// The share of a species' sum of squares that its centring may leave and still be rounding.
constexpr double kRoundingLeft = 1e-12;

// Species k (0: the data) minus its noise offsets over the windows, scan after scan, into
// v[0..len); the padding after the last point is 0. The variant is resolved per scan, so the
// inner loop is a plain subtraction.
void Centre(const CExperiment& e, const NormalEqFamily& m, Kind kind, const Windows& w, int k,
            double* v, size_t len, double* rawSquares = nullptr) {
  float* const* rows = k == 0 ? e.ppACommonGridAbs : m.basis[k];
  const bool data = k == 0;
  size_t j = 0;
  double raw = 0;
  auto put = [&](int f, auto offset) {
    const float* a = rows[f];
    for (int i = w.lo[f]; i <= w.hi[f]; ++i) v[j++] = a[i] - offset(i);
    if (rawSquares)
      for (int i = w.lo[f]; i <= w.hi[f]; ++i) raw += static_cast<double>(a[i]) * a[i];
  };
  for (int f = 1; f <= e.NFILES; ++f) {
    switch (kind) {
      case Kind::Plain:
        put(f, [](int) { return 0.0; });
        break;
      case Kind::Baseline: {
        const double c = data ? *m.dataScanRadAvg : m.scanRadAvg[k];
        put(f, [c](int) { return c; });
        break;
      }
      case Kind::TI:
      case Kind::PBTI:
      case Kind::PBTICentred: {
        const double* r = data ? m.dataRadAvg : m.radAvg[k];
        put(f, [r](int i) { return r[i]; });
        break;
      }
      case Kind::RI:
      case Kind::PBRICentred: {
        const double c = data ? m.dataScanAvg[f] : m.scanAvg[k][f];
        put(f, [c](int) { return c; });
        break;
      }
      case Kind::TIRI: {
        const double* r = data ? m.dataRadAvg : m.radAvg[k];
        const double s = data ? m.dataScanAvg[f] : m.scanAvg[k][f];
        const double g = data ? *m.dataScanRadAvg : m.scanRadAvg[k];
        put(f, [r, s, g](int i) { return r[i] + s - g; });
        break;
      }
    }
  }
  for (; j < len; ++j) v[j] = 0.0;
  if (rawSquares) *rawSquares = raw;
}

// Species k centred as Centre does, where what the offsets leave of it is more than the
// rounding of its stored values: a species the offsets take up to within some ten roundings of
// single precision (Σ v² at most 1e-12 of Σ a², the centred values a millionth of the signal's)
// carries nothing of its own, and its values are set to 0, as for a species the offsets take
// up whole. Kept, its rounding became a column of its own: a few nodes of f/f0 near 100, whose
// signal stays put, took amounts of 1e9 against a baseline of −1e9 to fit the data's noise.
void CentreSpecies(const CExperiment& e, const NormalEqFamily& m, Kind kind, const Windows& w, int k, double* v,
                   size_t len) {
  double raw = 0;
  Centre(e, m, kind, w, k, v, len, &raw);
  double centred = 0;
  for (size_t j = 0; j < len; ++j) centred += v[j] * v[j];
  if (centred > 0 && centred <= kRoundingLeft * raw)
    for (size_t j = 0; j < len; ++j) v[j] = 0.0;
}

// ---- products in one fixed summation order ----

// Every product Σ_j x_j y_j of centred values is summed the same way wherever it is formed
// (full build, update, right-hand side of new data, on any thread): four running sums over
// j mod 4, in rising j, folded as (s0 + s1) + (s2 + s3). Columns are padded with zeros to a
// multiple of four. An update therefore reproduces a full build to the last bit.
constexpr size_t kLanes = 4;
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));

size_t PaddedLength(long npts) {
  return (static_cast<size_t>(npts > 0 ? npts : 0) + kLanes - 1) / kLanes * kLanes;
}

// Adds the lane sums of x_r·y_c over [j0, j1) for rows x[0..R) and columns y[0..C) to
// the running sums of (r, c); R ≤ 2, C ≤ 4. Written out so that the sums stay in registers.
template <int R, int C>
[[gnu::always_inline]] inline void Tile(const double* const* x, const double* const* y, size_t j0,
                                        size_t j1, double* acc, size_t stride) {
  static_assert(R >= 1 && R <= 2 && C >= 1 && C <= 4);
  // The running sums live in acc as kLanes doubles per product, element (r, c) at
  // (r·stride + c)·kLanes; they are copied, since acc need not be aligned for vectors.
  auto load = [acc](size_t k, Lanes& v) { std::memcpy(&v, acc + k * kLanes, sizeof v); };
  auto save = [acc](size_t k, const Lanes& v) { std::memcpy(acc + k * kLanes, &v, sizeof v); };
  Lanes s00{}, s01{}, s02{}, s03{}, s10{}, s11{}, s12{}, s13{};
  load(0, s00);
  if constexpr (C > 1) load(1, s01);
  if constexpr (C > 2) load(2, s02);
  if constexpr (C > 3) load(3, s03);
  if constexpr (R > 1) {
    load(stride, s10);
    if constexpr (C > 1) load(stride + 1, s11);
    if constexpr (C > 2) load(stride + 2, s12);
    if constexpr (C > 3) load(stride + 3, s13);
  }
  const double* x0 = x[0];
  const double* x1 = R > 1 ? x[1] : x[0];
  const double* y0 = y[0];
  const double* y1 = C > 1 ? y[1] : y[0];
  const double* y2 = C > 2 ? y[2] : y[0];
  const double* y3 = C > 3 ? y[3] : y[0];
  for (size_t j = j0; j < j1; j += kLanes) {
    Lanes a0, a1, b0, b1, b2, b3;
    std::memcpy(&a0, x0 + j, sizeof(Lanes));
    std::memcpy(&b0, y0 + j, sizeof(Lanes));
    s00 += a0 * b0;
    if constexpr (C > 1) {
      std::memcpy(&b1, y1 + j, sizeof(Lanes));
      s01 += a0 * b1;
    }
    if constexpr (C > 2) {
      std::memcpy(&b2, y2 + j, sizeof(Lanes));
      s02 += a0 * b2;
    }
    if constexpr (C > 3) {
      std::memcpy(&b3, y3 + j, sizeof(Lanes));
      s03 += a0 * b3;
    }
    if constexpr (R > 1) {
      std::memcpy(&a1, x1 + j, sizeof(Lanes));
      s10 += a1 * b0;
      if constexpr (C > 1) s11 += a1 * b1;
      if constexpr (C > 2) s12 += a1 * b2;
      if constexpr (C > 3) s13 += a1 * b3;
    }
  }
  save(0, s00);
  if constexpr (C > 1) save(1, s01);
  if constexpr (C > 2) save(2, s02);
  if constexpr (C > 3) save(3, s03);
  if constexpr (R > 1) {
    save(stride, s10);
    if constexpr (C > 1) save(stride + 1, s11);
    if constexpr (C > 2) save(stride + 2, s12);
    if constexpr (C > 3) save(stride + 3, s13);
  }
}

inline double Fold(const double* s) { return (s[0] + s[1]) + (s[2] + s[3]); }

double LaneDot(const double* x, const double* y, size_t len) {
  double s[kLanes] = {};
  Tile<1, 1>(&x, &y, 0, len, s, 1);
  return Fold(s);
}

// Column tables padded with the zero column to a multiple of the tile width.
constexpr int kTileRows = 2, kTileCols = 4;
int PaddedCount(int n) { return (n + kTileCols - 1) / kTileCols * kTileCols; }

// The running sums of Σ x_p x_q for the species rows[r] (from 0) against the columns q (col[q]
// is species q + 1; the table is padded with the zero column to a multiple of the tile width):
// every q, or with `lower` only q ≤ p (enough for a symmetric matrix when rows are all species
// in order). Tiles of 2 × 4 products sweep chunks of points that stay in the processor's cache;
// the sums are kept between chunks in acc ((r·nc + q)·kLanes), so the order is that of
// LaneDot. The key is polled per chunk; false when it stopped the build.
// `progress`: the share of the whole build done before these rows, and theirs.
struct ProgressShare {
  double before = 0, share = 1;
};
[[gnu::always_inline]] inline bool ProductBody(const std::vector<const double*>& col, size_t len,
                                               const std::vector<int>& rows, bool lower,
                                               std::vector<double>& acc, ProgressShare progress) {
  const int nc = static_cast<int>(col.size()), nr = static_cast<int>(rows.size());
  acc.clear();
  if (!ResizePolled(acc, static_cast<size_t>(nr) * nc * kLanes)) return false;
  std::vector<const double*> x(static_cast<size_t>(nr));
  for (int r = 0; r < nr; ++r) x[r] = col[rows[r]];
  constexpr size_t kChunk = 512;
  for (size_t j0 = 0; j0 < len; j0 += kChunk) {
    if (KeyStop()) return false;
    NormalEquationsProgressReport(progress.before + progress.share * static_cast<double>(j0) / len);
    const size_t j1 = j0 + kChunk < len ? j0 + kChunk : len;
    for (int r0 = 0; r0 < nr; r0 += kTileRows) {
      const bool pair = r0 + 1 < nr;
      const int qmax = lower ? rows[pair ? r0 + 1 : r0] : nc - 1;
      if (KeyStopInChunk((pair ? 2.0 : 1.0) * (qmax + 1) * static_cast<double>(j1 - j0))) return false;
      for (int q0 = 0; q0 <= qmax; q0 += kTileCols) {
        double* sums = &acc[(static_cast<size_t>(r0) * nc + q0) * kLanes];
        if (pair)
          Tile<kTileRows, kTileCols>(&x[r0], &col[q0], j0, j1, sums, nc);
        else
          Tile<1, kTileCols>(&x[r0], &col[q0], j0, j1, sums, nc);
      }
    }
  }
  NormalEquationsProgressReport(progress.before + progress.share);
  return true;
}

// The products with the wider registers of processors that have them: the sums are formed by
// the same additions and multiplications in the same order (no fused multiply-add), so every
// processor gives the same bits.
#if defined(__GNUC__) && defined(__x86_64__)
[[gnu::target("avx2")]] bool ProductWide(const std::vector<const double*>& col, size_t len,
                                         const std::vector<int>& rows, bool lower,
                                         std::vector<double>& acc, ProgressShare progress) {
  return ProductBody(col, len, rows, lower, acc, progress);
}
bool Product(const std::vector<const double*>& col, size_t len, const std::vector<int>& rows,
             bool lower, std::vector<double>& acc, ProgressShare progress) {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide ? ProductWide(col, len, rows, lower, acc, progress) : ProductBody(col, len, rows, lower, acc, progress);
}
#else
bool Product(const std::vector<const double*>& col, size_t len, const std::vector<int>& rows,
             bool lower, std::vector<double>& acc, ProgressShare progress) {
  return ProductBody(col, len, rows, lower, acc, progress);
}
#endif

// matrix[p][q] = Σ x_p x_q · wt: every p and q (flags null), or the rows and columns of the
// flagged species. False when the key stopped it.
bool MatrixProduct(const std::vector<const double*>& col, int n, size_t len, double** matrix,
                   double wt, const int* flags) {
  std::vector<int> all;
  for (int p = 1; p <= n; ++p)
    if (!flags || flags[p]) all.push_back(p - 1);
  const size_t nc = col.size();
  // The rows in blocks whose running sums take about 16 MB: the sums of all rows at once took
  // four times the matrix (some hundred megabytes cleared and touched at a few thousand
  // species). Each sum is formed in the same order either way.
  const size_t block = std::max<size_t>(kTileRows, (size_t{1} << 21) / (nc * kLanes) / kTileRows * kTileRows);
  std::vector<double> acc;
  std::vector<int> rows;
  for (size_t from = 0; from < all.size(); from += block) {
    const size_t to = std::min(all.size(), from + block);
    rows.assign(all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(to));
    const double total = static_cast<double>(all.size());
    if (!Product(col, len, rows, !flags, acc, {static_cast<double>(from) / total, static_cast<double>(to - from) / total}))
      return false;
    for (size_t r = 0; r < rows.size(); ++r) {
      const int p = rows[r] + 1;
      if (KeyStopInChunk(kKeyPollTouchWork * (flags ? n : p))) return false;  // a column written across rows
      for (int q = 1; q <= (flags ? n : p); ++q)
        matrix[p][q] = matrix[q][p] = Fold(&acc[(r * nc + (q - 1)) * kLanes]) * wt;
    }
  }
  return true;
}

// ---- centred species kept between builds ----

// The centred species of the last build of an experiment's hybrid arrays, per variant it used.
// An update re-centres only the flagged species and takes the others from here; it may do so
// only when the windows, the arrays, the weight and the variant are those of the last build
// (whose rows of A the update keeps).
struct KeptCentring {
  Kind kind = Kind::Plain;
  double weight = 1.0;
  float*** basis = nullptr;
  int n = 0, nfiles = 0, ngrid = 0;
  std::vector<int> lo, hi;
  size_t len = 0;
  std::vector<double> values;  // species k at (k − 1)·len
  bool complete = false;
  bool stale = false;  // of a variant the last build did not use; its storage is free

  bool Fits(const CExperiment& e, const NormalEqFamily& m, Kind k, const Windows& w) const {
    return complete && kind == k && weight == m.weight && basis == m.basis && n == m.n &&
           nfiles == e.NFILES &&
           ngrid == e.nCommonGrid && lo == w.lo && hi == w.hi;
  }
  void Restart(const CExperiment& e, const NormalEqFamily& m, Kind k, const Windows& w, size_t l) {
    complete = false;
    kind = k;
    weight = m.weight;
    basis = m.basis;
    n = m.n;
    nfiles = e.NFILES;
    ngrid = e.nCommonGrid;
    lo = w.lo;
    hi = w.hi;
    len = l;
  }
};

// Per experiment the variants of its last build: one, or two for the partial-boundary TI+RI
// iteration, which centres two ways into two matrices.
std::mutex keptLock;
std::map<const CExperiment*, std::vector<std::unique_ptr<KeptCentring>>> keptCentrings;

// The entry of a variant; a new variant takes the storage of one no longer in use (a stale
// entry is never complete, so no update takes it for its own).
KeptCentring& KeptFor(const CExperiment& e, Kind kind) {
  std::lock_guard<std::mutex> hold(keptLock);
  auto& list = keptCentrings[&e];
  for (auto& k : list)
    if (k->kind == kind && !k->stale) return *k;
  for (auto& k : list)
    if (k->stale) {
      k->stale = false;
      k->complete = false;
      k->kind = kind;
      return *k;
    }
  list.push_back(std::make_unique<KeptCentring>());
  list.back()->kind = kind;
  return *list.back();
}

// A full build starts: the centrings of other variants no longer belong to the matrix.
void KeepOnly(const CExperiment& e, std::initializer_list<Kind> kinds) {
  std::lock_guard<std::mutex> hold(keptLock);
  auto it = keptCentrings.find(&e);
  if (it == keptCentrings.end()) return;
  for (auto& k : it->second) {
    bool wanted = false;
    for (Kind kind : kinds) wanted = wanted || k->kind == kind;
    if (!wanted) {
      k->stale = true;
      k->complete = false;
    }
  }
}

const KeptCentring* FittingKept(const CExperiment& e, const NormalEqFamily& m, Kind kind,
                                const Windows& w) {
  if (!m.keepCentring) return nullptr;
  std::lock_guard<std::mutex> hold(keptLock);
  auto it = keptCentrings.find(&e);
  if (it == keptCentrings.end()) return nullptr;
  for (auto& k : it->second)
    if (k->Fits(e, m, kind, w)) return k.get();
  return nullptr;
}

// The shared accumulation: A (into `matrix`), b and Σy'² when asked, for all species (flags
// null) or the rows and columns of the flagged ones; the averages are made already. An update
// (flags) needs the fitting kept centring (the caller checked). False when the key stopped it.
bool Accumulate(CExperiment& e, const NormalEqFamily& m, Kind kind, const Windows& w,
                double** matrix, bool withRhs, bool withSumSquare, const int* flags, double wt) {
  const int n = m.n;
  const size_t len = PaddedLength(w.npts);
  KeptCentring* keep = m.keepCentring ? &KeptFor(e, kind) : nullptr;
  std::vector<double> own;
  double* values;
  if (keep) {
    keep->complete = false;  // until every centred species is in place again
    if (!flags) {
      keep->Restart(e, m, kind, w, len);
      if (!ResizePolled(keep->values, static_cast<size_t>(n) * len + kLanes)) return false;
    }
    values = keep->values.data();
  } else {
    if (!ResizePolled(own, static_cast<size_t>(n) * len + kLanes)) return false;
    values = own.data();
  }
  for (int k = 1; k <= n; ++k) {
    if (flags && !flags[k]) continue;
    if (KeyStop()) return false;
    CentreSpecies(e, m, kind, w, k, values + static_cast<size_t>(k - 1) * len, len);
  }
  const std::vector<double> zero(len + kLanes, 0.0);
  std::vector<const double*> col(static_cast<size_t>(PaddedCount(n)), zero.data());
  for (int k = 1; k <= n; ++k) col[k - 1] = values + static_cast<size_t>(k - 1) * len;
  if (!MatrixProduct(col, n, len, matrix, wt, flags)) return false;
  if (withRhs || withSumSquare) {
    std::vector<double> y(len + kLanes);
    Centre(e, m, kind, w, 0, y.data(), len);
    if (withRhs)
      for (int p = 1; p <= n; ++p) {
        if (flags && !flags[p]) continue;
        if (KeyStopInChunk(static_cast<double>(len))) return false;
        m.rhs[p] = LaneDot(col[p - 1], y.data(), len) * wt;
      }
    if (withSumSquare) *m.sumSquare = LaneDot(y.data(), y.data(), len) * wt;
  }
  if (keep) keep->complete = true;
  return true;
}

NormalEqFamily HybridFamily(CExperiment& e) {
  NormalEqFamily m;
  m.n = nMCDlist;
  m.basis = e.pppAMCDLammFitData;
  m.scanAvg = e.ppAMCDLammFitScanAverage;
  m.radAvg = e.ppAMCDLammFitRadAverage;
  m.scanRadAvg = e.pMCDLammScanRadAverages;
  m.dataScanAvg = e.pNEMCDScanAvgData;
  m.dataRadAvg = e.pNEMCDRadAvgData;
  m.dataScanRadAvg = &e.NEMCDScanRadAvgData;
  m.ntot = &e.MCDNEntot;
  m.matrix = e.MCDppNormalEquationsMatrix;
  m.rhs = e.MCDpNormalEquationsInhomo;
  m.sumSquare = &e.MCDNormalEquationSumSquareData;
  m.weight = e.bMCDNormalEquationWeighted ? e.dMCDNEWeightSquare : 1.0;
  m.keepCentring = true;
  return m;
}

// An update may take the unflagged species from the kept centring only when the last build of
// each variant it needs fits the present windows and arrays; otherwise the kept rows of A are
// stale as well, and only a full build gives the right equations.
const int* UpdateFlags(const CExperiment& e, const NormalEqFamily& m, std::initializer_list<Kind> kinds,
                       const Windows& w, const int* flags) {
  if (!flags) return nullptr;
  for (Kind k : kinds)
    if (!FittingKept(e, m, k, w)) return nullptr;
  return flags;
}

void Build(CExperiment& e, Kind kind, bool update) {
  if (nMCDlist < 1 || !e.MCDppNormalEquationsMatrix || !e.pppAMCDLammFitData) return;
  NormalEqFamily m = HybridFamily(e);
  if (kind == Kind::PBTI) m.weight = 1.0;
  // A stopped build leaves the equations incomplete: the next run makes them whole.
  if (!BuildNormalEqFamily(e, m, kind, update ? e.MCDupdate : nullptr))
    e.MCDNormalEquationsNeedRecalc = true;
}

void BuildPBTIRI(CExperiment& e, bool update) {
  if (nMCDlist < 1 || !e.MCDppNormalEquationsMatrix || !e.pppAMCDLammFitData) return;
  const NormalEqFamily m = HybridFamily(e);
  const Windows w = MakeWindows(e, false);
  const int* flags = UpdateFlags(e, m, {Kind::PBRICentred, Kind::PBTICentred}, w,
                                 update ? e.MCDupdate : nullptr);
  if (!flags) {
    e.MCDNEntot = static_cast<double>(w.npts);
    KeepOnly(e, {Kind::PBRICentred, Kind::PBTICentred});
  }
  MakeAverages(e, m, Kind::PBRICentred, w, !flags, flags);
  if (!Accumulate(e, m, Kind::PBRICentred, w, e.MCDppNormalEquationsMatrix, false, false, flags, 1.0) ||
      !Accumulate(e, m, Kind::PBTICentred, w, e.MCDppNormalEquationsMatrix2, false, false, flags, 1.0))
    e.MCDNormalEquationsNeedRecalc = true;
}

}  // namespace

NormalEqFamily HybridNormalEqFamily(CExperiment& e) { return HybridFamily(e); }

void ForgetKeptCentring(const CExperiment& e) {
  std::lock_guard<std::mutex> hold(keptLock);
  keptCentrings.erase(&e);
}

bool BuildNormalEqFamily(CExperiment& e, const NormalEqFamily& m, NEKind kind, const int* flags) {
  if (m.n < 1 || !m.matrix || !m.basis) return true;
  const Windows w = MakeWindows(e, CommonWindowKind(kind));
  flags = UpdateFlags(e, m, {kind}, w, flags);
  if (!flags) {
    *m.ntot = static_cast<double>(w.npts);
    if (m.keepCentring) KeepOnly(e, {kind});
  }
  MakeAverages(e, m, kind, w, !flags, flags);
  return Accumulate(e, m, kind, w, m.matrix, true, !flags, flags, m.weight);
}

void RightHandSideForNewData(CExperiment& e, const NormalEqFamily& m, NEKind kind, int nthreads,
                             std::vector<int>* owner) {
  if (m.n < 1 || !m.basis || !m.rhs) return;
  const int N = nthreads < 1 ? 1 : nthreads;
  const Windows w = MakeWindows(e, CommonWindowKind(kind));
  const size_t len = PaddedLength(w.npts);
  std::vector<int> none(static_cast<size_t>(m.n) + 1, 0);
  MakeAverages(e, m, kind, w, true, none.data());
  std::vector<double> y(len + kLanes);
  Centre(e, m, kind, w, 0, y.data(), len);
  // The species as the last build centred them: kept, or centred again here (no key polling
  // on a worker).
  const KeptCentring* kept = FittingKept(e, m, kind, w);
  if (owner) owner->assign(static_cast<size_t>(m.n) + 1, 0);
  double sumSquare = 0;
  auto share = [&](int k) {
    std::vector<double> v(kept ? 0 : len + kLanes);
    for (int p = 1; p <= m.n; ++p) {
      if (p % N + 1 != k) continue;
      const double* x = kept ? kept->values.data() + static_cast<size_t>(p - 1) * len : v.data();
      if (!kept) CentreSpecies(e, m, kind, w, p, v.data(), len);
      m.rhs[p] = LaneDot(x, y.data(), len) * m.weight;
      if (owner) (*owner)[p] = k;
      if (p == 1) sumSquare = LaneDot(y.data(), y.data(), len) * m.weight;
    }
  };
  {
    std::vector<std::unique_ptr<plat::WorkerThread>> threads;
    for (int k = 1; k <= N; ++k) threads.push_back(std::make_unique<plat::WorkerThread>([&share, k] { share(k); }));
    for (auto& t : threads) t->Join();
  }
  if (m.sumSquare) *m.sumSquare = sumSquare;
}

void FitFromNormalEqFamily(CExperiment& e, const NormalEqFamily& m, NEKind kind, const double* c,
                           bool noiseKnown) {
  const int n = m.n;
  if (!m.basis || !c || n < 1 || !e.ppAFit) return;
  double sumca = 0;  // Σ c_k ā_k
  if (m.scanRadAvg)
    for (int k = 1; k <= n; ++k) sumca += c[k] * m.scanRadAvg[k];
  auto sumRad = [&](int i) {
    double s = 0;
    for (int k = 1; k <= n; ++k) s += c[k] * m.radAvg[k][i];
    return s;
  };
  auto sumScan = [&](int f) {
    double s = 0;
    for (int k = 1; k <= n; ++k) s += c[k] * m.scanAvg[k][f];
    return s;
  };
  bool withTI = false, withRI = false;
  switch (kind) {
    case Kind::TIRI:
      e.xBaseline = 0;
      withTI = withRI = true;
      if (!noiseKnown) {
        for (int i = 1; i <= e.nCommonGrid; ++i) {
          double ti = (m.dataRadAvg[i] - *m.dataScanRadAvg) - (sumRad(i) - sumca);
          e.pCommonTIBaseline[i] = static_cast<float>(ti > 100000 ? 100000 : ti);
        }
        for (int f = 1; f <= e.NFILES; ++f)
          e.pCommonRIBaseline[f] = static_cast<float>(m.dataScanAvg[f] - sumScan(f));
      }
      break;
    case Kind::TI:
    case Kind::PBTI:
      e.xBaseline = 0;
      withTI = true;
      for (int f = 1; f <= e.NFILES; ++f) e.pCommonRIBaseline[f] = 0;
      for (int i = 1; i <= e.nCommonGrid; ++i)
        e.pCommonTIBaseline[i] = static_cast<float>(m.dataRadAvg[i] - sumRad(i));
      break;
    case Kind::RI:
      e.xBaseline = 0;
      withRI = true;
      for (int i = 1; i <= e.nCommonGrid; ++i) e.pCommonTIBaseline[i] = 0;
      for (int f = 1; f <= e.NFILES; ++f)
        e.pCommonRIBaseline[f] = static_cast<float>(m.dataScanAvg[f] - sumScan(f));
      break;
    case Kind::Baseline:
      e.xBaseline = static_cast<float>(*m.dataScanRadAvg - sumca);
      break;
    default:
      break;
  }
  const double base = kind == Kind::Baseline ? e.xBaseline : 0.0;
  std::vector<float> grid(static_cast<size_t>(e.nCommonGrid) + 1);
  std::vector<double> y(static_cast<size_t>(e.nCommonGrid) + 1);
  for (int f = 1; f <= e.NFILES; ++f) {
    // Species after species along the scan (each species' row is contiguous; a sum over the
    // species at each point jumped between thousands of rows): every point's sum keeps its order.
    for (int i = 1; i <= e.nCommonGrid; ++i) {
      y[i] = base;
      if (withTI) y[i] += e.pCommonTIBaseline[i];
      if (withRI) y[i] += e.pCommonRIBaseline[f];
    }
    for (int k = 1; k <= n; ++k) {
      const float* row = m.basis[k][f];
      const double ck = c[k];
      for (int i = 1; i <= e.nCommonGrid; ++i) y[i] += ck * row[i];
    }
    for (int i = 1; i <= e.nCommonGrid; ++i) grid[i] = static_cast<float>(y[i]);
    if (e.ScanOnCommonGrid(f)) {
      for (int i = 1; i <= e.nCommonGrid; ++i) e.ppAFit[f][i] = grid[i];
    } else {
      e.commonGridFit.resize(static_cast<size_t>(e.NFILES) + 1);
      e.commonGridFit[f] = grid;
      O1LinearMapToNewGrid(e.NDAT[f], e.ppRData[f], e.ppAFit[f], e.nCommonGrid, e.pCommonDataGrid,
                           grid.data());
    }
  }
}

void NormalEquationsProgressReport(double fraction) {
  if (!hdcnormEQ) return;
  if (bUseNormalEqProgressBar && CPNormalEqProgress) {
    CPNormalEqProgress->Progress(static_cast<float>(fraction), hdcnormEQ);
    return;
  }
  // Without a bar (the global distributions have none) the share done is written: lower down in
  // the local hybrid, multi-signal and fluorescence modes, else under the run's other progress
  // lines.
  char text[100];
  std::snprintf(text, sizeof text, "      (%2.0f percent done - hit any key to interrupt...)",
                100.0 * static_cast<float>(fraction));
  const bool lower = bMixContiDisc || bMultiWLContiDisc || bFloMultiContiDisc;
  CLDrawProgressText(hdcnormEQ, 10, lower ? 490 : 70, text);
}

// ---- allocation ----

bool CExperiment::MCDAllocateNormalEquationData(int nmws) {
  MCDFreeNormalEquationData(MCDNormalEquationnmws);
  if (nmws < 1 || NFILES < 1 || nCommonGrid < 1) return false;
  const size_t n1 = static_cast<size_t>(nmws) + 1;
  const size_t nf1 = static_cast<size_t>(NFILES) + 1, ng1 = static_cast<size_t>(nCommonGrid) + 1;
  const size_t doubles = 5 * n1 * n1          // A, A_alpha, A2, A2_alpha, NNLS test matrix
                         + 7 * n1             // b, solution, five NNLS vectors
                         + n1 * nf1 + n1 * ng1 + n1  // species averages
                         + 2 * nf1 + 2 * ng1;        // data and PB noise averages
  double* block = static_cast<double*>(std::calloc(doubles, sizeof(double)));
  double** tables = new (std::nothrow) double*[7 * n1];
  int* pset = new (std::nothrow) int[n1]();
  if (!block || !tables || !pset) {
    std::free(block);
    delete[] tables;
    delete[] pset;
    ErrorMessage("could not allocate normal equation arrays, increase memory or take fewer scans", 0);
    return false;
  }
  Carver c{block};
  MCDppNormalEquationsMatrix = c.Mat(nmws, nmws, tables);
  MCDppAlphaNormalMatrix = c.Mat(nmws, nmws, tables + n1);
  MCDppNormalEquationsMatrix2 = c.Mat(nmws, nmws, tables + 2 * n1);
  MCDppAlphaNormalMatrix2 = c.Mat(nmws, nmws, tables + 3 * n1);
  MCDNNLStestmatrix = c.Mat(nmws, nmws, tables + 4 * n1);
  ppAMCDLammFitScanAverage = c.Mat(nmws, NFILES, tables + 5 * n1);
  ppAMCDLammFitRadAverage = c.Mat(nmws, nCommonGrid, tables + 6 * n1);
  MCDpNormalEquationsInhomo = c.Vec(nmws);
  MCDpNormalEquationsSolution = c.Vec(nmws);
  MCDNNLSgradient = c.Vec(nmws);
  MCDNNLStestb = c.Vec(nmws);
  MCDNNLScholdiag = c.Vec(nmws);
  MCDNNLScholsol = c.Vec(nmws);
  MCDNNLStestsol = c.Vec(nmws);
  pMCDLammScanRadAverages = c.Vec(nmws);
  pNEMCDScanAvgData = c.Vec(NFILES);
  pNEMCDRadAvgData = c.Vec(nCommonGrid);
  PBMCDNormalEquationTIScanAvgs = c.Vec(NFILES);
  PBMCDNormalEquationRIRadAvgs = c.Vec(nCommonGrid);
  MCDNNLSpset = pset;
  hMCDNormalEquations = block;
  MCDNormalEquationnmws = nmws;
  MCDNEntot = 0;
  MCDNormalEquationSumSquareData = MCDNormalEquationSumData = NEMCDScanRadAvgData = 0;
  return true;
}

void CExperiment::MCDFreeNormalEquationData(int) {
  ForgetKeptCentring(*this);
  if (!hMCDNormalEquations) {
    MCDNormalEquationnmws = 0;
    return;
  }
  std::free(hMCDNormalEquations);
  hMCDNormalEquations = nullptr;
  delete[] MCDppNormalEquationsMatrix;  // the start of the one row-table block
  delete[] MCDNNLSpset;
  MCDppNormalEquationsMatrix = MCDppAlphaNormalMatrix = MCDppNormalEquationsMatrix2 =
      MCDppAlphaNormalMatrix2 = MCDNNLStestmatrix = nullptr;
  ppAMCDLammFitScanAverage = ppAMCDLammFitRadAverage = nullptr;
  MCDpNormalEquationsInhomo = MCDpNormalEquationsSolution = MCDNNLSgradient = MCDNNLStestb =
      MCDNNLScholdiag = MCDNNLScholsol = MCDNNLStestsol = pMCDLammScanRadAverages = nullptr;
  pNEMCDScanAvgData = pNEMCDRadAvgData = PBMCDNormalEquationTIScanAvgs =
      PBMCDNormalEquationRIRadAvgs = nullptr;
  MCDNNLSpset = nullptr;
  MCDNormalEquationnmws = 0;
  MCDNEntot = 0;
}

bool CExperiment::MCDAllocateGlobNormalEquationData(int nmws) {
  MCDFreeGlobNormalEquationData(MCDGlobNormalEquationnmws);
  if (nmws < 1) return false;
  const size_t n1 = static_cast<size_t>(nmws) + 1;
  double* block = static_cast<double*>(std::calloc(2 * n1 * n1 + 2 * n1, sizeof(double)));
  double** tables = new (std::nothrow) double*[2 * n1];
  if (!block || !tables) {
    std::free(block);
    delete[] tables;
    ErrorMessage("could not allocate global normal equation arrays", 0);
    return false;
  }
  Carver c{block};
  MCDppGlobNormalEquationsMatrix = c.Mat(nmws, nmws, tables);
  MCDppAlphaGlobNormalMatrix = c.Mat(nmws, nmws, tables + n1);
  MCDpGlobNormalEquationsInhomo = c.Vec(nmws);
  MCDpGlobNormalEquationsSolution = c.Vec(nmws);
  hMCDGlobNormalEquations = block;
  MCDGlobNormalEquationnmws = nmws;
  return true;
}

void CExperiment::MCDFreeGlobNormalEquationData(int) {
  if (!hMCDGlobNormalEquations) {
    MCDGlobNormalEquationnmws = 0;
    return;
  }
  std::free(hMCDGlobNormalEquations);
  hMCDGlobNormalEquations = nullptr;
  delete[] MCDppGlobNormalEquationsMatrix;
  MCDppGlobNormalEquationsMatrix = MCDppAlphaGlobNormalMatrix = nullptr;
  MCDpGlobNormalEquationsInhomo = MCDpGlobNormalEquationsSolution = nullptr;
  MCDGlobNormalEquationnmws = 0;
}

// ---- weights of the global run ----

void MCDCalculateAllWeights() {
  if (!ppAllExperiments) return;
  int nfirst = 0;
  for (int x = 1; x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive) continue;
    if (!nfirst) nfirst = e->nlocres;
    const double sigma = e->ExperimentalNoise, W = e->WeightExperiment;
    const double N = e->nlocres > 0 ? e->nlocres : 1;
    double w;
    if (sigma > 0) {
      w = 1.0 / (sigma * sigma);
      if (W != 0) w *= W / N + 1;
    } else {
      w = W != 0 ? W / N : 1.0;
    }
    if (e->bMultiplyWeightSqrtNxN1 && nfirst > 0) w /= N / nfirst;
    e->dMCDNEWeightSquare = w;
    e->bMCDNormalEquationWeighted = true;
  }
}

void MCDSwitchOffAllWeights() {
  if (!ppAllExperiments) return;
  for (int x = 1; x <= iMaxExp; ++x)
    if (ppAllExperiments[x] && ppAllExperiments[x]->bIsActive)
      ppAllExperiments[x]->bMCDNormalEquationWeighted = false;
}

void CExperiment::MCDWeightNormalEquations() {}

// ---- builders and twins ----

void CExperiment::MCDMakeNormalEquations() { Build(*this, Kind::Plain, false); }
void CExperiment::MCDUpdateNormalEquations() { Build(*this, Kind::Plain, true); }
void CExperiment::MCDMakeNormalEquationsWithBaseline() { Build(*this, Kind::Baseline, false); }
void CExperiment::MCDUpdateNormalEquationsWithBaseline() {
  Build(*this, Kind::Baseline, MCDNEntot != 0);
}
void CExperiment::MCDMakeNormalEquationWithTI() {
  if (bPartialBoundaryFit) return PBMCDMakeNormalEquationWithTI();
  Build(*this, Kind::TI, false);
}
void CExperiment::MCDUpdateNormalEquationWithTI() {
  if (bPartialBoundaryFit) return PBMCDUpdateNormalEquationWithTI();
  Build(*this, Kind::TI, true);
}
void CExperiment::PBMCDMakeNormalEquationWithTI() { Build(*this, Kind::PBTI, false); }
void CExperiment::PBMCDUpdateNormalEquationWithTI() { Build(*this, Kind::PBTI, true); }
void CExperiment::MCDMakeNormalEquationWithRI() { Build(*this, Kind::RI, false); }
void CExperiment::MCDUpdateNormalEquationWithRI() { Build(*this, Kind::RI, true); }
void CExperiment::MCDMakeNormalEquationWithTIRI() {
  if (nMCDlist < 1) return;
  if (bPartialBoundaryFit) return PBMCDMakeNormalEquationWithTIRI();
  Build(*this, Kind::TIRI, false);
}
void CExperiment::MCDUpdateNormalEquationWithTIRI() {
  if (bPartialBoundaryFit) return PBMCDUpdateNormalEquationWithTIRI();
  Build(*this, Kind::TIRI, MCDNEntot != 0);
}
void CExperiment::PBMCDMakeNormalEquationWithTIRI() { BuildPBTIRI(*this, false); }
void CExperiment::PBMCDUpdateNormalEquationWithTIRI() { BuildPBTIRI(*this, true); }

// ---- partial-boundary iteration with TI and RI noise ----

namespace {

// rms of y − RI_f − TI_i − Σ c a over every grid point and the scans covering it; npts gets
// the number of those points.
double PBDeviation(CExperiment& e, long* npts) {
  const double* c = e.MCDpNormalEquationsSolution;
  double s = 0;
  long n = 0;
  for (int i = 1; i <= e.nCommonGrid; ++i) {
    ForCoveringScans(e, i, [&](int f) {
      double r = e.ppACommonGridAbs[f][i] - e.pCommonRIBaseline[f] - e.pCommonTIBaseline[i];
      for (int k = 1; k <= nMCDlist; ++k) r -= c[k] * e.pppAMCDLammFitData[k][f][i];
      s += r * r;
      ++n;
    });
  }
  if (npts) *npts = n;
  return n ? std::sqrt(s / n) : 0.0;
}

}  // namespace

double CExperiment::PBMCDIterStepGivenTI() {
  const int n = nMCDlist;
  const Windows w = MakeWindows(*this, false);
  for (int f = 1; f <= NFILES; ++f) {
    double s = 0;
    for (int i = w.lo[f]; i <= w.hi[f]; ++i) s += pCommonTIBaseline[i];
    PBMCDNormalEquationTIScanAvgs[f] = w.hi[f] >= w.lo[f] ? s / (w.hi[f] - w.lo[f] + 1) : 0.0;
  }
  for (int p = 1; p <= n; ++p) {
    double b = 0;
    for (int f = 1; f <= NFILES; ++f) {
      const double yf = pNEMCDScanAvgData[f], tif = PBMCDNormalEquationTIScanAvgs[f];
      const double af = ppAMCDLammFitScanAverage[p][f];
      for (int i = w.lo[f]; i <= w.hi[f]; ++i)
        b += (ppACommonGridAbs[f][i] - yf - (pCommonTIBaseline[i] - tif)) *
             (pppAMCDLammFitData[p][f][i] - af);
    }
    MCDpNormalEquationsInhomo[p] = b;
  }
  if (!MCDSolveNNLS(*this, n, MCDppAlphaNormalMatrix, MCDpNormalEquationsInhomo,
                    MCDpNormalEquationsSolution))
    for (int k = 1; k <= n; ++k) MCDpNormalEquationsSolution[k] = 0;
  for (int f = 1; f <= NFILES; ++f) {
    double s = 0;
    for (int k = 1; k <= n; ++k) s += MCDpNormalEquationsSolution[k] * ppAMCDLammFitScanAverage[k][f];
    pCommonRIBaseline[f] =
        static_cast<float>(pNEMCDScanAvgData[f] - PBMCDNormalEquationTIScanAvgs[f] - s);
  }
  return PBDeviation(*this, nullptr);
}

double CExperiment::PBMCDIterStepGivenRI() {
  const int n = nMCDlist;
  const Windows w = MakeWindows(*this, false);
  for (int i = 1; i <= nCommonGrid; ++i) {
    double s = 0;
    int m = 0;
    ForCoveringScans(*this, i, [&](int f) {
      s += pCommonRIBaseline[f];
      ++m;
    });
    PBMCDNormalEquationRIRadAvgs[i] = m ? s / m : 0.0;
  }
  for (int p = 1; p <= n; ++p) {
    double b = 0;
    for (int f = 1; f <= NFILES; ++f)
      for (int i = w.lo[f]; i <= w.hi[f]; ++i)
        b += (ppACommonGridAbs[f][i] - pNEMCDRadAvgData[i] -
              (pCommonRIBaseline[f] - PBMCDNormalEquationRIRadAvgs[i])) *
             (pppAMCDLammFitData[p][f][i] - ppAMCDLammFitRadAverage[p][i]);
    MCDpNormalEquationsInhomo[p] = b;
  }
  if (!MCDSolveNNLS(*this, n, MCDppAlphaNormalMatrix2, MCDpNormalEquationsInhomo,
                    MCDpNormalEquationsSolution))
    for (int k = 1; k <= n; ++k) MCDpNormalEquationsSolution[k] = 0;
  for (int i = 1; i <= nCommonGrid; ++i) {
    double s = 0;
    for (int k = 1; k <= n; ++k) s += MCDpNormalEquationsSolution[k] * ppAMCDLammFitRadAverage[k][i];
    pCommonTIBaseline[i] =
        static_cast<float>(pNEMCDRadAvgData[i] - PBMCDNormalEquationRIRadAvgs[i] - s);
  }
  return PBDeviation(*this, nullptr);
}

bool CExperiment::PBTIRICholNNLS(double alpha) {
  // Alternating half steps alone creep towards the optimum and stop when a pass changes the
  // rms by less than 1e-6, often well short of it; started at the optimum they reproduce it.
  PBTIRIStartAtOptimum(*this, alpha);
  MCDMakeRegularizedNormalMatrix(alpha);
  MCDMakeRegularizedNormalMatrix2(alpha);
  if (AlternateTIRIHalfSteps([this] { return PBMCDIterStepGivenRI(); },
                             [this] { return PBMCDIterStepGivenTI(); }) != TIRIIterationEnd::Converged)
    return false;
  xBaseline = 0;
  // A sum of squares, as every other solve reports, so that the regularisation's ratio of
  // sums of squares holds for this variant too.
  long npts = 0;
  const double rms = PBDeviation(*this, &npts);
  MCDCurrentSOSQ = static_cast<double>(npts) * rms * rms;
  return true;
}

bool MCDSolveNNLS(CExperiment& e, int n, double** A, double* b, double* x) {
  const bool ok = CholNNLS(n, e.MCDNNLSpset, x, e.MCDNNLSgradient, b, A, e.MCDNNLStestb,
                           e.MCDNNLStestmatrix, e.MCDNNLStestsol, e.MCDNNLScholsol,
                           e.MCDNNLScholdiag, nullptr, nullptr);
  // The unconstrained fallback for a non-positive-definite passive set may go negative;
  // amplitudes are concentrations and stay at 0 or above.
  for (int k = 1; k <= n; ++k)
    if (!(x[k] >= 0.0)) x[k] = 0.0;
  return ok;
}
