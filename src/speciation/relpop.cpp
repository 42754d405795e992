// The piggy-back globals of the species population commands.
#include "speciation/relpop.h"

#include <vector>

bool bPiggyBackForNamesAndPercentOnly = false;
int iExternalRelPopInputnmax = 0;
float* pExternalRelPopInputpAiconc = nullptr;
float* pExternalRelPopInputpBiconc = nullptr;
float* pExternalRelPopInputpCiconc = nullptr;

float** ppExternRelPopspeciespercentconcmat = nullptr;
std::unique_ptr<float[]> hMemExtRelPopSpecs;
char** ExternRelPopspeciesnamemat = nullptr;
int iExternRelPopnspec = 0, iExternRelPopnvals = 0;
int iExternRelPopnamemaxlength = 100;

namespace {
std::vector<float*> rowTable;  // the table ppExternRelPopspeciespercentconcmat points into
}

void FreeExtRelPopSpecs() {
  hMemExtRelPopSpecs.reset();
  rowTable.clear();
  rowTable.shrink_to_fit();
  ppExternRelPopspeciespercentconcmat = nullptr;
}

// Allocates a zeroed block for nspec rows of nvals points and points the row table into it.
void AllocateExtRelPopSpecs(int nspec, int nvals) {
  FreeExtRelPopSpecs();
  if (nspec <= 0 || nvals <= 0) return;
  const std::size_t stride = static_cast<std::size_t>(nvals) + 1;
  hMemExtRelPopSpecs = std::make_unique<float[]>((static_cast<std::size_t>(nspec) + 1) * stride);
  rowTable.assign(static_cast<std::size_t>(nspec) + 1, nullptr);
  for (int s = 1; s <= nspec; ++s) rowTable[s] = hMemExtRelPopSpecs.get() + (s - 1) * stride;
  ppExternRelPopspeciespercentconcmat = rowTable.data();
}
