// Apparent molar mass of the reaction boundary of A + B <-> AB from the closed-form effective
// particle theory: the boundary's velocity with the gradient-average diffusion coefficient of
// the limiting component and the co-migrating free excess component.
#include <cmath>
#include <utility>

#include "evaluation/hydrodynamics.h"
#include "models/ept.h"

double MassReact_ABC(double sa, double ma, double sb, double mb, double sAB, double atot,
                     double btot, double K) {
  if (sb < sa) {  // A is the slower component
    std::swap(sa, sb);
    std::swap(ma, mb);
    std::swap(atot, btot);
  }
  const double DA = SvedbergEqS20MtoD20(float(sa), float(ma));
  const double DB = SvedbergEqS20MtoD20(float(sb), float(mb));
  const double DAB = SvedbergEqS20MtoD20(float(sAB), float(ma + mb));
  if (!(atot > 0)) return mb;
  if (!(btot > 0)) return ma;
  if (!(K > 0)) return 0;
  double a, b, ab, vslow, vfast, aslow, afast, bslow, bfast;
  bool pA, pB;
  if (!EPT_ABC(sa, sb, sAB, K, atot, btot, &a, &b, &ab, nullptr, &pA, &pB, &vslow, &vfast,
               &aslow, &afast, &bslow, &bfast))
    return -1;
  // X limiting (all of it in the reaction boundary), Y in excess.
  const double cX = pB ? b : a, cY = pB ? a : b;
  const double DX = pB ? DB : DA, DY = pB ? DA : DB;
  const double cYco = (pB ? afast : bfast) - ab;
  const double DXbar = (DX * cX + DAB * K * cY * cX) / (K * cY * cX + cX);
  const double DYbar = (DY * cYco + DAB * K * cX * cY) / (K * cX * cY + cYco);
  const double D = (cX * DXbar + cYco * DYbar) / (cX + cYco);
  return SvedbergEqS20D20toM(float(vfast), float(D));
}

bool MassReact_ABC_vec(int ntot, bool blogconcs, float* pMreact, double vA, double MA, double vB,
                       double MB, double vAB, float* pAtot, float* pBtot, double K) {
  for (int i = 1; i <= ntot; ++i) {
    const double atot = blogconcs ? std::pow(10.0, double(pAtot[i])) : pAtot[i];
    const double btot = blogconcs ? std::pow(10.0, double(pBtot[i])) : pBtot[i];
    pMreact[i] = float(MassReact_ABC(vA, MA, vB, MB, vAB, atot, btot, K));
  }
  return true;
}
