// An output file system that writes to the disk like the real one but can be
// told to fail: a full disk after some bytes, or a final move that fails.
#pragma once

#include <cerrno>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>

#include "convert/run/output_file.h"

namespace tarvola::testing {

class FaultyOutputFileSystem : public convert::OutputFileSystem {
 public:
  std::size_t failAfterBytes = std::numeric_limits<std::size_t>::max();
  bool failCommit = false;
  std::function<void(std::size_t)> beforeWrite;  // sees the bytes written so far

  convert::Expected<std::unique_ptr<convert::OutputFile>, int> Create(const std::string& finalPath) override {
    auto real = convert::DiskOutputFileSystem().Create(finalPath);
    if (!real) return convert::Fail(real.error());
    return std::unique_ptr<convert::OutputFile>(std::make_unique<File>(*this, std::move(*real)));
  }

 private:
  class File : public convert::OutputFile {
   public:
    File(FaultyOutputFileSystem& fs, std::unique_ptr<convert::OutputFile> real) : fs_(fs), real_(std::move(real)) {}
    convert::SystemStatus Write(std::string_view bytes) override {
      if (fs_.beforeWrite) fs_.beforeWrite(written_);
      if (written_ + bytes.size() > fs_.failAfterBytes) {
        const std::size_t room = fs_.failAfterBytes - written_;
        (void)real_->Write(bytes.substr(0, room));
        written_ += room;
        return convert::Fail(ENOSPC);
      }
      written_ += bytes.size();
      return real_->Write(bytes);
    }
    convert::SystemStatus Commit() override {
      if (fs_.failCommit) {
        real_->Discard();
        return convert::Fail(EIO);
      }
      return real_->Commit();
    }
    void Discard() override { real_->Discard(); }

   private:
    FaultyOutputFileSystem& fs_;
    std::unique_ptr<convert::OutputFile> real_;
    std::size_t written_ = 0;
  };
};

}  // namespace tarvola::testing
