// Closed-form effective particle theory of the two-component hetero-association models with
// rapid reactions: the slow (undisturbed) and fast (reaction) boundary of sedimentation
// velocity, their velocities and their amounts of A and B, the phase (which component is in
// excess) and the critical B total at which the phase changes for a given A total.
//
// Naming: A is the slower component (vA <= vB), B the faster. Concentrations in M, velocities
// in S, constants linear (K per binding step; the trimer and two-site models take sequential
// constants K2seq, K3seq, and the overall constants are their products).
//
// Every form returns false on invalid input (message through ErrorMessage) or when a required
// output is null. When a total is 0 the outputs are defined: the phase flags are false, the
// critical total is 0, the free concentrations equal the totals and the complexes are 0.
//
// Thread safety: the critical-total searches keep their problem in thread-local state and the
// mass-action solvers they call keep theirs per thread, so valid requests may run on several
// threads at once. The messages on invalid input are message boxes: user-interface thread.
#pragma once

// ---- family forms, A + B <-> AB ----
bool EPT_ABC(double vA, double vB, double vAB, double K, double Atot, double Btot, double* afree,
             double* bfree, double* abcomplex, double* Btot_critphasetrans_atAtot,
             bool* bPhaseAPrimary, bool* bPhaseBPrimary, double* vslow, double* vfast,
             double* aslow, double* afast, double* bslow, double* bfast);
// A + B + B <-> AB + B <-> ABB
bool EPT_ABBC(double vA, double vB, double vAB, double vABB, double K, double K2seq, double Atot,
              double Btot, double* afree, double* bfree, double* abcomplex, double* abbcomplex,
              double* Btot_critphasetrans_atAtot, bool* bPhaseAPrimary, bool* bPhaseBPrimary,
              double* vslow, double* vfast, double* aslow, double* afast, double* bslow,
              double* bfast);
// A + A + B <-> AB + A <-> AAB
bool EPT_AABC(double vA, double vB, double vAB, double vAAB, double K, double K2seq, double Atot,
              double Btot, double* afree, double* bfree, double* abcomplex, double* aabcomplex,
              double* Btot_critphasetrans_atAtot, bool* bPhaseAPrimary, bool* bPhaseBPrimary,
              double* vslow, double* vfast, double* aslow, double* afast, double* bslow,
              double* bfast);
// A with three sites for B: AB, ABB, ABBB
bool EPT_ABBBC(double vA, double vB, double vAB, double vABB, double vABBB, double K,
               double K2seq, double K3seq, double Atot, double Btot, double* afree, double* bfree,
               double* abcomplex, double* abbcomplex, double* abbbcomplex,
               double* Btot_critphasetrans_atAtot, bool* bPhaseAPrimary, bool* bPhaseBPrimary,
               double* vslow, double* vfast, double* aslow, double* afast, double* bslow,
               double* bfast);
// B with three sites for A: AB, AAB, AAAB
bool EPT_AAABC(double vA, double vB, double vAB, double vAAB, double vAAAB, double K,
               double K2seq, double K3seq, double Atot, double Btot, double* afree, double* bfree,
               double* abcomplex, double* aabcomplex, double* aaabcomplex,
               double* Btot_critphasetrans_atAtot, bool* bPhaseAPrimary, bool* bPhaseBPrimary,
               double* vslow, double* vfast, double* aslow, double* afast, double* bslow,
               double* bfast);

// ---- vector forms: arrays 1..ntot; totals are decimal logarithms when blogconcs is set, and the
// critical totals are then written as decimal logarithms too. Free, complex, critical-total and
// flag arrays are optional (null), the six boundary arrays required. ----
bool EPT_ABC_vec(int ntot, bool blogconcs, double vA, double vB, double vAB, double K,
                 float* pAtot, float* pBtot, float* pafree, float* pbfree, float* pabcomplex,
                 float* pBtot_critphasetrans_atAtot, bool* pbPhaseAPrimary,
                 bool* pbPhaseBPrimary, float* pvslow, float* pvfast, float* paslow,
                 float* pafast, float* pbslow, float* pbfast);
bool EPT_ABBC_vec(int ntot, bool blogconcs, double vA, double vB, double vAB, double vABB,
                  double K, double K2seq, float* pAtot, float* pBtot, float* pafree,
                  float* pbfree, float* pabcomplex, float* pabbcomplex,
                  float* pBtot_critphasetrans_atAtot, bool* pbPhaseAPrimary,
                  bool* pbPhaseBPrimary, float* pvslow, float* pvfast, float* paslow,
                  float* pafast, float* pbslow, float* pbfast);
bool EPT_AABC_vec(int ntot, bool blogconcs, double vA, double vB, double vAB, double vAAB,
                  double K, double K2seq, float* pAtot, float* pBtot, float* pafree,
                  float* pbfree, float* pabcomplex, float* paabcomplex,
                  float* pBtot_critphasetrans_atAtot, bool* pbPhaseAPrimary,
                  bool* pbPhaseBPrimary, float* pvslow, float* pvfast, float* paslow,
                  float* pafast, float* pbslow, float* pbfast);
bool EPT_ABBBC_vec(int ntot, bool blogconcs, double vA, double vB, double vAB, double vABB,
                   double vABBB, double K, double K2seq, double K3seq, float* pAtot,
                   float* pBtot, float* pafree, float* pbfree, float* pabcomplex,
                   float* pabbcomplex, float* pabbbcomplex, float* pBtot_critphasetrans_atAtot,
                   bool* pbPhaseAPrimary, bool* pbPhaseBPrimary, float* pvslow, float* pvfast,
                   float* paslow, float* pafast, float* pbslow, float* pbfast);
bool EPT_AAABC_vec(int ntot, bool blogconcs, double vA, double vB, double vAB, double vAAB,
                   double vAAAB, double K, double K2seq, double K3seq, float* pAtot,
                   float* pBtot, float* pafree, float* pbfree, float* pabcomplex,
                   float* paabcomplex, float* paaabcomplex, float* pBtot_critphasetrans_atAtot,
                   bool* pbPhaseAPrimary, bool* pbPhaseBPrimary, float* pvslow, float* pvfast,
                   float* paslow, float* pafast, float* pbslow, float* pbfast);

// ---- transition-line forms: the critical B total for each A total of pAtot[1..ntot] ----
bool EPT_ABC_transline(int ntot, double vA, double vB, double vAB, double K, float* pAtot,
                       float* pBtot_critphasetrans_atAtot, bool blogconcs);
bool EPT_ABBC_transline(int ntot, double vA, double vB, double vAB, double vABB, double K,
                        double K2seq, float* pAtot, float* pBtot_critphasetrans_atAtot,
                        bool blogconcs);
bool EPT_AABC_transline(int ntot, double vA, double vB, double vAB, double vAAB, double K,
                        double K2seq, float* pAtot, float* pBtot_critphasetrans_atAtot,
                        bool blogconcs);
bool EPT_ABBBC_transline(int ntot, double vA, double vB, double vAB, double vABB, double vABBB,
                         double K, double K2seq, double K3seq, float* pAtot,
                         float* pBtot_critphasetrans_atAtot, bool blogconcs);
bool EPT_AAABC_transline(int ntot, double vA, double vB, double vAB, double vAAB, double vAAAB,
                         double K, double K2seq, double K3seq, float* pAtot,
                         float* pBtot_critphasetrans_atAtot, bool blogconcs);

// ---- wrappers that order A and B by velocity. *bSwitchAB (optional) receives vB < vA; when
// switched, every A/B argument and output is exchanged before and after the family call, and
// the critical total is that of the caller's A at the caller's B total. ----
bool EPT_ABC(bool* bSwitchAB, double vA, double vB, double vAB, double K, double Atot,
             double Btot, double* afree, double* bfree, double* abcomplex,
             double* Btot_critphasetrans_atAtot, bool* bPhaseAPrimary, bool* bPhaseBPrimary,
             double* vslow, double* vfast, double* aslow, double* afast, double* bslow,
             double* bfast);
bool EPT_ABC2Site(bool* bSwitchAB, double vA, double vB, double vAB, double vABB, double K,
                  double K2seq, double Atot, double Btot, double* afree, double* bfree,
                  double* abcomplex, double* abbcomplex, double* Btot_critphasetrans_atAtot,
                  bool* bPhaseAPrimary, bool* bPhaseBPrimary, double* vslow, double* vfast,
                  double* aslow, double* afast, double* bslow, double* bfast);
bool EPT_ABTrimer(bool* bSwitchAB, double vA, double vB, double vAB, double vABB, double vABBB,
                  double K, double K2seq, double K3seq, double Atot, double Btot, double* afree,
                  double* bfree, double* abcomplex, double* abbcomplex, double* abbbcomplex,
                  double* Btot_critphasetrans_atAtot, bool* bPhaseAPrimary,
                  bool* bPhaseBPrimary, double* vslow, double* vfast, double* aslow,
                  double* afast, double* bslow, double* bfast);

bool EPT_ABC_vec(bool* bSwitchAB, int ntot, bool blogconcs, double vA, double vB, double vAB,
                 double K, float* pAtot, float* pBtot, float* pafree, float* pbfree,
                 float* pabcomplex, float* pBtot_critphasetrans_atAtot, bool* pbPhaseAPrimary,
                 bool* pbPhaseBPrimary, float* pvslow, float* pvfast, float* paslow,
                 float* pafast, float* pbslow, float* pbfast);
bool EPT_ABC2Site_vec(bool* bSwitchAB, int ntot, bool blogconcs, double vA, double vB,
                      double vAB, double vABB, double K, double K2seq, float* pAtot,
                      float* pBtot, float* pafree, float* pbfree, float* pabcomplex,
                      float* pabbcomplex, float* pBtot_critphasetrans_atAtot,
                      bool* pbPhaseAPrimary, bool* pbPhaseBPrimary, float* pvslow,
                      float* pvfast, float* paslow, float* pafast, float* pbslow,
                      float* pbfast);
bool EPT_ABTrimer_vec(bool* bSwitchAB, int ntot, bool blogconcs, double vA, double vB,
                      double vAB, double vABB, double vABBB, double K, double K2seq,
                      double K3seq, float* pAtot, float* pBtot, float* pafree, float* pbfree,
                      float* pabcomplex, float* pabbcomplex, float* pabbbcomplex,
                      float* pBtot_critphasetrans_atAtot, bool* pbPhaseAPrimary,
                      bool* pbPhaseBPrimary, float* pvslow, float* pvfast, float* paslow,
                      float* pafast, float* pbslow, float* pbfast);

bool EPT_ABC_transline(bool* bSwitchAB, int ntot, double vA, double vB, double vAB, double K,
                       float* pAtot, float* pBtot_critphasetrans_atAtot, bool blogconcs);
bool EPT_ABC2Site_transline(bool* bSwitchAB, int ntot, double vA, double vB, double vAB,
                            double vABB, double K, double K2seq, float* pAtot,
                            float* pBtot_critphasetrans_atAtot, bool blogconcs);
bool EPT_ABTrimer_transline(bool* bSwitchAB, int ntot, double vA, double vB, double vAB,
                            double vABB, double vABBB, double K, double K2seq, double K3seq,
                            float* pAtot, float* pBtot_critphasetrans_atAtot, bool blogconcs);

// ---- apparent molar mass (g/mol) of the reaction boundary of A + B <-> AB ----
// s in S, M in g/mol, totals in M. Returns -1 when the calculation fails.
double MassReact_ABC(double sa, double ma, double sb, double mb, double sAB, double atot,
                     double btot, double K);
bool MassReact_ABC_vec(int ntot, bool blogconcs, float* pMreact, double vA, double MA, double vB,
                       double MB, double vAB, float* pAtot, float* pBtot, double K);
