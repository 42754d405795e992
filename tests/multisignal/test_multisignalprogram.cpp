// A whole program run on the headless back end, as a new user would go: the generator writes
// one sample of two species seen at two signals (the species' loadings at each signal are their
// concentrations times their chromophores' extinctions), both sets load, the multi-signal mode
// links them as one set of two signals, the dialog enters the chromophores and the species in
// multiples, Global Run decomposes, the copied distribution table gives back the concentrations
// that made the data, and the condition calculator reports on the two chromophores.
#include <gtest/gtest.h>

#include "multisignalprogramfixture.h"

namespace {

// One template serves both signals.
class MultiSignalProgram : public MultiSignalProgramTest {};

TEST_F(MultiSignalProgram, GeneratedSignalsDecomposeIntoTheLoadedSpecies) {
  ASSERT_EQ(Run(GenerateOnOneTemplate()), 0) << err_;
  LoadLinkAndDecompose();
}

}  // namespace
