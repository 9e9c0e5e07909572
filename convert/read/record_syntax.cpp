#include "convert/read/record_syntax.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/read/line_scan.h"

namespace tarvola::convert {
namespace {

bool IsFieldBlank(char c) { return c == ' ' || c == '\t'; }

// The first line start at or after o within data[0, end): o itself just
// after a line end (a CR that an LF follows is no line end yet), else just
// past the next line end; none when no line end follows o before end.
std::optional<std::size_t> LineStartFrom(std::string_view data, std::size_t o, std::size_t end) {
  const std::size_t n = data.size();
  if (o == 0 || data[o - 1] == '\n' || (data[o - 1] == '\r' && (o == n || data[o] != '\n'))) return o;
  const char* textEnd = nullptr;
  const char* next = nullptr;
  if (!FindLineEnd(data.data() + o, data.data() + end, textEnd, next)) return std::nullopt;
  return static_cast<std::size_t>(next - data.data());
}

}  // namespace

std::size_t LineStartOf(std::string_view data, std::size_t i, std::size_t from) {
  while (i > from && data[i - 1] != '\n' && data[i - 1] != '\r') --i;
  return i;
}

std::size_t LineStartAt(std::string_view data, std::size_t offset) {
  if (offset >= data.size()) return data.size();
  return LineStartFrom(data, offset, data.size()).value_or(data.size());
}

std::uint64_t CountLineEnds(std::string_view data, std::size_t a, std::size_t b) {
  const char* d = data.data();
  std::uint64_t c = 0;
  // Counted in 64-byte pieces of a plain loop, which the compiler turns into
  // vector compares: lines are short, a call per line is not.
  std::size_t i = a;
  for (; i + 64 <= b; i += 64) {
    unsigned piece = 0;
    for (std::size_t j = 0; j < 64; ++j) piece += d[i + j] == '\n';
    c += piece;
  }
  for (; i < b; ++i) c += d[i] == '\n';
  for (const char* p = d + a; p < d + b && (p = static_cast<const char*>(std::memchr(p, '\r', d + b - p))); ++p) {
    if (p + 1 == d + data.size() || p[1] != '\n') ++c;
  }
  return c;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> RecordStartsAt(std::string_view data,
                                                                   const std::vector<std::uint64_t>& offsets,
                                                                   const RecordSyntax& syntax) {
  const char* const d = data.data();
  const std::size_t n = data.size();
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  std::uint64_t lines = 0;  // line ends before pos
  std::size_t k = 0, pos = 0;
  bool atRecordStart = true;  // pos starts a record (else it follows a closing quote)
  while (pos < n) {
    // The unquoted span [pos, q): q is the next quote that opens a field
    // outside a comment record.
    std::size_t q = n;
    if (syntax.quotes) {
      for (const char* p = d + pos; p < d + n && (p = static_cast<const char*>(std::memchr(p, '"', d + n - p))); ++p) {
        const std::size_t i = static_cast<std::size_t>(p - d);
        // A line start after pos is a record start: nothing quoted lies between.
        const std::size_t line = LineStartOf(data, i, pos);
        const bool known = line > pos || atRecordStart;
        if (!syntax.opensField(data, i, known ? line : n)) continue;
        if (known && !syntax.comment.empty() &&
            IsCommentRecord(data.substr(line, i - line + 1 + syntax.comment.size()), syntax.comment)) {
          continue;  // a quote in a comment record
        }
        q = i;
        break;
      }
    }
    while (k < offsets.size() && offsets[k] <= q) {
      const std::size_t o = std::max<std::size_t>(static_cast<std::size_t>(offsets[k]), pos);
      const std::optional<std::size_t> found = LineStartFrom(data, o, q);
      if (!found) break;  // no record starts in this span after o
      const std::size_t start = *found;
      lines += CountLineEnds(data, pos, start);
      pos = start;
      atRecordStart = true;
      for (; k < offsets.size() && offsets[k] <= start; ++k) out.emplace_back(start < n ? start : n, lines);
    }
    lines += CountLineEnds(data, pos, q);
    pos = q;
    if (q == n) break;
    // The quoted field: to the quote that closes it ("" is one inside).
    std::size_t i = q + 1, close = n;
    for (;;) {
      const char* p = static_cast<const char*>(std::memchr(d + i, '"', n - i));
      if (!p) break;
      const std::size_t c = static_cast<std::size_t>(p - d);
      if (c + 1 < n && d[c + 1] == '"') {
        i = c + 2;
        continue;
      }
      close = c;
      break;
    }
    const std::size_t after = close == n ? n : close + 1;
    lines += CountLineEnds(data, q, after);
    pos = after;
    atRecordStart = false;
  }
  // Offsets past the last record start: the input's end.
  for (; k < offsets.size(); ++k) out.emplace_back(n, lines);
  return out;
}


bool FindRecordEnd(std::string_view data, std::size_t from, const RecordSyntax& s, bool complete, RecordEnd& end) {
  const char* const base = data.data();
  const char* const stop = base + data.size();
  if (!s.quotes) {
    const char* textEnd = stop;
    const char* next = stop;
    const bool found = FindLineEnd(base + from, stop, textEnd, next);
    end = RecordEnd{static_cast<std::size_t>(textEnd - base), static_cast<std::size_t>(next - base), 0, false};
    return found;
  }
  // A quote opens a field only as its first byte (after the blanks that
  // separate blank-delimited fields); inside, "" is a quote and anything else
  // belongs to the field, line ends included. Only quotes and line ends
  // matter, so the scan jumps from one to the next.
  end = RecordEnd{};
  const char* p = base + from;
  // A comment record ends at its line end, whatever quotes it holds.
  if (!s.comment.empty()) {
    // The record's text as far as a line end or the longest mark reaches.
    std::size_t i = from;
    while (i < data.size() && IsFieldBlank(data[i]) && i - from < 4096) ++i;
    if (IsCommentRecord(data.substr(from, i - from + s.comment.size()), s.comment)) {
      const char* textEnd = stop;
      const char* next = stop;
      const bool found = FindLineEnd(p, stop, textEnd, next);
      end.textEnd = static_cast<std::size_t>(textEnd - base);
      end.next = static_cast<std::size_t>(next - base);
      return found;
    }
  }
  for (;;) {
    const char* const q = FindAnyOf3(p, stop, '"', '\n', '\r');
    if (q == stop) {
      end.textEnd = end.next = data.size();
      return false;
    }
    if (*q != '"') {
      end.textEnd = static_cast<std::size_t>(q - base);
      end.next = end.textEnd + (*q == '\r' && q + 1 != stop && q[1] == '\n' ? 2 : 1);
      return true;
    }
    const bool opens = s.opensField(data, static_cast<std::size_t>(q - base), from);
    if (!opens) {
      p = q + 1;  // an ordinary character
      continue;
    }
    // To the quote that closes the field, counting the line ends inside.
    const char* i = q + 1;
    for (;;) {
      const char* close = static_cast<const char*>(std::memchr(i, '"', static_cast<std::size_t>(stop - i)));
      const char* upto = close ? close : stop;
      for (const char* k = i; k != upto; ++k) {
        if (*k == '\n' || (*k == '\r' && !(k + 1 != stop && k[1] == '\n'))) ++end.lines;
      }
      if (!close || (close + 1 == stop && !complete)) {
        // Never closed here, or a "" may still follow.
        end.textEnd = end.next = data.size();
        end.unclosed = true;
        return false;
      }
      if (close + 1 != stop && close[1] == '"') {
        i = close + 2;
        continue;
      }
      p = close + 1;
      break;
    }
  }
}

bool IsCommentRecord(std::string_view record, std::string_view marks) {
  if (marks.empty()) return false;
  const std::size_t i = record.find_first_not_of(" \t");
  if (i == std::string_view::npos) return false;
  // Several marks, one a line (no mark holds a line end).
  for (std::size_t at = 0; at <= marks.size();) {
    const std::size_t end = std::min(marks.find('\n', at), marks.size());
    const std::string_view mark = marks.substr(at, end - at);
    if (!mark.empty() && record.substr(i, mark.size()) == mark) return true;
    at = end + 1;
  }
  return false;
}

std::size_t FindRecordCut(std::string_view data, bool eof, const RecordSyntax& s) {
  if (eof) return data.size();
  if (!s.quotes) return FindCut(data, false);
  // Records are walked only as far as quotes reach: past the last quote, the
  // last line end is a record's end.
  const void* last = data.empty() ? nullptr : ::memrchr(data.data(), '"', data.size());
  const std::size_t quotesEnd = last ? static_cast<std::size_t>(static_cast<const char*>(last) - data.data()) + 1 : 0;
  std::size_t at = 0, cut = 0;
  RecordEnd end;
  while (at < quotesEnd && FindRecordEnd(data, at, s, false, end)) {
    // A CR as the very last byte may still pair with an LF.
    if (end.next == data.size() && data.back() == '\r') return cut;
    cut = end.next;
    at = end.next;
  }
  if (at < quotesEnd) return cut;  // the last record is still open
  const std::size_t rest = FindCut(data.substr(at), false);
  return rest > 0 ? at + rest : cut;
}

// The delimiter looked for eight bytes at a time.
std::size_t SplitDelimited(std::string_view r, char delimiter, FieldCut* fields, std::size_t most) {
  if (most == 0) return 0;
  const char* const b = r.data();
  const std::size_t size = r.size();
  std::size_t n = 0, start = 0;
  // True once the field that ends at the delimiter at is the last one asked.
  const auto cut = [&](std::size_t at) {
    fields[n++] = FieldCut{start, at};
    start = at + 1;
    return n == most;
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  // Every delimiter of 16 bytes from one comparison; the last look ends at
  // the record's end (bytes already looked at masked off), so nothing past
  // the record is read.
  if (size >= 16) {
    const __m128i pattern = _mm_set1_epi8(delimiter);
    const auto hitsAt = [&](std::size_t at) {
      return static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)), pattern)));
    };
    for (; size - i >= 16; i += 16) {
      for (unsigned hits = hitsAt(i); hits != 0; hits &= hits - 1) {
        if (cut(i + static_cast<std::size_t>(std::countr_zero(hits)))) return n;
      }
    }
    if (i < size) {
      for (unsigned hits = hitsAt(size - 16) >> (16 - (size - i)); hits != 0; hits &= hits - 1) {
        if (cut(i + static_cast<std::size_t>(std::countr_zero(hits)))) return n;
      }
    }
    i = size;
  }
#endif
  for (; i < size; ++i) {
    if (b[i] == delimiter && cut(i)) return n;
  }
  fields[n++] = FieldCut{start, size};
  return n;
}

void SplitFields(std::string_view r, const RecordSyntax& s, std::vector<Field>& fields, std::size_t most) {
  fields.clear();
  if (most == 0) return;
  std::size_t i = 0;
  if (s.blank()) {
    while (i < r.size() && IsFieldBlank(r[i])) ++i;
    if (i == r.size()) return;
  }
  for (;;) {
    Field f;
    f.begin = i;
    if (s.quotes && i < r.size() && r[i] == '"') {
      f.quoted = true;
      f.unclosed = true;
      ++i;
      while (i < r.size()) {
        const char* const q = static_cast<const char*>(std::memchr(r.data() + i, '"', r.size() - i));
        if (q == nullptr) {
          i = r.size();
          break;
        }
        i = static_cast<std::size_t>(q - r.data());
        if (i + 1 < r.size() && r[i + 1] == '"') {
          i += 2;
          continue;
        }
        ++i;
        f.unclosed = false;
        break;
      }
      if (f.unclosed) {
        f.end = r.size();
        fields.push_back(f);
        return;
      }
    }
    // An unquoted field, or what follows a closing quote, runs to the next
    // delimiter.
    if (s.blank()) {
      while (i < r.size() && !s.separates(r[i])) ++i;
    } else {
      i = static_cast<std::size_t>(FindByte(r.data() + i, r.data() + r.size(), s.delimiter) - r.data());
    }
    f.end = i;
    fields.push_back(f);
    if (i == r.size() || fields.size() == most) return;
    if (s.blank()) {
      while (i < r.size() && IsFieldBlank(r[i])) ++i;
      if (i == r.size()) return;  // blanks after the last field
    } else {
      ++i;
    }
  }
}

std::string_view QuotedFieldText(std::string_view record, const Field& f, std::string& scratch) {
  std::string_view t = record.substr(f.begin, f.end - f.begin);
  // Between the opening quote and the closing one; bytes after the closing
  // quote (a malformed field) are left out.
  t.remove_prefix(1);
  std::size_t close = 0;
  bool doubled = false;
  while (close < t.size()) {
    if (t[close] == '"') {
      if (close + 1 < t.size() && t[close + 1] == '"') {
        doubled = true;
        close += 2;
        continue;
      }
      break;
    }
    ++close;
  }
  t = t.substr(0, close);
  if (!doubled) return t;
  scratch.clear();
  for (std::size_t i = 0; i < t.size(); ++i) {
    scratch.push_back(t[i]);
    if (t[i] == '"') ++i;  // the second of a pair
  }
  return scratch;
}

}  // namespace tarvola::convert
