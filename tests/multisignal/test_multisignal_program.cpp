// A whole session on the headless back end as a new user would run it: two velocity templates
// load, the generator writes one sample of two species at two signals (one template per signal,
// the species' loadings scaled by their chromophores' extinctions at that signal), both sets load
// with their true meniscus and bottom, the multi-signal mode links them as one set of two signals,
// the dialog enters the chromophores and the species in multiples, Global Run decomposes, the
// copied distribution table of set 1 gives back both loadings, and the condition calculator
// reports on the two chromophores.
#include <gtest/gtest.h>

#include "multisignalprogramfixture.h"

namespace {

class MultiSignalProgramSession : public MultiSignalProgramTest {};

TEST_F(MultiSignalProgramSession, TwoTemplatesGenerateTwoSignalsThatDecomposeIntoTheLoadings) {
  ASSERT_EQ(Run("autoack on\nopen" + Template("first") +
                "\ninput 1 match \"LOAD FILES\"\ndialog 399 469=6.2 470=7.2 press 1\n"
                "input 0.73 match \"global vbar\"\nsave \"" + dir_ + "t1.xp\"\n" + velocity +
                "open" + Template("second") +
                "\ninput 1 match \"LOAD FILES\"\ndialog 399 469=6.2 470=7.2 press 1\n"
                "save \"" + dir_ + "t2.xp\"\n" + velocity + Generate(0, true, 2) + Generate(1, false, 2)),
            0)
      << err_;
  ASSERT_EQ(GetNExpAllocated(), 2) << err_;
  LoadLinkAndDecompose();
}

}  // namespace
