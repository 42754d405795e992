/*
 * Formats the model's constants, free energies and display parameters as text. Both entry points
 * refresh the derived constants before reading them, since those would otherwise reflect earlier
 * parameters. Whether the addition step can be separated from the first step decides how its
 * constant is labelled.
 */
#include "models/isodesmictext.h"

#include <cmath>

#include "evaluation/standardconditions.h"
#include "models/isodesmic.h"
#include "parameters/globalparams.h"
#include "platform/sys/clocale.h"

namespace {

// m = 1 or m = n: the addition constant is expressed by its ratio to the first step.
bool AdditionIsIsodesmic() { return IsodeAddN == 1 || IsodeAddN == IsodeFirstStepN; }

}  // namespace

void IsodesAppendThermoText(std::string& text, double T) {
  IsodeSetBindingConstants();
  const int n = IsodeFirstStepN, m = IsodeAddN;
  const double RT = T * _GASCONSTANT_KCALMOL_;  // kcal/mol
  const double ln10 = std::log(10.0);
  // The product ln10·log10(K) is ln K, so this is −RT·ln K: K = 1e6 at 293 K gives about −8.0
  // kcal/mol.
  double dG1 = -RT * ln10 * std::log10(tmpIsoKA1);
  // For m = n above 1, the addition constant is in M^-m, so the per-bond value 1/Kd is used to
  // match the printed Kiso. Other increments need tmpIsoKA2, because tmpIsoKD2 is 0 when m is
  // neither 1 nor n.
  double dGiso = (m == n && m != 1) ? -RT * ln10 * std::log10(1.0 / tmpIsoKD2)
                                    : -RT * ln10 * std::log10(tmpIsoKA2);
  plat::CAppendF(text, "step 1: 1 - %d oligomerization, then isodesmic addition of %d\n", n, m);
  plat::CAppendF(text, "first step Ka1%d = %.3e M^-%d, (Kd1%d = %.3e M)\t deltaG1%d = %.3f kcal/Mol\n",
                 n, tmpIsoKA1, n - 1, n, tmpIsoKD1, n, dG1);
  // This test also keeps the reciprocal of tmpIsoKD2 from being taken when it is 0.
  if (AdditionIsIsodesmic())
    plat::CAppendF(text, "isodesmic: Kiso = %.3e M^-1 (Kdiso = %.3e M),\t deltaGiso = %.3f kcal/Mol\n",
                   1.0 / tmpIsoKD2, tmpIsoKD2, dGiso);
  else
    plat::CAppendF(text,
                   "isodesmic constants indistinguishable from oligomer formation 1-%d: total K1%d*Kiso "
                   "= %.3e M^-1,\t deltaG1%d + deltaGiso = %.3f kcal/Mol\n",
                   m, m, tmpIsoKA2, m, dGiso);
}

void IsodesDisplayTexts(std::string& str1, std::string& str2, bool withSedimentationVelocity) {
  IsodeSetBindingConstants();
  const int n = IsodeFirstStepN, m = IsodeAddN;
  // Only the label depends on m; the number printed beside it is logIsodeKStep2 either way.
  const char* label = AdditionIsIsodesmic() ? "log10(Kdiso/Kd1n)" : "log10(Ki*K1m)";
  str1.clear();
  if (bWithEqNonIdeality)
    plat::CAppendF(str1, "n = %d, log10(Ka1n) = %.3f, iso increment m = %d, %s = %.3f, B [ml/g] = %.2f",
                   n, logIsodeKStep1, m, label, logIsodeKStep2, EqSecondVirialB);
  else if (bNonidealSelfAssoc)
    plat::CAppendF(str1,
                   "n = %d, log10(Ka1n) = %.3f, iso increment m = %d, %s = %.3f, log10(ks) = %.3f "
                   "[Kd1n = %.3f uM, Kdiso = %.3f uM]",
                   n, logIsodeKStep1, m, label, logIsodeKStep2, logkcdepsmgml, 1e6 * tmpIsoKD1,
                   1e6 * tmpIsoKD2);
  else
    plat::CAppendF(str1,
                   "n = %d, log10(Ka1n) = %.3f, iso increment m = %d, %s = %.3f [Kd1n = %.3f uM, "
                   "Kdiso = %.3f uM]",
                   n, logIsodeKStep1, m, label, logIsodeKStep2, 1e6 * tmpIsoKD1, 1e6 * tmpIsoKD2);
  // The strings must be distinct objects, or this would erase the parameter line just written.
  str2.clear();
  if (withSedimentationVelocity)
    plat::CAppendF(str2, "M(1) = %.0f, s(1) = %.2f, s(%d) = %.2f, exponent = %.3f", AssocMassA,
                   IsodeSedcoeff1, n, IsodeSedcoeff2, IsodeSedcoeffExponent);
  else
    plat::CAppendF(str2, "M(1) = %.0f", AssocMassA);
}
