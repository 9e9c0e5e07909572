// Reading a batch result in tests: what failed, in a line a failing
// assertion can print, and failure kinds printed as their names.
#pragma once

#include <cstring>
#include <ostream>
#include <string>

#include "convert/run/batch.h"

namespace tarvola::convert {

inline const char* ErrorName(BatchError kind) {
  switch (kind) {
    case BatchError::NoFileSelected: return "NoFileSelected";
    case BatchError::InputNotRegular: return "InputNotRegular";
    case BatchError::InputUnreadable: return "InputUnreadable";
    case BatchError::EmptyInput: return "EmptyInput";
    case BatchError::ZoneNotANumber: return "ZoneNotANumber";
    case BatchError::OutputFailed: return "OutputFailed";
    case BatchError::Cancelled: return "Cancelled";
    case BatchError::LineTooLong: return "LineTooLong";
    case BatchError::InputChanged: return "InputChanged";
    case BatchError::OutOfMemory: return "OutOfMemory";
    case BatchError::SameFile: return "SameFile";
    case BatchError::OutputReadOnly: return "OutputReadOnly";
    case BatchError::OutputNotRegular: return "OutputNotRegular";
    case BatchError::ColumnNotInHeader: return "ColumnNotInHeader";
    case BatchError::FieldNamedTwice: return "FieldNamedTwice";
    case BatchError::UnreadableRecord: return "UnreadableRecord";
    case BatchError::OutOfRangeRecord: return "OutOfRangeRecord";
  }
  return "?";
}

// gtest prints a failure kind by this (found by argument-dependent lookup).
inline void PrintTo(BatchError kind, std::ostream* os) { *os << ErrorName(kind); }

}  // namespace tarvola::convert

namespace tarvola::testing {

inline std::string Why(const convert::BatchResult& r) {
  if (r) return "succeeded";
  const convert::BatchFailure& f = r.error();
  return std::string("failure ") + convert::ErrorName(f.kind) + " on '" + f.path + "'" +
         (f.systemError ? std::string(": ") + std::strerror(f.systemError) : std::string());
}

}  // namespace tarvola::testing
