// The "Experimental Parameters" dialog: its transfer record XTransferStruct (100 fields bound to
// the controls of every template in declared order), the dialog class TXPBox with its OK check,
// and the choice of the template for an experiment.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/numberfields.h"
#include "platform/ui/dialog.h"

class CExperiment;
class TFrameWindow;

struct XTransferStruct {
  XTransferStruct();

  char extAEdit[20];
  char extBEdit[20];
  std::uint32_t VaryextACh;
  std::uint32_t VaryextBCh;
  char xptypeEdit[200];
  char fnameEdit[500];
  std::uint32_t activeCh;
  char vbarEdit[20];
  char bufdensEdit[20];
  char viscEdit[20];
  char concfacEdit[20];
  char weightsEdit[20];
  std::uint32_t baselineCh;
  std::uint32_t RINoiseCh;
  std::uint32_t TINoiseCh;
  std::uint32_t VaryMenCh;
  std::uint32_t VaryBotCh;
  char menEdit[20];
  char botEdit[20];
  char noiseEdit[20];
  char MCnoiseEdit[20];
  std::uint32_t UseMCnoiseCh;
  std::uint32_t UseMCresCh;
  std::uint32_t MultiplyWeightSqrtCh;
  char commentEdit[200];
  char centerpieceEdit[20];
  char pathlengthEdit[20];
  std::uint32_t redirmenbotCh;
  char redirmenbotEdit[20];
  std::uint32_t redirextACh;
  char redirextAEdit[20];
  std::uint32_t redirextBCh;
  char redirextBEdit[20];
  char rotorEdit[20];
  std::uint32_t corrStretchTICh;
  std::uint32_t corrStretchMCCh;
  char temperatureEdit[20];
  std::uint32_t SwIsoCh;
  std::uint32_t MwIsoCh;
  std::uint32_t PCIsoCh;
  std::uint32_t GilbertSwCh;
  std::uint32_t GilbertPopCh;
  std::uint32_t SwComplexIsoCh;
  std::uint32_t SigFractComplexIsoCh;
  char extCEdit[20];
  std::uint32_t VaryextCCh;
  std::uint32_t redirextCCh;
  char redirextCEdit[20];
  std::uint32_t ITCTitrateBintoACh;
  std::uint32_t ITCTitrateAintoBCh;
  std::uint32_t ITCTitrateBintoACCh;
  std::uint32_t ITCTitrateACintoBCh;
  std::uint32_t ITCTitrateBCintoACh;
  std::uint32_t ITCTitrateAintoBCCh;
  std::uint32_t ITCTitrateAintoBCDCh;
  std::uint32_t ITCTitrateCintoABCh;
  std::uint32_t ITCTitrateABintoCCh;
  std::uint32_t ITCTitrateAintoCCh;
  std::uint32_t ITCTitrateCintoACh;
  std::uint32_t ITCTitrateBintoCCh;
  std::uint32_t ITCTitrateCintoBCh;
  std::uint32_t ITCTitrateBCintoACCh;
  char ITCTripleIniCtoBSyringeRatioEdit[20];
  char ITCTripleIniCtoARatioEdit[20];
  char ITCTripleIniCtoBRatioEdit[20];
  char ITCTripleIniDtoBRatioEdit[20];
  char ITCTripleIniBtoARatioEdit[20];
  char ITCVolumeEdit[20];
  std::uint32_t VarySpecChange1Ch, VarySpecChange2Ch, VarySpecChange3Ch, VarySpecChange4Ch,
      VarySpecChange5Ch, VarySpecChange6Ch;
  char SpecChange1Edit[20], SpecChange2Edit[20], SpecChange3Edit[20], SpecChange4Edit[20],
      SpecChange5Edit[20], SpecChange6Edit[20];
  std::uint32_t RedirSpecChange1Ch, RedirSpecChange2Ch, RedirSpecChange3Ch, RedirSpecChange4Ch,
      RedirSpecChange5Ch, RedirSpecChange6Ch;
  char RedirSpecChange1Edit[20], RedirSpecChange2Edit[20], RedirSpecChange3Edit[20],
      RedirSpecChange4Edit[20], RedirSpecChange5Edit[20], RedirSpecChange6Edit[20];
  std::uint32_t RedirSpecChange7Ch;
  std::uint32_t RedirSpecChange8Ch;
  char RedirSpecChange7Edit[20];
  char RedirSpecChange8Edit[20];
  std::uint32_t VarySpecChange7Ch;
  std::uint32_t VarySpecChange8Ch;
  char SpecChange7Edit[20];
  char SpecChange8Edit[20];
};

// The text check of a field: F any number, P a non-negative number, F* any number when the
// paired switch is on, or none.
enum class XOkRule { None, F, P, FIfSwitch };

// One field of the record with its control.
struct XField {
  int id = 0;
  char* text = nullptr;  // text fields
  std::size_t size = 0;
  std::uint32_t* sw = nullptr;  // switches
  XOkRule rule = XOkRule::None;
  int pairedSwitchId = 0;  // FIfSwitch: the control of the switch
};
// The 100 fields in declared order.
std::vector<XField> XFields(XTransferStruct& ts);

// The number fields of template `id` with what each may hold and its name, in record order.
std::vector<NumberField> XPNumberFields(int id);

class TXPBox : public plat::Dialog {
 public:
  TXPBox(TFrameWindow* parent, int resId, XTransferStruct& ts);
  // Checks the visible number fields (and the link fields whose switch is on) and the meniscus
  // against the bottom; at the first refusal beeps, shows "Invalid Entry" with the field and
  // the reason ("Input Error") and keeps the dialog open.
  bool CanClose() override;
  // Greys the controls the template shows disabled.
  void SetupWindow() override;
  void CloseWindow(int ret) { plat::Dialog::CloseWindow(ret); }
  // The concentration columns of the experiment's titration (0: not a titration, or not known).
  void SetTitrationColumns(int n) { titrationColumns_ = n; }

 private:
  XTransferStruct& ts_;
  int resId_;
  int titrationColumns_ = 0;
};

// The template of the experiment's dialog (by type and, for spectroscopy and anisotropy, by the
// selected model).
int XPDialogTemplateId(const CExperiment& x);
