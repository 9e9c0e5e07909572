// Reading a batch result in tests: what failed, in a line a failing
// assertion can print.
#pragma once

#include <cstring>
#include <string>

#include "convert/batch.h"

namespace tarvola::testing {

inline std::string Why(const convert::BatchResult& r) {
  if (r) return "succeeded";
  const convert::BatchFailure& f = r.error();
  return "failure " + std::to_string(static_cast<int>(f.kind)) + " on '" + f.path + "'" +
         (f.systemError ? std::string(": ") + std::strerror(f.systemError) : std::string());
}

}  // namespace tarvola::testing
