// A multi-signal set: experiments of one sample recorded at several signals or wavelengths and
// decomposed together; its results are the component distributions of the hybrid model.
#pragma once

class CExperiment;

constexpr int NMAXWL = 3;  // signals of a set at most

class CmwlXSet {
 public:
  // Every array empty and every count 0; the signal slots made and empty.
  CmwlXSet();
  // Releases the arrays with their recorded sizes, then the signal slots.
  ~CmwlXSet();
  CmwlXSet(const CmwlXSet&) = delete;
  CmwlXSet& operator=(const CmwlXSet&) = delete;

  int setnb = 0;                  // the set's slot in ppmwlXSets
  CExperiment** ppmwlX = nullptr;  // experiment of signal w, [1..NMAXWL]; not owned
  // Amplitudes of the active discrete species [1..MultiWLndiscalloc], and of each continuous
  // segment per spectral component w: [1..NMAXWL][1..MultiWLncontKalloc].
  float* MultiWLDiscConcs = nullptr;
  float** MultiWLCont1Concs = nullptr;
  float** MultiWLCont2Concs = nullptr;
  float** MultiWLCont3Concs = nullptr;
  int MultiWLndiscalloc = 0, MultiWLncont1alloc = 0, MultiWLncont2alloc = 0, MultiWLncont3alloc = 0;
};
