#include "convert/run/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

namespace tarvola::convert {

int FileCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileCalls::Write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int FileCalls::Sync(int fd) { return ::fsync(fd); }
int FileCalls::Close(int fd) { return ::close(fd); }
int FileCalls::Link(int fd, const char* path) {
  // Through /proc, which needs no privilege (AT_EMPTY_PATH does).
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW);
}
int FileCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }
int FileCalls::Unlink(const char* path) { return ::unlink(path); }
int FileCalls::SyncFolder(const char* folder) {
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int r = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  errno = err;
  return r;
}

SystemStatus OutputFile::Append(int fd) {
  std::string buf(std::size_t{1} << 20, '\0');
  for (;;) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(errno);
    if (n == 0) return {};
    if (auto w = Write(std::string_view(buf.data(), static_cast<std::size_t>(n))); !w) return w;
  }
}

namespace {

constexpr std::string_view kTempPrefix = ".tarvola-";

// Only '/' separates folders here; a '\\' is part of a POSIX file name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names once symbolic links are followed, even when the last
// link points to a file that does not exist yet.
Expected<std::string, int> FollowLinks(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return Fail(errno);
    target.resize(static_cast<std::size_t>(n));
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
  return Fail(ELOOP);
}

// Hidden temporary files of runs whose process no longer exists (killed or
// crashed where no anonymous file could be used, or left by an older
// version): removed when a run starts in their folder.
void RemoveStaleTemps(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name.substr(0, kTempPrefix.size()) != kTempPrefix || name.size() < 4 ||
        name.substr(name.size() - 4) != ".tmp") {
      continue;
    }
    const long pid = std::strtol(std::string(name.substr(kTempPrefix.size())).c_str(), nullptr, 10);
    if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
    ::unlinkat(::dirfd(dir), e->d_name, 0);
  }
  ::closedir(dir);
}

// A hidden name for the temporary file, short whatever the output's name.
std::string TempName(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  const auto stamp =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  return folder + "/" + std::string(kTempPrefix) + std::to_string(::getpid()) + "-" +
         std::to_string(stamp % 1000000007ULL) + "-" + std::to_string(counter++) + ".tmp";
}

// The owner and group first (changing them clears set-id bits), then the
// permission bits; what the process may not set stays as created.
void KeepOwnerAndMode(int fd, const struct stat& earlier) {
  if (::fchown(fd, earlier.st_uid, earlier.st_gid) != 0) ::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid);
  ::fchmod(fd, earlier.st_mode & 0777);
}

// All of bytes, however many writes the system needs for them.
SystemStatus WriteAll(FileCalls& calls, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = calls.Write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

class DiskOutputFile final : public OutputFile {
 public:
  // tempPath empty: fd is an anonymous file, named only at Commit.
  DiskOutputFile(FileCalls& calls, int fd, std::string tempPath, std::string folder, std::string finalPath)
      : calls_(calls),
        fd_(fd),
        tempPath_(std::move(tempPath)),
        folder_(std::move(folder)),
        finalPath_(std::move(finalPath)) {}
  ~DiskOutputFile() override { Discard(); }

  SystemStatus Write(std::string_view bytes) override {
    synced_ = false;
    if (auto w = WriteAll(calls_, fd_, bytes); !w) return w;
    written_ += bytes.size();
    StartWriteback();
    return {};
  }

  SystemStatus Sync() override {
    if (calls_.Sync(fd_) != 0) return Fail(errno);
    synced_ = true;
    return {};
  }

  // Copied by the kernel where both files allow it.
  SystemStatus Append(int fd) override {
    synced_ = false;
    for (;;) {
      const ssize_t n = ::copy_file_range(fd, nullptr, fd_, nullptr, std::size_t{1} << 30, 0);
      if (n > 0) continue;
      if (n == 0) return {};
      if (errno == EINTR) continue;
      if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) {
        return OutputFile::Append(fd);
      }
      return Fail(errno);
    }
  }

  SystemStatus Commit() override {
    auto failed = [this](int err) {
      Discard();
      return Fail(err);
    };
    // The data is on the disk before any name points to it, so a power loss
    // leaves the old output or the new one, never an empty file.
    if (!synced_ && calls_.Sync(fd_) != 0) return failed(errno);
    if (tempPath_.empty()) {
      for (int attempt = 0;; ++attempt) {
        std::string name = TempName(folder_);
        if (calls_.Link(fd_, name.c_str()) == 0) {
          tempPath_ = std::move(name);
          break;
        }
        if (errno != EEXIST || attempt == 100) return failed(errno);
      }
    }
    const int fd = fd_;
    fd_ = -1;
    if (calls_.Close(fd) != 0) return failed(errno);
    if (calls_.Rename(tempPath_.c_str(), finalPath_.c_str()) != 0) return failed(errno);
    tempPath_.clear();
    committed_ = true;
    // A file system without folder syncs has nothing more to make durable.
    if (calls_.SyncFolder(folder_.c_str()) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS) {
      return Fail(errno);
    }
    return {};
  }

  void Discard() override {
    if (committed_) return;
    if (fd_ >= 0) {
      calls_.Close(fd_);
      fd_ = -1;
    }
    if (!tempPath_.empty()) calls_.Unlink(tempPath_.c_str());
    tempPath_.clear();
  }

 private:
  FileCalls& calls_;
  int fd_;
  std::string tempPath_;
  std::string folder_;
  std::string finalPath_;
  bool committed_ = false;
  bool synced_ = false;  // nothing written since the last Sync
  std::uint64_t written_ = 0, sent_ = 0;  // bytes written, and sent on to the disk

  // The disk starts on what is written while the run goes on, a few MiB at a
  // time, so that the sync at the end waits for the last of it only, not for
  // the whole file. A hint: the sync makes it durable either way.
  void StartWriteback() {
#if defined(__linux__)
    constexpr std::uint64_t kStep = std::uint64_t{2} << 20;
    if (written_ - sent_ < kStep) return;
    ::sync_file_range(fd_, static_cast<off_t>(sent_), static_cast<off_t>(written_ - sent_), SYNC_FILE_RANGE_WRITE);
    sent_ = written_;
#endif
  }
};

class TempAndRenameFileSystem final : public OutputFileSystem {
 public:
  explicit TempAndRenameFileSystem(FileCalls& calls) : calls_(calls) {}

  Expected<std::unique_ptr<OutputFile>, int> Create(const std::string& requested) override {
    // An earlier output that is a link keeps being one: its target is
    // replaced, in the target's own folder.
    auto finalPath = FollowLinks(requested);
    if (!finalPath) return Fail(finalPath.error());
    const std::string folder = FolderOf(*finalPath);
    // A name the file system cannot hold fails now, not at the final rename.
    const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax > 0 && NameOf(*finalPath).size() > static_cast<std::size_t>(nameMax)) return Fail(ENAMETOOLONG);

    RemoveStaleTemps(folder);
    // A new output gets the ordinary 0666 & ~umask mode, as any new file
    // does; one that replaces an earlier output keeps its mode, owner and
    // group (as far as this process may set them), so a private file stays
    // private.
    struct stat earlier {};
    const bool replaces = ::stat(finalPath->c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode);
    auto made = [&](int fd, std::string temp) {
      if (replaces) KeepOwnerAndMode(fd, earlier);
      return MakeFile(fd, std::move(temp), folder, *finalPath);
    };
    if (::access("/proc/self/fd", X_OK) == 0) {
      const int fd = calls_.Open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
      if (fd >= 0) return made(fd, {});
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return Fail(errno);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string temp = TempName(folder);
      const int fd = calls_.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) return made(fd, std::move(temp));
      if (errno != EEXIST) return Fail(errno);
    }
    return Fail(EEXIST);  // no free temporary name
  }

 private:
  std::unique_ptr<OutputFile> MakeFile(int fd, std::string temp, const std::string& folder,
                                       const std::string& finalPath) {
    return std::make_unique<DiskOutputFile>(calls_, fd, std::move(temp), folder, finalPath);
  }

  FileCalls& calls_;
};

class StreamOutputFile final : public OutputFile {
 public:
  StreamOutputFile(int fd, std::function<bool()> stopRequested) : fd_(fd), stopRequested_(std::move(stopRequested)) {
    struct stat st {};
    waits_ = stopRequested_ && ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode);
  }
  SystemStatus Write(std::string_view bytes) override {
    static FileCalls calls;
    if (!waits_) {
      const std::size_t before = bytes.size();
      auto r = WriteAll(calls, fd_, bytes);
      if (r) written_ += before;
      return r;
    }
    // Once the pipe has room, a write of PIPE_BUF bytes never blocks: the
    // wait stays in WaitUntilReady, where a stop is noticed.
    while (!bytes.empty()) {
      if (auto ready = WaitUntilReady(fd_, POLLOUT, stopRequested_); !ready) return ready;
      const ssize_t n = ::write(fd_, bytes.data(), std::min<std::size_t>(bytes.size(), PIPE_BUF));
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return Fail(errno);
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
      written_ += static_cast<std::uint64_t>(n);
    }
    return {};
  }
  SystemStatus Commit() override { return {}; }
  void Discard() override {}
  std::uint64_t bytesWritten() const override { return written_; }

 private:
  int fd_;
  std::function<bool()> stopRequested_;
  bool waits_ = false;
  std::uint64_t written_ = 0;
};

}  // namespace

SystemStatus WaitUntilReady(int fd, short events, const std::function<bool()>& stopRequested) {
  for (;;) {
    if (stopRequested && stopRequested()) return Fail(ECANCELED);
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, 100);
    if (n > 0) return {};  // ready, or an error or hang-up the next call reports
    if (n < 0 && errno != EINTR) return Fail(errno);
  }
}

Expected<std::unique_ptr<OutputFile>, int> StreamOutput(int fd, std::function<bool()> stopRequested) {
  return std::unique_ptr<OutputFile>(std::make_unique<StreamOutputFile>(fd, std::move(stopRequested)));
}

std::unique_ptr<OutputFileSystem> MakeDiskOutputFileSystem(FileCalls& calls) {
  return std::make_unique<TempAndRenameFileSystem>(calls);
}

OutputFileSystem& DiskOutputFileSystem() {
  static FileCalls calls;
  static TempAndRenameFileSystem files(calls);
  return files;
}

}  // namespace tarvola::convert
