#include "convert/run/input_file.h"

#include <algorithm>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "convert/run/output_file.h"

namespace tarvola::convert {

InputFile::~InputFile() {
  if (fd_ >= 0 && owned_) ::close(fd_);
}

BatchStatus InputFile::Adopt(int fd, const std::string& path, std::uint64_t length) {
  path_ = path;
  fd_ = fd;
  owned_ = false;
  length_ = length;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return Fail(Failure(BatchError::InputUnreadable, errno));
  if (S_ISDIR(st.st_mode)) return Fail(Failure(BatchError::InputNotRegular, EISDIR));
  stream_ = !S_ISREG(st.st_mode);
  if (!stream_) {
    // A redirected file is read from where the descriptor stands.
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    size_ = static_cast<std::uint64_t>(st.st_size - (at > 0 ? at : 0));
    if (length_ > 0 && length_ < size_) size_ = length_;
  }
  device_ = st.st_dev;
  inode_ = st.st_ino;
  return {};
}

BatchFailure InputFile::Failure(BatchError kind, int systemError) const {
  return BatchFailure{.kind = kind, .path = path_, .systemError = systemError};
}

BatchStatus InputFile::Open(const std::string& path) {
  path_ = path;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) return Fail(Failure(BatchError::InputUnreadable, errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return Fail(Failure(BatchError::InputUnreadable, errno));
  if (!S_ISREG(st.st_mode)) return Fail(Failure(BatchError::InputNotRegular, S_ISDIR(st.st_mode) ? EISDIR : 0));
  size_ = static_cast<std::uint64_t>(st.st_size);
  device_ = st.st_dev;
  inode_ = st.st_ino;
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  return {};
}

BatchStatus InputFile::ReadMore(std::string& buf, std::size_t want, bool& eof) {
  // A pipe or a terminal may wait for ever: wait in short steps, so that a
  // stop asked meanwhile (by a signal that interrupted another thread, or
  // none) ends the wait.
  if (stream_ && stopRequested_) {
    if (auto ready = WaitUntilReady(fd_, POLLIN, stopRequested_); !ready) {
      return Fail(Failure(ready.error() == ECANCELED ? BatchError::Cancelled : BatchError::InputUnreadable,
                          ready.error() == ECANCELED ? 0 : ready.error()));
    }
  }
  if (length_ > 0) {
    if (bytesRead_ >= length_) {
      eof = true;
      return {};
    }
    want = static_cast<std::size_t>(std::min<std::uint64_t>(want, length_ - bytesRead_));
  }
  const std::size_t old = buf.size();
  buf.resize(old + want);
  for (;;) {
    const ssize_t n = ::read(fd_, buf.data() + old, want);
    if (n < 0 && errno == EINTR && !(stopRequested_ && stopRequested_())) continue;
    if (n < 0 && errno == EINTR) {
      buf.resize(old);
      return Fail(Failure(BatchError::Cancelled, 0));
    }
    if (n < 0) {
      const int err = errno;
      buf.resize(old);
      return Fail(Failure(BatchError::InputUnreadable, err));
    }
    buf.resize(old + static_cast<std::size_t>(n));
    eof = n == 0;
    bytesRead_ += static_cast<std::uint64_t>(n);
    // Cut short of the size it had when opened: someone is rewriting it, and
    // what was read is not the file.
    if (eof && bytesRead_ < size_) return Fail(Failure(BatchError::InputChanged, 0));
    return {};
  }
}

}  // namespace tarvola::convert
