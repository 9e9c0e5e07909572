// The one way batch conversions write files. Tests substitute their own
// OutputFileSystem to simulate full disks and failing moves.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tarvola::convert {

// An output being written. Nothing appears under the final name until Commit
// succeeds; a failed or discarded output leaves no file behind and whatever
// was under the final name untouched.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Appends bytes; false with error set (the reason, for the user) on failure.
  virtual bool Write(std::string_view bytes, std::string& error) = 0;
  // Puts the complete output under its final name.
  virtual bool Commit(std::string& error) = 0;
  // Throws the output away. Also what destroying an uncommitted output does.
  virtual void Discard() = 0;
};

class OutputFileSystem {
 public:
  virtual ~OutputFileSystem() = default;
  // Starts an output that will replace finalPath; nullptr with error set when
  // it cannot even be started.
  virtual std::unique_ptr<OutputFile> Create(const std::string& finalPath, std::string& error) = 0;
};

// Writes to a temporary file beside finalPath and renames it over finalPath.
OutputFileSystem& DiskOutputFileSystem();

}  // namespace tarvola::convert
