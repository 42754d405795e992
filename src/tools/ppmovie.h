// The co-sedimentation movie of A + B <-> AB: B molecules (squares) and the A molecules of
// the reaction boundary (circles) alternate between the free state and complexes, the excess
// component forms a field of undisturbed particles, and reference lines travel at the
// velocities of free A, free B, the complex and the reaction boundary. Totals in µM, K per µM.
#pragma once

class ZEZIWindow;
namespace plat::gdi {
class DC;
}

extern const float SPEEDFACT, PLOTXMAX, PLOTYMAX;
extern const int PLOTSYMBSIZE, nB, nBAll, iShowUndistLim, np1points;
extern const unsigned long Acolor, Bcolor, Bundcolor, ABcolor, PPcolor;

extern float movieAtot, movieBtot, movieK, movieva, movievb, movievab;
extern float va, vb, vab;
extern float lifetimeAB, lifetimeA, lifetimeB, distAB, distA, distB, totaltimeacross, vertivel,
    vavgPP, startlinex, fnvertivis;
extern int undistA, undistB;
// The equilibrium, the critical B total and the reaction boundary's composition and
// velocities of the last parameter computation (µM and velocities relative to the complex).
extern float movieA0, movieB0, movieAB0, movieBtotcrit, moviea, movieb, movievavgB;
extern float *pBx, *pBy, *pBltimeleft, *pAx, *pAy, *pAltimeleft, *pABx, *pABy;
extern int *piBstate, *piAstate;
extern int nAAll, nABAll, nABused, nund;
extern float *AundX, *AundY, *BundX, *BundY;
extern float Areflinex, Breflinex, ABreflinex, PPreflinex;

// The clock and key poll of the frame loop: the process clock and the window's key poll, or a
// virtual clock in tests.
class PPMovieClock {
 public:
  virtual ~PPMovieClock() = default;
  virtual double Milliseconds() = 0;
  virtual bool KeyPressed() = 0;
  // Called while the next frame is not yet due, between key polls.
  virtual void Pause() {}
};
// Installs the clock of the frame loop (null: the process clock and the window's key poll).
void SetPPMovieClock(PPMovieClock* clock);

// Runs one whole movie for the totals (µM) and K (per µM); the velocities come from the
// model's s values, which the callers pass too.
void SetupPPMovie(ZEZIWindow* pTWindow, float Atot, float Btot, float K, float inpsa,
                  float inpsb, float inpsab);
// Derived quantities and the initial particles from the movie's inputs. False (nothing
// allocated) when the complex does not sediment faster than both components or holds nothing.
bool SetPPMovieParams();
float CalculateBIniDist(float lifetimeAB, float lifetimeA, float lifetimeB, float vertlinesep,
                        float vertivel);
// Advances everything by ddt seconds of real time.
void Propagate3(double ddt);
void PPPlayFrame(plat::gdi::DC* dc);
void PPPlayMovie(ZEZIWindow* pTWindow);
// Frees the particle arrays (the numbers only).
void PPReleaseMovieParticles();
