/*
 * Holds a table of number fields, each tied to a dialog template, a name and a range, and checks
 * typed text against it. The check walks the table in order and returns a message for the first
 * shown field outside its range, or an empty string.
 */
#include "experiments/xpfieldranges.h"

#include <cstdlib>

const std::vector<XpRangedField>& XpRangedFields() {
  static const std::vector<XpRangedField> rows = [] {
    std::vector<XpRangedField> r;
    for (int id : {893, 573}) {  // ITC, and ITC under the salt-linkage model
      r.push_back({id, 676, "cell conc [uM]", kMicromolarRange, false});
      r.push_back({id, 678, "syringe conc [uM]", kMicromolarRange, true});
      r.push_back({id, 184, "cell corr. factor", kCorrectionFactorRange, false});
      r.push_back({id, 186, "syringe corr. factor", kCorrectionFactorRange, false});
      r.push_back({id, 477, "pH", kPHRange, false});
      r.push_back({id, 736, "temperature [C]", kCelsiusRange, false});
    }
    r.push_back({937, 473, "surface conc. A", kSurfaceConcentrationRange, false});
    return r;
  }();
  return rows;
}

std::string XpFieldRangeRefusal(int templateId, const std::function<bool(int)>& shown,
                                const std::function<std::string(int)>& text) {
  for (const XpRangedField& f : XpRangedFields()) {
    if (f.templateId != templateId || !shown(f.fieldId)) continue;
    const std::string t = text(f.fieldId);
    // Text without a leading number reads as 0, so an empty field passes where zeroAllowed is set
    // and is otherwise judged by the range as 0.
    const double v = std::strtod(t.c_str(), nullptr);
    if (f.zeroAllowed && v == 0.0) continue;
    if (InTypedRange(f.range, v)) continue;
    return std::string("Invalid Entry in \"") + f.name + "\": \"" + t + "\" - " + f.name + " must " +
           TypedRangeText(f.range);
  }
  return std::string();
}
