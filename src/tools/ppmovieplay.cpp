// The co-sedimentation movie on the screen: its plot frame, the frames drawn straight into the
// main window, the frame loop on its clock, and the way back to the calculator.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include "kit/cwinplot.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "kit/winutil.h"
#include "kit/winvecmo.h"
#include "parameters/globalparams.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"
#include "tools/ppmovie.h"
#include "tools/pppredict.h"
#include "tools/toolshell.h"

// Sets up, plays and tears down the movie in the main window. SetupPPMovie builds the plot frame
// and hands the model's values to the particle code through its globals; PPPlayMovie then
// alternates Propagate3 and PPPlayFrame until the time is up or a key is pressed. KillPPMovie
// releases the plot and the particles and brings the calculator's figure back. SetupPPMovie
// returns only after the movie has ended.
CWINPlot* pPPMoviePlot = nullptr;
bool bShowPPMovie = false;

namespace {

using plat::gdi::RGB;

struct MoviePlot {
  // One-based like the particle arrays: element 0 is padding, and points 1 to 5 trace a closed
  // square whose last point repeats the first.
  float px1[6] = {0, 0.25f, 0.75f, 0.75f, 0.25f, 0.25f};
  float py1[6] = {0, 0.25f, 0.25f, 0.75f, 0.75f, 0.25f};
  std::unique_ptr<CVector> px1V, py1V;
  std::unique_ptr<CCurve> p1Curve;
};
std::unique_ptr<MoviePlot> movie;

class ProcessClock : public PPMovieClock {
 public:
  double Milliseconds() override {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
  }
  bool KeyPressed() override { return WinKbHit(); }
  // The wait for the next frame gives the processor back instead of spinning.
  void Pause() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};
ProcessClock processClock;
PPMovieClock* movieClock = nullptr;

PPMovieClock& Clock() { return movieClock ? *movieClock : processClock; }

void Play(plat::gdi::DC* dc, const HMETAFILE& h) {
  if (dc && h) dc->PlayMetafile(*h);
}

}  // namespace

void SetPPMovieClock(PPMovieClock* c) { movieClock = c; }

void SetupPPMovie(ZEZIWindow* w, float Atot, float Btot, float K, float, float, float) {
  movie = std::make_unique<MoviePlot>();
  MoviePlot& m = *movie;
  m.px1V = std::make_unique<CVector>();
  m.px1V->UseNRCArray(m.px1, np1points, 1);
  m.py1V = std::make_unique<CVector>();
  m.py1V->UseNRCArray(m.py1, np1points, 1);
  m.p1Curve = std::make_unique<CCurve>(m.px1V.get(), m.py1V.get());
  // Velocities are taken relative to the complex, which therefore moves at 1: s values of 4, 6 and
  // 8 become 0.5, 0.75 and 1. With bSwitchAB the movie's A is the model's B, so totals and
  // velocities must be exchanged together.
  if (!bSwitchAB) {
    movieAtot = Atot;
    movieBtot = Btot;
    movieva = SHetA / SHetAB;
    movievb = SHetB / SHetAB;
  } else {
    movieAtot = Btot;
    movieBtot = Atot;
    movieva = SHetB / SHetAB;
    movievb = SHetA / SHetAB;
  }
  movieK = K;
  movievab = 1;
  delete pPPMoviePlot;
  pPPMoviePlot = new CWINPlot;
  CWINPlot& p = *pPPMoviePlot;
  p.SetFrame(PPPFRAMEtop, PPPFRAMEleft, PPPFRAMEbottom, PPPFRAMEright);
  p.SetXLabel("space");
  p.SetYLabel("particle #");
  p.AddCurve(m.p1Curve.get());
  p.SetSymbol(0, LINE);
  p.SetCurveColor(0, RGB(255, 0, 0));
  p.SetRange(0, PLOTXMAX, 0, PLOTYMAX);
  p.bNoSymbolOnFrame = true;
  char caption[200];
  std::snprintf(caption, sizeof caption,
                bSwitchAB ? "Atot = %.2f uM (squares), Btot = %.2f uM (circles), complexes in red"
                          : "Atot = %.2f uM (circles), Btot = %.2f uM (squares), complexes in red",
                Atot, Btot);
  p.SetCaptionYOffset(-50);
  p.AddCaptionText(caption);
  p.MakeMetaFile();
  // Set before the parameters are checked, because KillPPMovie redraws the calculator only if this
  // flag is on, and the refusal below relies on that.
  bShowPPMovie = true;
  ToolsRepaint(w);
  // The formulas need a complex faster than both components and a complex at all.
  if (!SetPPMovieParams()) {
    plat::MessageBox(
        "no movie for these parameters: the complex must sediment faster than both components "
        "and be formed at the chosen concentrations",
        "EFFECTIVE PARTICLE CALCULATOR", plat::MB_OK);
    KillPPMovie(w);
    return;
  }
  if (nund > iShowUndistLim) {
    p.SetCaptionYOffset(-10);
    p.AddCaptionText("undisturbed boundary not shown");
    p.MakeMetaFile();
  }
  PPPlayMovie(w);
}

void PPPlayFrame(plat::gdi::DC* dc) {
  CWINPlot* p = pPPMoviePlot;
  if (!p || !pBx) return;
  // The metafiles are built before the white fill further down, so only their playback lies
  // between erasing the old frame and showing the new one. This curve holds the bound B particles
  // too.
  HMETAFILE bs = p->GetExternCurveMetafile(pBx, pBy, nBAll, Bcolor, SOLIDSQUARE, PLOTSYMBSIZE);
  HMETAFILE cs = nABused > 0 ? p->GetExternCurveMetafile(pABx, pABy, nABused, ABcolor, SOLIDSQUARE,
                                                         PLOTSYMBSIZE)
                             : HMETAFILE();
  HMETAFILE as = nAAll > 0 ? p->GetExternCurveMetafile(pAx, pAy, nAAll, Acolor, FULLCIRCLE,
                                                       PLOTSYMBSIZE)
                           : HMETAFILE();
  HMETAFILE us;
  if (nund > 0 && nund <= iShowUndistLim) {
    if (undistA && AundX)
      us = nund <= 100 ? p->GetExternCurveMetafile(AundX, AundY, nund, Acolor, OPENCIRCLE, PLOTSYMBSIZE)
                       : p->GetExternCurveMetafile(AundX, AundY, nund, Acolor, DOT, 1);
    else if (undistB && BundX)
      us = nund <= 100 ? p->GetExternCurveMetafile(BundX, BundY, nund, Bundcolor, SQUARE, PLOTSYMBSIZE)
                       : p->GetExternCurveMetafile(BundX, BundY, nund, Bcolor, DOT, 1);
  }
  if (!dc) return;
  // The inset keeps the erasing inside the plot frame, which PPPlayMovie draws only once, before
  // the loop.
  const plat::gdi::Rect inside{int(std::floor(PPPFRAMEleft * xyExtentRatio)) + 1, PPPFRAMEtop + 2,
                               int(std::floor(PPPFRAMEright * xyExtentRatio)) - 1,
                               PPPFRAMEbottom - 1};
  dc->FillRect(inside, plat::gdi::Brush::Solid(RGB(255, 255, 255)));
  Play(dc, bs);
  Play(dc, as);
  Play(dc, us);
  // Played after the B squares, so that the complex colour covers the B colour at the same
  // positions.
  Play(dc, cs);
  const struct {
    float x;
    unsigned long col;
  } lines[] = {{Areflinex, Acolor}, {Breflinex, Bcolor}, {ABreflinex, ABcolor}, {PPreflinex, PPcolor}};
  for (const auto& l : lines)
    if (l.x < PLOTXMAX) Play(dc, p->GetExternVDottedLineMetafile(l.x, l.col));
}

void PPPlayMovie(ZEZIWindow* w) {
  plat::WindowHost& host = plat::MainWindow();
  std::unique_ptr<plat::gdi::DC> dc = host.ClientDC();
  if (dc) {
    const plat::gdi::Size client = host.ClientSize();
    plat::SetMainWindowMapping(*dc, client.cx, client.cy);
    dc->FillRect(plat::gdi::Rect{1, 1, 1400, 1000}, plat::gdi::Brush::Solid(RGB(255, 255, 255)));
    pPPMoviePlot->MetaFileNoData = true;
    pPPMoviePlot->MakeMetaFile();
    pPPMoviePlot->MetaFileNoData = false;
    if (pPPMoviePlot->GetHMetaFile()) dc->PlayMetafile(*pPPMoviePlot->GetHMetaFile());
  }
  PPPlayFrame(dc.get());
  PPMovieClock& c = Clock();
  double elapsed = 0, dt = 0;
  constexpr double kFrame = 1.0 / 60.0;
  double last = c.Milliseconds();
  bool stopped = false;
  // The first pass moves nothing, as dt is still 0. Later passes move by the measured time, so a
  // late frame takes a longer step and the speed on screen holds.
  while (elapsed < totaltimeacross) {
    Propagate3(dt);
    // Waits for the next frame; the key poll keeps the window painting meanwhile.
    for (;;) {
      dt = (c.Milliseconds() - last) * 0.001;
      if (c.KeyPressed()) {
        // The frame in progress is still drawn before the loop ends.
        stopped = true;
        break;
      }
      if (dt >= kFrame) break;
      c.Pause();
    }
    PPPlayFrame(dc.get());
    // Read after drawing, so the time spent in PPPlayFrame counts neither as movement nor towards
    // elapsed.
    last = c.Milliseconds();
    elapsed += dt;
    if (stopped) break;
  }
  // The window's DC is given back before KillPPMovie repaints the window.
  dc.reset();
  KillPPMovie(w);
}

void KillPPMovie(ZEZIWindow* w) {
  delete pPPMoviePlot;
  pPPMoviePlot = nullptr;
  movie.reset();
  PPReleaseMovieParticles();
  // Remembered before the flag is cleared, so a call without a movie on show does not rebuild the
  // calculator's figure.
  const bool wasShown = bShowPPMovie;
  bShowPPMovie = false;
  if (wasShown) MakePPPlot(w);
}
