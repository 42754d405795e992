// The hybrid model's parameter dialogs: 349 (global) and 666 (local) for the segments, the
// discrete species, the regularisation and the links; 976 for the peaks of one prior list.
// The runners fill the transfer buffers from the globals, run the dialog and apply it on OK.
#include "distributions/mcddialogs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "distributions/distributionruns.h"
#include "distributions/mcdchecks.h"
#include "distributions/mcdfields.h"
#include "distributions/mcdplot.h"
#include "distributions/mixcontidisc.h"
#include "distributions/prior.h"
#include "kit/sounds.h"
#include "kit/winutil.h"
#include "parameters/modelstate.h"
#include "platform/ui/ui.h"
#include "resources/mcdtemplates.h"
#include "shell/zeziwindow.h"

bool bPARAMBOXOPEN = false;
// Both buffers outlive the dialogs, but the runners refill them before opening a box, so entries
// typed before a Cancel do not come back.
MCDTransferStruct mcdTransferStruct;
PriorParamsTransferStruct cPriorParamsTransferStruct;

MCDTransferStruct::MCDTransferStruct() {
  for (auto& s : seg) s = Segment{};
  withTikhReg = normalize = bmlink = bslink = floatSpec1 = 0;
  PvalEdit[0] = mlinkbase[0] = mlinkfrom[0] = mlinkto[0] = slinkbase[0] = slinkfrom[0] =
      slinkto[0] = '\0';
  for (int i = 0; i < 10; ++i) {
    M[i][0] = S[i][0] = '\0';
    exist[i] = fitM[i] = fitS[i] = 0;
  }
}

PriorParamsTransferStruct::PriorParamsTransferStruct() {
  title[0] = '\0';
  for (int i = 0; i < 10; ++i) {
    Peak[i] = 0;
    PeakLoc[i][0] = PeakWidth[i][0] = PeakAmplitude[i][0] = '\0';
  }
}

// Binds the controls to ts, which the runner reads after OK, so ts must outlive the box. The
// species ids run in blocks of ten: species 1 has M 616, its box 626, s 636 and the fit boxes 646
// and 656; species 10 has 625, 635, 645, 655 and 665.
TMCDPBox::TMCDPBox(const plat::DialogTemplate& t, MCDTransferStruct& ts) : Dialog(t) {
  for (int k = 0; k < 3; ++k) {
    TransferMCDSegment(*this, k, ts.seg[k]);
    TransferCheck(kMCDPriorId[k], &ts.seg[k].withprior);
  }
  TransferCheck(613, &ts.withTikhReg);
  TransferEdit(614, ts.PvalEdit, sizeof ts.PvalEdit);
  TransferCheck(615, &ts.normalize);
  for (int i = 0; i < 10; ++i) TransferEdit(616 + i, ts.M[i], sizeof ts.M[i]);
  for (int i = 0; i < 10; ++i) TransferCheck(626 + i, &ts.exist[i]);
  for (int i = 0; i < 10; ++i) TransferEdit(636 + i, ts.S[i], sizeof ts.S[i]);
  for (int i = 0; i < 10; ++i) TransferCheck(646 + i, &ts.fitM[i]);
  for (int i = 0; i < 10; ++i) TransferCheck(656 + i, &ts.fitS[i]);
  TransferMCDLinks(*this, ts);
  TransferCheck(887, &ts.floatSpec1);
}

bool TMCDPBox::CanClose() {
  if (!MCDFieldsValid(*this, MixContiDiscDialogFields())) return false;
  // Informs only; the dialog still closes. The runner then stores the prior switches but opens no
  // peak dialog, since regularisation is off.
  if (!IsChecked(613) &&
      (IsChecked(kMCDPriorId[0]) || IsChecked(kMCDPriorId[1]) || IsChecked(kMCDPriorId[2]))) {
    PlaySoundInfo();
    plat::MessageBox("Regularization Needs to be Switched on for Prior Probabilities to Take Effect",
                     "Input Error", plat::MB_OK);
  }
  return true;
}

TMCDPriorParamsBox::TMCDPriorParamsBox(PriorParamsTransferStruct& ts)
    : Dialog(MCDPriorDialogTemplate()) {
  TransferEdit(977, ts.title, sizeof ts.title);
  for (int i = 0; i < 10; ++i) TransferCheck(978 + i, &ts.Peak[i]);
  for (int i = 0; i < 10; ++i) TransferEdit(988 + i, ts.PeakLoc[i], sizeof ts.PeakLoc[i]);
  for (int i = 0; i < 10; ++i) TransferEdit(998 + i, ts.PeakWidth[i], sizeof ts.PeakWidth[i]);
  for (int i = 0; i < 10; ++i)
    TransferEdit(kMCDPeakAmplitudeId[i], ts.PeakAmplitude[i], sizeof ts.PeakAmplitude[i]);
}

bool TMCDPriorParamsBox::CanClose() {
  const std::string why = TypedFieldsFault(*this, MCDPriorPeakFields());
  return why.empty() || RefuseEntry(why);
}

// Edits the ten peaks of one prior list. In the hybrid model nb is both segment and list, 1 to 3.
// In the multi-signal and fluorescence modes its tens digit is the segment and its units digit the
// spectrum, mapped to lists 4 to 12: nb = 23 gives 4 + 3 * 1 + 2 = 9. Other values return without
// a dialog.
void ZEZIWindow::GetMCDPriorParameters(int nb) {
  const bool multi = bMultiWLContiDisc || bFloMultiContiDisc;
  int list = 0;
  PriorParamsTransferStruct& t = cPriorParamsTransferStruct;
  if (multi) {
    const int seg = nb / 10, spectrum = nb % 10;
    if (seg < 1 || seg > 3 || spectrum < 1 || spectrum > 3) return;
    list = 4 + 3 * (seg - 1) + (spectrum - 1);
    std::snprintf(t.title, sizeof t.title, "segment %d, spectrum %d", seg, spectrum);
  } else {
    if (nb < 1 || nb > 3) return;
    list = nb;
    std::snprintf(t.title, sizeof t.title, "segment %d ", nb);
  }
  PriorPeakList l = PriorList(list);
  for (int i = 0; i < 10; ++i) {
    // A negative width marks a peak as unset. List entries count from 1, the buffer from 0.
    if (l.width[i + 1] >= 0) {
      t.Peak[i] = plat::BF_CHECKED;
      PutField(t.PeakLoc[i], "%.3f ", l.s[i + 1]);
      PutField(t.PeakWidth[i], "%.3f ", l.width[i + 1]);
      PutField(t.PeakAmplitude[i], "%.1f ", l.amplitude[i + 1]);
    } else {
      t.Peak[i] = plat::BF_UNCHECKED;
      // Shows zeros instead of the stored marker width of -1, which the non-negative check would
      // refuse once the user ticks the peak.
      PutField(t.PeakLoc[i], "%.3f ", 0.0);
      PutField(t.PeakWidth[i], "%.3f ", 0.0);
      PutField(t.PeakAmplitude[i], "%.3f ", 0.0);
    }
  }
  TMCDPriorParamsBox box(t);
  if (box.Execute() != plat::IDOK) return;
  for (int i = 0; i < 10; ++i) {
    if (t.Peak[i]) {
      l.s[i + 1] = FieldNumber(t.PeakLoc[i]);
      l.width[i + 1] = FieldNumber(t.PeakWidth[i]);
      l.amplitude[i + 1] = FieldNumber(t.PeakAmplitude[i]);
    } else {
      l.s[i + 1] = 0;
      l.width[i + 1] = -1;
      l.amplitude[i + 1] = 0;
    }
    // An amplitude of 0 unsets even a ticked peak: location 4, width 0.2, amplitude 0 keeps its
    // location but gets width -1, and shows unticked next time. The negated test also catches NaN.
    if (!(l.amplitude[i + 1] > 0)) l.width[i + 1] = -1;
  }
}

// Copies the globals to the buffer, runs the dialog and on OK copies back, warns of overlaps, asks
// for prior peaks and rebuilds the lists. Cancel leaves the model settings as they were; only
// bMCDfloatSpecChanged is cleared.
void ZEZIWindow::GetMixContiDiscParameters() {
  MCDTransferStruct& t = mcdTransferStruct;
  bool* prior[] = {&bWithPriorProb1, &bWithPriorProb2, &bWithPriorProb3};
  for (int k = 0; k < 3; ++k) {
    FillMCDSegment(t.seg[k], k);
    t.seg[k].withprior = *MCDSegment(k).nSpecies > 0 && *prior[k];
  }
  FillMCDRegularisation(t);
  FillMCDDiscrete(t, MAXMIXCONTIDISC);
  FillMCDLinks(t);
  t.floatSpec1 = bMCDfloatSpec1;
  const bool oldNeg = bMCDfloatSpec1;
  bMCDfloatSpecChanged = false;

  bPARAMBOXOPEN = true;
  TMCDPBox box(bGlobMixContiDisc ? MCDGlobalDialogTemplate() : MCDLocalDialogTemplate(), t);
  const int answer = box.Execute();
  bPARAMBOXOPEN = false;  // also after Cancel, so the plots it hides come back
  if (answer != plat::IDOK) return;

  for (int k = 0; k < 3; ++k) {
    const MCDTransferStruct::Segment& s = t.seg[k];
    const MCDSegmentGlobals g = MCDSegment(k);
    // Taken before the count is overwritten, because the fit flag below depends on the old state.
    const bool wasOn = *g.nSpecies > 0;
    *g.nSpecies = ReadMCDSegmentGrid(s, k);
    // The fit flag follows the resolution as entered, before the segment box turns it off: a
    // segment given a resolution of 0 here loses it; one that was empty keeps what its box
    // shows.
    *g.fitff0 = s.fitff0 && (*g.nSpecies > 0 || !wasOn);
    // Comes after the fit flag: unticking a segment of resolution 50 sets its count to 0 but keeps
    // its fit choice.
    if (!s.withcont) *g.nSpecies = 0;
    *prior[k] = *g.nSpecies > 0 && s.withprior;
  }
  ReadMCDRegularisation(t);
  ReadMCDDiscrete(t, MAXMIXCONTIDISC);
  // Warns but changes nothing, and needs the segment globals and s-values stored above. The bounds
  // are inclusive, so s = 5 counts as inside 1 to 5. The break gives one message per species even
  // where segments overlap.
  for (int i = 1; i <= 10; ++i) {
    if (!MCDSpecExistArray[i]) continue;
    for (int k = 0; k < 3; ++k) {
      const MCDSegmentGlobals g = MCDSegment(k);
      if (*g.nSpecies > 0 && *g.smin <= MCDglobS[i] && MCDglobS[i] <= *g.smax) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "possible error: discrete species %d is inside continuous segment", i);
        plat::MessageBox(msg, "ATTENTION", plat::MB_OK);
        break;
      }
    }
  }
  ReadMCDLinks(t);
  bMCDfloatSpec1 = t.floatSpec1 != 0;
  if (bMCDfloatSpec1 != oldNeg) bMCDfloatSpecChanged = true;
  if (MCDWithTikhReg) {
    for (int k = 0; k < 3; ++k)
      if (t.seg[k].withprior) GetMCDPriorParameters(k + 1);
    // Comes after the peak dialogs, which may have left a list without a set peak.
    DropPriorSwitchesWithoutPeaks(1, 3);
  }
  // Comes last, once the segments, species and links hold their new values.
  MakeGlobalMCDLists();
  FollowMCDListSize(true);
  SetMCDFullRange();
}
