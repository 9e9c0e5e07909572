// The input of a batch run, read with POSIX calls.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "convert/run/batch.h"

namespace tarvola::convert {

using BatchStatus = Expected<void, BatchFailure>;

// Opened without blocking so that a FIFO cannot hang the window, and accepted
// only when it is a regular file.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  BatchStatus Open(const std::string& path);
  // Reads an open descriptor (standard input), a pipe or a file, named path
  // in failures; the descriptor is not closed. length: at most that many
  // bytes are read (0: to the end).
  BatchStatus Adopt(int fd, const std::string& path, std::uint64_t length = 0);
  // Asked while a read waits on a pipe or a terminal: true stops the wait
  // (Cancelled).
  void SetStopRequested(std::function<bool()> stopRequested) { stopRequested_ = std::move(stopRequested); }
  // Appends up to want bytes to buf; sets eof at the end of the input.
  BatchStatus ReadMore(std::string& buf, std::size_t want, bool& eof);

  std::uint64_t size() const { return size_; }  // 0 for a pipe
  bool stream() const { return stream_; }
  std::uint64_t bytesRead() const { return bytesRead_; }
  // A file this opened itself (not a descriptor adopted, nor a pipe): one
  // whose bytes may be read anywhere with pread.
  int fileFd() const { return owned_ && !stream_ ? fd_ : -1; }
  // The file's identity, to recognise it under another name.
  bool IsFile(dev_t device, ino_t inode) const { return device == device_ && inode == inode_; }

 private:
  BatchFailure Failure(BatchError kind, int systemError) const;

  std::string path_;
  std::function<bool()> stopRequested_;
  int fd_ = -1;
  bool owned_ = true;
  bool stream_ = false;  // not a regular file: no size, read to its end
  std::uint64_t size_ = 0;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t length_ = 0;  // 0: no limit
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace tarvola::convert
