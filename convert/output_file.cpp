#include "convert/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

namespace tarvola::convert {
namespace {

class DiskOutputFile final : public OutputFile {
 public:
  DiskOutputFile(int fd, std::string tempPath, std::string finalPath)
      : fd_(fd), tempPath_(std::move(tempPath)), finalPath_(std::move(finalPath)) {}
  ~DiskOutputFile() override { Discard(); }

  SystemStatus Write(std::string_view bytes) override {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Fail(errno);
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    return {};
  }

  SystemStatus Commit() override {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      const int err = errno;
      ::unlink(tempPath_.c_str());
      return Fail(err);
    }
    if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
      const int err = errno;
      ::unlink(tempPath_.c_str());
      return Fail(err);
    }
    committed_ = true;
    return {};
  }

  void Discard() override {
    if (committed_) return;
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }

 private:
  int fd_;
  std::string tempPath_;
  std::string finalPath_;
  bool committed_ = false;
};

class TempAndRenameFileSystem final : public OutputFileSystem {
 public:
  Expected<std::unique_ptr<OutputFile>, int> Create(const std::string& finalPath) override {
    // The temporary file sits in the output's folder so the final rename
    // cannot cross file systems. It is created with the ordinary 0666 & ~umask
    // mode, so the finished file has the permissions any new file gets.
    static std::atomic<unsigned> counter{0};
    const auto stamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    // A short hidden name, so that a long output name cannot make the
    // temporary one too long, and the file lists do not show it meanwhile.
    // Only '/' separates folders here; a '\\' is part of a POSIX file name.
    const std::size_t slash = finalPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string temp = folder + ".tarvola-" + std::to_string(::getpid()) + "-" +
                               std::to_string(stamp % 1000000007ULL) + "-" + std::to_string(counter++) + ".tmp";
      const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) return std::unique_ptr<OutputFile>(std::make_unique<DiskOutputFile>(fd, temp, finalPath));
      if (errno != EEXIST) return Fail(errno);
    }
    return Fail(EEXIST);  // no free temporary name
  }
};

}  // namespace

OutputFileSystem& DiskOutputFileSystem() {
  static TempAndRenameFileSystem files;
  return files;
}

}  // namespace tarvola::convert
