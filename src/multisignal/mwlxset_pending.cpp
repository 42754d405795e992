// Placeholders until the multi-signal analysis is built: construction and release of a set.
#include "multisignal/mwlxset.h"

#include "kit/nrutil.h"

CmwlXSet::CmwlXSet() : ppmwlX(new CExperiment*[NMAXWL + 1]()) {}

CmwlXSet::~CmwlXSet() {
  if (MultiWLDiscConcs) free_vector(MultiWLDiscConcs, 1, MultiWLndiscalloc);
  const int n[3] = {MultiWLncont1alloc, MultiWLncont2alloc, MultiWLncont3alloc};
  float** rows[3] = {MultiWLCont1Concs, MultiWLCont2Concs, MultiWLCont3Concs};
  for (int k = 0; k < 3; ++k)
    if (rows[k]) free_matrix(rows[k], 1, NMAXWL, 1, n[k]);
  delete[] ppmwlX;
}
