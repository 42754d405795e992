// The reacting-system sedimentation solver as the experiment evaluation drives it: one object
// per run, loaded by its setters, run once and deleted by the caller.
#pragma once

class ZEZIWindow;
class CWINPlot;
struct XLAPARAMETER;

class CSedKinetix {
 public:
  CSedKinetix();
  ~CSedKinetix();
  CSedKinetix(const CSedKinetix&) = delete;
  CSedKinetix& operator=(const CSedKinetix&) = delete;

  void CKXSetReactSystemParams(int nsedreact, int nreactcomps, int globmaxsedreact,
                               int globmaxsedreactcomponents, double* svec, double* dvec,
                               double* Mvec, double* extvec, double* koffvec, double* KDvec,
                               double* KAvec, double* iniconcs, double** speccontents,
                               double** koffintospecmat);
  void CKXSetSimParams(double ssmall, double Mbsmall, double meniscus, double bottom,
                       float fitleftlim, float fitrightlim);
  void CKXSetOutputParameters(ZEZIWindow* pwind, CWINPlot* pdataplot, XLAPARAMETER* pxladata,
                              float** ppdataout, float* poutgrid, int nout, float** ppoutgrid,
                              int* pnout, bool bsimoutput, int* pctimeorder, int nfiles,
                              bool inopt, bool bcorrectabstimeres, float fabsscanvel,
                              bool bcorrectabsradres, float fscanabsradres, bool bisabsdata,
                              int dispx, int dispy);
  void CKXSetAddingMode(bool badding);
  void CKXLSetLammDiscParams(bool brampomega, bool bfixdt, int testrun, double equilibcond,
                             double maxrinc, double minrinc, double desrinc, int ngrid,
                             float deplratio, double adjustfac, double timstpfac,
                             bool bforcenobackdiff, double settingsbackdifflim,
                             bool bsettingsmayshutoffbackdiff);
  void LoadSedReactDiscParams(double srmaxsed, double srmaxreact, bool blimitrange,
                              bool bsrtesting, int corrlevel, double testconfact, double mindt,
                              double dtmin);
  void CKXSetAbsOffsetTime(float r1);
  void LoadNonidealParameters(double kcdepsweight, double cdepdweight);
  // 0 success, 1 allocation, 2 discretisation, 3 singular matrix, 4 invalid parameters,
  // 5 rotor acceleration too slow.
  int CKXRunSedimentationReact();

  // Loading as recorded (read by tests of the callers).
  double ssmall = 0, Mbsmall = 0, meniscus = 0, bottom = 0;
  float fitleftlim = 0, fitrightlim = 0;
  float** ppdataout = nullptr;
  float* poutgrid = nullptr;
  int nout = 0;
  bool badding = false;
  float absoffsetr1 = 0;
};
