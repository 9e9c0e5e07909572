// The one way batch conversions write files. Tests substitute their own
// OutputFileSystem to simulate full disks and failing moves.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "convert/expected.h"

namespace tarvola::convert {

// A system error number (errno) where an operation failed.
using SystemStatus = Expected<void, int>;

// An output being written. Nothing appears under the final name until Commit
// succeeds; a failed or discarded output leaves no file behind and whatever
// was under the final name untouched.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual SystemStatus Write(std::string_view bytes) = 0;
  // Puts the complete output under its final name.
  virtual SystemStatus Commit() = 0;
  // Throws the output away. Also what destroying an uncommitted output does.
  virtual void Discard() = 0;
};

class OutputFileSystem {
 public:
  virtual ~OutputFileSystem() = default;
  // Starts an output that will replace finalPath.
  virtual Expected<std::unique_ptr<OutputFile>, int> Create(const std::string& finalPath) = 0;
};

// Writes to a temporary file beside finalPath and renames it over finalPath.
OutputFileSystem& DiskOutputFileSystem();

}  // namespace tarvola::convert
