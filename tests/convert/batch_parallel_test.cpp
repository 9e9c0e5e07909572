// The thread pool must not change a byte: generated files with every kind of
// line end, blank and short lines, converted in small blocks on many threads,
// equal the one-thread output, and the run report names the same lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "convert/run/batch.h"
#include "tests/support/batch_result.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

namespace tarvola::convert {
namespace {

using tarvola::testing::ReadFileBytes;
using tarvola::testing::WriteFileBytes;

std::string MixedFile(std::size_t lines, unsigned seed) {
  std::mt19937 rng(seed);
  const char* ends[] = {"\r\n", "\n", "\r", "\r\n"};
  std::string s = seed % 2 ? "\xEF\xBB\xBFid,x,y,h\r\n" : "id,x,y,h\r\n";
  for (std::size_t i = 0; i < lines; ++i) {
    const unsigned kind = rng() % 10;
    switch (kind) {
      case 0: break;  // blank line
      case 1: s += std::to_string(i); break;  // lead only
      case 2: s += std::to_string(i) + "," + std::to_string(rng() % 360) + "-" + std::to_string(rng() % 60); break;
      default:
        s += std::to_string(i) + "," + std::to_string(static_cast<int>(rng() % 3600000) - 1800000) + "e-4," +
             std::to_string(static_cast<int>(rng() % 1600000) - 800000) + "e-4,12.5,BM " + std::to_string(rng() % 9);
    }
    // A blank line ends with CR LF, so that it never turns an earlier lone CR
    // into a CR LF pair.
    s += kind == 0 ? "\r\n" : ends[rng() % 4];
  }
  if (seed % 3 == 0) s += "7,1,2";  // last line without a line end
  return s;
}

TEST(ParallelBatch, SameBytesAndFindingsAsOneThreadOnGeneratedFiles) {
  tarvola::testing::TempDir dir;
  const std::string input = dir / "mixed.csv";
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const std::size_t lines = seed * 1500;
    WriteFileBytes(input, MixedFile(lines, seed));
    for (int direction = 0; direction < 2; ++direction) {
      auto run = [&](unsigned threads, std::size_t block) {
        BatchSettings s;
        s.threads = threads;
        s.blockSize = block;
        std::vector<std::pair<std::uint64_t, FindingKind>> findings;
        s.findings = [&findings](const Finding& f) { findings.emplace_back(f.line, f.kind); };
        // The map's points: (line, kinds, lon, lat) in input order.
        std::vector<RunPoint> collected;
        s.points = &collected;
        const BatchResult r = [&] {
          if (direction == 0) {
            GeoToUTMFileOptions o;
            o.ignoreFirstRow = o.skipLead = true;
            o.dms = seed % 2 == 0;
            return ConvertFileGeoToUTM(input, o, s);
          }
          UTMToGeoFileOptions o;
          o.ignoreFirstRow = o.skipLead = true;
          o.dms = seed % 2 == 0;
          o.zoneText = "33";
          return ConvertFileUTMToGeo(input, o, s);
        }();
        // A failed run has no output to read: stop here, saying why.
        if (!r) {
          ADD_FAILURE() << tarvola::testing::Why(r);
          return std::make_tuple(std::string(), std::uint64_t{0}, findings, std::vector<std::tuple<std::uint64_t, std::uint64_t, double, double>>{});
        }
        std::vector<std::tuple<std::uint64_t, std::uint64_t, double, double>> points;
        for (const RunPoint& p : collected) points.emplace_back(p.line, p.kinds, p.lon, p.lat);
        return std::make_tuple(ReadFileBytes(r->outputPath), r->records, findings, points);
      };
      const auto one = run(1, 0);
      EXPECT_EQ(std::get<1>(one), lines + (seed % 3 == 0 ? 1 : 0));
      EXPECT_GT(std::get<2>(one).size(), lines / 10) << "short lines and DMS texts are flagged";
      // A point for each record read, in line order, flagged where the report names its line.
      const auto& points = std::get<3>(one);
      EXPECT_GT(points.size(), lines / 2);
      for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) ASSERT_LT(std::get<0>(points[i - 1]), std::get<0>(points[i]));
        const bool named = std::any_of(std::get<2>(one).begin(), std::get<2>(one).end(),
                                       [&](const auto& f) { return f.first == std::get<0>(points[i]); });
        ASSERT_EQ(std::get<1>(points[i]) != 0, named) << "line " << std::get<0>(points[i]);
      }
      for (const auto& [threads, block] : {std::pair{2u, 3u}, {7u, 97u}, {15u, 4096u}, {0u, 0u}}) {
        const auto many = run(threads, block);
        ASSERT_EQ(std::get<0>(many), std::get<0>(one))
            << "seed " << seed << ", " << threads << " threads, blocks of " << block;
        EXPECT_EQ(std::get<1>(many), std::get<1>(one));
        EXPECT_EQ(std::get<2>(many), std::get<2>(one)) << "findings, seed " << seed << ", " << threads << " threads";
        EXPECT_EQ(std::get<3>(many), std::get<3>(one)) << "points, seed " << seed << ", " << threads << " threads";
      }
    }
  }
}

}  // namespace
}  // namespace tarvola::convert
