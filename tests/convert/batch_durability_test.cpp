// What a run does when the machine or the file system works against it: very
// long lines, names that lead back to the input or to kept files, inputs that
// shrink, threads or memory that run out, and the order in which the output
// is made durable.
#include <gtest/gtest.h>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "convert/run/batch.h"
#include "tests/support/batch_result.h"
#include "tests/support/faulty_output.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

namespace tarvola::convert {
namespace {

using tarvola::testing::ReadFileBytes;
using tarvola::testing::WriteFileBytes;

const std::string kInput = "pt,lon,lat\r\n1,105,0\r\n2,17.25,-33.5\r\n";
const std::string kOutput = "zone,pt,lon,lat\r\n48,1,500000,0,\r\n33,2,709013.251,6291014.947,\r\n";
const std::string kEarlier = "earlier output, must survive\r\n";

BatchResult RunGeo(const std::string& input, const BatchSettings& s = {}) {
  GeoToUTMFileOptions o;
  o.ignoreFirstRow = true;
  o.skipLead = true;
  return ConvertFileGeoToUTM(input, o, s);
}

class Durability : public ::testing::Test {
 protected:
  void SetUp() override { WriteFileBytes(input, kInput); }
  tarvola::testing::TempDir dir;
  std::string input = dir / "pts.csv";
  std::string output = dir / "pts_UTM.csv";
};

TEST_F(Durability, LinesLongerThanTheLimitStopTheRunNamingTheLine) {
  const std::string longLine(17u << 20, '7');
  const struct { std::string content; bool header; std::uint64_t line; } cases[] = {
      {longLine, false, 1},                                   // a file with no line end at all
      {longLine + "\r\n1,2\r\n", true, 1},                    // the header line
      {"a,b\r\n1,2\n3,4\r" + longLine + "\n5,6\r\n", false, 4},  // CR LF, LF and CR before it
  };
  for (const auto& c : cases) {
    WriteFileBytes(input, c.content);
    WriteFileBytes(output, kEarlier);
    for (unsigned threads : {1u, 4u}) {
      BatchSettings s;
      s.threads = threads;
      GeoToUTMFileOptions o;
      o.ignoreFirstRow = c.header;
      const BatchResult r = ConvertFileGeoToUTM(input, o, s);
      ASSERT_FALSE(r) << "line " << c.line << ", " << threads << " threads";
      EXPECT_EQ(r.error().kind, BatchError::LineTooLong);
      EXPECT_EQ(r.error().line, c.line);
      EXPECT_EQ(r.error().path, input);
      EXPECT_EQ(ReadFileBytes(output), kEarlier);
      EXPECT_EQ(dir.Names().size(), 2u);
    }
    // Read from a descriptor (standard input), where the file cannot be read
    // again, the line is numbered alike.
    const int fd = ::open(input.c_str(), O_RDONLY);
    BatchSettings s;
    s.inputFd = fd;
    s.outputFd = ::open("/dev/null", O_WRONLY);
    GeoToUTMFileOptions o;
    o.ignoreFirstRow = c.header;
    const BatchResult r = ConvertFileGeoToUTM("standard input", o, s);
    ::close(fd);
    ::close(s.outputFd);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().line, c.line);
  }
  // Below the limit a long line is a record like any other.
  WriteFileBytes(input, std::string(3u << 20, '7') + ",1,tail");
  const BatchResult r = ConvertFileGeoToUTM(input, {}, {});
  ASSERT_TRUE(r) << tarvola::testing::Why(r);
  EXPECT_EQ(r->records, 1u);
}

TEST_F(Durability, TheLineLimitCountsTheTextWhateverTheLineEnd) {
  // A record whose text is exactly the limit, or one byte more, then each
  // kind of line end (none: the end of the file).
  const std::size_t limit = std::size_t{16} << 20;
  for (const std::size_t text : {limit, limit + 1}) {
    const std::string line = "1,2," + std::string(text - 4, 'x');
    for (const std::string end : {"\n", "\r\n", "\r", "\r" "5,6\r\n", ""}) {
      for (const bool header : {false, true}) {
        WriteFileBytes(input, (header ? line : "3,4\r\n" + line) + end);
        for (unsigned threads : {1u, 4u}) {
          BatchSettings s;
          s.threads = threads;
          GeoToUTMFileOptions o;
          o.ignoreFirstRow = header;
          const BatchResult r = ConvertFileGeoToUTM(input, o, s);
          const std::string shown = std::to_string(text) + " bytes, end \"" + end.substr(0, 2) + "\"" +
                                    (header ? ", header" : "") + ", " + std::to_string(threads) + " threads";
          if (text == limit) {
            EXPECT_TRUE(r) << shown << ": " << tarvola::testing::Why(r);
          } else {
            ASSERT_FALSE(r) << shown;
            EXPECT_EQ(r.error().kind, BatchError::LineTooLong) << shown;
            EXPECT_EQ(r.error().line, header ? 1u : 2u) << shown;
          }
        }
      }
    }
  }
}

TEST_F(Durability, WhatStandsUnderTheOutputName) {
  // The input is a link to its own derived output.
  WriteFileBytes(output, kInput);
  std::filesystem::remove(input);
  std::filesystem::create_symlink("pts_UTM.csv", input);
  BatchResult r = RunGeo(input);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, BatchError::SameFile);
  EXPECT_EQ(ReadFileBytes(output), kInput);
  std::filesystem::remove(input);
  WriteFileBytes(input, kInput);

  // A read-only earlier output is kept as the user marked it.
  WriteFileBytes(output, kEarlier);
  ::chmod(output.c_str(), 0444);
  r = RunGeo(input);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, BatchError::OutputReadOnly);
  EXPECT_EQ(r.error().path, output);
  EXPECT_EQ(ReadFileBytes(output), kEarlier);
  std::filesystem::remove(output);

  // A linked earlier output: the target is replaced, the link stays.
  std::filesystem::create_directory(dir / "kept");
  WriteFileBytes(dir / "kept/target.csv", kEarlier);
  std::filesystem::create_symlink("kept/target.csv", output);
  r = RunGeo(input);
  ASSERT_TRUE(r) << tarvola::testing::Why(r);
  EXPECT_TRUE(std::filesystem::is_symlink(output));
  EXPECT_EQ(ReadFileBytes(dir / "kept/target.csv"), kOutput);
  EXPECT_EQ((std::vector<std::string>{"target.csv"}), [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir / "kept")) names.push_back(e.path().filename());
    return names;
  }());
}

TEST_F(Durability, ANameTooLongFailsBeforeConverting) {
  const std::string longInput = dir / (std::string(250, 'p') + ".csv");  // output name: 258 bytes
  WriteFileBytes(longInput, kInput);
  bool converted = false;
  BatchSettings s;
  s.progress = [&converted](std::uint64_t, std::uint64_t, std::uint64_t) { return converted = true; };
  const BatchResult r = RunGeo(longInput, s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, BatchError::OutputFailed);
  EXPECT_EQ(r.error().systemError, ENAMETOOLONG);
  EXPECT_FALSE(converted);
}

TEST_F(Durability, AnInputThatShrinksWhileReadFails) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += std::to_string(i) + ",16.37,48.21\r\n";
  WriteFileBytes(input, big);
  WriteFileBytes(output, kEarlier);
  BatchSettings s;
  s.threads = 1;
  s.blockSize = 4096;
  s.progress = [this](std::uint64_t, std::uint64_t, std::uint64_t) {
    ::truncate(input.c_str(), 10000);
    return true;
  };
  const BatchResult r = RunGeo(input, s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, BatchError::InputChanged);
  EXPECT_EQ(ReadFileBytes(output), kEarlier);
  EXPECT_EQ(dir.Names().size(), 2u);
}

TEST_F(Durability, RefusedThreadsGiveFewerThreadsAndTheSameOutput) {
  for (int allowed : {0, 1, 3}) {
    int started = 0;
    BatchSettings s;
    s.threads = 8;
    s.blockSize = 7;
    s.beforeThreadStart = [&] {
      if (started++ >= allowed) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    const BatchResult r = RunGeo(input, s);
    ASSERT_TRUE(r) << tarvola::testing::Why(r);
    EXPECT_EQ(ReadFileBytes(output), kOutput);
    EXPECT_EQ(r->threads, allowed <= 1 ? 1u : static_cast<unsigned>(allowed - 1));  // one of them writes
  }
}

TEST_F(Durability, RunningOutOfMemoryIsAFailedRun) {
  WriteFileBytes(output, kEarlier);
  for (unsigned threads : {1u, 4u}) {
    tarvola::testing::FaultyOutputFileSystem fs;
    fs.beforeWrite = [](std::size_t written) {
      if (written > 0) throw std::bad_alloc();
    };
    BatchSettings s;
    s.files = &fs;
    s.threads = threads;
    s.blockSize = 8;
    const BatchResult r = RunGeo(input, s);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, BatchError::OutOfMemory);
    EXPECT_EQ(ReadFileBytes(output), kEarlier);
    EXPECT_EQ(dir.Names().size(), 2u);
  }
}

// The system calls as the disk output makes them, for their order.
class RecordingCalls : public FileCalls {
 public:
  std::vector<std::string> calls;
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    if (calls.empty() || calls.back() != "write") calls.push_back("write");
    return FileCalls::Write(fd, data, size);
  }
  int Sync(int fd) override { return Note("sync", FileCalls::Sync(fd)); }
  int Close(int fd) override { return Note("close", FileCalls::Close(fd)); }
  int Link(int fd, const char* path) override { return Note("link", FileCalls::Link(fd, path)); }
  int Rename(const char* from, const char* to) override { return Note("rename", FileCalls::Rename(from, to)); }
  int SyncFolder(const char* folder) override { return Note("folder sync", FileCalls::SyncFolder(folder)); }

 private:
  int Note(const char* name, int result) {
    calls.push_back(name);
    return result;
  }
};

TEST_F(Durability, TheOutputIsOnTheDiskBeforeItsNameAndTheNameAfterIt) {
  RecordingCalls calls;
  const auto files = MakeDiskOutputFileSystem(calls);
  BatchSettings s;
  s.files = files.get();
  ASSERT_TRUE(RunGeo(input, s));
  EXPECT_EQ(ReadFileBytes(output), kOutput);
  // An anonymous temporary file is named (linked) after its sync; a named one
  // has no link step.
  std::vector<std::string> expected = {"write", "sync", "link", "close", "rename", "folder sync"};
  if (calls.calls.size() == 5) expected.erase(expected.begin() + 2);
  EXPECT_EQ(calls.calls, expected);

  // Synced ahead, an output is not synced again at its commit; written after
  // its sync, it is.
  for (const bool writeAfter : {false, true}) {
    calls.calls.clear();
    auto created = files->Create(output);
    ASSERT_TRUE(created);
    ASSERT_TRUE((*created)->Write("a"));
    ASSERT_TRUE((*created)->Sync());
    if (writeAfter) ASSERT_TRUE((*created)->Write("b"));
    ASSERT_TRUE((*created)->Commit());
    EXPECT_EQ(ReadFileBytes(output), writeAfter ? "ab" : "a");
    std::vector<std::string> want = {"write", "sync", "link", "close", "rename", "folder sync"};
    if (writeAfter) want.insert(want.begin() + 2, {"write", "sync"});
    if (std::find(calls.calls.begin(), calls.calls.end(), "link") == calls.calls.end()) {
      want.erase(std::find(want.begin(), want.end(), "link"));
    }
    EXPECT_EQ(calls.calls, want) << writeAfter;
  }
}

TEST_F(Durability, AFailingFileSyncIsAFailedRun) {
  class FailingSync : public FileCalls {
    int Sync(int) override {
      errno = EIO;
      return -1;
    }
  } calls;
  const auto files = MakeDiskOutputFileSystem(calls);
  WriteFileBytes(output, kEarlier);
  BatchSettings s;
  s.files = files.get();
  const BatchResult r = RunGeo(input, s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().systemError, EIO);
  EXPECT_EQ(ReadFileBytes(output), kEarlier);
  EXPECT_EQ(dir.Names().size(), 2u);
}

// A stop asked for during the last sync, the longest wait of a run
// (2027-01-05): the earlier output stays, nothing is left behind, the run
// says it was cancelled.
TEST_F(Durability, AStopDuringTheLastSyncKeepsTheEarlierOutput) {
  static std::atomic<bool> stop{false};
  class StoppingSync : public FileCalls {
    int Sync(int fd) override {
      stop = true;  // the signal comes while the disk is busy
      return FileCalls::Sync(fd);
    }
  } calls;
  const auto files = MakeDiskOutputFileSystem(calls);
  WriteFileBytes(output, kEarlier);
  BatchSettings s;
  s.files = files.get();
  s.stopRequested = [] { return stop.load(); };
  const BatchResult r = RunGeo(input, s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, BatchError::Cancelled);
  EXPECT_EQ(ReadFileBytes(output), kEarlier);
  EXPECT_EQ(dir.Names().size(), 2u);
}

// A disk that writes less than asked, or fails to close or to rename: the
// whole output from short writes; a failed run that keeps the earlier output
// and leaves nothing behind from the others.
TEST_F(Durability, ShortWritesAndFailingClosesOrRenames) {
  class UnreliableCalls : public FileCalls {
   public:
    std::size_t mostPerWrite = std::numeric_limits<std::size_t>::max();
    std::string failing;  // "close" or "rename"
    ssize_t Write(int fd, const void* data, std::size_t size) override {
      return FileCalls::Write(fd, data, std::min(size, mostPerWrite));
    }
    int Close(int fd) override {
      const int r = FileCalls::Close(fd);
      if (failing != "close") return r;
      errno = EIO;
      return -1;
    }
    int Rename(const char* from, const char* to) override {
      if (failing != "rename") return FileCalls::Rename(from, to);
      errno = EIO;
      return -1;
    }
  };
  for (const unsigned threads : {1u, 4u}) {
    UnreliableCalls calls;
    calls.mostPerWrite = 3;
    const auto files = MakeDiskOutputFileSystem(calls);
    BatchSettings s;
    s.files = files.get();
    s.threads = threads;
    s.blockSize = 8;
    ASSERT_TRUE(RunGeo(input, s));
    EXPECT_EQ(ReadFileBytes(output), kOutput) << threads << " threads";
  }
  for (const char* failing : {"close", "rename"}) {
    UnreliableCalls calls;
    calls.failing = failing;
    const auto files = MakeDiskOutputFileSystem(calls);
    WriteFileBytes(output, kEarlier);
    BatchSettings s;
    s.files = files.get();
    const BatchResult r = RunGeo(input, s);
    ASSERT_FALSE(r) << failing;
    EXPECT_EQ(r.error().systemError, EIO) << failing;
    EXPECT_EQ(ReadFileBytes(output), kEarlier) << failing;
    EXPECT_EQ(dir.Names().size(), 2u) << failing;
  }
}

// Standard input from a pipe hands the text over in pieces: a line end whose
// CR and LF arrive in two reads is still one line end, in the header too.
TEST_F(Durability, LineEndsSplitAcrossReadsOfAPipe) {
  for (const std::size_t cut : {kInput.find('\r') + 1, kInput.find("\r\n2") + 1, kInput.find("17.2") + 2}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&, cut] {
      (void)!::write(fds[1], kInput.data(), cut);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      (void)!::write(fds[1], kInput.data() + cut, kInput.size() - cut);
      ::close(fds[1]);
    });
    const std::string out = dir / "out.csv";
    BatchSettings s;
    s.inputFd = fds[0];
    s.outputFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const BatchResult r = RunGeo("standard input", s);
    writer.join();
    ::close(fds[0]);
    ::close(s.outputFd);
    ASSERT_TRUE(r) << tarvola::testing::Why(r);
    EXPECT_EQ(r->records, 2u) << "cut at " << cut;
    EXPECT_EQ(ReadFileBytes(out), kOutput) << "cut at " << cut;
  }
}

// A byte range of a file, from a descriptor placed at its start, converts as
// a file of its own: the records of the range, nothing after it.
TEST_F(Durability, ARangeOfADescriptorConvertsAsAFileOfItsOwn) {
  const std::size_t start = kInput.find("1,105"), end = kInput.find("2,17");
  for (const unsigned threads : {1u, 4u}) {
    const int fd = ::open(input.c_str(), O_RDONLY);
    ASSERT_EQ(::lseek(fd, static_cast<off_t>(start), SEEK_SET), static_cast<off_t>(start));
    BatchSettings s;
    s.inputFd = fd;
    s.inputLength = end - start;
    s.outputPath = dir / "range.csv";
    s.threads = threads;
    s.blockSize = 8;
    GeoToUTMFileOptions o;
    o.skipLead = true;
    const BatchResult r = ConvertFileGeoToUTM(input, o, s);
    ::close(fd);
    ASSERT_TRUE(r) << tarvola::testing::Why(r);
    EXPECT_EQ(r->records, 1u);
    EXPECT_EQ(ReadFileBytes(dir / "range.csv"), "48,1,500000,0,\r\n");
  }
}

TEST_F(Durability, StaleTemporaryFilesOfEndedProcessesAreRemoved) {
  // A pid that cannot be running (above the kernel's limit), and ours.
  WriteFileBytes(dir / ".tarvola-2147483646-1-0.tmp", "left by a crash");
  const std::string ours = dir / (".tarvola-" + std::to_string(::getpid()) + "-1-0.tmp");
  WriteFileBytes(ours, "a run of this process");
  ASSERT_TRUE(RunGeo(input));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{".tarvola-" + std::to_string(::getpid()) + "-1-0.tmp",
                                                   "pts.csv", "pts_UTM.csv"}));
}

}  // namespace
}  // namespace tarvola::convert
