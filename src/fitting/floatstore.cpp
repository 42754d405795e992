// The float store: which fit flags are set, one slot per candidate flag in a fixed walk, so
// that commands can change the flags for a while and put the user's choice back. Slot numbers
// are stored in configuration files (bounds), so the walk order and block sizes are fixed.
#include "fitting/floatstore.h"

#include <cstring>
#include <functional>
#include <vector>

#include "distributions/distribstate.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/winutil.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalstate.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"

int FLOATSTORE[NFLOATSTORE + 1];

namespace {

enum class Mode { Remember, Restore, Visit };

using FlagVisitor = std::function<void(int slot, void* flag, std::size_t size)>;

class FloatWalk {
 public:
  explicit FloatWalk(Mode m, FlagVisitor visit = {}) : mode_(m), visit_(std::move(visit)) {}
  // One slot for `flag`: recorded when `record` holds and the flag is set; written back by a
  // restore when `restore` holds.
  template <class T>
  void E(T& flag, bool record, bool restore = true) {
    ++slot_;
    if (mode_ == Mode::Visit) {
      visit_(slot_, &flag, sizeof(T));
      return;
    }
    if (mode_ == Mode::Remember) {
      if (overflow_ || !record || !flag) return;
      if (slot_ > NFLOATSTORE) {
        ErrorMessage("Error: Running out of floating parameter storage", 0);
        overflow_ = true;
        return;
      }
      FLOATSTORE[slot_] = 1;
    } else if (restore && slot_ <= NFLOATSTORE) {
      flag = static_cast<T>(FLOATSTORE[slot_] != 0);
    }
  }
  void Skip(int n) { slot_ += n; }
  // A slot for a parameter that always floats: recorded as set, never written back.
  void Always() {
    if (mode_ == Mode::Visit) {
      visit_(++slot_, nullptr, 0);
      return;
    }
    int dummy = 1;
    E(dummy, true, false);
  }
  bool remembering() const { return mode_ == Mode::Remember; }
  bool visiting() const { return mode_ == Mode::Visit; }
  bool overflow() const { return overflow_; }
  int slots() const { return slot_; }

 private:
  Mode mode_;
  FlagVisitor visit_;
  int slot_ = 0;
  bool overflow_ = false;
};

bool ActiveSlot(int i) { return ppAllExperiments && ppAllExperiments[i] && ppAllExperiments[i]->bIsActive; }

void Walk(FloatWalk& w) {
  // Block 1: 21 slots per experiment slot, then its local anisotropy flags.
  for (int i = 1; i <= iMaxExp; i++) {
    if (!ActiveSlot(i) && !(w.visiting() && ppAllExperiments && ppAllExperiments[i])) {
      w.Skip(21);
      continue;
    }
    CExperiment& e = *ppAllExperiments[i];
    const bool ownMenBot = iLINKMENBOTS && iLINKMENBOTS[i] == e.iExperimentNumber;
    w.E(e.blocalVaryMeniscus, ownMenBot);
    w.E(e.blocalVaryBottom, ownMenBot);
    for (int k = 1; k <= 8; k++) {
      if (e.piFitSpectralChanges)
        w.E(e.piFitSpectralChanges[k], true);
      else
        w.Skip(1);
    }
    w.E(e.VarydeltaHapplocal, true);
    w.E(e.FitITCBaselineSlope, true);
    w.E(e.VaryITCBaseline, true);
    w.E(e.FitITCLocalIncompA, true);
    w.E(e.FitITCLocalIncompB, true);
    w.E(e.FitITCLocalIncompC, true);
    w.E(e.FitITCLocalIncompD, true);
    // Extinction coefficients float only beside data that has them: with only DLS or ITC data
    // the flags are not recorded, and a restore leaves them as the user set them (they take
    // effect again once such data is loaded).
    const bool ext = !bAllXpDLS && !bAllXpITC;
    w.E(e.bVaryExtinctionCoeffA, ext, ext);
    w.E(e.bVaryExtinctionCoeffB, ext, ext);
    w.E(e.bVaryExtinctionCoeffC, ext, ext);
    w.E(e.bFitDLSCoherenceAreas, true);
    if (ActiveSlot(i) && bXpContainAnisotropy && e.ExperimentType == ANISOTROPY && e.bLocalAnisotropySpecies &&
        e.pFitLocalAnisotropySpecies)
      for (int k = 1; k <= NMAXSpectralChanges; k++) w.E(e.pFitLocalAnisotropySpecies[k], true);
  }
  // Block 2: the signal factors of the global hybrid distribution, one per active experiment
  // after the first; they always float.
  if (bGlobMixContiDisc && nMCDspecies1 + nMCDspecies2 + nMCDspecies3 > 0) {
    bool first = true;
    for (int i = 1; i <= iMaxExp; i++) {
      if (!ActiveSlot(i)) continue;
      if (first)
        first = false;
      else
        w.Always();
    }
  }
  // Block 3: discrete species and segments of the hybrid and multi-signal modes.
  if (bMixContiDisc || bGlobMixContiDisc || bMultiWLContiDisc || bFloMultiContiDisc) {
    for (int j = 1; j <= MAXMIXCONTIDISC; j++) {
      w.E(MCDfitM[j], MCDSpecExistArray[j] == 1);
      w.E(MCDfitS[j], MCDSpecExistArray[j] == 1);
    }
    w.E(MCDfitff01, nMCDspecies1 > 0);
    w.E(MCDfitff02, nMCDspecies2 > 0);
    w.E(MCDfitff03, nMCDspecies3 > 0);
    if (bMultiWLContiDisc || bFloMultiContiDisc)
      for (bool* f : {&bFitChromo1WL1, &bFitChromo1WL2, &bFitChromo1WL3, &bFitChromo2WL1, &bFitChromo2WL2,
                      &bFitChromo2WL3, &bFitChromo3WL1, &bFitChromo3WL2, &bFitChromo3WL3})
        w.E(*f, true);
  }
  // The frictional ratio of the c(s) distribution (a mode that has no block 3).
  if (bContinuousSDistribution) w.E(iFitPriorFrictionalRatio, true);
  // Block 4: the fit flags of the fluorophore set, as the set lists them.
  if (bFloMultiContiDisc && pFLUOROPHORES) {
    int n = 0;
    const int* flags = pFLUOROPHORES->CreateListOfPotentialVariables(&n);
    std::vector<int> list(flags, flags + n + 1);
    for (int j = 1; j <= n; j++) {
      if (w.visiting())
        w.Always();  // a copy of the set's flags: no place of its own to name
      else
        w.E(list[j], true);
    }
    if (!w.remembering()) pFLUOROPHORES->ApplyListOfVariation(list.data(), n);
  }
  // Block 5.
  w.E(VarylogHetkoff, bXpContansKinetics);
  w.E(VarylogHetkoff2, bXpContansKinetics);
  w.E(VarylogHetkoff3, bXpContansKinetics);
  w.E(VarylogHetkoffAC, bXpContansKinetics);
  w.E(VarylogHetkoffABCdissoCcoop, bXpContansKinetics);
  w.E(VarylogHetkoffABCdissoBcoop, bXpContansKinetics);
  w.E(VaryEqSecondVirialB, true);
  w.E(bVaryVBAR, true);
  w.E(bVaryVBAR20alt, true);
  w.E(bFitNonPartiMass, true);
  w.E(bFitNonPartiVbar, true);
  w.E(bFitNonPartiS, true);
  w.E(bFitNonPartiConc, true);
  w.E(bFitkcdepsSelfAssoc, true);
  // Block 6: components.
  for (int j = 1; j <= 4; j++) {
    if (!piComponentExist[j]) continue;
    w.E(piVaryConc[j], bSpeciesMassBalance, bSpeciesMassBalance);
    w.E(piVaryDiffCoeff[j], true);
    w.E(piVarySed[j], bXpContainSVELorDLS, bXpContainSVELorDLS);
  }
  // Block 7.
  for (int* f : {&VarykcdepConcs, &VarykcdepDiffcoeff, &VarykcdepSedcoeff, &Varykcdepd, &Varykcdeps, &VaryAnisoAA,
                 &VaryAnisoA, &VaryAnisoB, &VaryAnisoAB, &VaryAnisoABB, &VaryAnisoBAABratio, &VaryAnisoCB,
                 &VaryAnisoBCCBratio, &VaryAnisoBCB, &VaryAnisoC, &VaryAnisoAC, &VaryAnisoBAC, &VaryAnisoCABBACratio})
    w.E(*f, true);
  // Block 8: quench factors.
  for (int i = 1; i <= iMaxExp; i++) {
    if (!ActiveSlot(i)) continue;
    CExperiment& e = *ppAllExperiments[i];
    if (e.DataType != SWLIMITSISOTHERM || !e.bXpWithQuenchFactors || !ppiLINKSPECCHANGES ||
        !ppiLINKSPECCHANGES[i] || ppiLINKSPECCHANGES[i][1] != e.iExperimentNumber || !e.piFitSpectralChanges)
      continue;
    for (int k = 1; k <= NMAXSpectralChanges; k++) w.E(e.piFitSpectralChanges[k], true);
  }
  // Block 9: model constants; s, h, m mark the data a flag needs to be recorded.
  const bool s = bXpContainSVELorDLS, h = bXpContainITC, m = bXpContainAUCorDLS;
  struct Flag {
    int* f;
    bool rec;
  };
  const Flag block9[] = {
      {&VarySHetA, s}, {&VarySHetB, s}, {&VarySHetC, s}, {&VarySHetAB, s}, {&VarySHetAC, s}, {&VarySHetBC, s},
      {&VarySHetABC, s}, {&VarySHetABB, s}, {&VarySHetABBB, s}, {&VarySHetAA, s}, {&VaryHetEnthalpyAA, h},
      {&VaryHetEnthalpyAC, h}, {&VaryHetEnthalpyBC, h}, {&VaryHetEnthalpyddABC, h}, {&VarySHetAAB, s},
      {&VaryHetEnthalpyAAB, h}, {&VarySHetBB, s}, {&VaryHetEnthalpyBB, h}, {&VarySHetAABB, s},
      {&VaryHetEnthalpyAABB, h}, {&VaryMassA, m}, {&VaryMassB, m}, {&VaryMassC, m},
      {&VaryMassD, m && IsQuadComponentInteractingSystem()}, {&VarySedMo, s}, {&VarySedDi, s}, {&VarySedMo148, s},
      {&VaryIsodeSedcoeff1, s}, {&VarylogIsodeKStep1, true}, {&VarylogIsodeKStep2, true},
      {&VaryIsodeSedcoeffExponent, s}, {&VaryIsodeSedcoeff2, s}, {&VarySedTe148, s}, {&VarySedOct148, s},
      {&VaryHomoAssocKa, true}, {&VarylogKaMoTe148, true}, {&VarylogKaMoOct148, true}, {&VarylogKaMoDi, true},
      {&VarylogHetKa, true}, {&VarylogKa25, true}, {&Varynlinkedion, true}, {&VarydeltaH25, true},
      {&VaryHeatCapacity25, true}, {&VarypKafree, true}, {&VarydeltapKacomplex_free, true},
      {&VarydeltaHprotonationfree, true}, {&VarydeltadeltaHHprotonationcomplex_free, true},
      {&VarydeltaCpprotonationfree, true}, {&VarydeltadeltaCpprotonationcomplex_free, true}, {&VarylogHetKAC, true},
      {&VarylogHetKBC, true}, {&VarylogHetKab2Kab, true}, {&VarySHetAB2AB, s}, {&VaryHetEnthalpyAB2AB, h},
      {&VarylogCoopAB12, true}, {&VarylogHetAB1Ccoop, true}, {&VarylogHetAB2Ccoop, true}, {&VarySHetAB2Cratio, s},
      {&VaryHetEnthalphyAB2Cratio, h}, {&VaryHetBABCCoop, true}, {&VarySHetBABC, s}, {&VaryHetEnthalpyBABC, h},
      {&VaryHetCBABCoop, true}, {&VarySHetCBAB, s}, {&VaryHetEnthalpyCBAB, h}, {&VaryHetCBABCCoop, true},
      {&VarySHetCBABC, s}, {&VaryHetEnthalpydCBABC, h}, {&VarylogHetABCcoop, true}, {&VaryHetEnthalpyAB, h},
      {&VaryHetEnthalpyABB, h}, {&VaryHetEnthalpyABBB, h}, {&VarylogKa2Ka1ratio, true}, {&VarylogKa3Ka1ratio, true},
      {&VarylogHetKaA2, true}, {&VarylogHetKaAMoDi, true}, {&VarylogHetKaB2, true}, {&VarylogHetKaBMoDi, true},
      {&VaryIncompetentFractA, true}, {&VaryIncompetentFractB, true}, {&VaryIncompetentFractC, true},
      {&VaryIncompetentFractD, true}, {&VaryCtotHetA, true}, {&VaryCtotHetB, true},
  };
  for (const Flag& f : block9) w.E(*f.f, f.rec);
  w.E(bIsoConcCorrectionFitC, true);
  w.E(VaryCtotHetC, true);
  w.E(VaryCtotHetD, true);
  const bool itc = IsInteractingSystem() && bXpContainITC;
  w.E(VaryGlobalITCCellConcCorrection, itc);
  w.E(VaryGlobalITCSyringConcCorrection, itc);
  // Block 10: local ITC concentration corrections.
  if (itc)
    for (int i = 1; i <= iMaxExp; i++) {
      if (!ActiveSlot(i)) continue;
      w.E(ppAllExperiments[i]->bFitITCCellConcCorrLocal, true);
      w.E(ppAllExperiments[i]->bFitITCSyringConcCorrLocal, true);
    }
  // Block 11: the four-component model.
  if (IsQuadComponentInteractingSystem() && bQuadABCD) {
    const Flag block11[] = {{&VarySHetD, s}, {&VarySHetCD, s}, {&VarySHetDA, s}, {&VarySHetBCD, s},
                            {&VarySHetCDA, s}, {&VarySHetDAB, s}, {&VarySHetABCD, s}, {&VarylogHetKCD, true},
                            {&VarylogHetKDA, true}, {&VarylogHetBCDcoop, true}, {&VarylogHetCDAcoop, true},
                            {&VarylogHetDABcoop, true}, {&VarylogHetABCDcoop, true}, {&VaryHetEnthalpyCD, h},
                            {&VaryHetEnthalpyDA, h}, {&VaryHetEnthalpyddBCD, h}, {&VaryHetEnthalpyddCDA, h},
                            {&VaryHetEnthalpyddDAB, h}, {&VaryHetEnthalpyddABCD, h}};
    for (const Flag& f : block11) w.E(*f.f, f.rec);
  }
}

}  // namespace

void InitializeFloatStore() {
  for (int i = 0; i <= NFLOATSTORE; i++) FLOATSTORE[i] = 0;
}

bool RememberWhatToFloat() {
  for (int i = 1; i <= NFLOATSTORE; i++) FLOATSTORE[i] = 0;
  FloatWalk w(Mode::Remember);
  Walk(w);
  return !w.overflow();
}

void RestoreWhatToFloat() {
  FloatWalk w(Mode::Restore);
  Walk(w);
}

void VisitFitFlags(const std::function<void(int slot, void* flag, std::size_t size)>& visit) {
  FloatWalk w(Mode::Visit, visit);
  Walk(w);
}

KeptFitFlags::KeptFitFlags() {
  VisitFitFlags([this](int, void* flag, std::size_t size) {
    if (!flag) return;
    const auto* p = static_cast<const unsigned char*>(flag);
    kept_.emplace_back(flag, std::vector<unsigned char>(p, p + size));
  });
}

void KeptFitFlags::PutBack() const {
  for (const auto& [where, bytes] : kept_) std::memcpy(where, bytes.data(), bytes.size());
}

int FloatStoreSlotCount() {
  // A remember walk counts the slots; the store is put back afterwards.
  int saved[NFLOATSTORE + 1];
  for (int i = 0; i <= NFLOATSTORE; i++) saved[i] = FLOATSTORE[i];
  FloatWalk w(Mode::Remember);
  Walk(w);
  for (int i = 0; i <= NFLOATSTORE; i++) FLOATSTORE[i] = saved[i];
  return w.slots();
}
