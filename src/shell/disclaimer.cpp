/*
 * Runs the About dialog and turns every answer other than IDOK into IDCANCEL.
 */
#include "shell/disclaimer.h"

#include "platform/ui/dialog.h"
#include "platform/ui/ui.h"
#include "resources/about.h"

int RunDisclaimerDialog(bool quben) {
  plat::Dialog dlg(AboutDialogTemplate(quben));
  return dlg.Execute() == plat::IDOK ? plat::IDOK : plat::IDCANCEL;
}
