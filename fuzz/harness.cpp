/*
 * Gives the harnesses a scratch folder named after the process id, so parallel runs do not
 * overwrite each other's inputs, and puts the shared headless back end into a known state before
 * an input is read.
 */
#include "harness.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/headless/headless.h"

namespace fuzz {

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    namespace fs = std::filesystem;
    const fs::path p = fs::temp_directory_path() / ("talvorn-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p.string() + "/";
  }();
  return folder;
}

std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = ScratchFolder() + name;
  // The unnamed stream closes at the end of this statement, so the bytes are in the file before a
  // reader opens the returned path.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                              static_cast<std::streamsize>(size));
  return path;
}

void QuietBackend() {
  auto& hb = plat::headless::defaultBackend();
  hb.clear();
  hb.setAutoAcknowledge(true);
}

}  // namespace fuzz
