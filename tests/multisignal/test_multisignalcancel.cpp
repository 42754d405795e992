// Multiwavelength Discrete/Continuous over the loaded example (one velocity experiment): a Cancel
// at its link questions leaves the model and its parameters as they were; the questions answered
// switch to the multi-signal mode with one signal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/sourcetree.h"
#include "config/modelkeys.h"
#include "multisignalprogramfixture.h"

namespace {

namespace fs = std::filesystem;

class MultiWLSelection : public MultiSignalProgramTest {};

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(MultiWLSelection, CancelAtTheLinksKeepsTheModelAndAnswersSwitchIt) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  fs::copy(sourcetree::Example(), dir_ + "example", fs::copy_options::recursive);
  const std::string before = dir_ + "before.global_species", after = dir_ + "after.global_species";
  ASSERT_EQ(Run("autoack on\ndialog 306\nsave \"" + before + "\"\ncommand 717\n"
                "messagebox No match \"1 wavelengths correct?\"\ninput cancel match \"# of wavelengths\"\n"
                "command 739\nsave \"" + after + "\"\ncommand 717\n"
                "messagebox Yes match \"1 wavelengths correct?\"\n"
                "messagebox Yes match \"standard configuration\"\ncommand 739\n",
                {dir_ + "example/twospecies.talvorn"}),
            0)
      << err_;
  // The parameter file names the model: the example's species analysis, its values unchanged.
  ASSERT_FALSE(FileText(before).empty());
  EXPECT_EQ(FileText(after), FileText(before));
  EXPECT_GT(out_.find("standard configuration"), out_.find(after)) << out_;

  EXPECT_TRUE(bMultiWLContiDisc);
  EXPECT_TRUE(bMultiWL_1);
  EXPECT_EQ(iLINKMWLSET[1], 1);
  EXPECT_EQ(iLINKMWLWL[1], 1);
}

}  // namespace
