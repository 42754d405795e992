/*
 * Builds the ordered list of lines that make up the parameter file of the model now selected.
 * SequenceGroup turns the global model flags into a group number, CurrentModelSequence hands an
 * empty list to the function for that group, and shared blocks append items that tie a label to a
 * global variable or to small read and write functions. The order of the items is the layout of
 * the file, so moving a block changes which line belongs to which variable. Model flags are read
 * while the list is built and the pointers chosen then stay in it, so the model has to be selected
 * first and the list built anew after a switch. Items of kind Step take no line but run code at
 * their place between the lines.
 */
#include "config/paramsequences.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/fitstate.h"
#include "kit/physdomain.h"
#include "lamm/clsettings.h"
#include "legacysolvers/simalloc.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"
#include "shell/preferences.h"
#include "shell/settings.h"
#include "shell/windowcommands.h"
#include "shell/zeziwindow.h"

// Widens the bound variable to double, whatever its type, so that callers handle one number type.
// A bool gives exactly 1 or 0, and a target of type None gives 0 without touching the pointer.
double SeqTarget::Get() const {
  switch (type) {
    case Float: return *static_cast<float*>(p);
    case Double: return *static_cast<double*>(p);
    case Int: return *static_cast<int*>(p);
    case Bool: return *static_cast<bool*>(p) ? 1.0 : 0.0;
    case None: break;
  }
  return 0;
}

// Narrows a double to the type of the bound variable. The floor argument matters for whole numbers
// alone: -2.5 becomes -3 with it and -2 without it, while for positive values both ways agree.
void SeqTarget::Set(double v, bool floor) const {
  switch (type) {
    case Float: *static_cast<float*>(p) = static_cast<float>(v); break;
    case Double: *static_cast<double*>(p) = v; break;
    case Int: {
      // The limits come before the cast because converting a double outside the range of int is
      // undefined behaviour. A value of 5e12 is stored as 1000000000, and a NaN ends there too,
      // since fmin returns its other argument.
      const double c = std::fmax(-1e9, std::fmin(1e9, floor ? std::floor(v) : std::trunc(v)));
      *static_cast<int*>(p) = static_cast<int>(c);
      break;
    }
    // Any value other than zero sets the flag, so 0.5 counts as true although Get would then
    // return 1.
    case Bool: *static_cast<bool*>(p) = v != 0; break;
    case None: break;
  }
}

// Counts the lines a sequence takes in the file, which is not the number of its items. Steps take
// none, a FloTail item takes one line for its count plus one for each parameter that follows, and
// every other kind takes one. Two values, a step and a tail of 4 parameters give 2 + 0 + 5 = 7.
int SequenceLineCount(const std::vector<SeqItem>& seq) {
  int n = 0;
  for (const SeqItem& it : seq) {
    if (it.kind == SeqKind::Step) continue;
    if (it.kind == SeqKind::FloTail) {
      int nf = 0;
      // Called with a null list, so nothing but the count in nf is used here. Without a
      // fluorophore collection nf stays 0 and the tail is its count line alone.
      if (pFLUOROPHORES) pFLUOROPHORES->CreateListofTotalNumberOfParametersToBeSaved(&nf, nullptr, 0, 0);
      n += 1 + nf;
    } else {
      ++n;
    }
  }
  return n;
}

namespace {

// These four overloads pick the type tag from the pointer's type at compile time. The casts in Get
// and Set are right only because tag and pointer are made together here, and a pointer to another
// type does not compile.
SeqTarget T(float* p) { return {SeqTarget::Float, p}; }
SeqTarget T(double* p) { return {SeqTarget::Double, p}; }
SeqTarget T(int* p) { return {SeqTarget::Int, p}; }
SeqTarget T(bool* p) { return {SeqTarget::Bool, p}; }

std::string Fmt(const char* f, int a) { return plat::CFormat(f, a); }
std::string Fmt(const char* f, int a, int b) { return plat::CFormat(f, a, b); }

// Builds one sequence line by line.
class Seq {
 public:
  explicit Seq(ZEZIWindow* w) : w_(w) {}
  // Position in this vector is position in the file. Appending may move the storage, so a
  // reference returned by Add or its short forms is good only until the next item is appended;
  // later access goes through an index.
  std::vector<SeqItem> items;

  template <class P>
  SeqItem& Add(SeqKind k, const std::string& label, P* p) {
    SeqItem it;
    it.kind = k;
    it.label = label;
    it.target = T(p);
    items.push_back(std::move(it));
    // The reference lets a caller set the extra fields, such as check, missing or roundDown,
    // straight after adding the line.
    return items.back();
  }
  template <class P>
  SeqItem& F(const std::string& l, P* p) { return Add(SeqKind::Flag, l, p); }
  template <class P>
  SeqItem& V(const std::string& l, P* p) { return Add(SeqKind::Value, l, p); }
  template <class P>
  SeqItem& E(const std::string& l, P* p) { return Add(SeqKind::Exp, l, p); }
  SeqItem& I(const std::string& l, int* p) { return Add(SeqKind::Int, l, p); }
  // A whole-number line without a variable of its own: the caller gives `write` and `store`.
  SeqItem& Computed(const std::string& l) {
    SeqItem it;
    it.kind = SeqKind::Int;
    it.label = l;
    items.push_back(std::move(it));
    return items.back();
  }
  template <class P, class Q>
  void P2(const std::string& l, P* v, Q* vary) {
    // Appends two lines, first the value and then its fit flag, whose label is the same with
    // "Vary" in front: "SHetA" is followed by "VarySHetA". Where a flag comes first or has an
    // irregular label, the two lines are spelled out with V and F.
    V(l, v);
    F("Vary" + l, vary);
  }
  void Step(std::function<void(bool, double)> f, bool onlyAfterRead = false) {
    SeqItem it;
    it.kind = SeqKind::Step;
    it.step = std::move(f);
    it.onlyAfterRead = onlyAfterRead;
    items.push_back(std::move(it));
  }
  void Always(std::function<void()> f) {
    // Drops both arguments of the step and leaves onlyAfterRead false, so this form suits code
    // that does not depend on the value just read.
    Step([f = std::move(f)](bool, double) { f(); });
  }

  // ---- shared blocks ----
  void NonParti() {
    // NonPartiVbar and its fit flag belong to the same subject but are not in this block. They
    // stand further down the sequence, in Vbar, and have to stay there for the lines to match.
    F("bWithNonPartiSpec", &bWithNonPartiSpec);
    V("NonPartiMass", &NonPartiMass);
    F("bFitNonPartiMass", &bFitNonPartiMass);
    V("NonPartiS", &NonPartiS);
    F("bFitNonPartiS", &bFitNonPartiS);
    F("bFitNonPartiConc", &bFitNonPartiConc);
  }
  // selfAssoc: the groups of one component, whose non-ideality is self-association.
  void ConcDep(bool selfAssoc) {
    SeqItem it;
    // One line stands for two flags, so the item has no target and is handled by its kind. Which
    // of the two flags the model should use is settled by the step behind it.
    it.kind = SeqKind::NonIdeal;
    it.label = "bNonidealSelfAssoc||bNonidealHeteroAssoc";
    items.push_back(it);
    ZEZIWindow* w = w_;
    Step(
        [w, selfAssoc](bool, double) {
          // The question is asked only when the flag that is set belongs to the other kind of
          // model. Answering yes swaps the two flags, so exactly one is set afterwards; any other
          // answer leaves both as they are. When the right flag or neither is set, nothing
          // happens.
          if (selfAssoc && bNonidealHeteroAssoc) {
            if (w->MessageBox("switch bNonidealHeteroAssoc to bNonidealSelfAssoc?",
                              "LOAD GLOBAL PARAMETERS", plat::MB_YESNO) == plat::IDYES)
              bNonidealSelfAssoc = true, bNonidealHeteroAssoc = false;
          } else if (!selfAssoc && bNonidealSelfAssoc) {
            if (w->MessageBox("switch bNonidealSelfAssoc to bNonidealHeteroAssoc?",
                              "LOAD GLOBAL PARAMETERS", plat::MB_YESNO) == plat::IDYES)
              bNonidealSelfAssoc = false, bNonidealHeteroAssoc = true;
          }
        },
        true);
    V("logkcdepsmgml", &logkcdepsmgml);
    F("bFitkcdepsSelfAssoc", &bFitkcdepsSelfAssoc);
  }
  void Optimizer() {
    SeqItem it;
    // The fit method has neither label nor target here, just its kind, yet it counts as one line
    // in SequenceLineCount.
    it.kind = SeqKind::Method;
    items.push_back(it);
  }
  void EqNonIdeal() {
    F("bWithEqNonIdeality", &bWithEqNonIdeality);
    V("EqSecondVirialB", &EqSecondVirialB);
    F("VaryEqSecondVirialB", &VaryEqSecondVirialB);
    F("bWithHydrodynamicsdepkd", &bWithHydrodynamicsdepkd);
  }
  void Koff1() {
    // The label says koff1 while the variable is logHetkoff. The flag's label, "vary koff1", does
    // not fit the pattern of P2 either, hence the two separate lines.
    V("koff1", &logHetkoff);
    F("vary koff1", &VarylogHetkoff);
  }
  void Koff2() {
    // The trimer model keeps this value in a variable of its own, while the fit flag on the next
    // line is shared. The choice is made when the list is built, so bHetABTrimer must already be
    // right by then.
    V("koff2", bHetABTrimer ? &logHetkoff2trimer : &logHetkoff2);
    F("vary koff2", &VarylogHetkoff2);
  }
  void Vbar() {
    V("NonPartiVbar", &NonPartiVbar);
    F("bFitNonPartiVbar", &bFitNonPartiVbar);
  }
  void IsoCorr() {
    F("bIsoConcCorrectionFitA", &bIsoConcCorrectionFitA);
    F("bIsoConcCorrectionFitB", &bIsoConcCorrectionFitB);
    F("bIsoConcCorrectionFitC", &bIsoConcCorrectionFitC);
  }
  void IncompA() {
    F("VaryIncompetentFractA", &VaryIncompetentFractA);
    V("IncompetentFractA", &IncompetentFractA);
    V("ihomoassocincompn", &ihomoassocincompn);
  }
  void Oligomer(const char* tag) {
    // Puts the tag between two parts of a label: with "124", the parts "Vary" and "SecondStepDiff"
    // give "Vary124SecondStepDiff". The tag changes the labels only. All the models using this
    // block share the variables ending in 148, so the line "logKaMoTe124" is held in logKaMoTe148.
    auto l = [tag](const char* a, const char* b) { return std::string(a) + tag + b; };
    F("VaryCtotHetA", &VaryCtotHetA);
    F("VaryMassA", &VaryMassA);
    V("AssocMassA", &AssocMassA);
    F(l("Vary", "SecondStepDiff"), &Vary148SecondStepDiff);
    F(l("VarylogKaMoTe", ""), &VarylogKaMoTe148);
    V(l("logKaMoTe", ""), &logKaMoTe148);
    F(l("VarylogKaMoOct", ""), &VarylogKaMoOct148);
    V(l("logKaMoOct", ""), &logKaMoOct148);
    F(l("VarySedMo", ""), &VarySedMo148);
    V(l("SedCoeffMo", ""), &SedCoeffMo148);
    F(l("VarySedTe", ""), &VarySedTe148);
    V(l("SedCoeffTe", ""), &SedCoeffTe148);
    F(l("VarySedOct", ""), &VarySedOct148);
    V(l("SedCoeffOct", ""), &SedCoeffOct148);
    F("bSedEqMassConservation", &bSedEqMassConservation);
  }
  void SmallOligomer(const std::string& x) {
    // As in Oligomer, x alters the label and not the storage: with "Tri" the line "logKaMoTri" is
    // tied to logKaMoDi, the same variable that "logKaMoDi" uses for the dimer.
    F("VaryCtotHetA", &VaryCtotHetA);
    V("logKaMo" + x, &logKaMoDi);
    F("VarylogKaMo" + x, &VarylogKaMoDi);
    V("ihomoassocincompn", &ihomoassocincompn);
    V("AssocMassA", &AssocMassA);
    F("VaryMassA", &VaryMassA);
    F("VarySedMo", &VarySedMo);
    V("SedCoeffMo", &SedCoeffMo);
    F("VarySed" + x, &VarySedDi);
    V("SedCoeff" + x, &SedCoeffDi);
    F("bSedEqMassConservation", &bSedEqMassConservation);
    V("IncompetentFractA", &IncompetentFractA);
    F("VaryIncompetentFractA", &VaryIncompetentFractA);
  }
  void SelfAssocTail() {
    ConcDep(true);
    NonParti();
    Optimizer();
    EqNonIdeal();
    Koff1();
    if (bConfChangeKin)  // after item 29: the conformational change has no non-ideality
      Always([] {
        // The step stands behind the ConcDep, NonParti and EqNonIdeal lines because it overrules
        // values those lines carry. Placed ahead of them, its settings would be replaced again by
        // what the file holds.
        EqSecondVirialB = 0;
        VaryEqSecondVirialB = 0;
        ihomoassocincompn = 1;
        bSedEqMassConservation = true;
        bNonidealSelfAssoc = bNonidealHeteroAssoc = bFitkcdepsSelfAssoc = false;
        bWithNonPartiSpec = bFitNonPartiMass = bFitNonPartiVbar = bFitNonPartiS = false;
        bFitNonPartiConc = false;
      });
    Vbar();
    V("CtotHetACorrection", &CtotHetACorrection);
    IsoCorr();
  }
  void HetHead() {
    // Opening lines common to all models of group 6. HeteroSequences puts each model's own
    // constants and s-values behind them, then HetTail and HetEnd.
    P2("logHetKa", &logHetKa, &VarylogHetKa);
    F("VaryCtotHetA", &VaryCtotHetA);
    F("VaryCtotHetB", &VaryCtotHetB);
    V("AssocMassA", &AssocMassA);
    V("AssocMassB", &AssocMassB);
    P2("SHetA", &SHetA, &VarySHetA);
    P2("SHetB", &SHetB, &VarySHetB);
    P2("SHetAB", &SHetAB, &VarySHetAB);
    F("bSedEqMassConservation", &bSedEqMassConservation);
    P2("IncompetentFractA", &IncompetentFractA, &VaryIncompetentFractA);
    P2("IncompetentFractB", &IncompetentFractB, &VaryIncompetentFractB);
  }
  void HetEnthalpy() {
    // The enthalpy differences follow the enthalpies read.
    P2("HetEnthalpyAB", &HetEnthalpyAB, &VaryHetEnthalpyAB);
    V("HetEnthalpyABB", &HetEnthalpyABB);
    Step(
        [](bool, double) {
          // Each difference is taken against the complex one step smaller, so the AB line must
          // come before this step. With -10 for AB and -25 for ABB the difference is -15.
          diffHetEnthalpyABB = HetEnthalpyABB - HetEnthalpyAB;
          // The trimer's ABBB enthalpy was read earlier, in HeteroSequences, before ABB was known.
          // Taking the difference again here makes it fit the ABB value that has just arrived.
          if (bHetABTrimer) diffHetEnthalpyABBB = HetEnthalpyABBB - HetEnthalpyABB;
        },
        true);
    F("VaryHetEnthalpyABB", &VaryHetEnthalpyABB);
    V("HetEnthalpyAAB", &HetEnthalpyAAB);
    Step([](bool, double) { diffHetEnthalpyAAB = HetEnthalpyAAB - HetEnthalpyAB; }, true);
    F("VaryHetEnthalpyAAB", &VaryHetEnthalpyAAB);
    P2("HetEnthalpyAA", &HetEnthalpyAA, &VaryHetEnthalpyAA);
    P2("HetEnthalpyBB", &HetEnthalpyBB, &VaryHetEnthalpyBB);
    V("HetEnthalpyAABB", &HetEnthalpyAABB);
    // This difference is taken against AAB and not against AB, so it relies on the AAB line a few
    // lines above having been read.
    Step([](bool, double) { diffHetEnthalpyAABB = HetEnthalpyAABB - HetEnthalpyAAB; }, true);
    F("VaryHetEnthalpyAABB", &VaryHetEnthalpyAABB);
  }
  void HetTail() {
    // The block ends before the concentration dependence because several models add lines of their
    // own, such as anisotropies, between this point and HetEnd.
    F("bConcBMolarRatio", &bConcBMolarRatio);
    NonParti();
    Optimizer();
    Koff1();
    Koff2();
    HetEnthalpy();
    Vbar();
    V("CtotHetACorrection", &CtotHetACorrection);
    V("CtotHetBCorrection", &CtotHetBCorrection);
  }
  void HetEnd() {
    ConcDep(false);
    IsoCorr();
  }
  void AnisoAB() {
    P2("AnisoA", &AnisoA, &VaryAnisoA);
    P2("AnisoB", &AnisoB, &VaryAnisoB);
    // The scope operator is needed because the member function AnisoAB hides the global variable
    // of the same name inside this class.
    P2("AnisoAB", &::AnisoAB, &VaryAnisoAB);
  }
  void ItcLinkage() {
    P2("logKa25", &logKa25, &VarylogKa25);
    P2("deltaH25", &deltaH25, &VarydeltaH25);
    P2("HeatCapacity25", &HeatCapacity25, &VaryHeatCapacity25);
    P2("nlinkedion", &nlinkedion, &Varynlinkedion);
    V("ReferenceSaltConc", &ReferenceSaltConc);
    P2("pKafree", &pKafree, &VarypKafree);
    P2("deltapKacomplex_free", &deltapKacomplex_free, &VarydeltapKacomplex_free);
    P2("deltaHprotonationfree", &deltaHprotonationfree, &VarydeltaHprotonationfree);
    P2("deltadeltaHHprotonationcomplex_free", &deltadeltaHHprotonationcomplex_free,
       &VarydeltadeltaHHprotonationcomplex_free);
    P2("deltaCpprotonationfree", &deltaCpprotonationfree, &VarydeltaCpprotonationfree);
    P2("deltadeltaCpprotonationcomplex_free", &deltadeltaCpprotonationcomplex_free,
       &VarydeltadeltaCpprotonationcomplex_free);
  }
  void TriHead() {
    // Opening lines common to groups 7 and 8. The off-rate is left out because it is followed by
    // different lines in the two groups; the ABC models add it first thing in TriABC.
    F("VaryCtotHetA", &VaryCtotHetA);
    F("VaryCtotHetB", &VaryCtotHetB);
    F("VaryCtotHetC", &VaryCtotHetC);
    P2("IncompetentFractA", &IncompetentFractA, &VaryIncompetentFractA);
    P2("IncompetentFractB", &IncompetentFractB, &VaryIncompetentFractB);
    P2("IncompetentFractC", &IncompetentFractC, &VaryIncompetentFractC);
    V("AssocMassA", &AssocMassA);
    V("AssocMassB", &AssocMassB);
    V("AssocMassC", &AssocMassC);
    P2("SHetA", &SHetA, &VarySHetA);
    P2("SHetB", &SHetB, &VarySHetB);
    P2("SHetC", &SHetC, &VarySHetC);
    P2("SHetAB", &SHetAB, &VarySHetAB);
    P2("logHetKa", &logHetKa, &VarylogHetKa);
    P2("HetEnthalpyAB", &HetEnthalpyAB, &VaryHetEnthalpyAB);
  }
  void TriABC() {
    // The value has the label used in Koff1 but the flag is called "VarylogHetkoff" here, so
    // calling Koff1 would write a different label for the second line.
    V("koff1", &logHetkoff);
    F("VarylogHetkoff", &VarylogHetkoff);
    PairAC();
    P2("logHetkoffAC", &logHetkoffAC, &VarylogHetkoffAC);
    P2("SHetABC", &SHetABC, &VarySHetABC);
    P2("logHetABCcoop", &logHetABCcoop, &VarylogHetABCcoop);
    P2("HetEnthalpyddABC", &HetEnthalpyddABC, &VaryHetEnthalpyddABC);
    P2("logHetkoffABCdissoCcoop", &logHetkoffABCdissoCcoop, &VarylogHetkoffABCdissoCcoop);
    P2("logHetkoffABCdissoBcoop", &logHetkoffABCdissoBcoop, &VarylogHetkoffABCdissoBcoop);
  }
  void TriMid() {
    // Used by the four-component model as well as by the three-component ones, so a line added
    // here shifts the files of groups 7, 8 and 9 alike.
    F("bSedEqMassConservation", &bSedEqMassConservation);
    F("bConcBMolarRatio", &bConcBMolarRatio);
    NonParti();
    Optimizer();
    Vbar();
  }
  void TriCtot() {
    V("CtotHetACorrection", &CtotHetACorrection);
    V("CtotHetBCorrection", &CtotHetBCorrection);
    V("CtotHetCCorrection", &CtotHetCCorrection);
  }
  void TwoSite() {
    // The second AB site is described relative to the first, and the lines for the doubly bound
    // complex follow. All models of group 8 have this block directly after TriHead.
    P2("SHetAB2AB", &SHetAB2AB, &VarySHetAB2AB);
    P2("logHetKab2Kab", &logHetKab2Kab, &VarylogHetKab2Kab);
    P2("HetEnthalpyAB2AB", &HetEnthalpyAB2AB, &VaryHetEnthalpyAB2AB);
    P2("SHetABB", &SHetABB, &VarySHetABB);
    P2("logCoopAB12", &logCoopAB12, &VarylogCoopAB12);
    P2("HetEnthalpyABB", &HetEnthalpyABB, &VaryHetEnthalpyABB);
  }
  void PairAC() {
    P2("SHetAC", &SHetAC, &VarySHetAC);
    P2("logHetKAC", &logHetKAC, &VarylogHetKAC);
    P2("HetEnthalpyAC", &HetEnthalpyAC, &VaryHetEnthalpyAC);
  }
  void PairBC() {
    P2("SHetBC", &SHetBC, &VarySHetBC);
    P2("logHetKBC", &logHetKBC, &VarylogHetKBC);
    P2("HetEnthalpyBC", &HetEnthalpyBC, &VaryHetEnthalpyBC);
  }
  void BABC() {
    P2("SHetABC", &SHetABC, &VarySHetABC);
    P2("logHetAB1Ccoop", &logHetAB1Ccoop, &VarylogHetAB1Ccoop);
    P2("HetEnthalpyddABC", &HetEnthalpyddABC, &VaryHetEnthalpyddABC);
    P2("SHetAB2Cratio", &SHetAB2Cratio, &VarySHetAB2Cratio);
    P2("logHetAB2Ccoop", &logHetAB2Ccoop, &VarylogHetAB2Ccoop);
    P2("HetEnthalphyAB2Cratio", &HetEnthalphyAB2Cratio, &VaryHetEnthalphyAB2Cratio);
    P2("SHetBABC", &SHetBABC, &VarySHetBABC);
    P2("HetBABCCoop", &HetBABCCoop, &VaryHetBABCCoop);
    P2("HetEnthalpyBABC", &HetEnthalpyBABC, &VaryHetEnthalpyBABC);
  }
  void CBAB() {
    // Values and flags are listed singly because their names do not pair up: P2 with "RSHetCBAB"
    // would label the flag "VaryRSHetCBAB" where the line is called "VarySHetCBAB". From SHetCBABC
    // on the names are regular again.
    V("RSHetCBAB", &RSHetCBAB);
    F("VarySHetCBAB", &VarySHetCBAB);
    V("HetCBABCoop", &HetCBABCoop);
    F("VaryHetCBABCoop", &VaryHetCBABCoop);
    V("HetEnthalpyCBABratio", &HetEnthalpyCBABratio);
    F("VaryHetEnthalpyCBAB", &VaryHetEnthalpyCBAB);
    P2("SHetCBABC", &SHetCBABC, &VarySHetCBABC);
    P2("HetCBABCCoop", &HetCBABCCoop, &VaryHetCBABCCoop);
    P2("HetEnthalpydCBABC", &HetEnthalpydCBABC, &VaryHetEnthalpydCBABC);
  }
  void AnisoIndep() {
    AnisoAB();
    P2("AnisoBAABratio", &AnisoBAABratio, &VaryAnisoBAABratio);
    P2("AnisoABB", &AnisoABB, &VaryAnisoABB);
  }
  void AnisoComp() {
    P2("AnisoA", &AnisoA, &VaryAnisoA);
    P2("AnisoB", &AnisoB, &VaryAnisoB);
    P2("AnisoC", &AnisoC, &VaryAnisoC);
    P2("AnisoAB", &::AnisoAB, &VaryAnisoAB);
    P2("AnisoBAABratio", &AnisoBAABratio, &VaryAnisoBAABratio);
    P2("AnisoABB", &AnisoABB, &VaryAnisoABB);
    P2("AnisoCB", &AnisoCB, &VaryAnisoCB);
    P2("AnisoBCCBratio", &AnisoBCCBratio, &VaryAnisoBCCBratio);
    P2("AnisoBCB", &AnisoBCB, &VaryAnisoBCB);
  }
  void Segment(int k) {
    // The tables turn the segment number into its variables. Index 0 is a null filler, so k must
    // be 1, 2 or 3; anything else would bind a null pointer or read past the arrays.
    int* n[] = {nullptr, &nMCDspecies1, &nMCDspecies2, &nMCDspecies3};
    float* smin[] = {nullptr, &MCDsmin1, &MCDsmin2, &MCDsmin3};
    float* smax[] = {nullptr, &MCDsmax1, &MCDsmax2, &MCDsmax3};
    bool* linlog[] = {nullptr, &MCDlinlog1, &MCDlinlog2, &MCDlinlog3};
    float* ff0[] = {nullptr, &MCDff01, &MCDff02, &MCDff03};
    bool* fitff0[] = {nullptr, &MCDfitff01, &MCDfitff02, &MCDfitff03};
    // The reference stays usable through the block below, as no further line is appended until
    // that is done.
    SeqItem& first = I(Fmt("resolution c(s) #%d", k), n[k]);
    if (k == 3) {  // the third segment is recognised by its label
      // The label opens a block of six lines, this one included, which matches the six lines each
      // call appends. If a line is added to the segment, blockLen has to grow with it. The absent
      // function sets the segment's size to 0, so that no old third segment stays in use.
      first.blockLabel = "resolution c(s) #3";
      first.blockLen = 6;
      first.absent = [] { nMCDspecies3 = 0; };
    }
    V(Fmt("MCDsmin%d", k), smin[k]);
    V(Fmt("MCDsmax%d", k), smax[k]);
    F(Fmt("MCDlinlog%d", k), linlog[k]);
    V(Fmt("ff0 c(s) #%d", k), ff0[k]);
    F(Fmt("MCDfitff0%d", k), fitff0[k]);
  }
  void Discrete() {
    // The species are stored by quantity and not one after another: all masses, then all exist
    // flags, then all s-values and the two sets of fit flags. With the 11 single lines the block
    // has 5 * MAXMIXCONTIDISC + 11 lines, so changing that constant changes the file layout.
    F("MCDWithTikhReg", &MCDWithTikhReg);
    V("MCDWPval", &MCDWPval);
    F("MCDbNormalize", &MCDbNormalize);
    for (int j = 1; j <= MAXMIXCONTIDISC; ++j) V(Fmt("MCDglobM #%d", j), &MCDglobM[j]);
    for (int j = 1; j <= MAXMIXCONTIDISC; ++j) F(Fmt("exist #%d", j), &MCDSpecExistArray[j]);
    for (int j = 1; j <= MAXMIXCONTIDISC; ++j) V(Fmt("MCDglobS #%d", j), &MCDglobS[j]);
    for (int j = 1; j <= MAXMIXCONTIDISC; ++j) F(Fmt("MCDfitM #%d", j), &MCDfitM[j]);
    for (int j = 1; j <= MAXMIXCONTIDISC; ++j) F(Fmt("MCDfitS #%d", j), &MCDfitS[j]);
    F("bMCDlinkM", &bMCDlinkM);
    I("nMCDlinkMBase", &nMCDlinkMBase);
    I("nMCDlinkMfrom", &nMCDlinkMfrom);
    I("nMCDlinkMto", &nMCDlinkMto);
    F("bMCDlinkS", &bMCDlinkS);
    I("nMCDlinkSBase", &nMCDlinkSBase);
    I("nMCDlinkSfrom", &nMCDlinkSfrom);
    I("nMCDlinkSto", &nMCDlinkSto);
  }
  void Table3(const char* name, float (&t)[4][4]) {
    // Rows and columns count from 1, so row 0 and column 0 of the 4 by 4 array are not part of the
    // file. The nine lines run along a row first: [1][1], [1][2], [1][3], [2][1] and so on.
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) V(std::string(name) + Fmt("[%d][%d]", i, j), &t[i][j]);
  }
  void MultiWL(int key) {
    // Thirty lines, three for each of ten species. The key passed in is that of the file and not
    // of the current model; it is used at the end, where keys 5, 6 and 7 give 1, 2 and 3 signals
    // and other keys leave the number alone.
    for (int i = 1; i <= 10; ++i)
      for (int j = 1; j <= 3; ++j) V(Fmt("MultiWLExtDisc[%d][%d]", i, j), &MultiWLExtDisc[i][j]);
    Table3("MultiWLExtCont1", MultiWLExtCont1);
    Table3("MultiWLExtCont2", MultiWLExtCont2);
    // The index is kept instead of a reference because the nine lines of the table are appended
    // before the block is marked, and each of them may move the storage.
    const std::size_t cont3 = items.size();
    Table3("MultiWLExtCont3", MultiWLExtCont3);
    items[cont3].blockLabel = "MultiWLExtCont3";
    items[cont3].blockLen = 9;
    F("bExtInChromophoreMultiples", &bExtInChromophoreMultiples).mayReuseLast = true;
    const std::size_t disc = items.size();
    for (int j = 1; j <= 10; ++j)
      F(Fmt("bExtInChromMultiplesDisc[%d]", j), &bExtInChromMultiplesDisc[j]);
    // As with the table above, the first line carries the mark for the whole block, and blockLen
    // must equal the number of lines the loop appended.
    items[disc].blockLabel = "bExtInChromMultiplesDisc";
    items[disc].blockLen = 10;
    const std::size_t chromo = items.size();
    Table3("MultiWLChromoExt", MultiWLChromoExt);
    items[chromo].mayReuseLast = true;
    // The arrays are used from index 1, as are the rows of this table; the null at index 0 is
    // never reached by the loop.
    int* with[] = {nullptr, WithCont1Chroms, WithCont2Chroms, WithCont3Chroms};
    for (int c = 1; c <= 3; ++c)
      for (int j = 1; j <= 3; ++j) {
        SeqItem& it = I(Fmt("WithCont%dChroms[%d]", c, j), &with[c][j]);
        it.roundDown = true;
        it.hasMissing = true;
        // Files without these lines get 1 for the first two segments and 0 for the third, the same
        // zeros the absent function below sets.
        it.missing = c < 3 ? 1 : 0;
        // The three lines of the third segment form one block, so only the first of them carries
        // the label, the length and the function that clears all three values together.
        if (c == 3 && j == 1) {
          it.blockLabel = "WithCont3Chroms";
          it.blockLen = 3;
          it.absent = [] { WithCont3Chroms[1] = WithCont3Chroms[2] = WithCont3Chroms[3] = 0; };
        }
      }
    bool* fit[] = {&bFitChromo1WL1, &bFitChromo1WL2, &bFitChromo1WL3,
                   &bFitChromo2WL1, &bFitChromo2WL2, &bFitChromo2WL3,
                   &bFitChromo3WL1, &bFitChromo3WL2, &bFitChromo3WL3};
    // The list runs through the three wavelengths of one chromophore before the next chromophore.
    // For k = 5 the label is built from 5 / 3 + 1 = 2 and 5 % 3 + 1 = 3, giving "bFitChromo2WL3",
    // which is the sixth pointer of the table.
    for (int k = 0; k < 9; ++k)
      F(Fmt("bFitChromo%dWL%d", k / 3 + 1, k % 3 + 1), fit[k]).mayReuseLast = k == 0;
    // The number of signals the file was written for.
    if (key >= 5 && key <= 7) Always([key] { nMultiWLParametersEntered = key - 4; });
  }
  void TotalConc() {
    // Gives each line of this block a value for files that lack it. Flags and concentrations fall
    // back to 0, while the tolerance and the s-range take 0.01 and 0.3 to 10, so that a missing
    // line does not leave them at zero.
    auto m = [](SeqItem& it, double v) { it.hasMissing = true, it.missing = v; };
    m(F("bWithMultWLTotalConcReg", &bWithMultWLTotalConcReg), 0);
    m(F("bAutoAdjustWLTotalConcRegAlpha", &bAutoAdjustWLTotalConcRegAlpha), 0);
    m(V("dMultiWLTotalConcRegAlpha", &dMultiWLTotalConcRegAlpha), 0);
    m(E("dMultiWLTotalConc1", &dMultiWLTotalConc1), 0);
    m(E("dMultiWLTotalConc2", &dMultiWLTotalConc2), 0);
    m(E("dMultiWLTotalConc3", &dMultiWLTotalConc3), 0);
    m(F("bAutoAdjustWLTotalConcTolerance", &bAutoAdjustWLTotalConcTolerance), 0);
    m(V("dMultiWLTotalConcTolerance", &dMultiWLTotalConcTolerance), 0.01);
    m(F("bTotalConcConstraintRelative", &bTotalConcConstraintRelative), 0);
    m(V("fMultiWLTotalConcSMIN", &fMultiWLTotalConcSMIN), 0.3);
    m(V("fMultiWLTotalConcSMAX", &fMultiWLTotalConcSMAX), 10);
  }
  void VbarAlt() {
    // Same scheme as in TotalConc, whose place this block takes for the hybrid models. The values
    // for missing lines switch the options off and leave usable numbers behind them, such as 0.73
    // for VBAR20alt.
    auto m = [](SeqItem& it, double v) { it.hasMissing = true, it.missing = v; };
    m(F("bVaryVBAR", &bVaryVBAR), 0);
    m(V("fVaryVBARSmin", &fVaryVBARSmin), 0);
    m(V("fVaryVBARSmax", &fVaryVBARSmax), 100);
    m(V("VBAR20alt", &VBAR20alt), 0.73);
    m(F("bVaryVBAR20alt", &bVaryVBAR20alt), 0);
    m(F("bUseVBAR20alt", &bUseVBAR20alt), 0);
    m(F("bInvariantParticleVBARoverwrite", &bInvariantParticleVBARoverwrite), 0);
    m(V("HDExchangeMax", &HDExchangeMax), 1.0155);
  }
  void Species() {
    F("bFitMandS", &bFitMandS);
    for (int k = 1; k <= 4; ++k) F(Fmt("piComponentExist[%d]", k), &piComponentExist[k]);
    for (int k = 1; k <= 4; ++k)
      F(Fmt("piVaryConc[%d]", k), &piVaryConc[k]).write = [k] {
        return piVaryConc[k] != 0 || (bAutoVaryConc && piComponentExist[k] != 0) ? 1.0 : 0.0;
      };
    for (int k = 1; k <= 4; ++k) F(Fmt("piVarySed[%d]", k), &piVarySed[k]);
    for (int k = 1; k <= 4; ++k) F(Fmt("piVaryDiffCoeff[%d]", k), &piVaryDiffCoeff[k]);
    Optimizer();
    for (int k = 1; k <= 4; ++k) V(Fmt("pfConcentration #%d", k), &pfConcentration[k]);
    // Mass and diffusion coefficient share one variable, and bFitMandS decides what it is called.
    // The label is fixed while the list is built, so it shows the setting held at that moment and
    // not one read from a later file line.
    for (int k = 1; k <= 4; ++k)
      V(Fmt(bFitMandS ? "Mass #%d" : "pfDiffCoeff #%d", k), &pfDiffCoeff[k]);
    for (int k = 1; k <= 4; ++k) V(Fmt("pfSed #%d", k), &pfSed[k]);
  }

 private:
  // Needed for the question asked in ConcDep. The pointer is copied into that step, so the window
  // has to live as long as the finished list, not just as long as this builder.
  ZEZIWindow* w_;
};

bool Any(std::initializer_list<bool> flags) {
  for (bool f : flags)
    if (f) return true;
  return false;
}

}  // namespace

// The tests run from top to bottom and the first match decides, so if flags of two groups were set
// the lower number would win. The result is 0 when no flag listed here is set, and
// CurrentModelSequence then returns an empty list.
int SequenceGroup() {
  if (Any({bMonoTetraOctamer, bMonoDimerTetramer, bMonoMmerNmer})) return 1;
  if (b2StepIsodesmic) return 2;
  if (bHomoNAssoc) return 3;
  if (bIASingleSpec) return 4;
  if (Any({bMonoDimer, bConfChangeKin, bMonoTrimer})) return 5;
  if (Any({bHetABC, bHetABCGlobalITCSalt, bHetABCGlobalITCTemp, bHetABCGlobalITCTempPHBuffer,
           bHetABCGlobalITCBuffer, bHetABC2Site, bHetABTrimer, bHetAABC2Site, bHetAABBCC2Site,
           bHetAABBCCHomoHetero}))
    return 6;
  if (Any({bHetABCTriple, bHetABC_comp})) return 7;
  // Groups 7 and 8 are built by the same function, which looks at the flags again to tell the
  // models apart. A new model flag has to be added both here and there.
  if (Any({bHetABBCTriple, bHetABC2Site_indep, bHetABBCCTriple, bHetABC2Site_comp,
           bHetABC2Site_compMACRO, bHetABC2Site_comp2}))
    return 8;
  if (bQuadABCD) return 9;
  if (Any({bMixContiDisc, bGlobMixContiDisc, bMultiWLContiDisc, bFloMultiContiDisc})) return 10;
  if (Any({bSpeciesAnalysis, bVelBoundSlope, bSpeciesMassBalance, bDiscreteDistribution}))
    return 11;
  if (bNonIdealSedimentation) return 12;
  if (Any({bContinuousSDistribution, b2dDistSFFAnalysis, b2dDistSRAnalysis, b2dDistMFFAnalysis}))
    return 13;
  return 0;
}

namespace {

// The branches repeat the tests of SequenceGroup in the same order, and the last one takes
// whatever is left of groups 1 to 5. A model added to those groups without a branch here would
// silently get the monomer-dimer lines.
void SelfAssocSequences(Seq& s) {
  if (Any({bMonoTetraOctamer, bMonoDimerTetramer, bMonoMmerNmer})) {
    // True for the general M-mer and N-mer model, the only one of the three that has to store its
    // two association numbers.
    const bool nm = !bMonoTetraOctamer && !bMonoDimerTetramer;
    s.Oligomer(bMonoTetraOctamer ? "148" : bMonoDimerTetramer ? "124" : "1nm");
    s.IncompA();
    s.NonParti();
    s.ConcDep(true);
    if (nm) {
      s.V("MoMNassocM", &MoMNassocM);
      s.V("MoMNassocN", &MoMNassocN);
    }
    s.Optimizer();
    s.EqNonIdeal();
    s.Koff1();
    s.Koff2();
    s.Vbar();
    s.V("CtotHetACorrection", &CtotHetACorrection);
    s.IsoCorr();
  } else if (b2StepIsodesmic) {
    s.F("VaryCtotHetA", &VaryCtotHetA);
    s.F("VaryMassA", &VaryMassA);
    s.V("AssocMassA", &AssocMassA);
    // Both step sizes are whole numbers and are rounded down, so 2.9 is taken as 2.
    s.I("IsodeFirstStepN", &IsodeFirstStepN).roundDown = true;
    s.I("IsodeAddN", &IsodeAddN).roundDown = true;
    s.F("VaryIsodeSedcoeff1", &VaryIsodeSedcoeff1);
    s.V("IsodeSedcoeff1", &IsodeSedcoeff1);
    s.F("VaryIsodeSedcoeff2", &VaryIsodeSedcoeff2);
    s.V("IsodeSedcoeff2", &IsodeSedcoeff2);
    s.F("VaryIsodeSedcoeffExponent", &VaryIsodeSedcoeffExponent);
    s.V("IsodeSedcoeffExponent", &IsodeSedcoeffExponent);
    s.F("VarylogIsodeKStep1", &VarylogIsodeKStep1);
    s.V("logIsodeKStep1", &logIsodeKStep1);
    s.F("VarylogIsodeKStep2", &VarylogIsodeKStep2);
    s.V("logIsodeKStep2", &logIsodeKStep2);
    s.F("bSedEqMassConservation", &bSedEqMassConservation);
    s.IncompA();
    s.NonParti();
    s.ConcDep(true);
    s.Optimizer();
    s.EqNonIdeal();
    s.Vbar();
    s.V("CtotHetACorrection", &CtotHetACorrection);
    s.IsoCorr();
  } else if (bHomoNAssoc) {
    s.F("VaryCtotHetA", &VaryCtotHetA);
    s.V("ihomoassocn", &ihomoassocn);
    s.V("HomoAssocKa", &HomoAssocKa);
    s.F("VaryHomoAssocKa", &VaryHomoAssocKa);
    s.V("ihomoassocincompn", &ihomoassocincompn);
    s.V("AssocMassA", &AssocMassA);
    s.F("VaryMassA", &VaryMassA);
    s.F("VarySedMo", &VarySedMo);
    s.V("SedCoeffMo", &SedCoeffMo);
    // The labels speak of N, but the values share the variables of the dimer model, as in
    // SmallOligomer.
    s.F("VarySedN", &VarySedDi);
    s.V("SedCoeffN", &SedCoeffDi);
    s.F("bSedEqMassConservation", &bSedEqMassConservation);
    s.V("IncompetentFractA", &IncompetentFractA);
    s.F("VaryIncompetentFractA", &VaryIncompetentFractA);
    s.SelfAssocTail();
  } else if (bIASingleSpec) {
    s.F("VaryCtotHetA", &VaryCtotHetA);
    // A single species has no association, so its file has no lines for these parameters. The
    // steps in this branch set them to neutral values instead, which keeps settings left by an
    // earlier model from acting on this one.
    s.Always([] { logKaMoDi = 0, VarylogKaMoDi = 0, ihomoassocincompn = 0; });
    s.V("AssocMassA", &AssocMassA);
    s.F("VaryMassA", &VaryMassA);
    s.F("VarySedMo", &VarySedMo);
    s.V("SedCoeffMo", &SedCoeffMo);
    s.Always([] { VarySedDi = 0, SedCoeffDi = 1; });
    s.F("bSedEqMassConservation", &bSedEqMassConservation);
    s.Always([] {
      IncompetentFractA = 0, VaryIncompetentFractA = 0;
      // No line after this step carries these variables: ConcDep, NonParti and Vbar are not called
      // in this branch, so the values set here last.
      bNonidealSelfAssoc = bNonidealHeteroAssoc = bFitkcdepsSelfAssoc = bWithNonPartiSpec = false;
      logkcdepsmgml = 0, NonPartiMass = 1, NonPartiVbar = 0.73, NonPartiS = 1;
      bFitNonPartiMass = bFitNonPartiVbar = bFitNonPartiS = bFitNonPartiConc = false;
    });
    s.Optimizer();
    s.EqNonIdeal();
    s.Always([] { logHetkoff = 0, VarylogHetkoff = 0; });
    s.IsoCorr();
  } else if (bMonoTrimer) {
    s.SmallOligomer("Tri");
    s.SelfAssocTail();
  } else {  // bMonoDimer, bConfChangeKin
    s.SmallOligomer("Di");
    s.SelfAssocTail();
    // Only the dimer and conformational change models have anisotropy lines; the trimer branch
    // above ends with the common tail.
    s.P2("AnisoA", &AnisoA, &VaryAnisoA);
    s.P2("AnisoAA", &AnisoAA, &VaryAnisoAA);
  }
}

// Builds group 6 as a frame with a variable middle: HetHead first, HetEnd last, and between them
// the lines of one model around HetTail. The flags are tested in turn and the first that is set
// decides.
void HeteroSequences(Seq& s) {
  s.HetHead();
  if (bHetABC) {
    s.HetTail();
    s.AnisoAB();
  } else if (bHetABC2Site) {
    s.P2("logKa2Ka1ratio", &logKa2Ka1ratio, &VarylogKa2Ka1ratio);
    s.P2("SHetABB", &SHetABB, &VarySHetABB);
    s.HetTail();
    s.AnisoAB();
    s.P2("AnisoABB", &AnisoABB, &VaryAnisoABB);
  } else if (bHetABTrimer) {
    // The trimer stores this ratio in its own variable but shares the fit flag with the other
    // models, so the flag's label has no "trimer" in it and P2 cannot be used.
    s.V("logKa2Ka1ratiotrimer", &logKa2Ka1ratiotrimer);
    s.F("VarylogKa2Ka1ratio", &VarylogKa2Ka1ratio);
    s.P2("SHetABB", &SHetABB, &VarySHetABB);
    s.P2("logKa3Ka1ratio", &logKa3Ka1ratio, &VarylogKa3Ka1ratio);
    s.P2("SHetABBB", &SHetABBB, &VarySHetABBB);
    s.P2("HetEnthalpyABBB", &HetEnthalpyABBB, &VaryHetEnthalpyABBB);
    // At this point the ABB enthalpy is still the one held before, because its line comes later in
    // HetTail. HetEnthalpy takes the difference again once that line has been read.
    s.Always([] { diffHetEnthalpyABBB = HetEnthalpyABBB - HetEnthalpyABB; });
    s.P2("logHetkoff3", &logHetkoff3, &VarylogHetkoff3);
    s.HetTail();
  } else if (bHetAABC2Site) {
    s.P2("logKa2Ka1ratio", &logKa2Ka1ratio, &VarylogKa2Ka1ratio);
    s.P2("logHetKaAMoDi", &logHetKaAMoDi, &VarylogHetKaAMoDi);
    s.P2("logHetKaA2", &logHetKaA2, &VarylogHetKaA2);
    s.P2("SHetAA", &SHetAA, &VarySHetAA);
    s.P2("SHetAAB", &SHetAAB, &VarySHetAAB);
    s.P2("SHetAABB", &SHetAABB, &VarySHetAABB);
    s.HetTail();
  } else if (bHetAABBCC2Site) {
    s.P2("logKa2Ka1ratio", &logKa2Ka1ratio, &VarylogKa2Ka1ratio);
    s.P2("logHetKaAMoDi", &logHetKaAMoDi, &VarylogHetKaAMoDi);
    s.P2("logHetKaA2", &logHetKaA2, &VarylogHetKaA2);
    s.P2("logHetKaBMoDi", &logHetKaBMoDi, &VarylogHetKaBMoDi);
    s.P2("logHetKaB2", &logHetKaB2, &VarylogHetKaB2);
    // This ratio has no fit flag, so it takes a single line where its neighbours take two.
    s.V("logKb2b1ratio", &logKb2b1ratio);
    s.P2("SHetAA", &SHetAA, &VarySHetAA);
    s.P2("SHetBB", &SHetBB, &VarySHetBB);
    s.P2("SHetAAB", &SHetAAB, &VarySHetAAB);
    s.P2("SHetABB", &SHetABB, &VarySHetABB);
    s.P2("SHetAABB", &SHetAABB, &VarySHetAABB);
    s.HetTail();
    s.F("bHetAABBCC2SiteClosure", &bHetAABBCC2SiteClosure);
  } else if (bHetAABBCCHomoHetero) {
    s.P2("logKa2Ka1ratio", &logKa2Ka1ratio, &VarylogKa2Ka1ratio);
    s.P2("logHetKaAMoDi", &logHetKaAMoDi, &VarylogHetKaAMoDi);
    s.P2("logHetKaBMoDi", &logHetKaBMoDi, &VarylogHetKaBMoDi);
    s.P2("SHetAA", &SHetAA, &VarySHetAA);
    s.P2("SHetBB", &SHetBB, &VarySHetBB);
    s.P2("SHetAABB", &SHetAABB, &VarySHetAABB);
    s.HetTail();
  } else {  // the four ITC linkage analyses
    // Reached by the four bHetABCGlobalITC flags. Their linkage constants go between the common
    // head and tail, and they have no anisotropy lines.
    s.ItcLinkage();
    s.HetTail();
  }
  s.HetEnd();
}

void TripleSequences(Seq& s) {
  s.TriHead();
  // These two models have one AB site and use the ABC cooperativity lines. The other branch
  // describes two AB sites, with the lines for larger complexes depending on where C binds.
  if (bHetABCTriple || bHetABC_comp) {
    s.TriABC();
    s.TriMid();
    if (bHetABC_comp) {
      s.P2("AnisoA", &AnisoA, &VaryAnisoA);
      s.P2("AnisoB", &AnisoB, &VaryAnisoB);
      s.P2("AnisoC", &AnisoC, &VaryAnisoC);
      s.P2("AnisoAB", &::AnisoAB, &VaryAnisoAB);
      s.P2("AnisoAC", &AnisoAC, &VaryAnisoAC);
    }
  } else {
    s.TwoSite();
    if (bHetABBCTriple || bHetABC2Site_indep) {
      s.PairAC();
      s.BABC();
      s.TriMid();
      // Only the independent-site variant adds anisotropies; bHetABBCTriple goes straight on to
      // the closing lines.
      if (bHetABC2Site_indep) s.AnisoIndep();
    } else {
      // Here C pairs with B and not with A, and the complexes with B between its partners need the
      // extra CBAB lines. The order of PairBC, BABC and CBAB is part of the file layout.
      s.PairBC();
      s.BABC();
      s.CBAB();
      s.TriMid();
      // Of the four models in this branch, bHetABBCCTriple is the one without anisotropy lines.
      // The two pairs below are added for bHetABC2Site_comp2 alone.
      if (!bHetABBCCTriple) s.AnisoComp();
      if (bHetABC2Site_comp2) {
        s.P2("AnisoBAC", &AnisoBAC, &VaryAnisoBAC);
        s.P2("AnisoCABBACratio", &AnisoCABBACratio, &VaryAnisoCABBACratio);
      }
    }
  }
  s.TriCtot();
  s.IsoCorr();
}

void QuadSequence(Seq& s) {
  s.F("VaryCtotHetA", &VaryCtotHetA);
  s.F("VaryCtotHetB", &VaryCtotHetB);
  s.F("VaryCtotHetC", &VaryCtotHetC);
  s.F("VaryCtotHetD", &VaryCtotHetD);
  s.P2("IncompetentFractA", &IncompetentFractA, &VaryIncompetentFractA);
  s.P2("IncompetentFractB", &IncompetentFractB, &VaryIncompetentFractB);
  s.P2("IncompetentFractC", &IncompetentFractC, &VaryIncompetentFractC);
  s.P2("IncompetentFractD", &IncompetentFractD, &VaryIncompetentFractD);
  s.V("AssocMassA", &AssocMassA);
  s.V("AssocMassB", &AssocMassB);
  s.V("AssocMassC", &AssocMassC);
  s.V("AssocMassD", &AssocMassD);
  s.P2("SHetA", &SHetA, &VarySHetA);
  s.P2("SHetB", &SHetB, &VarySHetB);
  s.P2("SHetC", &SHetC, &VarySHetC);
  s.P2("SHetD", &SHetD, &VarySHetD);
  s.P2("SHetAB", &SHetAB, &VarySHetAB);
  s.P2("logHetKa", &logHetKa, &VarylogHetKa);
  s.P2("HetEnthalpyAB", &HetEnthalpyAB, &VaryHetEnthalpyAB);
  // The BC pair reuses the three-component block, while CD and DA are written out. The pairs go
  // round the ring AB, BC, CD, DA, and the three-part complexes follow in the same manner.
  s.PairBC();
  s.P2("SHetCD", &SHetCD, &VarySHetCD);
  s.P2("logHetKCD", &logHetKCD, &VarylogHetKCD);
  s.P2("HetEnthalpyCD", &HetEnthalpyCD, &VaryHetEnthalpyCD);
  s.P2("SHetDA", &SHetDA, &VarySHetDA);
  s.P2("logHetKDA", &logHetKDA, &VarylogHetKDA);
  s.P2("HetEnthalpyDA", &HetEnthalpyDA, &VaryHetEnthalpyDA);
  s.P2("SHetABC", &SHetABC, &VarySHetABC);
  s.P2("logHetABCcoop", &logHetABCcoop, &VarylogHetABCcoop);
  s.P2("HetEnthalpyddABC", &HetEnthalpyddABC, &VaryHetEnthalpyddABC);
  s.P2("SHetBCD", &SHetBCD, &VarySHetBCD);
  s.P2("logHetBCDcoop", &logHetBCDcoop, &VarylogHetBCDcoop);
  s.P2("HetEnthalpyddBCD", &HetEnthalpyddBCD, &VaryHetEnthalpyddBCD);
  s.P2("SHetCDA", &SHetCDA, &VarySHetCDA);
  s.P2("logHetCDAcoop", &logHetCDAcoop, &VarylogHetCDAcoop);
  s.P2("HetEnthalpyddCDA", &HetEnthalpyddCDA, &VaryHetEnthalpyddCDA);
  s.P2("SHetDAB", &SHetDAB, &VarySHetDAB);
  s.P2("logHetDABcoop", &logHetDABcoop, &VarylogHetDABcoop);
  s.P2("HetEnthalpyddDAB", &HetEnthalpyddDAB, &VaryHetEnthalpyddDAB);
  s.P2("SHetABCD", &SHetABCD, &VarySHetABCD);
  s.P2("logHetABCDcoop", &logHetABCDcoop, &VarylogHetABCDcoop);
  s.P2("HetEnthalpyddABCD", &HetEnthalpyddABCD, &VaryHetEnthalpyddABCD);
  s.TriMid();
  // The shared block stops at C, so the correction of D is added behind it. The same is done for
  // its concentration flag after IsoCorr.
  s.TriCtot();
  s.V("CtotHetDCorrection", &CtotHetDCorrection);
  s.IsoCorr();
  s.F("bIsoConcCorrectionFitD", &bIsoConcCorrectionFitD);
  s.F("bABCDEnergyTot", &bABCDEnergyTot);
}

// After the lists of the hybrid and multi-signal models are read, every active experiment's
// work areas follow their sizes.
void FollowDistributionSizes() {
  const bool hybrid = bMixContiDisc || bGlobMixContiDisc;
  // The hybrid models and the multi-wavelength model share one list, and the argument tells which
  // of the two is meant. The fluorophore model skips this unless one of those flags is also set.
  if (bMultiWLContiDisc || hybrid) FollowMCDListSize(hybrid);
  if (!bFloMultiContiDisc) return;
  // The number of signals follows the number of fluorophores, or 0 when there is no collection. It
  // has to be set before the loop, as the experiments allocate their work areas from the current
  // sizes.
  FloSetgNMULTIContiMwls(pFLUOROPHORES ? pFLUOROPHORES->GetNFLOs() : 0);
  // Experiments are numbered from 1. Empty slots and inactive experiments are passed over, and
  // without an experiment table the loop does not start.
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x)
    if (ppAllExperiments[x] && ppAllExperiments[x]->bIsActive) ppAllExperiments[x]->AllocateLocalFloLammAndNormalEqs();
}

void DistributionSequence(Seq& s, int key) {
  // Hybrid takes precedence wherever both could hold: the multi-signal lines and the fluorophore
  // tail are added only when hybrid is false.
  const bool multi = bMultiWLContiDisc || bFloMultiContiDisc;
  const bool hybrid = bMixContiDisc || bGlobMixContiDisc;
  if (bFloMultiContiDisc && !hybrid && !bMultiWLContiDisc)
    s.Always([] {
      // Runs before the first line of the model, so that a collection exists by the time the tail
      // at the end is counted or read. An existing collection is kept with its contents; a new one
      // is held by the global pointer and starts with room for 3.
      if (!pFLUOROPHORES) {
        pFLUOROPHORES = new CAllFluorophores;
        pFLUOROPHORES->Allocate(3);
      }
    });
  s.Segment(1);
  s.Segment(2);
  s.Discrete();
  // The multi-signal lines stand between the discrete species and the third segment, which is why
  // that segment is not appended together with the first two.
  if (multi && !hybrid) s.MultiWL(key);
  s.Segment(3);
  s.Optimizer();
  SeqItem& spec1 = s.F("bMCDfloatSpec1", &bMCDfloatSpec1);
  spec1.hasMissing = true;
  spec1.missing = 0;
  if (hybrid)
    s.VbarAlt();
  else
    s.TotalConc();
  // The lists are made from the segments and discrete species, so this step has to come after all
  // of their lines.
  s.Always([] { MakeGlobalMCDLists(); });
  s.IsoCorr();
  if (bFloMultiContiDisc && !hybrid && !bMultiWLContiDisc) {
    // One item stands for a whole run of lines whose number is known only from the fluorophores;
    // SequenceLineCount adds them up for this kind.
    SeqItem it;
    it.kind = SeqKind::FloTail;
    it.label = "total # flopars to follow";
    s.items.push_back(it);
  }
  // Placed last because the sizes depend on the lists made above and, for the fluorophore model,
  // on the tail as well.
  s.Always(FollowDistributionSizes);
}

// A file name carried as the text of a line whose value is 1 when a name follows. A name that
// cannot stand on one line is not written; reading an empty text keeps the current name.
void FileNameLine(Seq& s, const char* label, char* name) {
  SeqItem& it = s.Computed(label);
  // True for a name that is not empty and holds no line break. The pointer is captured and not the
  // text, so the buffer is looked at when the line is written and must outlive the list.
  const auto fits = [name] { return name[0] && !std::strpbrk(name, "\r\n"); };
  it.write = [fits] { return fits() ? 1.0 : 0.0; };
  // The number is ignored on reading, because the text itself shows whether a name follows.
  // Without this empty function the line, having no target, would have nowhere to put its value.
  it.store = [](double) {};
  it.writeText = [name, fits] { return fits() ? std::string(name) : std::string(); };
  // A text that would not fit with its closing zero is ignored as a whole, so a name is never cut
  // short. The buffer must hold TALVORN_MAXPATH characters.
  it.storeText = [name](const std::string& text) {
    if (!text.empty() && text.size() < TALVORN_MAXPATH)
      std::snprintf(name, TALVORN_MAXPATH, "%s", text.c_str());
  };
}

// The continuous c(s) and the two-dimensional distributions: what their dialog holds, the
// regularisation chosen in the menu, the exchange of the normal equations and the fit method.
void ContinuousDistributionSequence(Seq& s, ZEZIWindow* w) {
  // Makes a check for a whole number with the given lower limit. A check returns the text of a
  // fault, and an empty text means that the value is accepted.
  const auto count = [](int least) { return [least](double v) { return DistributionCountFault(v, least); }; };
  if (bContinuousSDistribution) {
    s.I("nDistribSpecies", &nDistribSpecies).check = count(1);
    s.V("Smin", &Smin);
    s.V("Smax", &Smax);
    s.V("PriorFrictionalRatio", &PriorFrictionalRatio);
    s.F("iFitPriorFrictionalRatio", &iFitPriorFrictionalRatio);
  } else {
    const bool mff = b2dDistMFFAnalysis;
    const bool sr = b2dDistSRAnalysis;
    // Picks the variables for the two axes. The first three entries are min, max and step of the
    // first axis, M or s, and the last three those of the second, R or ff0. The sources, the
    // labels and the copies in Grid all use this order, so index k means the same in each table.
    float* focus[6] = {mff ? &Mmin2dfocus : &Smin2dfocus,   mff ? &Mmax2dfocus : &Smax2dfocus,
                       mff ? &Minc2dfocus : &Sinc2dfocus,   sr ? &Rmin2dfocus : &ff0min2dfocus,
                       sr ? &Rmax2dfocus : &ff0max2dfocus, sr ? &Rinc2dfocus : &ff0inc2dfocus};
    float* coarse[6] = {mff ? &MminCoarse2d : &SminCoarse2d, mff ? &MmaxCoarse2d : &SmaxCoarse2d,
                        mff ? &MngridCoarse2d : &SincCoarse2d,
                        sr ? &RminCoarse2d : &ff0minCoarse2d, sr ? &RmaxCoarse2d : &ff0maxCoarse2d,
                        sr ? &RincCoarse2d : &ff0incCoarse2d};
    const char* x = mff ? "M" : "S";
    const char* y = sr ? "R" : "ff0";
    const char* what[3] = {"min", "max", "inc"};
    // The steps and the number of coarse M nodes size the grid: refused where they are read.
    // The values of the file are gathered as they are checked (the current settings stand for
    // lines the file lacks), so that the line after them can refuse a grid they cannot make.
    struct Grid {
      GridAxisSettings x = TwoDAxisSettings(false), y = TwoDAxisSettings(true);
      bool two = bUse2grids2d;
    };
    // The checks run long after this function has returned, so the gathered values live on the
    // heap. The checks of the focus and coarse lines hold plain pointers into them; the ones of
    // bUse2grids2d and bUseGridFromFile hold the shared pointer that keeps them alive.
    const auto grid = std::make_shared<Grid>();
    double* focusIn[6] = {&grid->x.min, &grid->x.max, &grid->x.inc, &grid->y.min, &grid->y.max, &grid->y.inc};
    double* coarseIn[6] = {&grid->x.minCoarse, &grid->x.maxCoarse, &grid->x.incCoarse,
                           &grid->y.minCoarse, &grid->y.maxCoarse, &grid->y.incCoarse};
    const auto gather = [](double* into, std::function<std::string(double)> rule) {
      // The value is first narrowed to float, as the setting itself will be, so that the grid is
      // judged by the numbers it will really be made from. It is noted before the rule runs, even
      // if the rule then finds a fault.
      return [into, rule](double v) {
        *into = static_cast<float>(v);
        return rule ? rule(v) : std::string();
      };
    };
    const std::function<std::string(double)> step = [](double v) { return DistributionStepFault(v); };
    // The ends of the ranges are values of their quantity, as the dialog takes them: masses
    // and s within their ranges, radii above 0, frictional ratios from 1 to kMaxFrictionRatio.
    const auto quantity = [](PhysDomain d) -> std::function<std::string(double)> {
      // InPhysDomain decides, and the message names the value and the permitted range, so a range
      // changed there is followed here without further edits.
      return [d](double v) {
        return InPhysDomain(d, v) ? std::string()
                                  : plat::CFormat("%g must be %s", v, PhysDomainText(d).c_str());
      };
    };
    const std::function<std::string(double)> xEnd =
        quantity(mff ? PhysDomain::MolarMass : PhysDomain::SedimentationCoefficient);
    const std::function<std::string(double)> yEnd =
        quantity(sr ? PhysDomain::Positive : PhysDomain::SpeciesFrictionRatio);
    // Marks where the grid's lines begin, so that the loops below can go over exactly these and
    // leave out the lines before and after.
    const std::size_t first = s.items.size();
    // The remainder k % 3 gives the role and k < 3 the axis. For k = 4 in the size and radius
    // model the label is "Rmax2dfocus" and the rule that of the second axis; for k = 2 it is the
    // step rule.
    for (int k = 0; k < 6; ++k)
      s.V(std::string(k < 3 ? x : y) + what[k % 3] + "2dfocus", focus[k]).check =
          gather(focusIn[k], k % 3 == 2 ? step : k < 3 ? xEnd : yEnd);
    // The check never refuses anything. It is used to note the value of the file, because the test
    // of the whole grid further down needs it before the setting is used.
    s.F("bUse2grids2d", &bUse2grids2d).check = [grid](double v) {
      grid->two = v == 1.0;
      return std::string();
    };
    for (int k = 0; k < 6; ++k) {
      std::function<std::string(double)> rule = k % 3 != 2 ? (k < 3 ? xEnd : yEnd) : step;
      // With masses on the first axis the third coarse value is a number of nodes and not a step,
      // so it takes the count rule with a lower limit of 2 and a label of its own.
      if (mff && k == 2) rule = count(2);
      s.V(mff && k == 2 ? std::string("MngridCoarse2d")
                        : std::string(k < 3 ? x : y) + what[k % 3] + "Coarse2d",
          coarse[k])
          .check = gather(coarseIn[k], rule);
    }
    // A grid read from a grid file leaves the settings' grid unused. Beside the coarse grid a
    // focus range whose min lies above its max has no node: the grid would be made of the coarse
    // nodes alone, the focus dropped without a word.
    const std::string xName = mff ? "M" : "s", yName = sr ? "R" : "ff0";
    // Being the last line of the grid, this is the first place where all its values are known
    // together. A value of 1 ends the check at once, as the grid then comes from elsewhere.
    s.F("bUseGridFromFile", &bUseGridFromFile).check = [grid, xName, yName](double v) {
      if (v == 1.0) return std::string();
      std::string fault = TwoDGridFault(grid->x, grid->y, grid->two);
      // The first fault found is the one reported: a fault of the whole grid comes before the
      // focus ranges, and the first axis before the second. With a single grid this loop adds
      // nothing.
      for (const auto& [axis, name] : {std::pair{&grid->x, &xName}, {&grid->y, &yName}})
        if (fault.empty() && grid->two && axis->min > axis->max)
          fault = plat::CFormat("the %s focus range has no node: its %s min %g lies above its %s max %g",
                                name->c_str(), name->c_str(), axis->min, name->c_str(), axis->max);
      return fault.empty() ? fault : "the grid of the lines before cannot be made: " + fault;
    };
    // The grid's lines are told apart by their labels: a line repeated or left out is refused
    // where it breaks the order, not taken as the value of the line after it.
    auto labels = std::make_shared<std::vector<std::string>>();
    for (std::size_t i = first; i < s.items.size(); ++i) labels->push_back(s.items[i].label);
    // Done once all grid lines are in place, since the references would not survive further
    // appends. All 14 items share one list of labels: six focus lines, six coarse lines and the
    // two flags.
    for (std::size_t i = first; i < s.items.size(); ++i) {
      SeqItem& it = s.items[i];
      it.orderLabels = labels;
      // The two flags are left out here; only numeric settings have a source noted. The address of
      // the setting serves to identify it.
      if (it.target.type == SeqTarget::Float) {
        const float* setting = static_cast<const float*>(it.target.p);
        // The first line of the grid starts the sources afresh.
        const bool fresh = i == first;
        // Clearing happens with the first line and not while the list is built, so building a list
        // for writing leaves the noted sources untouched.
        it.noteSource = [setting, fresh](const std::string& where) {
          if (fresh) ForgetGridSettingSources();
          NoteGridSettingSource(setting, where);
        };
      }
    }
    FileNameLine(s, "GRIDFILE2D", GRIDFILE2D);
    FileNameLine(s, "RESULTSFILE2D", RESULTSFILE2D);
  }
  s.V("AcceptedVarianceRatio", &AcceptedVarianceRatio);
  SeqItem& reg = s.Computed("regularization: 0 none, 1 Tikhonov-Phillips, 2 MaxEnt");
  // Two flags are folded into one number. If both were set, maximum entropy would be written, as
  // it is tested first.
  reg.write = [] { return bMaxEntRegularization ? 2.0 : bTikhonovRegularization ? 1.0 : 0.0; };
  // Goes through the menu commands instead of setting the two flags, so that reading a file has
  // the same effects as choosing the entry by hand. Values other than 0, 1 and 2 change nothing.
  reg.store = [w](double v) {
    if (v == 2.0)
      w->CmRegbyMaxEnt();
    else if (v == 1.0)
      w->CmRegbySecondDeriv();
    else if (v == 0.0)
      w->CmNoReg();
  };
  s.F("bExportNormalEquations", &bExportNormalEquations);
  s.Optimizer();
}

void SpeciesSequence(Seq& s, ZEZIWindow* w) {
  s.Species();
  // Only the boundary slope model has this line, and files without it get a fraction of 0.8.
  if (bVelBoundSlope) {
    SeqItem& f = s.V("VelBoundFraction", &VelBoundFraction);
    f.hasMissing = true;
    f.missing = 0.8;
  }
  s.Always([w] {
    // The general constraints run first and the settings of the particular model after them, so
    // the latter have the last word on the flags and concentrations.
    ConstrainParameters(w);
    if (bSpeciesAnalysis) {
      // Every component that exists is set to be fitted, whatever its line said, which agrees with
      // the automatic variation switched on below.
      for (int k = 1; k <= 4; ++k)
        if (piComponentExist[k]) piVaryConc[k] = 1;
      bAutoVaryConc = true;
    }
    if (bVelBoundSlope) {
      // This model works with one component, so whatever the file held for the four is cleared and
      // then the first is switched on again, with concentration 0 and not fitted.
      for (int k = 1; k <= 4; ++k) pfConcentration[k] = 0, piVaryConc[k] = 0, piComponentExist[k] = 0;
      piComponentExist[1] = 1;
    }
    bStartupParametersRead = true;
  });
  s.IsoCorr();
}

void NonIdealSequence(Seq& s, ZEZIWindow* w) {
  // The fit method comes first in this sequence, while the other models have it behind their
  // parameters.
  s.Optimizer();
  s.F("VarykcdepConcs", &VarykcdepConcs);
  s.F("VarykcdepSedcoeff", &VarykcdepSedcoeff);
  s.F("Varykcdeps", &Varykcdeps);
  s.F("VarykcdepDiffcoeff", &VarykcdepDiffcoeff);
  s.F("Varykcdepd", &Varykcdepd);
  s.F("bRepulsiveCdep", &bRepulsiveCdep);
  s.V("kcdepSedcoeff", &kcdepSedcoeff);
  s.V("kcdeps", &kcdeps);
  s.V("kcdepDiffcoeff", &kcdepDiffcoeff);
  s.V("kcdepd", &kcdepd);
  // Looks at the value of the line directly before it, so each of the two uses must stay right
  // behind its flag. A 1 releases the fixed time step; any other value leaves the setting alone,
  // so this never fixes the step.
  const auto unfixDt = [](bool, double v) {
    if (v == 1.0) bFixedDt = false;
  };
  s.F("bClaverieCN", &bClaverieCN);
  s.Step(unfixDt, true);
  s.F("bAutoSimMethod", &bAutoSimMethod);
  s.Step(unfixDt, true);
  s.F("bMovingGrid", &bMovingGrid);
  // The file holds the tolerance times 100, as its label says: 0.001 is written as 0.1 and divided
  // back on reading. Both functions must use the same factor, or the value would drift with each
  // save and load.
  SeqItem& tol = s.V("100*FITTOL", &FITTOL);
  tol.write = [] { return 100.0 * FITTOL; };
  tol.store = [](double v) { FITTOL = static_cast<float>(v / 100.0); };
  s.V("nGridSize", &nGridSize).roundDown = true;
  // A grid size from a file is kept within the limits the settings allow.
  s.Always([] {
    // The limit is applied before ChangeNGrid is told the size. With limits of 50 and 5000, for
    // example, a file value of 20000 would be passed on as 5000.
    nGridSize = std::max(nGridSizeLowerLimit, std::min(nGridSizeUpperLimit, nGridSize));
    ChangeNGrid(nGridSize);
  });
  // Max dc/c as the dialogs take it: a value beyond their range loads as the nearest.
  s.V("MaxRelativeIncrease", &UserRelativeIncrease).store = [](double v) {
    // The value goes through SetMaxDcc instead of straight into the bound variable, and its sign
    // is dropped first. On writing, no function is given here, so the line takes the variable as
    // it stands.
    SetMaxDcc(std::fabs(CLTakeMaxRelativeIncrease(v).value));
  };
  s.IsoCorr();
  s.Always([w] {
    // These steps close the sequence, so that they work with the final grid size and with all
    // parameters of the file in place.
    RemoveIterationVectors();
    ConstrainParameters(w);
  });
}

}  // namespace

// Returns the lines for the model selected at the time of the call, or an empty list if there is
// none. The file's key matters for group 10 alone, where it tells how many signals a
// multi-wavelength file was written for. The items hold pointers to global variables, so the list
// owns none of the values.
std::vector<SeqItem> CurrentModelSequence(ZEZIWindow* w, int fileKey) {
  Seq s(w);
  const int group = SequenceGroup();
  if (group >= 1 && group <= 5) SelfAssocSequences(s);
  if (group == 6) HeteroSequences(s);
  if (group == 7 || group == 8) TripleSequences(s);
  if (group == 9) QuadSequence(s);
  if (group == 10) {
    DistributionSequence(s, fileKey);
  }
  if (group == 11) SpeciesSequence(s, w);
  if (group == 12) NonIdealSequence(s, w);
  if (group == 13) ContinuousDistributionSequence(s, w);
  // The list is a member of a local object, which the compiler would otherwise copy; moving it
  // avoids copying all labels and functions.
  return std::move(s.items);
}
