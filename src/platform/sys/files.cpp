#include "platform/sys/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/ui/answers.h"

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

// Failures a test makes the commits meet (SetFileSetFaults).
std::mutex g_faultMu;
FileSetFaults g_faults;

FileSetFaults Faults() {
  std::lock_guard lk(g_faultMu);
  return g_faults;
}

// A copy of `from` at the new name `to` (never over an existing file), with its permissions.
bool CopyOldVersion(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    ::close(in);
    return false;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(in, buf, sizeof buf);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t n = ::write(out, buf + done, static_cast<std::size_t>(got - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        break;
      }
      done += n;
    }
    if (!ok) break;
  }
  ::close(in);
  if (::close(out) != 0) ok = false;
  if (!ok) std::remove(to.c_str());
  return ok;
}

// Keeps an existing file under a second name, so that it can be put back after a later rename
// of the set fails: a hard link where the file system offers one (and the file is below its
// link limit), else a copy. Returns the name; "" when there is no old file to keep. False
// when an old file exists but could not be kept: then it must not be replaced.
bool KeepOldVersion(const std::string& path, std::string& kept) {
  kept.clear();
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (!fs::exists(st)) return true;
  const bool symlink = fs::is_symlink(st);
  if (!symlink && !fs::is_regular_file(st)) return false;
  const FileSetFaults faults = Faults();
  const bool noLink = faults.noLink == path, noCopy = faults.noCopy == path;
  for (int k = 0; k < 100; ++k) {
    const std::string name = path + ".old-" + std::to_string(::getpid()) + "-" + std::to_string(k);
    if (fs::exists(fs::symlink_status(name, ec))) continue;
    if (!noLink && ::link(path.c_str(), name.c_str()) == 0) {
      kept = name;
      return true;
    }
    if (!noLink && errno == EEXIST) continue;
    if (noCopy) return false;
    if (symlink) {
      fs::copy_symlink(path, name, ec);  // a link in the file's place is kept as a link
      if (ec) return false;
    } else if (!CopyOldVersion(path, name)) {
      return false;
    }
    kept = name;
    return true;
  }
  return false;
}

// Renames a written temporary onto its file.
bool Replace(const std::string& temp, const std::string& path) {
  if (Faults().noReplace == path) return false;
  return std::rename(temp.c_str(), path.c_str()) == 0;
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
  // Every file is written. Keep the old version of each file that a later failure may have to
  // put back (the last file's old version is never needed: when its rename fails it is still
  // there); an old file that can be neither linked nor copied stops the commit before any file
  // is replaced, since a rollback could not bring it back.
  std::vector<std::string> old(files_.size());
  auto removeKept = [&] {
    for (std::string& o : old)
      if (!o.empty()) std::remove(o.c_str());
  };
  for (std::size_t i = 0; i + 1 < files_.size(); ++i) {
    if (KeepOldVersion(files_[i].path, old[i])) continue;
    if (failed) failed->push_back(files_[i].path);
    removeKept();
    removeTemps(0);
    return false;
  }
  std::size_t done = 0;
  for (; done < files_.size(); ++done)
    if (!Replace(temps[done], files_[done].path)) break;
  if (done < files_.size()) {
    if (failed) failed->push_back(files_[done].path);
    if (!old[done].empty()) std::remove(old[done].c_str());
    old[done].clear();
    removeTemps(done);
    for (std::size_t i = 0; i < done; ++i) {
      if (old[i].empty()) {
        std::remove(files_[i].path.c_str());  // a file the set made new
      } else if (std::rename(old[i].c_str(), files_[i].path.c_str()) == 0) {
        old[i].clear();
      } else if (failed) {
        // Never lost: the old version stays under its second name, and the box names it.
        failed->push_back(files_[i].path + " (its old version is kept as " + old[i] + ")");
      }
    }
    // The files after the failed one were never replaced: their kept second names go.
    for (std::size_t i = done + 1; i < old.size(); ++i)
      if (!old[i].empty()) std::remove(old[i].c_str());
    return false;
  }
  removeKept();
  // A file written for the user is work a command did: a Cancel after it keeps the analysis as
  // the command left it. The numerics' scratch files in the work folder are no such work.
  const std::string scratch = WorkFolder();
  for (const Entry& e : files_)
    if (e.path.compare(0, scratch.size(), scratch) != 0) {
      NoteWorkDone();
      break;
    }
  return true;
}

void SetFileSetFaults(const FileSetFaults& faults) {
  std::lock_guard lk(g_faultMu);
  g_faults = faults;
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

void DropByteOrderMark(std::string& text) {
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
}

bool ReadTextFile(const std::string& path, std::string& out) {
  if (!ReadFile(path, out)) return false;
  DropByteOrderMark(out);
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
