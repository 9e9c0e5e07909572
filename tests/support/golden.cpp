/*
 * Turns golden files into rows, numbers and byte strings that tests compare with. Tables are split
 * at tabs into text cells, which the caller then decodes with the number or JSON text readers. The
 * JSON side is a set of small scanners for the shapes these files use, not a general parser:
 * string literals go through one decoder that moves a shared position, and findings are picked out
 * by a regular expression.
 */
#include "tests/support/golden.h"

#include <regex>

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarvola::testing {

std::string GoldenDir() { return TARVOLA_GOLDEN_DIR; }

std::vector<GoldenRow> ReadGoldenTable(const std::string& fileName, const std::string& column,
                                       const std::string& value) {
  std::ifstream in(GoldenDir() + "/" + fileName, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open golden file " + fileName);
  auto splitTabs = [](const std::string& line) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', start);
      // Without a further tab the count is huge and substr clamps it to the line's end; empty
      // cells are kept, so "a\t\tb" gives three.
      cells.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    return cells;
  };
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> names = splitTabs(line);
  std::vector<GoldenRow> rows;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const std::vector<std::string> cells = splitTabs(line);
    GoldenRow row;
    // A short row is filled up with empty cells, and cells beyond the header's names are dropped.
    for (std::size_t i = 0; i < names.size(); ++i) row[names[i]] = i < cells.size() ? cells[i] : "";
    if (column.empty() || row[column] == value) rows.push_back(std::move(row));
  }
  return rows;
}

// The sign and "0x" are taken off first because from_chars accepts neither a plus nor the prefix.
// Negating at the end keeps -0.0: "-0x1.8p+1" is read as 1.5 * 2 = 3 and returned as -3.
double HexDouble(const std::string& text) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.substr(0, 2) != "0x") throw std::runtime_error("not a hex double: " + text);
  s.remove_prefix(2);
  double v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::hex);
  // Text left over after the number is an error too, as is a value out of range.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
    throw std::runtime_error("not a hex double: " + text);
  }
  return negative ? -v : v;
}

namespace {

// Expects i at the opening quote and leaves it just past the closing one, so that a caller can go
// on from there.
std::string DecodeJsonAt(const std::string& s, std::size_t& i) {
  if (s[i] != '"') throw std::runtime_error("not a JSON string: " + s);
  ++i;
  std::string out;
  while (i < s.size() && s[i] != '"') {
    char c = s[i++];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    const char e = s[i++];
    switch (e) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        const unsigned code = std::stoul(s.substr(i, 4), nullptr, 16);
        i += 4;
        if (code > 0xFF) throw std::runtime_error("escape outside the code page: " + s);
        out.push_back(static_cast<char>(code));
        break;
      }
      default: out.push_back(e);
    }
  }
  ++i;
  return out;
}

}  // namespace

std::string JsonText(const std::string& literal) {
  std::size_t i = 0;
  return DecodeJsonAt(literal, i);
}

std::vector<std::string> JsonTextArray(const std::string& literal) {
  std::vector<std::string> out;
  std::size_t i = literal.find('"');
  while (i != std::string::npos && i < literal.size()) {
    out.push_back(DecodeJsonAt(literal, i));
    // Finding the next opening quote skips the commas and blanks between elements; an empty array
    // has no quote and gives no elements.
    i = literal.find('"', i);
  }
  return out;
}

std::set<std::pair<std::uint64_t, std::string>> FindingPairs(const std::string& json) {
  std::set<std::pair<std::uint64_t, std::string>> out;
  // The outer bracket never matches, since digits must follow a bracket. The set drops repeated
  // findings and sorts by line, then kind.
  const std::regex pair(R"re(\[\s*(\d+)\s*,\s*"([a-z-]+)"\s*\])re");
  for (std::sregex_iterator i(json.begin(), json.end(), pair), end; i != end; ++i) {
    out.emplace(std::stoull((*i)[1]), (*i)[2]);
  }
  return out;
}

std::vector<std::pair<std::uint64_t, std::string>> FindingList(const std::string& json) {
  std::vector<std::pair<std::uint64_t, std::string>> out;
  const std::regex pair(R"re(\[\s*(\d+)\s*,\s*"([a-z-]+)"\s*\])re");
  for (std::sregex_iterator i(json.begin(), json.end(), pair), end; i != end; ++i) {
    // Unlike the set above, this keeps repeated findings and their order in the text.
    out.emplace_back(std::stoull((*i)[1]), (*i)[2]);
  }
  return out;
}

std::vector<GoldenRow> ReadJsonObjects(const std::string& path) {
  const std::string text = ReadFileBytes(path);
  std::vector<GoldenRow> rows;
  std::size_t i = 0;
  // The end of the JSON string literal that starts at text[at].
  auto stringEnd = [&](std::size_t at) {
    // Skipping the character after a backslash keeps an escaped quote from ending the literal. The
    // result is one past the closing quote, or the text's size if there is none.
    for (std::size_t k = at + 1; k < text.size(); ++k) {
      if (text[k] == '\\') {
        ++k;
      } else if (text[k] == '"') {
        return k + 1;
      }
    }
    return text.size();
  };
  while ((i = text.find('{', i)) != std::string::npos) {
    GoldenRow row;
    ++i;
    for (;;) {
      // Between members the next quote opens a key, and a closing brace ends the object.
      i = text.find_first_of("\"}", i);
      if (i == std::string::npos || text[i] == '}') break;
      const std::size_t keyEnd = stringEnd(i);
      const std::string key = JsonText(text.substr(i, keyEnd - i));
      i = text.find_first_not_of(" \t\r\n:", keyEnd);
      if (text[i] == '"') {
        const std::size_t e = stringEnd(i);
        row[key] = JsonText(text.substr(i, e - i));
        i = e;
      } else {
        // An array: to its matching bracket.
        int depth = 0;
        std::size_t k = i;
        for (; k < text.size(); ++k) {
          if (text[k] == '"') {
            // Strings are stepped over whole, so a bracket inside one, as in ["a]", "b"], does not
            // count; the loop's ++k makes up for the - 1.
            k = stringEnd(k) - 1;
          } else if (text[k] == '[') {
            ++depth;
          } else if (text[k] == ']' && --depth == 0) {
            ++k;
            break;
          }
        }
        row[key] = text.substr(i, k - i);
        i = k;
      }
    }
    rows.push_back(std::move(row));
    if (i == std::string::npos) break;
  }
  return rows;
}

// A file that cannot be opened reads as an empty string, with no exception.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tarvola::testing
