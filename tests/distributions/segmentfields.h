// Segment 1, discrete species 1 and the mass link as the hybrid, multi-signal and fluorescence
// dialogs show them: the globals set to values whose formats differ, and the texts expected.
#pragma once

#include <gtest/gtest.h>

#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"

// Sets the values (segment 1 of 5 points, species 1, mass link base 2); puts the old ones back
// and rebuilds the lists when it goes.
class SegmentOneScope {
 public:
  SegmentOneScope()
      : smin_(MCDsmin1), smax_(MCDsmax1), ff0_(MCDff01), lin_(MCDlinlog1), fit_(MCDfitff01),
        base_(nMCDlinkMBase) {
    nMCDspecies1 = 5, MCDsmin1 = 1.5f, MCDsmax1 = 9.25f, MCDlinlog1 = false, MCDff01 = 1.25f;
    MCDfitff01 = true;
    nMCDlinkMBase = 2;
    MCDglobM[1] = 50000, MCDglobS[1] = 4.5f, MCDSpecExistArray[1] = 1;
  }
  ~SegmentOneScope() {
    MCDSpecExistArray[1] = 0;
    MCDglobM[1] = MCDglobS[1] = 0;
    MCDsmin1 = smin_, MCDsmax1 = smax_, MCDff01 = ff0_, MCDlinlog1 = lin_, MCDfitff01 = fit_;
    nMCDlinkMBase = base_;
    MakeGlobalMCDLists();
  }
  SegmentOneScope(const SegmentOneScope&) = delete;
  SegmentOneScope& operator=(const SegmentOneScope&) = delete;

 private:
  float smin_, smax_, ff0_;
  bool lin_, fit_;
  int base_;
};

// The transfer buffer `t` (any of the dialogs' records) as filled from SegmentOneScope's values.
template <class Record>
void ExpectSegmentOneShown(const Record& t) {
  EXPECT_STREQ(t.seg[0].nSpeciesEdit, "5 ");
  EXPECT_STREQ(t.seg[0].sminEdit, "1.500 ");
  EXPECT_STREQ(t.seg[0].smaxEdit, "9.250 ");
  EXPECT_EQ(t.seg[0].linlog, 0u);
  EXPECT_EQ(t.seg[0].linlogb, 1u);
  EXPECT_STREQ(t.seg[0].ff0Edit, "1.250 ");
  EXPECT_EQ(t.seg[0].fitff0, 1u);
  EXPECT_EQ(t.seg[0].withcont, 1u);
  EXPECT_STREQ(t.M[0], "50000.0000 ");
  EXPECT_STREQ(t.S[0], "4.500000 ");
  EXPECT_EQ(t.exist[0], 1u);
  EXPECT_STREQ(t.mlinkbase, "2");
}
