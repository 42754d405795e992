/*
 * One flag, `quben`, picks both the template id and the program name; the rest is the same for
 * both editions.
 */
#include "resources/about.h"

plat::DialogTemplate AboutDialogTemplate(bool quben) {
  using plat::ControlKind;
  plat::DialogTemplate t;
  t.id = quben ? IDD_ABOUT_QUBEN : IDD_ABOUT;
  t.caption = "About";
  // Ids 1 and 2 are the Windows values of OK and Cancel, behind other captions.
  t.controls = {
      {101, ControlKind::Static, quben ? "Quben" : "TALVORN"},
      {102, ControlKind::Static, "version 0.1"},
      {103, ControlKind::Static, "written by the TALVORN developers"},
      {104, ControlKind::Static, "global analysis of interacting macromolecules"},
      {105, ControlKind::Static, "questions and reports: through the project's issue tracker"},
      {106, ControlKind::Static, ""},
      {1, ControlKind::PushButton, "agree"},
      {2, ControlKind::PushButton, "don't agree"},
  };
  return t;
}
