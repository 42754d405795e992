// How much memory this process can use: what a computation that sizes its arrays from the
// user's settings checks before it allocates them.
#pragma once

#include <cstdint>

namespace plat {

// The bytes of memory the process may take: the computer's physical memory, lowered to the
// process's address-space and data limits and to the memory limit of its control group, when
// those are set. 0 when none of them can be found.
std::uint64_t UsableMemoryBytes();

}  // namespace plat
