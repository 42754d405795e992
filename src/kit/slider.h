// Sliders drawn and hit-tested like the screen buttons: a track with a knob (position as a
// fraction 0..1), a value slider with a range (linear or logarithmic), two step pads and a
// value box, and a slider restricted to a list of allowed values.
#pragma once

#include <memory>

#include "kit/screenbutton.h"

class CScreenSlider : public CScreenButton {
 public:
  CScreenSlider();

  void SetRight() {
    bsliderright = true;
    bsliderup = false;
  }
  void SetUp() {
    bsliderup = true;
    bsliderright = false;
  }
  void SetFrame(float top, float left, float bottom, float right);
  void SetSliderFraction(float newfraction);
  float CalculateSliderPercent(float relx, float rely);
  bool AddScreenSliderToMetaFileDC(TMetaFileDC* hMFDC);
  bool DrawScreenSliderMetaFile();
  void PlaySlider(ZEZIWindow* pTWindow) { PlayButton(pTWindow); }
  float CheckChangeSliderPos(float relx, float rely);

  int sliderhalfwidth = 3;
  int sliderpos = 0;
  float sliderpercent = 0;
  bool bsliderup = false;
  bool bsliderright = true;
  unsigned long SliderColor = 0;

  static const float sliderhalfwidthsizefraction;  // 30: knob half thickness = length / 30

 protected:
  // Whether the click lies on the track (bounds included); unlike the button hit test it
  // changes no state, so the slider's picture is never replaced by a button picture.
  bool HitTrack(float relx, float rely) const;
};

class CScreenSliderValueButton : public CScreenSlider {
 public:
  CScreenSliderValueButton();
  ~CScreenSliderValueButton();

  void SetFrame(float top, float left, float bottom, float right);
  void SetMinMaxValues(float mi, float ma, bool bisinlog);
  void SetParamAndUnitName(char* paramname, char* unitname, float scalefactor);
  void SetSliderFraction(float newfraction);
  bool DrawScreenSliderMetaFile();
  float CheckChangeSliderPosLButtonDblClk(float relx, float rely);
  float CheckChangeSliderPos(float relx, float rely);
  float PercentToLogValue(float fraction);
  float PercentToPowValue(float fraction);
  float LinValueToPercent(float value);
  float LogValueToPercent(float value);

  std::unique_ptr<CScreenButton> pPadIncrease, pPadDecrease, pValueButton;
  int PadsDist = 20;
  int ValueDist = 150;
  float MinValue = 0, MaxValue = 0;
  bool bIsLinear = true;
  float CurrentValue = 0;
  char* ParamName = nullptr;  // 1000 characters
  char* UnitName = nullptr;
  float ScalingFactor = 1.0f;

 protected:
  void SetValueText(const char* format, float shown);
};

class CScreenSliderDiscreteValueButton : public CScreenSliderValueButton {
 public:
  CScreenSliderDiscreteValueButton() = default;
  ~CScreenSliderDiscreteValueButton();

  bool SetDiscreteValueArray(int nvals, float* pvals, bool converttolog);
  void FirstValueZero();
  int SetSliderFraction(float newfraction);
  float CheckChangeSliderPos(ZEZIWindow* pTWindow, float relx, float rely);
  float CheckChangeSliderPosLButtonDblClk(float relx, float rely);
  float MoveSliderRight();
  float MoveSliderLeft();

  int iValues = 0;
  int iCurrentValue = 0;
  float* pValues = nullptr;  // 1-based, iValues entries (logarithms on a logarithmic slider)
  bool bFirstValueZero = false;

 private:
  void FlashPad(ZEZIWindow* pTWindow, CScreenButton& pad);
};
