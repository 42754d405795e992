// The number fields that the hybrid, multi-signal and fluorescence parameter dialogs share,
// with the quantity each holds: the continuous segments, the discrete species, the links and
// the regularisation's P. Each dialog lists its own fields from these and checks them on OK.
#pragma once

#include <string>
#include <vector>

#include "parameters/paramsfields.h"
#include "platform/ui/dialog.h"

// Segment k's resolution (a whole number of grid points, 0 to the list's limit), s min, s max
// and frictional ratio (1 to 100, as in the c(s) and 2-D dialogs); the quantities apply while the segment box is ticked.
std::vector<TypedField> MCDSegmentFields(int k);
// Discrete species i (1-based) in the fields `massId` and `sId`: a molar mass and an s within
// their physical domains, while its species box `existId` is ticked.
std::vector<TypedField> MCDDiscreteFields(int i, int massId, int sId, int existId);
// The two links' base, from and to: species numbers 1 to `nspecies` while the link is ticked.
std::vector<TypedField> MCDLinkFields(int nspecies);
// The regularisation's P (a confidence level, or a ratio above 1), above 0 and at most the c(s)
// dialog's limit while Tikhonov regularisation is ticked.
TypedField MCDPvalField();
// The prior peak dialog's fields, peak by peak: a location within the sedimentation range, a
// width and an amplitude 0 or more (amplitude 0: unset), while the peak's box is ticked. The
// amplitude column's "1 - 1000" is a guide, not a limit.
std::vector<TypedField> MCDPriorPeakFields();

// The values the shared fields show as stored: the segments and P, discrete species 1 to
// MAXMIXCONTIDISC (fields 616 + i and 636 + i, switched on where the species exists) and the links.
void AddMCDStoredValues(StoredFieldValues& values);
// The hybrid model's dialog fields in their order (segments, P, the ten discrete species, links).
std::vector<TypedField> MixContiDiscDialogFields();
// Every stored value of the hybrid model its dialog would refuse ("LABEL = V: REASON").
std::vector<std::string> MixContiDiscStoredFaults();

// The fields of `fields` (in order), then every ticked segment as a whole: a resolution above 0
// and within the limit, s min below s max, a log grid above 0. At the first fault tells the user
// why, naming the field, and returns false.
bool MCDFieldsValid(const plat::Dialog& d, const std::vector<TypedField>& fields);
