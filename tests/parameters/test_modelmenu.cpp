// The model menu marks, the model-dependent items and the species visualisation questions.
#include <gtest/gtest.h>

#include <functional>

#include "param_fixture.h"
#include "parameters/globalparams.h"

using ModelMenu = ModelWindowTest;

namespace {
// The id of the item after `id` in its popup, 0 when none, -1 when `id` is absent.
int NextId(const plat::MenuBar& m, int id) {
  // A lambda held in an auto variable cannot name itself, so the walk goes through a std::function
  // that it captures by reference and calls for the nested popups.
  std::function<int(const std::vector<plat::MenuItem>&)> walk = [&](const auto& items) -> int {
    for (std::size_t i = 0; i < items.size(); ++i) {
      // The neighbour is read from the same vector, so the last item of a popup gives 0 even when
      // the menu bar goes on after that popup.
      if (items[i].kind == plat::MenuItem::Kind::Command && items[i].id == id)
        return i + 1 < items.size() ? items[i + 1].id : 0;
      // Only -1 lets the search go on. A 0 from a nested popup means that the item was found as
      // the last one there, and it must be returned as it is.
      if (items[i].kind == plat::MenuItem::Kind::Popup)
        if (int r = walk(items[i].items); r != -1) return r;
    }
    return -1;
  };
  return walk(m.popups);
}
}  // namespace

TEST_F(ModelMenu, ALinkageAnalysisThenHeteroAssociationMarksOnlyTheLast) {
  XpMenuKinds k;
  k.itc = k.allITC = k.bufferVaries = true;
  W().ApplyXPDependentMenu(k);
  // Command 575 is refused unless the data are all ITC with variable buffer, so these globals must
  // be set before it, besides the kinds passed to the menu.
  bAllXpITC = bAllXpITC_BufferVariation = true;
  W().Command(575);
  EXPECT_EQ(Marked(), std::vector<int>{575});
  W().Command(267);
  EXPECT_EQ(Marked(), std::vector<int>{267});
}

TEST_F(ModelMenu, FitVbarItemWithHybridAndVelocityDataThenTheHydrodynamicItemBeforeIt) {
  Add(1, SEDVELOCITY);
  W().CmGlobalMixContiDisc();
  EXPECT_TRUE(bFitVBARMenu);
  // The item goes in directly before 218. Later 551 goes in directly before 526, so the order is
  // then 551, 526, 218.
  EXPECT_EQ(NextId(M(), 526), 218);
  bXpContainSwIsotherm = true;
  W().UpdateModelDependentMenu();
  EXPECT_EQ(NextId(M(), 551), 526);
  bNonidealHeteroAssoc = true;
  W().UpdateModelDependentMenu();
  EXPECT_TRUE(M().find(551)->checked);
  // The item follows the data, not its own mark: without s_w isotherms the update takes 551 out
  // although it was checked a moment ago.
  bXpContainSwIsotherm = false;
  W().UpdateModelDependentMenu();
  EXPECT_EQ(NextId(M(), 551), -1);
  W().CmHetABC();
  EXPECT_EQ(NextId(M(), 526), -1) << "no hybrid model: no VBAR fit";
}

TEST_F(ModelMenu, CheckModelMenuRebuildsMarksAndInsertsOnce) {
  W().CmMultiWLContiDisc();
  W().CheckModelMenu();
  // The second call is the point of the test: rebuilding the menu must find item 806 already there
  // and not insert it again.
  W().CheckModelMenu();
  int count = 0;
  // Counts over the whole menu tree, since a lookup by id would return a hit whether the item is
  // there once or twice.
  std::function<void(const std::vector<plat::MenuItem>&)> walk = [&](const auto& items) {
    for (const auto& it : items) {
      if (it.kind == plat::MenuItem::Kind::Command && it.id == 806) ++count;
      if (it.kind == plat::MenuItem::Kind::Popup) walk(it.items);
    }
  };
  walk(M().popups);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Marked(), std::vector<int>{739});
  EXPECT_TRUE(M().find(959)->checked) << "simplex, with neither other method preferred";
}

using SpeciesVisualisation = ModelWindowTest;

namespace {
// Texts of the message boxes with this caption, in the order they were shown, so a comparison
// checks the wording, the number and the order of the questions at once.
std::vector<std::string> Questions() {
  std::vector<std::string> q;
  for (const auto& e : plat::headless::defaultBackend().transcript())
    if (e.kind == "messagebox" && e.caption == "Visualize Species") q.push_back(e.text);
  return q;
}
}  // namespace

TEST_F(SpeciesVisualisation, HeteroAssociationWithOnlyItcAsksForTheComplexFirst) {
  CExperiment* e = Add(1, ITC);
  // Without this flag the command asks nothing and leaves the display off, as the last test here
  // shows.
  bVisualizeFreeComplexMenu = true;
  W().CmHetABC();
  hb().expectMessageBox("Visualize Species", plat::IDYES);
  W().CmVisualizeSpecies();
  EXPECT_EQ(Questions(), std::vector<std::string>{"show AB complex?"});
  EXPECT_TRUE(e->VisualizeAB);
  EXPECT_TRUE(bVisualizeFreeComplex);
}

TEST_F(SpeciesVisualisation, TripleComplexWithItcAsksForTheSyringeFirstAndAllNoLeavesTheDisplayOn) {
  CExperiment* e = Add(1, ITC);
  Add(2, SEDEQUILIBRIUM);
  bVisualizeFreeComplexMenu = true;
  // Put in by hand so that the mark of item 128 can be looked up below.
  M().insertBefore(543, plat::MenuItem::command("Show Distribution of Extra Free or Complex Species", 128));
  W().CmHetABCTriple();
  // One No for each of the five questions. The experiment's own switches then stay off, while the
  // display as a whole still goes on.
  for (int i = 0; i < 5; i++) hb().expectMessageBox("Visualize Species", plat::IDNO);
  W().CmVisualizeSpecies();
  EXPECT_EQ(Questions(), (std::vector<std::string>{"show heat from reaction in syringe?", "show free (active) A?",
                                                   "show free (active) B?", "show free (active) C?",
                                                   "show ABC complex?"}));
  EXPECT_TRUE(bVisualizeFreeComplex);
  EXPECT_TRUE(M().find(128)->checked);
  EXPECT_FALSE(e->VisualizeSyringe || e->VisualizeA || e->VisualizeABC);
  // The display is on at this point, so the key switches it off and clears the mark, with no
  // further question.
  hb().window().Key({plat::VK_ESCAPE, 27, false, false, false});  // Escape: as the command
  EXPECT_FALSE(bVisualizeFreeComplex);
  EXPECT_FALSE(M().find(128)->checked);
}

TEST_F(SpeciesVisualisation, NothingForModelsWithoutAGroupOrWithoutTheMenu) {
  Add(1, SEDEQUILIBRIUM);
  W().CmHetABC();
  W().CmVisualizeSpecies();
  EXPECT_FALSE(bVisualizeFreeComplex) << "items not in the menu";
  // With the flag set, the model is the only reason left for asking nothing. The first call above
  // tested the reverse: a model that has questions, but no menu items.
  bVisualizeFreeComplexMenu = true;
  W().CmQuadABCD();
  W().CmVisualizeSpecies();
  W().CmHetABC2SiteCompMACRO();
  W().CmVisualizeSpecies();
  EXPECT_FALSE(bVisualizeFreeComplex);
  EXPECT_TRUE(Questions().empty());
}
