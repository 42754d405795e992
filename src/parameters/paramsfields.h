// Field maps of the "Global Parameters" dialogs: which stored value and which fit flag travel in
// which field of the transfer record, in which format, and how OK reads them back. One routine
// fills and reads back any map, so a model's dialog is a list of rows, not code.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kit/numberfields.h"
#include "kit/physdomain.h"
#include "parameters/paramsdialog.h"

// A stored value or flag of any of the store's types.
struct ParamsValueRef {
  enum class Kind { None, Float, Double, Int, Bool } kind = Kind::None;
  void* p = nullptr;
  ParamsValueRef() = default;
  ParamsValueRef(float* v) : kind(Kind::Float), p(v) {}
  ParamsValueRef(double* v) : kind(Kind::Double), p(v) {}
  ParamsValueRef(int* v) : kind(Kind::Int), p(v) {}
  ParamsValueRef(bool* v) : kind(Kind::Bool), p(v) {}
  explicit operator bool() const { return p != nullptr; }
  double Get() const;
  void Set(double v) const;
};

// How OK stores an edit text.
enum class ParamsBack {
  Float,     // the number
  Abs,       // its absolute value
  Unit,      // forced into [0, 1] (a value not at least 0, a non-number too, becomes 0)
  Floor,     // the integer part (floor)
  Milli,     // shown × 1000, stored × 0.001
  FillOnly,  // shown, never read back
};

// The values an edit's quantity can take: its row of the physical table (PhysDomainRange),
// narrowed where a field takes only a part of it (a confidence level, a step bound).
struct ParamsDomain {
  PhysDomain phys = PhysDomain::Signed;
  double lo = -HUGE_VAL;
  double hi = HUGE_VAL;
  bool whole = false;
  bool nonZero = false;  // 0 itself is outside (an s from which the model derives D)
  ParamsDomain() = default;
  ParamsDomain(PhysDomain d) : phys(d) {}
  ParamsDomain(double l, double h) : lo(l), hi(h) {}
};
// The rows of the physical table (kit/physdomain.h) the interaction dialogs name: log
// association constants as the fits keep them (PhysDomain::LogAssociation), log cooperativities
// (LogCooperativity), and every other decimal logarithm, rate constants and ratios
// (DecimalLog).
ParamsDomain LogAssociationDomain();
ParamsDomain LogCooperativityDomain();
ParamsDomain LogDomain();
// Any whole number: a count whose range the model's own check names (PhysDomain::WholeNumber).
ParamsDomain WholeDomain();
// Above 0 and at most `hi`: a confidence level P (a chi-square ratio above 1), a step bound.
ParamsDomain PositiveUpTo(double hi);
// The confidence level P of a regularisation, or the chi-square ratio itself when above 1: at
// most the largest ratio the F statistics bracket (kMaxCriticalVarianceRatio).
ParamsDomain ConfidenceOrRatioDomain();
// The frictional ratio of a distribution's species: PhysDomain::SpeciesFrictionRatio.
ParamsDomain FrictionRatioDomain();
// An s the model derives its D from (D = s R T / M_b): signed within the s limits, but not 0,
// which would leave the species without diffusion.
ParamsDomain DiffusingSedimentationDomain();
// The exponent of the s of larger oligomers: PhysDomain::ScaleExponent.
ParamsDomain ScaleExponentDomain();
// D in 1e-7 cm^2/s, at most 1e-3 cm^2/s; 0 (no diffusion) only where `zero`.
ParamsDomain DiffusionDomain(bool zero);
// A loading concentration in uM, or the molar ratio or correction factor the same field shows
// in its place: PhysDomain::LoadingConcentration.
ParamsDomain LoadingDomain();
// Why `v` lies outside `d` ("" when it does not), in the one wording of ranges: "must be above
// 0", "must be from -20 to 12", "must be a whole number of 1 or more".
std::string ParamsDomainFault(const ParamsDomain& d, double v);

// One row: an edit with its format, value and read-back rule, and/or a check box with its flag
// (fill 1 when non-zero; back 1 when on, else 0). Either half may be absent.
struct ParamsFieldRow {
  const char* edit = nullptr;
  const char* format = nullptr;
  ParamsValueRef value;
  ParamsBack back = ParamsBack::Float;
  const char* check = nullptr;
  ParamsValueRef flag;
  // What the edit may hold, checked on OK (after the Abs rule; Unit rows are forced into range),
  // while the switch `domainWhen` is on where one is named (a species' own switch).
  ParamsDomain domain;
  const char* domainWhen = nullptr;
  // The field's name in messages where the dialog shown does not show it (a stored value the
  // file gave it): the name the dialogs that show it give.
  const char* name = nullptr;
};
using ParamsFieldMap = std::vector<ParamsFieldRow>;

// The edit text and check state of record field `name` (null when the record has no such field
// of that kind), and the width of an edit field.
char* ParamsEditField(TTransferStruct& r, const char* name);
const char* ParamsEditField(const TTransferStruct& r, const char* name);
std::size_t ParamsEditWidth(const char* name);
std::uint32_t* ParamsCheckField(TTransferStruct& r, const char* name);
std::uint32_t ParamsCheckState(const TTransferStruct& r, const char* name);

// Writes `value` with `format` into edit `name`; a value shown as minus zero loses its sign.
void PutParamsNumber(TTransferStruct& r, const char* name, const char* format, double value);
void PutParamsText(TTransferStruct& r, const char* name, const char* text);
// Whether edit `name` holds the text it was filled with.
bool ParamsEditUnchanged(const TTransferStruct& now, const TTransferStruct& filled,
                         const char* name);
// The number a typed text holds, read as strictly as the files' numbers (a whole token between
// blanks, finite, inside the float range); false with the reason, after `label`, when it holds
// none.
bool ParseTypedNumber(const std::string& text, const std::string& label, double& v, std::string& why);

// A number field of a dialog addressed by control id (the hybrid, multi-signal and fluorescence
// dialogs): its control, its name in messages, its quantity, and the check box that switches
// the quantity on (0: always checked). The text is read strictly whether the box is ticked or
// not: a field the dialog holds must hold a number.
struct TypedField {
  int id = 0;
  std::string label;
  ParamsDomain domain;
  int when = 0;
};
// Why field `f` of `d` cannot be taken ("" when it can): "LABEL: REASON". The quantity is
// checked on the value a float stores ("1e-50" is 0 there); *stored receives that value.
std::string TypedFieldFault(const plat::Dialog& d, const TypedField& f, double* stored = nullptr);
// The first fault of `fields` in their order ("" when none).
std::string TypedFieldsFault(const plat::Dialog& d, const std::vector<TypedField>& fields);
// The value a dialog field shows as it is stored, and whether the switch the field's check
// depends on is on (a species that exists, a segment with grid points).
struct StoredFieldValue {
  double value = 0;
  bool on = true;
};
using StoredFieldValues = std::map<int, StoredFieldValue>;
// "LABEL = V: REASON" for a stored value outside `d` (or not a float), "" for one inside: how a
// value read from a file that its dialog would refuse is named.
std::string StoredValueFault(const std::string& label, double v, const ParamsDomain& d);
// The check the dialog of `shown` makes on OK, made on the stored values: every field of `fields`
// whose control the template shows, whose switch is on and whose value `values` holds, outside
// its range, in the fields' order.
std::vector<std::string> StoredFieldsFaults(const plat::DialogTemplate& shown, const std::vector<TypedField>& fields,
                                            const StoredFieldValues& values);
// "s min 5 must lie below s max 2", or "" when lo < hi.
std::string TypedRangeFault(const std::string& loLabel, double lo, const std::string& hiLabel, double hi);

// The number an edit holds, read as the C library's atof does (0 when it holds none).
double ParamsEditNumber(const TTransferStruct& r, const char* name);

// Fills every row of `map` into the record.
void FillParamsFields(TTransferStruct& r, const ParamsFieldMap& map);
// Reads every row back in map order. An edit whose text is still the filled one leaves its
// value exactly as it was (the text holds it only at display precision); Abs and Unit rules
// apply to the value either way.
void ReadParamsFields(const TTransferStruct& now, const TTransferStruct& filled,
                      const ParamsFieldMap& map);
