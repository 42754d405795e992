// The 27 templates of the "Experimental Parameters" dialog. Every template holds all 100
// controls of the experiment transfer record plus OK and Cancel; they differ in which controls
// are shown or greyed, in the labels and in the order from top to bottom.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

// The template `id`; an unknown id gives the sedimentation-velocity template 399.
plat::DialogTemplate XPDialogTemplate(int id);
// Controls shown greyed in template `id`.
std::vector<int> XPDialogDisabledControls(int id);
// The ids of the 27 templates.
const std::vector<int>& XPDialogTemplateIds();
// The label of edit control `editId` in template `id`, empty when it shows none.
std::string XPFieldLabel(int id, int editId);
