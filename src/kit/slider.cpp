// Sliders: track and knob, value slider with pads and value box, discrete-value slider.
#include "kit/slider.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/cwinplot.h"
#include "kit/nrutil.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"

using plat::gdi::Brush;
using plat::gdi::Pen;
using plat::gdi::Rect;

// Divides the track length to give half the knob's thickness, so a track 300 long gets a half
// thickness of 10 and the knob scales with the frame.
const float CScreenSlider::sliderhalfwidthsizefraction = 30.0f;

namespace {
// Size of the name buffers including the terminating zero, so a name keeps at most 999 characters.
constexpr int kNameLen = 1000;
// Step of one pad click as a fraction of the track. On a logarithmic slider from -3 to 2 that is
// 0.05 decades, a factor of about 1.12 per click.
constexpr float kPadStep = 0.01f;
}  // namespace

CScreenSlider::CScreenSlider() {
  ButtonText[0] = 0;
  ButtonOnText[0] = 0;
}

// The knob is placed again from the kept sliderpercent, so a resize leaves the fraction unchanged.
// With left 100, right 400 and a fraction of 0.25 the knob sits at 175. An upright track counts
// from the bottom, so top 50 and bottom 350 give 275.
void CScreenSlider::SetFrame(float top, float left, float bottom, float right) {
  CScreenButton::SetFrame(top, left, bottom, right);
  if (bsliderup) {
    sliderhalfwidth = static_cast<int>(std::floor(std::fabs((top - bottom) / sliderhalfwidthsizefraction)));
    sliderpos = static_cast<int>(std::floor(bottom + (top - bottom) * sliderpercent));
  } else {
    sliderhalfwidth = static_cast<int>(std::floor(std::fabs((right - left) / sliderhalfwidthsizefraction)));
    sliderpos = static_cast<int>(std::floor(left + (right - left) * sliderpercent));
  }
  // A track shorter than 30 would floor to 0 and leave the knob without thickness.
  if (sliderhalfwidth < 1) sliderhalfwidth = 1;
}

// A fraction outside 0..1 is ignored rather than clamped, so the knob keeps its place. Callers can
// therefore pass on a -1 from a failed hit test without harm.
void CScreenSlider::SetSliderFraction(float f) {
  if (f < 0 || f > 1) return;
  sliderpercent = f;
  if (bsliderup)
    sliderpos = static_cast<int>(std::floor(f * (yupper - ylower) + ylower));
  else
    sliderpos = static_cast<int>(std::floor((xupper - xlower) * f + xlower));
}

// relx is multiplied by xyExtentRatio to reach the units of xlower and xupper, while rely is
// already in those of ylower and yupper. HitTrack scales the same way, and the two must stay in
// step.
float CScreenSlider::CalculateSliderPercent(float relx, float rely) {
  double f = bsliderup ? (rely - ylower) / static_cast<double>(yupper - ylower)
                       : (static_cast<double>(xyExtentRatio) * relx - xlower) /
                             static_cast<double>(xupper - xlower);
  if (!(f >= 0)) f = 0;  // NaN of a zero-length track too
  if (f > 1) f = 1;
  return static_cast<float>(f);
}

bool CScreenSlider::HitTrack(float relx, float rely) const {
  double x = static_cast<double>(xyExtentRatio) * relx;
  // Accepts bounds in either order, because ylower is the larger number when y grows downwards.
  // Equal bounds never match, so a track without length or height cannot be hit.
  auto inside = [](double v, int a, int b) {
    if (a < b) return a <= v && v <= b;
    if (b < a) return b <= v && v <= a;
    return false;
  };
  return inside(x, xlower, xupper) && inside(rely, ylower, yupper);
}

// Records into a context that the caller owns and may go on using, so the brush and pen found at
// the start are selected again at the end. The order matters: background, bevel, then the knob on
// top.
bool CScreenSlider::AddScreenSliderToMetaFileDC(TMetaFileDC* dc) {
  if (!dc) return false;
  Brush oldBrush = dc->SelectBrush(Brush::Hollow());
  // This select serves to fetch the previous pen for restoring; the null pen replaces it at once
  // so that the fill gets no border.
  Pen oldPen = dc->SelectPen(Pen::Solid(0, 0));
  dc->SelectPen(Pen::Null());
  dc->FillRect(Rect{xlower + 1, yupper, xupper, ylower + 1}, Brush::Solid(ButtonBackgroundColor));
  DrawBevel(*dc, false);
  const int w = sliderhalfwidth;
  // The far edges are one unit further out than the outline drawn below. With sliderpos 175 and w
  // 10 the rectangle runs from 165 to 186, the outline from 165 to 185.
  Rect knob = bsliderup ? Rect{xlower + 1, sliderpos - w, xupper, sliderpos + w + 1}
                        : Rect{sliderpos - w, yupper, sliderpos + w + 1, ylower + 1};
  dc->FillRect(knob, Brush::Solid(SliderColor));
  dc->SelectPen(Pen::Solid(0, ButtonLineColorDark));
  dc->SelectBrush(Brush::Solid(SliderColor));
  dc->Rectangle(knob.left, knob.top, knob.right, knob.bottom);
  if (bsliderup) {
    dc->MoveTo(xlower, sliderpos + w);
    dc->LineTo(xlower, sliderpos - w);
    dc->LineTo(xupper, sliderpos - w);
    dc->LineTo(xupper, sliderpos + w);
    dc->LineTo(xlower, sliderpos + w);
  } else {
    dc->MoveTo(sliderpos + w, ylower);
    dc->LineTo(sliderpos + w, yupper);
    dc->LineTo(sliderpos - w, yupper);
    dc->LineTo(sliderpos - w, ylower);
    dc->LineTo(sliderpos + w, ylower);
  }
  dc->SelectPen(oldPen);
  dc->SelectBrush(oldBrush);
  return true;
}

// The new handle is taken over only when Close delivers one, so a failed recording leaves the
// former picture in place.
bool CScreenSlider::DrawScreenSliderMetaFile() {
  TMetaFileDC dc;
  dc.SetWindowExt(LogicalExtentX(), LogicalExtentY());
  AddScreenSliderToMetaFileDC(&dc);
  HMETAFILE mf = dc.Close();
  if (!mf) return false;
  hMetaFile = mf;
  OwnMetaFile = true;
  return true;
}

// Returns the new fraction, or -1 for a click off the track, which cannot be confused with the
// valid position 0.
float CScreenSlider::CheckChangeSliderPos(float relx, float rely) {
  if (!HitTrack(relx, rely)) return -1;
  SetSliderFraction(CalculateSliderPercent(relx, rely));
  DrawScreenSliderMetaFile();
  return sliderpercent;
}

// ---- value slider ----

CScreenSliderValueButton::CScreenSliderValueButton()
    : pPadIncrease(std::make_unique<CScreenButton>()),
      pPadDecrease(std::make_unique<CScreenButton>()),
      pValueButton(std::make_unique<CScreenButton>()) {
  ParamName = new char[kNameLen];
  UnitName = new char[kNameLen];
  // Both names start as empty strings because SetValueText prints them even if SetParamAndUnitName
  // was never called.
  ParamName[0] = UnitName[0] = 0;
  char up[] = ">", down[] = "<";
  pPadIncrease->SetButtonText(up, 1, up, 1);
  pPadDecrease->SetButtonText(down, 1, down, 1);
  for (CScreenButton* pad : {pPadIncrease.get(), pPadDecrease.get()}) {
    pad->MakeTextBold();
    pad->ButtonBackgroundColor = 0x969696;
    pad->ButtonBackgroundColorON = 0xFA96FA;
  }
  pValueButton->SimplyTextBoxStyle = true;
  pValueButton->MakeTextBold();
  pValueButton->ButtonTextColor = 0x000000;
  pValueButton->bonstate = true;
}

// Only the two name buffers need freeing by hand; the pads and the value box go with their
// unique_ptr members.
CScreenSliderValueButton::~CScreenSliderValueButton() {
  delete[] ParamName;
  delete[] UnitName;
}

// Pads and value box lie outside the given frame, so the caller must leave room for them. With
// right 400 and the default distances the increase pad spans 401 to 420 and the box 421 to 571.
// PadsDist and ValueDist are read here, so a change to them takes effect at the next call.
void CScreenSliderValueButton::SetFrame(float top, float left, float bottom, float right) {
  CScreenSlider::SetFrame(top, left, bottom, right);
  const float P = static_cast<float>(PadsDist), V = static_cast<float>(ValueDist);
  if (bsliderup) {
    pPadIncrease->SetFrame(top - P, left, top + 1, right);
    pPadDecrease->SetFrame(bottom + 1, left, bottom + P, right);
    pValueButton->SetFrame(top - 2 * P, left, top - P + 1, left + V);
  } else {
    pPadIncrease->SetFrame(top, right + 1, bottom, right + P);
    pPadDecrease->SetFrame(top, left - P, bottom, left - 1);
    pValueButton->SetFrame(top, right + P + 1, bottom, right + P + 1 + V);
  }
}

// Limits given in the wrong order are swapped. On a logarithmic slider they are powers of ten, not
// real values: -3 and 2 stand for 0.001 to 100, times ScalingFactor.
void CScreenSliderValueButton::SetMinMaxValues(float mi, float ma, bool bisinlog) {
  if (ma > mi) {
    MinValue = mi;
    MaxValue = ma;
  } else {
    MinValue = ma;
    MaxValue = mi;
  }
  bIsLinear = !bisinlog;
}

// A null name leaves the former one in place, whereas the scale factor is replaced on each call.
// The displayed text changes only at the next SetSliderFraction.
void CScreenSliderValueButton::SetParamAndUnitName(char* paramname, char* unitname,
                                                   float scalefactor) {
  if (paramname) std::snprintf(ParamName, kNameLen, "%s", paramname);
  if (unitname) std::snprintf(UnitName, kNameLen, "%s", unitname);
  ScalingFactor = scalefactor;
}

// Interpolates on the stored scale, so the result is a logarithm on a logarithmic slider: limits
// -2 and 2 with a fraction of 0.25 give -1.
float CScreenSliderValueButton::PercentToLogValue(float f) {
  if (f <= 0) return MinValue;
  if (f >= 1) return MaxValue;
  return MinValue + f * (MaxValue - MinValue);
}

// Gives the real value: a stored -1 becomes 0.1 times ScalingFactor. On a linear slider the scale
// factor is not applied.
float CScreenSliderValueButton::PercentToPowValue(float f) {
  float v = PercentToLogValue(f);
  return bIsLinear ? v : std::pow(10.0f, v) * ScalingFactor;
}

// Inverse of PercentToLogValue, with v on the stored scale. Testing the limits first also keeps
// equal limits from reaching the division by zero.
float CScreenSliderValueButton::LinValueToPercent(float v) {
  if (v <= MinValue) return 0;
  if (v >= MaxValue) return 1;
  return std::fabs(v - MinValue) / std::fabs(MaxValue - MinValue);
}

// Takes a real value on a logarithmic slider. The fixed 1e-6 makes this the inverse of
// PercentToPowValue when ScalingFactor is 1e6: 100 becomes 1e-4, stored as -4. Zero and negative
// values have no logarithm and go to the start of the track.
float CScreenSliderValueButton::LogValueToPercent(float v) {
  if (!bIsLinear) {
    if (v <= 0) return 0;
    v = std::log10(v * 1e-6f);
  }
  return LinValueToPercent(v);
}

// The format must take a string, a floating-point number and a string, in that order. The buffer
// has room for two full names plus the number.
void CScreenSliderValueButton::SetValueText(const char* format, float shown) {
  char text[3 * kNameLen];
  std::snprintf(text, sizeof text, format, ParamName, shown, UnitName);
  int len = static_cast<int>(std::strlen(text));
  pValueButton->SetButtonText(text, len, text, len);
}

// SetSliderFraction is not virtual, so a call through a CScreenSlider pointer would move the knob
// without updating CurrentValue or the text.
void CScreenSliderValueButton::SetSliderFraction(float f) {
  CScreenSlider::SetSliderFraction(f);
  CurrentValue = PercentToLogValue(f);
  SetValueText("%s = %.3e %s", CurrentValue);
}

// Track, pads and value box go into one metafile, so a single PlaySlider shows them together.
bool CScreenSliderValueButton::DrawScreenSliderMetaFile() {
  TMetaFileDC dc;
  dc.SetWindowExt(LogicalExtentX(), LogicalExtentY());
  AddScreenSliderToMetaFileDC(&dc);
  pPadIncrease->AddScreenButtonToMetaFileDC(&dc);
  pPadDecrease->AddScreenButtonToMetaFileDC(&dc);
  pValueButton->AddScreenButtonToMetaFileDC(&dc);
  HMETAFILE mf = dc.Close();
  if (!mf) return false;
  hMetaFile = mf;
  OwnMetaFile = true;
  return true;
}

// Returns -1 with the slider untouched when the click misses the value box, the prompt gives no
// number or the number is out of range.
float CScreenSliderValueButton::CheckChangeSliderPosLButtonDblClk(float relx, float rely) {
  if (!pValueButton->CheckClickAction(relx, rely)) return -1;
  char prompt[200];
  float typed = 0, value;
  if (bIsLinear) {
    std::snprintf(prompt, sizeof prompt, "enter value between %.3f and %.3f", MinValue, MaxValue);
    if (!AskNumberWithin(NumberPrompt::SliderValue, RealRange(MinValue, MaxValue), &typed, CurrentValue, prompt, ""))
      return -1;
    value = typed;
  } else {
    // Prompt and limits are in real units, the stored value is a logarithm. With limits -3 and 2
    // and a factor of 1 the prompt offers 0.001 to 100.000, and a typed 10 is stored as 1, at
    // fraction 0.8.
    std::snprintf(prompt, sizeof prompt, "enter value between %.3f and %.3f uM",
                  std::pow(10.0f, MinValue) * ScalingFactor,
                  std::pow(10.0f, MaxValue) * ScalingFactor);
    const TypedRange span = RealRange(std::pow(10.0f, MinValue) * ScalingFactor,
                                      std::pow(10.0f, MaxValue) * ScalingFactor);
    if (!AskNumberWithin(NumberPrompt::SliderValue, span, &typed, std::pow(10.0f, CurrentValue) * ScalingFactor,
                         prompt, ""))
      return -1;
    value = std::log10(typed / ScalingFactor);
  }
  // Checked again after the conversion, where rounding can push a limit value just outside. The
  // negated form refuses NaN as well.
  if (!(value >= MinValue && value <= MaxValue)) return -1;
  CurrentValue = value;
  CScreenSliderValueButton::SetSliderFraction(LinValueToPercent(value));
  DrawScreenSliderMetaFile();
  return sliderpercent;
}

// Only the state and the text change here; the new position becomes visible after
// DrawScreenSliderMetaFile and a replay.
float CScreenSliderValueButton::CheckChangeSliderPos(float relx, float rely) {
  float f;
  if (HitTrack(relx, rely))
    f = CalculateSliderPercent(relx, rely);
  else if (pPadIncrease->CheckClickAction(relx, rely))
    f = sliderpercent + kPadStep;
  else if (pPadDecrease->CheckClickAction(relx, rely))
    f = sliderpercent - kPadStep;
  else
    return -1;
  CScreenSliderValueButton::SetSliderFraction(f);
  return sliderpercent;
}

// ---- discrete-value slider ----

CScreenSliderDiscreteValueButton::~CScreenSliderDiscreteValueButton() {
  // free_vector needs the bounds used at allocation, so iValues must not change while pValues is
  // held.
  if (pValues) free_vector(pValues, 1, iValues);
}

// pvals is 1-based like pValues, entries 1 to nvals being read, and must not be pValues itself,
// which is freed before the copy. Call SetMinMaxValues first, because bIsLinear decides whether
// logarithms are taken.
bool CScreenSliderDiscreteValueButton::SetDiscreteValueArray(int nvals, float* pvals,
                                                             bool converttolog) {
  if (!pvals || nvals < 1) return false;
  if (pValues) free_vector(pValues, 1, iValues);
  iValues = nvals;
  pValues = vector(1, nvals);
  for (int i = 1; i <= nvals; ++i)
    pValues[i] = (!bIsLinear && converttolog) ? std::log10(pvals[i]) : pvals[i];
  return true;
}

// Call after SetDiscreteValueArray, which overwrites entry 1. On a logarithmic slider this 0 is a
// marker for a real zero, not the logarithm of 1.
void CScreenSliderDiscreteValueButton::FirstValueZero() {
  bFirstValueZero = true;
  if (pValues && iValues >= 1) pValues[1] = 0;
}

// Snaps to the entry nearest to f and returns its 1-based index. With stored entries 0, 1, 2 over
// the range 0 to 2, f = 0.7 aims at 1.4, picks entry 2 and puts the knob at 0.5.
int CScreenSliderDiscreteValueButton::SetSliderFraction(float f) {
  if (f < 0 || f > 1) return iCurrentValue;
  // The zero marker has no true place on a logarithmic scale, so it gets the first 1/iValues of
  // the track: with 5 values, every f below 0.2.
  if (f == 0 || (bFirstValueZero && iValues > 0 && f < 1.0f / iValues)) {
    sliderpercent = 0;
    iCurrentValue = 1;
  } else {
    float target = PercentToLogValue(f);
    // The strict comparison below lets the lower index win a tie.
    float best = 1e10f;
    for (int i = 1; i <= iValues && pValues; ++i) {
      float dist = std::fabs(pValues[i] - target);
      if (dist < best) {
        best = dist;
        iCurrentValue = i;
      }
    }
    sliderpercent = pValues && iCurrentValue >= 1 ? LinValueToPercent(pValues[iCurrentValue]) : 0;
  }
  CScreenSlider::SetSliderFraction(sliderpercent);
  if (pValues && iCurrentValue >= 1) CurrentValue = pValues[iCurrentValue];
  // A stored 0 is shown as zero only for entry 1 under bFirstValueZero; in another entry it is a
  // logarithm and shows as ScalingFactor.
  float shown;
  if (bIsLinear)
    shown = CurrentValue;
  else if (bFirstValueZero && CurrentValue == 0 && iCurrentValue == 1)
    shown = 0;
  else
    shown = std::pow(10.0f, CurrentValue) * ScalingFactor;
  SetValueText("%s = %.3f %s", shown);
  CScreenSliderValueButton::DrawScreenSliderMetaFile();
  return iCurrentValue;
}

// Steps by passing the neighbour's fraction through the nearest-value search, so the entries must
// be distinct and within the limits for the step to arrive. Returns -1 at the last entry or
// without a list.
float CScreenSliderDiscreteValueButton::MoveSliderRight() {
  if (iCurrentValue >= iValues || !pValues) return -1;
  float f = LinValueToPercent(pValues[iCurrentValue + 1]);
  SetSliderFraction(f);
  CScreenSliderValueButton::DrawScreenSliderMetaFile();
  return f;
}

float CScreenSliderDiscreteValueButton::MoveSliderLeft() {
  if (iCurrentValue < 2 || !pValues) return -1;
  // The marker's stored 0 could map to the middle of the track, 0.6 for limits -3 and 2, so the
  // step to it uses fraction 0 directly.
  if (bFirstValueZero && iCurrentValue == 2) {
    SetSliderFraction(0);
    CScreenSliderValueButton::DrawScreenSliderMetaFile();
    return 0;
  }
  float f = LinValueToPercent(pValues[iCurrentValue - 1]);
  SetSliderFraction(f);
  CScreenSliderValueButton::DrawScreenSliderMetaFile();
  return f;
}

// Each state change must be recorded before it is played. The call blocks for a tenth of a second
// and leaves the pad off.
void CScreenSliderDiscreteValueButton::FlashPad(ZEZIWindow* w, CScreenButton& pad) {
  pad.bonstate = true;
  pad.DrawScreenButtonMetaFile();
  pad.PlayButton(w);
  DelaySecs(0.1f);
  pad.bonstate = false;
  pad.DrawScreenButtonMetaFile();
  pad.PlayButton(w);
}

// Returns the snapped fraction for a track click, -2 for the increase pad, -3 for the decrease
// pad, even when the slider is already at its end, and -1 for a miss. A step records the new
// picture but does not play it.
float CScreenSliderDiscreteValueButton::CheckChangeSliderPos(ZEZIWindow* w, float relx,
                                                             float rely) {
  // Pads still marked on are switched off and repainted before the new click is evaluated.
  for (CScreenButton* pad : {pPadIncrease.get(), pPadDecrease.get()}) {
    if (!pad->bonstate) continue;
    pad->bonstate = false;
    pad->DrawScreenButtonMetaFile();
    pad->PlayButton(w);
  }
  if (HitTrack(relx, rely)) {
    SetSliderFraction(CalculateSliderPercent(relx, rely));
    return sliderpercent;
  }
  if (pPadIncrease->CheckClickAction(relx, rely)) {
    FlashPad(w, *pPadIncrease);
    if (iCurrentValue < iValues) MoveSliderRight();
    return -2;
  }
  if (pPadDecrease->CheckClickAction(relx, rely)) {
    FlashPad(w, *pPadDecrease);
    if (iCurrentValue <= 1) return -3;
    MoveSliderLeft();
    return -3;
  }
  return -1;
}

float CScreenSliderDiscreteValueButton::CheckChangeSliderPosLButtonDblClk(float relx, float rely) {
  if (HitTrack(relx, rely)) {
    SetSliderFraction(CalculateSliderPercent(relx, rely));
    return sliderpercent;
  }
  // The typed value is set as on a continuous slider, then snapped to the nearest entry by the
  // next line. A -1 passes through without effect, since SetSliderFraction refuses it.
  float f = CScreenSliderValueButton::CheckChangeSliderPosLButtonDblClk(relx, rely);
  SetSliderFraction(f);
  return f;
}
