// Splitting a file name into folder, base name and extension (either path separator).
#pragma once

#include <string>

struct XPPathParts {
  std::string folder;  // with its trailing separator, or empty
  std::string base;    // name without extension
  std::string ext;     // extension with its point, or empty
};

inline XPPathParts XPSplitPath(const std::string& path) {
  XPPathParts p;
  const size_t slash = path.find_last_of("/\\");
  p.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  p.base = dot == std::string::npos ? name : name.substr(0, dot);
  p.ext = dot == std::string::npos ? std::string() : name.substr(dot);
  return p;
}
