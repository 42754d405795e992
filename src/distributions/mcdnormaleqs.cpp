// Normal equations of the hybrid model for one experiment: A = Σ a'a'ᵀ and b = Σ a'y' over
// the fit windows, with the nuisance terms (baseline, TI and RI noise) eliminated by centring
// data and bases on their averages. The centring is done on the fly into scratch vectors, so
// the data and the bases are never written. Builders and their update twins share one
// accumulation; a twin recomputes only the averages of the changed species and the rows and
// columns of A (and entries of b) that involve them. Also the allocation of the arrays, the
// weights of the global run, and the partial-boundary TI+RI iteration.
#include <cmath>
#include <cstdlib>
#include <new>
#include <memory>
#include <vector>

#include "distributions/mixcontidisc.h"
#include "distributions/normaleqcore.h"
#include "distributions/tiriiteration.h"
#include "platform/threads.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/linsolve.h"
#include "kit/progressline.h"
#include "kit/wincurve.h"
#include "kit/winutil.h"
#include "lamm/cldisplay.h"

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

// ---- averages ----

// Per-scan means of row[f][..] over the windows (0 for an empty window).
void ScanMeans(const CExperiment& e, float* const* rows, const Windows& w, double* out) {
  for (int f = 1; f <= e.NFILES; ++f) {
    double s = 0;
    for (int i = w.lo[f]; i <= w.hi[f]; ++i) s += rows[f][i];
    out[f] = w.hi[f] >= w.lo[f] ? s / (w.hi[f] - w.lo[f] + 1) : 0.0;
  }
}
// Per-point means over all scans, every grid point.
void RadMeansAll(const CExperiment& e, float* const* rows, double* out) {
  for (int i = 1; i <= e.nCommonGrid; ++i) {
    double s = 0;
    for (int f = 1; f <= e.NFILES; ++f) s += rows[f][i];
    out[i] = e.NFILES > 0 ? s / e.NFILES : 0.0;
  }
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
        ScanMeans(e, y, common, m.dataScanAvg);
        RadMeansAll(e, y, m.dataRadAvg);
        *m.dataScanRadAvg = GrandMean(y, common, e.NFILES, ntot);
      }
      species([&](int k, float** a) {
        ScanMeans(e, a, common, m.scanAvg[k]);
        RadMeansAll(e, a, m.radAvg[k]);
        m.scanRadAvg[k] = GrandMean(a, common, e.NFILES, ntot);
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

// The offset subtracted from value (f, i) of species k (k = 0: the data).
double Offset(const NormalEqFamily& m, Kind kind, int k, int f, int i) {
  const bool data = k == 0;
  switch (kind) {
    case Kind::Plain:
      return 0.0;
    case Kind::Baseline:
      return data ? *m.dataScanRadAvg : m.scanRadAvg[k];
    case Kind::TI:
    case Kind::PBTI:
    case Kind::PBTICentred:
      return data ? m.dataRadAvg[i] : m.radAvg[k][i];
    case Kind::RI:
    case Kind::PBRICentred:
      return data ? m.dataScanAvg[f] : m.scanAvg[k][f];
    case Kind::TIRI:
      return data ? m.dataRadAvg[i] + m.dataScanAvg[f] - *m.dataScanRadAvg
                  : m.radAvg[k][i] + m.scanAvg[k][f] - m.scanRadAvg[k];
  }
  return 0.0;
}

// Centred values of species k (0: the data) over the windows, scan after scan, into v.
void Pack(const CExperiment& e, const NormalEqFamily& m, Kind kind, const Windows& w, int k,
          std::vector<double>& v) {
  v.resize(static_cast<size_t>(w.npts));
  float* const* rows = k == 0 ? e.ppACommonGridAbs : m.basis[k];
  size_t j = 0;
  for (int f = 1; f <= e.NFILES; ++f) {
    if (KeyStop()) {  // the rest of this element is skipped
      for (; j < v.size(); ++j) v[j] = 0.0;
      return;
    }
    for (int i = w.lo[f]; i <= w.hi[f]; ++i) v[j++] = rows[f][i] - Offset(m, kind, k, f, i);
  }
}

double Dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0;
  const size_t n = a.size();
  for (size_t j = 0; j < n; ++j) s += a[j] * b[j];
  return s;
}

// The shared accumulation: A (into `matrix`), b and Σy'² when asked, for all species
// (flags null) or the rows and columns of the flagged ones.
void Accumulate(CExperiment& e, const NormalEqFamily& m, Kind kind, const Windows& w,
                double** matrix, bool withRhs, bool withSumSquare, const int* flags, double wt) {
  const int n = m.n;
  std::vector<std::vector<double>> basis(n + 1);
  std::vector<double> y;
  for (int k = 1; k <= n; ++k) Pack(e, m, kind, w, k, basis[k]);
  const bool needData = withRhs || withSumSquare;
  if (needData) Pack(e, m, kind, w, 0, y);
  for (int p = 1; p <= n; ++p) {
    NormalEquationsProgressReport(static_cast<double>(p) / n);
    const bool rowFlagged = !flags || flags[p];
    for (int q = 1; q <= p; ++q) {
      if (!rowFlagged && !flags[q]) continue;
      matrix[p][q] = Dot(basis[p], basis[q]) * wt;
    }
    if (withRhs && rowFlagged) m.rhs[p] = Dot(basis[p], y) * wt;
  }
  for (int p = 1; p <= n; ++p)
    for (int q = p + 1; q <= n; ++q) matrix[p][q] = matrix[q][p];
  if (withSumSquare) *m.sumSquare = Dot(y, y) * wt;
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
  return m;
}

void Build(CExperiment& e, Kind kind, bool update) {
  if (nMCDlist < 1 || !e.MCDppNormalEquationsMatrix || !e.pppAMCDLammFitData) return;
  NormalEqFamily m = HybridFamily(e);
  if (kind == Kind::PBTI) m.weight = 1.0;
  BuildNormalEqFamily(e, m, kind, update ? e.MCDupdate : nullptr);
}

void BuildPBTIRI(CExperiment& e, bool update) {
  if (nMCDlist < 1 || !e.MCDppNormalEquationsMatrix || !e.pppAMCDLammFitData) return;
  const NormalEqFamily m = HybridFamily(e);
  const Windows w = MakeWindows(e, false);
  const int* flags = update ? e.MCDupdate : nullptr;
  if (!update) e.MCDNEntot = static_cast<double>(w.npts);
  MakeAverages(e, m, Kind::PBRICentred, w, !update, flags);
  Accumulate(e, m, Kind::PBRICentred, w, e.MCDppNormalEquationsMatrix, false, false, flags, 1.0);
  Accumulate(e, m, Kind::PBTICentred, w, e.MCDppNormalEquationsMatrix2, false, false, flags, 1.0);
}

}  // namespace

NormalEqFamily HybridNormalEqFamily(CExperiment& e) { return HybridFamily(e); }

void BuildNormalEqFamily(CExperiment& e, const NormalEqFamily& m, NEKind kind, const int* flags) {
  if (m.n < 1 || !m.matrix || !m.basis) return;
  const Windows w = MakeWindows(e, CommonWindowKind(kind));
  if (!flags) *m.ntot = static_cast<double>(w.npts);
  MakeAverages(e, m, kind, w, !flags, flags);
  Accumulate(e, m, kind, w, m.matrix, true, !flags, flags, m.weight);
}

void RightHandSideForNewData(CExperiment& e, const NormalEqFamily& m, NEKind kind, int nthreads,
                             std::vector<int>* owner) {
  if (m.n < 1 || !m.basis || !m.rhs) return;
  const int N = nthreads < 1 ? 1 : nthreads;
  const Windows w = MakeWindows(e, CommonWindowKind(kind));
  std::vector<int> none(static_cast<size_t>(m.n) + 1, 0);
  MakeAverages(e, m, kind, w, true, none.data());
  std::vector<double> y;
  Pack(e, m, kind, w, 0, y);
  if (owner) owner->assign(static_cast<size_t>(m.n) + 1, 0);
  double sumSquare = 0;
  auto share = [&](int k) {
    std::vector<double> v(y.size());
    for (int p = 1; p <= m.n; ++p) {
      if (p % N + 1 != k) continue;
      // The centred species p, as the full build packs it (no key polling on a worker).
      size_t j = 0;
      for (int f = 1; f <= e.NFILES; ++f)
        for (int i = w.lo[f]; i <= w.hi[f]; ++i) v[j++] = m.basis[p][f][i] - Offset(m, kind, p, f, i);
      m.rhs[p] = Dot(v, y) * m.weight;
      if (owner) (*owner)[p] = k;
      if (p == 1) sumSquare = Dot(y, y) * m.weight;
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
  for (int f = 1; f <= e.NFILES; ++f) {
    for (int i = 1; i <= e.nCommonGrid; ++i) {
      double y = base;
      if (withTI) y += e.pCommonTIBaseline[i];
      if (withRI) y += e.pCommonRIBaseline[f];
      for (int k = 1; k <= n; ++k) y += c[k] * m.basis[k][f][i];
      grid[i] = static_cast<float>(y);
    }
    if (e.ScanOnCommonGrid(f)) {
      for (int i = 1; i <= e.nCommonGrid; ++i) e.ppAFit[f][i] = grid[i];
    } else {
      O1LinearMapToNewGrid(e.NDAT[f], e.ppRData[f], e.ppAFit[f], e.nCommonGrid, e.pCommonDataGrid,
                           grid.data());
    }
  }
}

void NormalEquationsProgressReport(double fraction) {
  if (!hdcnormEQ) return;
  if (CPNormalEqProgress) CPNormalEqProgress->Progress(static_cast<float>(fraction), hdcnormEQ);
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
