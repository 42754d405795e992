/*
 * Finds the reason for a failed file operation and words it for the user. FileFailureText prefers
 * the caller's error code and otherwise asks ProbeFailure, which inspects the path after the event
 * and changes nothing on disk. CreateNewFolder falls back on the same probe.
 */
#include "platform/sys/filefailure.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace plat {
namespace fs = std::filesystem;

namespace {

std::error_code Code(int err) { return std::error_code(err, std::generic_category()); }

// The folder a new entry named `path` goes into ("." for a bare name).
fs::path ParentOf(const std::string& path) {
  // A trailing slash leaves no file name, so "/d/new/" is first cut to "/d/new", whose parent is
  // "/d".
  fs::path p(path);
  while (p.has_filename() == false && p.has_parent_path() && p != p.parent_path()) p = p.parent_path();
  const fs::path parent = p.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Why nothing new can be put into the folder `dir`.
std::error_code FolderRefuses(const fs::path& dir) {
  std::error_code ec;
  if (!fs::exists(dir, ec)) return Code(ENOENT);
  if (!fs::is_directory(dir, ec)) return Code(ENOTDIR);
  // Adding an entry takes both write and search permission on the folder.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return LastError();
  struct statvfs st {};
  if (::statvfs(dir.c_str(), &st) == 0 && st.f_bavail == 0) return Code(ENOSPC);
  return {};
}

}  // namespace

// Call this directly after the failing call, before another one can change errno.
std::error_code LastError() { return errno ? Code(errno) : std::error_code(); }

std::string SystemReason(const std::error_code& ec) {
  return ec ? ec.message() : "the system gave no reason";
}

std::error_code ProbeFailure(const std::string& path, FileAccess how) {
  std::error_code ec;
  if (path.empty()) return Code(ENOENT);
  const fs::file_status st = fs::status(path, ec);
  const bool there = fs::exists(st);
  switch (how) {
    case FileAccess::Read:
      // For reading, only a plain file in the folder's place matters; a full or locked folder
      // still means the file is missing.
      if (!there) return FolderRefuses(ParentOf(path)) == Code(ENOTDIR) ? Code(ENOTDIR) : Code(ENOENT);
      if (fs::is_directory(st)) return Code(EISDIR);
      if (::access(path.c_str(), R_OK) != 0) return LastError();
      return {};
    case FileAccess::Write:
      if (there && fs::is_directory(st)) return Code(EISDIR);
      if (there && ::access(path.c_str(), W_OK) != 0) return LastError();
      // Checked even for an existing writable file, since FileSet writes a temporary beside it
      // first.
      return FolderRefuses(ParentOf(path));
    case FileAccess::MakeFolder:
      // A link whose target is missing does not count as existing, yet it blocks mkdir, so the
      // link itself is looked at too.
      if (there || fs::is_symlink(fs::symlink_status(path, ec))) return Code(EEXIST);
      return FolderRefuses(ParentOf(path));
  }
  return {};
}

std::string FileFailureText(const std::string& text, const std::string& path, FileAccess how,
                            std::error_code ec) {
  if (!ec) ec = ProbeFailure(path, how);
  std::string out = text;
  while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
  out += '\n';
  if (path.empty()) out += "(no file name given): ";
  else if (text.find(path) == std::string::npos) out += path + ": ";
  return out + SystemReason(ec);
}

std::error_code CreateNewFolder(const std::string& path) {
  if (path.empty()) return Code(ENOENT);
  errno = 0;
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  const std::error_code ec = LastError();
  return ec ? ec : ProbeFailure(path, FileAccess::MakeFolder);
}

}  // namespace plat
