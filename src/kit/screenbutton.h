// On-screen buttons of the main window: a rectangle in the logical space of 1399 x 1000 units
// whose picture is recorded once into a metafile and replayed at every paint, hit-tested with
// the click position in thousandths of the client area. A bank is a vertical stack of buttons.
#pragma once

#include <memory>
#include <vector>

#include "kit/plotgdi.h"

class ZEZIWindow;  // the main window (the widgets draw through the platform's main window)

class CScreenButton {
 public:
  CScreenButton();
  ~CScreenButton();
  CScreenButton(const CScreenButton&) = delete;
  CScreenButton& operator=(const CScreenButton&) = delete;

  void SetFrame(float top, float left, float bottom, float right);
  void SetButtonText(char* newtextOFF, int newtextOFFlen, char* newtextON, int newtextONlen);
  void MakeTextBold() { bUseBoldFont = true; }
  void SetTextLow() { bTextAtLowerBound = true; }
  void SetTextLowModerate() { bTextCloseToLowerBound = true; }
  void ToggleState();
  bool CheckClickAction(float relx, float rely);
  bool DrawScreenButtonMetaFile();
  bool AddScreenButtonToMetaFileDC(TMetaFileDC* hMFDC);
  HMETAFILE GetHMetaFile() { return hMetaFile; }
  void PlayButton(ZEZIWindow* pTWindow);
  bool CaptureBackground(ZEZIWindow* pTWindow);
  bool RestoreBackground(ZEZIWindow* pTWindow);
  void HighlightAssociatedPoint(ZEZIWindow* pTWindow, int xpix, int ypix, int diam,
                                unsigned long col, unsigned long restorecol);
  void EraseAssociatedPoint(ZEZIWindow* pTWindow, int xpix, int ypix, int diam);
  void DefaultAction();
  void TextOutA(ZEZIWindow* pTWindow);
  void WhiteTextOut(ZEZIWindow* pTWindow);

  int nstates = 2;
  bool bonstate = false;
  bool SimplyTextBoxStyle = false;
  bool bTextAtLowerBound = false;
  bool bTextCloseToLowerBound = false;
  bool bHide = false;
  char* ButtonText = nullptr;    // ButtonTextLen + 1 characters
  char* ButtonOnText = nullptr;  // the same size
  int ButtonTextLen = 1000;
  unsigned long ButtonLineColorBright = 0xDCDCDC;
  unsigned long ButtonLineColorDark = 0x646464;
  unsigned long ButtonLineColorDark2 = 0x969696;
  unsigned long ButtonBackgroundColor = 0xC8C8C8;
  unsigned long ButtonBackgroundColorON = 0xE6E6E6;
  unsigned long ButtonTextColor = 0x960000;
  bool bUseBoldFont = false;
  HMETAFILE hMetaFile = nullptr;
  bool OwnMetaFile = false;
  int xupper = 0, xlower = 0, yupper = 0, ylower = 0;  // right, left, top, bottom
  int iXHighlightPix = 0, iYHighlightPix = 0, iDiaHighlightPix = 0;
  unsigned long HighlightRestoreColor = 0;
  bool bRestoreBackground = false;
  int hBackgroundBitmap = 0;  // the main window's saved-pixels handle, 0 for none

  static const plat::gdi::Font hButtonFont;
  static const plat::gdi::Font hBoldButtonFont;

 protected:
  // The bevel (or the plain text box's double frame) along the button's edges.
  void DrawBevel(TDC& dc, bool plainBox);
  void DrawText(TDC& dc, unsigned long textColor);
  // The frame in client pixels, as the background copy takes it.
  plat::gdi::Rect PixelRect() const;
  void ReleaseBackground();
};

class CScreenButtonBank {
 public:
  CScreenButtonBank() = default;
  ~CScreenButtonBank();
  CScreenButtonBank(const CScreenButtonBank&) = delete;
  CScreenButtonBank& operator=(const CScreenButtonBank&) = delete;

  void SetFrames(int nbutts, float top, float left, float bottom, float right);
  void SetColors(unsigned long con, unsigned long coff);
  void SetButtonText(int which, char* newtextOFF, int newtextOFFlen, char* newtextON,
                     int newtextONlen);
  bool CheckClickAction(float relx, float rely, int* piwhich);
  void CaptureAllBackground(ZEZIWindow* pTWindow);
  void RestoreAllBackground(ZEZIWindow* pTWindow);
  void PlayButtons(ZEZIWindow* pTWindow);
  bool DrawAllScreenButtonMetaFiles();
  bool DrawScreenButtonMetaFileAll();
  HMETAFILE GetHMetaFileAll() { return hMetaFile; }
  void DeleteButtons();

  void SetSimplyTextBoxStyle();
  void MakeTextBoldAll();
  void SetTextLow();
  void SetTextLowModerate();
  void DefaultAction();
  void SetHideParam(int which, bool what);
  bool GetHideParam(int which);
  bool Getbonstate(int which);
  void ToggleState(int which);
  void MakeTextBold(int which);
  HMETAFILE GetHMetaFile(int which);

  int nbuttons = 0;
  std::vector<std::unique_ptr<CScreenButton>> ppButtons;  // 1..nbuttons; slot 0 empty
  int xupper = 0, xlower = 0, yupper = 0, ylower = 0;
  HMETAFILE hMetaFile = nullptr;
  bool OwnMetaFile = false;

 private:
  CScreenButton* Button(int which);
};
