// Equilibrium signals of the hetero-association models against mass conservation in the sector
// (quadrature of every species' exponential), mass action at the reference radius, the closed
// form of A + B and the rows of the scan's concentration store.
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "evalfixture.h"
#include "evaluation/sedeq.h"
#include "modelscope.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "parameters/store_snapshot.h"

namespace {

// Simpson's rule over n intervals, weighted by r because a sector's volume element grows with
// radius. The usual h/3 factor is missing on purpose: it would multiply both sums and cancels in
// the quotient, so a constant g comes back unchanged. n must stay even for the weights to be
// valid.
double SectorAverage(const std::function<double(double)>& g, double men, double bot) {
  const int n = 4000;
  const double h = (bot - men) / n;
  double num = 0, den = 0;
  for (int i = 0; i <= n; ++i) {
    // The weights run 1, 4, 2, 4, ..., 2, 4, 1: i = 1 gets 4, i = 2 gets 2, and the two ends get
    // 1.
    const double r = men + i * h, w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
    num += w * r * g(r);
    den += w * r;
  }
  return num / den;
}

// One species: composition in A, B, C and the decimal logarithm of its overall constant.
struct Sp {
  int n[3];
  // A callable rather than a number, so the parameters are read when a test evaluates it, not when
  // the table is built.
  std::function<double()> logK;
};
// Logarithm for a free component: 10^0 = 1, so mass action returns its own concentration
// unchanged.
double Zero() { return 0; }

// Every member with its species as the model defines them (written here from the model
// definitions, independently of the evaluation's tables).
struct Member {
  const char* name;
  // Address of the model's global switch, handed to ModelScope by the test that walks the table.
  bool* flag;
  void (*fn)(CExperiment*);
  // Number of free components. They take places 1 to ncomp of the concentration row and indices 0
  // to ncomp - 1 of the species list.
  int ncomp;
  // Bound species only; SpeciesAt puts the free components in front of them.
  std::vector<Sp> complexes;
};

// The second, distinguishable 1:1 complex. With the fixture's values the logarithm is 5.3 - 0.3 =
// 5.0.
double KBA() { return double(logHetKa) + logHetKab2Kab; }
// Both sites filled: the sum of the two single-site logarithms plus the cooperativity, 5.3 + 5.0 +
// 0.2 = 10.5 with the fixture's values.
double KBAB() { return 2.0 * logHetKa + logHetKab2Kab + logCoopAB12; }

// Two entries with the same composition, such as {1, 1, 0} twice, are separate species with their
// own constants. They share mass and extinction, yet both must be listed or the sums over species
// come out too low.
std::vector<Member> Members() {
  // Captures the address of the parameter, not its value, so an assignment made after the table is
  // built still takes effect.
  auto lk = [](float* p) { return [p] { return double(*p); }; };
  return {
      {"ABC", &bHetABC, SedEqCalculateABC, 2, {{{1, 1, 0}, lk(&logHetKa)}}},
      {"ABC2Site", &bHetABC2Site, SedEqCalculateABC2Site, 2,
       {{{1, 1, 0}, lk(&logHetKa)}, {{1, 2, 0}, [] { return 2.0 * logHetKa + logKa2Ka1ratio; }}}},
      {"ABTrimer", &bHetABTrimer, SedEqCalculateABTrimer, 2,
       {{{1, 1, 0}, lk(&logHetKa)},
        {{1, 2, 0}, [] { return 2.0 * logHetKa + logKa2Ka1ratiotrimer; }},
        {{1, 3, 0}, [] { return 3.0 * logHetKa + logKa2Ka1ratiotrimer + logKa3Ka1ratio; }}}},
      {"AABC2Site", &bHetAABC2Site, SedEqCalculateAABC2Site, 2,
       {{{2, 0, 0}, lk(&logHetKaAMoDi)},
        {{1, 1, 0}, lk(&logHetKa)},
        {{2, 1, 0}, [] { return double(logHetKaA2) + logHetKa + logHetKaAMoDi; }},
        {{2, 2, 0},
         [] { return 2.0 * logHetKaA2 + logKa2Ka1ratio + 2.0 * logHetKa + logHetKaAMoDi; }}}},
      {"AABBCC2Site", &bHetAABBCC2Site, SedEqCalculateAABBCC2Site, 2,
       {{{2, 0, 0}, lk(&logHetKaAMoDi)},
        {{0, 2, 0}, lk(&logHetKaBMoDi)},
        {{1, 1, 0}, lk(&logHetKa)},
        {{2, 1, 0}, [] { return double(logHetKaA2) + logHetKa + logHetKaAMoDi; }},
        {{1, 2, 0}, [] { return double(logHetKaB2) + logHetKa + logHetKaBMoDi; }},
        {{2, 2, 0}, [] {
           // The branch is chosen at call time. The fixture turns the closure off, giving 0.7 -
           // 0.4 + 10.6 + 4.8 = 15.7; turned on with the same constants it would be 10.6 - 0.4 +
           // 4.8 + 4.6 = 19.6.
           return bHetAABBCC2SiteClosure
                      ? 2.0 * logHetKa + logKa2Ka1ratio + logHetKaAMoDi + logHetKaBMoDi
                      : 2.0 * logHetKaA2 + logKa2Ka1ratio + 2.0 * logHetKa + logHetKaAMoDi;
         }}}},
      {"AABBCCHomoHetero", &bHetAABBCCHomoHetero, SedEqCalculateAABBCCHomoHetero, 2,
       {{{2, 0, 0}, lk(&logHetKaAMoDi)},
        {{0, 2, 0}, lk(&logHetKaBMoDi)},
        {{1, 1, 0}, lk(&logHetKa)},
        {{2, 2, 0}, [] { return 2.0 * logHetKa + logKa2Ka1ratio; }}}},
      {"HetABCTriple", &bHetABCTriple, SedEqCalculateHetABCTriple, 3,
       {{{1, 1, 0}, lk(&logHetKa)},
        {{1, 0, 1}, lk(&logHetKAC)},
        {{1, 1, 1}, [] { return double(logHetKa) + logHetKAC + logHetABCcoop; }}}},
      {"ABC_comp", &bHetABC_comp, SedEqCalculateABC_comp, 3,
       {{{1, 1, 0}, lk(&logHetKa)}, {{1, 0, 1}, lk(&logHetKAC)}}},
      {"HetABBCTriple", &bHetABBCTriple, SedEqCalculateHetABBCTriple, 3,
       {{{1, 1, 0}, lk(&logHetKa)},
        {{1, 1, 0}, KBA},
        {{1, 2, 0}, KBAB},
        {{1, 0, 1}, lk(&logHetKAC)},
        {{1, 1, 1}, [] { return double(logHetKa) + logHetKAC + logHetAB1Ccoop; }},
        {{1, 1, 1}, [] { return KBA() + logHetKAC + logHetAB1Ccoop + logHetAB2Ccoop; }},
        {{1, 2, 1}, [] { return KBAB() + logHetKAC + HetBABCCoop; }}}},
      {"ABC2Site_indep", &bHetABC2Site_indep, SedEqCalculateABC2Site_indep, 2,
       {{{1, 1, 0}, lk(&logHetKa)}, {{1, 1, 0}, KBA}, {{1, 2, 0}, KBAB}}},
      {"HetABBCCTriple", &bHetABBCCTriple, SedEqCalculateHetABBCCTriple, 3,
       {{{1, 1, 0}, lk(&logHetKa)},
        {{1, 1, 0}, KBA},
        {{1, 2, 0}, KBAB},
        {{0, 1, 1}, lk(&logHetKBC)},
        {{1, 1, 1}, [] { return double(logHetKa) + logHetKBC + logHetAB1Ccoop; }},
        {{1, 1, 1}, [] { return KBA() + logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop; }},
        {{1, 2, 1}, [] { return KBAB() + logHetKBC + HetBABCCoop + logHetAB1Ccoop; }},
        {{1, 2, 1},
         [] { return KBAB() + logHetKBC + HetBABCCoop + logHetAB1Ccoop + HetCBABCoop; }},
        {{1, 2, 2}, [] {
           // The doubled terms belong to the two bound C. With the fixture's values: 10.5 + 10.8 +
           // 0.5 + 0.6 + 0.1 = 22.5.
           return KBAB() + 2.0 * logHetKBC + 2.0 * HetBABCCoop + 2.0 * logHetAB1Ccoop +
                  HetCBABCCoop;
         }}}},
      {"ABC2Site_comp", &bHetABC2Site_comp, SedEqCalculateABC2Site_comp, 3,
       {{{1, 1, 0}, lk(&logHetKa)},
        {{1, 1, 0}, KBA},
        {{1, 2, 0}, KBAB},
        {{0, 1, 1}, lk(&logHetKBC)},
        {{0, 1, 1}, [] { return double(logHetKBC) + logHetAB1Ccoop; }},
        {{0, 2, 1}, [] { return 2.0 * logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop; }}}},
      {"ABC2Site_compMACRO", &bHetABC2Site_compMACRO, SedEqCalculateABC2Site_compMACRO, 3,
       {{{1, 1, 0}, lk(&logHetKa)},
        {{1, 2, 0}, [] { return 2.0 * logHetKa + logCoopAB12; }},
        {{0, 1, 1}, lk(&logHetKBC)},
        {{0, 2, 1}, [] { return 2.0 * logHetKBC + logHetAB2Ccoop; }}}},
      {"ABC2Site_comp2", &bHetABC2Site_comp2, SedEqCalculateABC2Site_comp2, 3,
       {{{1, 1, 0}, lk(&logHetKa)},
        {{1, 1, 0}, KBA},
        {{1, 2, 0}, KBAB},
        {{1, 0, 1}, lk(&logHetKBC)},
        {{1, 0, 1}, [] { return double(logHetKBC) + logHetAB1Ccoop; }},
        {{1, 0, 2}, [] { return 2.0 * logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop; }},
        {{1, 1, 1}, [] { return KBA() + logHetKBC + HetBABCCoop; }},
        {{1, 1, 1},
         [] { return double(logHetKa) + logHetKBC + logHetAB1Ccoop + HetCBABCoop + HetBABCCoop; }}}},
  };
}

// The model parameters are globals, so SetUp assigns the full set before each test. A test may
// therefore change a constant or an incompetent fraction without the next test of this fixture
// seeing it.
class EvalHeteroSedEqTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    AssocMassA = 30000, AssocMassB = 45000, AssocMassC = 20000;
    // The ratio and cooperativity terms are all nonzero, so a species that drops one of them or
    // takes it with the wrong sign gets a visibly different constant.
    logHetKa = 5.3f, logKa2Ka1ratio = -0.4f, logKa2Ka1ratiotrimer = -0.3f, logKa3Ka1ratio = -0.8f;
    logHetKAC = 5.1f, logHetABCcoop = 0.4f, logHetKab2Kab = -0.3f, logCoopAB12 = 0.2f;
    logHetAB1Ccoop = 0.3f, logHetAB2Ccoop = -0.2f, HetBABCCoop = 0.25f, HetCBABCoop = -0.15f;
    HetCBABCCoop = 0.1f, logHetKBC = 5.4f, logHetKaAMoDi = 4.8f, logHetKaBMoDi = 4.6f;
    logHetKaA2 = 0.35f, logHetKaB2 = -0.25f;
    IncompetentFractA = IncompetentFractB = IncompetentFractC = 0;
    bHetAABBCC2SiteClosure = false;
    SRTESTING = false;
    bVisualizeFreeComplex = false;
  }
  void TearDown() override {
    bSedEqMassConservation = false;
    SRTESTING = false;
    bVisualizeFreeComplex = false;
    EvalTest::TearDown();
  }
  // Builds the experiment the tests share, with total loadings 6e-6, 9e-6 and 4e-6 for A, B and C
  // in places 1 to 3. It also writes globals: SimMeniscus and SimBottom follow the experiment made
  // last.
  std::unique_ptr<CExperiment> Make(float rpm = 12000) {
    auto x = Load(SEDEQUILIBRIUM, {30000, 36000}, 200, 6.85f, 0.0015f, rpm);
    x->Centerpiece = DOUBLESECTOR;
    x->XPCurrentComponent = 1;
    x->xExtinctionCoeffA = 5e4f, x->xExtinctionCoeffB = 8e4f, x->xExtinctionCoeffC = 3e4f;
    x->Pathlength = 1.2f;
    x->xConcentrationFactor = 0.9f;
    x->pLocalConcentrations[1] = 6e-6f, x->pLocalConcentrations[2] = 9e-6f;
    x->pLocalConcentrations[3] = 4e-6f;
    SimMeniscus = x->Meniscus;
    SimBottom = x->Bottom;
    return x;
  }
  // Zeroes the fit at its one-based points, so that values left from before cannot satisfy or
  // spoil a later comparison.
  static void ClearFit(CExperiment& x) {
    for (int k = 1; k <= x.NFILES; ++k)
      for (int i = 1; i <= x.NDAT[k]; ++i) x.ppAFit[k][i] = 0;
  }
  StoreSnapshot store_;
};

// The species of member m at scan s: reference concentrations from the free components (the
// competent part, free incompetent material kept apart), buoyant masses and extinctions.
struct Profile {
  // n, c, Mb and ext run in parallel: index j means the same species in all four.
  std::vector<std::array<int, 3>> n;
  std::vector<double> c, Mb, ext;
  // rref is the square of the reference radius, not the radius, because At subtracts it from r *
  // r.
  double sigma, rref;
  // Weighted sum of the species' exponentials. The exponent vanishes at the reference radius, so c
  // holds concentrations there. The caller's w decides the meaning: stoichiometric numbers give
  // the total of one component, extinction times path length gives a signal.
  double At(double r, const std::vector<double>& w) const {
    double v = 0;
    for (size_t j = 0; j < c.size(); ++j) v += w[j] * c[j] * std::exp(Mb[j] * sigma * (r * r - rref));
    return v;
  }
};

Profile SpeciesAt(const CExperiment& x, const Member& m, int s, const double freeComp[3]) {
  Profile p;
  // The cast is needed because the helper takes a non-const pointer while this function promises
  // its callers a const experiment.
  p.sigma = SedEqSigma(const_cast<CExperiment*>(&x), s);
  p.rref = double(x.Bottom) * x.Bottom;
  // Buoyancy factor that turns molar masses into buoyant ones. It is common to all components, so
  // a complex's buoyant mass is the plain sum of its parts.
  const double vb = 1.0 - double(x.VBAR) * x.fBufferDensity;
  const double Mc[3] = {vb * AssocMassA, vb * AssocMassB, vb * AssocMassC};
  const double ec[3] = {x.xExtinctionCoeffA, x.xExtinctionCoeffB, x.xExtinctionCoeffC};
  std::vector<Sp> all;
  // Free components go first, in the order A, B, C, so index k is both component k and its free
  // species. The conservation test relies on this when it reads Mb[k] and adds to c[k].
  for (int k = 0; k < m.ncomp; ++k) {
    Sp f{{0, 0, 0}, Zero};
    f.n[k] = 1;
    all.push_back(f);
  }
  all.insert(all.end(), m.complexes.begin(), m.complexes.end());
  for (const Sp& sp : all) {
    // Mass action with additive mass and extinction. For AB2 of ABC2Site: c = 10^(10.6 - 0.4) * a
    // * b^2, mass 30000 + 2 * 45000 = 120000 before buoyancy, extinction 5e4 + 2 * 8e4 = 21e4. A
    // component that is absent from a species enters as pow(x, 0) = 1, even when x is 0.
    double c = std::pow(10.0, sp.logK()), Mb = 0, e = 0;
    for (int k = 0; k < 3; ++k) {
      c *= std::pow(freeComp[k], sp.n[k]);
      Mb += sp.n[k] * Mc[k];
      e += sp.n[k] * ec[k];
    }
    p.n.push_back({sp.n[0], sp.n[1], sp.n[2]});
    p.c.push_back(c);
    p.Mb.push_back(Mb);
    p.ext.push_back(e);
  }
  return p;
}

// Every member under mass conservation, with and without incompetent fractions: each
// component's amount in the sector is its loading, and the fit is the sum of the species'
// exponentials at the stored concentrations (incompetent material sedimenting as its free
// component).
TEST_F(EvalHeteroSedEqTest, EveryMemberConservesTheLoadingsInTheSector) {
  for (const Member& m : Members()) {
    for (bool incompetent : {false, true}) {
      SCOPED_TRACE(std::string(m.name) + (incompetent ? " with incompetent fractions" : ""));
      ModelScope model(m.flag);
      bSedEqMassConservation = true;
      const double f[3] = {incompetent ? 0.1 : 0.0, incompetent ? 0.2 : 0.0, incompetent ? 0.15 : 0.0};
      IncompetentFractA = float(f[0]), IncompetentFractB = float(f[1]), IncompetentFractC = float(f[2]);
      auto x = Make();
      ClearFit(*x);
      m.fn(x.get());
      const double men = x->Meniscus, bot = x->Bottom;
      for (int s = 1; s <= x->NFILES; ++s) {
        const float* row = x->ppMultiLocalConcentrations[s];
        // Starts at zero because the competent part can be found only after the incompetent part
        // has been worked out below.
        double competent[3] = {0, 0, 0}, inc[3] = {0, 0, 0};
        // Called with zero concentrations just to obtain the buoyant masses, sigma and reference,
        // which do not depend on concentration.
        const Profile bare = SpeciesAt(*x, m, s, competent);
        for (int k = 0; k < m.ncomp; ++k) {
          const double t = x->pLocalConcentrations[k + 1];
          // Sector average of the free component's exponential, which is 1 at the bottom. A
          // species with reference concentration c therefore averages c * Nk, and an average
          // amount t needs the reference concentration t / Nk.
          const double Nk = SectorAverage(
              [&](double r) { return std::exp(bare.Mb[k] * bare.sigma * (r * r - bare.rref)); }, men, bot);
          // The incompetent share of the loading, converted to the reference radius. For A with
          // fraction 0.1 this is 6e-7 / Nk.
          inc[k] = f[k] * t / Nk;
          // The stored free concentration contains both parts, but only the competent one may
          // enter mass action.
          competent[k] = row[k + 1] - inc[k];
        }
        Profile p = SpeciesAt(*x, m, s, competent);
        // Must follow SpeciesAt: adding the incompetent material earlier would raise the complexes
        // too.
        for (int k = 0; k < m.ncomp; ++k) p.c[k] += inc[k];  // the stored free components
        for (int k = 0; k < m.ncomp; ++k) {
          std::vector<double> w;
          // Counts how many copies of component k a species carries, so AB2 contributes twice to
          // the B total.
          for (auto& n : p.n) w.push_back(n[k]);
          const double t = x->pLocalConcentrations[k + 1];
          // The target is the whole loading, not (1 - f) * t, because the incompetent material was
          // added back to the free species.
          EXPECT_NEAR(SectorAverage([&](double r) { return p.At(r, w); }, men, bot), t, 1e-6 * t)
              << "component " << k << " scan " << s;
        }
        std::vector<double> amp;
        for (double e : p.ext) amp.push_back(e * x->Pathlength * x->xConcentrationFactor);
        for (int i : {1, 70, 140, 200}) {
          const double expect = p.At(x->ppRData[s][i], amp);
          EXPECT_NEAR(x->ppAFit[s][i], expect, 2e-6 * expect) << "scan " << s << " point " << i;
        }
      }
    }
  }
}

// A + B <-> AB with the fitted free concentrations: the complex by mass action, the profile the
// sum of three exponentials; with K1 = 0 the sum of the A and B exponentials alone.
TEST_F(EvalHeteroSedEqTest, ABCWithoutMassConservationIsMassActionAtTheReference) {
  ModelScope model(&bHetABC);
  // The second value makes the complex vanish: 10^-40 * 2e-6 * 3e-6 is about 6e-52, which a float
  // stores as 0. The absolute 1e-30 in the tolerance below allows for that.
  for (float lk : {5.3f, -40.0f}) {
    logHetKa = lk;
    auto x = Make();
    ClearFit(*x);
    for (int s = 1; s <= x->NFILES; ++s) {
      // A differs between scans, 2e-6 in the first and 4e-6 in the second, so a result taken from
      // another scan's row would not match.
      x->ppMultiLocalConcentrations[s][1] = 2e-6f * s;
      x->ppMultiLocalConcentrations[s][2] = 3e-6f;
      x->ppMultiLocalConcentrations[s][3] = 123.0f;  // stale complex, overwritten
    }
    SedEqCalculateABC(x.get());
    const double vb = 1.0 - double(x->VBAR) * x->fBufferDensity;
    for (int s = 1; s <= x->NFILES; ++s) {
      const double a = 2e-6f * s, b = 3e-6f, ab = std::pow(10.0, lk) * a * b;
      EXPECT_NEAR(x->ppMultiLocalConcentrations[s][3], ab, 1e-6 * ab + 1e-30);
      // The free concentrations are inputs here, and the call must leave them as they were.
      EXPECT_FLOAT_EQ(x->ppMultiLocalConcentrations[s][1], float(a));
      const double sig = SedEqSigma(x.get(), s), rb = x->Bottom;
      for (int i : {1, 100, 200}) {
        const double r = x->ppRData[s][i], d = r * r - rb * rb;
        const double PL = x->Pathlength * x->xConcentrationFactor;
        // The complex has the extinction of its parts, 5e4 + 8e4 = 13e4, and the sum of their
        // masses.
        const double expect = PL * (a * 5e4 * std::exp(vb * AssocMassA * sig * d) +
                                    b * 8e4 * std::exp(vb * AssocMassB * sig * d) +
                                    ab * 13e4 * std::exp(vb * (AssocMassA + AssocMassB) * sig * d));
        EXPECT_NEAR(x->ppAFit[s][i], expect, 2e-6 * expect);
      }
    }
  }
}

// A + B under mass conservation against the closed form: B loading 0 leaves A alone with the
// amplitude ctotA/N_A; a uniform solution (no centerpiece) is the quadratic of mass action.
TEST_F(EvalHeteroSedEqTest, ABCLimitsInClosedForm) {
  ModelScope model(&bHetABC);
  bSedEqMassConservation = true;
  auto x = Make();
  x->pLocalConcentrations[2] = 0;
  ClearFit(*x);
  SedEqCalculateABC(x.get());
  const double vb = 1.0 - double(x->VBAR) * x->fBufferDensity, men = x->Meniscus, bot = x->Bottom;
  const double sig = SedEqSigma(x.get(), 1), MbA = vb * AssocMassA;
  const double NA = SectorAverage([&](double r) { return std::exp(MbA * sig * (r * r - bot * bot)); }, men, bot);
  EXPECT_NEAR(x->ppMultiLocalConcentrations[1][1], 6e-6 / NA, 1e-6 * 6e-6 / NA);
  // Compared exactly: with no B loaded, neither free B nor the complex may keep a rounding
  // remainder.
  EXPECT_EQ(x->ppMultiLocalConcentrations[1][2], 0.0f);
  EXPECT_EQ(x->ppMultiLocalConcentrations[1][3], 0.0f);

  auto y = Make();
  y->Centerpiece = NOCENTERPIECE;
  SedEqCalculateABC(y.get());
  // Mass action gives ab^2 - p * ab + a0 * b0 = 0. The smaller root is the physical one, since ab
  // cannot exceed a0. Here 1 / K is about 5.0e-6, p about 20.0e-6 and ab about 3.2e-6, leaving
  // roughly 2.8e-6 of free A.
  const double K = std::pow(10.0, double(logHetKa)), a0 = 6e-6f, b0 = 9e-6f, p = a0 + b0 + 1 / K;
  const double ab = (p - std::sqrt(p * p - 4 * a0 * b0)) / 2;
  EXPECT_NEAR(y->ppMultiLocalConcentrations[1][3], ab, 1e-6 * ab);
  EXPECT_NEAR(y->ppMultiLocalConcentrations[1][1], a0 - ab, 1e-6 * a0);
}

// What the members store in the scan's row: the triple and the A competition all species, the
// others only their free components and only under mass conservation; the two-dimer model all
// eight places, in its own order.
TEST_F(EvalHeteroSedEqTest, RowsOfLocalConcentrations) {
  {
    ModelScope model(&bHetABBCCTriple);
    auto x = Make();
    // A different marker in each place, so an unwanted write or a shifted index shows up.
    for (int p = 1; p <= 8; ++p) x->ppMultiLocalConcentrations[1][p] = 1e-6f * p;
    SedEqCalculateHetABBCCTriple(x.get());  // without mass conservation: nothing written
    for (int p = 1; p <= 8; ++p) EXPECT_FLOAT_EQ(x->ppMultiLocalConcentrations[1][p], 1e-6f * p);
    bSedEqMassConservation = true;
    SedEqCalculateHetABBCCTriple(x.get());
    // Under mass conservation the three free components are the solver's to write; places 4 to 8
    // must still hold their markers.
    for (int p = 4; p <= 8; ++p) EXPECT_FLOAT_EQ(x->ppMultiLocalConcentrations[1][p], 1e-6f * p);
    EXPECT_NE(x->ppMultiLocalConcentrations[1][1], 1e-6f);
    // The next block supplies free concentrations itself and expects plain mass action, so
    // conservation has to be off again.
    bSedEqMassConservation = false;
  }
  {
    ModelScope model(&bHetAABBCC2Site);
    auto x = Make();
    const float a = 2e-6f, b = 1e-6f;
    x->ppMultiLocalConcentrations[1][1] = a, x->ppMultiLocalConcentrations[1][2] = b;
    SedEqCalculateAABBCC2Site(x.get());
    const float* row = x->ppMultiLocalConcentrations[1];
    // Row order checked below: place 3 is AA, 4 is BB, 7 is ABB and 8 is AABB. Places 5 and 6 are
    // checked only for being 0 when B is absent.
    const double KAA = std::pow(10.0, double(logHetKaAMoDi)), KBB = std::pow(10.0, double(logHetKaBMoDi));
    const double KBBA = std::pow(10.0, double(logHetKaB2) + logHetKa + logHetKaBMoDi);
    const double KAABB = std::pow(10.0, 2.0 * logHetKaA2 + logKa2Ka1ratio + 2.0 * logHetKa + logHetKaAMoDi);
    EXPECT_FLOAT_EQ(row[1], a);
    EXPECT_FLOAT_EQ(row[2], b);
    EXPECT_NEAR(row[3], KAA * a * a, 1e-6 * KAA * a * a);
    EXPECT_NEAR(row[4], KBB * b * b, 1e-6 * KBB * b * b);
    EXPECT_NEAR(row[7], KBBA * a * b * b, 1e-6 * KBBA * a * b * b);
    EXPECT_NEAR(row[8], KAABB * a * a * b * b, 1e-6 * KAABB * a * a * b * b);
    // The closed AABB takes the B dimerisation instead of the second A site; the two agree
    // when logHetKaBMoDi = 2·logHetKaA2.
    bHetAABBCC2SiteClosure = true;
    // Gives 2 * 0.35 = 0.7, so both forms of the AABB logarithm come to 0.7 - 0.4 + 10.6 + 4.8 =
    // 15.7.
    logHetKaBMoDi = 2 * logHetKaA2;
    // Copied by value, because row points into the experiment and the next call overwrites place
    // 8.
    const float open = row[8];
    x->ppMultiLocalConcentrations[1][1] = a, x->ppMultiLocalConcentrations[1][2] = b;
    SedEqCalculateAABBCC2Site(x.get());
    EXPECT_NEAR(x->ppMultiLocalConcentrations[1][8], open, 1e-6 * open);
    // B free 0: only A and AA remain.
    x->ppMultiLocalConcentrations[1][2] = 0;
    SedEqCalculateAABBCC2Site(x.get());
    // Places 1 and 3 are left out because A and AA contain no B.
    for (int p : {2, 4, 5, 6, 7, 8}) EXPECT_EQ(x->ppMultiLocalConcentrations[1][p], 0.0f) << p;
    EXPECT_GT(x->ppMultiLocalConcentrations[1][3], 0.0f);
  }
}

// A fraction of 1 passes nothing competent to the solver: the whole loading is free material;
// a zero loading of C gives C and its complexes nothing.
TEST_F(EvalHeteroSedEqTest, WholeIncompetentComponentAndEmptyLoading) {
  ModelScope model(&bHetABCTriple);
  bSedEqMassConservation = true;
  // Boundary case: the competent loading of B is exactly 0, so AB and ABC must be exactly 0 while
  // free B is not.
  IncompetentFractB = 1;
  auto x = Make();
  x->pLocalConcentrations[3] = 0;
  SedEqCalculateHetABCTriple(x.get());
  const float* row = x->ppMultiLocalConcentrations[1];
  EXPECT_EQ(row[3], 0.0f);  // C
  EXPECT_EQ(row[4], 0.0f);  // AB: no competent B
  EXPECT_EQ(row[5], 0.0f);  // AC: no C
  EXPECT_EQ(row[6], 0.0f);
  const double vb = 1.0 - double(x->VBAR) * x->fBufferDensity, bot = x->Bottom, sig = SedEqSigma(x.get(), 1);
  const double NB = SectorAverage(
      [&](double r) { return std::exp(vb * AssocMassB * sig * (r * r - bot * bot)); }, x->Meniscus, bot);
  // The whole B loading sediments as free B, so its reference concentration is the loading divided
  // by the sector average of its exponential.
  EXPECT_NEAR(row[2], 9e-6 / NB, 1e-6 * 9e-6 / NB);
}

// The display shows the first selected species of the member with its own amplitude and buoyant
// mass; a flag of another model gives zeros.
TEST_F(EvalHeteroSedEqTest, DisplayOfOneSpecies) {
  ModelScope model(&bHetABC_comp);
  bVisualizeFreeComplex = true;
  auto x = Make();
  // The display arrays are filled right below, so a failed allocation must end the test here; an
  // EXPECT would carry on into them.
  ASSERT_TRUE(x->AllocateVisualizeFree());
  // Even one-based grid: point 1 lies on the meniscus and point nVisualizePoints on the bottom,
  // hence the division by nVisualizePoints - 1.
  for (int s = 1; s <= x->NFILES; ++s)
    for (int i = 1; i <= x->nVisualizePoints; ++i)
      x->ppRVisualize[s][i] = x->Meniscus + (x->Bottom - x->Meniscus) * (i - 1) / (x->nVisualizePoints - 1);
  x->ppMultiLocalConcentrations[1][1] = 2e-6f, x->ppMultiLocalConcentrations[1][2] = 3e-6f;
  x->ppMultiLocalConcentrations[1][3] = 1e-6f;
  x->VisualizeAC = true;
  SedEqCalculateABC_comp(x.get());
  const double vb = 1.0 - double(x->VBAR) * x->fBufferDensity, rb = x->Bottom;
  const double sig = SedEqSigma(x.get(), 1);
  const double ac = std::pow(10.0, double(logHetKAC)) * 2e-6f * 1e-6f;
  // AC has the extinction 5e4 + 3e4 = 8e4. Free A and AB are left out of the expected value
  // although both are present in the solution.
  const double amp = ac * x->Pathlength * (5e4 + 3e4) * x->xConcentrationFactor;
  const int i = x->nVisualizePoints / 2;
  const double r = x->ppRVisualize[1][i];
  const double expect = amp * std::exp(vb * (AssocMassA + AssocMassC) * sig * (r * r - rb * rb));
  EXPECT_NEAR(x->ppAVisualize[1][i], expect, 2e-6 * expect);
  // AC has to be deselected first, otherwise it would still be a valid choice and the display
  // would not be zero.
  x->VisualizeAC = false;
  x->VisualizeCAB = true;  // not a species of this model
  SedEqCalculateABC_comp(x.get());
  // The same point held a positive value after the first call, so an exact 0 shows that the old
  // curve was overwritten.
  EXPECT_EQ(x->ppAVisualize[1][i], 0.0f);
}

// Under the testing switch the complexes of A + B take the testing extinctions.
TEST_F(EvalHeteroSedEqTest, TestingExtinctionsOfComplexes) {
  ModelScope model(&bHetABC);
  SRTESTING = true;
  testExt1 = 1e5f;
  auto x = Make();
  // With both free concentrations 0 the complex is 0 as well, so the signal must vanish whatever
  // extinction the complex takes.
  x->ppMultiLocalConcentrations[1][1] = 0;
  x->ppMultiLocalConcentrations[1][2] = 0;
  ClearFit(*x);
  SedEqCalculateABC(x.get());
  EXPECT_EQ(x->ppAFit[1][10], 0.0f);
  x->ppMultiLocalConcentrations[1][1] = 1e-6f, x->ppMultiLocalConcentrations[1][2] = 1e-6f;
  ClearFit(*x);
  SedEqCalculateABC(x.get());
  const double vb = 1.0 - double(x->VBAR) * x->fBufferDensity, rb = x->Bottom, sig = SedEqSigma(x.get(), 1);
  const double r = x->ppRData[1][10], d = r * r - rb * rb, c = 1e-6f;
  const double ab = std::pow(10.0, double(logHetKa)) * c * c;
  const double PL = x->Pathlength * x->xConcentrationFactor;
  // Free A and B keep 5e4 and 8e4; only AB changes, taking testExt1 = 1e5 in place of the additive
  // 13e4.
  const double expect = PL * (c * 5e4 * std::exp(vb * AssocMassA * sig * d) +
                              c * 8e4 * std::exp(vb * AssocMassB * sig * d) +
                              ab * 1e5 * std::exp(vb * (AssocMassA + AssocMassB) * sig * d));
  EXPECT_NEAR(x->ppAFit[1][10], expect, 2e-6 * expect);
  // Put back by hand, since the fixture's own SetUp and TearDown do not assign testExt1.
  testExt1 = 0;
}

}  // namespace
