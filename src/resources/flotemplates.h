// Dialog templates of the fluorescence-detected mode: 1021, the model and photophysics of up to
// three fluorophores (the multi-signal dialog's 175 controls, many relabelled, and twelve more
// boxes), and 1058, the radial-dependent zapping of one fluorophore.
#pragma once

#include "platform/ui/dialog.h"
#include "resources/mwltemplates.h"  // the shared controls keep the multi-signal dialog's ids

const plat::DialogTemplate& MonoChromFloDialogTemplate();
const plat::DialogTemplate& ZapRDialogTemplate();

// Template 1021: the boxes it adds to the multi-signal controls.
constexpr int kFloFitDriftId = 1023, kFloFitRadGradId = 1024, kFloFitConeId = 1025;
constexpr int FloFitSteadyStateId(int f) { return 1026 + f; }  // fluorophore f = 0..2
constexpr int FloExponentialId(int f) { return 1029 + f; }
constexpr int FloZapRId(int f) { return 1055 + f; }
// The multi-signal controls in their roles here, fluorophore f = 0..2, reset column r = 0..3.
constexpr int FloActiveId(int f) { return MWLFitChromoId(f, 0); }
constexpr int FloResetBoxId(int f) { return MWLFitChromoId(f, 1); }
constexpr int FloFitRateId(int f) { return MWLFitChromoId(f, 2); }
constexpr int FloCoefficientId(int f) { return MWLChromoId(f, 0); }
constexpr int FloRateId(int f) { return MWLChromoId(f, 2); }
constexpr int kFloSteadyStateId[3] = {MWLMassId(5), MWLSId(5), MWLDiscExtId(7, 2)};
constexpr int kFloResetTimeId[4] = {MWLMassId(7), MWLSId(7), MWLDiscExtId(7, 0), MWLDiscExtId(7, 1)};
constexpr int FloRecoveryLevelId(int f, int r) {
  return r == 0 ? MWLChromoId(f, 1) : MWLDiscExtId(7 - r, f);  // columns 2, 3, 4 in rows E7, E6, E5
}
constexpr int FloFitRecoveryId(int f, int r) {  // columns 4, 3, 2, 1 in field order
  return f == 0 ? MWLExistId(7 - r) : f == 1 ? MWLFitMId(7 - r) : MWLFitSId(7 - r);
}
constexpr int kFloAllSameId[3] = {kMWLLinkMId, kMWLLinkSId, kMWLContMultiplesId};
constexpr int kFloAllSameFromId[3] = {kMWLLinkMNumId[1], kMWLLinkSNumId[1], kMWLLinkMNumId[0]};
constexpr int kFloAllSameToId[3] = {kMWLLinkMNumId[2], kMWLLinkSNumId[2], kMWLLinkSNumId[0]};
constexpr int kFloDriftId = MWLMassId(4), kFloRadGradId = MWLSId(4);
constexpr int kFloConeId = MWLMassId(6), kFloConvolutionId = MWLSId(6);

// Template 1058, in field order.
constexpr int kZapFluorophoreId = 1059, kZapBurningId = 1060, kZapWithResetId = 1061, kZapStartId = 1062,
              kZapEndId = 1063, kZapResetTimeId = 1064, kZapBeamWidthId = 1065, kZapRateId = 1066,
              kZapFitRateId = 1067, kZapCentreId = 1068, kZapFitCentreId = 1069, kZapZoneId = 1070,
              kZapFitZoneId = 1071, kZapAsymId = 1073, kZapFitAsymId = 1074, kZapDepthId = 1072,
              kZapCentre2Id = 1075, kZapFitCentre2Id = 1076, kZapZone2Id = 1077, kZapFitZone2Id = 1078,
              kZapRate2FractId = 1079, kZapFitRate2FractId = 1080;
