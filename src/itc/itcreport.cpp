/*
 * Builds the path and the text of the thermodynamic report from the current global parameters.
 * ThermoReportText writes the header and then picks one section by testing the model flags in
 * order, so the first set flag decides and later ones are ignored. The sections here read their
 * constants as log10 K and write through a ThermoReport that appends to the caller's string.
 * Linked analyses are reported at the reference temperature instead of the one passed in, and
 * models not tested here fall through to AppendMultiSiteThermoSection. MakeThermoFilename stands
 * apart: it derives the path from CurrentConfigPath and stores it in thermoinfofile.
 */
#include "itc/itcreport.h"
#include "itc/thermotext.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "config/ioconfig.h"
#include "config/modelkeys.h"
#include "evaluation/isodesmicxp.h"
#include "evaluation/physconstants.h"
#include "evaluation/standardconditions.h"
#include "itc/itccalc.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/sys/files.h"

std::string thermoinfofile;

namespace {

// Constants of the monomer-(m)-(n)-mer models: the second constant is the second step when
// Vary148SecondStepDiff is set.
double SecondLog148() {
  // With a stepwise second constant, n/m copies of the m-mer form first and then join, so the
  // m-mer constant enters n/m times. For m = 2 and n = 4, a dimer log10 K of 6 and a step of 5
  // give 2 × 6 + 5 = 17 overall; without the flag the parameter already is the overall value.
  return Vary148SecondStepDiff ? logKaMoOct148 + (MoMNassocN / MoMNassocM) * logKaMoTe148
                               : logKaMoOct148;
}

void SelfAssociationSection(ThermoReport& r) {
  if (bMonoTetraOctamer) {
    r.Add("Ka14 = %.3e M^-3,\t deltaG14 = %.3f kcal/Mol\n", std::pow(10.0, logKaMoTe148),
          r.G(logKaMoTe148));
    // From K = c4 / c1^4, setting c1 = c4 = c gives K = c^-3. A log10 K of 18 puts the crossing at
    // 1e-6 M.
    r.Add("(c1 = c4 at %.3e M)\n", std::pow(10.0, -logKaMoTe148 / 3.0));
    r.Add("Ka18 = %.3e M^-7,\tdeltaG18 = %.3f kcal/Mol\n", std::pow(10.0, SecondLog148()),
          r.G(SecondLog148()));
  } else if (bMonoDimerTetramer) {
    r.Add("Ka12 = %.3e M^-1,\t deltaG12 = %.3f kcal/Mol\n", std::pow(10.0, logKaMoTe148),
          r.G(logKaMoTe148));
    r.Add("(Kd12 = %.3e M)\n", std::pow(10.0, -logKaMoTe148));
    r.Add("Ka14 = %.3e M^-3,\tdeltaG14 = %.3f kcal/Mol\n", std::pow(10.0, SecondLog148()),
          r.G(SecondLog148()));
  } else if (bMonoMmerNmer) {
    const int m = static_cast<int>(std::floor(MoMNassocM)),
              n = static_cast<int>(std::floor(MoMNassocN));
    r.Add("m = %d, n = %d\n", m, n);
    r.Add("Ka1m = %.3e M^-%d,\t deltaG1m = %.3f kcal/Mol\n", std::pow(10.0, logKaMoTe148), m - 1,
          r.G(logKaMoTe148));
    // The same relation for general m is c = K^(-1/(m-1)), so m has to be above 1.
    r.Add("(c1 = c%d at %.3e M)\n", m, std::pow(10.0, -logKaMoTe148 / (MoMNassocM - 1.0)));
    r.Add("Ka1n = %.3e M^-%d,\tdeltaG1n = %.3f kcal/Mol\n", std::pow(10.0, SecondLog148()),
          n - 1, r.G(SecondLog148()));
  }
}

// The single-site section at the report's temperature.
void HetABCSection(ThermoReport& r) {
  r.Add("K = %.3e M^-1,\t deltaG = %.3f kcal/Mol\n", std::pow(10.0, logHetKa), r.G(logHetKa));
  r.Add("(ca = cb = cab at %.3e M)\n", std::pow(10.0, -logHetKa));
  if (r.itc()) {
    r.Add("enthalpy and entropy:\n");
    r.Enthalpy("dH = %.3f kcal/Mol,\t T*dS = %.3f kcal/Mol,\t dS = %.3f cal/Mol*K\n",
               HetEnthalpyAB, logHetKa);
  }
}

const char* kSurfaceLine1 =
    "change in ASA non-polar = %.f A^2, polar = %.f A^2 (heat capacity and enthalpy at 60 C "
    "per buried non-polar and polar surface, first empirical parameterisation)\n";
const char* kSurfaceLine2 =
    "change in ASA non-polar = %.f A^2, polar = %.f A^2 (heat capacity and enthalpy at 60 C "
    "per buried non-polar and polar surface, second empirical parameterisation)\n";

// The linked analyses: at the reference temperature, labelled with it.
void LinkedSection(ThermoReport& r, float Tref) {
  const float RTref = Tref * _GASCONSTANT_KCALMOL_;
  // The reporter arrives with the temperature of the report's header line. T and RT are both
  // replaced before G is taken, because logKa25 and deltaH25 are values at Tref.
  r.SetT(Tref);
  r.SetRT(RTref);
  const double logK = logKa25, H = deltaH25, G = r.G(logK);
  char at[32];
  std::snprintf(at, sizeof at, "%g", static_cast<double>(ITC_REFTEMPERATURE));
  // T*dS follows from G = H - T*dS as H - G: with H = -10 and G = -8 kcal/mol it is -2.
  auto referenceLines = [&] {
    r.Add("K(@%sC) = %.3e M^-1,\t deltaG(@%sC) = %.3f kcal/Mol\n", at, std::pow(10.0, logK), at,
          G);
    r.Add("(ca = cb = cab at %.3e M)\n", std::pow(10.0, -logK));
    r.Add("enthalpy and entropy:\n");
    r.Add("dH(@%sC) = %.3f kcal/Mol,\t T*dS(@%sC) = %.3f kcal/Mol,\t dS(@%sC) = %.3f cal/Mol*K\n",
          at, H, at, H - G, at, r.S(H, G));
    r.Add("dCp(@%sC) = %.3f cal/MolK\n", at, 1000.0 * HeatCapacity25);
  };
  float np1 = 0, p1 = 0, np2 = 0, p2 = 0, ssolv = 0, sconf = 0, nfold = 0, nsinac = 0;
  if (bHetABCGlobalITCTemp) {
    referenceLines();
    ASAnpASAp(HeatCapacity25, deltaH25, static_cast<float>(G), &np1, &p1, &np2, &p2, &ssolv,
              &sconf, &nfold, &nsinac);
    r.Add("\nassuming absence of protonation (dHapp = dHint, dCpapp = dCp):\n");
    r.Add(kSurfaceLine1, np1, p1);
    r.Add(kSurfaceLine2, np2, p2);
  } else if (bHetABCGlobalITCBuffer) {
    r.Add("K(app) = %.3e M^-1,\t deltaG(app) = %.3f kcal/Mol\n", std::pow(10.0, logK), G);
    r.Add("(ca = cb = cab at %.3e M)\n", std::pow(10.0, -logK));
    r.Add("enthalpy and entropy:\n");
    r.Add("dH(app) = %.3f kcal/Mol,\t T*dS(app) = %.3f kcal/Mol,\t dS(app) = %.3f cal/Mol*K\n", H,
          H - G, r.S(H, G));
    // In the buffer analysis pKafree is not a pKa: ITCCalcABCGlobalBuffer multiplies it by the
    // buffer's ionization enthalpy and adds the product to deltaH25, so it is the number of
    // protons linked to binding.
    r.Add("nH+ linked protons(app) = %.3f\n", pKafree);
  } else if (bHetABCGlobalITCSalt) {
    // logKa25 is the constant at ReferenceSaltConc, since the salt term n ln(c / c_ref) of the fit
    // vanishes there.
    r.Add("at reference co-solute concentration of %f mM:\n K = %.3e M^-1,\t deltaG = %.3f "
          "kcal/Mol\n",
          ReferenceSaltConc, std::pow(10.0, logK), G);
    r.Add("(ca = cb = cab at %.3e M)\n", std::pow(10.0, -logK));
    if (r.itc()) {
      r.Add("enthalpy and entropy:\n");
      r.Add("dH = %.3f kcal/Mol,\t T*dS = %.3f kcal/Mol,\t dS = %.3f cal/Mol*K\n", H, H - G,
            r.S(H, G));
    }
  } else if (bHetABCGlobalITCTempPHBuffer) {
    referenceLines();
    ASAnpASAp(HeatCapacity25, deltaH25, static_cast<float>(G), &np1, &p1, &np2, &p2, &ssolv,
              &sconf, &nfold, &nsinac);
    const char* cite = "(Spolar & Record, Science 263:777, 1994)";
    r.Add("\nstructural estimates:\n");
    r.Add(kSurfaceLine1, np1, p1);
    r.Add(kSurfaceLine2, np2, p2);
    r.Add("\ndelta-Cp/13.9 = %.2f  = # of residues becoming solvent inaccessible upon complex "
          "formation %s\n",
          nsinac, cite);
    // The printed "log" is a natural logarithm: ASAnpASAp takes ln(298.15/385.15) = -0.256, so a
    // heat capacity change of -300 cal/(mol K) gives about +76.8 cal/(mol K).
    r.Add("deltaSsolv = deltaCp*log(298.15/385.15) = %.3f %s\n", ssolv, cite);
    r.Add("deltaSconf = deltaSassoc - deltaSsolv - deltaSrt = %.3f %s\n", sconf, cite);
    r.Add("Nfold = deltaSconf/(-5.6) = %.2f = # of residues participating in linked folding "
          "transitions, Spolar & Record, Science 263:777, 1994)\n",
          nfold);
  }
}

}  // namespace

void MakeThermoFilename() {
  const std::string& p = CurrentConfigPath;
  if (p.empty()) {
    std::string folder = plat::WorkFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    thermoinfofile = folder + "__thermo_results.txt";
    return;
  }
  // The folder is split off before the extension is sought, so a dot in a folder name is not
  // mistaken for one. "/a/run.1/fit.cfg" becomes "/a/run.1/fit_.cfg_thermo_results.txt", and a
  // plain "fit" becomes "fit__thermo_results.txt".
  const std::size_t slash = p.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
  const std::size_t dot = file.find_last_of('.');
  const std::string name = dot == std::string::npos ? file : file.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
  thermoinfofile = dir + name + "_" + ext + "_thermo_results.txt";
}

std::string ThermoReportText(const std::string& path, float T, bool itc) {
  std::string text = path + "\n";
  // This call has to stay ahead of the read of tmpmodelstr on the next line.
  MakeModelString();
  text += tmpmodelstr + "\n";
  const float RT = T * _GASCONSTANT_KCALMOL_;
  // The reporter writes into text itself, which is why the isodesmic branch can append to the same
  // string directly and keep the order of the lines.
  ThermoReport r(text, T, RT, itc);
  r.Add("T = %f K, RT = %.3f kcal/Mol\n\n", T, RT);
  const float Tref = ITC_REFTEMPERATURE + _ABSOLUTETEMPERATURE_;
  if (bMonoTetraOctamer || bMonoDimerTetramer || bMonoMmerNmer) {
    SelfAssociationSection(r);
  } else if (b2StepIsodesmic) {
    GetIsodesmicInfoThermoText(text);
  } else if (bHomoNAssoc) {
    const int n = static_cast<int>(std::floor(static_cast<double>(ihomoassocn)));
    r.Add("n = %d\n", n);
    r.Add("Ka1n = %.3e M^-%d,\t deltaG1n = %.3f kcal/Mol\n", std::pow(10.0, HomoAssocKa), n - 1,
          r.G(HomoAssocKa));
    r.Add("(c1 = c%d at %.3e M)\n", n, std::pow(10.0, -HomoAssocKa / (ihomoassocn - 1.0)));
  } else if (bConfChangeKin) {
    // A conformational change of one molecule has a constant without units, so no concentration of
    // equal populations is printed.
    r.Add("K = %.3e,\t deltaG = %.3f kcal/Mol\n", std::pow(10.0, logKaMoDi), r.G(logKaMoDi));
  } else if (bMonoDimer) {
    r.Add("Ka12 = %.3e M^-1,\t deltaG12 = %.3f kcal/Mol\n", std::pow(10.0, logKaMoDi),
          r.G(logKaMoDi));
    r.Add("(c1 = c2 at %.3e M)\n", std::pow(10.0, -logKaMoDi));
  } else if (bMonoTrimer) {
    // The overall constant of 3 A <-> A3 is in M^-2.
    r.Add("Ka13 = %.3e M^-2,\t deltaG13 = %.3f kcal/Mol\n", std::pow(10.0, logKaMoDi),
          r.G(logKaMoDi));
    // K = c3 / c1^3 gives c = K^(-1/2) at c1 = c3: a log10 K of 12 means 1e-6 M.
    r.Add("(c1 = c3 at %.3e M)\n", std::pow(10.0, -logKaMoDi / 2.0));
  } else if (bHetABC) {
    HetABCSection(r);
  } else if (bHetABCGlobalITCTemp || bHetABCGlobalITCBuffer || bHetABCGlobalITCSalt ||
             bHetABCGlobalITCTempPHBuffer) {
    LinkedSection(r, Tref);
  } else {
    AppendMultiSiteThermoSection(r);
  }
  return text;
}
