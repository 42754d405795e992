// Branches of the "Global Parameters" command for the three-component models and the
// four-component ring. Their dialogs carry model parameters in nearly every field, the species,
// tolerance and grid fields included, so the shared read-back leaves those alone for them.
#include <cstring>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "parameters/ormodels.h"
#include "parameters/paramsbranches.h"
#include "shell/zeziwindow.h"

namespace {

using B = ParamsBack;
using D = PhysDomain;

// The four field layouts of these dialogs. One edit field can hold a different parameter in each:
// s1Edit holds logHetkoff in group 1, logHetKab2Kab in groups 2 and 3, and logHetKCD in the ring.
// A field name therefore means nothing until the group is known.
enum class Group { Competition1, Triple2, Competition3, Quad };

// Derived afresh from the global model flags on each call, with the first match winning.
// Competition3 is the fallback for whatever the tests above it do not catch, the CBABC chain and
// the two-site competitions included. The model flags must not change between filling and reading,
// or the fields would be read into another group's parameters.
Group CurrentGroup() {
  if (bHetABCTriple || bHetABC_comp) return Group::Competition1;
  if (bHetABBCTriple || bHetABC2Site_indep) return Group::Triple2;
  if (bQuadABCD) return Group::Quad;
  return Group::Competition3;
}

// Template ids whose dialogs show anisotropies in place of other rows. The answer also decides
// whether the non-participant fields are filled and read, so a new template id changes both.
bool Spectroscopy(int id) {
  switch (id) {
    case 374: case 375: case 376: case 377: case 556: case 559: case 394: case 482:
      return true;
    default:
      return false;
  }
}

// Components A, B and C (C absent in the independent-sites model).
ParamsFieldMap ComponentsMap(Group g) {
  // Only the A-B enthalpy row at the end uses this: 1.23456 shows as 1.23 in group 1 and as
  // 1.23456 in the others.
  const char* dh = g == Group::Competition1 ? "%.2f" : "%.5f";
  ParamsFieldMap m = {
      {"d1Edit", "%.1f", &AssocMassA, B::Float, "d1Ch", &VaryMassA, D::MolarMass},
      {"sHetAEdit", "%.4f", &SHetA, B::Float, "sHetACh", &VarySHetA, PhysDomain::SedimentationCoefficient},
      {"s2Edit", "%.5f", &IncompetentFractA, B::Unit, "s3Ch", &VaryIncompetentFractA},
      {"d2Edit", "%.1f", &AssocMassB, B::Float, "d2Ch", &VaryMassB, D::MolarMass},
      {"sHetBEdit", "%.4f", &SHetB, B::Float, "sHetBCh", &VarySHetB, PhysDomain::SedimentationCoefficient},
      {"c3Edit", "%.5f", &IncompetentFractB, B::Unit, "c4Ch", &VaryIncompetentFractB}};
  // Without C these three rows must stay out, because the independent-sites dialog uses c1Edit and
  // c2Edit for the concentrations of A and B. TernaryFill clears the check boxes left over, and
  // AbsentFlags lists the three fit flags.
  if (!bHetABC2Site_indep) {
    m.push_back({"c4Edit", "%.1f", &AssocMassC, B::Float, "d3Ch", &VaryMassC, D::MolarMass});
    m.push_back({"c1Edit", "%.4f", &SHetC, B::Float, "sHetABBCh", &VarySHetC, PhysDomain::SedimentationCoefficient});
    m.push_back({"c2Edit", "%.5f", &IncompetentFractC, B::Unit, "bottomCh", &VaryIncompetentFractC});
  }
  m.push_back({"d4Edit", "%.5f", &logHetKa, B::Float, "d4Ch", &VarylogHetKa, LogAssociationDomain()});
  m.push_back({"sHetAAEdit", "%.5f", &SHetAB, B::Float, "sHetAACh", &VarySHetAB, PhysDomain::SedimentationCoefficient});
  m.push_back({"eqVirialBEdit", dh, &HetEnthalpyAB, B::Float, "sHetBBCh", &VaryHetEnthalpyAB});
  return m;
}

// Group 1: the triple's rows after the two binary steps.
ParamsFieldMap TripleRows1() {
  // Besides being filled and read for the full triple, this table tells TernaryFill which fields
  // to show as zero for bHetABC_comp. A row added here also needs its flag in AbsentFlags and its
  // value in the reset in TernaryRead, which both name the parameters one by one.
  return {{"s3Edit", "%.5f", &logHetABCcoop, B::Float, "comp4Ch", &VarylogHetABCcoop, LogCooperativityDomain()},
          {"sHetAABEdit", "%.5f", &SHetABC, B::Float, "sHetAABCh", &VarySHetABC, PhysDomain::SedimentationCoefficient},
          {"mnEdit", "%.2f", &HetEnthalpyddABC, B::Float, "meniscusCh", &VaryHetEnthalpyddABC},
          {"sHetAABBEdit", "%.2f", &logHetkoffABCdissoCcoop, B::Float, "sHetAABBCh",
           &VarylogHetkoffABCdissoCcoop, LogDomain()},
          {"blEdit", "%.2f", &logHetkoffABCdissoBcoop, B::Float, "c3Ch",
           &VarylogHetkoffABCdissoBcoop, LogDomain()}};
}

ParamsFieldMap Group1Map() {
  ParamsFieldMap m = {
      {"s1Edit", "%.2f", &logHetkoff, B::Float, "comp2Ch", &VarylogHetkoff, LogDomain()},
      {"s4Edit", "%.5f", &logHetKAC, B::Float, "s4Ch", &VarylogHetKAC, LogAssociationDomain()},
      {"sHetABEdit", "%.5f", &SHetAC, B::Float, "sHetABCh", &VarySHetAC, PhysDomain::SedimentationCoefficient},
      {"sHetBBEdit", "%.2f", &HetEnthalpyAC, B::Float, "eqFloatVirialBCh", &VaryHetEnthalpyAC},
      {"d3Edit", "%.2f", &logHetkoffAC, B::Float, "rinoiseCh", &VarylogHetkoffAC, LogDomain()}};
  // The competition model stops at the rows above. Its triple fields are zeroed by TernaryFill and
  // their parameters reset by TernaryRead.
  if (bHetABCTriple)
    for (const ParamsFieldRow& row : TripleRows1()) m.push_back(row);
  return m;
}

// Groups 2 and 3 share the rows of the second B site.
ParamsFieldMap SecondSiteRows() {
  const char* f = "%.5f";
  // The cooperativity of the second site sits in Hetkoff2Edit, while the check box Hetkoff2Ch
  // belongs to sHetABBEdit. Edit and check names do not pair up in these tables, so take the
  // pairing from the row and not from the names.
  return {{"s1Edit", f, &logHetKab2Kab, B::Float, "comp2Ch", &VarylogHetKab2Kab, LogAssociationDomain()},
          {"grEdit", f, &SHetAB2AB, B::Float, "eqWithHydrodynkdCh", &VarySHetAB2AB},
          {"HetkoffEdit", f, &HetEnthalpyAB2AB, B::Float, "HetkoffCh", &VaryHetEnthalpyAB2AB},
          {"Hetkoff2Edit", f, &logCoopAB12, B::Float, "baselineCh", &VarylogCoopAB12, LogCooperativityDomain()},
          {"sHetABBEdit", f, &SHetABB, B::Float, "Hetkoff2Ch", &VarySHetABB, PhysDomain::SedimentationCoefficient},
          {"boEdit", f, &HetEnthalpyABB, B::Float, "HetkoffAACh", &VaryHetEnthalpyABB}};
}

// Group 2: the rows of component C in the triple.
ParamsFieldMap TripleRows2() {
  const char* f = "%.5f";
  // The independent-sites model uses this table too, though it shows none of these parameters:
  // TernaryFill clears the check boxes through it and AbsentFlags collects the fit flags from it.
  // A row added here is thus cleared there without further work, provided its flag is an int.
  return {{"s4Edit", f, &logHetKAC, B::Float, "s4Ch", &VarylogHetKAC, LogAssociationDomain()},
          {"sHetABEdit", f, &SHetAC, B::Float, "sHetABCh", &VarySHetAC, PhysDomain::SedimentationCoefficient},
          {"sHetBBEdit", "%.2f", &HetEnthalpyAC, B::Float, "eqFloatVirialBCh", &VaryHetEnthalpyAC},
          {"s3Edit", f, &logHetAB1Ccoop, B::Float, "comp4Ch", &VarylogHetAB1Ccoop, LogCooperativityDomain()},
          {"sHetAABEdit", f, &SHetABC, B::Float, "sHetAABCh", &VarySHetABC, PhysDomain::SedimentationCoefficient},
          {"mnEdit", f, &HetEnthalpyddABC, B::Float, "meniscusCh", &VaryHetEnthalpyddABC},
          {"sHetAABBEdit", f, &logHetAB2Ccoop, B::Float, "sHetAABBCh", &VarylogHetAB2Ccoop, LogCooperativityDomain()},
          {"blEdit", f, &SHetAB2Cratio, B::Float, "c3Ch", &VarySHetAB2Cratio},
          {"d3Edit", f, &HetEnthalphyAB2Cratio, B::Float, "rinoiseCh", &VaryHetEnthalphyAB2Cratio},
          {"HetEnthalpyABBEdit", f, &HetBABCCoop, B::Float, "HetEnthalpyABCh", &VaryHetBABCCoop, LogCooperativityDomain()},
          {"HetEnthalpyABEdit", f, &SHetBABC, B::Float, "eqWithVirialBCh", &VarySHetBABC},
          {"HetEnthalpyAABEdit", f, &HetEnthalpyBABC, B::Float, "HetEnthalpyAABCh",
           &VaryHetEnthalpyBABC}};
}

// The independent-sites model with spectroscopy data: anisotropies in five of those fields.
ParamsFieldMap IndepAnisotropyRows() {
  const char* f = "%.4f";
  // The five check boxes also occur in TripleRows2, which TernaryFill clears for this model. These
  // rows must be filled after that clearing, or their ticks would be lost.
  return {{"s3Edit", f, &AnisoA, B::Abs, "comp4Ch", &VaryAnisoA},
          {"sHetAABEdit", f, &AnisoB, B::Abs, "sHetAABCh", &VaryAnisoB},
          {"mnEdit", f, &AnisoAB, B::Abs, "meniscusCh", &VaryAnisoAB},
          {"sHetAABBEdit", f, &AnisoBAABratio, B::Abs, "sHetAABBCh", &VaryAnisoBAABratio},
          {"blEdit", f, &AnisoABB, B::Abs, "c3Ch", &VaryAnisoABB}};
}

// Group 3: the competing component C.
ParamsFieldMap Group3Rows() {
  const char* f = "%.5f";
  // The fields match the first nine rows of TripleRows2. The first three hold the B-C step here
  // instead of the A-C step, and the other six are bound to the same parameters in both tables.
  return {{"s4Edit", f, &logHetKBC, B::Float, "s4Ch", &VarylogHetKBC, LogAssociationDomain()},
          {"sHetABEdit", f, &SHetBC, B::Float, "sHetABCh", &VarySHetBC, PhysDomain::SedimentationCoefficient},
          {"sHetBBEdit", "%.2f", &HetEnthalpyBC, B::Float, "eqFloatVirialBCh", &VaryHetEnthalpyBC},
          {"s3Edit", f, &logHetAB1Ccoop, B::Float, "comp4Ch", &VarylogHetAB1Ccoop, LogCooperativityDomain()},
          {"sHetAABEdit", f, &SHetABC, B::Float, "sHetAABCh", &VarySHetABC, PhysDomain::SedimentationCoefficient},
          {"mnEdit", f, &HetEnthalpyddABC, B::Float, "meniscusCh", &VaryHetEnthalpyddABC},
          {"sHetAABBEdit", f, &logHetAB2Ccoop, B::Float, "sHetAABBCh", &VarylogHetAB2Ccoop, LogCooperativityDomain()},
          {"blEdit", f, &SHetAB2Cratio, B::Float, "c3Ch", &VarySHetAB2Cratio},
          {"d3Edit", f, &HetEnthalphyAB2Cratio, B::Float, "rinoiseCh", &VaryHetEnthalphyAB2Cratio}};
}

// The nine rows of the five-component chain CBABC (its own template only).
ParamsFieldMap ChainRows() {
  const char* f = "%.5f";
  // The row order matters. The first six flags are those of Comp2Pairs, and AbsentFlags drops them
  // by position, so the three CBABC rows have to stay last and nothing may be inserted before
  // them.
  return {{"HetEnthalpyABBEdit", f, &HetBABCCoop, B::Float, "HetEnthalpyABCh", &VaryHetBABCCoop, LogCooperativityDomain()},
          {"HetEnthalpyABEdit", f, &SHetBABC, B::Float, "eqWithVirialBCh", &VarySHetBABC},
          {"HetEnthalpyAABEdit", f, &HetEnthalpyBABC, B::Float, "HetEnthalpyAABCh",
           &VaryHetEnthalpyBABC},
          {"HetkoffAAEdit", f, &HetCBABCoop, B::Float, "HetEnthalpyAACh", &VaryHetCBABCoop, LogCooperativityDomain()},
          {"HetEnthalpyAAEdit", f, &RSHetCBAB, B::Float, "HetEnthalpyAABBCh", &VarySHetCBAB},
          {"HetEnthalpyAABBEdit", f, &HetEnthalpyCBABratio, B::Float, "HetEnthalpyBBCh",
           &VaryHetEnthalpyCBAB},
          {"toEdit", f, &HetCBABCCoop, B::Float, "HetEnthalpyABBCh", &VaryHetCBABCCoop, LogCooperativityDomain()},
          {"HetEnthalpyBBEdit", f, &SHetCBABC, B::Float, "comp3Ch", &VarySHetCBABC},
          {"sgridEdit", f, &HetEnthalpydCBABC, B::Float, "timederivCh", &VaryHetEnthalpydCBABC}};
}

// The six pairs of the two-site competition of B and C for A.
ParamsFieldMap Comp2Pairs() {
  const char* f = "%.5f";
  // These are the parameters of the first six ChainRows, bound to fields of their own. That leaves
  // the HetEnthalpy fields free for the anisotropies when the same model has spectroscopy data.
  return {{"KBACEdit", f, &HetBABCCoop, B::Float, "KBACCh", &VaryHetBABCCoop, LogCooperativityDomain()},
          {"sBACEdit", f, &SHetBABC, B::Float, "sBACCh", &VarySHetBABC},
          {"dHBACEdit", f, &HetEnthalpyBABC, B::Float, "dHBACCh", &VaryHetEnthalpyBABC},
          {"KCABEdit", f, &HetCBABCoop, B::Float, "KCABCh", &VaryHetCBABCoop, LogCooperativityDomain()},
          {"sCABEdit", f, &RSHetCBAB, B::Float, "sCABCh", &VarySHetCBAB},
          {"dHCABEdit", f, &HetEnthalpyCBABratio, B::Float, "dHCABCh", &VaryHetEnthalpyCBAB}};
}

// Anisotropies of the competitive models with spectroscopy data.
ParamsFieldMap CompetitionAnisotropyRows() {
  // These nine rows occupy exactly the edit fields and check boxes of ChainRows, so a dialog can
  // show one set or the other but not both.
  ParamsFieldMap m = {
      {"HetEnthalpyABBEdit", "%.4f", &AnisoA, B::Abs, "HetEnthalpyABCh", &VaryAnisoA},
      {"HetEnthalpyABEdit", "%.4f", &AnisoB, B::Abs, "eqWithVirialBCh", &VaryAnisoB},
      {"HetEnthalpyAABEdit", "%.4f", &AnisoC, B::Abs, "HetEnthalpyAABCh", &VaryAnisoC},
      {"HetkoffAAEdit", "%.4f", &AnisoAB, B::Abs, "HetEnthalpyAACh", &VaryAnisoAB},
      {"HetEnthalpyAAEdit", "%.4f", &AnisoBAABratio, B::Abs, "HetEnthalpyAABBCh",
       &VaryAnisoBAABratio},
      {"HetEnthalpyAABBEdit", "%.5f", &AnisoABB, B::Abs, "HetEnthalpyBBCh", &VaryAnisoABB},
      {"toEdit", "%.5f", &AnisoCB, B::Abs, "HetEnthalpyABBCh", &VaryAnisoCB},
      {"HetEnthalpyBBEdit", "%.5f", &AnisoBCCBratio, B::Abs, "comp3Ch", &VaryAnisoBCCBratio},
      {"sgridEdit", "%.5f", &AnisoBCB, B::Abs, "timederivCh", &VaryAnisoBCB}};
  // The two further anisotropies go into fields that no other table here binds.
  if (bHetABC2Site_comp2) {
    m.push_back({"mxEdit", "%.5f", &AnisoBAC, B::Abs, "fixeddtCh", &VaryAnisoBAC});
    m.push_back({"filenameEdit", "%.5f", &AnisoCABBACratio, B::Abs, "autosgridCh",
                 &VaryAnisoCABBACratio});
  }
  return m;
}

ParamsFieldMap QuadMap() {
  const char* f = "%.5f";
  const char* h = "%.2f";
  // Component D takes the fields that hold the CAB pair in Comp2Pairs. The A-B step is not in this
  // table, as it comes from ComponentsMap with the masses of A, B and C. The last row has no edit
  // field, only a check box bound to bABCDEnergyTot, so code that walks these rows must allow for
  // a null edit name.
  return {{"sCABEdit", "%.1f", &AssocMassD, B::Float, "sCABCh", &VaryMassD, D::MolarMass},
          {"KCABEdit", "%.4f", &SHetD, B::Float, "KCABCh", &VarySHetD},
          {"dHCABEdit", f, &IncompetentFractD, B::Unit, "dHCABCh", &VaryIncompetentFractD},
          {"s4Edit", f, &logHetKBC, B::Float, "s4Ch", &VarylogHetKBC, LogAssociationDomain()},
          {"sHetABEdit", f, &SHetBC, B::Float, "sHetABCh", &VarySHetBC, PhysDomain::SedimentationCoefficient},
          {"sHetBBEdit", h, &HetEnthalpyBC, B::Float, "eqFloatVirialBCh", &VaryHetEnthalpyBC},
          {"s1Edit", f, &logHetKCD, B::Float, "comp2Ch", &VarylogHetKCD, LogDomain()},
          {"grEdit", f, &SHetCD, B::Float, "eqWithHydrodynkdCh", &VarySHetCD},
          {"HetkoffEdit", h, &HetEnthalpyCD, B::Float, "HetkoffCh", &VaryHetEnthalpyCD},
          {"HetEnthalpyABBEdit", f, &logHetKDA, B::Float, "HetEnthalpyABCh", &VarylogHetKDA, LogDomain()},
          {"HetEnthalpyABEdit", f, &SHetDA, B::Float, "eqWithVirialBCh", &VarySHetDA},
          {"HetEnthalpyAABEdit", h, &HetEnthalpyDA, B::Float, "HetEnthalpyAABCh", &VaryHetEnthalpyDA},
          {"s3Edit", f, &logHetABCcoop, B::Float, "comp4Ch", &VarylogHetABCcoop, LogCooperativityDomain()},
          {"sHetAABEdit", f, &SHetABC, B::Float, "sHetAABCh", &VarySHetABC, PhysDomain::SedimentationCoefficient},
          {"mnEdit", h, &HetEnthalpyddABC, B::Float, "meniscusCh", &VaryHetEnthalpyddABC},
          {"Hetkoff2Edit", f, &logHetBCDcoop, B::Float, "baselineCh", &VarylogHetBCDcoop, LogDomain()},
          {"sHetABBEdit", f, &SHetBCD, B::Float, "Hetkoff2Ch", &VarySHetBCD, PhysDomain::SedimentationCoefficient},
          {"boEdit", h, &HetEnthalpyddBCD, B::Float, "HetkoffAACh", &VaryHetEnthalpyddBCD},
          {"sHetAABBEdit", f, &logHetCDAcoop, B::Float, "sHetAABBCh", &VarylogHetCDAcoop, LogDomain()},
          {"blEdit", f, &SHetCDA, B::Float, "c3Ch", &VarySHetCDA},
          {"d3Edit", h, &HetEnthalpyddCDA, B::Float, "rinoiseCh", &VaryHetEnthalpyddCDA},
          {"HetkoffAAEdit", f, &logHetDABcoop, B::Float, "HetEnthalpyAACh", &VarylogHetDABcoop, LogDomain()},
          {"HetEnthalpyAAEdit", f, &SHetDAB, B::Float, "HetEnthalpyAABBCh", &VarySHetDAB},
          {"HetEnthalpyAABBEdit", h, &HetEnthalpyddDAB, B::Float, "HetEnthalpyBBCh",
           &VaryHetEnthalpyddDAB},
          {"toEdit", f, &logHetABCDcoop, B::Float, "HetEnthalpyABBCh", &VarylogHetABCDcoop, LogDomain()},
          {"HetEnthalpyBBEdit", f, &SHetABCD, B::Float, "comp3Ch", &VarySHetABCD},
          {"sgridEdit", h, &HetEnthalpyddABCD, B::Float, "timederivCh", &VaryHetEnthalpyddABCD},
          {nullptr, nullptr, {}, B::Float, "KBACCh", &bABCDEnergyTot}};
}

// The group's own rows, as filled and read.
ParamsFieldMap OwnRows(int templateId) {
  // Filling, reading and the field list of TernaryFields all take their rows from here, which
  // keeps each field bound to the same parameter throughout. The tables must be chosen by the same
  // flags and template id each time.
  ParamsFieldMap m;
  auto add = [&m](const ParamsFieldMap& more) { m.insert(m.end(), more.begin(), more.end()); };
  switch (CurrentGroup()) {
    case Group::Competition1:
      add(Group1Map());
      break;
    case Group::Triple2:
      add(SecondSiteRows());
      // The full triple already uses the five anisotropy fields for its own parameters, so the
      // template id matters only for the independent sites.
      if (bHetABBCTriple) add(TripleRows2());
      else if (Spectroscopy(templateId)) add(IndepAnisotropyRows());
      break;
    case Group::Competition3:
      add(SecondSiteRows());
      add(Group3Rows());
      if (bHetABBCCTriple) add(ChainRows());
      // This test and the next are independent. The two-site competition with a spectroscopy
      // template gets 6 + 9 rows from above, 6 pairs and 11 anisotropies, 32 in all.
      if (bHetABC2Site_comp2) add(Comp2Pairs());
      if (Spectroscopy(templateId)) add(CompetitionAnisotropyRows());
      break;
    case Group::Quad:
      add(QuadMap());
      break;
  }
  return m;
}

// Fit flags of rows a model of the group does not have; they are filled 0 and cleared on OK.
std::vector<int*> AbsentFlags() {
  // The pointers lead to the global flags themselves. TernaryRead zeroes them after the fields are
  // read, so that a flag set under another model, such as VarySHetABC from the triple, does not
  // stay on for a parameter this model lacks.
  switch (CurrentGroup()) {
    case Group::Competition1:
      // These are the flags of TripleRows1, written out by hand.
      if (bHetABC_comp)
        return {&VarylogHetABCcoop, &VarySHetABC, &VaryHetEnthalpyddABC,
                &VarylogHetkoffABCdissoCcoop, &VarylogHetkoffABCdissoBcoop};
      return {};
    case Group::Triple2: {
      if (!bHetABC2Site_indep) return {};
      // The three flags of component C are not in TripleRows2, so they are put in first; the
      // table's twelve bring the list to 15. The flag for the concentration of C is cleared
      // separately in TernaryRead.
      std::vector<int*> v = {&VaryMassC, &VarySHetC, &VaryIncompetentFractC};
      for (const ParamsFieldRow& row : TripleRows2())
        v.push_back(static_cast<int*>(row.flag.p));
      return v;
    }
    case Group::Competition3: {
      if (bHetABBCCTriple) return {};
      std::vector<int*> v;
      for (const ParamsFieldRow& row : ChainRows()) v.push_back(static_cast<int*>(row.flag.p));
      // The two-site competition for A carries the first six of them in its own pairs.
      if (bHetABC2Site_comp2) v.erase(v.begin(), v.begin() + 6);
      return v;
    }
    case Group::Quad:
      return {};
  }
  return {};
}

// The order is general first, exceptions later: shared switches and component rows, then the
// clearing of what the model lacks, then the group's own rows, which may reuse a box that was just
// cleared.
void TernaryFill(TTransferStruct& r, FitParamsRun& run) {
  const Group g = CurrentGroup();
  UpdateABCConcs();
  // Experiments count from 1, and the first one supplies the concentrations copied here. If it or
  // its concentration array is absent, the CtotHet values keep what they had.
  CExperiment* e = ppAllExperiments ? ppAllExperiments[1] : nullptr;
  if (e && e->pLocalConcentrations) {
    CtotHetA = e->pLocalConcentrations[1];
    // With B given as a molar ratio its concentration is derived from A: 2.0 of A at a ratio of
    // 1.5 gives 3.0. Otherwise the stored concentration of B is taken.
    CtotHetB = bConcBMolarRatio && e->ABCMolarRatios
                   ? e->pLocalConcentrations[1] * e->ABCMolarRatios[1]
                   : e->pLocalConcentrations[2];
    CtotHetC = e->pLocalConcentrations[3];
    if (bQuadABCD) CtotHetD = e->pLocalConcentrations[4];
  }
  // Saved now because TernaryRead overwrites bConcBMolarRatio from the dialog, after which the
  // earlier choice is found only in run.
  run.oldMassConservation = bSedEqMassConservation;
  run.oldMolarRatio = bConcBMolarRatio;
  // The component switches carry fit flags of these models.
  run.diverted[1] = run.diverted[2] = run.diverted[4] = true;
  // The index is the number of the compCh switch. comp3Ch is bound to a fit flag only in the
  // tables of these two groups, while comp1Ch, comp2Ch and comp4Ch are used in all four.
  if (g == Group::Competition3 || g == Group::Quad) run.diverted[3] = true;

  // An isotherm concentration correction ticks the box even when VaryCtotHetA is off. TernaryRead
  // stores the box in VaryCtotHetA, so accepting the dialog turns that correction into the
  // ordinary fit flag. The same holds for B, C and D.
  r.c1Ch = VaryCtotHetA || (bAllXpIsotherm && bIsoConcCorrectionFitA);
  r.c2Ch = VaryCtotHetB || (bAllXpIsotherm && bIsoConcCorrectionFitB);
  r.comp1Ch = VaryCtotHetC || (bAllXpIsotherm && bIsoConcCorrectionFitC);
  // In the two-site competition this box belongs to the BAC enthalpy, hence the test for the ring.
  if (g == Group::Quad) r.dHBACCh = VaryCtotHetD || (bAllXpIsotherm && bIsoConcCorrectionFitD);
  r.s2Ch = MassBalanceInUse();
  // The two boxes are exact opposites, and the read-back looks only at locBaselineCh.
  r.locBaselineCh = !bConcBMolarRatio;
  r.globBaselineCh = bConcBMolarRatio;
  FillParamsFields(r, ComponentsMap(g));
  if (bHetABC2Site_indep) {
    // Has to come after comp1Ch was set from the flags of C above, which may still be on from
    // another model.
    r.comp1Ch = r.d3Ch = r.sHetABBCh = r.bottomCh = 0;
    FillABConcentrations(r, run, true);
  }
  // Rows the model does not have show zero (group 1) or no check (the others).
  if (bHetABC_comp) {
    for (const ParamsFieldRow& row : TripleRows1()) {
      // Each zero is printed in its row's own format, so the cooperativity shows 0.00000 and the
      // enthalpy 0.00.
      PutParamsNumber(r, row.edit, row.format, 0.0);
      *ParamsCheckField(r, row.check) = 0;
    }
  } else if (bHetABC2Site_indep) {
    for (const ParamsFieldRow& row : TripleRows2()) *ParamsCheckField(r, row.check) = 0;
  } else if (g == Group::Competition3 && !bHetABBCCTriple) {
    // In the two-site competition the parameters of the first six rows are still in use, but their
    // ticks are shown in the boxes of Comp2Pairs. With spectroscopy data the anisotropy rows set
    // these nine boxes again just below.
    for (const ParamsFieldRow& row : ChainRows()) *ParamsCheckField(r, row.check) = 0;
  }
  // Must follow the clearing above, since own rows can share those check boxes.
  FillParamsFields(r, OwnRows(run.templateId));
  // The ring has only the on/off switch. A spectroscopy template skips the non-participant fields
  // unless it is a non-participant template as well; TernaryRead repeats the same conditions and
  // has to be changed along with these.
  if (g == Group::Quad)
    r.XSpecWithCh = bWithNonPartiSpec;
  else if (!Spectroscopy(run.templateId) || IsNonPartiTemplate(run.templateId))
    FillNonParti(r, IsNonPartiTemplate(run.templateId));
}

// Works in the reverse direction on the same tables: the fields are read first, then the flags and
// values the model does not allow are forced to zero, and the concentrations are updated at the
// end.
void TernaryRead(TTransferStruct& r, FitParamsRun& run) {
  const Group g = CurrentGroup();
  const TTransferStruct& was = run.filled;
  if (g == Group::Quad)
    bWithNonPartiSpec = r.XSpecWithCh != 0;
  else if (!Spectroscopy(run.templateId) || IsNonPartiTemplate(run.templateId))
    ReadNonParti(r, run, IsNonPartiTemplate(run.templateId));
  if (bHetABC2Site_indep) {
    // The switch is set for all models further down, but here it must be in place before the
    // concentrations of A and B are read.
    bConcBMolarRatio = r.locBaselineCh == 0;
    ReadABConcentrations(r, run);
  }
  VaryCtotHetA = r.c1Ch != 0;
  VaryCtotHetB = r.c2Ch != 0;
  // For the independent sites the box says nothing about C, so it is skipped and the flag is set
  // to 0 below.
  if (!bHetABC2Site_indep) VaryCtotHetC = r.comp1Ch != 0;
  if (g == Group::Quad) VaryCtotHetD = r.dHBACCh != 0;
  ReadParamsFields(r, was, ComponentsMap(g));
  ReadParamsFields(r, was, OwnRows(run.templateId));
  // Must come after both reads, which could otherwise set a flag again.
  for (int* flag : AbsentFlags()) *flag = 0;
  if (bHetABC2Site_indep) VaryCtotHetC = 0;
  if (bHetABC_comp) {
    // AbsentFlags has only cleared the fit flags. The values go to 0 as well, matching the zeros
    // that TernaryFill showed in these fields.
    SHetABC = logHetABCcoop = HetEnthalpyddABC = 0.0f;
    logHetkoffABCdissoCcoop = logHetkoffABCdissoBcoop = 0.0f;
  }
  // These parameters have rows in the dialog, so the user may have ticked them and the reads above
  // have stored the ticks. They are held fixed for this model whatever was ticked, while the
  // values entered are kept.
  if (bHetABC2Site_compMACRO) {
    VarySHetABC = VaryHetEnthalpyddABC = VarylogHetKab2Kab = VarySHetAB2AB = 0;
    VaryHetEnthalpyAB2AB = VarylogHetAB1Ccoop = 0;
    VaryAnisoBAABratio = VaryAnisoBCCBratio = 0;
  }
  bConcBMolarRatio = r.locBaselineCh == 0;
  // The virial and hydrodynamic fields hold other parameters in these dialogs, eqVirialBEdit for
  // instance the A-B enthalpy, so no non-ideality setting can be read from them. It is switched
  // off instead of being carried over from an earlier model.
  EqSecondVirialB = 0.0f;
  VaryEqSecondVirialB = 0;
  bWithEqNonIdeality = bWithHydrodynamicsdepkd = false;
  ApplyMassBalanceSwitch(r.s2Ch != 0, true, run);
  // Left to the end so that it works with the new ratio switch, fit flags and mass balance
  // setting.
  UpdateABCConcs();
}

// The components' rows, the group's own, and the concentrations of A and B where the
// independent-sites dialog shows them.
ParamsFieldMap TernaryFields(int templateId) {
  const Group g = CurrentGroup();
  ParamsFieldMap m = ComponentsMap(g);
  const ParamsFieldMap own = OwnRows(templateId);
  m.insert(m.end(), own.begin(), own.end());
  if (bHetABC2Site_indep) {
    // These two rows carry only the field name and its allowed domain. Format and value pointer
    // are empty because FillABConcentrations and ReadABConcentrations handle the numbers. The
    // names are free here, as ComponentsMap leaves out the rows of C for this model.
    m.push_back({"c1Edit", nullptr, {}, B::Float, nullptr, {}, LoadingDomain()});
    m.push_back({"c2Edit", nullptr, {}, B::Float, nullptr, {}, LoadingDomain()});
  }
  // The ring is excluded because it handles non-participants by a single check box, without these
  // rows.
  if (g != Group::Quad && IsNonPartiTemplate(templateId))
    for (const ParamsFieldRow& r : NonPartiRows()) m.push_back(r);
  return m;
}

}  // namespace

// The third slot is left empty for these models. The functions are in the unnamed namespace, so
// this table is the way to reach them from outside.
const ParamsBranch kTernaryBranch = {TernaryFill, TernaryRead, nullptr, TernaryFields};
