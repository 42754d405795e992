// The Lamm-solver settings dialog as data: group boxes as static texts, then their controls.
#include "resources/lammtemplate.h"

namespace {

using plat::ControlKind;
using plat::ControlTemplate;

ControlTemplate Label(const char* text) { return {0, ControlKind::Static, text, true, false, 0}; }
ControlTemplate Edit(int id, std::size_t limit = 19) { return {id, ControlKind::Edit, "", true, false, limit}; }
ControlTemplate Check(int id, const char* text) { return {id, ControlKind::CheckBox, text, true, false, 0}; }
ControlTemplate Radio(int id, const char* text, bool first) {
  return {id, ControlKind::RadioButton, text, true, first, 0};
}

plat::DialogTemplate Make() {
  plat::DialogTemplate t;
  t.id = 880;
  t.caption = "Numerical Control of Lamm Equation Solution";
  t.controls = {
      Label("Finite Element Algorithm"),
      Radio(142, "automatic finite element algorithm", true),
      Radio(143, "Claverie algorithm", false),
      Radio(144, "moving hat algorithm", false),
      Check(145, "automatic s_grid"), Edit(146),
      Label("normalized s for automatic change"), Edit(870),
      Label("when optimized"), Edit(149),
      Label("Temporal Discretization"),
      Radio(141, "times from wwt", true),
      Radio(957, "ramp rotor speed", false),
      Check(873, "fix timestep"),
      Label("max dc/c"), Edit(872),
      Label("Finite Element Spatial Discretization"),
      Check(136, "automatic dynamic grid size"),
      Label("default FE grid size"), Edit(137),
      Label("points per sigma"), Edit(138),
      Label("lower limit"), Edit(139),
      Label("upper limit"), Edit(140),
      Check(150, "optimize time-invariant grid spacing"),
      Check(151, "dynamically truncate grid"), Edit(152),
      Label("Backdiffusion"),
      Check(879, "shut off back-diffusion"),
      Label("level"), Edit(135),
      Label("Sedimentation/Reaction Systems"),
      Label("max relative sedimentation per step"), Edit(874),
      Label("max relative chemical reaction per step"), Edit(875),
      Check(876, "limit stepsize control to fitting limits"),
      Label("correction level (1 to 3)"), Edit(877),
      Check(342, "mulit-threaded kinetics"),
      Check(341, "fix dt (sr)"),
      Label("Account for Finite Resolution in ABS"),
      Check(153, "simulate time resolution"),
      Check(154, "simulate radial resolution"),
      Label("radial range of convolution (cm)"), Edit(155),
      Label("scan velocity (cm/min)"), Edit(156),
      Check(878, "tesing mode"),
      Check(884, "save intermediate results to c:\\temp"),
      {0, ControlKind::Static, "Fit Tolerance", false, false, 0},
      {147, ControlKind::Edit, "", false, false, 19},
      {148, ControlKind::CheckBox, "Experimental Initial Distribution", false, false, 0},
      {1, ControlKind::PushButton, "OK", true, false, 0},
      {2, ControlKind::PushButton, "Cancel", true, false, 0},
  };
  return t;
}

}  // namespace

const plat::DialogTemplate& LammDialogTemplate() {
  static const plat::DialogTemplate t = Make();
  return t;
}
