// Every golden batch fixture, byte for byte, with one thread and through the
// thread pool in tiny blocks (so line ends, byte order marks and short lines
// fall on block edges).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "convert/run/batch.h"
#include "tests/support/batch_result.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

namespace tarvola::convert {
namespace {

using tarvola::testing::GoldenRow;
using tarvola::testing::ReadFileBytes;

// One way of cutting a run, copied as it stands into BatchSettings. Each manifest row is combined
// with several of these, and since the expected bytes belong to the row alone, a result that
// depends on where a block ends or on the number of threads fails under some splits and passes
// under others.
struct Split {
  std::size_t blockSize;
  unsigned threads;
};

using BatchCase = std::tuple<GoldenRow, Split>;

// Turns one manifest row into the options of its direction and runs it; both suites below call it,
// so both manifests need the same columns. A flag is on for the exact text "1" and off for any
// other, and a direction other than "geo2utm" runs as grid to geographic.
BatchResult RunManifestRow(const GoldenRow& r, const std::string& input, const BatchSettings& settings) {
  if (r.at("direction") == "geo2utm") {
    GeoToUTMFileOptions o;
    o.ignoreFirstRow = r.at("ignore_first_row") == "1";
    o.skipLead = r.at("skip_lead") == "1";
    // The column holds the option's name together with its value, because one column serves both
    // directions: "lat_first=1" counts here and "north_first=1" in the branch below. The other
    // direction's text reads as false, without an error.
    o.latFirst = r.at("coord_order") == "lat_first=1";
    o.dms = r.at("dms") == "1";
    return ConvertFileGeoToUTM(input, o, settings);
  }
  UTMToGeoFileOptions o;
  o.ignoreFirstRow = r.at("ignore_first_row") == "1";
  o.skipLead = r.at("skip_lead") == "1";
  o.northFirst = r.at("coord_order") == "north_first=1";
  o.dms = r.at("dms") == "1";
  o.zoneText = tarvola::testing::JsonText(r.at("zone_text"));
  o.decimalSeparator = ".";
  o.south = r.at("south") == "1";
  return ConvertFileUTMToGeo(input, o, settings);
}

class BatchGolden : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchGolden, OutputMatchesByteForByte) {
  const auto& [r, split] = GetParam();
  SCOPED_TRACE(r.at("id") + ": " + r.at("description"));
  tarvola::testing::TempDir dir;
  const std::string batchDir = tarvola::testing::GoldenDir() + "/batch/";
  const std::string input = dir / r.at("input");
  // The output is expected beside the input, so the run works on a copy in a directory of its own.
  // That keeps the fixtures as they are and lets the directory listing at the end show exactly
  // what the run left behind.
  std::filesystem::copy_file(batchDir + r.at("input"), input);
  const std::string before = ReadFileBytes(input);

  BatchSettings settings;
  settings.blockSize = split.blockSize;
  settings.threads = split.threads;
  const BatchResult result = RunManifestRow(r, input, settings);

  const std::string suffix = r.at("direction") == "geo2utm" ? "_UTM" : "_GEO";
  // Cutting four characters takes off a dot and a three-letter extension, so "points.txt"
  // converted to the grid is expected as "points_UTM.csv". An input with a longer or shorter
  // extension would not fit this rule.
  const std::string expectedName = r.at("input").substr(0, r.at("input").size() - 4) + suffix + ".csv";
  // A failed run has to name its output path too, so this is checked before the rows part into
  // errors and successes.
  EXPECT_EQ(result ? result->outputPath : result.error().outputPath, dir / expectedName);
  EXPECT_EQ(ReadFileBytes(input), before) << "the input is only read";
  const std::string& expected = r.at("expected");
  // The expected column holds either a file name or a text starting with "ERROR:"; rfind from
  // position 0 looks at the start alone.
  if (expected.rfind("ERROR:", 0) == 0) {
    ASSERT_FALSE(result);
    // Any error word but "ERROR:empty-input" is held to ZoneNotANumber, so a row for a third kind
    // of error needs its own case here.
    EXPECT_EQ(result.error().kind, expected == "ERROR:empty-input" ? BatchError::EmptyInput : BatchError::ZoneNotANumber);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{r.at("input")}) << "no output, no temporary file";
  } else {
    ASSERT_TRUE(result) << tarvola::testing::Why(result);
    EXPECT_EQ(ReadFileBytes(result->outputPath), ReadFileBytes(batchDir + expected));
    EXPECT_EQ(dir.Names().size(), 2u) << "input and output only";
  }
}

// Every row runs under all six splits. With blocks of one byte, each CR LF pair and each byte
// order mark is cut apart; the larger sizes move the edges to other places in the lines.
INSTANTIATE_TEST_SUITE_P(
    Manifest, BatchGolden,
    ::testing::Combine(::testing::ValuesIn(tarvola::testing::ReadGoldenTable("batch/MANIFEST.tsv")),
                       ::testing::Values(Split{0, 1}, Split{1, 3}, Split{2, 2}, Split{5, 4}, Split{64, 8},
                                         Split{300, 15})),
    [](const auto& info) {
      // The test's name has to be unique and made of letters, digits and underscores, which binds
      // the manifest's ids too. A row "a1" under Split{5, 4} becomes "a1_block5_threads4".
      const Split s = std::get<1>(info.param);
      return std::get<0>(info.param).at("id") + "_block" + std::to_string(s.blockSize) + "_threads" +
             std::to_string(s.threads);
    });

// The report samples: the same output bytes as a run without a report, and
// exactly the findings listed, in input order, however the input is split.

class ReportSample : public ::testing::TestWithParam<BatchCase> {};

TEST_P(ReportSample, FindingsAndOutputAsListed) {
  const auto& [r, split] = GetParam();
  SCOPED_TRACE(r.at("id") + ": " + r.at("description"));
  tarvola::testing::TempDir dir;
  const std::string reportDir = tarvola::testing::GoldenDir() + "/report/";
  const std::string input = dir / r.at("input");
  std::filesystem::copy_file(reportDir + r.at("input"), input);

  std::vector<Finding> findings;
  BatchSettings settings;
  settings.blockSize = split.blockSize;
  settings.threads = split.threads;
  // The vector is filled without a lock, so this relies on findings being handed over one at a
  // time even when several threads convert.
  settings.findings = [&findings](const Finding& f) { findings.push_back(f); };
  const BatchResult result = RunManifestRow(r, input, settings);
  ASSERT_TRUE(result) << tarvola::testing::Why(result);
  EXPECT_EQ(ReadFileBytes(result->outputPath), ReadFileBytes(reportDir + r.at("expected")));

  std::set<std::pair<std::uint64_t, std::string>> got;
  ReportCounts counted;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    if (i > 0) {
      // Equal neighbours are allowed, since one line can have findings of several kinds; the set
      // below then refuses the same kind twice on one line.
      EXPECT_LE(findings[i - 1].line, findings[i].line) << "input order";
    }
    EXPECT_TRUE(got.emplace(findings[i].line, std::string(KindWord(findings[i].kind))).second) << "each kind once";
    // The kind's numeric value is the index, so the enumerators have to stay within the bounds of
    // byKind.
    ++counted.byKind[static_cast<std::size_t>(findings[i].kind)];
  }
  EXPECT_EQ(got, tarvola::testing::FindingPairs(r.at("findings")));
  EXPECT_EQ(result->report.byKind, counted.byKind) << "the counts are the findings'";
}

INSTANTIATE_TEST_SUITE_P(
    Samples, ReportSample,
    ::testing::Combine(::testing::ValuesIn(tarvola::testing::ReadGoldenTable("report/MANIFEST.tsv")),
                       ::testing::Values(Split{0, 1}, Split{1, 3}, Split{7, 4}, Split{64, 8})),
    [](const auto& info) {
      const Split s = std::get<1>(info.param);
      return std::get<0>(info.param).at("id") + "_block" + std::to_string(s.blockSize) + "_threads" +
             std::to_string(s.threads);
    });

// The samples list kinds only; what each finding names and quotes is the
// rules' too: the field it is about, that field's own text, the value used.
// Through the original layout and through a format (semicolons), in one
// block and in tiny ones.
TEST(ReportExplanations, EachFindingNamesItsFieldItsTextAndTheValueUsed) {
  using K = FindingKind;
  using S = FindingSubject;
  struct Expected {
    std::uint64_t line;
    K kind;
    S subject;
    std::string text;
    double value;
  };
  const std::string longField(300, 'x');
  const std::string geo = "lon,lat,height,code\r\n15.5W,48.2\r\nabc,48.2\r\n10,abc\r\n10,95\r\n181,10\r\n10,85\r\n"
                          "180,10\r\n15.5N,48.2\r\n1.2.3,48.2,300," + longField + "\r\n10,+33.5S\r\n15.5\r\n";
  const std::vector<Expected> geoFindings = {
      {3, K::NotANumber, S::Longitude, "abc", 0},         {4, K::NotANumber, S::Latitude, "abc", 0},
      {5, K::OutOfRange, S::Latitude, "95", 95},          {6, K::OutOfRange, S::Longitude, "181", 181},
      {7, K::OutsideUtm, S::Latitude, "85", 85},          {8, K::OutsideUtm, S::Zone, "180", 61},
      {9, K::HemisphereLetter, S::Longitude, "15.5N", 15.5}, {9, K::NotANumber, S::Longitude, "15.5N", 15.5},
      {10, K::NotANumber, S::Longitude, "1.2.3", 1.2},    // two decimal points, in a long line
      {11, K::HemisphereLetter, S::Latitude, "+33.5S", -33.5},  // a sign beside the letter
      {12, K::ShortLine, S::Line, "15.5", 0},
  };
  const std::string grid = "abc,5000000\r\n500000,abc\r\n99999,5000000\r\n500000,10000001\r\n500000,9500000\r\n";
  const std::vector<Expected> gridFindings = {
      {1, K::NotANumber, S::Easting, "abc", 0},
      {1, K::OutsideUtm, S::Easting, "abc", 0},  // read as 0, so west of the grid
      {2, K::NotANumber, S::Northing, "abc", 0},
      {3, K::OutsideUtm, S::Easting, "99999", 99999},
      {4, K::OutsideUtm, S::Northing, "10000001", 10000001},
  };
  tarvola::testing::TempDir dir;
  for (const bool semicolons : {false, true}) {
    for (const Split split : {Split{0, 1}, Split{5, 3}}) {
      for (const bool toUtm : {true, false}) {
        SCOPED_TRACE(std::string(toUtm ? "to-utm" : "to-geo") + (semicolons ? ", semicolons" : "") + ", block " +
                     std::to_string(split.blockSize));
        std::string content = toUtm ? geo : grid;
        // No field contains either delimiter, so swapping them leaves every field's text as it was
        // and the same expected lists serve both layouts.
        if (semicolons) std::replace(content.begin(), content.end(), ',', ';');
        tarvola::testing::WriteFileBytes(dir / "pts.csv", content);
        std::vector<Finding> findings;
        BatchSettings settings;
        settings.blockSize = split.blockSize;
        settings.threads = split.threads;
        settings.findings = [&findings](const Finding& f) { findings.push_back(f); };
        const BatchResult r = [&] {
          if (toUtm) {
            GeoToUTMFileOptions o;
            o.ignoreFirstRow = true;
            if (semicolons) o.format.delimiter = ';';
            return ConvertFileGeoToUTM(dir / "pts.csv", o, settings);
          }
          UTMToGeoFileOptions o;
          o.zoneText = "33";
          if (semicolons) o.format.delimiter = ';';
          return ConvertFileUTMToGeo(dir / "pts.csv", o, settings);
        }();
        ASSERT_TRUE(r) << tarvola::testing::Why(r);
        const std::vector<Expected>& expected = toUtm ? geoFindings : gridFindings;
        std::vector<Expected> got;
        for (const Finding& f : findings) {
          if (toUtm || f.line < 5) got.push_back({f.line, f.kind, f.subject, f.text, f.value});
        }
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
          SCOPED_TRACE("line " + std::to_string(expected[i].line));
          EXPECT_EQ(got[i].line, expected[i].line);
          EXPECT_EQ(got[i].kind, expected[i].kind);
          EXPECT_EQ(got[i].subject, expected[i].subject);
          EXPECT_EQ(got[i].text, expected[i].text);
          EXPECT_DOUBLE_EQ(got[i].value, expected[i].value);
        }
        if (!toUtm) {
          // Northing 9 500 000 lies beyond 84 N: the computed latitude is named.
          ASSERT_FALSE(findings.empty());
          // Findings come in input order, so the one for the last line is at the back.
          EXPECT_EQ(findings.back().line, 5u);
          EXPECT_EQ(findings.back().kind, K::OutsideUtm);
          EXPECT_EQ(findings.back().subject, S::ComputedLatitude);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarvola::convert
