// Scalar, vector and transition-line forms of the closed-form effective particle theory.
#include "models/ept.h"

#include <algorithm>
#include <cmath>

#include "models/ept_core.h"

using eptcore::Kind;
using eptcore::Model;
using eptcore::Point;

namespace {

// Packs the arguments into the common model. Velocities and constants are stored in order of
// complex size, and a slot the kind does not use is passed as 0. ABBC and AABC fill the same
// slots, so only the kind tells whether the second complex holds two B or two A.
Model MakeModel(Kind kind, double vA, double vB, double v1, double v2, double v3, double K,
                double K2, double K3) {
  // The last value is the number of complexes, 1 for ABC; the next two lines raise it to 2 or 3
  // for the larger kinds.
  Model m{kind, vA, vB, {v1, v2, v3}, {K, K2, K3}, 1};
  if (kind == Kind::ABBC || kind == Kind::AABC) m.ncx = 2;
  if (kind == Kind::ABBBC || kind == Kind::AAABC) m.ncx = 3;
  return m;
}

// Common body of the scalar forms: check the model, calculate one point, copy it out.
// Concentrations, critical total and phase flags are optional and skipped when null; the six
// boundary outputs are required.
bool Scalar(const Model& m, const char* fname, double Atot, double Btot, double* afree,
            double* bfree, double* c1, double* c2, double* c3, double* crit, bool* pA, bool* pB,
            double* vslow, double* vfast, double* aslow, double* afast, double* bslow,
            double* bfast) {
  // Rejections here and on the next line happen before any output is written, so the caller's
  // variables stay unchanged.
  if (!eptcore::CheckModel(m, fname)) return false;
  if (!vslow || !vfast || !aslow || !afast || !bslow || !bfast) return false;
  Point p;
  // The critical total is requested for ABC in any case, but for the larger models only if the
  // caller wants it, which spares them its calculation.
  const bool wantcrit = m.kind == Kind::ABC || crit != nullptr;
  const bool ok = eptcore::ComputePoint(m, fname, Atot, Btot, wantcrit, true, &p);
  // The copy does not depend on ok, so after a failed calculation the outputs still receive what
  // the point contains. Only the return value tells the two cases apart.
  if (afree) *afree = p.afree;
  if (bfree) *bfree = p.bfree;
  // The complexes come in order of size. Forms with fewer than three pass null for the rest.
  if (c1) *c1 = p.cx[0];
  if (c2) *c2 = p.cx[1];
  if (c3) *c3 = p.cx[2];
  if (crit) *crit = p.crit;
  if (pA) *pA = p.phaseA;
  if (pB) *pB = p.phaseB;
  *vslow = p.vslow;
  *vfast = p.vfast;
  *aslow = p.aslow;
  *afast = p.afast;
  *bslow = p.bslow;
  *bfast = p.bfast;
  return ok;
}

// Converts a critical total to the scale of the caller's arrays. The floor keeps the logarithm
// finite when the total is 0: 1e-6 becomes -6 and 0 becomes -300, which a float can hold, whereas
// 1e-300 itself could not be stored as one.
float CritOut(double crit, bool blog) {
  return float(blog ? std::log10(std::max(crit, 1e-300)) : crit);
}

// Common body of the vector forms, the same steps as Scalar for a series of points. Arrays are
// used from index 1 to ntot, so they need ntot + 1 elements and element 0 is left alone. With ntot
// of 0 or less nothing is written and the result is true.
bool Vector(const Model& m, const char* fname, int ntot, bool blog, float* pAtot, float* pBtot,
            float* pa, float* pb, float* pc1, float* pc2, float* pc3, float* pcrit, bool* pfA,
            bool* pfB, float* pvslow, float* pvfast, float* paslow, float* pafast,
            float* pbslow, float* pbfast) {
  if (!eptcore::CheckModel(m, fname)) return false;
  if (!pAtot || !pBtot || !pvslow || !pvfast || !paslow || !pafast || !pbslow || !pbfast)
    return false;
  // A failed point clears this flag but does not end the loop, so later points are still
  // calculated. The result does not say which point failed.
  bool allok = true;
  for (int i = 1; i <= ntot; ++i) {
    // Totals are widened to double before use. On the logarithmic scale an entry of -6 means 1e-6
    // M.
    const double atot = blog ? std::pow(10.0, double(pAtot[i])) : pAtot[i];
    const double btot = blog ? std::pow(10.0, double(pBtot[i])) : pBtot[i];
    Point p;
    const bool wantcrit = m.kind == Kind::ABC || pcrit != nullptr;
    // The results below are stored for a failed point too, so its entries are overwritten like the
    // others.
    if (!eptcore::ComputePoint(m, fname, atot, btot, wantcrit, true, &p)) allok = false;
    if (pa) pa[i] = float(p.afree);
    if (pb) pb[i] = float(p.bfree);
    if (pc1) pc1[i] = float(p.cx[0]);
    if (pc2) pc2[i] = float(p.cx[1]);
    if (pc3) pc3[i] = float(p.cx[2]);
    // Only the critical total follows the logarithmic scale of the inputs. Free concentrations,
    // complexes and boundary amounts stay linear even when blog is set.
    if (pcrit) pcrit[i] = CritOut(p.crit, blog);
    if (pfA) pfA[i] = p.phaseA;
    if (pfB) pfB[i] = p.phaseB;
    pvslow[i] = float(p.vslow);
    pvfast[i] = float(p.vfast);
    paslow[i] = float(p.aslow);
    pafast[i] = float(p.afast);
    pbslow[i] = float(p.bslow);
    pbfast[i] = float(p.bfast);
  }
  return allok;
}

// Critical B total for a list of A totals, without calculating the boundary itself, so no B totals
// are needed. Indexing from 1 and the meaning of blog are as in Vector.
bool TransLine(const Model& m, const char* fname, int ntot, float* pAtot, float* pcrit,
               bool blog) {
  if (!eptcore::CheckModel(m, fname)) return false;
  if (!pAtot) return false;
  // With a valid model and A totals present, a null result array means there is nothing to store
  // and counts as success.
  if (!pcrit) return true;
  for (int i = 1; i <= ntot; ++i) {
    // blog applies to both directions: the A total is read as a logarithm here and the critical B
    // total is written as one below.
    const double atot = blog ? std::pow(10.0, double(pAtot[i])) : pAtot[i];
    pcrit[i] = CritOut(eptcore::CriticalBtot(m, atot, true), blog);
  }
  return true;
}

}  // namespace

// ---------------- scalar forms ----------------

bool EPT_ABC(double vA, double vB, double vAB, double K, double Atot, double Btot, double* afree,
             double* bfree, double* abcomplex, double* crit, bool* pA, bool* pB, double* vslow,
             double* vfast, double* aslow, double* afast, double* bslow, double* bfast) {
  // One complex, so its concentration goes to the first slot and the other two are null. The name
  // is handed on to the check and the calculation.
  return Scalar(MakeModel(Kind::ABC, vA, vB, vAB, 0, 0, K, 0, 0), "EPT_ABC", Atot, Btot, afree,
                bfree, abcomplex, nullptr, nullptr, crit, pA, pB, vslow, vfast, aslow, afast,
                bslow, bfast);
}

// K2seq belongs to the step from AB to ABB. It is passed on as a stepwise constant and not
// multiplied by K here.
bool EPT_ABBC(double vA, double vB, double vAB, double vABB, double K, double K2seq, double Atot,
              double Btot, double* afree, double* bfree, double* abcomplex, double* abbcomplex,
              double* crit, bool* pA, bool* pB, double* vslow, double* vfast, double* aslow,
              double* afast, double* bslow, double* bfast) {
  return Scalar(MakeModel(Kind::ABBC, vA, vB, vAB, vABB, 0, K, K2seq, 0), "EPT_ABBC", Atot,
                Btot, afree, bfree, abcomplex, abbcomplex, nullptr, crit, pA, pB, vslow, vfast,
                aslow, afast, bslow, bfast);
}

// Differs from the ABBC form only in the kind; vAAB and aabcomplex take the second slots, where
// the other form has vABB and abbcomplex.
bool EPT_AABC(double vA, double vB, double vAB, double vAAB, double K, double K2seq, double Atot,
              double Btot, double* afree, double* bfree, double* abcomplex, double* aabcomplex,
              double* crit, bool* pA, bool* pB, double* vslow, double* vfast, double* aslow,
              double* afast, double* bslow, double* bfast) {
  return Scalar(MakeModel(Kind::AABC, vA, vB, vAB, vAAB, 0, K, K2seq, 0), "EPT_AABC", Atot,
                Btot, afree, bfree, abcomplex, aabcomplex, nullptr, crit, pA, pB, vslow, vfast,
                aslow, afast, bslow, bfast);
}

// Uses the three slots for AB, ABB and ABBB. Velocities, constants and outputs must keep this same
// order, since they are matched by position only.
bool EPT_ABBBC(double vA, double vB, double vAB, double vABB, double vABBB, double K,
               double K2seq, double K3seq, double Atot, double Btot, double* afree, double* bfree,
               double* abcomplex, double* abbcomplex, double* abbbcomplex, double* crit,
               bool* pA, bool* pB, double* vslow, double* vfast, double* aslow, double* afast,
               double* bslow, double* bfast) {
  return Scalar(MakeModel(Kind::ABBBC, vA, vB, vAB, vABB, vABBB, K, K2seq, K3seq), "EPT_ABBBC",
                Atot, Btot, afree, bfree, abcomplex, abbcomplex, abbbcomplex, crit, pA, pB,
                vslow, vfast, aslow, afast, bslow, bfast);
}

// Mirror of the ABBBC form, with the three slots holding AB, AAB and AAAB.
bool EPT_AAABC(double vA, double vB, double vAB, double vAAB, double vAAAB, double K,
               double K2seq, double K3seq, double Atot, double Btot, double* afree, double* bfree,
               double* abcomplex, double* aabcomplex, double* aaabcomplex, double* crit,
               bool* pA, bool* pB, double* vslow, double* vfast, double* aslow, double* afast,
               double* bslow, double* bfast) {
  return Scalar(MakeModel(Kind::AAABC, vA, vB, vAB, vAAB, vAAAB, K, K2seq, K3seq), "EPT_AAABC",
                Atot, Btot, afree, bfree, abcomplex, aabcomplex, aaabcomplex, crit, pA, pB,
                vslow, vfast, aslow, afast, bslow, bfast);
}

// ---------------- vector forms ----------------

bool EPT_ABC_vec(int ntot, bool blog, double vA, double vB, double vAB, double K, float* pAtot,
                 float* pBtot, float* pa, float* pb, float* pab, float* pcrit, bool* pfA,
                 bool* pfB, float* pvslow, float* pvfast, float* paslow, float* pafast,
                 float* pbslow, float* pbfast) {
  // The model is built once for the whole series; only the totals change from point to point.
  return Vector(MakeModel(Kind::ABC, vA, vB, vAB, 0, 0, K, 0, 0), "EPT_ABC_vec", ntot, blog,
                pAtot, pBtot, pa, pb, pab, nullptr, nullptr, pcrit, pfA, pfB, pvslow, pvfast,
                paslow, pafast, pbslow, pbfast);
}

bool EPT_ABBC_vec(int ntot, bool blog, double vA, double vB, double vAB, double vABB, double K,
                  double K2seq, float* pAtot, float* pBtot, float* pa, float* pb, float* pab,
                  float* pabb, float* pcrit, bool* pfA, bool* pfB, float* pvslow, float* pvfast,
                  float* paslow, float* pafast, float* pbslow, float* pbfast) {
  // pabb is the second complex array, and the null after it stands for the missing third.
  return Vector(MakeModel(Kind::ABBC, vA, vB, vAB, vABB, 0, K, K2seq, 0), "EPT_ABBC_vec", ntot,
                blog, pAtot, pBtot, pa, pb, pab, pabb, nullptr, pcrit, pfA, pfB, pvslow, pvfast,
                paslow, pafast, pbslow, pbfast);
}

bool EPT_AABC_vec(int ntot, bool blog, double vA, double vB, double vAB, double vAAB, double K,
                  double K2seq, float* pAtot, float* pBtot, float* pa, float* pb, float* pab,
                  float* paab, float* pcrit, bool* pfA, bool* pfB, float* pvslow, float* pvfast,
                  float* paslow, float* pafast, float* pbslow, float* pbfast) {
  // Same positions as the ABBC series, with paab in second place.
  return Vector(MakeModel(Kind::AABC, vA, vB, vAB, vAAB, 0, K, K2seq, 0), "EPT_AABC_vec", ntot,
                blog, pAtot, pBtot, pa, pb, pab, paab, nullptr, pcrit, pfA, pfB, pvslow, pvfast,
                paslow, pafast, pbslow, pbfast);
}

bool EPT_ABBBC_vec(int ntot, bool blog, double vA, double vB, double vAB, double vABB,
                   double vABBB, double K, double K2seq, double K3seq, float* pAtot,
                   float* pBtot, float* pa, float* pb, float* pab, float* pabb, float* pabbb,
                   float* pcrit, bool* pfA, bool* pfB, float* pvslow, float* pvfast,
                   float* paslow, float* pafast, float* pbslow, float* pbfast) {
  // The three complex arrays are matched to the velocities and constants by order.
  return Vector(MakeModel(Kind::ABBBC, vA, vB, vAB, vABB, vABBB, K, K2seq, K3seq),
                "EPT_ABBBC_vec", ntot, blog, pAtot, pBtot, pa, pb, pab, pabb, pabbb, pcrit, pfA,
                pfB, pvslow, pvfast, paslow, pafast, pbslow, pbfast);
}

bool EPT_AAABC_vec(int ntot, bool blog, double vA, double vB, double vAB, double vAAB,
                   double vAAAB, double K, double K2seq, double K3seq, float* pAtot,
                   float* pBtot, float* pa, float* pb, float* pab, float* paab, float* paaab,
                   float* pcrit, bool* pfA, bool* pfB, float* pvslow, float* pvfast,
                   float* paslow, float* pafast, float* pbslow, float* pbfast) {
  // The kind alone makes the second and third slots mean AAB and AAAB instead of ABB and ABBB.
  return Vector(MakeModel(Kind::AAABC, vA, vB, vAB, vAAB, vAAAB, K, K2seq, K3seq),
                "EPT_AAABC_vec", ntot, blog, pAtot, pBtot, pa, pb, pab, paab, paaab, pcrit, pfA,
                pfB, pvslow, pvfast, paslow, pafast, pbslow, pbfast);
}

// ---------------- transition-line forms ----------------

bool EPT_ABC_transline(int ntot, double vA, double vB, double vAB, double K, float* pAtot,
                       float* pcrit, bool blog) {
  // Builds the same model as the other ABC forms, so the line belongs to the same parameters.
  return TransLine(MakeModel(Kind::ABC, vA, vB, vAB, 0, 0, K, 0, 0), "EPT_ABC_transline", ntot,
                   pAtot, pcrit, blog);
}

bool EPT_ABBC_transline(int ntot, double vA, double vB, double vAB, double vABB, double K,
                        double K2seq, float* pAtot, float* pcrit, bool blog) {
  // The stepwise constants are handed over as in the scalar form, so one parameter set serves
  // both.
  return TransLine(MakeModel(Kind::ABBC, vA, vB, vAB, vABB, 0, K, K2seq, 0),
                   "EPT_ABBC_transline", ntot, pAtot, pcrit, blog);
}

bool EPT_AABC_transline(int ntot, double vA, double vB, double vAB, double vAAB, double K,
                        double K2seq, float* pAtot, float* pcrit, bool blog) {
  return TransLine(MakeModel(Kind::AABC, vA, vB, vAB, vAAB, 0, K, K2seq, 0),
                   "EPT_AABC_transline", ntot, pAtot, pcrit, blog);
}

bool EPT_ABBBC_transline(int ntot, double vA, double vB, double vAB, double vABB, double vABBB,
                         double K, double K2seq, double K3seq, float* pAtot, float* pcrit,
                         bool blog) {
  // The velocities of the three complexes are passed in the order AB, ABB, ABBB, paired with K,
  // K2seq and K3seq.
  return TransLine(MakeModel(Kind::ABBBC, vA, vB, vAB, vABB, vABBB, K, K2seq, K3seq),
                   "EPT_ABBBC_transline", ntot, pAtot, pcrit, blog);
}

bool EPT_AAABC_transline(int ntot, double vA, double vB, double vAB, double vAAB, double vAAAB,
                         double K, double K2seq, double K3seq, float* pAtot, float* pcrit,
                         bool blog) {
  // Here the second and third pairs belong to AAB and AAAB.
  return TransLine(MakeModel(Kind::AAABC, vA, vB, vAB, vAAB, vAAAB, K, K2seq, K3seq),
                   "EPT_AAABC_transline", ntot, pAtot, pcrit, blog);
}
