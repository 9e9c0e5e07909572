#include "convert/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace tarvola::convert {
namespace {

std::string Reason(int err) { return std::strerror(err); }

class DiskOutputFile final : public OutputFile {
 public:
  DiskOutputFile(int fd, std::string tempPath, std::string finalPath)
      : fd_(fd), tempPath_(std::move(tempPath)), finalPath_(std::move(finalPath)) {}
  ~DiskOutputFile() override { Discard(); }

  bool Write(std::string_view bytes, std::string& error) override {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        error = Reason(errno);
        return false;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    return true;
  }

  bool Commit(std::string& error) override {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      error = Reason(errno);
      ::unlink(tempPath_.c_str());
      return false;
    }
    if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
      error = Reason(errno);
      ::unlink(tempPath_.c_str());
      return false;
    }
    committed_ = true;
    return true;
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
  std::unique_ptr<OutputFile> Create(const std::string& finalPath, std::string& error) override {
    // The temporary file sits in the output's folder so the final rename
    // cannot cross file systems. It is created with the ordinary 0666 & ~umask
    // mode, so the finished file has the permissions any new file gets.
    static std::atomic<unsigned> counter{0};
    const auto stamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    // A short hidden name, so that a long output name cannot make the
    // temporary one too long, and the file lists do not show it meanwhile.
    const std::size_t slash = finalPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string temp = folder + ".tarvola-" + std::to_string(::getpid()) + "-" +
                               std::to_string(stamp % 1000000007ULL) + "-" + std::to_string(counter++) + ".tmp";
      const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) return std::make_unique<DiskOutputFile>(fd, temp, finalPath);
      if (errno != EEXIST) {
        error = Reason(errno);
        return nullptr;
      }
    }
    error = "no free temporary file name";
    return nullptr;
  }
};

}  // namespace

OutputFileSystem& DiskOutputFileSystem() {
  static TempAndRenameFileSystem files;
  return files;
}

}  // namespace tarvola::convert
