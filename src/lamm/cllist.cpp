// Lists of Lamm problems (the kernels of a size distribution): each item is solved on a
// private copy of a template, serially or by worker threads that take the costliest items
// first. Every item writes only its own outputs, so the results do not depend on the dealing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "kit/winutil.h"
#include "lamm/cldisplay.h"
#include "lamm/clammid.h"
#include "lamm/clsettings.h"
#include "lamm/clammnonid.h"
#include "platform/threads.h"

// Runs a batch of independent simulations, one solver object per item, and reduces the outcome to
// one status code, where a positive value is an error. The list methods either loop over
// CLSolveListItem on the calling thread or start workers that draw item numbers from a shared
// CLListDealer and call the same function. CLRunPreparedList deals out solver objects which its
// caller has already built. BKBINTERRUPT links these paths: once it is set, no further item is
// taken. Item and thread numbers start at 1, so the arrays carry an unused slot 0.
int CLSolveListItem(const CLammIdeal& templ, int m, int ithread, double s, double d, double vbar,
                    float** ppdataout, float* poutgrid, int nout, float** ppoutgrid, int* pnout,
                    int iinidist, float* pRini, float* pCini) {
  // A non-ideal template's items are non-ideal solution objects with its table and movie.
  CLammIdeal* p;
  if (templ.bMakeNonIdealMultiThread) {
    p = new CLammNonIdeal(&templ);
  } else {
    p = new CLammIdeal;
    p->CopyCLammParams(templ);
  }
  // Thread 0 stands for the serial path. A positive number marks the object as a worker's, which
  // makes its CLWinKbHit return false without polling.
  if (ithread > 0) {
    p->CLINOWNTHREAD = true;
    p->CLThreadNumber = ithread;
  }
  p->CLSimNumber = m;
  p->SetNewSimParamsandOuputArray(s, d, ppdataout, poutgrid, nout, ppoutgrid, pnout);
  // Only vbar belongs to the item; temperature, buffer density and viscosity are the template's
  // for the whole list.
  p->CLCalculateFF0(templ.CLTEMPERATURE, vbar, templ.CLBUFFERDENSITY, templ.CLRELVISCOSITY);
  if (ithread > 0 && iinidist > 0 && pRini && pCini)
    p->CLSetSpatialNonuniformInitialParams(iinidist, pRini, pCini);
  if (ithread == 0) p->CLSimInfoDisplay(10, 30);
  int code = p->CLRunSedimentation();
  // The interrupt is noted on the private object, so it must be passed to the global flag before
  // the object is deleted.
  if (p->CLINTERRUPT) BKBINTERRUPT = true;
  delete p;
  return code;
}

// Workers never poll the keyboard here; CLListPollKeysUntil does it on the user-interface thread
// and tells them through BKBINTERRUPT.
bool CLammIdeal::CLWinKbHit() {
  if (CLINOWNTHREAD) return false;
  return WinKbHit();
}

void CLammIdeal::CLSimInfoDisplay(int xout, int yout) {
  if (!CLpExWind || CLbInOptimization || CLbInContiOpt) return;
  char buf[200];
  std::snprintf(buf, sizeof buf,
                "solving Lamm equation #%d for s = %.3f S, D=%1.3e cm^2/sec [Thread %d]      ",
                CLSimNumber, CLSedcoeff, CLDiffcoeff, CLThreadNumber);
  CLDrawProgressText(CLpExWind, xout, yout, buf);
}

// Ranks the items by |s|/D, largest first. For s = 2, 5 and D = 1e-6, 5e-7 the costs are 2e6 and
// 1e7, so order becomes 2, 1.
CLListDealer::CLListDealer(int Nlist, const double* Slist, const double* DList) {
  std::vector<double> cost(Nlist + 1, 0.0);
  for (int m = 1; m <= Nlist; m++) {
    double s = Slist[m], d = DList[m];
    order.push_back(m);
    // Tested before the division because a NaN cost would break the strict ordering the sort
    // requires. Such items get the highest cost and are dealt first.
    if (!std::isfinite(s) || !std::isfinite(d))
      cost[m] = HUGE_VAL;
    else
      cost[m] = d > 0 ? std::fabs(s) / d : 0.0;  // no diffusion: the closed-form solutions
  }
  // The stable sort leaves items of equal cost in list order, so the same input gives the same
  // dealing order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cost[a] > cost[b]; });
}

// The atomic increment gives each caller a different position without a lock. 0 can mean "nothing
// left" because item numbers start at 1: with three items, the fourth call gets i = 3 and returns
// 0.
int CLListDealer::Take() {
  int i = next.fetch_add(1);
  return i < (int)order.size() ? order[i] : 0;
}

// Inside a fit the fit says it once at its end; otherwise a box. An item whose run has said why
// in a box of its own (a refused s, a step count beyond reach) gets no second box naming no value.
static void ReportListError(int code, int item) {
  if (CLCodeSaidByRun(code)) return;
  char buf[100];
  std::snprintf(buf, sizeof buf, "error #%d in simulation #%d", code, item);
  if (!RaiseSolverFailure(buf)) ErrorMessage(buf, 0);
}

int CLammIdeal::CLRunList(int Nlist, double* Slist, double* DList, float VBAR,
                          float*** pppdataoutarray, float* poutgrid, int nout, float** ppoutgrid,
                          int* pnout) {
  // One value repeated for each item; the extra element keeps the index equal to the item number.
  std::vector<double> vb(Nlist + 1, VBAR);
  return CLRunList(Nlist, Slist, DList, vb.data(), pppdataoutarray, poutgrid, nout, ppoutgrid,
                   pnout);
}

int CLammIdeal::CLRunList(int Nlist, double* Slist, double* DList, double* VBARList,
                          float*** pppdataoutarray, float* poutgrid, int nout, float** ppoutgrid,
                          int* pnout) {
  // Settings no item can use are refused once for the list.
  if (int refused = CLRefuseSettings(*this)) return refused;
  int code = 0, item = 0;
  // The first positive code ends the loop. If BKBINTERRUPT is already set on entry, nothing is
  // solved and the result is 0.
  for (int m = 1; m <= Nlist && code <= 0 && !BKBINTERRUPT; m++) {
    double vbar = VBARList ? VBARList[m] : CLVBAR;
    code = CLSolveListItem(*this, m, 0, Slist[m], DList[m], vbar, pppdataoutarray[m], poutgrid,
                           nout, ppoutgrid, pnout, 0, nullptr, nullptr);
    item = m;
  }
  // After an interrupt the last code is returned without a report.
  if (BKBINTERRUPT) return code;
  if (code > 0) ReportListError(code, item);
  return code;
}

int CLammIdeal::CLRunMTList(int Nlist, double* Slist, double* DList, float VBAR,
                            float*** pppdataoutarray, float* poutgrid, int nout, float** ppoutgrid,
                            int* pnout) {
  // This vector must outlive the workers, which hold only a pointer to it; it does, since the call
  // below joins them before it returns.
  std::vector<double> vb(Nlist + 1, VBAR);
  return CLRunMTList(Nlist, Slist, DList, vb.data(), pppdataoutarray, poutgrid, nout, ppoutgrid,
                     pnout);
}

int CLammIdeal::CLRunMTList(int Nlist, double* Slist, double* DList, double* VBARList,
                            float*** pppdataoutarray, float* poutgrid, int nout, float** ppoutgrid,
                            int* pnout) {
  return CLRunMTListWithSpatialInitial(Nlist, Slist, DList, VBARList, pppdataoutarray, poutgrid,
                                       nout, ppoutgrid, pnout, 0, nullptr, nullptr);
}

int CLammIdeal::CLRunMTListWithSpatialInitial(int Nlist, double* Slist, double* DList,
                                              float VBAR, float*** pppdataoutarray,
                                              float* poutgrid, int nout, float** ppoutgrid,
                                              int* pnout, int iinidat, float* pRini,
                                              float** pCini) {
  std::vector<double> vb(Nlist + 1, VBAR);
  return CLRunMTListWithSpatialInitial(Nlist, Slist, DList, vb.data(), pppdataoutarray, poutgrid,
                                       nout, ppoutgrid, pnout, iinidat, pRini, pCini);
}

int CLammIdeal::CLRunMTListWithSpatialInitial(int Nlist, double* Slist, double* DList,
                                              double* VBARList, float*** pppdataoutarray,
                                              float* poutgrid, int nout, float** ppoutgrid,
                                              int* pnout, int iinidat, float* pRini,
                                              float** pCini) {
  if (int refused = CLRefuseSettings(*this)) return refused;
  int N = CLNumberOfThreads();
  // Worker k writes only element k of each array, so no lock is needed; they are read after the
  // joins.
  std::vector<int> errs(N + 1, 0), sims(N + 1, 0);
  if (CLpExWind && !CLbInOptimization && !CLbInContiOpt)
    CLDrawProgressText(CLpExWind, 10, 30, "solving Lamm equations...       ");
  CLListDealer dealer(Nlist, Slist, DList);  // outlives the workers
  auto log = [&](const char* text) {
    if (CLbDebugFiles) CLAppendDebugText(CLDebugFolder, "MTdebug_t0.txt", text);
  };
  log("\nStarting CLRunMTList");
  {
  // Created at its final size because a started worker captures the address of its element, which
  // therefore must not move. Element 0 is never started.
  std::vector<MultiThreadCLammIdeal> threads(N + 1);
  log(" ... pLammThreads allocated");
  for (int k = 1; k <= N; k++) {
    threads[k].SetThreadNb(k);
    // A non-null dealer makes Run take items on demand instead of by the fixed modulo split.
    threads[k].LoadDealer(&dealer);
    threads[k].LoadListandOutputParams(this, Nlist, Slist, DList, VBARList, pppdataoutarray,
                                       poutgrid, nout, ppoutgrid, pnout);
    if (iinidat > 0) threads[k].LoadSpatialInitialParams(iinidat, pRini, pCini);
    threads[k].LoadErrorArrays(errs.data(), sims.data());
  }
  log(", loaded");
  for (int k = 1; k <= N; k++) {
    threads[k].Start();
    // After a key press the remaining threads still start, but their Run leaves before taking an
    // item.
    if (!BKBINTERRUPT && CLWinKbHit()) BKBINTERRUPT = true;
  }
  log(", started ");
  for (int k = 1; k <= N; k++) {
    threads[k].Wait();
    if (!BKBINTERRUPT && CLWinKbHit()) BKBINTERRUPT = true;
  }
  log(", exited ");
  }
  int result = 0;
  // Each failed worker is reported, and the code of the highest-numbered one is returned: errs[2]
  // = 3 and errs[5] = 7 give 7.
  for (int k = 1; k <= N; k++) {
    if (errs[k] > 0) {
      ReportListError(errs[k], sims[k]);
      result = errs[k];
    }
  }
  log(", checked , all done , and deleted. ");
  return result;
}

MultiThreadCLammIdeal::~MultiThreadCLammIdeal() {
  // Destroying a std::thread that is still joinable terminates the program, so the worker is
  // joined first.
  Wait();
  DebugLine("\ndeleting MultiThreadCLammIdeal");
}

void MultiThreadCLammIdeal::DebugLine(const std::string& text) {
  if (bDebug) CLAppendDebugText(debugFolder, "MTdebug_t" + std::to_string(ithreadnb) + ".txt", text);
}

// Keeps pointers, not copies: the template and the arrays must stay alive until Wait has returned.
void MultiThreadCLammIdeal::LoadListandOutputParams(CLammIdeal* pCLTempl, int Nlist,
                                                    double* Slist, double* DList,
                                                    double* VBARList, float*** pppout,
                                                    float* pgrid, int n, float** ppgrid,
                                                    int* pn) {
  pTemplate = pCLTempl;
  nList = Nlist;
  slist = Slist;
  dlist = DList;
  vbarlist = VBARList;
  pppdataoutarray = pppout;
  poutgrid = pgrid;
  nout = n;
  ppoutgrid = ppgrid;
  pnout = pn;
}

void MultiThreadCLammIdeal::LoadSpatialInitialParams(int iinidat, float* pRini, float** ppCini) {
  iinidist = iinidat;
  pRinidist = pRini;
  ppCinidist = ppCini;
}

void MultiThreadCLammIdeal::LoadErrorArrays(int* pierr, int* pisim) {
  perrorout = pierr;
  perrorsim = pisim;
}

void MultiThreadCLammIdeal::Start() {
  // Cleared before the thread exists; clearing it afterwards could wipe out the worker's true and
  // leave Wait polling forever.
  done_ = false;
  thread_ = std::thread([this] {
    Run();
    done_ = true;
  });
}

// Until done() holds: on the user-interface thread the keyboard is polled every 2 ms, which
// also lets the back end serve what a worker asks of it (a message box it waits for, queued
// drawing); a key press sets the interrupt flag so that no further items are taken. Elsewhere
// it returns at once (the caller joins).
static void CLListPollKeysUntil(const std::function<bool()>& done) {
  if (!plat::OnUiThread()) return;
  while (!done()) {
    if (!BKBINTERRUPT && WinKbHit()) BKBINTERRUPT = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Waits without time limit, polling the keyboard on the user-interface thread.
void MultiThreadCLammIdeal::Wait() {
  // Makes a second call harmless, as when the destructor follows an explicit Wait, and covers a
  // thread that was never started.
  if (!thread_.joinable()) return;
  // Polling comes before the join because a blocked user-interface thread could not serve a
  // worker's message box, and each would wait for the other.
  CLListPollKeysUntil([this] { return done_.load(); });
  thread_.join();
}

int MultiThreadCLammIdeal::Run() {
  int k = ithreadnb;
  if (perrorout) perrorout[k] = 0;
  if (perrorsim) perrorsim[k] = 0;
  // With missing input the worker ends with its error slot at 0, which the caller reads as no
  // failure.
  if (!slist || !dlist || !pppdataoutarray || !pTemplate) return 0;
  bDebug = pTemplate->CLbDebugFiles;
  debugFolder = pTemplate->CLDebugFolder;
  const bool nonideal = bMakeNonIdeal || pTemplate->bMakeNonIdealMultiThread;
  DebugLine(nonideal ? "\nstart MultiThreadCLammNonIdeal::Run()" : "\nstart MultiThreadCLammIdeal::Run()");
  bool failed = false;
  for (int step = 1; step <= nList; step++) {
    int m = step;
    if (pDealer) {
      // Checked before Take, so that no item is claimed and then dropped.
      if (failed || BKBINTERRUPT) break;
      m = pDealer->Take();
      if (m == 0) break;
    } else {
      int N = pTemplate->CLNumberOfThreads();
      // Fixed split without a dealer: for N = 4, items 1, 2, 3, 4 go to threads 2, 3, 4, 1, and
      // item 5 to thread 2 again.
      if (m % N + 1 != k || failed || BKBINTERRUPT) continue;
    }
    double vbar = vbarlist ? vbarlist[m] : pTemplate->CLVBAR;
    float* pCini = ppCinidist ? ppCinidist[m] : nullptr;
    if (bDebug)
      DebugLine(CLDebugFormat(
          "\nstarting new debugging session for Lamm equation #%d (s = %.4f S, D = %.3f F)", m,
          slist[m], dlist[m] * 1e7));
    int code = CLSolveListItem(*pTemplate, m, k, slist[m], dlist[m], vbar, pppdataoutarray[m],
                               poutgrid, nout, ppoutgrid, pnout, iinidist, pRinidist, pCini);
    if (code <= 0) DebugLine(" -> OK");
    if (code > 0) {
      failed = true;
      if (perrorout) perrorout[k] = code;
      if (perrorsim) perrorsim[k] = m;
      // Stops the other workers from taking items; the stored code lets the caller tell a failure
      // from a key press.
      BKBINTERRUPT = true;
    }
  }
  DebugLine(nonideal ? "\nexit from MultiThreadCLammNonIdeal::Run()" : "\nexit from MultiThreadCLammIdeal::Run()");
  return 0;
}

int CLRunPreparedList(std::vector<std::unique_ptr<CLammIdeal>>& problems, int nthreads,
                      int* failed) {
  if (failed) *failed = 0;
  // The cast precedes the subtraction, so an empty vector gives -1 and not a wrapped unsigned
  // value.
  const int n = static_cast<int>(problems.size()) - 1;
  if (n < 1) return 0;
  std::vector<double> s(n + 1, 0.0), d(n + 1, 0.0);
  // Copied before any worker starts, because the dealer needs the costs in advance and the objects
  // are destroyed as they finish.
  for (int m = 1; m <= n; m++) s[m] = problems[m]->CLSedcoeff, d[m] = problems[m]->CLDiffcoeff;
  CLListDealer dealer(n, s.data(), d.data());
  // At least one thread and no more than there are items: 8 requested for 3 items gives 3, and 0
  // gives 1.
  const int N = std::max(1, std::min(nthreads, n));
  // The first failure in dealing order wins; later workers see it and stop taking.
  std::atomic<int> firstCode{0}, firstItem{0};
  auto work = [&](int k) {
    for (int m; !BKBINTERRUPT && firstCode.load() == 0 && (m = dealer.Take()) != 0;) {
      CLammIdeal* p = problems[m].get();
      p->CLINOWNTHREAD = true;
      p->CLThreadNumber = k;
      const int code = p->CLRunSedimentation();
      if (p->CLINTERRUPT) BKBINTERRUPT = true;
      // Frees the solver's memory as soon as it is done and leaves a null pointer in the caller's
      // vector; items never taken keep their objects.
      problems[m].reset();
      if (code > 0) {
        int none = 0;
        // The exchange succeeds only while firstCode is still 0, so a second failing worker cannot
        // replace the stored code and item.
        if (firstCode.compare_exchange_strong(none, code)) firstItem = m;
        BKBINTERRUPT = true;
      }
    }
  };
  {
    std::vector<std::unique_ptr<plat::WorkerThread>> threads;
    // k is captured by value because the loop variable changes while the threads run.
    for (int k = 1; k <= N; k++) threads.push_back(std::make_unique<plat::WorkerThread>([&work, k] { work(k); }));
    CLListPollKeysUntil([&threads] {
      return std::all_of(threads.begin(), threads.end(), [](const auto& t) { return t->Done(); });
    });
    // Off the user-interface thread the poll above returns at once, and the waiting happens here.
    for (auto& t : threads) t->Join();
  }
  if (failed) *failed = firstItem;
  return firstCode;
}
