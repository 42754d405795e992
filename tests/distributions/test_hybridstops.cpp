// Hybrid-model runs that could not end: a discrete species whose s (from a file: the dialog
// refuses it) no time step of the Lamm solver can follow ends the Global Run with a message
// naming it, in both hybrid models, while a large s that can be followed runs as any other.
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
};

TEST_F(HybridStops, AnSNoTimeStepCanFollowEndsTheRunNamingIt) {
  W();
  auto x = Velocity(8, 120);
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0.002);
  x->xConcentrationFactor = 1.0f;
  for (bool* model : {&bMixContiDisc, &bGlobMixContiDisc}) {
    SCOPED_TRACE(model == &bMixContiDisc ? "local" : "global");
    ModelScope scope(model);
    Discrete(1, 2.0);
    Discrete(2, 5.0);
    MCDglobS[2] = 1e30f;
    MakeGlobalMCDLists();
    plat::headless::defaultBackend().clear();
    W().CmSimulate();
    EXPECT_EQ(Boxes("s = 1e+30"), 1);
    // Its legitimate neighbour: a fast species that leaves the window within the first scans.
    MCDglobS[2] = 200.0f;
    MakeGlobalMCDLists();
    plat::headless::defaultBackend().clear();
    W().CmSimulate();
    EXPECT_EQ(Boxes("ERROR"), 0);
    ASSERT_NE(x->MCDlocDiscConcs, nullptr);
    EXPECT_NEAR(x->MCDlocDiscConcs[1], 0.3, 0.03);
  }
}

}  // namespace
