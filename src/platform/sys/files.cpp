#include "platform/sys/files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace plat {

namespace {
std::mutex g_mu;
std::string g_override;
std::string g_workFolder;

std::string withSlash(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}
}  // namespace

std::string ProgramFolder() {
  std::lock_guard lk(g_mu);
  if (!g_override.empty()) return g_override;
  if (const char* home = std::getenv("TALVORN_HOME"); home && *home) return withSlash(home);
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  return withSlash(exe.parent_path().string());
}

void SetProgramFolder(const std::string& folder) {
  std::lock_guard lk(g_mu);
  g_override = folder.empty() ? std::string() : withSlash(folder);
}

std::string WorkFolder() {
  {
    std::lock_guard lk(g_mu);
    if (!g_workFolder.empty()) return g_workFolder;
  }
  return ProgramFolder() + "temp/";
}

void SetWorkFolder(const std::string& folder) {
  std::lock_guard lk(g_mu);
  g_workFolder = folder.empty() ? std::string() : withSlash(folder);
}

std::string KeepFileAside(const std::string& path, const std::string& suffix) {
  std::error_code ec;
  for (int k = 1; k <= 999; ++k) {
    const std::string to = path + suffix + (k == 1 ? std::string() : "." + std::to_string(k));
    if (std::filesystem::exists(to, ec)) continue;
    return std::rename(path.c_str(), to.c_str()) == 0 ? to : std::string();
  }
  return std::string();
}

bool WriteFileAtomic(const std::string& path, const std::string& contents) {
  namespace fs = std::filesystem;
  fs::path target(path);
  fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return false;
  bool ok = true;
  const char* p = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok) {
    // Keep the permissions of a file being replaced; new files get the usual 0644.
    std::error_code ec;
    auto perms = fs::exists(target, ec) ? fs::status(target, ec).permissions()
                                        : (fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::others_read);
    fs::permissions(tmpl, perms, ec);
    if (std::rename(tmpl.c_str(), path.c_str()) != 0) ok = false;
  }
  if (!ok) std::remove(tmpl.c_str());
  return ok;
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

void SplitLines(const std::string& text, std::vector<std::string>& lines) {
  lines.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::size_t end = nl == std::string::npos ? text.size() : nl;
    std::size_t len = end - start;
    if (len > 0 && text[start + len - 1] == '\r') --len;
    lines.emplace_back(text, start, len);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}

}  // namespace plat
