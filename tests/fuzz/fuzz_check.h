// A property that must hold: a failure stops the fuzzer with the reason, and
// libFuzzer keeps the input that caused it.
#pragma once

#include <dirent.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
  }
}

// A folder of its own for the runs of one fuzz target, made once (pattern
// ends in XXXXXX, as mkdtemp wants).
inline std::string MakeScratchFolder(const char* pattern) {
  std::string name(pattern);
  return std::string(::mkdtemp(name.data()));
}

// The files of folder, not counting those whose names start with a dot.
inline int VisibleEntries(const std::string& folder) {
  int n = 0;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
    ::closedir(d);
  }
  return n;
}
