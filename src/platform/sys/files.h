// Files and folders: the program folder, text written in the C locale, and writes that go to
// a temporary name in the same folder and are renamed into place.
#pragma once

#include <string>
#include <vector>

namespace plat {

// The program folder, ending in '/': TALVORN_HOME when set, else the folder of the executable.
std::string ProgramFolder();
// Overrides the program folder for this process (tests); an empty string restores the default.
void SetProgramFolder(const std::string& folder);
// The work folder, ending in '/', where the numerics put their dump and scratch files: the one
// set by the program's start-up, else the program folder's "temp/".
std::string WorkFolder();
// Sets the work folder for this process; an empty string restores the default.
void SetWorkFolder(const std::string& folder);

// Writes `contents` to `path` through a temporary file in the same folder and a rename, so a
// failure never leaves half a file. Returns false (and leaves any old file intact) on failure.
bool WriteFileAtomic(const std::string& path, const std::string& contents);

// Files that are written together or not at all (a configuration with its parameter, prior and
// experiment files). Commit writes every file to a temporary name in its own folder; only when
// all were written, and the old version of every file but the last was kept under a second
// name (a link, else a copy), are they renamed into place, in the order they were added; a
// rename that still fails puts back the files already replaced. Otherwise no file is touched
// and the temporaries are removed.
class FileSet {
 public:
  // Adds a file; a second file of the same path replaces the first.
  void Add(const std::string& path, std::string contents);
  bool Empty() const { return files_.empty(); }
  // True when every file was replaced. False when none was; `failed` (when given) then holds
  // the paths that could not be written. With `flush` each file reaches the disk before it
  // replaces the old one; without it the system writes it back in its own time (a crash may
  // then lose the new contents, never the old file while it is being replaced).
  bool Commit(bool flush = true, std::vector<std::string>* failed = nullptr);

 private:
  struct Entry {
    std::string path;
    std::string contents;
  };
  std::vector<Entry> files_;
};

// Failures the next FileSet commits meet, for tests: `noLink` gets no second name by a link
// (as on file systems without hard links, or at the link limit), `noCopy` cannot be copied
// either, and nothing can be renamed onto `noReplace` (a file held open or made immutable).
// Empty paths meet no failure.
struct FileSetFaults {
  std::string noLink, noCopy, noReplace;
};
void SetFileSetFaults(const FileSetFaults& faults);

// The number of files flushed to the disk so far in this process (for tests and benchmarks).
long FlushCount();

// Moves a file that could not be used out of the way, to `path` + `suffix` (with a number
// added when that name is taken), so that it is kept rather than overwritten. Returns the new
// name, or an empty string when the file could not be moved.
std::string KeepFileAside(const std::string& path, const std::string& suffix);

// Reads a whole file; false when it cannot be opened.
bool ReadFile(const std::string& path, std::string& out);
// Reads a whole text file as ReadFile does, without the UTF-8 byte-order mark an editor may have
// put before its first line: the readers of text files read it as the same file without one.
bool ReadTextFile(const std::string& path, std::string& out);
// Removes a UTF-8 byte-order mark from the start of `text`, if it has one.
void DropByteOrderMark(std::string& text);

// Splits text into lines, accepting "\n" and "\r\n" line ends.
void SplitLines(const std::string& text, std::vector<std::string>& lines);

}  // namespace plat
