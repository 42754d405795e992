// Shared by the fuzz harnesses: the libFuzzer entry point each harness defines, a scratch
// folder for the readers that take a path, and a check that stops the run when a reader hands
// out something it must never load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// A folder of its own for this process (created once), with a trailing separator.
const std::string& ScratchFolder();
// Writes the bytes to a file in the scratch folder and returns its path.
std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size);
// Prepares the headless back end: OK-only boxes are acknowledged, other questions throw.
void QuietBackend();

}  // namespace fuzz

// A property every loaded result must have; a violation aborts, so the fuzzer (or the corpus
// replay) reports the input.
#define FUZZ_CHECK(cond)                                                         \
  do {                                                                           \
    if (!(cond)) {                                                               \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                              \
    }                                                                            \
  } while (0)
