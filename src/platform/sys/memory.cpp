#include "platform/sys/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace plat {

namespace {

// Lowers `bytes` to `limit` when the limit is set (0 stands for "not known yet").
void Lower(std::uint64_t& bytes, std::uint64_t limit) {
  if (limit > 0 && (bytes == 0 || limit < bytes)) bytes = limit;
}

std::uint64_t ResourceLimit(int resource) {
  rlimit r{};
  if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<std::uint64_t>(r.rlim_cur);
}

// The memory limit of the process's control group (version 2), 0 when there is none.
std::uint64_t ControlGroupLimit() {
  std::ifstream in("/sys/fs/cgroup/memory.max");
  std::string text;
  if (!(in >> text) || text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return std::strtoull(text.c_str(), nullptr, 10);  // saturates on overflow
}

}  // namespace

std::uint64_t UsableMemoryBytes() {
  std::uint64_t bytes = 0;
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && size > 0) bytes = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
  Lower(bytes, ResourceLimit(RLIMIT_AS));
  Lower(bytes, ResourceLimit(RLIMIT_DATA));
  Lower(bytes, ControlGroupLimit());
  return bytes;
}

}  // namespace plat
