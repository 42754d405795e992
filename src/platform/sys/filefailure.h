// Words for a file or folder the program could not make, open or write: the message the
// command gives, then the path and the system's reason on a line of their own, so that a
// scientist learns which file and why ("could not create new directory\n/d/_x.xp: File exists").
#pragma once

#include <string>
#include <system_error>

namespace plat {

// What was attempted on the path; the reason is looked up for it when no error was caught.
enum class FileAccess { Read, Write, MakeFolder };

// The system's words for an error ("Permission denied").
std::string SystemReason(const std::error_code& ec);

// Why `path` cannot be read, written or made a new folder, from the state of the path and its
// folder (missing, not a folder, in the way, no permission, a read-only or full disk); an empty
// code when nothing there explains it. For callers whose failing call left no error number.
std::error_code ProbeFailure(const std::string& path, FileAccess how);

// `text`, then a line with the path (left out when `text` names it already) and the reason:
// `ec` when the failing call gave one, else what ProbeFailure finds.
std::string FileFailureText(const std::string& text, const std::string& path, FileAccess how,
                            std::error_code ec = {});

// The error number left by a failed C library call as an error code (0 gives an empty code).
std::error_code LastError();

// Creates the folder `path`, which must not exist yet (anything of that name there is
// EEXIST); its parent must exist. Returns the failure, empty on success.
std::error_code CreateNewFolder(const std::string& path);

}  // namespace plat
