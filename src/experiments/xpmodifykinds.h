// The kind steps of the experiment dialog: each kind of experiment fills the fields that it
// shows under its own meaning before the dialog opens, and stores them after OK before the
// common reading back; fields lent out for another meaning are saved and put back (or
// cleared), so that the common reading back sees the experiment's own values.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>

#include "experiments/txpbox.h"
#include "kit/numberfields.h"

class CExperiment;
class ZEZIWindow;

// Formats into a text field of the record; a number too long for the field keeps the digits
// that fit instead of being cut (1e30 would read back as 1e18).
template <std::size_t N>
void XpPut(char (&dst)[N], const char* fmt, ...) __attribute__((format(printf, 2, 3)));
template <std::size_t N>
void XpPut(char (&dst)[N], const char* fmt, ...) {
  char full[600];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(full, sizeof full, fmt, ap);
  va_end(ap);
  FitFieldText(dst, N, full);
}

// Formats a number into a text field of the record so that it reopens as the value held (a
// float unless `single` is false): `fmt` where it shows that value, else its shortest text.
template <std::size_t N>
void XpPutHeld(char (&dst)[N], const char* fmt, double v, bool single = true) {
  FitFieldText(dst, N, HeldNumberText(fmt, v, single));
}

// The number at the start of a field text (C-style; 0 when there is none).
double XpFieldNumber(const char* text);

// The experiment number a link field names: the integer part of its number, or 0 (no slot)
// when that lies outside the range of slots.
int XpLinkNumber(const char* text);

// A confirmed value: the stored one when the user left its text as filled (so that a value is
// not cut to the precision it was shown with), else the typed number.
struct XpReadBack : FilledRecord<XTransferStruct> {
  template <std::size_t N>
  float F(const char (&cur)[N], float stored) const {
    return Touched(cur) ? static_cast<float>(XpFieldNumber(cur)) : stored;
  }
  template <std::size_t N>
  double D(const char (&cur)[N], double stored) const {
    return Touched(cur) ? XpFieldNumber(cur) : stored;
  }
};

// The steps of one kind. `Prepare` runs before the dialog opens (what it changes on the
// experiment stays on Cancel); `ReadBack` runs after OK, before the common reading back.
class XpDialogKind {
 public:
  virtual ~XpDialogKind() = default;
  virtual void Prepare(ZEZIWindow* w, XTransferStruct& t, CExperiment& e, int x) = 0;
  virtual void ReadBack(ZEZIWindow* w, XTransferStruct& t, const XpReadBack& rb, CExperiment& e,
                        int x) = 0;
  bool needRefresh = false;  // set by ReadBack: the window is painted again afterwards
  // Set by ReadBack: a value it had to ask for was cancelled, so the entry is not taken (a
  // load adds nothing, an edit is dropped).
  bool cancelled = false;
};

// The kind steps of template `id` for experiment `e`; null when the template has none.
std::unique_ptr<XpDialogKind> MakeXpDialogKind(int id, const CExperiment& e);
std::unique_ptr<XpDialogKind> MakeOtherMethodKind(int id, const CExperiment& e);
std::unique_ptr<XpDialogKind> MakeITCKind();

// The ITC rows of the general filling (they replace general rows before the kind steps run).
void ITCGeneralFilling(XTransferStruct& t, const CExperiment& e);
// The ITC rows of the common reading back (v-bar, buffer, coefficient, centerpiece, pathlength,
// baseline, meniscus and bottom steps and the buffer choice).
void ITCCommonReadBack(XTransferStruct& t, const XpReadBack& rb, CExperiment& e, int x);

// The buffer-conditions note of an isotherm, once per experiment, after its buffer was read.
void IsothermBufferNote(ZEZIWindow* w, CExperiment& e, int x);

// The plots of experiment `e` drawn again after a change of their logarithmic axis.
void XpRedrawPlots(ZEZIWindow* w, CExperiment& e);
