// A small reacting-system set-up for the solver tests: the model flags of one model, a
// species table of the experiment's capacities, scan headers at given times, a common output
// grid and a loaded CSedKinetix.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "kinetics/sedkinetix.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "parameters/ormodels.h"
#include "platform/headless/headless.h"

// Selects exactly one reacting model flag for the life of the object.
class ModelFlag {
 public:
  explicit ModelFlag(bool* flag) {
    for (bool* f : All()) *f = false;
    if (flag) *flag = true;
  }
  ~ModelFlag() {
    for (bool* f : All()) *f = false;
  }
  static std::vector<bool*> All() {
    return {&bHetABC,        &bHetABC2Site,       &bHetAABC2Site, &bHetABTrimer,
            &bHetABCTriple,  &bHetABBCTriple,     &bHetABBCCTriple, &bQuadABCD,
            &bConfChangeKin, &bHomoNAssoc,        &bMonoDimer,    &bMonoTrimer,
            &bMonoDimerTetramer, &bMonoMmerNmer,  &bMonoTetraOctamer};
  }
};

constexpr int kKXMaxSpecies = 15;
constexpr int kKXMaxComponents = 4;

// The species table as the experiment evaluation hands it over (1-based, full capacities).
struct SpeciesTable {
  int nspecies = 3, ncomponents = 2;
  double *s, *D, *M, *ext, *koff, *KD, *KA, *tot;
  double **content, **koffmat;
  SpeciesTable() {
    s = dvector(1, kKXMaxSpecies);
    D = dvector(1, kKXMaxSpecies);
    M = dvector(1, kKXMaxSpecies);
    ext = dvector(1, kKXMaxSpecies);
    koff = dvector(1, kKXMaxSpecies);
    KD = dvector(1, kKXMaxSpecies);
    KA = dvector(1, kKXMaxSpecies);
    tot = dvector(1, kKXMaxComponents);
    content = dmatrix(1, kKXMaxSpecies, 1, kKXMaxComponents);
    koffmat = dmatrix(1, kKXMaxSpecies, 1, kKXMaxSpecies);
    for (int k = 1; k <= kKXMaxSpecies; k++) {
      s[k] = D[k] = M[k] = ext[k] = koff[k] = KD[k] = KA[k] = 0;
      for (int c = 1; c <= kKXMaxComponents; c++) content[k][c] = 0;
      for (int m = 1; m <= kKXMaxSpecies; m++) koffmat[k][m] = 0;
    }
    for (int c = 1; c <= kKXMaxComponents; c++) tot[c] = 0;
  }
  ~SpeciesTable() {
    free_dvector(s, 1, kKXMaxSpecies);
    free_dvector(D, 1, kKXMaxSpecies);
    free_dvector(M, 1, kKXMaxSpecies);
    free_dvector(ext, 1, kKXMaxSpecies);
    free_dvector(koff, 1, kKXMaxSpecies);
    free_dvector(KD, 1, kKXMaxSpecies);
    free_dvector(KA, 1, kKXMaxSpecies);
    free_dvector(tot, 1, kKXMaxComponents);
    free_dmatrix(content, 1, kKXMaxSpecies, 1, kKXMaxComponents);
    free_dmatrix(koffmat, 1, kKXMaxSpecies, 1, kKXMaxSpecies);
  }
  // A species k with s (S), D (cm²/s), signal per molar concentration, and composition.
  void Species(int k, double sk, double Dk, double extk, std::vector<double> comp) {
    s[k] = sk, D[k] = Dk, ext[k] = extk;
    for (size_t c = 0; c < comp.size(); c++) content[k][c + 1] = comp[c];
    M[k] = 0;
  }

  // A + B ⇌ AB: A 4 S, B 2 S, AB 6 S, signals 1, 1, 2 per M ... with KD (M) and koff (1/s).
  void HetABC(double KDab, double koffab, double At, double Bt, double DA = 6e-7,
              double DB = 8e-7, double DAB = 5e-7) {
    nspecies = 3, ncomponents = 2;
    Species(1, 4, DA, 1e5, {1, 0});
    Species(2, 2, DB, 1e5, {0, 1});
    Species(3, 6, DAB, 2e5, {1, 1});
    KD[3] = KDab, koff[3] = koffab;
    tot[1] = At, tot[2] = Bt;
  }

  void Load(CSedKinetix& p) const {
    p.CKXSetReactSystemParams(nspecies, ncomponents, kKXMaxSpecies, kKXMaxComponents, s, D, M,
                              ext, koff, KD, KA, tot, content, koffmat);
  }
};

// Scan headers, output rows on a common grid, and the set-up sequence of the evaluation.
struct KinetixRun {
  double rpm, men, bot;
  std::vector<double> times;
  int nout;
  std::vector<XLAPARAMETER> hdr;
  float* grid = nullptr;
  float** out = nullptr;
  std::unique_ptr<CSedKinetix> p;

  int ngrid = 200;
  bool ramp = false;
  double acceleration = 0, acceltime = 0;
  double srmaxsed = 0.5, srmaxreact = 0.5, mindt = 0.1, dtmin = 0.001, testconfact = 0.001;
  int corrlevel = 1;
  bool testing = false, forceopen = false, mayshutoff = false, limitrange = false;
  double maxrinc = 1, equilcond = 1e-6;
  double fitleft = 0, fitright = 0;  // 0: meniscus and bottom

  KinetixRun(double rpm_, std::vector<double> times_, int nout_ = 121, double men_ = 6.0,
             double bot_ = 7.2)
      : rpm(rpm_), men(men_), bot(bot_), times(std::move(times_)), nout(nout_) {
    grid = vector(1, nout);
    for (int i = 1; i <= nout; i++) grid[i] = (float)(men + (bot - men) * (i - 1) / (nout - 1));
    out = matrix(1, nfiles(), 1, nout);
    for (int f = 1; f <= nfiles(); f++)
      for (int i = 1; i <= nout; i++) out[f][i] = -1;  // marks rows never written
  }
  ~KinetixRun() {
    p.reset();
    free_vector(grid, 1, nout);
    free_matrix(out, 1, nfiles(), 1, nout);
  }
  int nfiles() const { return (int)times.size(); }

  CSedKinetix& Load(const SpeciesTable& t, double ssmall = 2, double Mb = 0) {
    int nf = nfiles();
    hdr.assign(nf + 1, XLAPARAMETER{});
    double w = 2 * M_PI * rpm / 60;
    for (int f = 1; f <= nf; f++) {
      hdr[f].Omega = (float)rpm;
      hdr[f].Temperature = 20;
      hdr[f].ElapsedSeconds = hdr[f].RealTime = times[f - 1];
      hdr[f].OmegaSquareT = w * w * times[f - 1];
      hdr[f].Accelerationdwdt = acceleration;
      hdr[f].AccelerationTime = acceltime;
    }
    p = std::make_unique<CSedKinetix>();
    t.Load(*p);
    p->CKXSetSimParams(ssmall, Mb, men, bot, (float)(fitleft > 0 ? fitleft : men),
                       (float)(fitright > 0 ? fitright : bot));
    p->CKXSetOutputParameters(nullptr, nullptr, hdr.data(), out, grid, nout, nullptr, nullptr,
                              false, nullptr, nf, true, false, 0, false, 0, false, 10, 70);
    p->CKXLSetLammDiscParams(ramp, false, 0, equilcond, maxrinc, 0.1, 0.5, ngrid, 1e-4f, 1.0,
                             2.0, forceopen, 1e-4, mayshutoff);
    p->LoadSedReactDiscParams(srmaxsed, srmaxreact, limitrange, testing, corrlevel, testconfact,
                              mindt, dtmin);
    return *p;
  }
  int Run() { return p->CKXRunSedimentationReact(); }

  // Value of scan f (file order) at radius r, linear on the output grid.
  double At(int f, double r) const {
    double x = (r - men) / (bot - men) * (nout - 1) + 1;
    int i = (int)std::floor(x);
    if (i < 1) return out[f][1];
    if (i >= nout) return out[f][nout];
    double u = x - i;
    return out[f][i] * (1 - u) + out[f][i + 1] * u;
  }
};

// Tests that expect messages: a cleared transcript, boxes acknowledged, no pending interrupt.
class KinetixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
    BKBINTERRUPT = false;
  }
  void TearDown() override {
    plat::headless::defaultBackend().setAutoAcknowledge(false);
    BKBINTERRUPT = false;
  }
  static std::vector<std::string> Messages() {
    std::vector<std::string> m;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox") m.push_back(e.text);
    return m;
  }
};

// An object with its arrays made for n grid points on 6.0–7.2 cm, not run: for the tests of
// single operations (reaction step, equilibrium, matrices).
inline std::unique_ptr<CSedKinetix> KinetixArrays(const SpeciesTable& t, int n) {
  auto p = std::make_unique<CSedKinetix>();
  t.Load(*p);
  p->CKXSetSimParams(2, 0, 6.0, 7.2, 6.0f, 7.2f);
  p->CKXnGridSize = n;
  EXPECT_TRUE(p->CKXAllocateSedReactMolarDist());
  EXPECT_TRUE(p->CKXInitializeIterationVectors());
  p->CKXiSRMinLim = 1;
  p->CKXiSRMaxLim = n;
  return p;
}
