// The declarative row table of the parameter vector, read by every walker.
#pragma once

#include "kit/physdomain.h"

class CExperiment;

namespace pv {

// Where the walk stands: the experiment slot (0 outside experiment loops) and the inner index
// (scan file, component, species or spectral change; 0 where none).
struct Ctx {
  int xp = 0;
  CExperiment* e = nullptr;
  int j = 0;
};

// What unpacking does to the value after storing it.
enum class Clamp {
  None,
  Meniscus,     // ≤ FitLeftLim, ≤ MAXMENISCUS, ≥ MINMENISCUS
  Bottom,       // ≥ FitRightLim, ≥ MINBOTTOM, ≤ MAXBOTTOM
  LogK,         // −20 … KALIMIT
  Coop,         // −20 … COOPLIMIT
  PKa,          // 1 … KALIMIT, only in the pH-buffer model
  DeltaPKa,     // −10 … 10
  Fraction,     // 0 … 1
  LocalIncomp,  // 0 … the experiment's ITCLocalMaxIncomp
  FloorZero,    // below 0 → 0
  FloorZeroWB,  // below 0 → 0, also in the vector
  ConcCorr,     // 0 or below → 0.001
  Abs,
  AbsComplex,   // absolute value, then the reaction-boundary complex rule
  AbsMass,      // absolute value, 0 → 1.0
  AbsS,         // absolute value, 0 → 0.0001
  AbsDkc,       // absolute value, 0 → 0.01
  SpeciesFraction  // below 0 → 0 with write-back; the fraction rule follows the group
};

// Scaling of local loading concentrations (packing divides, unpacking multiplies).
enum class Scale { None, S1, S2, S3, S1orS3 };  // S1orS3: S3 per scan file, else S1

// Random start rules.
enum class Rnd { Lim, LimMen, LimBot, Zero, Dkc, Conc, Ext, Men, Bot };

struct RandomRule {
  Rnd kind = Rnd::Lim;
  float a = 0.01f;     // amplitude …
  float aIni = 0.0f;   // … plus this multiple of INIRAND
  float r = 1.0f;      // relative spread as a multiple of INIRAND
  bool lo = false;
  float lov = 0;
  bool up = false;
  float upv = 0;
};

struct Row {
  const char* key;
  bool (*cond)(const Ctx&);
  float (*get)(const Ctx&);
  void (*set)(const Ctx&, float);
  void (*label)(const Ctx&, char* out);
  Clamp clamp = Clamp::None;
  Scale scale = Scale::None;
  int comp = 1;  // component of the scale factor
  RandomRule rnd;
  float dfactor = 10.0f;
  // Entries of this row for the current experiment (default one); the inner index runs 1..n.
  int (*count)(const Ctx&) = nullptr;
  // The entry's own scale (a baseline against the experiment's heats, a signal increment
  // against its extinction coefficients): the spread of its random start points while the
  // value lies within that scale of 0, where a relative spread would not move it. Farther
  // out, and when 0 or absent, the rule's own spread.
  float (*ownscale)(const Ctx&) = nullptr;
  // The values the quantity can physically take (Marquardt-Levenberg keeps its steps inside,
  // and a fit that ends on a bound names it). A clamp that keeps the value in a range bounds it
  // as well (a log K to KALIMIT, an absolute value to 0 or more). The random-start limits are
  // no domain: a signed quantity may start its random points from 0.
  PhysDomain domain = PhysDomain::Signed;
  // Where the entries of one row differ in quantity: the domain of entry c.j (the fluorophore
  // list holds levels 0 or more and a signed laser drift).
  PhysDomain (*domainOf)(const Ctx&) = nullptr;
  // The extent of the values the quantity can take in this analysis, where neither its domain
  // nor its own value gives it (a baseline across the span of the experiment's signal, a
  // virial coefficient across its physical range); 0 or absent: none.
  float (*span)(const Ctx&) = nullptr;
};

enum class Loop { Global, Experiments, Index };

struct Block {
  const char* name;
  char branch;  // 0: always; 'D', 'E' or 'F' (groups F, G, H)
  bool (*cond)();
  Loop loop;
  bool (*takes)(const Ctx&);  // Experiments: whether the experiment takes part
  int (*range)();             // Index: the inner index runs 1..range()
  const Row* rows;
  int nrows;
  void (*afterUnpack)() = nullptr;  // rule applied after the block's entries are written
};

const Block* Blocks(int* n);
// Local loading concentrations per scan file (no mass conservation, not velocity data).
bool ConcPerFile(const Ctx& c);
// The branch of the current state: 'D', 'E', 'F' or 0.
char CurrentBranch();

}  // namespace pv
