// Hybrid-model runs that could not end: a discrete species whose s (from a file: the dialog
// refuses it) no time step of the Lamm solver can follow ends the run of either hybrid model
// with one message naming it, and the run with the s that made the data recovers the loadings.
#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "fitting/velocityfit_fixture.h"
#include "hybridfixture.h"
#include "modelscope.h"
#include "platform/headless/headless.h"

namespace {

class HybridStops : public HybridTestOn<VelocityFitTest> {
 protected:
  static int Boxes(const std::string& part) {
    int n = 0;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      n += e.kind == "messagebox" && (e.text + e.caption).find(part) != std::string::npos;
    return n;
  }
  static std::string Shown() {
    std::string all;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      all += e.kind + " " + e.caption + ": " + e.text + "\n";
    return all;
  }
};

TEST_F(HybridStops, AnSNoTimeStepCanFollowEndsTheRunNamingIt) {
  W();
  auto x = Velocity(8, 120);
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0.002);
  x->xConcentrationFactor = 1.0f;
  for (bool* model : {&bMixContiDisc, &bGlobMixContiDisc}) {
    const bool local = model == &bMixContiDisc;
    SCOPED_TRACE(local ? "local" : "global");
    ModelScope scope(model);
    auto run = [&] {
      plat::headless::defaultBackend().clear();
      plat::headless::defaultBackend().setAutoAcknowledge(true);
      if (local)
        x->RunMixContiDiscLocal(nullptr);
      else
        RunGlobMixContiDisc(nullptr);
    };
    Discrete(1, 2.0);
    Discrete(2, 5.0);
    MCDglobS[2] = 1e30f;
    MakeGlobalMCDLists();
    run();
    EXPECT_EQ(Boxes("s = 1e+30"), 1) << Shown();
    // With the s that made the data the same run recovers both loadings.
    MCDglobS[2] = 5.0f;
    MakeGlobalMCDLists();
    run();
    EXPECT_EQ(Boxes("cannot be computed"), 0) << Shown();
    ASSERT_NE(x->MCDlocDiscConcs, nullptr);
    EXPECT_NEAR(x->MCDlocDiscConcs[1], 0.3, 0.01);
    EXPECT_NEAR(x->MCDlocDiscConcs[2], 0.4, 0.01);
  }
}

}  // namespace
