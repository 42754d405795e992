// Dialog templates of the hybrid distribution model: 349 (global model) and 666 (local model)
// with the same controls, and 976, the peaks of one prior list.
#pragma once

#include "platform/ui/dialog.h"

const plat::DialogTemplate& MCDGlobalDialogTemplate();  // 349
const plat::DialogTemplate& MCDLocalDialogTemplate();   // 666
const plat::DialogTemplate& MCDPriorDialogTemplate();   // 976

// Control ids of the hybrid dialogs, per segment k = 0, 1, 2.
constexpr int kMCDResolutionId[3] = {601, 607, 829};
constexpr int kMCDSminId[3] = {602, 608, 830};
constexpr int kMCDSmaxId[3] = {603, 609, 831};
constexpr int kMCDLinearId[3] = {604, 610, 832};
constexpr int kMCDLogId[3] = {807, 808, 835};
constexpr int kMCDFF0Id[3] = {605, 611, 833};
constexpr int kMCDFitFF0Id[3] = {606, 612, 834};
constexpr int kMCDSegmentId[3] = {809, 810, 836};
constexpr int kMCDPriorId[3] = {973, 974, 975};
// The links of the discrete species' molar masses and s-values: the box, then base, from, to.
constexpr int kMCDLinkMId = 667, kMCDLinkSId = 679;
constexpr int kMCDLinkMNumId[3] = {668, 669, 670};
constexpr int kMCDLinkSNumId[3] = {680, 681, 682};
// Amplitude edits of the prior dialog, peaks 1..10.
constexpr int kMCDPeakAmplitudeId[10] = {1008, 1009, 1010, 111, 112, 113, 114, 115, 116, 117};
