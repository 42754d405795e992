// General effective particle theory: requests over lists of loading compositions, and the
// boundary-by-boundary pattern of one composition.
#include "models/generalept.h"

#include <cmath>

#include "kit/nrutil.h"
#include "models/eptcache.h"
#include "models/generalmal.h"

namespace {

constexpr double kCoMigrationRelTol = 1e-6;   // relative deviation from the boundary velocity
constexpr double kPatternVelocityTol = 0.001; // S: pattern against loading mixture

// A component of the slowest plateau self-associates when some complex holds it more than
// once and nothing else.
bool SelfAssociates(int u, int ncomps, int nspecs, double** stoich) {
  // The scan starts after the free components, which fill species 1..ncomps. For u = 1, a complex
  // holding 2 of component 1 and 0 of the others returns true; one holding 2 of component 1 and 1
  // of component 2 is passed over, and the search goes on.
  for (int s = ncomps + 1; s <= nspecs; ++s) {
    if (stoich[u][s] <= 1) continue;
    bool alone = true;
    for (int c = 1; c <= ncomps && alone; ++c)
      if (c != u && stoich[c][s] != 0) alone = false;
    if (alone) return true;
  }
  return false;
}

// Each component's constituent velocity in the loading mixture must equal its velocity averaged
// over the boundaries that carry it.
bool PatternConsistent(int ncomps, int nspecs, double** stoich, const double* vel,
                       const double* bvel, double** species, double** comig) {
  // Row ncomps of species is the loading mixture itself, because CalculateBoundaries solves the
  // fastest plateau first, from the loading totals. The weights comig are differences between
  // successive plateaus, so summed over the boundaries they should add up to that same mixture,
  // and the two averages can be compared.
  for (int c = 1; c <= ncomps; ++c) {
    double num = 0, den = 0;
    for (int s = 1; s <= nspecs; ++s) {
      num += stoich[c][s] * species[ncomps][s] * vel[s];
      den += stoich[c][s] * species[ncomps][s];
    }
    // A component with no material gets velocity 0 on this side, which avoids a division by zero.
    const double vload = den > 0 ? num / den : 0;
    num = den = 0;
    for (int i = 1; i <= ncomps; ++i)
      for (int s = 1; s <= nspecs; ++s) {
        num += stoich[c][s] * comig[i][s] * bvel[i];
        den += stoich[c][s] * comig[i][s];
      }
    const double vpattern = den > 0 ? num / den : 0;
    if (std::fabs(vload - vpattern) > kPatternVelocityTol) return false;
  }
  return true;
}

// The components other than the dominant one that the boundary carries must move with it.
bool CoMigrationConsistent(int ncomps, int nspecs, double** stoich, const double* vel,
                           const int* comp, int dom, double vb, const double* D,
                           const double* loadtot) {
  // Here e is the amount of component c carried by the boundary and a / e its velocity. The limit
  // is relative: at vb = 5 S, a component moving at 5.00001 S deviates by 2e-6 and fails. The
  // division by vb needs a boundary already found, since CoupledMigration succeeds only with vb
  // above 0.
  for (int c = 1; c <= ncomps; ++c) {
    if (!comp[c] || c == dom) continue;
    double e = 0, a = 0;
    for (int s = 1; s <= nspecs; ++s) {
      e += D[s] * stoich[c][s];
      a += D[s] * stoich[c][s] * vel[s];
    }
    // Amounts up to a millionth of the loading total are ignored, because the velocity of such a
    // small difference between plateaus would be mostly rounding noise.
    if (loadtot[c] > 0 && e / loadtot[c] > 1e-6 && a > 0 &&
        std::fabs((vb - a / e) / vb) > kCoMigrationRelTol)
      return false;
  }
  return true;
}

}  // namespace

bool CalculateBoundaries(int ncomps, int nspecs, double* load, double* pKas, double* vel,
                         double** stoich, double** ppAmatFull, double* bvel, int* bdom,
                         double** comppat, double** specpat, double** comigpat,
                         double** guess) {
  if (ncomps < 2) return false;
  for (int c = 1; c <= ncomps; ++c)
    if (!(load[c] > 0)) return false;  // an absent component: no boundary pattern defined here

  // From here on failures leave the loop by break or by the ok flag, never by return, so that the
  // frees at the end run.
  double* targets = dvector(1, ncomps);
  double* lowerT = dvector(1, ncomps);
  double* tots = dvector(1, ncomps);
  int* comp = ivector(1, ncomps);
  int* lowercomp = ivector(1, ncomps);
  double** A = dmatrix(1, nspecs, 1, ncomps);
  double** lowerA = dmatrix(1, nspecs, 1, ncomps);
  double* S = dvector(1, nspecs);
  double* D = dvector(1, nspecs);
  for (int c = 1; c <= ncomps; ++c) {
    // The working totals are a copy that shrinks from plateau to plateau, while load stays intact
    // as the reference for CoMigrationConsistent.
    targets[c] = load[c];
    comp[c] = 1;
  }
  for (int s = 1; s <= nspecs; ++s)
    for (int c = 1; c <= ncomps; ++c) A[s][c] = ppAmatFull[s][c];

  bool ok = true;
  // Each successful pass with b >= 2 clears the flag of its dominant component, so one component
  // is left at b = 1. With three components and dominants 2 and then 1, comp goes from 1,1,1 to
  // 1,0,1 to 0,0,1.
  for (int b = ncomps; b >= 1 && ok; --b) {
    double vb = 0;
    int dom = 0;
    if (b >= 2) {
      double* row = guess ? guess[b] : nullptr;
      // The order matters: mass action fills S, CoupledMigration starts from its free
      // concentrations and sets vb, dom and D, and the last check reads those. The totals also
      // serve as the concentration scale of the minimisation. A failure leaves this boundary's
      // outputs and those of the slower ones unwritten.
      ok = GeneralMassActionLaw(ncomps, nspecs, pKas, stoich, S, tots, targets, row, true) &&
           CoupledMigration(A, S, targets, comp, ncomps, nspecs, pKas, vel, stoich, row, &vb,
                            &dom, D, lowercomp, lowerT, lowerA, targets) &&
           CoMigrationConsistent(ncomps, nspecs, stoich, vel, comp, dom, vb, D, load);
      if (!ok) break;
    } else {
      // One component remains, so its velocity follows directly, without a flux minimisation.
      int u = 0;
      for (int c = 1; c <= ncomps; ++c)
        if (comp[c]) u = c;
      if (u != 0 && SelfAssociates(u, ncomps, nspecs, stoich)) {
        ok = GeneralMassActionLaw(ncomps, nspecs, pKas, stoich, S, tots, targets, nullptr, true);
        // The velocity is weighted by the amount of u in each species. Monomer at 1 uM and 4 S
        // with dimer at 0.5 uM and 6 S gives (4 + 6) / (1 + 1) = 5 S.
        double num = 0, den = 0;
        for (int s = 1; s <= nspecs; ++s) {
          num += S[s] * stoich[u][s] * vel[s];
          den += S[s] * stoich[u][s];
        }
        vb = den > 0 ? num / den : vel[u];
      } else if (u != 0) {
        // Without self-association all remaining material is free, so mass action is not needed.
        for (int s = 1; s <= nspecs; ++s) S[s] = 0;
        S[u] = targets[u];
        vb = vel[u];
      } else {
        ok = false;
      }
      // Nothing follows the slowest boundary, so it carries its whole plateau.
      for (int s = 1; s <= nspecs; ++s) D[s] = S[s];
      dom = u;
    }
    bvel[b] = vb;
    bdom[b] = dom;
    // The plateau must be recorded before targets is overwritten with the one behind it.
    for (int c = 1; c <= ncomps; ++c) comppat[b][c] = targets[c];
    for (int s = 1; s <= nspecs; ++s) {
      specpat[b][s] = S[s];
      comigpat[b][s] = D[s];
    }
    if (b >= 2) {
      for (int c = 1; c <= ncomps; ++c) {
        // The total of the component just removed is exactly zero here, and the mass action solver
        // then drops it together with every complex that contains it.
        targets[c] = lowerT[c];
        comp[c] = lowercomp[c];
      }
      for (int s = 1; s <= nspecs; ++s)
        for (int c = 1; c <= ncomps; ++c) A[s][c] = lowerA[s][c];
    }
  }
  if (ok) ok = PatternConsistent(ncomps, nspecs, stoich, vel, bvel, specpat, comigpat);

  free_dvector(D, 1, nspecs);
  free_dvector(S, 1, nspecs);
  free_dmatrix(lowerA, 1, nspecs, 1, ncomps);
  free_dmatrix(A, 1, nspecs, 1, ncomps);
  free_ivector(lowercomp, 1, ncomps);
  free_ivector(comp, 1, ncomps);
  free_dvector(tots, 1, ncomps);
  free_dvector(lowerT, 1, ncomps);
  free_dvector(targets, 1, ncomps);
  return ok;
}

bool CalculateEPTPatternIsotherm(int ncomps, int nspecs, int npoints, double** ppTotConcs,
                                 double* pKas, double* vel, double** stoich, double** bvelIso,
                                 int** bdomIso, float*** compIso, float*** specIso,
                                 float*** comigIso) {
  // Species 1..ncomps are the free components, so fewer species than components cannot be indexed.
  if (ncomps < 2 || nspecs < ncomps || npoints < 1 || !ppTotConcs || !pKas || !vel || !stoich ||
      !bvelIso || !bdomIso || !compIso || !specIso || !comigIso)
    return false;
  if (EPTAlreadyCalculated(ncomps, nspecs, npoints, ppTotConcs, pKas, vel, stoich))
    return EPTRetrieveLastSim(ncomps, nspecs, npoints, ppTotConcs, pKas, vel, stoich, bvelIso,
                              bdomIso, compIso, specIso, comigIso);
  // Asked once, before any point is solved; the answer decides both whether single points may be
  // looked up and how the finished request is stored.
  const bool same = EPTSameSystemAlreadyCalculated(ncomps, nspecs, pKas, vel, stoich);

  double** Afull = dmatrix(1, nspecs, 1, ncomps);
  // Transposed copy, indexed species first, as CalculateBoundaries expects.
  for (int s = 1; s <= nspecs; ++s)
    for (int c = 1; c <= ncomps; ++c) Afull[s][c] = stoich[c][s];
  double* load = dvector(1, ncomps);
  double* bvel = dvector(1, ncomps);
  int* bdom = ivector(1, ncomps);
  double** comp = dmatrix(1, ncomps, 1, ncomps);
  double** specpat = dmatrix(1, ncomps, 1, nspecs);
  double** comig = dmatrix(1, ncomps, 1, nspecs);
  double** guess = dmatrix(1, ncomps, 1, nspecs);

  bool ok = true;
  for (int p = 1; p <= npoints && ok; ++p) {
    for (int c = 1; c <= ncomps; ++c) load[c] = ppTotConcs[p][c];
    // A point that is found is written straight into row p of the outputs, so the solving and
    // copying below are skipped.
    const bool retrieved =
        same && EPTRetrieveLastSimPointInto(load, p, bvelIso, bdomIso, compIso, specIso, comigIso);
    if (!retrieved) {
      for (int i = 1; i <= ncomps; ++i) {
        bvel[i] = 0;
        bdom[i] = 0;
        for (int c = 1; c <= ncomps; ++c) comp[i][c] = 0;
        for (int s = 1; s <= nspecs; ++s) specpat[i][s] = comig[i][s] = 0;
      }
      // The first point has no predecessor, so it gets no starting guess.
      ok = CalculateBoundaries(ncomps, nspecs, load, pKas, vel, stoich, Afull, bvel, bdom, comp,
                               specpat, comig, p > 1 ? guess : nullptr);
      // Rows of earlier points keep their results, but row p and later ones are not filled.
      if (!ok) break;
      for (int i = 1; i <= ncomps; ++i) {
        bvelIso[p][i] = bvel[i];
        bdomIso[p][i] = bdom[i];
        for (int c = 1; c <= ncomps; ++c) compIso[p][i][c] = float(comp[i][c]);
        for (int s = 1; s <= nspecs; ++s) {
          specIso[p][i][s] = float(specpat[i][s]);
          comigIso[p][i][s] = float(comig[i][s]);
        }
      }
    }
    // The guess is read back from the float output for solved and retrieved points alike, so the
    // next point can start from its neighbour either way.
    for (int i = 1; i <= ncomps; ++i)
      for (int s = 1; s <= nspecs; ++s) guess[i][s] = specIso[p][i][s];
  }

  free_dmatrix(guess, 1, ncomps, 1, nspecs);
  free_dmatrix(comig, 1, ncomps, 1, nspecs);
  free_dmatrix(specpat, 1, ncomps, 1, nspecs);
  free_dmatrix(comp, 1, ncomps, 1, ncomps);
  free_ivector(bdom, 1, ncomps);
  free_dvector(bvel, 1, ncomps);
  free_dvector(load, 1, ncomps);
  free_dmatrix(Afull, 1, nspecs, 1, ncomps);

  // Only a request that succeeded at every point is stored: a stored request is always answered
  // as a success.
  if (ok) {
    if (same)
      CheckAndMaybeExpandEPTStore(ncomps, nspecs, npoints, ppTotConcs, pKas, vel, stoich, bvelIso,
                                  bdomIso, compIso, specIso, comigIso);
    else
      EPTSaveLastSim(ncomps, nspecs, npoints, ppTotConcs, pKas, vel, stoich, bvelIso, bdomIso,
                     compIso, specIso, comigIso);
  }
  return ok;
}
