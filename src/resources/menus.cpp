/*
 * Builds the main window's two menu bars and the accelerator table that goes with each. Small
 * helpers turn command ids into items, separators and nested popups, functions per popup assemble
 * the larger menus, and the two loaders join them into a bar. Item texts come from the shared
 * command table unless a bar supplies its own wording, while the command id stays the same. Both
 * accelerator tables are filtered from one list of keys. Nothing is cached: each load builds a new
 * value with the same initial check marks.
 */
#include "resources/menus.h"

#include "resources/commandids.h"

#include <string>
#include <vector>

namespace {

using plat::MenuItem;
// An item with its text from the command table, and one that this menu bar words differently.
MenuItem CT(const char* text, int id, bool checked = false) {
  // `checked` is the mark the item has when the bar is loaded. The marks passed in this code are
  // constants, so a newly built bar shows them whatever the current settings are.
  MenuItem m = MenuItem::command(text, id);
  m.checked = checked;
  return m;
}
// Because the text is looked up by id, rewording a command in the table changes each item made
// with C, in both menu bars; items made with CT keep their own wording.
MenuItem C(int id, bool checked = false) { return CT(CommandText(id), id, checked); }
MenuItem S() { return MenuItem::separator(); }
// Takes the items by value, so a braced list or the result of one of the popup functions can be
// passed alike, and then moves them into the popup. Popups nest by putting one P inside the list
// of another.
MenuItem P(const char* text, std::vector<MenuItem> items) { return MenuItem::popup(text, std::move(items)); }

// The data popup of the full bar: loading by experiment type, saving, a "Model" submenu for the
// global parameters, and the configuration commands. The ITC-only bar has its own shorter list in
// LoadMenuMQUBEN, so a command added here does not appear there.
std::vector<MenuItem> FullDataPopup() {
  return {
      C(CM_LOADCOMPLETEEXPERIMENT),
      C(CM_SAVEEXPERIMENT),
      C(CM_SAVEALL),
      C(CM_REMOVEEXPERIMENT),
      S(),
      C(CM_LOADVELOCITYEXPERIMENT),
      C(CM_LOADEQUILIBRIUMYEXPERIMENT),
      C(CM_LOADMULTIEQEXPERIMENT),
      C(CM_LOADDLSEXPERIMENT),
      C(CM_LOADISOTHERMEXPERIMENT),
      C(CM_LOADITCEXPERIMENT),
      C(CM_LOADSURFBINDEXPERIMENT),
      C(CM_LOADSURFBINDCOMPEXPERIMENT),
      C(CM_LOADANISOTROPYEXPERIMENT),
      C(CM_LOADSPECTROSCOPYEXPERIMENT),
      S(),
      C(CM_EDITDATAFILES),
      S(),
      C(CM_SAVEFIT),
      C(CM_SAVETINOISE),
      S(),
      P("Model", {C(CM_SAVEGLOBALPARAMS), C(CM_READGLOBALPARAMS), C(CM_SAVEGLOBALPARAMSASDEFAULT),
                  C(CM_READDEFAULTGLOBALPARAMS), S(), C(CM_SETDEFAULTMODEL)}),
      S(),
      C(CM_UPDATECONFIG),
      C(CM_SAVECONFIG),
      C(CM_READCONFIG),
      C(CM_SETDEFAULTCONFIG),
      C(CM_RESETDEFAULTCONFIG),
      C(CM_DEEPCOPYCONFIG),
      S(),
      C(CM_EXXIT)};
}

// Five display switches start out checked: scan colours, data, residuals, stacked view and the
// every-third-point display. CM_NOSCREENREDRAW and CM_SWITCHXP in the same block start unchecked.
std::vector<MenuItem> FullDisplayPopup() {
  return {C(CM_KEYBOARDRANGE),
          C(CM_FULLRANGE),
          C(CM_DATARANGE),
          C(CM_UPDATEVIEW),
          S(),
          C(CM_ZOOMINONEDATASET),
          S(),
          C(CM_DISPLAYSURFCOMPISOXP),
          S(),
          C(CM_SETDATAMARKSIZE),
          C(CM_SCANCOLORTEMP, true),
          C(CM_DISPLAYDATA, true),
          C(CM_DISPLAYRESIDUALS, true),
          C(CM_TOGGLESHOWSTACKED, true),
          C(CM_NOSCREENREDRAW),
          C(CM_DISPLAYONLY3RDIFPOINT, true),
          C(CM_SWITCHXP),
          S(),
          C(CM_RAWMINUSTIRI),
          C(CM_RAWDATARESTORETIRI),
          S(),
          C(CM_SHOWLASTFITINFO),
          S(),
          C(CM_DISPLAYTHERMOINFO),
          S(),
          P("Pretty Curves", {C(CM_PRETTYCURVESNBPOINTS), C(CM_PRETTYCURVESDISTFACT),
                              C(CM_PRETTYCURVESMANUAL), C(CM_PRETTYCURVESFORCE1)})};
}

// A flat list with no check mark on any model at load. The heterogeneous models from CM_HETABC on
// appear again in QubenModelPopup under the same ids, partly reworded and in another order, so a
// new model of that kind has to be entered in both lists to show in both bars.
std::vector<MenuItem> FullModelPopup() {
  return {C(CM_SPECIESANALYSIS),
          C(CM_VELBOUNDSLOPE),
          S(),
          C(CM_SPECIESMASSBALANCE),
          C(CM_DISCRETEDISTRIBUTION),
          S(),
          C(CM_MIXCONTIDISC),
          C(CM_GLOBALMIXCONTIDISC),
          C(CM_MULTIWLCONTIDISC),
          C(CM_MONOCHROMFLOMULTICONTIDISC),
          S(),
          C(CM_NONIDEALSEDIMENTATION),
          S(),
          C(CM_IASINGLESPEC),
          C(CM_CONFCHANGEKIN),
          S(),
          C(CM_MONODIMER),
          C(CM_MONOTRIMER),
          C(CM_MONONMER),
          C(CM_MONODIMERTETRAMER),
          C(CM_MONOTETRAOCTAMER),
          C(CM_MONOMMERNMER),
          C(CM_ISODESMIC),
          S(),
          C(CM_HETABC),
          C(CM_HETABC2SITE),
          C(CM_HETABC2SITEINDEP),
          C(CM_HETABTRIMER),
          S(),
          C(CM_HETAABC2SITE),
          C(CM_HETAABBCC2SITE),
          C(CM_HETAABBCCHOMOHETERO),
          S(),
          C(CM_HETABCTRIPLECOMP),
          C(CM_HETABCTRIPLE),
          C(CM_HETABC2SITECOMP),
          C(CM_HETABC2SITECOMPMACRO),
          C(CM_HETABC2SITECOMP2),
          C(CM_HETABBCTRIPLE),
          C(CM_HETABBCCTRIPLE),
          S(),
          C(CM_QUADABCD)};
}

// The first three groups, down to CM_COVARMAT, are repeated item for item in the "Statistics"
// popup of LoadMenuMQUBEN; the groups after them belong to the full bar alone. None of the three
// regularization choices is checked at load.
std::vector<MenuItem> FullStatisticsPopup() {
  return {C(CM_AUTOCONFIDENCEINTERVAL),
          C(CM_CRITICALCHISQURE),
          C(CM_FSTATISTICSPREFERENCE),
          S(),
          C(CM_MONTECARLONONLINEARREGRESSION),
          C(CM_MCMCMONTECARLO),
          S(),
          C(CM_AUTOTRACEERRORPROJECTION1PARAM),
          C(CM_AUTOTRACEERRORPROJECTION2PARAM),
          C(CM_COVARMAT),
          S(),
          C(CM_GMMMINFORMATIONMAT),
          C(CM_GMMMCONSISTENCYMAT),
          C(CM_GMMMADJUSTWEIGHTS),
          C(CM_GMMAEXAMINERANGE),
          S(),
          P("Regularization", {C(CM_REGBYMAXENT), C(CM_REGBYSECONDDERIV), C(CM_NOREG)}),
          S(),
          C(CM_INTEGRATE)};
}

// Of the fitting methods here, CM_SIMPLEXFIT is the one checked at load, and the ITC-only bar
// marks the same one in its own "Fitting Options". CM_FITMANDS, also checked, has no counterpart
// in that bar.
std::vector<MenuItem> FullOptionsPopup() {
  return {C(CM_ENTERVBAR),
          P("Interaction Calculator",
            {C(CM_MASSACTIONLAW), C(CM_SPECIESRELPOPPLOT), C(CM_PPPREDICT), C(CM_PPPREDICTS), S(),
             C(CM_DNORMCALCULATOR), C(CM_CMCMCONDITIONCALCULATOR), S(), C(CM_EBELPLOT), S(),
             C(CM_PIPETTING)}),
          P("Loading Options", {C(CM_NOSPIKES, true), C(CM_CHECKTIMESTAMPS, true), S(),
                                C(CM_SUBTRACTREFITC), S(), C(CM_LOCALRMSD)}),
          P("Fitting Options", {C(CM_FITMANDS, true), C(CM_MLFIT), C(CM_SIMPLEXFIT, true),
                                C(CM_SIMANNEALFIT), S(), C(CM_SAVEFITTRAJECTORY)}),
          // Alt+G opens the Lamm options (Ctrl+G runs the GUSSI export), so that is what it shows.
          C(CM_SETLAMMOPTIONS), C(CM_THREADPREFERENCES), C(CM_SOUND), C(CM_SAVEPREFERENCES), S(),
          C(CM_GROUPEXPERIMENTS)};
}

}  // namespace

plat::MenuBar LoadMenuMENU1() {
  plat::MenuBar bar;
  bar.name = "MENU_1";
  // The entries at the top level are not all popups: CM_FITPARAMS and CM_MODIFYEXPERIMENTS are
  // plain commands placed directly on the bar. Code that walks this list has to expect both kinds.
  bar.popups = {
      P("&Data", FullDataPopup()),
      P("&Copy", {C(CM_COPYDATATABLE), C(CM_COPYFITTABLE), C(CM_COPYDISTRIBTABLE),
                  C(CM_COPYPRIORTABLE), C(CM_COPYRESTABLE), C(CM_COPYTITABLE), C(CM_COPYRITABLE),
                  S(), C(CM_COPYCONFIGTOCLPB), C(CM_PASTECONFIGFROMCLPB)}),
      P("D&isplay", FullDisplayPopup()),
      P("M&odel", FullModelPopup()),
      C(CM_FITPARAMS),
      P("Concentrations", {C(CM_INITIALIZEPARAMS)}),
      C(CM_MODIFYEXPERIMENTS),
      P("Run", {C(CM_SIMULATE), C(CM_LOCALSIMULATE)}),
      P("Fit", {C(CM_FITSTART), C(CM_LOCALOPTIMIZE)}),
      P("Constraints",
        {C(CM_CONSTRAINTS), C(CM_CONSTRAINTSNEW), C(CM_LISTCONSTRAINTS), C(CM_CONSTRAINTSRESET)}),
      P("Statistics", FullStatisticsPopup()),
      P("Generate", {C(CM_GENERATEITCXP), S(), C(CM_GENERATESEXP), C(CM_GENERATESVXP),
                     C(CM_GENERATESVISOXP), S(), C(CM_GENERATESPECTROSCOPYISOXP),
                     C(CM_GENERATEANISOISOXP), S(), C(CM_GENERATESURFBINDISOXP),
                     C(CM_GENERATESURFCOMPISOXP), S(), C(CM_GENERATESIMULATIONDEFAULTS)}),
      P("&Options", FullOptionsPopup()),
      P("Plot", {C(CM_GUSSIDFR), C(CM_GUSSIDIST)}),
      P("&Help", {C(CM_GMMA), C(CM_HELPSHOWKEYBOARDACCELS), C(CM_HOWHELP), C(CM_HELPABOUT)}),
  };
  return bar;
}

namespace {

// This unnamed namespace is the same one as above, since a source file has a single one, so the
// helpers C, CT, S and P can be used here. The last four commands, the global ITC analyses, are
// missing from the full bar's model popup.
std::vector<MenuItem> QubenModelPopup() {
  return {
      C(CM_HETABC),
      C(CM_HETABC2SITE),
      C(CM_HETABC2SITEINDEP),
      C(CM_HETABTRIMER),
      S(),
      CT("(A+A)+B+B <-> A+AB+B <-> (AA)B+B <-> (AA)BB; self-associating A with 2 symmetric sites",
         CM_HETAABC2SITE),
      CT("(A+A)+(B+B) <-> A+AB+B <-> (AA)B+B <-> A+A(BB) <-> (AA)(BB); self-assoc A and B",
         CM_HETAABBCC2SITE),
      CT("(A+A)+(B+B) <-> A+AB+B <-> (AB)(AB); self-assoc w heterodimer of homodimers",
         CM_HETAABBCCHOMOHETERO),
      S(),
      C(CM_HETABCTRIPLECOMP),
      C(CM_HETABC2SITECOMP),
      C(CM_HETABC2SITECOMPMACRO),
      C(CM_HETABC2SITECOMP2),
      C(CM_HETABCTRIPLE),
      C(CM_HETABBCTRIPLE),
      C(CM_HETABBCCTRIPLE),
      S(),
      C(CM_QUADABCD),
      S(),
      C(CM_HETABCGLOBALITCSALT),
      C(CM_HETABCGLOBALITCTEMP),
      C(CM_HETABCGLOBALITCTEMPPHBUFFER),
      C(CM_HETABCGLOBALITCBUFFER)};
}

}  // namespace

// Arranges a subset of the commands for ITC work. Some entries move rather than vanish:
// "Constraints" and "Fitting Options" sit inside "Fit", and "Generate" and "Plot" are single
// commands instead of popups, running CM_GENERATEITCXP and CM_GUSSIDFR.
plat::MenuBar LoadMenuMQUBEN() {
  plat::MenuBar bar;
  bar.name = "MQUBEN";
  // CT is used where this bar's wording differs from the command table. Such a text carries its
  // own key hint after the tab: the ^U of CM_UPDATECONFIG corresponds to row "U" in
  // LoadAccelerators, so changing that key means changing both places.
  bar.popups = {
      P("&Data",
        {C(CM_LOADITCEXPERIMENT), S(), C(CM_EXCLUDEISOTHERMDATAPOINTS), C(CM_SUBTRACTREFITC), S(),
         C(CM_LOADCOMPLETEEXPERIMENT), C(CM_SAVEEXPERIMENT), C(CM_SAVEALL), C(CM_REMOVEEXPERIMENT),
         S(), CT("update current configuration \t^U", CM_UPDATECONFIG),
         CT("save current configuration as \t^W", CM_SAVECONFIG),
         CT("read configuration from file \t^C", CM_READCONFIG),
         CT("copy all data and save as new config", CM_DEEPCOPYCONFIG), S(), C(CM_EXXIT)}),
      P("&Copy", {C(CM_COPYDATATABLE), C(CM_COPYFITTABLE), C(CM_COPYRESTABLE), S(),
                  C(CM_COPYVISUALIZESPECIES)}),
      P("D&isplay", {C(CM_KEYBOARDRANGE), C(CM_FULLRANGE), CT("Data Range", CM_DATARANGE),
                     C(CM_UPDATEVIEW), S(), C(CM_ZOOMINONEDATASET), C(CM_SETDATAMARKSIZE),
                     C(CM_SWITCHXP), S(), CT("Show Last Fit Info Again", CM_SHOWLASTFITINFO), S(),
                     CT("Display Thermodynamic Information", CM_DISPLAYTHERMOINFO), S(),
                     C(CM_VISUALIZESPECIES)}),
      P("M&odel", QubenModelPopup()),
      C(CM_FITPARAMS),
      CT("Experiment Parameters", CM_MODIFYEXPERIMENTS),
      P("Run", {C(CM_SIMULATE), C(CM_LOCALSIMULATE)}),
      P("Fit", {CT("&Global Fit", CM_FITSTART), C(CM_LOCALOPTIMIZE), S(),
                P("Constraints", {C(CM_CONSTRAINTS), C(CM_CONSTRAINTSNEW), C(CM_LISTCONSTRAINTS),
                                  C(CM_CONSTRAINTSRESET)}),
                P("Fitting Options", {C(CM_MLFIT), C(CM_SIMPLEXFIT, true), C(CM_SIMANNEALFIT), S(),
                                      C(CM_SAVEFITTRAJECTORY)})}),
      P("Statistics", {C(CM_AUTOCONFIDENCEINTERVAL), C(CM_CRITICALCHISQURE),
                       C(CM_FSTATISTICSPREFERENCE), S(), C(CM_MONTECARLONONLINEARREGRESSION),
                       C(CM_MCMCMONTECARLO), S(), C(CM_AUTOTRACEERRORPROJECTION1PARAM),
                       C(CM_AUTOTRACEERRORPROJECTION2PARAM), C(CM_COVARMAT)}),
      P("&Options", {CT("Generate", CM_GENERATEITCXP),
                     P("Interaction Calculator", {C(CM_MASSACTIONLAW), C(CM_SPECIESRELPOPPLOT)}),
                     C(CM_GENERATESIMULATIONDEFAULTS), C(CM_SAVEPREFERENCES)}),
      CT("Plot", CM_GUSSIDFR),
      P("&Help", {CT("switch to GMMA TALVORN mode", CM_GMMA), C(CM_HELPINDEX),
                  C(CM_HELPSHOWKEYBOARDACCELS), C(CM_HOWHELP), C(CM_HELPABOUT)}),
  };
  return bar;
}

// One list of rows serves both tables: 303 receives all 20 rows, 1036 the 13 marked inQuben.
plat::AcceleratorTable LoadAccelerators(int resourceId) {
  struct Row {
    const char* key;
    // True for Alt plus the key, false for Ctrl plus the key; a row cannot ask for both or for
    // neither. This is how "G" can appear twice, as Ctrl+G for CM_GUSSIALL and Alt+G for
    // CM_SETLAMMOPTIONS.
    bool alt;
    int id;
    // Whether the key also works with the ITC-only bar. Ctrl+I, Ctrl+L, Ctrl+N and Ctrl+V are off
    // there because that bar has no item for their commands.
    bool inQuben;
  };
  // CM_GUSSIALL and CM_MOUSESLIDETOGGLE have no item in either menu bar, so their rows here are
  // what makes them reachable from this code.
  static const Row rows[] = {
      {"A", false, CM_SAVEALL, true},
      {"C", false, CM_READCONFIG, true},
      {"D", false, CM_DATARANGE, true},
      {"E", false, CM_LOADCOMPLETEEXPERIMENT, true},
      {"F", false, CM_FITSTART, true},
      {"G", false, CM_GUSSIALL, true},
      {"G", true, CM_SETLAMMOPTIONS, false},
      {"I", false, CM_INTEGRATE, false},
      {"L", false, CM_LOADVELOCITYEXPERIMENT, false},
      {"M", true, CM_MOUSESLIDETOGGLE, false},
      {"N", false, CM_RAWMINUSTIRI, false},
      {"O", false, CM_SHOWLASTFITINFO, true},
      {"P", false, CM_FITPARAMS, true},
      {"R", false, CM_SIMULATE, true},
      {"S", false, CM_SAVEFIT, true},
      {"T", false, CM_DISPLAYTHERMOINFO, true},
      {"U", false, CM_UPDATECONFIG, true},
      {"V", false, CM_PASTECONFIGFROMCLPB, false},
      {"W", false, CM_SAVECONFIG, false},
      {"X", false, CM_MODIFYEXPERIMENTS, true},
  };
  plat::AcceleratorTable t;
  // Any other id gives back the table as constructed, with no entries and without the requested id
  // stored in it.
  if (resourceId != IDA_MENU1 && resourceId != IDA_MQUBEN) return t;
  t.resourceId = resourceId;
  for (const Row& r : rows) {
    // Both Alt rows are dropped for the ITC-only bar, which leaves it with Ctrl keys alone.
    if (resourceId == IDA_MQUBEN && !r.inQuben) continue;
    plat::Accelerator a;
    a.key = r.key;
    a.alt = r.alt;
    // Derived from alt, so each entry has exactly one of the two modifiers set.
    a.ctrl = !r.alt;
    a.id = r.id;
    t.entries.push_back(a);
  }
  return t;
}
