/*
 * Checks CVector, which either owns its storage or is a view on a caller's array, together with
 * the helpers that store one-based arrays as text files. The tests cover element access, extremes
 * over index ranges, copying and resizing, number formatting, and reading and writing files with
 * one value per line. File tests go through the fixture's Path, Write and Read, and messages
 * raised by the code under test collect in Errors(), so their number and order within a test
 * matter. Bad input is answered in different ways: a neutral value, a zero result with a message,
 * or a NumericalFailure.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "kit/nrutil.h"
#include "kit/winvecmo.h"
#include "kit_fixture.h"

using VectorTest = KitTest;

TEST_F(VectorTest, WrappingZeroesTinyAndNaNElementsInTheCallersArray) {
  float* v = vector(1, 4);
  v[1] = 1e-31f;
  v[2] = std::numeric_limits<float>::quiet_NaN();
  v[3] = -2.5f;
  v[4] = -1e-31f;
  CVector view;
  // The one-based v[1] becomes element 0 of the view. Wrapping already modifies the array:
  // elements of magnitude 1e-31 and NaN become 0, while -2.5 stays.
  view.UseNRCArray(v, 4, 1);
  EXPECT_EQ(view.VectorOwner, 0);
  EXPECT_EQ(view.lnElements, 4u);
  EXPECT_EQ(v[1], 0.0f);
  EXPECT_EQ(v[2], 0.0f);
  EXPECT_EQ(v[4], 0.0f);
  EXPECT_EQ(view.GetValue(2), -2.5f);
  EXPECT_EQ(view.GetValue(4), 0.0f);   // beyond the end
  EXPECT_EQ(view.GetValue(-1), 0.0f);
  view[0] = 7.0f;                      // a view writes into the wrapped array
  EXPECT_EQ(v[1], 7.0f);

  CVector empty;
  // A count of 0 leaves pData null even though a valid pointer was passed.
  empty.UseArray(v + 1, 0);
  EXPECT_EQ(empty.lnElements, 0u);
  EXPECT_EQ(empty.pData, nullptr);
  EXPECT_EQ(empty.VectorOwner, 0);
  // Both views are destroyed after this call, so a view that released its array would free it a
  // second time.
  free_vector(v, 1, 4);  // the views never release it
}

TEST_F(VectorTest, ExtremesOverClampedRangesAndPositiveOnlyForms) {
  float data[10] = {3, -1, 4, 1, -5, 9, 2, -6, 5, 3};
  CVector v(10, data, 1);
  EXPECT_EQ(v.GetMax(), 9.0f);
  EXPECT_EQ(v.GetMin(), -6.0f);
  // The limits are clamped to 0..9, so the whole vector is searched.
  EXPECT_EQ(v.GetMaxLimit(-5, 1000), 9.0f);
  // Both limits are inclusive: the smallest of 3, -1, 4, 1 is -1.
  EXPECT_EQ(v.GetMinLimit(0, 3), -1.0f);
  EXPECT_EQ(v.GetMaxLimit(5, 2), 0.0f);       // iup < ilow
  EXPECT_EQ(v.GetMaxLimit(12, 20), 0.0f);     // range beyond the end: refused, no read
  bool err = false;
  // Here 1 is a real element, but it is also the value returned when nothing positive is found.
  // Only the flag tells the two apart, as the call on element 4 (-5) shows.
  EXPECT_EQ(v.GetMinLimitPositive(0, 9, &err), 1.0f);
  EXPECT_FALSE(err);
  EXPECT_EQ(v.GetMaxLimitPositive(4, 4, &err), 1.0f);  // only a negative element
  EXPECT_TRUE(err);
  // Cleared by hand, so the next check does not rest on the call resetting the flag itself.
  err = false;
  EXPECT_EQ(v.GetMinLimitPositive(6, 9, &err), 2.0f);
  EXPECT_FALSE(err);
  CVector none;
  EXPECT_EQ(none.GetMax(), 0.0f);
  EXPECT_EQ(none.GetMaxLimitPositive(0, 3, &err), 1.0f);
  EXPECT_TRUE(err);
}

TEST_F(VectorTest, AssignmentResizeAndAppend) {
  float a[3] = {1, 2, 3};
  float wrapped[3] = {0, 0, 0};
  CVector src(3, a, 0);
  CVector view;
  view.UseArray(wrapped, 3);
  view = src;  // equal counts: copies into the view's storage
  EXPECT_EQ(wrapped[2], 3.0f);
  EXPECT_EQ(view.VectorOwner, 0);

  CVector other;
  // Assigning to an empty vector gives it storage of its own and takes over the source's
  // PROOVE_RANGE, here 0.
  other = src;
  EXPECT_TRUE(other == src);
  EXPECT_EQ(other.PROOVE_RANGE, 0);
  EXPECT_NE(other.pData, src.pData);
  other *= 2.0f;
  EXPECT_TRUE(other != src);

  // Resizing keeps the leading elements, now 2, 4, 6 after the doubling, and turns PROOVE_RANGE
  // on.
  other.Resize(5);
  EXPECT_EQ(other.lnElements, 5u);
  EXPECT_EQ(other.PROOVE_RANGE, 1);
  EXPECT_EQ(other.GetValue(2), 6.0f);
  other.Resize(2);
  EXPECT_EQ(other.GetValue(1), 4.0f);
  other.Resize(0);
  EXPECT_EQ(other.pData, nullptr);

  CVector grow;
  // Both << and Append add one element at the end, and the first one makes the empty vector an
  // owner.
  grow << 1.5f;
  grow.Append(2.5f);
  EXPECT_EQ(grow.lnElements, 2u);
  EXPECT_EQ(grow.GetValue(1), 2.5f);
  EXPECT_EQ(grow.VectorOwner, 1);
}

TEST_F(VectorTest, LabelTexts) {
  // length is the room in the buffer including the terminator, and result is the number of
  // characters written without it: "2.5" gives 3.
  struct Row {
    float value;
    int length;
    float scale;
    const char* text;
    int result;
  } rows[] = {
      {3.0f, 20, 1.0f, "3", 1},
      {2.5f, 20, 1.0f, "2.5", 3},
      {12.345f, 3, 1.0f, "12", 2},      // truncated to length - 1 characters
      {0.25f, 20, 4.0f, "1", 1},        // whole after scaling
      {1234567.5f, 20, 1.0f, "1.23457e+06", 11},
      {-7.0f, 20, 1.0f, "-7", 2},
  };
  for (const Row& r : rows) {
    CVector v(1, const_cast<float*>(&r.value), 1);
    char buf[32];
    // Filling with 'x' makes a missing terminator show up in the string comparison.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(v.WriteInString(0, buf, r.length, r.scale), r.result) << r.value;
    EXPECT_STREQ(buf, r.text) << r.value;
  }
  float two[1] = {2.0f};
  CVector p(1, two, 1);
  char buf[32];
  // The element is taken as an exponent: 10 to the power 2 is "100", three characters.
  EXPECT_EQ(p.WriteInStringpow10(0, buf, 20, 1.0f), 3);
  EXPECT_STREQ(buf, "100");
  EXPECT_EQ(p.WriteInString(1, buf, 20, 1.0f), 0);       // beyond the end
  EXPECT_EQ(p.WriteInStringpow10(5, buf, 20, 1.0f), 0);
}

TEST_F(VectorTest, NumberFileWrittenAndReadBack) {
  float half[1] = {0.5f};
  CVector one(1, half, 1);
  std::string path = Path("one.txt");
  EXPECT_EQ(one.WriteToFile(C(path)), 1);
  EXPECT_EQ(Read("one.txt"), "0.500000\n");

  // Blank lines are skipped and anything after a value (a name in parentheses) is ignored.
  std::string in = Write("in.txt", "1.5 (first)\r\n\r\n2 (second)\r\n");
  CVector v;
  EXPECT_EQ(v.ReadFromFile(C(in)), 1);
  ASSERT_EQ(v.lnElements, 2u);
  EXPECT_EQ(v.GetValue(0), 1.5f);
  EXPECT_EQ(v.GetValue(1), 2.0f);
  EXPECT_EQ(v.VectorOwner, 1);

  // A vector with storage keeps its count; a short file fills only the first elements.
  float three[3] = {9, 9, 9};
  CVector fixed(3, three, 1);
  std::string shortFile = Write("short.txt", "4\nnot a number\n5\n");
  fixed.ReadFromFile(C(shortFile));
  // The text line yields no value, and the 5 after it does not move up into its place, so the
  // second element keeps its 9.
  EXPECT_EQ(fixed.GetValue(0), 4.0f);
  EXPECT_EQ(fixed.GetValue(1), 9.0f);
  EXPECT_EQ(fixed.lnElements, 3u);

  std::string missing = Path("nope/missing.txt");
  CVector untouched(3, three, 1);
  EXPECT_EQ(untouched.ReadFromFile(C(missing)), 0);
  EXPECT_EQ(untouched.GetValue(2), 9.0f);
  EXPECT_EQ(one.WriteToFile(C(missing)), 0);
  auto errors = Errors();
  // Exactly two messages, one from the failed read and one from the failed write, so the short
  // file above was accepted silently. The read message begins with a newline, the write message
  // does not.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "\nAttention: could not open " + missing + "\nNo such file or directory");
  EXPECT_EQ(errors[1], "Attention: could not open " + missing + "\nNo such file or directory");

  float exps[2] = {0.0f, 2.0f};
  CVector pw(2, exps, 1);
  std::string p10 = Path("p10.txt");
  EXPECT_EQ(pw.WriteToFilePower10(C(p10)), 1);
  EXPECT_EQ(Read("p10.txt"), "1.000000\n100.000000\n");
}

TEST_F(VectorTest, OneBasedVectorFiles) {
  float* v = vector(1, 3);
  v[1] = 1.25f;
  v[2] = -3.0f;
  v[3] = 1e6f;
  std::string path = Path("nrc.txt");
  // The last argument is the index of the first element, both for writing and for reading back;
  // free_vector needs the same lower bound.
  EXPECT_TRUE(NRCVectorToFile(C(path), v, 3, 1));
  EXPECT_EQ(Read("nrc.txt"), "1.250000\n-3.000000\n1000000.000000\n");
  int size = 0;
  float* back = FileToNRCVector(C(path), &size, 1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(size, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(back[i], v[i]);
  free_vector(back, 1, 3);
  free_vector(v, 1, 3);

  std::string missing = Path("missing.txt");
  EXPECT_EQ(FileToNRCVector(C(missing), &size, 1), nullptr);
  EXPECT_EQ(size, 0);

  // A line without a leading number is reported; reading goes on.
  std::string bad = Write("bad.txt", "1\nx\n3\n");
  float* partial = FileToNRCVector(C(bad), &size, 0);
  // size is the highest valid index, not the count: three lines starting at index 0 give 2, while
  // the same number starting at 1 gave 3 above. The bad line keeps its slot, so the 3 lands in
  // partial[2].
  EXPECT_EQ(size, 2);
  EXPECT_EQ(partial[0], 1.0f);
  EXPECT_EQ(partial[2], 3.0f);
  free_vector(partial, 0, 2);
  // One message for the file that could not be opened and one for the bad line.
  EXPECT_EQ(Errors().size(), 2u);

  // Many bad lines give one message for the file, not one per line; a decimal comma is bad.
  std::string many = Write("many.txt", "1\nx\n2,5\nnan\ny\n");
  const std::size_t before = Errors().size();
  float* w = FileToNRCVector(C(many), &size, 1);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(w[1], 1.0f);
  EXPECT_EQ(w[3], 0.0f);  // not 2
  free_vector(w, 1, 5);
  ASSERT_EQ(Errors().size(), before + 1);
  EXPECT_EQ(Errors().back(), "could not read a number from line 2 of " + many + " (and 3 more lines)");
}

TEST_F(VectorTest, NumberFileWithADecimalCommaIsRefusedWhole) {
  std::string in = Write("comma.txt", "1.5\n2,5\n3\n");
  CVector v;
  EXPECT_EQ(v.ReadFromFile(C(in)), 0);
  // Even the valid 1.5 before the bad line is discarded, unlike in FileToNRCVector, which keeps
  // the good lines.
  EXPECT_EQ(v.lnElements, 0u);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], in + ", line 2: not a number (decimal comma?)");
  // A long file reads whole (grown in blocks, not one element at a time).
  std::string text;
  for (int i = 0; i < 20000; ++i) text += std::to_string(i) + "\n";
  std::string big = Write("big.txt", text);
  CVector w;
  EXPECT_EQ(w.ReadFromFile(C(big)), 1);
  ASSERT_EQ(w.lnElements, 20000u);
  // Whole numbers of this size are exact in a float, so equality can be tested directly.
  EXPECT_EQ(w.GetValue(19999), 19999.0f);
}

TEST_F(VectorTest, RangeCheckedAccessAbandonsTheCommand) {
  float d[2] = {1, 2};
  CVector v(2, d, 1);
  EXPECT_EQ(v[1], 2.0f);
  // With range checking on, operator[] throws past the end, where GetValue would return 0.
  EXPECT_THROW(v[2], NumericalFailure);
  // Two equal vectors compare to their element count, 2, not to a 0 or 1 flag.
  EXPECT_EQ(v.CompareVectorWith(CVector(2, d, 1)), 2u);
}
