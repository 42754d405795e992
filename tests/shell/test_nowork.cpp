// Commands the data or model at hand gives no work: each says why in a box naming the command,
// where it did nothing and said nothing; beside each, the same command where it has work.
#include <gtest/gtest.h>

#include <string>

#include "experiments/xpcollection.h"
#include "shell/script_session.h"
#include "tools/xpconcplane.h"

namespace {

class NoWork : public ScriptSessionTest {
 protected:
  void TearDown() override {
    RemoveAllData();
    plat::SetContentFactory(nullptr);
    ScriptSessionTest::TearDown();
  }
  // The script lines that load three velocity scans under the start-up species model.
  std::string LoadVelocity() {
    return "open" + Template("scan") + "\ninput 1 match \"LOAD FILES\"\ndialog 399 press 1\n" +
           "input 0.73 match \"global vbar\"\nsave \"" + dir_ + "run.xp\"\n" + velocity;
  }
  // The message box of the transcript with this caption ("" when none was shown).
  std::string Box(const std::string& caption) const {
    const std::string head = "messagebox\t" + caption + "\t";
    const std::size_t at = out_.find(head);
    if (at == std::string::npos) return {};
    const std::size_t from = at + head.size();
    return out_.substr(from, out_.find('\t', from) - from);
  }
};

TEST_F(NoWork, ModelCommandsSayWhyUnderAModelTheyCannotUseAndRunUnderATwoComponentModel) {
  // Velocity data under the species model: the generator, the calculator and the explorers say
  // why. Then the twins under A + B: each command goes to its work (the generator to its save
  // dialog, cancelled). The calculator's total of 1e39 uM is refused with its range (it said
  // "must be 0 or more"), 10 M is taken.
  ASSERT_EQ(Run("autoack on\n" + LoadVelocity() + "command 1012\ncommand 579\ncommand 955\ncommand 1018\n" +
                "menu \"Model/A+B <-> AB Hetero-Association\"\ndialog 314\n"
                "save cancel match \"generate SV data\"\ncommand 1012\n"
                "save cancel match \"generate ITC\"\ncommand 579\n"
                "input 1e39 match \"c(A) [uM]\"\n"
                "input 1e7 match \"c(A) [uM] must be from 0 to 10000000\"\n"
                "input 1 match \"c(B) [uM]\"\n"
                "command 955\ncommand 1018\n"),
            0)
      << err_;
  ASSERT_EQ(GetNExpAllocated(), 1) << out_;
  const struct {
    const char* caption;
    const char* says;
  } refusals[] = {
      {"Sedimentation Velocity Boundary xp",
       "nothing to simulate with the model \"Species Analysis\": this experiment is simulated for an interaction of "
       "two components (A + B) - select such a model in the Model menu first"},
      {"ITC xp", "or of three with a triple complex or with B and C competing for A - select such a model"},
      {"Mass Action Law",
       "no mass action law to solve with the model \"Species Analysis\": the calculator solves the equilibria of a "
       "self-association or of an interaction of two, three or four components"},
      {"Display 2d Isotherms",
       "no isotherms to show with the model \"Species Analysis\": they are those of an interaction of two "
       "components (A + B)"},
  };
  for (const auto& r : refusals) {
    EXPECT_NE(Box(r.caption).find(r.says), std::string::npos) << r.caption << "\n" << out_;
    // Said once: the twin under A + B says nothing of the kind.
    EXPECT_EQ(out_.find("messagebox\t" + std::string(r.caption) + "\t", out_.find(r.says) + 1), std::string::npos)
        << r.caption;
  }
  EXPECT_NE(out_.find("save\tgenerate SV data"), std::string::npos) << out_;
  EXPECT_NE(out_.find("save\tgenerate ITC data"), std::string::npos) << out_;
  EXPECT_NE(out_.find("\"1e39\" refused: c(A) [uM] must be from 0 to 10000000"), std::string::npos) << out_;
  EXPECT_NE(out_.find("with c(A,tot) = 10000000.000000 uM, c(B,tot) = 1.000000 uM:\\n\\nc[A] = "), std::string::npos)
      << out_;
  EXPECT_TRUE(bAllConcPlanesOn);
  ASSERT_NE(ppAllConcPlanes, nullptr);
  EXPECT_NE(ppAllConcPlanes[1], nullptr);
  // Switched off as the command does, for the tests after this one.
  for (int i = 1; i <= iMaxExp; ++i) {
    delete ppAllConcPlanes[i];
    ppAllConcPlanes[i] = nullptr;
  }
  bAllConcPlanesOn = false;
}

// Display 2d Isotherms under A + B without data.
TEST_F(NoWork, ExplorersWithoutDataSayWhy) {
  ASSERT_EQ(Run("autoack on\nmenu \"Model/A+B <-> AB Hetero-Association\"\ncommand 1018\n"), 0) << err_;
  EXPECT_EQ(Box("Display 2d Isotherms"),
            "no data: an isotherm is shown in the panel of each loaded experiment - load data first")
      << out_;
  EXPECT_FALSE(bAllConcPlanesOn);
}

// A constraint with nothing floated (nothing loaded) says why; with s and D of a species of the
// loaded scans floated the entry asks for the parameters to bound.
TEST_F(NoWork, ConstraintsWithNothingFloatedSayWhy) {
  ASSERT_EQ(Run("autoack on\ncommand 589\n" + LoadVelocity() + "dialog 306 401=1 403=1 404=1\ncommand 212\n" +
                "messagebox No match \"check parameters that should have lower/upper limits\"\ncommand 589\n"),
            0)
      << err_;
  const std::string says = "no parameter is floated - a constraint bounds a floated parameter: float it first";
  EXPECT_EQ(Box("Constrain Parameters"), says) << out_;
  EXPECT_EQ(out_.find(says, out_.find(says) + 1), std::string::npos) << out_;
}

}  // namespace
