// The parameter-array dialog: named numbers, each with a fit-flag check box and an optional
// comment, plus extra named check boxes, built at run time inside one of three templates.
// Also the matrix variant. All arrays are 1-based.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class TFrameWindow;
class TWindow;

// Layout constants (dialog pixels).
extern int linesystart;    // 10: y of the first row
extern int linesyoffset;   // 28: row pitch
extern int textheight;     // 18
extern int currentliney;   // y of the row being built

// State shared between GetParameterArray and the dialog.
extern int GetParamsBoxngetparameters;
extern float* GetParamsBoxfgetvalues;  // 1-based work copies
extern int* GetParamsBoxigetvary;
extern char** GetParamsBoxparameternames;
extern char** GetParamsBoxparameterextratext;  // may be null
extern int GetParamsBoxnextracheck;
extern int* GetParamsBoxiextracheck;
extern char** GetParamsBoxextrachecktext;
extern char GetParamsBoxCaption[1000];  // kept from one call to the next

struct GetParamsBoxTransferStruct {
  GetParamsBoxTransferStruct();
  char Text1Edit[100];
  std::uint16_t Test1Ch;
  char Text2Edit[100];
  std::uint16_t Test2Ch;
};
extern GetParamsBoxTransferStruct myGetParamsBoxTransferStruct;

class GetParamsBoxBox : public plat::Dialog {
 public:
  GetParamsBoxBox(TWindow* parent, int templateId, GetParamsBoxTransferStruct& transfer);
  void SetupWindow() override;
  bool CanClose() override;

  int nlines = 0;
  int nextracheckboxes = 0;
};

// Why the value `v` typed into row `p` cannot be taken ("must be ..."), or "".
using ParameterRowRule = std::function<std::string(int p, double v)>;

// With `rule`, OK refuses a value of a row that the rule refuses, naming the row.
bool GetParameterArray(TFrameWindow* pTWindow, int npars, float* vals, int* varyflags,
                       char** names, char** extrapartext, int nextraflags, int* extraflags,
                       char** extraflagstext, char* title, const ParameterRowRule& rule = {});
