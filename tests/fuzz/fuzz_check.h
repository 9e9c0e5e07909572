// A property that must hold: a failure stops the fuzzer with the reason, and
// libFuzzer keeps the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
  }
}
