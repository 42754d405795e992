/*
 * Turns Unix seconds and nanoseconds into 100-nanosecond ticks since 1601, held as two 32-bit
 * halves, and back. Reading a file's times goes from statx through FileTimeFromUnix, setting them
 * from FileTimeToUnix to utimensat. The calls on paths follow symbolic links and report failure by
 * returning false, leaving the outputs unwritten.
 */
#include "platform/sys/filetimes.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace plat {

namespace {
// 1601-01-01 to 1970-01-01 in 100 ns ticks.
constexpr int64_t kEpochDiffTicks = 116444736000000000LL;
}  // namespace

FILETIME FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
  // What is smaller than a tick is cut off: 250 ns become 2 ticks and come back as 200 ns.
  uint64_t ticks = static_cast<uint64_t>(seconds * 10000000LL + nanoseconds / 100 + kEpochDiffTicks);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<uint32_t>(ticks & 0xffffffffu);
  ft.dwHighDateTime = static_cast<uint32_t>(ticks >> 32);
  return ft;
}

void FileTimeToUnix(const FILETIME& ft, int64_t* seconds, int64_t* nanoseconds) {
  int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) |
                                       ft.dwLowDateTime) -
                  kEpochDiffTicks;
  int64_t s = ticks / 10000000LL;
  int64_t rem = ticks % 10000000LL;
  // Division rounds toward zero, so a time before 1970 can leave a negative remainder. One tick
  // before the epoch gives s = 0 and rem = -1, corrected to s = -1 and rem = 9999999, since
  // utimensat refuses negative nanoseconds.
  if (rem < 0) {
    rem += 10000000LL;
    s -= 1;
  }
  *seconds = s;
  *nanoseconds = rem * 100;
}

bool GetFileTimes(const std::string& path, FILETIME* creation, FILETIME* lastAccess,
                  FILETIME* lastWrite) {
  struct statx sx;
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  // statx succeeds even without a birth time and tells so only in stx_mask.
  const struct statx_timestamp& born = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
  if (creation) *creation = FileTimeFromUnix(born.tv_sec, born.tv_nsec);
  if (lastAccess) *lastAccess = FileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  if (lastWrite) *lastWrite = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  return true;
}

bool SetFileTimes(const std::string& path, const FILETIME& creation, const FILETIME& lastAccess,
                  const FILETIME& lastWrite) {
  (void)creation;
  // utimensat expects the access time first, then the write time.
  struct timespec ts[2];
  int64_t s, ns;
  FileTimeToUnix(lastAccess, &s, &ns);
  ts[0].tv_sec = static_cast<time_t>(s);
  ts[0].tv_nsec = static_cast<long>(ns);
  FileTimeToUnix(lastWrite, &s, &ns);
  ts[1].tv_sec = static_cast<time_t>(s);
  ts[1].tv_nsec = static_cast<long>(ns);
  return utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0;
}

bool GetModificationSeconds(const std::string& path, int64_t* seconds) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  *seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  return true;
}

}  // namespace plat
