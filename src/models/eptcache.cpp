/*
 * Keeps the inputs and results of the last saved calculation in flat vectors and copies them back
 * into the callers' 1-based arrays when a request repeats. Saving, lookup and retrieval all go
 * through the store chosen by bEPTCheckPretty at the moment of the call, so the selector must have
 * the same value when saving and when reading back. The retrieval functions do not compare the
 * system themselves; the matching check has to come first.
 */
#include "models/eptcache.h"

#include <cstddef>

bool bEPTCheckPretty = false;
bool bEPTRetrievePoint = false;

EPTResultStore EPTSTORE;
EPTResultStore PrettyEPTSTORE;

namespace {

EPTResultStore& Selected() { return bEPTCheckPretty ? PrettyEPTSTORE : EPTSTORE; }

// Assigning a fresh object resets the counts to 0, which marks the store as empty, and drops the
// old vectors' contents along with them.
void Release(EPTResultStore& st) { st = EPTResultStore(); }

bool SameSystem(const EPTResultStore& st, int ncomps, int nspecs, const double* pKas,
                const double* pSpecVelocities, double** ppStoichMat) {
  // The counts are tested first because they bound the indexing below; an empty store never
  // matches.
  if (st.npoints <= 0 || st.ncomps != ncomps || st.nspecs != nspecs) return false;
  for (int s = 1; s <= nspecs; ++s) {
    if (st.pKas[s - 1] != pKas[s]) return false;
    if (st.pSpecVelocities[s - 1] != pSpecVelocities[s]) return false;
  }
  for (int c = 1; c <= ncomps; ++c)
    for (int s = 1; s <= nspecs; ++s)
      if (st.ppStoichMat[(c - 1) * nspecs + (s - 1)] != ppStoichMat[c][s]) return false;
  return true;
}

// Copies stored point `from` (0-based) into row `slot` of the caller's result arrays.
void CopyPointOut(const EPTResultStore& st, int from, int slot, double** bvel, int** bdom,
                  float*** comp, float*** specpat, float*** comig) {
  const int nc = st.ncomps, ns = st.nspecs;
  for (int i = 1; i <= nc; ++i) {
    bvel[slot][i] = st.ppEPTBoundaryVelocitiesIso[from * nc + (i - 1)];
    bdom[slot][i] = st.ppEPTBoundaryDominantsIso[from * nc + (i - 1)];
    for (int c = 1; c <= nc; ++c)
      comp[slot][i][c] = st.pppEPTComponentPatternIso[(from * nc + (i - 1)) * nc + (c - 1)];
    for (int s = 1; s <= ns; ++s) {
      // Point, boundary and species flattened in that order. For from = 1, nc = 2, ns = 3, i = 2,
      // s = 1 this gives (1 * 2 + 1) * 3 + 0 = 9.
      const std::size_t k = (std::size_t(from) * nc + (i - 1)) * ns + (s - 1);
      specpat[slot][i][s] = st.pppEPTSpeciesPatternIso[k];
      comig[slot][i][s] = st.pppEPTCoMigratingSpeciesPatternIsotherm[k];
    }
  }
}

}  // namespace

bool EPTAlreadyCalculated(int ncomps, int nspecs, int npoints, double** ppTotConcs, double* pKas,
                          double* pSpecVelocities, double** ppStoichMat) {
  const EPTResultStore& st = Selected();
  // The number of points must be equal and the totals must agree in the same order; a larger store
  // that merely contains the request is not a match.
  if (st.npoints != npoints) return false;
  if (!SameSystem(st, ncomps, nspecs, pKas, pSpecVelocities, ppStoichMat)) return false;
  for (int p = 1; p <= npoints; ++p)
    for (int c = 1; c <= ncomps; ++c)
      if (st.ppTotConcs[(p - 1) * ncomps + (c - 1)] != ppTotConcs[p][c]) return false;
  return true;
}

bool EPTSameSystemAlreadyCalculated(int ncomps, int nspecs, double* pKas, double* pSpecVelocities,
                                    double** ppStoichMat) {
  return SameSystem(Selected(), ncomps, nspecs, pKas, pSpecVelocities, ppStoichMat);
}

// Copies the first npoints stored points, so the store may hold more than requested. Just the
// counts are tested: the unnamed inputs are ignored, and EPTAlreadyCalculated is the check that
// compares them.
bool EPTRetrieveLastSim(int ncomps, int nspecs, int npoints, double**, double*, double*, double**,
                        double** bvel, int** bdom, float*** comp, float*** specpat, float*** comig) {
  const EPTResultStore& st = Selected();
  if (st.ncomps != ncomps || st.nspecs != nspecs || st.npoints < npoints) return false;
  for (int p = 1; p <= npoints; ++p) CopyPointOut(st, p - 1, p, bvel, bdom, comp, specpat, comig);
  return true;
}

bool EPTRetrieveLastSimPointInto(double* pFindTotConcs, int putintoslot, double** bvel,
                                 int** bdom, float*** comp, float*** specpat, float*** comig) {
  // Cleared first so that a miss cannot leave the outcome of an earlier hit behind.
  bEPTRetrievePoint = false;
  const EPTResultStore& st = Selected();
  const int nc = st.ncomps;
  for (int p = 0; p < st.npoints; ++p) {
    bool same = true;
    // Compares totals alone, so the system must already be known to match. If a composition is
    // stored twice, the first one is used.
    for (int c = 1; c <= nc && same; ++c)
      same = st.ppTotConcs[p * nc + (c - 1)] == pFindTotConcs[c];
    if (!same) continue;
    CopyPointOut(st, p, putintoslot, bvel, bdom, comp, specpat, comig);
    bEPTRetrievePoint = true;
    return true;
  }
  return false;
}

void EPTSaveLastSim(int ncomps, int nspecs, int npoints, double** ppTotConcs, double* pKas,
                    double* pSpecVelocities, double** ppStoichMat, double** bvel, int** bdom,
                    float*** comp, float*** specpat, float*** comig) {
  EPTResultStore& st = Selected();
  // The inserts below append, so old rows must go first. Non-positive counts then leave the store
  // empty.
  Release(st);
  if (ncomps <= 0 || nspecs <= 0 || npoints <= 0) return;
  st.ncomps = ncomps;
  st.nspecs = nspecs;
  st.npoints = npoints;
  st.pKas.assign(pKas + 1, pKas + 1 + nspecs);
  st.pSpecVelocities.assign(pSpecVelocities + 1, pSpecVelocities + 1 + nspecs);
  for (int c = 1; c <= ncomps; ++c)
    st.ppStoichMat.insert(st.ppStoichMat.end(), ppStoichMat[c] + 1, ppStoichMat[c] + 1 + nspecs);
  // The nesting of point, then boundary, produces the layout that CopyPointOut indexes.
  for (int p = 1; p <= npoints; ++p) {
    st.ppTotConcs.insert(st.ppTotConcs.end(), ppTotConcs[p] + 1, ppTotConcs[p] + 1 + ncomps);
    st.ppEPTBoundaryVelocitiesIso.insert(st.ppEPTBoundaryVelocitiesIso.end(), bvel[p] + 1,
                                         bvel[p] + 1 + ncomps);
    st.ppEPTBoundaryDominantsIso.insert(st.ppEPTBoundaryDominantsIso.end(), bdom[p] + 1,
                                        bdom[p] + 1 + ncomps);
    for (int i = 1; i <= ncomps; ++i) {
      auto& cp = st.pppEPTComponentPatternIso;
      cp.insert(cp.end(), comp[p][i] + 1, comp[p][i] + 1 + ncomps);
      auto& sp = st.pppEPTSpeciesPatternIso;
      sp.insert(sp.end(), specpat[p][i] + 1, specpat[p][i] + 1 + nspecs);
      auto& cm = st.pppEPTCoMigratingSpeciesPatternIsotherm;
      cm.insert(cm.end(), comig[p][i] + 1, comig[p][i] + 1 + nspecs);
    }
  }
}

void CheckAndMaybeExpandEPTStore(int ncomps, int nspecs, int npoints, double** ppTotConcs,
                                 double* pKas, double* pSpecVelocities, double** ppStoichMat,
                                 double** bvel, int** bdom, float*** comp, float*** specpat,
                                 float*** comig) {
  // A larger request replaces the whole store rather than being merged into it; one of equal or
  // smaller size leaves it untouched.
  if (npoints > Selected().npoints)
    EPTSaveLastSim(ncomps, nspecs, npoints, ppTotConcs, pKas, pSpecVelocities, ppStoichMat, bvel,
                   bdom, comp, specpat, comig);
}

// The release functions name their store directly and do not depend on bEPTCheckPretty.
void EPTReleaseStore() { Release(EPTSTORE); }
void PrettyEPTReleaseStore() { Release(PrettyEPTSTORE); }
