// The species population commands in piggy-back mode: the concentration-space explorer hands in
// its own totals and reads back the species names and protomer fractions, without prompts,
// figure or files.
//
// The output block holds (nspec + 1) · (nvals + 1) zeroed floats; row s starts (s − 1) · (nvals + 1)
// floats into it and uses elements 1..nvals; the row table is indexed 1..nspec. The block and its
// row table are owned here (hMemExtRelPopSpecs) and stay until the next piggy-back call of either
// command, or until the explorer calls FreeExtRelPopSpecs.
#pragma once

#include <memory>

// In: set by the caller around the call, with the number of points and the molar totals
// [1..iExternalRelPopInputnmax] (C may be null: all C totals 0).
extern bool bPiggyBackForNamesAndPercentOnly;
extern int iExternalRelPopInputnmax;
extern float* pExternalRelPopInputpAiconc;
extern float* pExternalRelPopInputpBiconc;
extern float* pExternalRelPopInputpCiconc;

// Out.
extern float** ppExternRelPopspeciespercentconcmat;     // rows [1..nspec], null when none
extern std::unique_ptr<float[]> hMemExtRelPopSpecs;     // the block the rows lie in
extern char** ExternRelPopspeciesnamemat;               // names [1..iExternRelPopnspec]
extern int iExternRelPopnspec, iExternRelPopnvals;
extern int iExternRelPopnamemaxlength;                  // 100

// Releases the output block and its row table and sets both to null (the names stay).
void FreeExtRelPopSpecs();
// Allocates a new zeroed block for nspec rows of nvals points (releasing the previous one) and
// sets the row table; nothing for nspec or nvals below 1.
void AllocateExtRelPopSpecs(int nspec, int nvals);
