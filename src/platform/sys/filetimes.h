// File times in the form the scan files' header records keep them: three Windows file times
// (100-nanosecond intervals since 1 January 1601 UTC), read from and restored to files.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct FILETIME {
  uint32_t dwLowDateTime = 0;
  uint32_t dwHighDateTime = 0;
};

// Seconds (with nanoseconds) since the Unix epoch to and from a file time.
FILETIME FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
void FileTimeToUnix(const FILETIME& ft, int64_t* seconds, int64_t* nanoseconds);

// Reads creation, last access and last write time. The creation time is the birth time where
// the file system records one, else the last status change. False when the file cannot be
// examined.
bool GetFileTimes(const std::string& path, FILETIME* creation, FILETIME* lastAccess,
                  FILETIME* lastWrite);
// Sets last access and last write time (a Linux file system keeps no settable creation time,
// so `creation` is accepted and not applied). False on failure.
bool SetFileTimes(const std::string& path, const FILETIME& creation, const FILETIME& lastAccess,
                  const FILETIME& lastWrite);
// Last write time in whole seconds since the Unix epoch; false when the file cannot be examined.
bool GetModificationSeconds(const std::string& path, int64_t* seconds);

}  // namespace plat
