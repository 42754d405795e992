/*
 * Moves parameter values between the program's storage and the named text and check fields of a
 * dialog record, and judges whether numbers are acceptable. Rows of a map drive both directions:
 * FillParamsFields formats stored values into the record, and ReadParamsFields later compares the
 * edited record with a copy of the filled one and stores only what changed. Both reach record
 * fields by name through one offset table, built on first use and shared from then on. A second
 * group of routines turns a domain into a range and words the reason when a typed or stored number
 * falls outside it.
 */
#include "parameters/paramsfields.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "fitting/paramvector.h"
#include "kit/filenumbers.h"
#include "kit/numberfields.h"
#include "kit/stats.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"
#include "resources/globaltemplates.h"

// Reads through the untyped pointer according to `kind`, so `p` must point to a live value of that
// type unless the kind is None, which gives 0. Callers here test the reference first.
double ParamsValueRef::Get() const {
  switch (kind) {
    case Kind::Float: return *static_cast<float*>(p);
    case Kind::Double: return *static_cast<double*>(p);
    case Kind::Int: return *static_cast<int*>(p);
    case Kind::Bool: return *static_cast<bool*>(p) ? 1.0 : 0.0;
    case Kind::None: break;
  }
  return 0.0;
}

void ParamsValueRef::Set(double v) const {
  switch (kind) {
    case Kind::Float: *static_cast<float*>(p) = static_cast<float>(v); break;
    case Kind::Double: *static_cast<double*>(p) = v; break;
    // Converting a double outside the int range is undefined, so both ends are tested before the
    // cast: 3e9 becomes 2147483647, and 2.9 is cut to 2. A NaN fails the first comparison and
    // becomes 0. The lowest int is written as a difference because 2147483648 does not fit an int
    // literal.
    case Kind::Int:
      // Out-of-range entries stop at the ends of the integer range.
      *static_cast<int*>(p) = !(v > -2147483648.0) ? (v != v ? 0 : -2147483647 - 1)
                              : v >= 2147483647.0 ? 2147483647
                                                  : static_cast<int>(v);
      break;
    case Kind::Bool: *static_cast<bool*>(p) = v != 0.0; break;
    case Kind::None: break;
  }
}

namespace {

struct FieldPlace {
  std::size_t offset;
  std::size_t width;  // 0 for a check state
};

// Record field name -> place, from one walk over the record in control order.
const std::map<std::string, FieldPlace>& Places() {
  static const std::map<std::string, FieldPlace> places = [] {
    std::map<std::string, FieldPlace> m;
    TTransferStruct r;
    const char* base = reinterpret_cast<const char*>(&r);
    std::size_t i = 0;
    // The walk and GlobalParamsControls() advance in lockstep, so field number i takes the name of
    // control number i. A field added to one and not the other shifts the name of every later
    // field. Offsets measured on this temporary hold for any record, since the layout is the same.
    ForEachParamsField(r, [&](auto& f) {
      const GlobalParamsControl& c = GlobalParamsControls()[i++];
      // `f` is a reference to the array itself, so `sizeof f` gives the full width, 20 for a
      // char[20]; a check state is marked by 0.
      const std::size_t width =
          std::is_same_v<std::decay_t<decltype(f)>, std::uint32_t> ? 0 : sizeof f;
      m[c.name] = {static_cast<std::size_t>(reinterpret_cast<const char*>(&f) - base), width};
    });
    return m;
  }();
  return places;
}

// The kind must match as well as the name: asking for a check box as an edit gives null, so
// callers never treat a state as text or the reverse.
const FieldPlace* Place(const char* name, bool edit) {
  if (!name) return nullptr;
  auto it = Places().find(name);
  if (it == Places().end() || (it->second.width != 0) != edit) return nullptr;
  return &it->second;
}

}  // namespace

char* ParamsEditField(TTransferStruct& r, const char* name) {
  const FieldPlace* p = Place(name, true);
  return p ? reinterpret_cast<char*>(&r) + p->offset : nullptr;
}

const char* ParamsEditField(const TTransferStruct& r, const char* name) {
  const FieldPlace* p = Place(name, true);
  return p ? reinterpret_cast<const char*>(&r) + p->offset : nullptr;
}

std::size_t ParamsEditWidth(const char* name) {
  const FieldPlace* p = Place(name, true);
  return p ? p->width : 0;
}

std::uint32_t* ParamsCheckField(TTransferStruct& r, const char* name) {
  const FieldPlace* p = Place(name, false);
  return p ? reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(&r) + p->offset) : nullptr;
}

// An unknown name reads as 0, the same as a box that is off.
std::uint32_t ParamsCheckState(const TTransferStruct& r, const char* name) {
  const FieldPlace* p = Place(name, false);
  if (!p) return 0;
  std::uint32_t s;
  std::memcpy(&s, reinterpret_cast<const char*>(&r) + p->offset, sizeof s);
  return s;
}

// The text is cut to the field's width less one and stays terminated; an unknown name is ignored.
void PutParamsText(TTransferStruct& r, const char* name, const char* text) {
  char* e = ParamsEditField(r, name);
  if (!e) return;
  std::snprintf(e, ParamsEditWidth(name), "%s", text);
}

// `format` must not be empty and must end in its conversion letter, since that last character
// decides the path. With "%d", 2.7 is shown as 2 and -2.5 as -3, because the value is floored
// first. When the sign is dropped from "-0.00000", the move of 8 characters takes the 7 remaining
// ones and the terminator.
void PutParamsNumber(TTransferStruct& r, const char* name, const char* format, double value) {
  char* e = ParamsEditField(r, name);
  if (!e) return;
  const std::size_t n = ParamsEditWidth(name);
  // An integer format takes the value's integer part; one beyond the int range (or not a
  // number) is shown as it is rather than converted.
  const char conv = format[std::strlen(format) - 1];
  // A text longer than the field is written with the digits that fit: cut to the field's
  // width, a mass of 1e30 shown with "%.0f" read back as 1e18.
  const double whole = std::floor(value);
  // Large enough for "%.0f" of the largest double, which has 309 digits.
  char full[400];
  if (conv == 'd' && whole >= -2147483648.0 && whole <= 2147483647.0)
    std::snprintf(full, sizeof full, format, static_cast<int>(whole));
  else if (conv == 'd')
    std::snprintf(full, sizeof full, "%.0f", whole);
  else
    // The value as held: 1e12 kept in a float is shown "1e+12", not "999999995904".
    std::snprintf(full, sizeof full, "%s", HeldNumberText(format, value, true).c_str());
  FitFieldText(e, n, full);
  // "-0.00000" would read back as a refused entry; show it without the sign.
  if (e[0] == '-' && std::strspn(e + 1, "0.") == std::strlen(e + 1) && e[1] != '\0')
    std::memmove(e, e + 1, std::strlen(e));
}

// False for a name the record lacks, which ReadParamsFields takes as an edit and stores as 0, so a
// row must name an existing edit.
bool ParamsEditUnchanged(const TTransferStruct& now, const TTransferStruct& filled,
                         const char* name) {
  const char* a = ParamsEditField(now, name);
  const char* b = ParamsEditField(filled, name);
  return a && b && std::strncmp(a, b, ParamsEditWidth(name)) == 0;
}

ParamsDomain LogAssociationDomain() { return PhysDomain::LogAssociation; }
ParamsDomain LogCooperativityDomain() { return PhysDomain::LogCooperativity; }
ParamsDomain LogDomain() { return PhysDomain::DecimalLog; }
ParamsDomain WholeDomain() { return PhysDomain::WholeNumber; }
ParamsDomain PositiveUpTo(double hi) {
  ParamsDomain d(PhysDomain::Positive);
  d.hi = hi;
  return d;
}
ParamsDomain ConfidenceOrRatioDomain() { return PositiveUpTo(kMaxCriticalVarianceRatio); }
ParamsDomain FrictionRatioDomain() { return PhysDomain::SpeciesFrictionRatio; }
ParamsDomain DiffusingSedimentationDomain() {
  ParamsDomain d(PhysDomain::SedimentationCoefficient);
  d.nonZero = true;
  return d;
}
ParamsDomain ScaleExponentDomain() { return PhysDomain::ScaleExponent; }
// The flag is inverted: `zero` true leaves `nonZero` off, so 0 is accepted.
ParamsDomain DiffusionDomain(bool zero) {
  ParamsDomain d(PhysDomain::DiffusionCoefficient);
  d.nonZero = !zero;
  return d;
}
ParamsDomain LoadingDomain() { return PhysDomain::LoadingConcentration; }
// `phys` stays at its default, Signed, so the quantity's own limits act as the narrowing `lo` and
// `hi`.
ParamsDomain QuantityDomain(FieldQuantity q) {
  const FieldRange r = FieldQuantityRange(q);
  ParamsDomain d(r.lo, r.hi);
  d.whole = r.whole;
  return d;
}

// A limit set by the field is closed and replaces the table's end only where it is tighter:
// PositiveUpTo(0.99) keeps the table's lower end and gets an upper end of 0.99 that is itself
// allowed. `nonZero` is not part of the result, so ParamsDomainFault tests it separately.
TypedRange ParamsDomainRange(const ParamsDomain& d) {
  // The domain's range narrowed to the edit's own limits; the open infinite ends keep a double
  // beyond the float range checkable.
  const PhysRange p = PhysDomainRange(d.phys);
  const bool whole = d.whole || p.whole;
  TypedRange r{p.lo, p.hi, p.loOpen, p.hiOpen, whole, p.orZero};
  if (d.lo > r.lo) r = {d.lo, r.hi, false, r.hiOpen, whole};
  if (d.hi < r.hi) r = {r.lo, d.hi, r.loOpen, false, whole, r.orZero};
  return r;
}

std::string ParamsDomainFault(const ParamsDomain& d, double v) {
  if (!std::isfinite(v)) return "must be a finite number";
  TypedRange r = ParamsDomainRange(d);
  if (InTypedRange(r, v) && !(d.nonZero && v == 0)) return std::string();
  if (d.nonZero) return "must " + TypedRangeText(r, PhysDomainUnit(d.phys)) + " and not 0";
  // A count's upper end is only what an int holds: worded as "1 or more", unless the value
  // lies beyond it.
  if (r.whole && r.hi >= kMaxWholeCount && !(v > r.hi)) r.hi = HUGE_VAL;
  return "must " + TypedRangeText(r, PhysDomainUnit(d.phys));
}

bool ParseTypedNumber(const std::string& text, const std::string& label, double& v, std::string& why) {
  return ParseFieldNumber(text, label, v, why);
}

// The text must parse even when the switch is off; only the domain check depends on `when`.
// `*stored` is written between the two, so it stays untouched for a hidden field or an unreadable
// text, and the caller should initialise it.
std::string TypedFieldFault(const plat::Dialog& d, const TypedField& f, double* stored) {
  // A hidden field cannot be corrected by the user; its value passes as it is.
  const plat::Control* c = d.GetControl(f.id);
  if (!c || !c->visible) return std::string();
  const std::string text = c->text;
  double v = 0;
  std::string why;
  if (!ParseTypedNumber(text, f.label, v, why)) return why;
  const double s = static_cast<float>(v);
  if (stored) *stored = s;
  if (f.when && !d.IsChecked(f.when)) return std::string();
  // The float is judged, but the message quotes what was typed.
  const std::string fault = ParamsDomainFault(f.domain, s);
  if (fault.empty()) return fault;
  return f.label + ": " + ShownValue(text, v) + " " + StoredZeroWords(v, s) + fault;
}

std::string TypedFieldsFault(const plat::Dialog& d, const std::vector<TypedField>& fields) {
  for (const TypedField& f : fields) {
    std::string why = TypedFieldFault(d, f);
    if (!why.empty()) return why;
  }
  return std::string();
}

// The float check comes first, so a value too large for a float gets that reason and not a range
// text.
std::string StoredValueFault(const std::string& label, double v, const ParamsDomain& d) {
  const std::string fault =
      CheckFileFloat(v) != NumberFault::None ? std::string("must be a finite number in the float range") : ParamsDomainFault(d, v);
  return fault.empty() ? fault : label + " = " + plat::CFormat("%g", v) + ": " + fault;
}

std::vector<std::string> StoredFieldsFaults(const plat::DialogTemplate& shown, const std::vector<TypedField>& fields,
                                            const StoredFieldValues& values) {
  std::vector<std::string> faults;
  for (const TypedField& f : fields) {
    const auto v = values.find(f.id);
    // A field without an entry in `values` is passed over, as is one whose switch is off.
    if (v == values.end() || !v->second.on) continue;
    bool visible = false;
    for (const plat::ControlTemplate& c : shown.controls) visible = visible || (c.id == f.id && c.visible);
    if (!visible) continue;
    // Compared as the dialog compares a typed value: as the float it is kept in.
    const double d = v->second.value;
    // Narrowing a double beyond the float range is undefined, so such a value, or a NaN, is kept
    // as it is and StoredValueFault reports it.
    const double kept = std::fabs(d) <= kTypedFloatMax ? static_cast<float>(d) : d;
    const std::string fault = StoredValueFault(f.label, kept, f.domain);
    if (!fault.empty()) faults.push_back(fault);
  }
  return faults;
}

// Equal ends are a fault too, and so is a NaN on either side, because the comparison is then
// false.
std::string TypedRangeFault(const std::string& loLabel, double lo, const std::string& hiLabel, double hi) {
  if (lo < hi) return std::string();
  return plat::CFormat("%s %g must lie below %s %g", loLabel.c_str(), lo, hiLabel.c_str(), hi);
}

double ParamsEditNumber(const TTransferStruct& r, const char* name) {
  const char* e = ParamsEditField(r, name);
  return e ? std::atof(e) : 0.0;
}

// Milli rows are scaled before formatting, so a stored 0.05 is shown as 50.00000 in the default
// format. FillOnly rows are filled like the others.
void FillParamsFields(TTransferStruct& r, const ParamsFieldMap& map) {
  for (const ParamsFieldRow& row : map) {
    if (row.edit && row.value) {
      double v = row.value.Get();
      if (row.back == ParamsBack::Milli) v *= 1000.0;
      PutParamsNumber(r, row.edit, row.format ? row.format : "%.5f", v);
    }
    if (row.check && row.flag)
      if (std::uint32_t* s = ParamsCheckField(r, row.check)) *s = row.flag.Get() != 0.0 ? 1u : 0u;
  }
}

// `filled` must be the record as it stood after the fill and before the user's edits. A stored
// 0.123456789 shown as "0.12346" then keeps its full precision if the text is untouched.
void ReadParamsFields(const TTransferStruct& now, const TTransferStruct& filled,
                      const ParamsFieldMap& map) {
  for (const ParamsFieldRow& row : map) {
    if (row.edit && row.value && row.back != ParamsBack::FillOnly) {
      if (!ParamsEditUnchanged(now, filled, row.edit)) {
        double v = ParamsEditNumber(now, row.edit);
        // Undoes the scaling of the fill: an edited 50 is stored as 0.05. Floor likewise touches
        // edited texts only, so 3.7 becomes 3.
        if (row.back == ParamsBack::Milli) v *= 0.001;
        if (row.back == ParamsBack::Floor) v = std::floor(v);
        row.value.Set(v);
      }
      // Read again from storage because an untouched text never set `v`, and a changed one may
      // have been rounded by Set. Abs turns -4.2 into 4.2; Unit turns 1.3 into 1, and the negated
      // test sends a NaN to 0.
      double v = row.value.Get();
      if (row.back == ParamsBack::Abs) row.value.Set(std::fabs(v));
      if (row.back == ParamsBack::Unit) row.value.Set(!(v >= 0.0) ? 0.0 : (v > 1.0 ? 1.0 : v));
    }
    // Runs for FillOnly rows as well: that rule holds back the edit, not the flag.
    if (row.check && row.flag) row.flag.Set(ParamsCheckState(now, row.check) != 0 ? 1.0 : 0.0);
  }
}
