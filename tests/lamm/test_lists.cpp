// Lists of Lamm problems: serial and threaded runners, the dealing of items (costliest first
// to the threaded runner's workers, round-robin for a lone worker), identical results for any
// number of threads, and the reports of failing items.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "lammfixture.h"
#include "platform/headless/headless.h"

using plat::headless::defaultBackend;

namespace {

class Lists : public ::testing::Test {
 protected:
  void SetUp() override {
    defaultBackend().clear();
    BKBINTERRUPT = false;
  }
  void TearDown() override {
    BKBINTERRUPT = false;
    defaultBackend().setAutoAcknowledge(false);
  }
};

std::vector<double> Sequence(int n, double a, double b) {
  std::vector<double> v;
  for (int i = 0; i < n; i++) v.push_back(a + (b - a) * i / (n > 1 ? n - 1 : 1));
  return v;
}

// Every item's three output scans, one after another.
std::vector<float> ListOutputs(const ListSetup& L) {
  std::vector<float> v;
  for (int m = 1; m <= L.nlist; m++)
    for (int f = 1; f <= 3; f++) v.insert(v.end(), L.out[m][f] + 1, L.out[m][f] + 1 + L.base.nout);
  return v;
}

TEST_F(Lists, SameResultsForOneTwoFourEightThreads) {
  ListSetup L(Sequence(6, 1, 20), Sequence(6, 9e-7, 3e-7), {600, 1500, 2400});
  L.Template();
  ASSERT_EQ(L.RunSerial(), 0);
  const std::vector<float> serial = ListOutputs(L);
  for (int N : {1, 2, 4, 8}) {
    L.base.p->CLSetNumberOfThreads(N);
    L.Clear(-1);
    ASSERT_EQ(L.RunThreaded(), 0);
    size_t k = 0;
    bool same = true;
    for (int m = 1; m <= L.nlist; m++)
      for (int f = 1; f <= 3; f++)
        same = same && std::memcmp(L.out[m][f] + 1, &serial[k], L.base.nout * sizeof(float)) == 0,
        k += L.base.nout;
    EXPECT_TRUE(same) << N << " threads";
  }
  // the items differ: a faster species has sedimented further
  EXPECT_LT(L.out[6][3][30], L.out[1][3][30]);
}

// The threaded runner deals the items by |s|/D, largest first (equal ones by number); items
// with a non-finite s or D first, free diffusion (D = 0) last.
TEST_F(Lists, CostliestItemsAreDealtFirst) {
  struct Row {
    std::vector<double> s, D;
    std::vector<int> order;
  };
  for (const Row& r : {Row{{1, 5, 20, 10}, {9e-7, 6e-7, 3e-7, 4e-7}, {3, 4, 2, 1}},
                       Row{{4, 4, 4}, {5e-7, 5e-7, 5e-7}, {1, 2, 3}},
                       Row{{3, NAN, 10, 5, -2}, {6e-7, 6e-7, 3e-7, 0, 2e-7}, {2, 3, 5, 1, 4}},
                       Row{{3, 4}, {6e-7, INFINITY}, {2, 1}}}) {
    std::vector<double> s(1, 0.0), D(1, 0.0);
    s.insert(s.end(), r.s.begin(), r.s.end());
    D.insert(D.end(), r.D.begin(), r.D.end());
    CLListDealer dealer((int)r.s.size(), s.data(), D.data());
    std::vector<int> taken;
    for (int m; (m = dealer.Take()) != 0;) taken.push_back(m);
    EXPECT_EQ(taken, r.order);
    EXPECT_EQ(dealer.Take(), 0);
  }
}

// A lone worker k of N (no dealer) solves the items m with m mod N + 1 = k.
TEST_F(Lists, RoundRobinDealing) {
  struct Row {
    int nlist, N, thread;
    std::vector<int> solved;
  };
  for (const Row& r : {Row{5, 2, 1, {2, 4}}, Row{5, 2, 2, {1, 3, 5}}, Row{3, 4, 1, {}},
                       Row{3, 4, 3, {2}}}) {
    ListSetup L(Sequence(r.nlist, 3, 5), Sequence(r.nlist, 6e-7, 6e-7), {600}, 41);
    L.Template();
    L.base.p->CLSetNumberOfThreads(r.N);
    L.Clear(-1);
    std::vector<int> err(r.N + 1), sim(r.N + 1);
    MultiThreadCLammIdeal t;
    t.SetThreadNb(r.thread);
    t.LoadListandOutputParams(L.base.p.get(), L.nlist, L.s.data(), L.D.data(), nullptr,
                              L.out.data(), L.base.grid, L.base.nout, nullptr, nullptr);
    t.LoadErrorArrays(err.data(), sim.data());
    t.Run();
    std::vector<int> solved;
    for (int m = 1; m <= L.nlist; m++)
      if (L.out[m][1][20] != -1) solved.push_back(m);
    EXPECT_EQ(solved, r.solved) << "Nlist " << r.nlist << " N " << r.N << " thread " << r.thread;
  }
}

TEST_F(Lists, FailingItemIsReportedAndStopsTheList) {
  defaultBackend().setAutoAcknowledge(true);
  // item 4 carries no number for s: every pass fails on a non-finite pivot
  ListSetup L({3, 4, 5, NAN, 7, 8}, {6e-7, 6e-7, 6e-7, 6e-7, 6e-7, 6e-7}, {600, 1200}, 41);
  L.Template();
  L.Clear(-1);
  int code = L.RunSerial();
  EXPECT_GT(code, 0);
  EXPECT_EQ(L.out[5][1][20], -1);  // later items are not solved
  EXPECT_EQ(L.out[6][1][20], -1);
  std::vector<std::string> msgs;
  for (const auto& e : defaultBackend().transcript())
    if (e.kind == "messagebox") msgs.push_back(e.text);
  ASSERT_FALSE(msgs.empty());
  EXPECT_EQ(msgs.back(), "error #" + std::to_string(code) + " in simulation #4");

  BKBINTERRUPT = false;
  defaultBackend().clear();
  defaultBackend().setAutoAcknowledge(true);
  L.base.p->CLSetNumberOfThreads(2);
  L.Clear(-1);
  EXPECT_EQ(L.RunThreaded(), code);
  EXPECT_TRUE(BKBINTERRUPT);
  msgs.clear();
  for (const auto& e : defaultBackend().transcript())
    if (e.kind == "messagebox") msgs.push_back(e.text);
  ASSERT_FALSE(msgs.empty());
  EXPECT_EQ(msgs.back(), "error #" + std::to_string(code) + " in simulation #4");

  // the failing item is dealt first, so on one worker it stops the list before any other
  BKBINTERRUPT = false;
  L.base.p->CLSetNumberOfThreads(1);
  L.Clear(-1);
  EXPECT_EQ(L.RunThreaded(), code);
  for (int m : {1, 2, 3, 5, 6}) EXPECT_EQ(L.out[m][1][20], -1) << m;
}

// Problems set up as the list runners set up their items, one solver object each.
struct PreparedList {
  std::vector<std::unique_ptr<CLammIdeal>> problems;
  explicit PreparedList(ListSetup& L) : problems(1) {
    const CLammIdeal& t = *L.base.p;
    for (int m = 1; m <= L.nlist; m++) {
      auto p = std::make_unique<CLammIdeal>();
      p->CopyCLammParams(t);
      p->SetNewSimParamsandOuputArray(L.s[m], L.D[m], L.out[m], L.base.grid, L.base.nout, nullptr,
                                      nullptr);
      p->CLCalculateFF0(t.CLTEMPERATURE, 0.73f, t.CLBUFFERDENSITY, t.CLRELVISCOSITY);
      problems.push_back(std::move(p));
    }
  }
};

// Prepared problems solved on 1, 2, 4 and 8 workers give the serial list's numbers to the bit;
// a failing problem is named by its index, and on one worker (it is dealt first) it stops the
// list before any other problem is started.
TEST_F(Lists, PreparedProblemsOnThreadsGiveTheSerialListsBits) {
  ListSetup L(Sequence(6, 1, 20), Sequence(6, 9e-7, 3e-7), {600, 1500, 2400});
  L.Template();
  ASSERT_EQ(L.RunSerial(), 0);
  const std::vector<float> serial = ListOutputs(L);
  for (int N : {1, 2, 4, 8}) {
    L.Clear(-1);
    PreparedList P(L);
    int failed = -1;
    ASSERT_EQ(CLRunPreparedList(P.problems, N, &failed), 0);
    EXPECT_EQ(failed, 0);
    for (int m = 1; m <= L.nlist; m++) EXPECT_FALSE(P.problems[m]) << m;  // deleted once run
    EXPECT_TRUE(ListOutputs(L) == serial) << N << " threads";
  }

  defaultBackend().setAutoAcknowledge(true);
  ListSetup F({3, 4, 5, NAN, 7, 8}, {6e-7, 6e-7, 6e-7, 6e-7, 6e-7, 6e-7}, {600, 1200}, 41);
  F.Template();
  for (int N : {1, 3}) {
    BKBINTERRUPT = false;
    F.Clear(-1);
    PreparedList P(F);
    int failed = 0;
    EXPECT_GT(CLRunPreparedList(P.problems, N, &failed), 0);
    EXPECT_EQ(failed, 4);
    EXPECT_TRUE(BKBINTERRUPT);
    if (N == 1)
      for (int m : {1, 2, 3, 5, 6}) EXPECT_EQ(F.out[m][1][20], -1) << m;
  }
}

TEST_F(Lists, SerialRunnerWithInterruptSetSolvesNothing) {
  ListSetup L({3, 4}, {6e-7, 6e-7}, {600}, 41);
  L.Template();
  L.Clear(-1);
  BKBINTERRUPT = true;
  EXPECT_EQ(L.RunSerial(), 0);
  EXPECT_EQ(L.out[1][1][20], -1);
  EXPECT_TRUE(defaultBackend().transcript().empty());
}

TEST_F(Lists, KeyPressDuringThreadedRunInterrupts) {
  ListSetup L(Sequence(40, 2, 10), Sequence(40, 6e-7, 4e-7), {600, 3000}, 41);
  L.Template();
  L.base.p->CLSetNumberOfThreads(2);
  defaultBackend().injectKeyAtPoll(1);
  EXPECT_EQ(L.RunThreaded(), 0);
  EXPECT_TRUE(BKBINTERRUPT);
}

}  // namespace
