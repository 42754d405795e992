// Screen buttons and button banks.
#include "kit/screenbutton.h"

#include <cmath>
#include <cstring>

#include "kit/cwinplot.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"

using plat::gdi::Brush;
using plat::gdi::Font;
using plat::gdi::FontFamily;
using plat::gdi::Pen;
using plat::gdi::Rect;

namespace {
Font ButtonFont(int weight) {
  Font f;
  f.height = 16;
  f.weight = weight;
  f.family = FontFamily::SansSerif;  // Swiss family, the platform's default face
  return f;
}
void Line(TDC& dc, int x0, int y0, int x1, int y1) {
  dc.MoveTo(x0, y0);
  dc.LineTo(x1, y1);
}
}  // namespace

const Font CScreenButton::hButtonFont = ButtonFont(400);
const Font CScreenButton::hBoldButtonFont = ButtonFont(900);

// The default member values are set before this body runs, so ButtonTextLen already holds its size
// here.
CScreenButton::CScreenButton() {
  ButtonText = new char[ButtonTextLen + 1];
  ButtonOnText = new char[ButtonTextLen + 1];
  std::strcpy(ButtonText, "ScreenButton");
  std::strcpy(ButtonOnText, "ON STATE");
}

CScreenButton::~CScreenButton() {
  ReleaseBackground();
  delete[] ButtonText;
  delete[] ButtonOnText;
}

void CScreenButton::SetFrame(float top, float left, float bottom, float right) {
  yupper = static_cast<int>(std::floor(top));
  ylower = static_cast<int>(std::floor(bottom));
  xlower = static_cast<int>(std::floor(left));
  xupper = static_cast<int>(std::floor(right));
}

// Copies at most ButtonTextLen - 1 characters of each text and ends it with a zero. A negative
// length or a null source gives an empty text. The recorded picture keeps the old text until it is
// drawn again.
void CScreenButton::SetButtonText(char* off, int offlen, char* on, int onlen) {
  if (!ButtonText || !ButtonOnText) return;
  auto copy = [this](char* dst, const char* src, int len) {
    int n = len < 0 ? 0 : (len > ButtonTextLen - 1 ? ButtonTextLen - 1 : len);
    n = src ? static_cast<int>(strnlen(src, n)) : 0;
    std::memcpy(dst, src ? src : "", n);
    dst[n] = 0;
  };
  copy(ButtonText, off, offlen);
  copy(ButtonOnText, on, onlen);
}

// Flips the state and records the picture anew; the window shows the change only once the picture
// is played.
void CScreenButton::ToggleState() {
  bonstate = !bonstate;
  DrawScreenButtonMetaFile();
}

// Besides testing for a hit, this toggles a button with two states, so call it once per click.
// Hidden buttons are never hit.
bool CScreenButton::CheckClickAction(float relx, float rely) {
  if (bHide) return false;
  // Only x needs scaling, as the logical height is already 1000: at a ratio of 1.399, relx 500
  // becomes 699.5.
  double x = static_cast<double>(xyExtentRatio) * relx;
  // The bounds may come in either order and both count as inside. Equal bounds match nothing, so a
  // button without a frame cannot be hit.
  auto inside = [](double v, int a, int b) {
    if (a < b) return a <= v && v <= b;
    if (b < a) return b <= v && v <= a;
    return false;
  };
  if (!inside(x, xlower, xupper) || !inside(rely, ylower, yupper)) return false;
  if (nstates == 2) ToggleState();
  return true;
}

void CScreenButton::DrawBevel(TDC& dc, bool plainBox) {
  if (plainBox) {
    dc.SelectPen(Pen::Solid(0, ButtonBackgroundColor));
    for (int k = 0; k <= 1; ++k) {
      int xu = xupper - k, yu = yupper - k, xl = xlower + k, yl = ylower + k;
      dc.MoveTo(xu, yu);
      dc.LineTo(xu, yl);
      dc.LineTo(xl, yl);
      dc.LineTo(xl, yu);
      dc.LineTo(xu, yu);
    }
    return;
  }
  // Bright top and right edges against dark bottom and left edges give the raised look; the third
  // colour doubles the dark edges one unit further in.
  dc.SelectPen(Pen::Solid(0, ButtonLineColorBright));
  Line(dc, xupper, yupper, xupper, ylower);
  Line(dc, xupper, yupper, xlower, yupper);
  dc.SelectPen(Pen::Solid(0, ButtonLineColorDark));
  Line(dc, xlower, ylower, xupper, ylower);
  Line(dc, xlower, ylower, xlower, yupper);
  dc.SelectPen(Pen::Solid(0, ButtonLineColorDark2));
  Line(dc, xlower + 1, ylower - 1, xupper - 1, ylower - 1);
  Line(dc, xlower + 1, ylower - 1, xlower + 1, yupper + 1);
}

void CScreenButton::DrawText(TDC& dc, unsigned long textColor) {
  using namespace plat::gdi;  // NOLINT: TA_* flags
  dc.SetBkColor(SimplyTextBoxStyle ? 0xFFFFFF : ButtonBackgroundColor);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(textColor);
  dc.SelectFont(bUseBoldFont ? hBoldButtonFont : hButtonFont);
  bool baseline = bTextAtLowerBound || bTextCloseToLowerBound;
  // With TA_BASELINE the letters stand on y and descenders hang below it; with TA_BOTTOM the whole
  // text cell ends at y, so the text sits higher.
  dc.SetTextAlign(TA_CENTER | (baseline ? TA_BASELINE : TA_BOTTOM));
  int x = xlower + (xupper - xlower) / 2;
  int y = bTextCloseToLowerBound ? ylower - 3 : ylower - 1;
  dc.TextOut(x, y, bonstate ? ButtonOnText : ButtonText);
}

// Draws into a metafile that the caller opens and closes, so one button or a whole bank can share
// the code. A hidden button counts as success and draws nothing.
bool CScreenButton::AddScreenButtonToMetaFileDC(TMetaFileDC* dc) {
  if (bHide) return true;
  if (!dc) return false;
  Brush oldBrush = dc->SelectBrush(Brush::Hollow());
  Pen oldPen = dc->SelectPen(Pen::Solid(0, 0));
  dc->SelectPen(Pen::Null());
  // DrawText selects its own font, so the current one is kept here and put back at the end, along
  // with pen and brush, for the next button in the same metafile.
  Font oldFont = dc->State().font;
  unsigned long fill =
      SimplyTextBoxStyle ? 0xFFFFFF : (bonstate ? ButtonBackgroundColorON : ButtonBackgroundColor);
  // The fill has to come first, since it would cover the bevel and the text.
  dc->FillRect(Rect{xlower + 1, yupper, xupper, ylower + 1}, Brush::Solid(fill));
  DrawBevel(*dc, SimplyTextBoxStyle);
  DrawText(*dc, ButtonTextColor);
  dc->SelectPen(oldPen);
  dc->SelectBrush(oldBrush);
  dc->SelectFont(oldFont);
  return true;
}

// Call this after a change of frame, text, colour or style, because painting only replays the
// recording. If closing the metafile fails, the former picture stays in place; a hidden button
// returns true without recording.
bool CScreenButton::DrawScreenButtonMetaFile() {
  if (bHide) return true;
  TMetaFileDC dc;
  dc.SetWindowExt(LogicalExtentX(), LogicalExtentY());
  AddScreenButtonToMetaFileDC(&dc);
  HMETAFILE mf = dc.Close();
  if (!mf) return false;
  hMetaFile = mf;
  OwnMetaFile = true;
  return true;
}

// Does nothing until a picture has been recorded. The mapping must be set before playback so that
// the recorded logical units scale to the present client size.
void CScreenButton::PlayButton(ZEZIWindow*) {
  if (bHide || !hMetaFile) return;
  plat::WindowHost& w = plat::MainWindow();
  auto dc = w.ClientDC();
  plat::gdi::Size client = w.ClientSize();
  plat::SetMainWindowMapping(*dc, client.cx, client.cy);
  dc->PlayMetafile(*hMetaFile);
}

// Scales the frame from logical units to client pixels: with a logical width of 1399 and a client
// width of 2798, x = 100 becomes pixel 200. An extent of zero gives 0 instead of a division by
// zero.
Rect CScreenButton::PixelRect() const {
  plat::gdi::Size client = plat::MainWindow().ClientSize();
  double ext = static_cast<double>(MaxExtent) * static_cast<double>(xyExtentRatio);
  auto px = [&](int x) {
    return ext > 0 ? static_cast<int>(std::floor(x * static_cast<double>(client.cx) / ext)) : 0;
  };
  auto py = [&](int y) {
    return MaxExtent > 0 ? static_cast<int>(std::floor(y * static_cast<double>(client.cy) / MaxExtent))
                         : 0;
  };
  // The margin of a pixel or two takes in lines that rounding puts just outside the frame.
  int x0 = px(xlower) - 2, x1 = px(xupper) + 2, y0 = py(yupper) - 1, y1 = py(ylower) + 2;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  return Rect{x0, y0, x1 + 1, y1 + 1};  // bounds included
}

// Clearing the handle makes a second call harmless, as when the destructor follows an earlier
// release.
void CScreenButton::ReleaseBackground() {
  if (hBackgroundBitmap) plat::MainWindow().FreeBits(hBackgroundBitmap);
  hBackgroundBitmap = 0;
}

// Saves whatever the window shows there now, so call it before the button is painted. An earlier
// copy is given up first, as only one handle is kept.
bool CScreenButton::CaptureBackground(ZEZIWindow*) {
  ReleaseBackground();
  hBackgroundBitmap = plat::MainWindow().SaveBits(PixelRect());
  bRestoreBackground = hBackgroundBitmap > 0;
  return bRestoreBackground;
}

// The saved pixels are kept, so the background can be restored again later. A highlighted point
// that belongs to the button is erased as well.
bool CScreenButton::RestoreBackground(ZEZIWindow* pTWindow) {
  if (!hBackgroundBitmap) return false;
  plat::MainWindow().RestoreBits(hBackgroundBitmap);
  if (iDiaHighlightPix > 0)
    EraseAssociatedPoint(pTWindow, iXHighlightPix, iYHighlightPix, iDiaHighlightPix);
  return true;
}

// Only one point is remembered per button, so the previous one is erased before the new one is
// drawn. A diam below 1 just erases. Coordinates are client pixels, not logical units.
void CScreenButton::HighlightAssociatedPoint(ZEZIWindow* pTWindow, int xpix, int ypix, int diam,
                                             unsigned long col, unsigned long restorecol) {
  if (bHide) return;
  if (iDiaHighlightPix > 0)
    EraseAssociatedPoint(pTWindow, iXHighlightPix, iYHighlightPix, iDiaHighlightPix);
  if (diam < 1) return;
  iXHighlightPix = xpix;
  iYHighlightPix = ypix;
  iDiaHighlightPix = diam;
  HighlightRestoreColor = restorecol;
  auto dc = plat::MainWindow().ClientDC();
  dc->SetROP2(plat::gdi::R2_COPYPEN);
  dc->SelectPen(Pen::Solid(0, col));
  dc->SelectBrush(Brush::Solid(0xFFFFFF));
  // Three nested outlines make a ring three pixels thick. diam acts as a half-width: 10 spans from
  // xpix - 10 to xpix + 10.
  for (int k = 0; k <= 2; ++k)
    dc->Ellipse(xpix - diam + k, ypix - diam + k, xpix + diam - k, ypix + diam - k);
}

// Paints over the ring in white instead of bringing back saved pixels, then redraws a small dot in
// the colour given at highlighting. Anything else under the ring is lost until the next paint.
void CScreenButton::EraseAssociatedPoint(ZEZIWindow*, int xpix, int ypix, int diam) {
  if (bHide) return;
  auto dc = plat::MainWindow().ClientDC();
  dc->SelectBrush(Brush::Solid(0xFFFFFF));
  dc->SelectPen(Pen::Solid(0, 0xFFFFFF));
  dc->Ellipse(xpix - diam, ypix - diam, xpix + diam, ypix + diam);
  dc->SelectPen(Pen::Solid(0, HighlightRestoreColor));
  // The shrinking ellipses fill the dot, since the brush is still white and would leave its middle
  // empty.
  dc->Ellipse(xpix - 2, ypix - 2, xpix + 2, ypix + 2);
  dc->Ellipse(xpix - 1, ypix - 1, xpix + 1, ypix + 1);
  dc->Ellipse(xpix, ypix, xpix + 1, ypix + 1);
  // A zero diameter marks that no point is highlighted.
  iXHighlightPix = iYHighlightPix = iDiaHighlightPix = 0;
}

void CScreenButton::DefaultAction() { plat::Beep(plat::MB_OK); }

void CScreenButton::TextOutA(ZEZIWindow*) {
  auto dc = plat::MainWindow().ClientDC();
  DrawText(*dc, ButtonTextColor);
}

// Draws the same text in white, which makes it vanish on a white ground.
void CScreenButton::WhiteTextOut(ZEZIWindow*) {
  auto dc = plat::MainWindow().ClientDC();
  DrawText(*dc, 0xFFFFFF);
}

// ---- banks ----

CScreenButtonBank::~CScreenButtonBank() { DeleteButtons(); }

// Buttons count from 1. Any other number gives null, which lets the methods for a single button
// ignore it.
CScreenButton* CScreenButtonBank::Button(int which) {
  if (nbuttons < 1 || which < 1 || which > nbuttons) return nullptr;
  return ppButtons[which].get();
}

void CScreenButtonBank::DeleteButtons() {
  ppButtons.clear();
  nbuttons = 0;
}

// Replaces all buttons with new ones, so colours, texts, styles and states must be set after this
// call.
void CScreenButtonBank::SetFrames(int nbutts, float top, float left, float bottom, float right) {
  DeleteButtons();
  if (nbutts < 1) return;
  ppButtons.resize(nbutts + 1);
  for (int n = 1; n <= nbutts; ++n) ppButtons[n] = std::make_unique<CScreenButton>();
  nbuttons = nbutts;
  yupper = static_cast<int>(std::floor(top));
  ylower = static_cast<int>(std::floor(bottom));
  xupper = static_cast<int>(std::floor(right));
  xlower = static_cast<int>(std::floor(left));
  // With top above bottom in value terms reversed, s is negative: top 100, bottom 400 and 3
  // buttons give s = -100 and frames 100..201, 200..301 and 300..401. Rounding down can carry the
  // last frame slightly past the bottom.
  int s = static_cast<int>(std::floor(static_cast<double>(yupper - ylower) / nbutts));
  for (int n = 1; n <= nbutts; ++n)
    ppButtons[n]->SetFrame(static_cast<float>(yupper - s * (n - 1)), left,
                           static_cast<float>(yupper - s * n + 1), right);
}

void CScreenButtonBank::SetColors(unsigned long con, unsigned long coff) {
  for (int n = 1; n <= nbuttons; ++n) {
    ppButtons[n]->ButtonBackgroundColorON = con;
    ppButtons[n]->ButtonBackgroundColor = coff;
  }
}

void CScreenButtonBank::SetButtonText(int which, char* off, int offlen, char* on, int onlen) {
  if (CScreenButton* b = Button(which)) b->SetButtonText(off, offlen, on, onlen);
}

// The first hit wins, so on the strip where two frames overlap the lower number is reported.
// *piwhich becomes 0 on a miss but is left alone when the bank is empty.
bool CScreenButtonBank::CheckClickAction(float relx, float rely, int* piwhich) {
  if (nbuttons < 1) return false;
  for (int n = 1; n <= nbuttons; ++n) {
    if (ppButtons[n]->CheckClickAction(relx, rely)) {
      if (piwhich) *piwhich = n;
      return true;
    }
  }
  if (piwhich) *piwhich = 0;
  return false;
}

void CScreenButtonBank::CaptureAllBackground(ZEZIWindow* w) {
  for (int n = 1; n <= nbuttons; ++n) ppButtons[n]->CaptureBackground(w);
}
void CScreenButtonBank::RestoreAllBackground(ZEZIWindow* w) {
  for (int n = 1; n <= nbuttons; ++n) ppButtons[n]->RestoreBackground(w);
}
void CScreenButtonBank::PlayButtons(ZEZIWindow* w) {
  for (int n = 1; n <= nbuttons; ++n) ppButtons[n]->PlayButton(w);
}

bool CScreenButtonBank::DrawAllScreenButtonMetaFiles() {
  bool ok = true;
  // The call stands before ok so that every button is recorded even after one has failed.
  for (int n = 1; n <= nbuttons; ++n) ok = ppButtons[n]->DrawScreenButtonMetaFile() && ok;
  return ok;
}

// Records the whole bank into one picture of its own, apart from the buttons' pictures. Toggling a
// button renews only that button's picture, so this one must then be recorded again.
bool CScreenButtonBank::DrawScreenButtonMetaFileAll() {
  TMetaFileDC dc;
  dc.SetWindowExt(LogicalExtentX(), LogicalExtentY());
  for (int n = 1; n <= nbuttons; ++n) ppButtons[n]->AddScreenButtonToMetaFileDC(&dc);
  HMETAFILE mf = dc.Close();
  if (!mf) return false;
  hMetaFile = mf;
  OwnMetaFile = true;
  return true;
}

// Sets flags on the present buttons only; recorded pictures change when they are next drawn.
void CScreenButtonBank::SetSimplyTextBoxStyle() {
  for (int n = 1; n <= nbuttons; ++n) ppButtons[n]->SimplyTextBoxStyle = true;
}
void CScreenButtonBank::MakeTextBoldAll() {
  for (int n = 1; n <= nbuttons; ++n) ppButtons[n]->MakeTextBold();
}
void CScreenButtonBank::SetTextLow() {
  for (int n = 1; n <= nbuttons; ++n) ppButtons[n]->SetTextLow();
}
void CScreenButtonBank::SetTextLowModerate() {
  for (int n = 1; n <= nbuttons; ++n) ppButtons[n]->SetTextLowModerate();
}
void CScreenButtonBank::DefaultAction() {
  for (int n = 1; n <= nbuttons; ++n) ppButtons[n]->DefaultAction();
}
// Hiding stops drawing and hit tests, but a bank picture recorded earlier still contains the
// button.
void CScreenButtonBank::SetHideParam(int which, bool what) {
  if (CScreenButton* b = Button(which)) b->bHide = what;
}
bool CScreenButtonBank::GetHideParam(int which) {
  CScreenButton* b = Button(which);
  return b ? b->bHide : false;
}
bool CScreenButtonBank::Getbonstate(int which) {
  CScreenButton* b = Button(which);
  return b ? b->bonstate : false;
}
void CScreenButtonBank::ToggleState(int which) {
  if (CScreenButton* b = Button(which)) b->ToggleState();
}
void CScreenButtonBank::MakeTextBold(int which) {
  if (CScreenButton* b = Button(which)) b->MakeTextBold();
}
HMETAFILE CScreenButtonBank::GetHMetaFile(int which) {
  CScreenButton* b = Button(which);
  return b ? b->GetHMetaFile() : nullptr;
}
