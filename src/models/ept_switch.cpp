// Wrappers that order the two components by velocity before calling the closed-form family:
// when the caller's B is slower than its A, the roles are exchanged in every A/B argument and
// output, while complex velocities, constants and complex outputs keep their places.
#include "models/ept.h"

// Orders two components by velocity before handing the calculation to a closed-form function that
// expects A not to be faster than B; CheckModel rejects vA > vB as a wrong order. Each wrapper
// compares vB with vA, reports the outcome through bSwitchAB, and either passes its arguments
// straight through or exchanges the A and B ones. Output pointers are exchanged along with the
// inputs, so results land directly in the caller's own A and B variables and nothing is swapped
// back afterwards. The wrappers keep no state and return the callee's result unchanged.
bool EPT_ABC(bool* bSwitchAB, double vA, double vB, double vAB, double K, double Atot,
             double Btot, double* afree, double* bfree, double* abcomplex, double* crit,
             bool* pA, bool* pB, double* vslow, double* vfast, double* aslow, double* afast,
             double* bslow, double* bfast) {
  // The comparison is strict, so equal velocities keep the caller's order. With vA = 5 and vB = 3
  // the roles are exchanged and the callee sees 3 and 5.
  const bool sw = vB < vA;
  // The flag is optional, and it is written before the calculation, so it is valid even when the
  // call below returns false.
  if (bSwitchAB) *bSwitchAB = sw;
  if (!sw)
    return EPT_ABC(vA, vB, vAB, K, Atot, Btot, afree, bfree, abcomplex, crit, pA, pB, vslow,
                   vfast, aslow, afast, bslow, bfast);
  // The phase flags and the slow/fast amount pairs must trade places together with the totals.
  // vslow and vfast describe boundaries, not components, and stay put. crit has one slot and is
  // not converted: after an exchange it is expressed in the callee's roles, where B is the
  // caller's A.
  return EPT_ABC(vB, vA, vAB, K, Btot, Atot, bfree, afree, abcomplex, crit, pB, pA, vslow, vfast,
                 bslow, bfast, aslow, afast);
}

// The caller's B is the component with up to two copies in a complex. That stays true after an
// exchange, which is why the two branches call different models instead of one model with swapped
// arguments.
bool EPT_ABC2Site(bool* bSwitchAB, double vA, double vB, double vAB, double vABB, double K,
                  double K2seq, double Atot, double Btot, double* afree, double* bfree,
                  double* abcomplex, double* abbcomplex, double* crit, bool* pA, bool* pB,
                  double* vslow, double* vfast, double* aslow, double* afast, double* bslow,
                  double* bfast) {
  const bool sw = vB < vA;
  if (bSwitchAB) *bSwitchAB = sw;
  if (!sw)
    return EPT_ABBC(vA, vB, vAB, vABB, K, K2seq, Atot, Btot, afree, bfree, abcomplex, abbcomplex,
                    crit, pA, pB, vslow, vfast, aslow, afast, bslow, bfast);
  // Here the callee's A is the caller's B, and AABC puts the multiple copies on its A. The complex
  // with two copies of the caller's B is therefore still the second one, so vABB, K2seq and
  // abbcomplex need no reordering.
  return EPT_AABC(vB, vA, vAB, vABB, K, K2seq, Btot, Atot, bfree, afree, abcomplex, abbcomplex,
                  crit, pB, pA, vslow, vfast, bslow, bfast, aslow, afast);
}

bool EPT_ABTrimer(bool* bSwitchAB, double vA, double vB, double vAB, double vABB, double vABBB,
                  double K, double K2seq, double K3seq, double Atot, double Btot, double* afree,
                  double* bfree, double* abcomplex, double* abbcomplex, double* abbbcomplex,
                  double* crit, bool* pA, bool* pB, double* vslow, double* vfast, double* aslow,
                  double* afast, double* bslow, double* bfast) {
  const bool sw = vB < vA;
  if (bSwitchAB) *bSwitchAB = sw;
  if (!sw)
    return EPT_ABBBC(vA, vB, vAB, vABB, vABBB, K, K2seq, K3seq, Atot, Btot, afree, bfree,
                     abcomplex, abbcomplex, abbbcomplex, crit, pA, pB, vslow, vfast, aslow,
                     afast, bslow, bfast);
  // The same change of model as for two sites: AAABC carries up to three copies on its A, which
  // receives the caller's B.
  return EPT_AAABC(vB, vA, vAB, vABB, vABBB, K, K2seq, K3seq, Btot, Atot, bfree, afree,
                   abcomplex, abbcomplex, abbbcomplex, crit, pB, pA, vslow, vfast, bslow, bfast,
                   aslow, afast);
}

// One ordering decision covers the whole batch, because the velocities are shared by all ntot
// compositions. Arrays are exchanged by pointer, without moving any elements.
bool EPT_ABC_vec(bool* bSwitchAB, int ntot, bool blog, double vA, double vB, double vAB,
                 double K, float* pAtot, float* pBtot, float* pa, float* pb, float* pab,
                 float* pcrit, bool* pfA, bool* pfB, float* pvslow, float* pvfast, float* paslow,
                 float* pafast, float* pbslow, float* pbfast) {
  const bool sw = vB < vA;
  if (bSwitchAB) *bSwitchAB = sw;
  if (!sw)
    return EPT_ABC_vec(ntot, blog, vA, vB, vAB, K, pAtot, pBtot, pa, pb, pab, pcrit, pfA, pfB,
                       pvslow, pvfast, paslow, pafast, pbslow, pbfast);
  return EPT_ABC_vec(ntot, blog, vB, vA, vAB, K, pBtot, pAtot, pb, pa, pab, pcrit, pfB, pfA,
                     pvslow, pvfast, pbslow, pbfast, paslow, pafast);
}

bool EPT_ABC2Site_vec(bool* bSwitchAB, int ntot, bool blog, double vA, double vB, double vAB,
                      double vABB, double K, double K2seq, float* pAtot, float* pBtot,
                      float* pa, float* pb, float* pab, float* pabb, float* pcrit, bool* pfA,
                      bool* pfB, float* pvslow, float* pvfast, float* paslow, float* pafast,
                      float* pbslow, float* pbfast) {
  const bool sw = vB < vA;
  if (bSwitchAB) *bSwitchAB = sw;
  if (!sw)
    return EPT_ABBC_vec(ntot, blog, vA, vB, vAB, vABB, K, K2seq, pAtot, pBtot, pa, pb, pab, pabb,
                        pcrit, pfA, pfB, pvslow, pvfast, paslow, pafast, pbslow, pbfast);
  // pBtot takes the place of the callee's A totals, and pb, pfB, pbslow and pbfast follow it;
  // exchanging just some of them would mix the two components' results.
  return EPT_AABC_vec(ntot, blog, vB, vA, vAB, vABB, K, K2seq, pBtot, pAtot, pb, pa, pab, pabb,
                      pcrit, pfB, pfA, pvslow, pvfast, pbslow, pbfast, paslow, pafast);
}

bool EPT_ABTrimer_vec(bool* bSwitchAB, int ntot, bool blog, double vA, double vB, double vAB,
                      double vABB, double vABBB, double K, double K2seq, double K3seq,
                      float* pAtot, float* pBtot, float* pa, float* pb, float* pab, float* pabb,
                      float* pabbb, float* pcrit, bool* pfA, bool* pfB, float* pvslow,
                      float* pvfast, float* paslow, float* pafast, float* pbslow,
                      float* pbfast) {
  const bool sw = vB < vA;
  if (bSwitchAB) *bSwitchAB = sw;
  if (!sw)
    return EPT_ABBBC_vec(ntot, blog, vA, vB, vAB, vABB, vABBB, K, K2seq, K3seq, pAtot, pBtot, pa,
                         pb, pab, pabb, pabbb, pcrit, pfA, pfB, pvslow, pvfast, paslow, pafast,
                         pbslow, pbfast);
  return EPT_AAABC_vec(ntot, blog, vB, vA, vAB, vABB, vABBB, K, K2seq, K3seq, pBtot, pAtot, pb,
                       pa, pab, pabb, pabbb, pcrit, pfB, pfA, pvslow, pvfast, pbslow, pbfast,
                       paslow, pafast);
}

// Both arrays are component axes here: pAtot belongs to the caller's A and pcrit to its B, in
// either branch. bSwitchAB therefore tells the caller which of the two stands in the callee's
// critical-total position.
bool EPT_ABC_transline(bool* bSwitchAB, int ntot, double vA, double vB, double vAB, double K,
                       float* pAtot, float* pcrit, bool blog) {
  const bool sw = vB < vA;
  if (bSwitchAB) *bSwitchAB = sw;
  if (!sw) return EPT_ABC_transline(ntot, vA, vB, vAB, K, pAtot, pcrit, blog);
  // After an exchange pcrit stands in the callee's A-total position and pAtot in its
  // critical-total position.
  return EPT_ABC_transline(ntot, vB, vA, vAB, K, pcrit, pAtot, blog);
}

bool EPT_ABC2Site_transline(bool* bSwitchAB, int ntot, double vA, double vB, double vAB,
                            double vABB, double K, double K2seq, float* pAtot, float* pcrit,
                            bool blog) {
  const bool sw = vB < vA;
  if (bSwitchAB) *bSwitchAB = sw;
  if (!sw) return EPT_ABBC_transline(ntot, vA, vB, vAB, vABB, K, K2seq, pAtot, pcrit, blog);
  return EPT_AABC_transline(ntot, vB, vA, vAB, vABB, K, K2seq, pcrit, pAtot, blog);
}

bool EPT_ABTrimer_transline(bool* bSwitchAB, int ntot, double vA, double vB, double vAB,
                            double vABB, double vABBB, double K, double K2seq, double K3seq,
                            float* pAtot, float* pcrit, bool blog) {
  const bool sw = vB < vA;
  if (bSwitchAB) *bSwitchAB = sw;
  if (!sw)
    return EPT_ABBBC_transline(ntot, vA, vB, vAB, vABB, vABBB, K, K2seq, K3seq, pAtot, pcrit,
                               blog);
  // The velocities and the two arrays are exchanged, while the three constants keep their
  // sequential order.
  return EPT_AAABC_transline(ntot, vB, vA, vAB, vABB, vABBB, K, K2seq, K3seq, pcrit, pAtot, blog);
}
