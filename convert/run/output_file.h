// The one way batch conversions write files. Tests substitute their own
// OutputFileSystem to simulate full disks and failing moves, or their own
// FileCalls to watch the system calls of the disk output.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "convert/model/expected.h"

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
  // Puts the complete output under its final name, durably.
  virtual SystemStatus Commit() = 0;
  // Makes what was written so far durable ahead of Commit, which then has
  // only the name left to put in place (for work that can wait on the disk
  // while something else runs).
  virtual SystemStatus Sync() { return {}; }
  // Throws the output away. Also what destroying an uncommitted output does.
  virtual void Discard() = 0;
  // All that the open file fd holds from its offset on, appended.
  virtual SystemStatus Append(int fd);
  // Bytes given to the output so far (what a stream has passed on).
  virtual std::uint64_t bytesWritten() const { return 0; }
};

class OutputFileSystem {
 public:
  virtual ~OutputFileSystem() = default;
  // Starts an output that will replace finalPath (through a symbolic link:
  // its target). Fails before anything is written when the name cannot be.
  virtual Expected<std::unique_ptr<OutputFile>, int> Create(const std::string& finalPath) = 0;
};

// The system calls of the disk output, as the system has them (-1 and errno
// on failure).
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* data, std::size_t size);
  virtual int Sync(int fd);
  virtual int Close(int fd);
  // Gives the open anonymous file fd the name path.
  virtual int Link(int fd, const char* path);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
  // Makes the folder's entries (a rename into it) durable.
  virtual int SyncFolder(const char* folder);
};

// Writes to a temporary file in the output's folder (an anonymous one where
// the file system has them, so that a crash leaves nothing behind), syncs it,
// renames it over the final name and syncs the folder.
std::unique_ptr<OutputFileSystem> MakeDiskOutputFileSystem(FileCalls& calls);

// The output streamed to an open descriptor (standard output): written as it
// comes, nothing to commit or throw away. A pipe whose reader is slow is
// waited on in short steps, asking stopRequested (may be empty) between them.
Expected<std::unique_ptr<OutputFile>, int> StreamOutput(int fd, std::function<bool()> stopRequested = {});

// Waits until fd is ready for events (POLLIN or POLLOUT), in steps short
// enough that a stop is noticed within a fraction of a second: fails with
// ECANCELED once stopRequested says so, or with the system's error.
SystemStatus WaitUntilReady(int fd, short events, const std::function<bool()>& stopRequested);
OutputFileSystem& DiskOutputFileSystem();

}  // namespace tarvola::convert
