// Dialog templates of the multi-signal parameter dialog: 786, 787 and 788 for one, two and
// three signals. Each holds every control; those of absent signals, spectra and chromophores
// are hidden in the smaller ones, so their fields pass through unchanged.
#pragma once

#include "platform/ui/dialog.h"
#include "resources/mcdtemplates.h"  // the segment controls share the hybrid dialog's ids
#include "resources/tablelayout.h"

// The template for 1, 2 or 3 signals (anything else: 788).
const plat::DialogTemplate& MultiWLDialogTemplate(int nsignals);

// The tables that the fluorescence dialog shares with these: tables 0 to 2 the segments (their
// spectra or signals in rows), 3 the regularisation, 4 the total-concentration prior, 5 the
// discrete species (M and s with their fit boxes, then one column per signal).
struct MWLTableTexts {
  int nsignals;                   // 1..3: the columns and rows shown
  int species;                    // rows of discrete species
  const char* segmentColumn[3];   // headings of the segment tables' columns
  const char* total[3];           // names of the total concentrations
  const char* speciesColumn[3];   // headings of the species table's signal columns
};
void PlaceMWLSharedTables(TableLayout& l, const MWLTableTexts& texts);

// Control ids, segment s = 0..2, species k = 0..7, signal or chromophore w = 0..2.
constexpr int kMWLSpectrumId[3][3] = {{811, 812, 813}, {814, 815, 816}, {846, 847, 848}};
constexpr int kMWLContExtId[3][3][3] = {
    {{770, 771, 772}, {773, 774, 775}, {789, 790, 791}},
    {{792, 793, 794}, {795, 796, 797}, {798, 799, 800}},
    {{837, 838, 839}, {840, 841, 842}, {843, 844, 845}}};
constexpr int kMWLTikhId = 613, kMWLPvalId = 614, kMWLNormalizeId = 615;
constexpr int MWLMassId(int k) { return 616 + k; }
constexpr int MWLExistId(int k) { return 626 + k; }
constexpr int MWLSId(int k) { return 636 + k; }
constexpr int MWLFitMId(int k) { return 646 + k; }
constexpr int MWLFitSId(int k) { return 656 + k; }
constexpr int kMWLSminTotalId = 625, kMWLTotalConcId = 634, kMWLToleranceId = 644, kMWLSmaxTotalId = 645;
constexpr int kMWLAutoChisqId = 654, kMWLAutoToleranceId = 664;
constexpr int kMWLLinkMId = kMCDLinkMId, kMWLLinkSId = kMCDLinkSId;
inline constexpr const int (&kMWLLinkMNumId)[3] = kMCDLinkMNumId;
inline constexpr const int (&kMWLLinkSNumId)[3] = kMCDLinkSNumId;
constexpr int MWLDiscExtId(int k, int w) { return 740 + 3 * k + w; }
constexpr int kMWLTotalId[3] = {764, 765, 766};
constexpr int kMWLContMultiplesId = 776, kMWLDiscMultiplesId = 853, kMWLExcept1Id = 854, kMWLRelativeId = 855;
constexpr int MWLChromoId(int c, int w) { return 777 + 3 * c + w; }
constexpr int MWLFitChromoId(int c, int w) { return 820 + 3 * c + w; }
constexpr int MWLPriorId(int s, int i) { return 118 + 3 * s + i; }
