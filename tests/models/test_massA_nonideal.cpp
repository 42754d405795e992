#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/massaction.h"
#include "platform/headless/headless.h"

namespace {

constexpr double kSigma = 3.5e-7;

std::vector<double> Grid(double m, double b, int n) {
  std::vector<double> r(n + 1);
  for (int i = 1; i <= n; ++i) r[i] = m + (b - m) * (i - 1) / (n - 1);
  return r;
}

}  // namespace

TEST(NonIdealSelfAssociation, IdealLimitMatchesTheCellAveragedMonomerDimer) {
  const int n = 4001;
  std::vector<double> r = Grid(6.9, 7.2, n), c(n + 1);
  double caref = -1;
  EXPECT_TRUE(MassConservedSedEqNonidealTwoStepHomoAssoc(r.data(), c.data(), n, 7.2, 6.9, 7.2,
                                                         DOUBLESECTOR, 5e-6, &caref, 0.0, 1.0, 0.0,
                                                         3e5, 0.0, kSigma, 2e4, 2.0, 4.0));
  // The profile sums the oligomer terms Ka1·c^s1 as they stand (constants in the units of the
  // total), so the ideal mass balance is that of A + An with Ka1/s1.
  double ca, cc, na, nc;
  MassConservationAAn(DOUBLESECTOR, &ca, &cc, &na, &nc, nullptr, 5e-6, 3e5 / 2.0, kSigma, 2e4, 2.0,
                      1.0, 7.2, 6.9, 7.2);
  EXPECT_NEAR(caref / ca, 1.0, 1e-3);  // grid sum against the exact sector integral
}

TEST(NonIdealSelfAssociation, NonIdealityRaisesTheReferenceMonomer) {
  // Repulsive non-ideality lowers every total for the same free monomer at the reference
  // radius, so the loading concentration needs a higher one.
  const int n = 401;
  std::vector<double> r = Grid(6.9, 7.2, n), c(n + 1);
  double ideal, nonideal;
  MassConservedSedEqNonidealTwoStepHomoAssoc(r.data(), c.data(), n, 7.2, 6.9, 7.2, DOUBLESECTOR, 1e-5,
                                             &ideal, 0.0, 1.0, 0.0, 3e5, 0.0, kSigma, 4e4, 2.0, 4.0);
  EXPECT_TRUE(MassConservedSedEqNonidealTwoStepHomoAssoc(r.data(), c.data(), n, 7.2, 6.9, 7.2,
                                                         DOUBLESECTOR, 1e-5, &nonideal, 0.0, 1.0,
                                                         2e3, 3e5, 0.0, kSigma, 4e4, 2.0, 4.0));
  EXPECT_GT(nonideal, 0.0);
  EXPECT_GT(nonideal, ideal);
  // The returned profile averages to the total.
  double s = 0, w = 0;
  for (int i = 1; i <= n; ++i) s += c[i] * r[i], w += r[i];
  EXPECT_NEAR(s / w / 1e-5, 1.0, 1e-6);
}

TEST(NonIdealSelfAssociation, InvalidIncompetentFractionsGiveDefinedFailures) {
  auto& be = plat::headless::defaultBackend();
  be.clear();
  std::vector<double> r = Grid(6.9, 7.2, 11), c(12);
  double caref = 123.0;
  be.expectMessageBox("ERROR", plat::IDOK);
  EXPECT_FALSE(MassConservedSedEqNonidealTwoStepHomoAssoc(r.data(), c.data(), 11, 7.2, 6.9, 7.2,
                                                          DOUBLESECTOR, 1e-5, &caref, 0.1, 1.0, 0.0,
                                                          3e5, 0.0, kSigma, 4e4, 2.0, 4.0));
  EXPECT_EQ(caref, 0.0);
  EXPECT_EQ(be.transcript().at(0).text,
            "mass conservation with nonideality AND incompetent species not implemented");
  caref = 123.0;
  EXPECT_FALSE(MassConservedSedEqNonidealTwoStepHomoAssoc(r.data(), c.data(), 11, 7.2, 6.9, 7.2,
                                                          DOUBLESECTOR, 1e-5, &caref, -0.1, 1.0, 0.0,
                                                          3e5, 0.0, kSigma, 4e4, 2.0, 4.0));
  EXPECT_EQ(caref, 0.0);
}

TEST(NonIdealSelfAssociation, SixChannelGridAverageAndUnsupportedCells) {
  const int n = 4001;
  std::vector<double> r = Grid(6.9, 7.2, n), c(n + 1);
  double caref;
  EXPECT_TRUE(MassConservedSedEqNonidealTwoStepHomoAssoc(r.data(), c.data(), n, 7.2, 6.9, 7.2,
                                                         SIXCHANNEL, 5e-6, &caref, 0.0, 1.0, 0.0, 3e5,
                                                         0.0, kSigma, 2e4, 2.0, 4.0));
  double ca, cc, na, nc;
  MassConservationAAn(SIXCHANNEL, &ca, &cc, &na, &nc, nullptr, 5e-6, 3e5 / 2.0, kSigma, 2e4, 2.0, 1.0,
                      7.2, 6.9, 7.2);
  EXPECT_NEAR(caref / ca, 1.0, 2e-3);  // interval sums against Romberg integrals
  // Any other cell averages to zero: the search has no bracket and says so.
  auto& be = plat::headless::defaultBackend();
  be.clear();
  be.setAutoAcknowledge(true);
  EXPECT_FALSE(MassConservedSedEqNonidealTwoStepHomoAssoc(r.data(), c.data(), n, 7.2, 6.9, 7.2,
                                                          SHORTCOLUMN, 5e-6, &caref, 0.0, 1.0, 0.0,
                                                          3e5, 0.0, kSigma, 2e4, 2.0, 4.0));
  bool bracketMessage = false;
  for (const auto& e : be.transcript())
    bracketMessage |= e.text == "Root must be bracketed in zbrenthiprec";
  EXPECT_TRUE(bracketMessage);
  be.setAutoAcknowledge(false);
}
