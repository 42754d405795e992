// The number fields of the template dialogs, read and checked in one way: the whole text is
// one number (a trailing unit or word is refused), finite, inside the float range the
// settings are stored in, and a value of the field's quantity (kit/physdomain.h). A refusal
// names the field and the reason and keeps the dialog open.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "kit/physdomain.h"

namespace plat {
class Dialog;
}

// One number field of a dialog: its control, what it may hold and its name in messages.
// With `whenChecked` it is read only while that switch is on. A field whose rule its
// quantity's range does not hold alone names the function that decides it in `rule` (why the
// text is refused, or ""); that function is then the only check of the field.
struct NumberField {
  int id = 0;
  FieldQuantity quantity = FieldQuantity::Signed;
  std::string name;
  int whenChecked = 0;
  std::string (*rule)(const std::string& text) = nullptr;
};

// The number `text` holds, read as strictly as the files' numbers (one token between blanks,
// finite, inside the float range); false with the reason, after `name`, when it holds none.
bool ParseFieldNumber(const std::string& text, const std::string& name, double& v, std::string& why);

// The text without the blanks around it.
std::string TypedToken(const std::string& text);
// The value `v` read from `text` as a refusal shows it: "%g" where that is the value itself
// ("1e+30"), else as typed ("100000.01", which "%g" would show as 100000, a value the range
// holds).
std::string ShownValue(const std::string& text, double v);

// Why `text` is no value for the field ("v-bar (ml/g): 0 must be above 0 and at most 5"), or
// "" when it is one. The value is checked as it will be stored, in single precision.
std::string NumberFieldFault(const std::string& text, FieldQuantity q, const std::string& name);

// Why `text` is no value for field `f` (its rule, else its quantity), or "".
std::string NumberFieldFault(const std::string& text, const NumberField& f);

// The first refusal among the fields the dialog shows enabled, or "" when all are good.
std::string CheckNumberFields(const plat::Dialog& d, const std::vector<NumberField>& fields);

// A typed real value as it is stored, in single precision: "1e-50" becomes 0. Prompts and
// dialog fields check the stored value, so that a value taken is the value kept.
inline double StoredFloat(double typed) { return static_cast<float>(typed); }
// The words a refusal puts between a typed value and the range its stored value misses: "is 0
// in single precision, and " where a typed value that is not 0 is stored as 0, else "".
std::string StoredZeroWords(double typed, double stored);

// Whether a typed value other than 0 is 0 in single precision where range `r` takes 0 beside
// its range as a value of its own (a noise of 0 is none given): 1e-50 is refused there, not
// taken as that 0. The refusal says so with kZeroNotTyped before the range.
bool ZeroBesideRange(const TypedRange& r, double typed, double stored);
inline constexpr const char* kZeroNotTyped = "is 0 in single precision, not the value typed, and ";

// Beeps and shows "Invalid Entry" with the reason (caption "Input Error"); returns false, as
// a dialog's OK check does when it refuses.
bool RefuseEntry(const std::string& why);

// Writes `v` with `fmt` into a field of `size` bytes; a value whose text would not fit is
// written with as many significant digits as fit (a 1e30 shown with "%.4f" would otherwise be
// cut to its first 19 digits and read back as 1e18).
void FormatFieldNumber(char* dst, std::size_t size, const char* fmt, double v);
// The text `fmt` gives `v` where it reads back as the value held (a float where `single`) with
// no more digits than a float keeps; else the fewest significant digits that read back as it:
// a noise of 1e-10 is "1e-10", not the "0.0000" of "%.4f", and a molar mass of 1e12 kept in a
// float "1e+12", not the "999999995904" of "%.0f".
std::string HeldNumberText(const char* fmt, double v, bool single);
// The same for a value shown as `shown` and held as `held`, which a text reads back as
// readBack(its number), with at most `keeps` significant digits (9 for a float): a viscosity
// shown in P and kept in Pa s.
std::string HeldNumberText(const char* fmt, double shown, double held, double (*readBack)(double), int keeps);
// Copies `text` into a field of `size` bytes; a number too long for it is written with as many
// significant digits as fit, any other text is cut.
void FitFieldText(char* dst, std::size_t size, const std::string& text);

// A dialog's transfer record as it was filled and as OK returned it. A text the user left as
// it was filled keeps the value held: a value shown rounded ("%.2f" of 0.123456) and confirmed
// untouched is not cut to the digits it was shown with.
template <class Record>
struct FilledRecord {
  const Record& now;
  const Record& filled;
  // Whether the text of field `cur` (a member of `now`) differs from its filled text.
  template <std::size_t N>
  bool Touched(const char (&cur)[N]) const {
    const char* was = reinterpret_cast<const char*>(&filled) +
                      (reinterpret_cast<const char*>(&cur) - reinterpret_cast<const char*>(&now));
    return std::strncmp(cur, was, N) != 0;
  }
};
