// The fluorescence-detected mode's parameter dialog: fills its buffer from the hybrid model and
// the fluorophore set, shows template 1021, and on OK writes the photophysics, the species and
// the segments back, repairs what cannot hold, asks the zapping of each bleaching fluorophore
// and rebuilds the lists and the per-experiment storage of the decomposition.
#include "multisignal/flodialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/mcddialogs.h"
#include "distributions/mcdfields.h"
#include "distributions/mixcontidisc.h"
#include "distributions/prior.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "distributions/mcdchecks.h"
#include "kit/sounds.h"
#include "kit/winutil.h"
#include "multisignal/flostate.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"
#include "resources/flotemplates.h"
#include "shell/zeziwindow.h"

MonoChromFloContiDiscTransferStruct mcFloContiDiscTransferStruct;
// One record serves the fluorophores in turn. GetZapRParameters overwrites each of its fields
// before the box opens, so texts left by a cancelled box do not reach the next fluorophore.
ZapRTransferStruct zapRTransferStruct;

namespace {

// Narrows the parsed number to float for the values that are kept in single precision.
float NumF(const char* text) { return static_cast<float>(FieldNumber(text)); }
std::uint32_t On(bool b) { return b ? 1 : 0; }

// The buffer's fields in their fluorescence roles, fluorophore f = 0..2, reset column r = 0..3.
char* SteadyState(MultiWLTransferStruct& t, int f) { return f == 0 ? t.M[5] : f == 1 ? t.S[5] : t.E[7][2]; }
// Columns 0 and 1 use M[7] and S[7], columns 2 and 3 use E[7][0] and E[7][1]. The remaining
// E[7][2] is the steady state of the third fluorophore, so row 7 has no free place left.
char* ResetTime(MultiWLTransferStruct& t, int r) {
  return r == 0 ? t.M[7] : r == 1 ? t.S[7] : t.E[7][r - 2];
}
// The first level sits beside the coefficient and the rate in Chromo; later ones go down the rows
// of E: r = 1, 2, 3 give rows 6, 5, 4. Rows 0 to 3 stay free for the stoichiometries of species 1
// to 4.
char* RecoveryLevel(MultiWLTransferStruct& t, int f, int r) { return r == 0 ? t.Chromo[f][1] : t.E[7 - r][f]; }
// Resets 0 to 3 map to indices 7 down to 4, one array per fluorophore, which leaves indices 0 to 3
// to the discrete species. Returning a reference lets the fill and the read-back share one
// mapping.
std::uint32_t& FitRecovery(MultiWLTransferStruct& t, int f, int r) {
  return f == 0 ? t.exist[7 - r] : f == 1 ? t.fitM[7 - r] : t.fitS[7 - r];
}
// These words serve the mass link, the s link and the multiples choice in the multi-signal dialog.
// While they carry the all-same flags, those three settings cannot be read from the buffer.
std::uint32_t& AllSame(MultiWLTransferStruct& t, int f) {
  return f == 0 ? t.bmlink : f == 1 ? t.bslink : t.EInMultiples;
}
char* AllSameFrom(MultiWLTransferStruct& t, int f) {
  return f == 0 ? t.mlinkfrom : f == 1 ? t.slinkfrom : t.mlinkbase;
}
char* AllSameTo(MultiWLTransferStruct& t, int f) { return f == 0 ? t.mlinkto : f == 1 ? t.slinkto : t.slinkbase; }

// The helpers above return bare pointers, which carry no array size, so the field length of 20 is
// given here. The text is also what is read back after OK: with "%.3f" a stored 0.12345 returns as
// 0.123.
void Put20(char* field, const char* fmt, double v) { std::snprintf(field, 20, fmt, v); }

// The multi-signal buffer's other fields in the fluorescence roles, from the set.
void FillFluorophores(MonoChromFloContiDiscTransferStruct& t, CAllFluorophores& set) {
  // The values of the whole set take rows 4 and 6 of M and S; rows 5 and 7 belong to SteadyState
  // and ResetTime. The read-back after OK must use the same places.
  PutField(t.M[4], "%.4f", set.LaserPowerTimeDrift);
  PutField(t.M[6], "%.4f", set.LaserConeDiameter);
  PutField(t.S[4], "%.4f", set.RadialSigMagDrift);
  PutField(t.S[6], "%.4f", set.ConvolutionRadius);
  t.FitFloDrift = On(set.bFitLaserPowerTimeDrift);
  t.FitFloRadGrad = On(set.bFitRadialSigMagDrift);
  t.FitFloCone = On(set.bFitLaserConeDiameter);
  // Columns past the last reset show 0.000, which the read-back takes as the end of the list. The
  // set's own arrays count from 1, the dialog's columns from 0.
  for (int r = 0; r < 4; ++r) Put20(ResetTime(t, r), "%.3f", r < set.nresettimes ? set.pResetTimes[r + 1] : 0.0);
  for (int f = 0; f < 3; ++f) {
    const bool exists = f + 1 <= set.nFLO;
    // F stays null for a fluorophore the set does not hold; each use below tests it and shows
    // zeros and cleared boxes instead.
    CFluorophore* F = exists ? &set.pFLO[f + 1] : nullptr;
    t.FitChromo[f][0] = On(exists && set.IsActive[f + 1]);
    t.FitChromo[f][1] = On(F && F->bSwitching);
    t.FitChromo[f][2] = On(F && F->bFitRateConstants);
    PutField(t.Chromo[f][0], "%.3f", F ? F->pSpecificSignalCoeffs[1] : 0.0);
    PutField(t.Chromo[f][2], "%.3f", F ? F->pRateConstantsOn[1] : 0.0);
    Put20(SteadyState(t, f), "%.3f", F ? F->pInfTimeSteadyStateOn[1] : 0.0);
    t.FitFloSSFluo[f] = On(F && F->bFitSteadyStateLevels);
    for (int r = 0; r < 4; ++r) {
      // A level is shown only when the fluorophore exists, the set has that reset and the
      // fluorophore's own arrays reach it. The two counts are tested separately because either may
      // be the smaller one.
      const bool has = F && r < set.nresettimes && r < F->nResetTimes;
      FitRecovery(t, f, r) = On(has && F->pbFitRecoveryLevels[r + 1]);
      Put20(RecoveryLevel(t, f, r), "%.3f", has ? F->ppRecoveryLevels[1][r + 1] : 0.0);
    }
    AllSame(t, f) = On(F && F->bRecoveryAllSame);
    std::snprintf(AllSameFrom(t, f), 20, "%d", F ? F->AllSameFrom : 0);
    std::snprintf(AllSameTo(t, f), 20, "%d", F ? F->AllSameTo : 0);
    t.FitFloCycleExpon[f] = On(F && F->bRecoveryExponential);
    t.Zapr[f] = On(F && F->bBurning);
  }
}

}  // namespace

// Clears only the words added for fluorescence; the inherited fields are left to the base record's
// own constructor.
MonoChromFloContiDiscTransferStruct::MonoChromFloContiDiscTransferStruct()
    : FitFloDrift(0), FitFloRadGrad(0), FitFloCone(0), FitFloSSFluo{}, FitFloCycleExpon{}, Zapr{} {}

ZapRTransferStruct::ZapRTransferStruct() {
  // Every text empty, every check state 0: the record holds only characters and words.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
}

// The inherited fields are bound first, then the check boxes that exist only here. The dialog
// works on the caller's record through these addresses, so the record must outlive the box.
TMonoChromFloPBox::TMonoChromFloPBox(MonoChromFloContiDiscTransferStruct& ts) : Dialog(MonoChromFloDialogTemplate()) {
  BindMultiWLTransfer(*this, ts);
  TransferCheck(kFloFitDriftId, &ts.FitFloDrift);
  TransferCheck(kFloFitRadGradId, &ts.FitFloRadGrad);
  TransferCheck(kFloFitConeId, &ts.FitFloCone);
  for (int f = 0; f < 3; ++f) TransferCheck(FloFitSteadyStateId(f), &ts.FitFloSSFluo[f]);
  for (int f = 0; f < 3; ++f) TransferCheck(FloExponentialId(f), &ts.FitFloCycleExpon[f]);
  for (int f = 0; f < 3; ++f) TransferCheck(FloZapRId(f), &ts.Zapr[f]);
}

// The same list judges typed entries in CanClose and stored values in MonoChromFloStoredFaults, so
// a domain changed here changes both checks. Labels count from 1, while the id functions mostly
// take indices from 0.
std::vector<TypedField> MonoChromFloDialogFields() {
  using D = PhysDomain;
  std::vector<TypedField> f = MultiWLSharedFields();
  // Discrete species 1..4 with their stoichiometries by fluorophore.
  for (int k = 0; k < 4; ++k) {
    // The species number for the labels is k + 1, but the three control ids are looked up with k.
    const std::vector<TypedField> sp = MCDDiscreteFields(k + 1, MWLMassId(k), MWLSId(k), MWLExistId(k));
    f.insert(f.end(), sp.begin(), sp.end());
    for (int w = 0; w < 3; ++w)
      f.push_back({MWLDiscExtId(k, w), plat::CFormat(kFloDiscExtLabel, k + 1, w + 1), D::NonNegative});
  }
  // Per fluorophore: brightness, switching rate (either sign), steady state, recovery levels
  // and the resets they share.
  for (int c = 0; c < 3; ++c) {
    const std::string fl = plat::CFormat("fluorophore #%d", c + 1);
    f.push_back({FloCoefficientId(c), fl + " xt [count/nM]", D::NonNegative});
    f.push_back({FloRateId(c), fl + " rate constant [1/hour]", D::Signed});
    f.push_back({kFloSteadyStateId[c], fl + " steady state", D::NonNegative});
    for (int r = 0; r < 4; ++r)
      f.push_back({FloRecoveryLevelId(c, r), plat::CFormat("%s recovery #%d", fl.c_str(), r + 1), D::NonNegative});
    // The ends of the shared range are reset numbers, read back with FieldInt, so only whole
    // numbers are accepted.
    f.push_back({kFloAllSameFromId[c], fl + " all same from", WholeDomain()});
    f.push_back({kFloAllSameToId[c], fl + " to #", WholeDomain()});
  }
  // Zero and negative times are accepted because they have a meaning: the first one ends the list
  // of resets when the dialog is read back.
  for (int r = 0; r < 4; ++r)
    f.push_back({kFloResetTimeId[r], plat::CFormat("reset time #%d [sec]", r + 1), D::Signed});
  f.push_back({kFloDriftId, "laser drift [%/hour]", D::LaserPowerDrift});
  f.push_back({kFloRadGradId, "radial mag grad [1/cm]", D::Signed});
  f.push_back({kFloConeId, "cone diameter [cm]", D::NonNegative});
  f.push_back({kFloConvolutionId, "convolution radius [cm]", QuantityDomain(FieldQuantity::RadialSpan)});
  return f;
}

// Checks the stored values against the rules of the typed fields, without opening the box. The map
// starts with the shared fields, loses those whose controls have another role here, and then gains
// the fluorophore values. An empty result means that no fault was found.
std::vector<std::string> MonoChromFloStoredFaults() {
  StoredFieldValues values;
  AddMultiWLSharedStoredValues(values);
  // Of the discrete species' fields the dialog shows species 1 to 4; the others carry the
  // fluorophores here, as do the links' fields.
  for (int k = 4; k < 10; ++k) values.erase(MWLMassId(k)), values.erase(MWLSId(k));
  for (int j = 0; j < 3; ++j) values.erase(kMCDLinkMNumId[j]), values.erase(kMCDLinkSNumId[j]);
  for (int k = 0; k < 4; ++k)
    for (int w = 0; w < 3; ++w) values[MWLDiscExtId(k, w)] = {MultiWLExtDisc[k + 1][w + 1]};
  // Without a fluorophore set these fields get no entry in the map, so there is no stored value of
  // theirs to judge.
  if (const CAllFluorophores* set = pFLUOROPHORES) {
    values[kFloDriftId] = {set->LaserPowerTimeDrift};
    values[kFloRadGradId] = {set->RadialSigMagDrift};
    values[kFloConeId] = {set->LaserConeDiameter};
    values[kFloConvolutionId] = {set->ConvolutionRadius};
    // Bounded by the four columns of the dialog and by the resets the set really holds; columns
    // beyond them get no stored value.
    for (int r = 0; r < 4 && r < set->nresettimes; ++r) values[kFloResetTimeId[r]] = {set->pResetTimes[r + 1]};
    for (int f = 0; f < 3 && f < set->nFLO; ++f) {
      const CFluorophore& F = set->pFLO[f + 1];
      // A fluorophore whose arrays have not been allocated is passed over, since element 1 of each
      // is read next.
      if (!F.pSpecificSignalCoeffs || !F.pRateConstantsOn || !F.pInfTimeSteadyStateOn) continue;
      values[FloCoefficientId(f)] = {F.pSpecificSignalCoeffs[1]};
      values[FloRateId(f)] = {F.pRateConstantsOn[1]};
      values[kFloSteadyStateId[f]] = {F.pInfTimeSteadyStateOn[1]};
      // The null test stands in the loop condition, so a fluorophore without level arrays still
      // has its other values checked. The bounds match those FillFluorophores uses for showing a
      // level.
      for (int r = 0; F.ppRecoveryLevels && r < 4 && r < set->nresettimes && r < F.nResetTimes; ++r)
        values[FloRecoveryLevelId(f, r)] = {F.ppRecoveryLevels[1][r + 1]};
    }
  }
  std::vector<std::string> faults = StoredFieldsFaults(MonoChromFloDialogTemplate(), MonoChromFloDialogFields(), values);
  // The range check relates several fields, so its fault is reported only when the single fields
  // have none, the same order as in CanClose.
  if (const std::string range = MultiWLTotalConcRangeFault(); faults.empty() && !range.empty()) faults.push_back(range);
  return faults;
}

// Each field is checked alone first; only then are the two ends of the total concentration range
// compared, so that comparison works on entries that have passed.
bool TMonoChromFloPBox::CanClose() {
  if (!MCDFieldsValid(*this, MonoChromFloDialogFields())) return false;
  const std::string range = MultiWLTotalConcRangeFault(*this);
  return range.empty() || RefuseEntry(range);
}

// Each edit length of 20 must agree with the record's text fields. Start, end and reset times,
// beam width and focal depth have no fit box, so they are never floated from this dialog.
TZapRPBox::TZapRPBox(ZapRTransferStruct& ts) : Dialog(ZapRDialogTemplate()) {
  TransferEdit(kZapFluorophoreId, ts.FluorophoreNumber, 20);
  TransferCheck(kZapBurningId, &ts.bBurning);
  TransferCheck(kZapWithResetId, &ts.bWithBurnReset);
  TransferEdit(kZapStartId, ts.BurnStartTime, 20);
  TransferEdit(kZapEndId, ts.BurnEndTime, 20);
  TransferEdit(kZapResetTimeId, ts.BurnResetTime, 20);
  TransferEdit(kZapBeamWidthId, ts.BurnBeamWidth, 20);
  TransferEdit(kZapRateId, ts.BurnRate, 20);
  TransferCheck(kZapFitRateId, &ts.bFitBurnRate);
  TransferEdit(kZapCentreId, ts.BurnCenterRadius, 20);
  TransferCheck(kZapFitCentreId, &ts.bFitBurnCenterRadius);
  TransferEdit(kZapZoneId, ts.BurnZone, 20);
  TransferCheck(kZapFitZoneId, &ts.bFitBurnZone);
  TransferEdit(kZapAsymId, ts.BurnAsym, 20);
  TransferCheck(kZapFitAsymId, &ts.bFitBurnAsym);
  TransferEdit(kZapDepthId, ts.BurnDepth, 20);
  TransferEdit(kZapCentre2Id, ts.BurnCenterRadius2, 20);
  TransferCheck(kZapFitCentre2Id, &ts.bFitBurnCenterRadius2);
  TransferEdit(kZapZone2Id, ts.BurnZone2, 20);
  TransferCheck(kZapFitZone2Id, &ts.bFitBurnZone2);
  TransferEdit(kZapRate2FractId, ts.BurnRate2Fract, 20);
  TransferCheck(kZapFitRate2FractId, &ts.bFitBurnRate2Fract);
}

// The number only tells the user which fluorophore is being edited; it is not read back, so typing
// in it would have no effect.
void TZapRPBox::SetupWindow() { Enable(kZapFluorophoreId, false); }

// The reset time must stay the last entry: CanClose splits it off by position and checks it under
// a condition of its own.
std::vector<TypedField> ZapRDialogFields() {
  using D = PhysDomain;
  return {{kZapStartId, "start time [sec]", D::NonNegative},
          {kZapEndId, "end time [sec]", D::NonNegative},
          {kZapBeamWidthId, "beam width (cm)", D::NonNegative},
          {kZapRateId, "zap intensity (1/h)", D::Signed},
          {kZapCentreId, "center radius (cm)", D::NonNegative},
          {kZapZoneId, "zap zone diameter (cm)", D::NonNegative},
          {kZapAsymId, "zap zone asymetry", D::NonNegative},
          {kZapDepthId, "focal depth (mm)", D::NonNegative},
          {kZapCentre2Id, "zone 2 center radius (cm)", D::NonNegative},
          {kZapZone2Id, "zone 2 zap zone diameter (cm)", D::NonNegative},
          {kZapRate2FractId, "zone 2 intensity fraction", D::NonNegative},
          {kZapResetTimeId, "reset at time [sec]", D::Signed}};
}

bool TZapRPBox::CanClose() {
  const std::vector<TypedField> f = ZapRDialogFields();
  // Checks all entries but the last, the reset time. Appending a field after it would make the
  // reset time compulsory and the new field conditional.
  std::string why = TypedFieldsFault(*this, {f.begin(), f.end() - 1});
  // The reset time only counts with its box (the field shows blanks without it).
  if (why.empty() && IsChecked(kZapWithResetId)) why = TypedFieldFault(*this, f.back());
  return why.empty() || RefuseEntry(why);
}

// Edits the bleaching values of fluorophore f, counted from 1. A missing set or a number out of
// range returns without a box, and any answer but OK leaves the fluorophore as it was.
void ZEZIWindow::GetZapRParameters(int f) {
  if (!pFLUOROPHORES || f < 1 || f > pFLUOROPHORES->nFLO) return;
  CFluorophore& F = pFLUOROPHORES->pFLO[f];
  ZapRTransferStruct& t = zapRTransferStruct;
  std::snprintf(t.FluorophoreNumber, 20, "%d ", f);
  t.bBurning = On(F.bBurning);
  t.bWithBurnReset = On(F.bWithBurnReset);
  PutField(t.BurnStartTime, "%f ", F.BurnStartTime);
  PutField(t.BurnEndTime, "%f ", F.BurnEndTime);
  // Without a reset the stored time is only a placeholder of -1, so blanks are shown instead of
  // that number.
  if (F.bWithBurnReset)
    PutField(t.BurnResetTime, "%f ", F.BurnResetTime);
  else
    std::snprintf(t.BurnResetTime, 20, "  ");
  PutField(t.BurnBeamWidth, "%f ", F.BurnBeamWidth);
  PutField(t.BurnRate, "%f ", F.BurnRate);
  t.bFitBurnRate = On(F.bFitBurnRate);
  PutField(t.BurnCenterRadius, "%f ", F.BurnCenterRadius);
  t.bFitBurnCenterRadius = On(F.bFitBurnCenterRadius);
  PutField(t.BurnZone, "%f ", F.BurnZone);
  t.bFitBurnZone = On(F.bFitBurnZone);
  PutField(t.BurnAsym, "%f ", F.BurnAsym);
  t.bFitBurnAsym = On(F.bFitBurnAsym);
  PutField(t.BurnDepth, "%f ", F.BurnDepth);
  PutField(t.BurnCenterRadius2, "%f ", F.BurnCenterRadius2);
  t.bFitBurnCenterRadius2 = On(F.bFitBurnCenterRadius2);
  PutField(t.BurnZone2, "%f ", F.BurnZone2);
  t.bFitBurnZone2 = On(F.bFitBurnZone2);
  PutField(t.BurnRate2Fract, "%f ", F.BurnRate2Fract);
  t.bFitBurnRate2Fract = On(F.bFitBurnRate2Fract);

  bPARAMBOXOPEN = true;
  TZapRPBox box(t);
  const int answer = box.Execute();
  bPARAMBOXOPEN = false;  // on every exit, so the plots it hides come back
  if (answer != plat::IDOK) return;

  F.bBurning = t.bBurning != 0;
  F.BurnStartTime = FieldNumber(t.BurnStartTime);
  F.BurnEndTime = FieldNumber(t.BurnEndTime);
  F.bWithBurnReset = t.bWithBurnReset != 0;
  // The text is parsed only with the box checked, because CanClose lets any text pass without it.
  // The -1 overwrites an earlier time, so unchecking the box and pressing OK forgets it.
  F.BurnResetTime = F.bWithBurnReset ? FieldNumber(t.BurnResetTime) : -1.0;
  F.BurnBeamWidth = FieldNumber(t.BurnBeamWidth);
  F.BurnRate = FieldNumber(t.BurnRate);
  F.bFitBurnRate = t.bFitBurnRate != 0;
  F.BurnCenterRadius = FieldNumber(t.BurnCenterRadius);
  F.bFitBurnCenterRadius = t.bFitBurnCenterRadius != 0;
  F.BurnZone = FieldNumber(t.BurnZone);
  F.bFitBurnZone = t.bFitBurnZone != 0;
  F.BurnAsym = FieldNumber(t.BurnAsym);
  F.bFitBurnAsym = t.bFitBurnAsym != 0;
  F.BurnDepth = FieldNumber(t.BurnDepth);
  F.BurnCenterRadius2 = FieldNumber(t.BurnCenterRadius2);
  F.bFitBurnCenterRadius2 = t.bFitBurnCenterRadius2 != 0;
  F.BurnZone2 = FieldNumber(t.BurnZone2);
  F.bFitBurnZone2 = t.bFitBurnZone2 != 0;
  F.BurnRate2Fract = FieldNumber(t.BurnRate2Fract);
  F.bFitBurnRate2Fract = t.bFitBurnRate2Fract != 0;
}

// Runs the dialog from filling to rebuilding. Cancel keeps the model's values, but a set made,
// enlarged or straightened out before the box opens stays that way. After OK the order matters:
// the fluorophores and resets are stored first, then the species and segments, then the repairs,
// and the lists and storage are rebuilt last from the final values.
void ZEZIWindow::GetMonoChromFloMultiContiDiscParameters() {
  MonoChromFloContiDiscTransferStruct& t = mcFloContiDiscTransferStruct;
  // The hybrid model's fields as in the multi-signal dialog; then the fluorophore set (made
  // here when the mode's command has not made it) in the fields that carry it here.
  FillMultiWLTransfer(t);
  if (pFLUOROPHORES) {
    pFLUOROPHORES->StraightenOutRecoveryLevels();
  } else {
    pFLUOROPHORES = new CAllFluorophores;
    pFLUOROPHORES->Allocate(3);
  }
  // The loops after OK index fluorophores 1 to 3 without asking nFLO, so a smaller set must be
  // enlarged before them.
  if (pFLUOROPHORES->nFLO < 3) pFLUOROPHORES->Allocate(3);  // the dialog edits three
  CAllFluorophores& set = *pFLUOROPHORES;
  FillFluorophores(t, set);

  bPARAMBOXOPEN = true;
  TMonoChromFloPBox box(t);
  const int answer = box.Execute();
  bPARAMBOXOPEN = false;  // on every exit, so the plots it hides come back
  if (answer != plat::IDOK) return;

  // Bleaching: an unchecked zap(r) also stops every bleaching value from floating.
  for (int f = 1; f <= 3; ++f) {
    CFluorophore& F = set.pFLO[f];
    // The flag decides further down which fluorophores get a zap dialog; that dialog can still
    // change it.
    F.bBurning = t.Zapr[f - 1] != 0;
    if (!F.bBurning)
      F.bFitBurnRate = F.bFitBurnCenterRadius = F.bFitBurnZone = F.bFitBurnAsym = F.bFitBurnCenterRadius2 =
          F.bFitBurnZone2 = F.bFitBurnRate2Fract = false;
  }
  for (int f = 1; f <= 3; ++f) {
    CFluorophore& F = set.pFLO[f];
    set.IsActive[f] = t.FitChromo[f - 1][0] != 0;
    // Only element 1 of the coefficient, rate and steady-state arrays is edited by this dialog;
    // other elements keep their values.
    F.pSpecificSignalCoeffs[1] = NumF(t.Chromo[f - 1][0]);
    F.bFitRateConstants = t.FitChromo[f - 1][2] != 0;
    F.pRateConstantsOn[1] = NumF(t.Chromo[f - 1][2]);
    F.bFitSteadyStateLevels = t.FitFloSSFluo[f - 1] != 0;
    F.pInfTimeSteadyStateOn[1] = NumF(SteadyState(t, f - 1));
    F.bSwitching = t.FitChromo[f - 1][1] != 0;
  }
  // Reset times: the leading positive ones of the four columns.
  float times[5] = {};
  int nres = 0;
  // Stops at the first column that is not positive: entries 100, 200, 0, 300 give two resets, and
  // the 300 is dropped. The times go to places 1 to 4, which is why the array has five.
  while (nres < 4 && FieldNumber(ResetTime(t, nres)) > 0) {
    times[nres + 1] = NumF(ResetTime(t, nres));
    ++nres;
  }
  // Must come before the levels are stored, because the loop below is bounded by the set's new
  // reset count.
  set.SetResetTimes(nres, times);
  for (int r = 1; r <= set.nresettimes; ++r)
    for (int f = 1; f <= 3; ++f) {
      CFluorophore& F = set.pFLO[f];
      // A fluorophore whose own arrays are shorter than the set's list is skipped for this reset
      // rather than written past its end.
      if (r > F.nResetTimes) continue;
      F.pbFitRecoveryLevels[r] = FitRecovery(t, f - 1, r - 1) != 0;
      F.ppRecoveryLevels[1][r] = NumF(RecoveryLevel(t, f - 1, r - 1));
    }
  for (int f = 1; f <= 3; ++f) {
    CFluorophore& F = set.pFLO[f];
    F.bRecoveryAllSame = AllSame(t, f - 1) != 0;
    F.AllSameFrom = FieldInt(AllSameFrom(t, f - 1));
    F.AllSameTo = FieldInt(AllSameTo(t, f - 1));
    F.bRecoveryExponential = t.FitFloCycleExpon[f - 1] != 0;
  }
  // Called once the resets, the levels and the all-same ranges are all stored, so that it works on
  // the new entries and not on a mixture with the old ones.
  set.StraightenOutRecoveryLevels();
  set.bFitLaserPowerTimeDrift = t.FitFloDrift != 0;
  set.LaserPowerTimeDrift = NumF(t.M[4]);
  set.bFitLaserConeDiameter = t.FitFloCone != 0;
  set.LaserConeDiameter = NumF(t.M[6]);
  set.bFitRadialSigMagDrift = t.FitFloRadGrad != 0;
  set.RadialSigMagDrift = NumF(t.S[4]);
  set.ConvolutionRadius = NumF(t.S[6]);
  // Counted after the in-use flags have been stored; the number sets the signal count when the
  // lists are rebuilt below.
  const int n = set.GetNFLOs();

  // Segments, prior flags and regularisation as in the multi-signal dialog.
  ApplyMultiWLSegments(this, t);
  // Discrete species 1..4.
  ReadMCDDiscrete(t, 4);
  // Species 4 alone: the run may make synthetic data from it.
  if (MCDSpecExistArray[4] == 1 && MCDSpecExistArray[1] != 1 && MCDSpecExistArray[2] != 1 &&
      MCDSpecExistArray[3] != 1)
    bMonoChromSimulationMode = plat::MessageBox("simulate?", "GENERATE SV DATA", plat::MB_YESNO) == plat::IDYES;
  else
    bMonoChromSimulationMode = false;
  bAutoAdjustWLTotalConcRegAlpha = t.fitM9 != 0;
  // The field is in percent, the stored tolerance a fraction: an entry of 2 becomes 0.02.
  dMultiWLTotalConcTolerance = FieldNumber(t.S9) * 0.01;
  bWithMultWLTotalConcReg = t.exist9 != 0;
  fMultiWLTotalConcSMIN = NumF(t.M10);
  fMultiWLTotalConcSMAX = NumF(t.S10);
  bAutoAdjustWLTotalConcTolerance = t.fitS9 != 0;
  // The three totals are typed in millionths of the stored unit, so an entry of 5 is kept as 5e-6.
  dMultiWLTotalConc1 = FieldNumber(t.Total[0]) * 1e-6;
  dMultiWLTotalConc2 = FieldNumber(t.Total[1]) * 1e-6;
  dMultiWLTotalConc3 = FieldNumber(t.Total[2]) * 1e-6;
  // The buffer's two link words carry the all-same flags of fluorophores 1 and 2 here, so the
  // links are switched off rather than read from them.
  bMCDlinkM = bMCDlinkS = false;
  // Stoichiometries of species 1..4; a discrete species carries one kind of fluorophore only.
  for (int k = 1; k <= MAXMIXCONTIDISC; ++k)
    for (int f = 1; f <= 3; ++f) MultiWLExtDisc[k][f] = k <= 4 ? NumF(t.E[k - 1][f - 1]) : 0.0f;
  // The box names, for each such species, the field kept and the fields it sets to 0.
  std::string zeroed;
  for (int k = 1; k <= 4; ++k) {
    // Zero means that nothing is kept yet, which is unambiguous because fluorophores count from 1.
    int kept = 0;
    std::string lines;
    for (int f = 1; f <= 3; ++f) {
      if (!(MultiWLExtDisc[k][f] > 0)) continue;
      // The first positive value wins, not the largest: entries 0, 2, 5 keep the 2 of fluorophore
      // 2 and set the 5 to 0.
      if (kept) {
        // The line is built before the value is cleared, so that the message can still show what
        // was typed.
        lines += ZeroedField(plat::CFormat(kFloDiscExtLabel, k, f), MultiWLExtDisc[k][f]);
        MultiWLExtDisc[k][f] = 0;
      } else {
        kept = f;
      }
    }
    // Lines exist only when a second positive value was found, so kept is a valid index here.
    if (!lines.empty())
      zeroed += plat::CFormat("\n%s: %g kept", plat::CFormat(kFloDiscExtLabel, k, kept).c_str(),
                              static_cast<double>(MultiWLExtDisc[k][kept])) +
                lines;
  }
  // One box reports all four species together, after the values have been changed; it offers no
  // way back to the entries.
  if (!zeroed.empty())
    plat::MessageBox(("Error: Discrete species limited to pure fluorophores.  Setting other contributions to zero in "
                      "discrete species. Please double-check!" +
                      zeroed)
                         .c_str(),
                     "ATTENTION", plat::MB_OK);
  // Copies the zero-based table of each segment into the model's table, which counts from 1.
  // Columns of absent fluorophores are cleared further down, after the zap dialogs.
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) MultiWLEnteredCont(s)[i + 1][j + 1] = NumF(t.ContE[s][i][j]);
  // Fixed rather than read, since the buffer's EInMultiples word carries the all-same flag of
  // fluorophore 3 here.
  bExtInChromophoreMultiples = true;
  // One check box decides for the whole array, including the species beyond the four shown.
  for (int k = 1; k <= MAXMIXCONTIDISC; ++k) bExtInChromMultiplesDisc[k] = t.e1inMultiples ? 1 : 0;
  // "(except #1)" qualifies the multiples of the discrete species: alone it has no effect.
  bExtInChromMultiplesDiscExcept1 = t.e1inMultiples && t.e2inMultiples;
  bTotalConcConstraintRelative = t.e3inMultiples != 0;
  // The zap dialogs open only now, one after the other, when the entries of the main dialog have
  // been stored. Cancelling one keeps that fluorophore's earlier bleaching values and does not
  // undo the main dialog.
  for (int f = 1; f <= 3; ++f)
    if (set.pFLO[f].bBurning) GetZapRParameters(f);
  // Fluorophores without signal (or not in use, for the segments) carry no stoichiometry.
  for (int f = 1; f <= 3; ++f) {
    // Only a coefficient of exactly 0 counts as dark. A fluorophore that is merely not in use
    // keeps its stoichiometry in the discrete species and loses it in the segments alone.
    const bool dark = set.pFLO[f].pSpecificSignalCoeffs[1] == 0;
    if (dark) ZeroAbsentChromophoreInSpecies(f, 4, kFloDiscExtLabel);
    if (dark || !set.IsActive[f]) ZeroAbsentChromophoreInSegments(f);
  }
  StopFloContiDiscVariation();
  bMCDlinkM = bMCDlinkS = false;

  // The signal count, the lists of the unknowns and each experiment's storage for them.
  FloSetgNMULTIContiMwls(n);
  MWLMapPrior(Cont1Indx, Cont2Indx, Cont3Indx);  // the rebuilt lists hold new prior arrays
  CalculateMCDnSimSpecsFlo();
  // Visits the active experiments, counted from 1; without an experiment array it does nothing,
  // and empty places are skipped.
  auto each = [](auto&& what) {
    for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x) {
      CExperiment* e = ppAllExperiments[x];
      if (e && e->bIsActive) what(*e);
    }
  };
  // Storage is matched in two passes. This one renews every active experiment when the number of
  // unknowns differs from the list length; the next catches single experiments whose own size
  // still disagrees with the list, such as one sized for an earlier list.
  if (nMCDlist != MCDnSimSpecsFlo) each([](CExperiment& e) { e.AllocateLocalFloLammAndNormalEqs(); });
  each([](CExperiment& e) {
    if (e.MCDLammFitnmws != nMCDlist) e.AllocateLocalFloLammAndNormalEqs();
  });
  // Recounted from zero on each run; the comparison adds 1 for an active velocity experiment and 0
  // for any other type.
  gNSETS = 0;
  each([](CExperiment& e) { gNSETS += e.ExperimentType == SEDVELOCITY; });
  SetMCDFullRange();
  // Only a warning: the entries have been stored and the lists rebuilt by now, and dependent
  // fluorophores are reported without being changed.
  const std::string dependent = set.DependentFluorophoresInWords();
  if (!dependent.empty())
    plat::MessageBox(("invalid extinction data (0 or linearly dependent)\n" + dependent).c_str(), "ATTENTION",
                     plat::MB_OK);
}
