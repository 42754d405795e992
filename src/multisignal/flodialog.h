// The dialogs of the fluorescence-detected mode: the model and photophysics dialog (the
// multi-signal buffer followed by twelve check states) and the radial-dependent zapping of one
// fluorophore, with their buffers.
#pragma once

#include <cstdint>
#include <vector>

#include "multisignal/mwldialog.h"
#include "platform/ui/dialog.h"

struct MonoChromFloContiDiscTransferStruct : MultiWLTransferStruct {
  std::uint32_t FitFloDrift, FitFloRadGrad, FitFloCone;
  std::uint32_t FitFloSSFluo[3];
  std::uint32_t FitFloCycleExpon[3];
  std::uint32_t Zapr[3];
  MonoChromFloContiDiscTransferStruct();
};

struct ZapRTransferStruct {
  char FluorophoreNumber[20];
  std::uint32_t bBurning, bWithBurnReset;
  char BurnStartTime[20], BurnEndTime[20], BurnResetTime[20], BurnBeamWidth[20], BurnRate[20];
  std::uint32_t bFitBurnRate;
  char BurnCenterRadius[20];
  std::uint32_t bFitBurnCenterRadius;
  char BurnZone[20];
  std::uint32_t bFitBurnZone;
  char BurnAsym[20];
  std::uint32_t bFitBurnAsym;
  char BurnDepth[20], BurnCenterRadius2[20];
  std::uint32_t bFitBurnCenterRadius2;
  char BurnZone2[20];
  std::uint32_t bFitBurnZone2;
  char BurnRate2Fract[20];
  std::uint32_t bFitBurnRate2Fract;
  ZapRTransferStruct();
};

extern MonoChromFloContiDiscTransferStruct mcFloContiDiscTransferStruct;
extern ZapRTransferStruct zapRTransferStruct;

// Every number field of the fluorescence model dialog, in the order OK checks them; the discrete
// species' stoichiometries are named by kFloDiscExtLabel (species, fluorophore).
std::vector<TypedField> MonoChromFloDialogFields();
// Every stored value of the fluorescence model its dialog would refuse ("LABEL = V: REASON").
std::vector<std::string> MonoChromFloStoredFaults();
constexpr const char* kFloDiscExtLabel = "species %d fluo#%d";
// Every number field of the zapping dialog in the order OK checks them, the reset time last (it
// counts while its box is ticked); the fluorophore's number is shown, not edited.
std::vector<TypedField> ZapRDialogFields();

class TMonoChromFloPBox : public plat::Dialog {
 public:
  explicit TMonoChromFloPBox(MonoChromFloContiDiscTransferStruct& ts);
  bool CanClose() override;
};

class TZapRPBox : public plat::Dialog {
 public:
  explicit TZapRPBox(ZapRTransferStruct& ts);
  void SetupWindow() override;
  bool CanClose() override;
};
