// What the parameter dialogs of the hybrid, multi-signal and fluorescence models share: the
// texts of their transfer buffers written from numbers and read back, and the eight fields of
// each continuous segment (resolution, s min, s max, linear/log, frictional ratio, its fit box,
// the segment box) with the globals they show. The segment record is the dialog's own (its
// check states may be 16- or 32-bit words); each dialog adds its own further segment fields.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "distributions/distribstate.h"
#include "kit/numberfields.h"
#include "platform/ui/dialog.h"
#include "resources/mcdtemplates.h"

// A number written with `fmt`; one whose text would not fit keeps the significant digits that
// fit (a mass of 1e30 with "%.4f" would otherwise be cut to its first 19 digits, read back as 1e18).
template <std::size_t N>
void PutField(char (&field)[N], const char* fmt, double v) {
  FormatFieldNumber(field, N, fmt, v);
}
template <std::size_t N>
void PutFieldInt(char (&field)[N], const char* fmt, int v) {
  std::snprintf(field, N, fmt, v);
}
// A field's number (validated texts; anything else reads as 0).
inline double FieldNumber(const char* text) { return std::atof(text); }
// The integer part (floor) of a field's number; values beyond the int range are clamped.
inline int FieldInt(const char* text) {
  const double v = std::floor(FieldNumber(text));
  if (!(v > -2e9)) return v != v ? 0 : -2000000000;
  if (v > 2e9) return 2000000000;
  return static_cast<int>(v);
}

// A field's number, or `held` itself when the text is still the one PutField writes for it: a
// dialog confirmed unchanged keeps every digit of a value (a fitted f/f0, say) that it shows
// rounded.
template <std::size_t N>
float FieldKeeping(const char (&text)[N], const char* fmt, float held) {
  char shown[N];
  PutField(shown, fmt, static_cast<double>(held));
  return std::strcmp(shown, text) == 0 ? held : static_cast<float>(FieldNumber(text));
}

// The globals of continuous segment k = 0, 1, 2.
struct MCDSegmentGlobals {
  int* nSpecies;  // grid points; 0 = segment off
  float* smin;
  float* smax;  // S
  bool* linear;  // grid equally spaced in s, else in ln s
  float* ff0;
  bool* fitff0;
};
inline MCDSegmentGlobals MCDSegment(int k) {
  switch (k) {
    case 0: return {&nMCDspecies1, &MCDsmin1, &MCDsmax1, &MCDlinlog1, &MCDff01, &MCDfitff01};
    case 1: return {&nMCDspecies2, &MCDsmin2, &MCDsmax2, &MCDlinlog2, &MCDff02, &MCDfitff02};
    default: return {&nMCDspecies3, &MCDsmin3, &MCDsmax3, &MCDlinlog3, &MCDff03, &MCDfitff03};
  }
}

// Binds segment k's eight shared fields to their controls, in transfer order.
template <class Segment>
void TransferMCDSegment(plat::Dialog& d, int k, Segment& s) {
  d.TransferEdit(kMCDResolutionId[k], s.nSpeciesEdit, sizeof s.nSpeciesEdit);
  d.TransferEdit(kMCDSminId[k], s.sminEdit, sizeof s.sminEdit);
  d.TransferEdit(kMCDSmaxId[k], s.smaxEdit, sizeof s.smaxEdit);
  d.TransferCheck(kMCDLinearId[k], &s.linlog);
  d.TransferCheck(kMCDLogId[k], &s.linlogb);
  d.TransferEdit(kMCDFF0Id[k], s.ff0Edit, sizeof s.ff0Edit);
  d.TransferCheck(kMCDFitFF0Id[k], &s.fitff0);
  d.TransferCheck(kMCDSegmentId[k], &s.withcont);
}

// Segment k's eight shared fields from its globals: the resolution "%d ", the numbers "%.3f ",
// "linear" or "log", the fit box, the segment box ticked when the segment has grid points.
template <class Segment>
void FillMCDSegment(Segment& s, int k) {
  const MCDSegmentGlobals g = MCDSegment(k);
  PutFieldInt(s.nSpeciesEdit, "%d ", *g.nSpecies);
  PutField(s.sminEdit, "%.3f ", *g.smin);
  PutField(s.smaxEdit, "%.3f ", *g.smax);
  s.linlog = *g.linear ? 1 : 0;
  s.linlogb = *g.linear ? 0 : 1;
  PutField(s.ff0Edit, "%.3f ", *g.ff0);
  s.fitff0 = *g.fitff0 ? 1 : 0;
  s.withcont = *g.nSpecies > 0 ? 1 : 0;
}

// Segment k's s range, spacing and frictional ratio stored from its fields; returns the integer
// part of its resolution. The grid count, the fit flag and the segment box are the caller's: the
// dialogs differ in the order they apply them.
template <class Segment>
int ReadMCDSegmentGrid(const Segment& s, int k) {
  const MCDSegmentGlobals g = MCDSegment(k);
  *g.smin = FieldKeeping(s.sminEdit, "%.3f ", *g.smin);
  *g.smax = FieldKeeping(s.smaxEdit, "%.3f ", *g.smax);
  *g.linear = s.linlog != 0;
  *g.ff0 = FieldKeeping(s.ff0Edit, "%.3f ", *g.ff0);
  return FieldInt(s.nSpeciesEdit);
}

// The regularisation's three fields: the Tikhonov box, P "%.3f ", "normalize distributions".
template <class Record>
void FillMCDRegularisation(Record& t) {
  t.withTikhReg = MCDWithTikhReg ? 1 : 0;
  PutField(t.PvalEdit, "%.3f ", MCDWPval);
  t.normalize = MCDbNormalize ? 1 : 0;
}
template <class Record>
void ReadMCDRegularisation(const Record& t) {
  MCDWithTikhReg = t.withTikhReg != 0;
  MCDWPval = FieldKeeping(t.PvalEdit, "%.3f ", MCDWPval);
  MCDbNormalize = t.normalize != 0;
}

// Discrete species 1..n (n at most MAXMIXCONTIDISC): molar mass "%.4f ", s-value "%f ", the
// species, "M" and "S" boxes ticked where the array entry is 1.
template <class Record>
void FillMCDDiscrete(Record& t, int n) {
  for (int i = 0; i < n; ++i) {
    PutField(t.M[i], "%.4f ", MCDglobM[i + 1]);
    PutField(t.S[i], "%f ", MCDglobS[i + 1]);
    t.exist[i] = MCDSpecExistArray[i + 1] == 1 ? 1 : 0;
    t.fitM[i] = MCDfitM[i + 1] == 1 ? 1 : 0;
    t.fitS[i] = MCDfitS[i + 1] == 1 ? 1 : 0;
  }
}
// Discrete species 1..n from their fields; the species beyond n, which the dialog does not show,
// are cleared.
template <class Record>
void ReadMCDDiscrete(const Record& t, int n) {
  for (int k = 1; k <= MAXMIXCONTIDISC; ++k) {
    const bool shown = k <= n;
    MCDglobM[k] = shown ? FieldKeeping(t.M[k - 1], "%.4f ", MCDglobM[k]) : 0.0f;
    MCDglobS[k] = shown ? FieldKeeping(t.S[k - 1], "%f ", MCDglobS[k]) : 0.0f;
    MCDSpecExistArray[k] = shown && t.exist[k - 1] ? 1 : 0;
    MCDfitM[k] = shown && t.fitM[k - 1] ? 1 : 0;
    MCDfitS[k] = shown && t.fitS[k - 1] ? 1 : 0;
  }
}

// The two links (box, then base, from and to "%d"), bound in transfer order, filled and read
// back (the numbers as their integer parts).
template <class Record>
void TransferMCDLinks(plat::Dialog& d, Record& t) {
  d.TransferCheck(kMCDLinkMId, &t.bmlink);
  d.TransferEdit(kMCDLinkMNumId[0], t.mlinkbase, sizeof t.mlinkbase);
  d.TransferEdit(kMCDLinkMNumId[1], t.mlinkfrom, sizeof t.mlinkfrom);
  d.TransferEdit(kMCDLinkMNumId[2], t.mlinkto, sizeof t.mlinkto);
  d.TransferCheck(kMCDLinkSId, &t.bslink);
  d.TransferEdit(kMCDLinkSNumId[0], t.slinkbase, sizeof t.slinkbase);
  d.TransferEdit(kMCDLinkSNumId[1], t.slinkfrom, sizeof t.slinkfrom);
  d.TransferEdit(kMCDLinkSNumId[2], t.slinkto, sizeof t.slinkto);
}
template <class Record>
void FillMCDLinks(Record& t) {
  t.bmlink = bMCDlinkM ? 1 : 0;
  PutFieldInt(t.mlinkbase, "%d", nMCDlinkMBase);
  PutFieldInt(t.mlinkfrom, "%d", nMCDlinkMfrom);
  PutFieldInt(t.mlinkto, "%d", nMCDlinkMto);
  t.bslink = bMCDlinkS ? 1 : 0;
  PutFieldInt(t.slinkbase, "%d", nMCDlinkSBase);
  PutFieldInt(t.slinkfrom, "%d", nMCDlinkSfrom);
  PutFieldInt(t.slinkto, "%d", nMCDlinkSto);
}
template <class Record>
void ReadMCDLinks(const Record& t) {
  bMCDlinkM = t.bmlink != 0;
  nMCDlinkMBase = FieldInt(t.mlinkbase);
  nMCDlinkMfrom = FieldInt(t.mlinkfrom);
  nMCDlinkMto = FieldInt(t.mlinkto);
  bMCDlinkS = t.bslink != 0;
  nMCDlinkSBase = FieldInt(t.slinkbase);
  nMCDlinkSfrom = FieldInt(t.slinkfrom);
  nMCDlinkSto = FieldInt(t.slinkto);
}
