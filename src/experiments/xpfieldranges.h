// The quantities of the ITC and surface-binding fields of the experiment dialog: a shown
// field whose number lies outside its quantity keeps the dialog open with the field named.
#ifndef TALVORN_EXPERIMENTS_XPFIELDRANGES_H
#define TALVORN_EXPERIMENTS_XPFIELDRANGES_H

#include <functional>
#include <string>
#include <vector>

#include "kit/physdomain.h"

struct XpRangedField {
  int templateId;
  int fieldId;
  const char* name;
  TypedRange range;
  bool zeroAllowed;  // 0 stands for "not entered yet" (the syringe concentration is then asked)
};

const std::vector<XpRangedField>& XpRangedFields();

// The refusal of the first field of template `templateId` that `shown` says is visible and
// whose text (`text`) lies outside its quantity; empty when every one lies inside.
std::string XpFieldRangeRefusal(int templateId, const std::function<bool(int)>& shown,
                                const std::function<std::string(int)>& text);

#endif  // TALVORN_EXPERIMENTS_XPFIELDRANGES_H
