// Failures of a batch run: each is reported, and leaves nothing but what was
// on the disk before (input and any earlier output, byte for byte).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/run/batch.h"
#include "tests/support/faulty_output.h"
#include "tests/support/batch_result.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

namespace tarvola::convert {
namespace {

using tarvola::testing::ReadFileBytes;
using tarvola::testing::WriteFileBytes;

// Runs the batch converters against real files in a temporary folder and checks both the returned
// result and what is left in that folder. Most tests are written once against a fixture and run
// for each direction through a function pointer in the test parameter. The fixture writes the
// input before each test; a test then usually puts a marker file under the derived output name,
// runs, and compares bytes and the number of names. Disk faults come from a substitute file system
// passed in the settings. The plain tests at the end cover matters of one direction only.
const std::string kGeoInput = "pt,lon,lat,h\r\n1,105,0,1\r\n2,17.25,-33.5,2\r\n3,-74.0445,40.6892,3\r\n";
const std::string kEarlier = "earlier output, must survive\r\n";

// One conversion direction as a test parameter: the function that runs it and the suffix its
// converter puts into the derived output name.
struct Direction {
  const char* name;
  // Must match the converter's own naming. Otherwise the fixture would watch a file that no run
  // writes, and the checks that it is unchanged would prove nothing.
  const char* suffix;
  BatchResult (*run)(const std::string&, const BatchSettings&);
};

BatchResult RunGeo(const std::string& in, const BatchSettings& s) {
  GeoToUTMFileOptions o;
  o.ignoreFirstRow = true;
  o.skipLead = true;
  return ConvertFileGeoToUTM(in, o, s);
}

// Runs on the same text as the other direction, so the longitudes and latitudes are simply read as
// eastings and northings. The results are no real places, which is enough for tests of files and
// errors.
BatchResult RunUTM(const std::string& in, const BatchSettings& s) {
  UTMToGeoFileOptions o;
  o.ignoreFirstRow = true;
  o.skipLead = true;
  // The rows carry no zone, so one has to be given here; without a numeric zone a run with records
  // ends in ZoneNotANumber.
  o.zoneText = "48";
  return ConvertFileUTMToGeo(in, o, s);
}

class BatchFailure : public ::testing::TestWithParam<Direction> {
 protected:
  void SetUp() override {
    input = dir / "pts.csv";
    output = dir / (std::string("pts") + GetParam().suffix + ".csv");
    WriteFileBytes(input, kGeoInput);
  }
  BatchResult Run(const BatchSettings& s = {}) { return GetParam().run(input, s); }
  // Only the input and the earlier output remain, both unchanged.
  void ExpectUntouched() {
    EXPECT_EQ(ReadFileBytes(input), kGeoInput);
    EXPECT_EQ(ReadFileBytes(output), kEarlier);
    // A temporary file left behind would be a third name. The count holds only when the test has
    // written an earlier output and nothing else.
    EXPECT_EQ(dir.Names().size(), 2u);
  }

  tarvola::testing::TempDir dir;
  std::string input;
  std::string output;
};

TEST_P(BatchFailure, DiskFullPartWayKeepsTheEarlierOutput) {
  WriteFileBytes(output, kEarlier);
  // 0 fails on the first byte and 5 inside the header line, while 40 and 70 lie past it, among the
  // records. Each value must stay below the size of the output in both directions, or the run
  // would succeed.
  for (std::size_t failAt : {0, 5, 40, 70}) {
    for (unsigned threads : {1u, 4u}) {
      tarvola::testing::FaultyOutputFileSystem fs;
      fs.failAfterBytes = failAt;
      BatchSettings s;
      s.files = &fs;
      s.threads = threads;
      // The input is 64 bytes, so blocks of 8 split it into many pieces and four threads have work
      // to share even on so small a file.
      s.blockSize = 8;
      const BatchResult r = Run(s);
      ASSERT_FALSE(r) << failAt;
      EXPECT_EQ(r.error().kind, BatchError::OutputFailed) << failAt;
      EXPECT_EQ(r.error().systemError, ENOSPC) << tarvola::testing::Why(r);
      EXPECT_EQ(r.error().path, output);
      ExpectUntouched();
    }
  }
  // The next run works and replaces the earlier output.
  ASSERT_TRUE(Run());
  EXPECT_NE(ReadFileBytes(output), kEarlier);
}

TEST_P(BatchFailure, FailedFinalMoveKeepsTheEarlierOutput) {
  WriteFileBytes(output, kEarlier);
  tarvola::testing::FaultyOutputFileSystem fs;
  fs.failCommit = true;
  BatchSettings s;
  s.files = &fs;
  EXPECT_EQ(Run(s).error().kind, BatchError::OutputFailed);
  ExpectUntouched();
}

TEST_P(BatchFailure, OutputNameTakenByAFolder) {
  std::filesystem::create_directory(output);
  WriteFileBytes(output + "/keep.txt", kEarlier);
  const BatchResult r = Run();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, BatchError::OutputNotRegular);
  // The folder is refused even though it could be moved aside; its content and the absence of a
  // third name show that nothing was tried on it.
  EXPECT_EQ(r.error().systemError, EISDIR);
  EXPECT_EQ(r.error().path, output);
  EXPECT_EQ(ReadFileBytes(output + "/keep.txt"), kEarlier);
  EXPECT_EQ(dir.Names().size(), 2u);
}

TEST_P(BatchFailure, AnOutputThatIsNotAFileIsNeverReplaced) {
  // A FIFO under the output name, directly and through a link; a character
  // device, when the process may make one (root).
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> nodes = {fifo};
  const std::string device = dir / "null";
  // Without the privilege mknod fails and the list holds the FIFO alone, so the test still runs
  // for an ordinary user.
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) nodes.push_back(device);
  for (const std::string& node : nodes) {
    for (const bool viaLink : {false, true}) {
      // Clears the link left by the previous pass, since create_symlink fails on an existing name.
      // Removing a link leaves its target alone, and removing a missing name is no error.
      std::filesystem::remove(output);
      if (viaLink) std::filesystem::create_symlink(node, output);
      BatchSettings s;
      s.outputPath = viaLink ? output : node;
      const BatchResult r = Run(s);
      ASSERT_FALSE(r) << node;
      EXPECT_EQ(r.error().kind, BatchError::OutputNotRegular) << node;
      EXPECT_EQ(r.error().path, s.outputPath);
      struct stat st {};
      // Looks at the node itself, not at the link, so writing through the link and replacing its
      // target would show up here.
      ASSERT_EQ(::stat(node.c_str(), &st), 0);
      EXPECT_FALSE(S_ISREG(st.st_mode)) << node << " was replaced";
    }
  }
}

TEST_P(BatchFailure, AReplacedOutputKeepsItsModeAndGroup) {
  for (const mode_t mode : {0600, 0640, 0664}) {
    WriteFileBytes(output, kEarlier);
    // chmod ignores the umask, so the mode is exact. 0664 is the telling case: under a umask of
    // 022 a newly created file could not get the group's write bit by itself.
    ASSERT_EQ(::chmod(output.c_str(), mode), 0);
    struct stat before {};
    ASSERT_EQ(::stat(output.c_str(), &before), 0);
    const BatchResult r = Run();
    ASSERT_TRUE(r) << tarvola::testing::Why(r);
    struct stat after {};
    ASSERT_EQ(::stat(output.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, mode);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_uid, before.st_uid);
  }
  // Only root may give a file to another user, so this part is left out for ordinary users.
  if (::geteuid() == 0) {
    // As root, a file of another owner and group keeps them.
    WriteFileBytes(output, kEarlier);
    ASSERT_EQ(::chown(output.c_str(), 1, 1), 0);
    ASSERT_TRUE(Run());
    struct stat after {};
    ASSERT_EQ(::stat(output.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, 1u);
    EXPECT_EQ(after.st_gid, 1u);
  }
}

TEST_P(BatchFailure, InputThatIsNotAReadableRegularFile) {
  WriteFileBytes(output, kEarlier);
  std::filesystem::create_directory(dir / "folder.csv");
  ::mkfifo((dir / "fifo.csv").c_str(), 0666);  // opening it for reading must not wait for a writer
  const struct { std::string path; BatchError error; } cases[] = {
      {"", BatchError::NoFileSelected},
      {dir / "missing.csv", BatchError::InputUnreadable},
      {dir / "nofolder/pts.csv", BatchError::InputUnreadable},
      {input + "/pts.csv", BatchError::InputUnreadable},  // a parent that is a regular file
      {dir / "folder.csv", BatchError::InputNotRegular},
      {dir / "fifo.csv", BatchError::InputNotRegular},
      {"/dev/null", BatchError::InputNotRegular},
  };
  for (const auto& c : cases) {
    const BatchResult r = GetParam().run(c.path, {});
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().kind, c.error) << c.path;
    // The path is reported as it was passed in, the empty one included.
    EXPECT_EQ(r.error().path, c.path);
  }
  EXPECT_EQ(ReadFileBytes(output), kEarlier);
  // The input, the earlier output, the folder and the FIFO: no refused run added a file.
  EXPECT_EQ(dir.Names().size(), 4u);
}

TEST_P(BatchFailure, EmptyInputWithAHeaderToKeep) {
  WriteFileBytes(output, kEarlier);
  // A file holding only a UTF-8 byte order mark counts as empty, just like one of zero bytes. The
  // options ask for a header, and neither has one.
  for (const std::string content : {"", "\xEF\xBB\xBF"}) {
    WriteFileBytes(input, content);
    EXPECT_EQ(Run().error().kind, BatchError::EmptyInput);
    EXPECT_EQ(ReadFileBytes(output), kEarlier);
  }
  EXPECT_EQ(dir.Names().size(), 2u);
  // An empty first line is a header, not an empty file.
  for (const std::string content : {"\r", "\n", "\r\n"}) {
    WriteFileBytes(input, content);
    // These runs succeed and replace the earlier output, so they must come after the checks that
    // it survived.
    EXPECT_TRUE(Run()) << content.size();
  }
}

TEST_P(BatchFailure, SuccessReplacesTheEarlierOutputWithOrdinaryPermissions) {
  WriteFileBytes(output, kEarlier);
  // The umask belongs to the whole process. It is put back before the first ASSERT, which would
  // leave the function and let 022 reach later tests.
  const mode_t mask = ::umask(022);
  const BatchResult r = Run();
  ::umask(mask);
  ASSERT_TRUE(r) << tarvola::testing::Why(r);
  EXPECT_EQ(r->records, 3u);
  EXPECT_NE(ReadFileBytes(output), kEarlier);
  struct stat st {};
  ASSERT_EQ(::stat(output.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(dir.Names().size(), 2u);
}

// Each TEST_P above runs once per direction. The name becomes part of the test's name, so it may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothDirections, BatchFailure,
                         ::testing::Values(Direction{"GeoToUTM", "_UTM", RunGeo}, Direction{"UTMToGeo", "_GEO", RunUTM}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UTMToGeoFile, ZoneMustBeANumberOnlyWhenThereAreRecords) {
  tarvola::testing::TempDir dir;
  const std::string input = dir / "u.csv";
  const std::string output = dir / "u_GEO.csv";
  WriteFileBytes(output, kEarlier);
  UTMToGeoFileOptions o;
  o.ignoreFirstRow = true;
  // Whether this is a number depends on the decimal separator: refused with the default one,
  // accepted once the separator is a comma.
  o.zoneText = "12,5";  // a decimal comma while the locale uses "."
  WriteFileBytes(input, "e,n\r\n500000,0\r\n");
  const BatchResult bad = ConvertFileUTMToGeo(input, o, {});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, BatchError::ZoneNotANumber);
  EXPECT_EQ(ReadFileBytes(output), kEarlier);

  // With a header and no records the same bad zone is never needed, so the run succeeds and copies
  // the header.
  WriteFileBytes(input, "e,n\r\n");
  ASSERT_TRUE(ConvertFileUTMToGeo(input, o, {}));
  EXPECT_EQ(ReadFileBytes(output), "e,n\r\n");

  // The input is that of the first run again, so the separator alone turns the failure into a
  // success.
  o.decimalSeparator = ",";
  WriteFileBytes(input, "e,n\r\n500000,0\r\n");
  ASSERT_TRUE(ConvertFileUTMToGeo(input, o, {}));
}

TEST(GeoToUTMFile, OutputNameNearTheFileNameLimit) {
  tarvola::testing::TempDir dir;
  // 247 + 4 bytes for the input name, and "_UTM" makes 255, the usual limit for one name on Linux.
  // A temporary name made by lengthening the output name would not fit.
  const std::string input = dir / (std::string(247, 'p') + ".csv");  // output name: 255 bytes
  WriteFileBytes(input, "105,0\n");
  const BatchResult r = ConvertFileGeoToUTM(input, {}, {});
  ASSERT_TRUE(r) << tarvola::testing::Why(r);
  // 105 degrees is the central meridian of zone 48 (102 to 108), hence the easting of exactly
  // 500000, and the equator gives northing 0. The input's LF comes out as CR LF.
  EXPECT_EQ(ReadFileBytes(r->outputPath), "48,500000,0,\r\n");
  EXPECT_EQ(dir.Names().size(), 2u);
}

TEST(GeoToUTMFile, HostileValuesStillGiveOneLinePerInputLine) {
  tarvola::testing::TempDir dir;
  const std::string input = dir / "h.csv";
  // Values too large for a double (1e400, 400 nines), close to its limits, below its normal range
  // (1e-320), and a latitude beyond the pole. Each must still give a line, so that output lines
  // match input lines.
  WriteFileBytes(input, "1e400,1e308\n-1e308,-1e308\n1e-320,91\n" + std::string(400, '9') + ",0\n1e6,-1e6\n");
  const BatchResult r = ConvertFileGeoToUTM(input, {}, {});
  ASSERT_TRUE(r) << tarvola::testing::Why(r);
  const std::string out = ReadFileBytes(r->outputPath);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5);
  // 1e400 overflows to infinity, and the zone computed from that longitude is written as "Inf" in
  // the first field.
  EXPECT_EQ(out.substr(0, out.find(',')), "Inf");
}

}  // namespace
}  // namespace tarvola::convert
