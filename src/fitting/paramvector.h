// The parameter vector: one flat 1-based float array holding every parameter floated in the
// current state, in a fixed order of rows. Five walkers read one declarative row table, so
// entry i means the same parameter in all of them: packing, labelling, unpacking with the
// clamps, the random start points and the derivative steps.
#pragma once

#include <string>
#include <vector>

extern const int PARNAMEMAX;  // 100 characters per label
extern float* pExternParameterStore;  // [1..n]
extern char** ppParameterNames;       // [1..n], buffers of PARNAMEMAX
extern char* tmpparametername;

// Counts the entries of the current state; writes entry k into pPoints[k] for k ≤ maxdim.
int SimValuesToOptiPars(int maxdim, float* pPoints);
// Writes the vector into the model and the experiments, with every clamp.
void OptiParsToSimValues(float* pPoints);
// The value of every entry of the current state as the model holds it (no clamp, no scale),
// and where it lives. PutBack writes each entry whose value has changed since back as it was,
// whatever the state then: no clamp, no scale, no bounds pass; the others stay untouched.
// The experiments held must still exist.
class HeldParameterValues {
 public:
  HeldParameterValues();
  ~HeldParameterValues();
  HeldParameterValues(const HeldParameterValues&) = delete;
  HeldParameterValues& operator=(const HeldParameterValues&) = delete;
  void PutBack() const;
  int size() const;

 private:
  struct Entries;
  Entries* entries_;
};
// Copies the vector into the parameter store with its labels (and the store rules).
void OptiParsToMCStore(float* pPoints);
// The entries of a packed vector as the parameter store would hold them, "label = value" each,
// joined by ", " (a failed evaluation names its point so).
std::string DescribeOptiPars(const float* pPoints);
// The shifted value of every entry for its forward difference, into MLDPARAMS.
void MakeMLDPARAMS(int nmaxdim, double* pPoints);

// Allocates the parameter store for n entries (releasing an earlier one), and releases it.
void AllocateParameterStore(int n);
void FreeParameterStore();
int ParameterStoreSize();
// The labels of the entries of the current state, in vector order.
std::vector<std::string> ParameterLabels();
// How many entries of the current state belong to each experiment: [xp] those of the active
// experiment in slot xp, [0] the global ones (shared by every experiment).
std::vector<int> EntriesPerExperiment();

// The values an entry can physically take: its row's physical domain (molar masses and D
// above 0, concentrations 0 or more, fractions within 0..1, f/f0 1 or more; enthalpies, log K,
// virial coefficients and the s of a non-interacting species signed) within the range its
// clamp keeps it in (log K up to KALIMIT, meniscus and bottom within their limits) and the
// limits a run takes (s within +-1e5 S, molar masses up to 1e12 g/mol, D up to 1e4), which
// unpacking keeps every entry within.
// ±infinity where unbounded. The random-start limits play no part.
struct ParameterRange {
  float lo;
  float hi;
  // A true value can lie on the bound (a loading at 0, a fraction at 0 or 1): set only by
  // ParameterRanges, where the bound is the quantity's physical one.
  bool answerAtLo = false;
  bool answerAtHi = false;
  // The log10 of a constant (log K, a log cooperativity, a pKa): its range is the clamp's, far
  // wider than the decades the data can tell apart.
  bool decades = false;
  // The extent of the values the quantity can take in this analysis where the bounds do not
  // give it (a baseline across the span of the heats); 0: none known.
  float span = 0.0f;
  // The bound is the limit a run takes (an s within +-1e5 S, a molar mass up to 1e12 g/mol):
  // it bounds the entry but gives it no scale.
  bool loCap = false;
  bool hiCap = false;
};
// One range per entry of the current state, 1-based (entry 0 unused).
std::vector<ParameterRange> ParameterRanges();

extern const float KALIMIT;    // 12: upper limit of log association constants
extern const float COOPLIMIT;  // 10: upper limit of log cooperativities
