// Every golden number-text and degree-minute-second case, exact.
#include <gtest/gtest.h>

#include "tests/support/bits.h"
#include "tests/support/golden.h"
#include "textformat/dms_text.h"
#include "textformat/number_text.h"

namespace tarvola::textformat {
namespace {

using tarvola::testing::GoldenRow;
using tarvola::testing::HexDouble;
using tarvola::testing::JsonText;

// Rows stay in table order and the two skipped functions leave no gaps, so the index in a test's
// name counts kept rows, not lines of text.tsv.
std::vector<GoldenRow> TextRows() {
  std::vector<GoldenRow> rows;
  for (auto& r : tarvola::testing::ReadGoldenTable("text.tsv")) {
    // Path and record cases belong to the conversion library's tests.
    if (r.at("func") != "DerivedOutputPath" && r.at("func") != "SplitRecord") rows.push_back(r);
  }
  return rows;
}

class TextGolden : public ::testing::TestWithParam<GoldenRow> {};

// The func column picks the branch. Numbers come from the table as hex doubles and are compared
// bit for bit, so no tolerance hides a last-place change.
TEST_P(TextGolden, Matches) {
  const GoldenRow& r = GetParam();
  const std::string& f = r.at("func");
  SCOPED_TRACE(f + " text=" + r.at("in_text") + " num=" + r.at("in_num_dec") + " n=" + r.at("in_n") +
               " sep=" + r.at("sep") + " [" + r.at("note") + "]");
  if (f == "ParseLeadingNumber") {
    EXPECT_SAME_BITS(ParseLeadingNumber(JsonText(r.at("in_text"))), HexDouble(r.at("out_num")));
  } else if (f == "ParseLocaleNumber") {
    const auto v = ParseLocaleNumber(JsonText(r.at("in_text")), JsonText(r.at("sep")));
    // ERROR means the text must be refused. It is tested first because it is no hex double.
    if (r.at("out_num") == "ERROR") {
      EXPECT_FALSE(v.has_value());
    } else {
      // ASSERT leaves the test here, so an empty optional is not dereferenced below.
      ASSERT_TRUE(v.has_value());
      EXPECT_SAME_BITS(*v, HexDouble(r.at("out_num")));
    }
  } else if (f == "FormatSignedNumber") {
    EXPECT_EQ(FormatSignedNumber(HexDouble(r.at("in_num"))), JsonText(r.at("out_text")));
  } else if (f == "FormatLocaleNumber") {
    EXPECT_EQ(FormatLocaleNumber(HexDouble(r.at("in_num")), JsonText(r.at("sep"))), JsonText(r.at("out_text")));
  } else if (f == "RoundHalfEven") {
    // in_n is parsed in this branch alone, so other functions' rows need no integer there.
    EXPECT_SAME_BITS(RoundHalfEven(HexDouble(r.at("in_num")), std::stoi(r.at("in_n"))), HexDouble(r.at("out_num")));
  } else if (f == "DMStoDEG") {
    EXPECT_SAME_BITS(DMStoDEG(JsonText(r.at("in_text"))), HexDouble(r.at("out_num")));
  } else if (f == "DEGtoDMS") {
    EXPECT_EQ(DEGtoDMS(HexDouble(r.at("in_num"))), JsonText(r.at("out_text")));
  } else {
    // A row whose func has no branch fails instead of passing unchecked.
    FAIL() << "unknown function " << f;
  }
}

// The index keeps names unique when one function has many rows, as in DMStoDEG_12.
INSTANTIATE_TEST_SUITE_P(AllRows, TextGolden, ::testing::ValuesIn(TextRows()), [](const auto& info) {
  return info.param.at("func") + "_" + std::to_string(info.index);
});

}  // namespace
}  // namespace tarvola::textformat
