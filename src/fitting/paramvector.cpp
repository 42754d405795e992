// The five walkers of the parameter vector over the row table: packing, labelling with the
// store rules, unpacking with the clamps (and the bounds pass), random start points and
// derivative steps. One walk function visits the rows, so all of them agree on the entries.
#include "fitting/paramvector.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <algorithm>
#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/bounds.h"
#include "fitting/fitstate.h"
#include "fitting/mlcore.h"
#include "fitting/montecarlo.h"
#include "fitting/paramrows.h"
#include "fitting/randomstart.h"
#include "fitting/services.h"
#include "kit/gausdev.h"
#include "kit/nrutil.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"

float INIRAND = 0.01f;
const float KALIMIT = static_cast<float>(kMaxLogAssociation);
const float COOPLIMIT = static_cast<float>(kMaxLogCooperativity);

namespace {

using pv::Block;
using pv::Clamp;
using pv::Ctx;
using pv::Loop;
using pv::Rnd;
using pv::Row;
using pv::Scale;

// Visits every entry of the current state in order: visit(row, ctx, k); after each block,
// end(block).
template <class Visit, class End>
int Walk(Visit&& visit, End&& end) {
  int k = 0;
  const char branch = pv::CurrentBranch();
  int nblocks = 0;
  const Block* blocks = pv::Blocks(&nblocks);
  auto emit = [&](const Row& r, Ctx& c) {
    if (r.count) {
      int n = r.count(c);
      int saved = c.j;
      for (int j = 1; j <= n; j++) {
        c.j = j;
        if (r.cond(c)) visit(r, c, ++k);
      }
      c.j = saved;
    } else if (r.cond(c)) {
      visit(r, c, ++k);
    }
  };
  for (int b = 0; b < nblocks; b++) {
    const Block& bl = blocks[b];
    if (bl.branch && bl.branch != branch) continue;
    if (!bl.cond()) continue;
    Ctx c;
    switch (bl.loop) {
      case Loop::Global:
        for (int r = 0; r < bl.nrows; r++) emit(bl.rows[r], c);
        break;
      case Loop::Index:
        for (int j = 1; j <= bl.range(); j++) {
          c.j = j;
          for (int r = 0; r < bl.nrows; r++) emit(bl.rows[r], c);
        }
        break;
      case Loop::Experiments:
        if (!ppAllExperiments) break;
        for (int xp = 1; xp <= iMaxExp; xp++) {
          CExperiment* e = ppAllExperiments[xp];
          if (!e || !e->bIsActive) continue;
          c.xp = xp;
          c.e = e;
          c.j = 0;
          if (!bl.takes(c)) continue;
          for (int r = 0; r < bl.nrows; r++) emit(bl.rows[r], c);
        }
        break;
    }
    end(bl);
  }
  return k;
}

template <class Visit>
int Walk(Visit&& visit) {
  return Walk(visit, [](const Block&) {});
}

float ScaleFactor(const Row& r, const Ctx& c) {
  Scale s = r.scale;
  if (s == Scale::S1orS3) s = pv::ConcPerFile(c) ? Scale::S3 : Scale::S1;
  switch (s) {
    case Scale::S1:
      if (SimplexScaleConsOn && SimplexLocalConcScale) return SimplexLocalConcScale[c.xp][r.comp];
      break;
    case Scale::S2:
      if (SimplexScaleConsOn && bAllConcsScaled && SimplexLocalConcScale) return SimplexLocalConcScale[c.xp][r.comp];
      break;
    case Scale::S3:
      if (SimplexScaleConsOn && bAllConcsScaled && SimplexMultiLocalConcScale && SimplexMultiLocalConcScale[c.xp])
        return SimplexMultiLocalConcScale[c.xp][c.j][r.comp];
      break;
    default:
      break;
  }
  return 1.0f;
}

// A limit of 0 is one not set (a fresh experiment, a range prompt cancelled): it holds nothing,
// where taken as a limit it would put the meniscus or bottom at 0.
float LimitMeniscus(float x, const CExperiment* e) {
  if (e->FitLeftLim != 0 && x > e->FitLeftLim) x = e->FitLeftLim;
  if (e->MAXMENISCUS != 0 && x > e->MAXMENISCUS) x = e->MAXMENISCUS;
  if (x < e->MINMENISCUS) x = e->MINMENISCUS;
  return x;
}

float LimitBottom(float x, const CExperiment* e) {
  if (x < e->FitRightLim) x = e->FitRightLim;
  if (x < e->MINBOTTOM) x = e->MINBOTTOM;
  if (e->MAXBOTTOM != 0 && x > e->MAXBOTTOM) x = e->MAXBOTTOM;
  return x;
}

float Range(float x, float lo, float hi) {
  if (x < lo) x = lo;
  if (x > hi) x = hi;
  return x;
}

// The stored value after the row's clamp; *writeback when the vector must follow.
float Clamped(const Row& r, const Ctx& c, float x, bool* writeback) {
  *writeback = false;
  switch (r.clamp) {
    case Clamp::None:
      return x;
    case Clamp::Meniscus:
      return LimitMeniscus(x, c.e);
    case Clamp::Bottom:
      return LimitBottom(x, c.e);
    case Clamp::LogK:
      return Range(x, static_cast<float>(kMinLogConstant), KALIMIT);
    case Clamp::Coop:
      return Range(x, static_cast<float>(kMinLogConstant), COOPLIMIT);
    case Clamp::PKa:
      return bHetABCGlobalITCTempPHBuffer ? Range(x, 1.0f, KALIMIT) : x;
    case Clamp::DeltaPKa:
      return Range(x, -10.0f, 10.0f);
    case Clamp::Fraction:
      return Range(x, 0.0f, 1.0f);
    case Clamp::LocalIncomp:
      if (x < 0) x = 0;
      if (x > c.e->ITCLocalMaxIncomp) x = c.e->ITCLocalMaxIncomp;
      return x;
    case Clamp::FloorZero:
      return x < 0 ? 0.0f : x;
    case Clamp::FloorZeroWB:
    case Clamp::SpeciesFraction:
      if (x < 0) {
        *writeback = true;
        return 0.0f;
      }
      return x;
    case Clamp::ConcCorr:
      return x <= 0 ? 0.001f : x;
    case Clamp::Abs:
      return std::fabs(x);
    case Clamp::AbsComplex:
      x = std::fabs(x);
      if (bXpContainEPTIsotherm && (x < SHetA || x < SHetB)) x = 1.00001f * (SHetA > SHetB ? SHetA : SHetB);
      return x;
    case Clamp::AbsMass:
      x = std::fabs(x);
      return x == 0 ? 1.0f : x;
    case Clamp::AbsS:
      x = std::fabs(x);
      return x == 0 ? 0.0001f : x;
    case Clamp::AbsDkc:
      x = std::fabs(x);
      return x == 0 ? 0.01f : x;
  }
  return x;
}

PhysDomain DomainOf(const Row& r, const Ctx& c) { return r.domainOf ? r.domainOf(c) : r.domain; }

// The value within the limits a run takes for the row's quantity (an s within +-1e5 S, a molar
// mass up to 1e12 g/mol), so that a fit never leaves a value the next run refuses. The other
// bounds of a domain are the clamps' and the optimizers' to keep.
float WithinCaps(const Row& r, const Ctx& c, float x) {
  const PhysRange p = PhysDomainRange(DomainOf(r, c));
  if (p.loCap && x < static_cast<float>(p.lo)) return static_cast<float>(p.lo);
  if (p.hiCap && x > static_cast<float>(p.hi)) return static_cast<float>(p.hi);
  return x;
}

// The value within the closed ends of the row's domain (an f/f0 of 1 or more), for a row
// without a clamp of its own; *held when it moved.
float WithinDomain(const Row& r, const Ctx& c, float x, bool* held) {
  if (r.clamp != Clamp::None) return x;
  const PhysRange p = PhysDomainRange(DomainOf(r, c));
  const float lo = static_cast<float>(p.lo), hi = static_cast<float>(p.hi);
  float y = x;
  if (!p.loOpen && std::isfinite(lo) && y < lo) y = lo;
  if (std::isfinite(hi) && y > hi) y = hi;
  *held = y != x;
  return y;
}

// Every trial point an optimizer hands over is evaluated within each entry's domain, and the
// point itself is moved there, so that no optimizer walks on beyond a bound where every value
// gives the same chi-square (an f/f0 of -inf kept as the best point of a tie): an entry beyond
// the closed end of its domain takes that end; one that stays infinite or nan takes the value
// the model held before.
void UnpackOnce(float* pPoints, int* nread) {
  *nread = Walk(
      [&](const Row& r, const Ctx& c, int k) {
        const float v = pPoints[k], before = r.get(c), scale = ScaleFactor(r, c);
        r.set(c, v * scale);
        bool wb = false, held = false;
        float x = WithinDomain(r, c, WithinCaps(r, c, Clamped(r, c, r.get(c), &wb)), &held);
        if (!std::isfinite(x) && std::isfinite(before)) x = before;
        r.set(c, x);
        if (wb) pPoints[k] = 0.0f;
        else if ((held || !std::isfinite(v)) && std::isfinite(x) && scale != 0) pPoints[k] = x / scale;
      },
      [](const Block& b) {
        if (b.afterUnpack) b.afterUnpack();
      });
}

float Gauss(float s) { return gausdev(s); }

void RandomizeEntry(const Row& r, const Ctx& c, int line, int npoints, float** pp) {
  const float p1 = pp[1][line];
  const pv::RandomRule& q = r.rnd;
  // An entry with a scale of its own that starts at or near 0 on that scale (within one scale
  // of it) is spread on that scale: a relative spread would leave it where it is (a baseline
  // of 0 against heats of kcal/mol). Farther out its rule's relative spread applies.
  const float own = r.ownscale ? r.ownscale(c) : 0.0f;
  const bool unbounded = q.kind == Rnd::Zero || (q.kind == Rnd::Lim && !q.lo && !q.up);
  if (unbounded && own > 0.0f && std::isfinite(own) && std::fabs(p1) < own) {
    for (int i = 2; i <= npoints; i++) pp[i][line] = p1 + Gauss(own);
    return;
  }
  switch (q.kind) {
    case Rnd::Lim:
      RandomizeLine(pp, line, npoints, q.a + q.aIni * INIRAND, q.r * INIRAND, q.lo, q.lov, q.up, q.upv);
      return;
    case Rnd::LimMen:
      RandomizeLine(pp, line, npoints, q.aIni * INIRAND, q.r * INIRAND, true, c.e->MINMENISCUS, true,
                    c.e->MAXMENISCUS);
      return;
    case Rnd::LimBot:
      RandomizeLine(pp, line, npoints, q.aIni * INIRAND, q.r * INIRAND, true, c.e->MINBOTTOM, true,
                    c.e->MAXBOTTOM);
      return;
    case Rnd::Zero:
      RandomizeZeroLine(pp, line, npoints, q.a);
      return;
    default:
      break;
  }
  for (int i = 2; i <= npoints; i++) {
    float x;
    switch (q.kind) {
      case Rnd::Dkc:
        x = p1 == 0 ? 0.01f + Gauss(0.1f) : p1 + Gauss(INIRAND * p1);
        if (x <= 0) x = 0.01f;
        break;
      case Rnd::Conc:
        x = p1 < concdetectionlimit ? Gauss(10 * concdetectionlimit) : p1 + Gauss(INIRAND * p1);
        if (x < 0) x = 0;
        break;
      case Rnd::Ext:
        x = p1 + Gauss(INIRAND * p1);
        if (x < 0) x = 0;
        break;
      case Rnd::Men:
        x = p1 + Gauss(0.1f * INIRAND * p1);
        if (x > c.e->FitLeftLim) x = c.e->FitLeftLim;
        if (x > c.e->MAXMENISCUS) x = c.e->MAXMENISCUS;
        if (x < c.e->MINMENISCUS) x = c.e->MINMENISCUS;
        break;
      case Rnd::Bot:
        x = p1 + Gauss(0.1f * INIRAND * p1);
        if (x < c.e->FitRightLim) x = c.e->FitRightLim;
        if (x > c.e->MAXBOTTOM) x = c.e->MAXBOTTOM;
        if (x < c.e->MINBOTTOM) x = c.e->MINBOTTOM;
        break;
      default:
        x = p1;
        break;
    }
    pp[i][line] = x;
  }
}

}  // namespace

int SimValuesToOptiPars(int maxdim, float* pPoints) {
  return Walk([&](const Row& r, const Ctx& c, int k) {
    if (!pPoints || k > maxdim) return;
    float x = r.get(c);
    if (r.clamp == Clamp::FloorZeroWB && std::strcmp(r.key, "D3") == 0 && !(x >= 0)) {
      x = 0.0f;
      r.set(c, x);
    }
    // A value the clamp maps elsewhere (an s typed negative that the model reads as its absolute
    // value) starts the fit where the model is: outside the row's range it would hold the
    // optimizer at the bound while the model holds the mirrored value.
    bool wb = false;
    const float clamped = Clamped(r, c, x, &wb);
    if (std::isfinite(x) && clamped != x && (r.clamp == Clamp::Abs || r.clamp == Clamp::AbsComplex ||
                                             r.clamp == Clamp::AbsMass || r.clamp == Clamp::AbsS ||
                                             r.clamp == Clamp::AbsDkc))
      x = clamped;
    pPoints[k] = x / ScaleFactor(r, c);
  });
}

void OptiParsToSimValues(float* pPoints) {
  if (!pPoints) return;
  int n = 0;
  UnpackOnce(pPoints, &n);
  if (!bFitWithConstraints || bConstrainingRightNow || n == 0) return;
  float* bounded = vector(1, n);
  ApplyConstraintsToPars(pPoints, bounded, n);
  bool differs = false;
  for (int k = 1; k <= n && !differs; k++) differs = pPoints[k] != bounded[k];
  if (differs) {
    bConstrainingRightNow = true;
    int m = 0;
    UnpackOnce(bounded, &m);
    bConstrainingRightNow = false;
  }
  free_vector(bounded, 1, n);
}

struct HeldParameterValues::Entries {
  struct Entry {
    const Row* row;
    Ctx ctx;
    float value;
  };
  std::vector<Entry> list;
};

HeldParameterValues::HeldParameterValues() : entries_(new Entries) {
  Walk([&](const Row& r, const Ctx& c, int) { entries_->list.push_back({&r, c, r.get(c)}); });
}

HeldParameterValues::~HeldParameterValues() { delete entries_; }

void HeldParameterValues::PutBack() const {
  for (const Entries::Entry& e : entries_->list) {
    const float now = e.row->get(e.ctx);
    if (now == e.value || (std::isnan(now) && std::isnan(e.value))) continue;
    e.row->set(e.ctx, e.value);
  }
}

int HeldParameterValues::size() const { return static_cast<int>(entries_->list.size()); }

void OptiParsToMCStore(float* pPoints) {
  if (!pPoints || !pExternParameterStore || !ppParameterNames) return;
  const int size = ParameterStoreSize();
  const int n = Walk([&](const Row& r, const Ctx& c, int k) {
    if (k > size) return;
    float x = pPoints[k];
    if (r.clamp == Clamp::Meniscus) x = LimitMeniscus(x, c.e);
    if (r.clamp == Clamp::Bottom) x = LimitBottom(x, c.e);
    if (r.scale != Scale::None) x *= ScaleFactor(r, c);
    x = WithinCaps(r, c, x);
    pExternParameterStore[k] = x;
    r.label(c, tmpparametername);
    std::snprintf(ppParameterNames[k], PARNAMEMAX, "%s", tmpparametername);
  });
  // The integrals of the hybrid distribution follow the vector's entries in the store (never in
  // the vector itself): signal and weight-average s per range and active experiment.
  if (!bMixContiDisc || !bMonteCarloMixContiDiscMCIntegration || n >= size) return;
  std::vector<std::string> labels;
  std::vector<float> values(1 + 2 * MonteCarloMCDIntegrationnranges * (iMaxExp > 0 ? iMaxExp : 0));
  MonteCarloIntegrationEntries(values.data(), &labels);
  for (size_t i = 0; i < labels.size() && n + 1 + static_cast<int>(i) <= size; ++i) {
    pExternParameterStore[n + 1 + i] = values[1 + i];
    std::snprintf(ppParameterNames[n + 1 + i], PARNAMEMAX, "%s", labels[i].c_str());
  }
}

std::string DescribeOptiPars(const float* pPoints) {
  std::string text;
  if (!pPoints) return text;
  char label[100], entry[160];
  Walk([&](const Row& r, const Ctx& c, int k) {
    float x = pPoints[k];
    if (r.clamp == Clamp::Meniscus) x = LimitMeniscus(x, c.e);
    if (r.clamp == Clamp::Bottom) x = LimitBottom(x, c.e);
    if (r.scale != Scale::None) x *= ScaleFactor(r, c);
    x = WithinCaps(r, c, x);
    r.label(c, label);
    std::snprintf(entry, sizeof entry, "%s%s = %g", text.empty() ? "" : ", ", label, static_cast<double>(x));
    text += entry;
  });
  return text;
}

void MakeMLDPARAMS(int nmaxdim, double* pPoints) {
  if (!pPoints || !MLDPARAMS) return;
  Walk([&](const Row& r, const Ctx& c, int k) {
    if (k > nmaxdim) return;
    double step = MLPerturbedValue(pPoints[k], r.dfactor);
    // An entry on the limit a run takes (an s of 1e5 S) is stepped inwards: beyond it the model
    // holds the limit, and the entry would seem to have no effect.
    const float stored = pMLUnits ? MLStoredValue(step, k) : static_cast<float>(step);
    if (WithinCaps(r, c, stored) != stored) step = 2.0 * pPoints[k] - step;
    MLDPARAMS[k] = step;
  });
}

void RandomizePoints(int maxdim, float** ppPoints) {
  if (!ppPoints || maxdim < 2) return;
  Walk([&](const Row& r, const Ctx& c, int k) { RandomizeEntry(r, c, k, maxdim, ppPoints); });
}

void RandomizeLine(float** ppPoints, int line, int maxdim, float limamp, float ampfact, bool buselowlim,
                   float lowlim, bool buseuplim, float uplim) {
  if (!ppPoints || line < 1) return;
  const float p1 = ppPoints[1][line];
  for (int i = 2; i <= maxdim; i++) {
    float x;
    if (buselowlim && !(p1 > lowlim))
      x = lowlim + Gauss(limamp);
    else if (buseuplim && p1 >= uplim)
      x = uplim + Gauss(limamp);
    else if (p1 == 0.0f)
      x = Gauss(limamp);  // a relative spread would leave a floated 0 at 0
    else
      x = p1 * (1.0f + Gauss(ampfact));
    if (buselowlim && x < lowlim) x = lowlim;
    if (buseuplim && x > uplim) x = uplim;
    ppPoints[i][line] = x;
  }
}

void RandomizeZeroLine(float** ppPoints, int line, int maxdim, float amp) {
  if (!ppPoints || line < 1) return;
  const float p1 = ppPoints[1][line];
  for (int i = 2; i <= maxdim; i++)
    ppPoints[i][line] = p1 == 0.0f ? Gauss(amp) : p1 + Gauss(INIRAND * p1);
}



std::vector<std::string> ParameterLabels() {
  std::vector<std::string> out;
  char buf[100];
  Walk([&](const Row& r, const Ctx& c, int) {
    r.label(c, buf);
    out.emplace_back(buf);
  });
  return out;
}

std::vector<int> EntriesPerExperiment() {
  std::vector<int> out(static_cast<std::size_t>(iMaxExp > 0 ? iMaxExp + 1 : 1), 0);
  Walk([&](const Row&, const Ctx& c, int) {
    const std::size_t slot = c.e && c.xp >= 1 && c.xp < static_cast<int>(out.size()) ? c.xp : 0;
    ++out[slot];
  });
  return out;
}

namespace {

ParameterRange RangeOfRow(const Row& r, const Ctx& c) {
  const float inf = std::numeric_limits<float>::infinity();
  switch (r.clamp) {
    case Clamp::Meniscus: {
      float hi = std::min(c.e->FitLeftLim, c.e->MAXMENISCUS), lo = c.e->MINMENISCUS;
      return lo < hi ? ParameterRange{lo, hi} : ParameterRange{-inf, inf};
    }
    case Clamp::Bottom: {
      float lo = std::max(c.e->FitRightLim, c.e->MINBOTTOM), hi = c.e->MAXBOTTOM;
      return lo < hi ? ParameterRange{lo, hi} : ParameterRange{-inf, inf};
    }
    case Clamp::LogK:
      return {static_cast<float>(kMinLogConstant), KALIMIT};
    case Clamp::Coop:
      return {static_cast<float>(kMinLogConstant), COOPLIMIT};
    case Clamp::PKa:
      return bHetABCGlobalITCTempPHBuffer ? ParameterRange{1.0f, KALIMIT} : ParameterRange{-inf, inf};
    case Clamp::DeltaPKa:
      return {-10.0f, 10.0f};
    case Clamp::Fraction:
      return {0.0f, 1.0f};
    case Clamp::LocalIncomp:
      return {0.0f, c.e->ITCLocalMaxIncomp};
    case Clamp::FloorZero:
    case Clamp::FloorZeroWB:
    case Clamp::SpeciesFraction:
    case Clamp::ConcCorr:
    case Clamp::Abs:
    case Clamp::AbsComplex:
    case Clamp::AbsMass:
    case Clamp::AbsS:
    case Clamp::AbsDkc:
      return {0.0f, inf};
    case Clamp::None:
      break;
  }
  return {-inf, inf};
}

}  // namespace

std::vector<ParameterRange> ParameterRanges() {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<ParameterRange> out(1, ParameterRange{-inf, inf});
  Walk([&](const Row& r, const Ctx& c, int) {
    // The range the clamp keeps the value in, within the quantity's physical domain.
    ParameterRange range = RangeOfRow(r, c);
    const PhysRange phys = PhysDomainRange(DomainOf(r, c));
    range.loCap = phys.loCap && static_cast<float>(phys.lo) >= range.lo;
    range.hiCap = phys.hiCap && static_cast<float>(phys.hi) <= range.hi;
    range.lo = std::max(range.lo, static_cast<float>(phys.lo));
    range.hi = std::min(range.hi, static_cast<float>(phys.hi));
    // Where a loading, concentration or fraction ends on 0 (or a fraction on 1), the answer can
    // lie there: the species is absent, the protein fully active. Entries of a signed quantity
    // that a clamp keeps at 0 or more count alike.
    // At the limit a run takes (an s of 1e5 S, a molar mass of 1e12 g/mol) the fit ends where
    // the data drove it, and says so.
    const bool fraction = r.domain == PhysDomain::Fraction || (r.domain == PhysDomain::Signed && r.clamp == Clamp::Fraction);
    const bool floored =
        r.domain == PhysDomain::NonNegative ||
        (r.domain == PhysDomain::Signed && (r.clamp == Clamp::LocalIncomp || r.clamp == Clamp::FloorZero ||
                                            r.clamp == Clamp::FloorZeroWB || r.clamp == Clamp::SpeciesFraction));
    range.answerAtLo = ((fraction || floored) && range.lo == 0.0f) || range.loCap;
    range.answerAtHi = (fraction && range.hi == 1.0f) || range.hiCap;
    range.decades = r.clamp == Clamp::LogK || r.clamp == Clamp::Coop || r.clamp == Clamp::PKa ||
                    r.clamp == Clamp::DeltaPKa;
    if (r.span) range.span = std::max(0.0f, r.span(c));
    out.push_back(range);
  });
  return out;
}
