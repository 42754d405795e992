#include "platform/sys/files.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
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

namespace {

std::atomic<long> g_flushes{0};

// Writes `contents` to a new temporary file beside `path`; returns its name, or "" on failure
// (nothing left behind). A directory in the file's place counts as a failure here, before any
// file of a set is replaced.
std::string WriteTemporary(const std::string& path, const std::string& contents, bool flush) {
  namespace fs = std::filesystem;
  fs::path target(path);
  std::error_code ec;
  if (fs::is_directory(target, ec)) return std::string();
  fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return std::string();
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
  if (ok && flush) {
    if (::fsync(fd) != 0) ok = false;
    ++g_flushes;
  }
  if (::close(fd) != 0) ok = false;
  if (ok) {
    // Keep the permissions of a file being replaced; new files get the usual 0644.
    auto perms = fs::exists(target, ec) ? fs::status(target, ec).permissions()
                                        : (fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::others_read);
    fs::permissions(tmpl, perms, ec);
  }
  if (!ok) {
    std::remove(tmpl.c_str());
    return std::string();
  }
  return tmpl;
}

// A second name (hard link) for an existing file, so that it can be put back after a failed
// rename; "" when there is no old file or the file system offers no links.
std::string KeepOldVersion(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::string();
  for (int k = 0; k < 100; ++k) {
    const std::string name = path + ".old-" + std::to_string(::getpid()) + "-" + std::to_string(k);
    if (::link(path.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) return std::string();
  }
  return std::string();
}

}  // namespace

long FlushCount() { return g_flushes.load(); }

void FileSet::Add(const std::string& path, std::string contents) {
  for (Entry& e : files_)
    if (e.path == path) {
      e.contents = std::move(contents);
      return;
    }
  files_.push_back({path, std::move(contents)});
}

bool FileSet::Commit(bool flush, std::vector<std::string>* failed) {
  if (failed) failed->clear();
  std::vector<std::string> temps(files_.size());
  bool ok = true;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    temps[i] = WriteTemporary(files_[i].path, files_[i].contents, flush);
    if (temps[i].empty()) {
      ok = false;
      if (failed) failed->push_back(files_[i].path);
    }
  }
  auto removeTemps = [&](std::size_t from) {
    for (std::size_t i = from; i < temps.size(); ++i)
      if (!temps[i].empty()) std::remove(temps[i].c_str());
  };
  if (!ok) {
    removeTemps(0);
    return false;
  }
  // Every file is written: replace them one by one, keeping the old versions until all are in
  // (the last file's old version is never needed: when its rename fails it is still there).
  std::vector<std::string> old(files_.size());
  std::size_t done = 0;
  for (; done < files_.size(); ++done) {
    if (done + 1 < files_.size()) old[done] = KeepOldVersion(files_[done].path);
    if (std::rename(temps[done].c_str(), files_[done].path.c_str()) != 0) break;
  }
  if (done < files_.size()) {
    if (failed) failed->push_back(files_[done].path);
    if (!old[done].empty()) std::remove(old[done].c_str());
    removeTemps(done);
    for (std::size_t i = 0; i < done; ++i) {
      if (!old[i].empty())
        std::rename(old[i].c_str(), files_[i].path.c_str());
      else
        std::remove(files_[i].path.c_str());
    }
    return false;
  }
  for (const std::string& o : old)
    if (!o.empty()) std::remove(o.c_str());
  return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& contents) {
  FileSet one;
  one.Add(path, contents);
  return one.Commit(true);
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
