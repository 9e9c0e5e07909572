// Single-point commands and record layout against the golden rows.
#include <gtest/gtest.h>

#include "convert/point/point.h"
#include "convert/read/record.h"
#include "tests/support/golden.h"

namespace tarvola::convert {
namespace {

using tarvola::testing::GoldenRow;
using tarvola::testing::JsonText;

// Spells a hemisphere as the out4 column does, so a mismatch shows as words. Any value other than
// North and South comes out as "unchanged".
const char* HemisphereName(Hemisphere h) {
  return h == Hemisphere::North ? "North" : h == Hemisphere::South ? "South" : "unchanged";
}

class PointGolden : public ::testing::TestWithParam<GoldenRow> {};

TEST_P(PointGolden, Matches) {
  const GoldenRow& r = GetParam();
  SCOPED_TRACE(r.at("op") + " " + r.at("in1") + " " + r.at("in2") + " " + r.at("in3") + " dms=" + r.at("dms") +
               " south=" + r.at("south") + " sep=" + r.at("sep") + " [" + r.at("note") + "]");
  // The separator and the input and output texts are decoded with JsonText before use; op, dms,
  // south and out4 are compared as they stand in the table.
  const std::string sep = JsonText(r.at("sep"));
  const bool dms = r.at("dms") == "1";
  if (r.at("op") == "GeoToUTM") {
    const GeoToUTMPoint p = ConvertPointGeoToUTM(JsonText(r.at("in1")), JsonText(r.at("in2")), dms, sep);
    EXPECT_EQ(p.zoneText, JsonText(r.at("out1")));
    EXPECT_EQ(p.eastingText, JsonText(r.at("out2")));
    EXPECT_EQ(p.northingText, JsonText(r.at("out3")));
    EXPECT_EQ(HemisphereName(p.hemisphere), r.at("out4"));
  } else {
    const auto p = ConvertPointUTMToGeo(JsonText(r.at("in1")), JsonText(r.at("in2")), JsonText(r.at("in3")),
                                        r.at("south") == "1", dms, sep);
    // In this direction out1 doubles as a marker: ERROR means the conversion must fail, and out2
    // then names the field it failed on instead of holding a longitude.
    if (r.at("out1") == "ERROR") {
      ASSERT_FALSE(p.has_value());
      const char* names[] = {"easting", "northing", "zone"};
      // The error value indexes names, so the enumerators must keep the order easting 0, northing
      // 1, zone 2; a further one would read past the array.
      EXPECT_EQ(names[static_cast<int>(p.error())], r.at("out2"));
    } else {
      ASSERT_TRUE(p.has_value());
      EXPECT_EQ(p->latitudeText, JsonText(r.at("out1")));
      EXPECT_EQ(p->longitudeText, JsonText(r.at("out2")));
    }
  }
}

// The row index keeps test names unique, since many rows share one op.
INSTANTIATE_TEST_SUITE_P(AllRows, PointGolden,
                         ::testing::ValuesIn(tarvola::testing::ReadGoldenTable("points.tsv")),
                         [](const auto& info) { return info.param.at("op") + "_" + std::to_string(info.index); });
// Hemisphere letters on the geographic row's boxes.
INSTANTIATE_TEST_SUITE_P(Letters, PointGolden,
                         ::testing::ValuesIn(tarvola::testing::ReadGoldenTable("points-letters.tsv")),
                         [](const auto& info) { return info.param.at("op") + "_" + std::to_string(info.index); });

class RecordGolden : public ::testing::TestWithParam<GoldenRow> {};

TEST_P(RecordGolden, Matches) {
  const GoldenRow& r = GetParam();
  SCOPED_TRACE(r.at("func") + " " + r.at("in_text") + " " + r.at("in_text2") + r.at("in_n"));
  // Two functions share these rows: in_text2 is the suffix for DerivedOutputPath, while in_n is
  // the flag passed to SplitRecord.
  if (r.at("func") == "DerivedOutputPath") {
    EXPECT_EQ(DerivedOutputPath(JsonText(r.at("in_text")), JsonText(r.at("in_text2"))), JsonText(r.at("out_text")));
  } else {
    const std::string line = JsonText(r.at("in_text"));
    const RecordFields f = SplitRecord(line, r.at("in_n") == "1");
    const std::vector<std::string> expected = tarvola::testing::JsonTextArray(r.at("out_text"));
    // Stops the test here on a short row, because indices 0 to 3 are read next.
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(f.lead, expected[0]);
    EXPECT_EQ(f.first, expected[1]);
    EXPECT_EQ(f.second, expected[2]);
    EXPECT_EQ(f.tail, expected[3]);
  }
}

// Joins the rows of both functions into one list, so the index in the test names runs on from the
// DerivedOutputPath rows into the SplitRecord rows.
std::vector<GoldenRow> RecordRows() {
  auto rows = tarvola::testing::ReadGoldenTable("text.tsv", "func", "DerivedOutputPath");
  for (auto& r : tarvola::testing::ReadGoldenTable("text.tsv", "func", "SplitRecord")) rows.push_back(r);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(AllRows, RecordGolden, ::testing::ValuesIn(RecordRows()),
                         [](const auto& info) { return info.param.at("func") + "_" + std::to_string(info.index); });

TEST(DerivedOutputPath, CountsCodePointsAndStaysInTheFolder) {
  // "é" is two bytes: four characters back from the end is the point.
  EXPECT_EQ(DerivedOutputPath("/d/caf\xC3\xA9.txt", "_UTM"), "/d/caf\xC3\xA9_UTM.txt");
  // Four code points but seven bytes, with no point: four back is the start of the name, so the
  // suffix goes in front of it.
  EXPECT_EQ(DerivedOutputPath("/d/x\xC3\xA9\xC3\xA9\xC3\xA9", "_UTM"), "/d/_UTMx\xC3\xA9\xC3\xA9\xC3\xA9");
  // Only two code points, though four bytes: stepping back four would leave the name, so the
  // suffix goes at the end.
  EXPECT_EQ(DerivedOutputPath("/d/\xC3\xA9\xC3\xA9", "_GEO"), "/d/\xC3\xA9\xC3\xA9_GEO");
  EXPECT_EQ(DerivedOutputPath("C:\\a/b\\c", "_GEO"), "C:\\a/b\\c_GEO");
  // With nothing after the slash, the suffix becomes the whole name.
  EXPECT_EQ(DerivedOutputPath("ab/", "_UTM"), "ab/_UTM");
}

TEST(PointConversion, NonFiniteInputsGiveTextsNotCrashes) {
  // 1e400 is beyond the range of a double and 1e308 just within it; the infinite longitude carries
  // through to the zone text.
  const GeoToUTMPoint p = ConvertPointGeoToUTM("1e400", "1e308", false, ".");
  EXPECT_EQ(p.zoneText, "Inf");
  const auto q = ConvertPointUTMToGeo("1e400", "0", "1e9", false, true, ".");
  ASSERT_TRUE(q.has_value());
  EXPECT_FALSE(q->longitudeText.empty());
}

}  // namespace
}  // namespace tarvola::convert
