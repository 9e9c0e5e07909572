// The record walk: where records end and the next start, with every line
// end, quotes and comments, whole and cut across reads; the block cuts and
// the record starts that split runs use agree with it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/read/line_scan.h"
#include "convert/read/record_syntax.h"

namespace tarvola::convert {
namespace {

// The records of data, read whole: each record's text and its lines.
std::vector<std::pair<std::string, std::uint64_t>> Records(const std::string& data, const RecordSyntax& s) {
  std::vector<std::pair<std::string, std::uint64_t>> out;
  RecordEnd end;
  for (std::size_t at = 0; at < data.size(); at = end.next) {
    FindRecordEnd(data, at, s, true, end);
    const std::string text = data.substr(at, end.textEnd - at);
    out.emplace_back(text, RecordLines(end, text));
  }
  return out;
}

TEST(RecordWalk, EndsAndLinesOfEachKindOfRecord) {
  const RecordSyntax plain{',', false, {}}, quoted{',', true, {}}, commented{',', true, "#"},
      blanks{' ', true, "%"};
  const struct {
    const char* what;
    RecordSyntax syntax;
    std::string data;
    std::vector<std::pair<std::string, std::uint64_t>> records;
  } cases[] = {
      {"LF, CR LF and a lone CR", plain, "a,1\nb,2\r\nc,3\rd,4", {{"a,1", 1}, {"b,2", 1}, {"c,3", 1}, {"d,4", 1}}},
      {"a lone CR at the end", plain, "a,1\r", {{"a,1", 1}}},
      {"a quoted field over two lines", quoted, "\"x\r\ny\",1\r\nb,2\n", {{"\"x\r\ny\",1", 2}, {"b,2", 1}}},
      {"doubled quotes inside", quoted, "\"a \"\"b\"\", c\",1\nd\n", {{"\"a \"\"b\"\", c\",1", 1}, {"d", 1}}},
      {"a quote inside an unquoted field", quoted, "5\"x,1\ny,\"z\"\n", {{"5\"x,1", 1}, {"y,\"z\"", 1}}},
      {"a quote never closed runs to the end", quoted, "a,\"b\nc\n", {{"a,\"b\nc\n", 2}}},
      {"a comment holding a quote ends at its line end", commented, "# from the log,\"raw\r\n105,0\r\n",
       {{"# from the log,\"raw", 1}, {"105,0", 1}}},
      {"an indented comment holding delimiters and a quote", commented, "  # a,\"b,c\n\"q\n r\",1\n",
       {{"  # a,\"b,c", 1}, {"\"q\n r\",1", 2}}},
      {"blank delimited, a comment with a quote", blanks, "% survey by \"Nord\n105 0\n",
       {{"% survey by \"Nord", 1}, {"105 0", 1}}},
      {"a mark inside a record is no comment", commented, "a,\"#\nb\",1\n", {{"a,\"#\nb\",1", 2}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Records(c.data, c.syntax), c.records) << c.what;
    // Cut at every byte, as reads of a pipe cut it: a cut falls only at a
    // record's end, and the records after it are those of the whole.
    for (std::size_t n = 0; n <= c.data.size(); ++n) {
      const std::size_t cut = FindRecordCut(std::string_view(c.data).substr(0, n), n == c.data.size(), c.syntax);
      ASSERT_LE(cut, n) << c.what;
      if (cut == 0) continue;
      auto head = Records(c.data.substr(0, cut), c.syntax), tail = Records(c.data.substr(cut), c.syntax);
      head.insert(head.end(), tail.begin(), tail.end());
      EXPECT_EQ(head, c.records) << c.what << ", cut at " << cut << " of " << n;
    }
    // The record starts of a split run: at or after every offset, a start of
    // the whole walk, with the lines before it.
    std::vector<std::uint64_t> offsets;
    for (std::size_t o = 0; o <= c.data.size(); ++o) offsets.push_back(o);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> starts{{0, 0}};
    for (const auto& [text, lines] : c.records) {
      starts.emplace_back(starts.back().first, starts.back().second + lines);
    }
    std::size_t at = 0;
    RecordEnd end;
    for (std::size_t k = 1; k < starts.size(); ++k) {
      FindRecordEnd(c.data, at, c.syntax, true, end);
      starts[k].first = at = end.next;
    }
    const auto found = RecordStartsAt(c.data, offsets, c.syntax);
    ASSERT_EQ(found.size(), offsets.size());
    for (std::size_t o = 0; o < offsets.size(); ++o) {
      std::size_t k = 0;
      while (starts[k].first < o) ++k;
      EXPECT_EQ(found[o].first, starts[k].first) << c.what << ", offset " << o;
      if (starts[k].first < c.data.size()) {
        EXPECT_EQ(found[o].second, starts[k].second) << c.what << ", offset " << o;
      }
    }
  }
}

TEST(RecordWalk, FieldsOfARecord) {
  std::vector<Field> fields;
  std::string scratch;
  SplitFields("\"P 12, Nord\",13.405,,\"a \"\"b\"\"\"", RecordSyntax{',', true, {}}, fields);
  ASSERT_EQ(fields.size(), 4u);
  const std::string r = "\"P 12, Nord\",13.405,,\"a \"\"b\"\"\"";
  EXPECT_EQ(FieldText(r, fields[0], scratch), "P 12, Nord");
  EXPECT_EQ(FieldText(r, fields[1], scratch), "13.405");
  EXPECT_EQ(FieldText(r, fields[2], scratch), "");
  EXPECT_EQ(FieldText(r, fields[3], scratch), "a \"b\"");
  SplitFields("  a \t b  ", RecordSyntax{' ', false, {}}, fields);
  ASSERT_EQ(fields.size(), 2u);
  SplitFields(" \t ", RecordSyntax{' ', false, {}}, fields);
  EXPECT_TRUE(fields.empty());
}

// The quick cut of unquoted fields against the general one: records of every
// length across the 16-byte looks, many delimiters or none, any limit.
TEST(RecordWalk, QuickCutOfUnquotedFieldsAsTheGeneralOne) {
  std::mt19937_64 rng(3);
  const RecordSyntax syntax{';', false, {}};
  std::vector<Field> expected;
  FieldCut cut[8];
  for (int i = 0; i < 20000; ++i) {
    std::string r(rng() % 60, 'x');
    for (char& c : r) c = "a;1.;,"[rng() % (i % 2 ? 6 : 3)];
    const std::size_t most = 1 + rng() % 8;
    SplitFields(r, syntax, expected, most);
    const std::size_t n = SplitDelimited(r, ';', cut, most);
    ASSERT_EQ(n, expected.size()) << r << " most " << most;
    for (std::size_t k = 0; k < n; ++k) {
      ASSERT_EQ(cut[k].begin, expected[k].begin) << r << " field " << k;
      ASSERT_EQ(cut[k].end, expected[k].end) << r << " field " << k;
    }
  }
}

// The quick line walk against a byte-by-byte one: line ends of each kind at
// every place across the 16- and 8-byte looks, a CR LF split by nothing.
TEST(RecordWalk, QuickLineWalkAsByteByByte) {
  std::mt19937_64 rng(4);
  for (int i = 0; i < 20000; ++i) {
    std::string block(rng() % 80, 'x');
    // Long lines, short lines and lines of line ends only.
    const std::string_view alphabet = i % 3 == 0 ? ",\n\r" : i % 2 ? "ab,\n\r" : "abcdefghijklmnopqrstuvwxyz,\n";
    for (char& c : block) c = alphabet[rng() % alphabet.size()];
    std::vector<std::string> expected;
    std::string current;
    for (std::size_t k = 0; k < block.size(); ++k) {
      if (block[k] == '\n' || block[k] == '\r') {
        if (block[k] == '\r' && k + 1 < block.size() && block[k + 1] == '\n') ++k;
        expected.push_back(current);
        current.clear();
      } else {
        current.push_back(block[k]);
      }
    }
    if (!current.empty()) expected.push_back(current);
    std::vector<std::string> lines;
    const std::uint64_t count = ForEachLine(block, [&](std::string_view line) { lines.emplace_back(line); });
    ASSERT_EQ(lines, expected) << block;
    ASSERT_EQ(count, expected.size());
  }
}

}  // namespace
}  // namespace tarvola::convert
