// The dialect of a file's start: the comment mark, the delimiter (and
// whether quotes are honoured), the records skipped before the table, the
// decimal mark and whether a header leads; the records cut into fields.
#include <algorithm>
#include <map>

#include "convert/detect/table.h"
#include "textformat/angle_forms.h"
#include "textformat/number_text.h"

namespace tarvola::convert::detection {
namespace {

char Delims(int i) { return std::array<char, 5>{',', ';', '\t', '|', ' '}[static_cast<std::size_t>(i)]; }

struct Split {
  RecordSyntax syntax;
  std::vector<Row> rows;         // every non-comment record, its fields unquoted and trimmed
  std::vector<std::size_t> raw;  // the record each row comes from
};

Split SplitAll(const std::vector<std::string_view>& records, const std::vector<bool>& comment, RecordSyntax s) {
  Split out{s, {}, {}};
  std::vector<Field> fields;
  for (std::size_t i = 0; i < records.size() && out.rows.size() < kRecords + 1; ++i) {
    if (comment[i] || records[i].empty()) continue;
    SplitFields(records[i], s, fields);
    Row row;
    for (const Field& f : fields) {
      std::string scratch;
      row.emplace_back(TrimFieldBlanks(FieldText(records[i], f, scratch)));
    }
    out.rows.push_back(std::move(row));
    out.raw.push_back(i);
  }
  return out;
}

// The field count most records have, and how many have it.
std::pair<std::size_t, std::size_t> Modal(const Split& s) {
  std::map<std::size_t, std::size_t> counts;
  for (const Row& r : s.rows) ++counts[r.size()];
  std::pair<std::size_t, std::size_t> best{0, 0};
  for (const auto& [n, c] : counts) {
    if (c > best.second || (c == best.second && n > best.first)) best = {n, c};
  }
  return best;
}

}  // namespace

std::vector<std::string_view> Records(std::string_view head, bool complete, const RecordSyntax& s) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  RecordEnd end;
  while (at < head.size()) {
    const bool found = FindRecordEnd(head, at, s, complete, end);
    if (!found && !complete) break;
    out.push_back(head.substr(at, end.textEnd - at));
    at = end.next;
  }
  return out;
}

Column Table::columnOf(std::size_t c) const {
  Column col;
  const bool plain = std::all_of(rows[0][c].begin(), rows[0][c].end(),
                                 [](char ch) { return ch > ' ' && ch < 0x7F && ch != '"' && ch != '\''; });
  // A name that two fields share would read as the first of them.
  const bool shared = std::any_of(rows[0].begin(), rows[0].end(), [&](const std::string& other) {
    return &other != &rows[0][c] && Lower(other) == Lower(rows[0][c]);
  });
  if (header() && !rows[0][c].empty() && plain && !shared) {
    col.name = rows[0][c];
  } else {
    col.number = c + 1;
  }
  return col;
}

std::optional<std::size_t> Table::findName(bool (*match)(std::string_view)) const {
  for (std::size_t c = 0; c < width; ++c) {
    if (match(names[c])) return c;
  }
  return std::nullopt;
}

std::optional<std::size_t> Table::indexOf(const Column& c) const {
  if (c.number) return c.number - 1;
  for (std::size_t k = 0; header() && k < rows[0].size(); ++k) {
    if (rows[0][k] == c.name) return k;
  }
  return std::nullopt;
}

std::optional<Table> ReadTable(std::string_view head, bool complete, const DetectGiven& given, std::string& why) {
  // The lines as they stand (no quotes, no delimiter yet): what comment
  // marks and underlines are told by.
  const std::vector<std::string_view> lines = Records(head, complete, RecordSyntax{});

  // Comment lines: the mark most of them start with.
  std::string comment = given.comment.value_or("");
  if (!given.comment) {
    std::map<std::string, std::size_t> marks;
    for (std::string_view r : lines) {
      for (std::string_view m : {"#", "%", "//"}) {
        if (IsCommentRecord(r, m)) ++marks[std::string(m)];
      }
    }
    std::size_t most = 0;
    for (const auto& [m, n] : marks) {
      if (n > most) {
        most = n;
        comment = m;
      }
    }
    // Without other comments, an underline of dashes or equals signs under a
    // header ("-----,-----") is one.
    if (comment.empty()) {
      for (std::string_view r : lines) {
        const std::string_view t = TrimFieldBlanks(r);
        if (t.size() >= 2 && (t.substr(0, 2) == "--" || t.substr(0, 2) == "==") &&
            t.find_first_not_of("-= \t,;|") == std::string_view::npos) {
          comment = std::string(t.substr(0, 2));
          break;
        }
      }
    }
  }

  // Quotes are honoured for a delimiter when some field starts with one:
  // a quote inside a field (a seconds mark) is an ordinary character anyway,
  // and so is one in a comment record.
  auto quotesFor = [head, &comment](char delimiter) {
    const RecordSyntax s{delimiter, false, {}};
    for (std::size_t p = head.find('"'); p != std::string_view::npos; p = head.find('"', p + 1)) {
      const std::size_t line = LineStartOf(head, p, 0);
      if (IsCommentRecord(head.substr(line, p - line + 1 + comment.size()), comment)) continue;
      if (s.opensField(head, p, line)) return true;
    }
    return false;
  };

  // The delimiter that gives most records the same field count (2 or more);
  // of two that do as well, the one whose fields read as numbers, those with
  // a fraction (by either decimal mark) counting double: "50,94;6,96" is two
  // numbers with decimal commas, not three cut at the commas.
  Split best;
  std::vector<std::string_view> bestRecords;
  std::pair<std::size_t, std::size_t> bestModal{0, 0};
  std::size_t bestNumbers = 0;
  auto numbersIn = [](const Split& split) {
    std::size_t n = 0;
    for (const Row& r : split.rows) {
      for (const std::string& v : r) {
        std::string dotted = v;
        std::replace(dotted.begin(), dotted.end(), ',', '.');
        if (textformat::IsPlainNumber(dotted)) n += dotted.find('.') != std::string::npos ? 2 : 1;
      }
    }
    return n;
  };
  for (int i = 0; i < 5; ++i) {
    if (given.delimiter && *given.delimiter != Delims(i)) continue;
    const RecordSyntax s{Delims(i), given.quotes || quotesFor(Delims(i)), comment};
    const std::vector<std::string_view> recs = Records(head, complete, s);
    std::vector<bool> isComment(recs.size());
    for (std::size_t k = 0; k < recs.size(); ++k) {
      isComment[k] = IsCommentRecord(recs[k], comment);
    }
    Split split = SplitAll(recs, isComment, s);
    const auto modal = Modal(split);
    const std::size_t numbers = numbersIn(split);
    if (modal.first >= 2 && (modal.second > bestModal.second ||
                             (modal.second == bestModal.second && numbers > bestNumbers))) {
      best = std::move(split);
      bestRecords = recs;
      bestModal = modal;
      bestNumbers = numbers;
    }
  }
  if (bestModal.first < 2) {
    why = given.delimiter ? "the delimiter given does not give the records two fields or more"
                          : "no delimiter gives the records two fields or more";
    return std::nullopt;
  }
  Table t;
  DetectedFormat& f = t.base;
  t.records = bestRecords;
  t.raw = best.raw;
  f.format.delimiter = best.syntax.delimiter;
  f.format.quotes = best.syntax.quotes;
  f.format.comment = comment;
  // Records before the first with the common field count are skipped. A
  // header one field short of records that end with a delimiter (an empty
  // last field), or one field long ending with one itself, is no skipped
  // record.
  std::size_t endEmpty = 0;
  for (const Row& r : best.rows) endEmpty += r.size() == bestModal.first && r.back().empty();
  const bool recordsEndEmpty = endEmpty * 2 > bestModal.second;
  auto fitsCount = [&](const Row& r) {
    return r.size() == bestModal.first || (recordsEndEmpty && r.size() + 1 == bestModal.first) ||
           (r.size() == bestModal.first + 1 && r.back().empty());
  };
  std::size_t first = 0;
  while (first < best.rows.size() && !fitsCount(best.rows[first])) ++first;
  // A line that states the coordinate system (a PROJ string, an EPSG code)
  // is no header, however many fields it splits into.
  while (first + 1 < best.rows.size() && StatesASystem(bestRecords[best.raw[first]])) ++first;
  // The engine counts every record before the header, comments too.
  f.format.skip = first > 0 && first < best.raw.size() ? best.raw[first] : 0;
  if (given.skip) {
    // The rows after the records given as skipped.
    f.format.skip = *given.skip;
    first = 0;
    while (first < best.raw.size() && best.raw[first] < *given.skip) ++first;
  }
  t.first = first;
  t.rows.assign(best.rows.begin() + static_cast<std::ptrdiff_t>(first), best.rows.end());
  const std::vector<Row>& rows = t.rows;
  if (rows.empty()) {
    why = "no records";
    return std::nullopt;
  }
  const std::size_t width = bestModal.first;
  t.width = width;
  // Decimal commas: a delimiter other than ',' and numbers like 13,405.
  bool decimalComma = false;
  if (f.format.delimiter != ',') {
    std::size_t comma = 0, dot = 0;
    for (std::size_t r = rows.size() > 1 ? 1 : 0; r < rows.size(); ++r) {
      for (const std::string& v : rows[r]) {
        if (const std::size_t at = v.find(','); at != std::string::npos) {
          std::string dotted = Lower(v);
          dotted[at] = '.';
          if (textformat::IsPlainNumber(dotted)) {
            ++comma;
          } else if (!ReadFormField(v, Axis::Latitude, NumberForm::DmsAny, true).malformed &&
                     ReadFormField(v, Axis::Latitude, NumberForm::DmsAny, false).malformed) {
            ++comma;  // seconds with a decimal comma: 50°56'28,6"N reads only so
          }
        }
        if (v.find('.') != std::string::npos && textformat::IsPlainNumber(v)) ++dot;
      }
    }
    decimalComma = comma > dot;
  }
  decimalComma = decimalComma || given.decimalComma;
  f.format.decimalComma = decimalComma;
  // A header: the first record has non-numbers where the later ones have numbers.
  f.header = given.header;
  if (rows.size() > 1 && !given.header) {
    for (std::size_t c = 0; c < width && !f.header; ++c) {
      if (c >= rows[0].size() || AnyNumber(rows[0][c], decimalComma)) continue;
      std::size_t numbers = 0;
      for (std::size_t r = 1; r < rows.size(); ++r) numbers += c < rows[r].size() && AnyNumber(rows[r][c], decimalComma);
      f.header = numbers * 2 > rows.size() - 1;
    }
  }
  t.data.assign(rows.begin() + (f.header ? 1 : 0), rows.end());
  // Most values must fit: a few bad ones are what the report is for.
  t.enough = std::max<std::size_t>(1, (t.data.size() * 6 + 9) / 10);
  t.names.assign(width, std::string());
  if (f.header) {
    for (std::size_t c = 0; c < width && c < rows[0].size(); ++c) t.names[c] = rows[0][c];
  } else if (!comment.empty()) {
    // The last comment line before the records, where its words name
    // coordinates, as GNSS post-processing writes it ("%  GPST latitude(deg)
    // longitude(deg) height(m) Q ns"): its words are the fields' names, from
    // the right where it names fewer fields than the records have.
    const std::size_t start = t.first < t.raw.size() ? t.raw[t.first] : t.records.size();
    for (std::size_t k = start; k-- > 0;) {
      const std::string_view line = TrimFieldBlanks(t.records[k]);
      if (line.empty()) continue;
      if (!IsCommentRecord(line, comment)) break;
      std::string_view text = line;
      for (std::size_t at = 0; at < comment.size();) {
        const std::size_t end = std::min(comment.find('\n', at), comment.size());
        const std::string_view mark = std::string_view(comment).substr(at, end - at);
        if (!mark.empty() && text.substr(0, mark.size()) == mark) {
          text.remove_prefix(mark.size());
          break;
        }
        at = end + 1;
      }
      std::vector<std::string> words;
      std::string w;
      for (const char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == best.syntax.delimiter) {
          if (!w.empty()) words.push_back(w);
          w.clear();
        } else {
          w.push_back(ch);
        }
      }
      if (!w.empty()) words.push_back(w);
      const bool names = std::any_of(words.begin(), words.end(), [](const std::string& n) {
        return LonName(n) || LatName(n) || EastName(n) || NorthName(n);
      });
      if (names && words.size() <= width) {
        for (std::size_t i = 0; i < words.size(); ++i) t.names[width - words.size() + i] = words[i];
      }
      break;
    }
  }
  // Fields the user gave: by number, or by a header name as a run resolves it.
  auto givenField = [&](const Column& c) -> std::optional<std::size_t> {
    if (c.number) return c.number - 1;
    if (!f.header || c.name.empty()) return std::nullopt;
    for (std::size_t k = 0; k < rows[0].size(); ++k) {
      if (Lower(TrimFieldBlanks(rows[0][k])) == Lower(TrimFieldBlanks(c.name))) return k;
    }
    return std::nullopt;
  };
  const std::optional<std::size_t> givenFirst = givenField(given.first), givenSecond = givenField(given.second);
  t.fieldsGiven = given.first.set() && given.second.set();
  if (t.fieldsGiven && (!givenFirst || !givenSecond)) {
    why = "the header has no field of the names given";
    return std::nullopt;
  }
  if (t.fieldsGiven) {
    t.givenFirst = *givenFirst;
    t.givenSecond = *givenSecond;
  }
  return t;
}

}  // namespace tarvola::convert::detection
