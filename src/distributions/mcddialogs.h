// Transfer buffers and dialog classes of the hybrid model's parameter dialogs (349 global,
// 666 local) and of the prior-peak dialog (976).
#pragma once

#include <cstdint>

#include "platform/ui/dialog.h"

// Set while a distribution parameter dialog is open; the painting then leaves out the
// multi-signal distribution plot.
extern bool bPARAMBOXOPEN;

struct MCDTransferStruct {
  struct Segment {
    char nSpeciesEdit[20] = "";
    char sminEdit[20] = "";
    char smaxEdit[20] = "";
    std::uint16_t linlog = 0, linlogb = 0;  // "linear" / "log"
    char ff0Edit[20] = "";
    std::uint16_t fitff0 = 0, withcont = 0, withprior = 0;
  };
  Segment seg[3];
  std::uint16_t withTikhReg, normalize;
  char PvalEdit[20];
  char M[10][20];
  std::uint16_t exist[10];
  char S[10][20];
  std::uint16_t fitM[10], fitS[10];
  std::uint16_t bmlink, bslink, floatSpec1;
  char mlinkbase[20], mlinkfrom[20], mlinkto[20], slinkbase[20], slinkfrom[20], slinkto[20];
  MCDTransferStruct();
};

struct PriorParamsTransferStruct {
  char title[50];
  std::uint16_t Peak[10];
  char PeakLoc[10][20], PeakWidth[10][20], PeakAmplitude[10][20];
  PriorParamsTransferStruct();
};

extern MCDTransferStruct mcdTransferStruct;
extern PriorParamsTransferStruct cPriorParamsTransferStruct;

class TMCDPBox : public plat::Dialog {
 public:
  TMCDPBox(const plat::DialogTemplate& t, MCDTransferStruct& ts);
  bool CanClose() override;
};

class TMCDPriorParamsBox : public plat::Dialog {
 public:
  explicit TMCDPriorParamsBox(PriorParamsTransferStruct& ts);
  bool CanClose() override;
};
