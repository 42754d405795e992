// The linked analyses: van 't Hoff with ΔCp in closed form and by its own derivative, the
// co-solute, proton and buffer linkages, and the structural estimates.
#include "evaluation/physconstants.h"
#include "evaluation/standardconditions.h"
#include "itc_fixture.h"

namespace {
constexpr double kR = 0.0019872156;  // kcal/(mol K)
}

// log K 6, ΔH −10, ΔCp −0.4 at 25 °C, to 35 and 15 °C; the shift by an integrated van 't Hoff
// written here: ln K(T)/K_r = ΔH_r/R (1/T_r − 1/T) + ΔCp/R (T_r/T − 1 + ln(T/T_r)).
TEST_F(ITCModelTest, ITCModelGibbsHelmholtzVanTHoff) {
  struct Row {
    float tC;
    double logK, dH;
  } rows[] = {{35.0f, 5.715077, -14.0}, {15.0f, 6.202927, -6.0}, {25.0f, 6.0, -10.0}};
  for (const Row& r : rows) {
    float logK = 0, dH = 0;
    const float back = GibbsHelmholtz(273.15f + r.tC, 298.15f, 6.0f, -10.0f, -0.4f, &logK, &dH);
    EXPECT_NEAR(logK, r.logK, 2e-6) << r.tC;
    EXPECT_NEAR(back, r.logK, 2e-6) << r.tC;
    EXPECT_NEAR(dH, r.dH, 1e-4) << r.tC;
  }
  // A shift far beyond single precision's exponent range is still a shift, not the reference.
  float logK = 0;
  GibbsHelmholtz(373.15f, 298.15f, 6.0f, 200.0f, 0.0f, &logK, nullptr);
  EXPECT_NEAR(logK, 6.0 + 200.0 / kR * (1 / 298.15 - 1 / 373.15) / std::log(10.0), 1e-3);
}

// The apparent values each experiment stores: −R ln10 d log K/d(1/T) = ΔH (temperature
// analysis) and ΔH − n_H ΔH_buf (proton analysis), by finite differences over ±0.5 K.
TEST_F(ITCModelTest, ITCModelLinkedApparentValuesObeyVanTHoff) {
  CExperiment* x = Make(Titration{});
  logKa25 = 6.0f;
  deltaH25 = -10.0f;
  HeatCapacity25 = -0.4f;
  ITC_REFTEMPERATURE = 25.0f;
  auto at = [&](void (*f)(CExperiment*), float tC) {
    x->fAverageTemperature = tC;
    f(x);
    return std::pair<double, double>(x->logKapplocal, x->deltaHapplocal);
  };
  {
    ModelScope model(&bHetABCGlobalITCTemp);
    const auto lo = at(ITCCalcABCGlobalTemperature, 36.5f), hi = at(ITCCalcABCGlobalTemperature, 37.5f);
    const auto mid = at(ITCCalcABCGlobalTemperature, 37.0f);
    const double slope = (hi.first - lo.first) / (1 / (273.15 + 37.5) - 1 / (273.15 + 36.5));
    EXPECT_NEAR(-kR * std::log(10.0) * slope, mid.second, 2e-3);
    EXPECT_NEAR(mid.second, -10.0 - 0.4 * 12.0, 1e-4);
    // The heats are those of the single-site model at the apparent values.
    logHetKa = static_cast<float>(mid.first);
    HetEnthalpyAB = static_cast<float>(mid.second);
    const std::vector<double> fit = Fit(x);
    ITCCalcABC(x);
    for (int i = 0; i < 30; ++i) EXPECT_NEAR(fit[i], x->ppAFit[1][i + 1], 1e-3 * 15000) << i;
  }
  {
    ModelScope model(&bHetABCGlobalITCTempPHBuffer);
    pKafree = 7.0f;
    deltapKacomplex_free = 1.0f;
    deltaHprotonationfree = -5.0f;
    deltadeltaHHprotonationcomplex_free = -1.0f;
    deltaCpprotonationfree = 0.0f;
    deltadeltaCpprotonationcomplex_free = 0.0f;
    x->fpH = 7.2f;
    x->fBufferIonizationEnthalpy = 11.0f;
    x->fBufferIonizationHeatCapacity = 0.0f;
    const auto lo = at(ITCCalcABCGlobalProtonation, 36.5f), hi = at(ITCCalcABCGlobalProtonation, 37.5f);
    at(ITCCalcABCGlobalProtonation, 37.0f);
    const double slope = (hi.first - lo.first) / (1 / (273.15 + 37.5) - 1 / (273.15 + 36.5));
    EXPECT_GT(x->nProtonslocal, 0.1f);
    EXPECT_NEAR(-kR * std::log(10.0) * slope,
                x->deltaHapplocal - x->nProtonslocal * x->fBufferIonizationEnthalpy, 2e-3);
    // Without differences between the free and bound site the linkage vanishes.
    deltapKacomplex_free = deltadeltaHHprotonationcomplex_free = 0.0f;
    at(ITCCalcABCGlobalProtonation, 25.0f);
    EXPECT_NEAR(x->logKapplocal, 6.0, 1e-5);
    EXPECT_NEAR(x->nProtonslocal, 0.0, 1e-6);
    EXPECT_NEAR(x->deltaHapplocal, -10.0, 1e-4);
  }
}

TEST_F(ITCModelTest, ITCModelCosoluteAndBufferLinkage) {
  CExperiment* x = Make(Titration{});
  logKa25 = 6.0f;
  deltaH25 = -10.0f;
  {
    ModelScope model(&bHetABCGlobalITCSalt);
    nlinkedion = 2.0f;
    ReferenceSaltConc = 100.0f;
    x->deltaHapplocal = -7.0f;
    x->fCosolventConc = 0.1f;
    ITCCalcABCGlobalSalt(x);
    EXPECT_NEAR(x->logKapplocal, 6.0, 1e-5);
    x->fCosolventConc = static_cast<float>(0.1 * std::exp(1.0));
    ITCCalcABCGlobalSalt(x);
    EXPECT_NEAR(x->logKapplocal, 4.0, 1e-5);
    EXPECT_EQ(x->deltaHapplocal, -7.0f);
    // No logarithm of a concentration of 0: refused with its value, zero fit.
    x->fCosolventConc = 0.0f;
    hb().expectMessageBox("co-solute concentration 0 M", plat::IDOK);
    ITCCalcABCGlobalSalt(x);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    for (double q : Fit(x)) EXPECT_EQ(q, 0.0);
  }
  {
    ModelScope model(&bHetABCGlobalITCBuffer);
    pKafree = 0.5f;
    x->fBufferIonizationEnthalpy = 1.0f;
    ITCCalcABCGlobalBuffer(x);
    const float h1 = x->deltaHapplocal;
    x->fBufferIonizationEnthalpy = 11.0f;
    ITCCalcABCGlobalBuffer(x);
    EXPECT_NEAR(x->deltaHapplocal - h1, 5.0, 1e-5);
    EXPECT_EQ(x->logKapplocal, 6.0f);
    // A clear flag does nothing.
    bHetABCGlobalITCBuffer = false;
    x->logKapplocal = 1.0f;
    ITCCalcABCGlobalBuffer(x);
    EXPECT_EQ(x->logKapplocal, 1.0f);
  }
}

TEST_F(ITCModelTest, ITCModelStructuralEstimates) {
  ITC_REFTEMPERATURE = 25.0f;
  float np1, p1, np2, p2, ssolv, sconf, nfold, nsin;
  ASAnpASAp(0.0f, 0.0f, -8.0f, &np1, &p1, &np2, &p2, &ssolv, &sconf, &nfold, &nsin);
  EXPECT_EQ(np1, 0.0f);
  EXPECT_EQ(p2, 0.0f);
  EXPECT_EQ(ssolv, 0.0f);
  EXPECT_NEAR(sconf, 8000.0 / 298.15 - 8.0, 1e-3);
  EXPECT_EQ(nsin, 0.0f);
  // ΔCp −0.4, ΔH −10: c = −400 cal/(mol K), a = −24000 cal/mol; the first parameterisation
  // solved back gives c and a again.
  ASAnpASAp(-0.4f, -10.0f, -8.0f, &np1, &p1, &np2, &p2, &ssolv, &sconf, &nfold, &nsin);
  EXPECT_NEAR(0.45 * np1 - 0.26 * p1, -400.0, 0.05);
  EXPECT_NEAR(-8.44 * np1 + 31.4 * p1, -24000.0, 1.0);
  EXPECT_NEAR(0.16 * np2 + 0.12 * p2, -400.0, 0.05);
  EXPECT_NEAR(-1.91 * np2 + 20.54 * p2, -24000.0, 1.0);
  EXPECT_NEAR(nsin, -400.0 / 13.9, 1e-3);
  EXPECT_NEAR(nfold, sconf / -5.6, 1e-4);
}
