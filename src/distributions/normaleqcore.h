// One accumulation of normal equations for both families of distribution analyses of an
// experiment: the hybrid model's arrays and the global distributions' arrays. A family names
// the arrays one build reads and writes; the centring by the noise averages is formed on the
// fly, so the data and the bases are never written.
#pragma once

#include <vector>

class CExperiment;

// Which centring a build uses and which windows it sums over.
enum class NEKind { Plain, Baseline, TI, RI, TIRI, PBTI, PBRICentred, PBTICentred };

struct NormalEqFamily {
  int n = 0;                          // species
  float*** basis = nullptr;           // [k][f][i] species signals on the common grid
  double** scanAvg = nullptr;         // [k][f]
  double** radAvg = nullptr;          // [k][i]
  double* scanRadAvg = nullptr;       // [k]
  double* dataScanAvg = nullptr;      // [f]
  double* dataRadAvg = nullptr;       // [i]
  double* dataScanRadAvg = nullptr;   // scalar
  double* ntot = nullptr;             // scalar: points of the build
  double** matrix = nullptr;          // [p][q]
  double* rhs = nullptr;              // [p]
  double* sumSquare = nullptr;        // scalar
  double weight = 1.0;                // applied to matrix, rhs and sum of squares
  bool keepCentring = false;          // keep the centred species for updates (hybrid arrays)
};

NormalEqFamily HybridNormalEqFamily(CExperiment& e);
NormalEqFamily GlobalNormalEqFamily(CExperiment& e);

// Builds matrix, rhs and (full builds) the sum of squares. flags null: every species, the
// data averages and the point count anew; else only the rows and columns of the flagged
// species, with the data's averages kept. An update whose variant, windows or arrays differ
// from the last build's becomes a full build. False when a key press stopped it (the
// equations are then incomplete).
bool BuildNormalEqFamily(CExperiment& e, const NormalEqFamily& fam, NEKind kind, const int* flags);

// The key poll of the products of a build: the keyboard is read whenever KeyPollWork
// (kit/linsolve.h) multiply-adds were done since the last read, so a key ends a build of
// thousands of species within a fraction of a second. NormalEqProductWork counts the
// multiply-adds done (tests measure in them).
extern double NormalEqProductWork;

// Drops the centred species kept for the experiment's updates (its arrays are released).
void ForgetKeptCentring(const CExperiment& e);

// The fitted scans ppAFit and the noise terms from the amounts c[1..n] and the averages of the
// last build. kind selects the noise model; with noiseKnown the TI and RI terms are taken as
// they stand (the partial-boundary iteration computed them).
void FitFromNormalEqFamily(CExperiment& e, const NormalEqFamily& fam, NEKind kind, const double* c,
                           bool noiseKnown);

// The right-hand side and the data's sum of squares of a family for new data, the species and
// their averages kept from the last full build (only the data's averages are made again, before
// any thread starts): unknown p is computed by worker thread p mod N + 1 of N = nthreads, the
// sum of squares by the owner of unknown 1; nothing else shared is written. When given, owner[p]
// receives the thread that computed p.
void RightHandSideForNewData(CExperiment& e, const NormalEqFamily& fam, NEKind kind, int nthreads,
                             std::vector<int>* owner = nullptr);
