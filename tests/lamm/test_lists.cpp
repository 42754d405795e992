// Lists of Lamm problems: serial and threaded runners, the round-robin dealing, identical
// results for any number of threads, and the reports of failing items.
#include <gtest/gtest.h>

#include <cstring>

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

TEST_F(Lists, SameResultsForOneTwoFourEightThreads) {
  ListSetup L(Sequence(6, 1, 20), Sequence(6, 9e-7, 3e-7), {600, 1500, 2400});
  L.Template();
  ASSERT_EQ(L.RunSerial(), 0);
  std::vector<float> serial;
  for (int m = 1; m <= L.nlist; m++)
    for (int f = 1; f <= 3; f++) serial.insert(serial.end(), L.out[m][f] + 1, L.out[m][f] + 1 + L.base.nout);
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

// Thread k of N solves the items m with m mod N + 1 = k.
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
  EXPECT_EQ(L.out[6][1][20], -1);  // thread 1 stopped after its failing item 4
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
