#include "convert/record_syntax.h"

#include <cstring>

#include "convert/line_scan.h"

namespace tarvola::convert {
namespace {

bool IsFieldBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace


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
  for (;;) {
    const char* q = p;
    while (q != stop && *q != '"' && *q != '\n' && *q != '\r') ++q;
    if (q == stop) {
      end.textEnd = end.next = data.size();
      return false;
    }
    if (*q != '"') {
      end.textEnd = static_cast<std::size_t>(q - base);
      end.next = end.textEnd + (*q == '\r' && q + 1 != stop && q[1] == '\n' ? 2 : 1);
      return true;
    }
    const bool opens = q == base + from || s.separates(q[-1]);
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

bool IsCommentRecord(std::string_view record, std::string_view mark) {
  if (mark.empty()) return false;
  const std::size_t i = record.find_first_not_of(" \t");
  return i != std::string_view::npos && record.substr(i, mark.size()) == mark;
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

void SplitFields(std::string_view r, const RecordSyntax& s, std::vector<Field>& fields) {
  fields.clear();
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
        if (r[i] == '"') {
          if (i + 1 < r.size() && r[i + 1] == '"') {
            i += 2;
            continue;
          }
          ++i;
          f.unclosed = false;
          break;
        }
        ++i;
      }
      if (f.unclosed) {
        f.end = r.size();
        fields.push_back(f);
        return;
      }
    }
    // An unquoted field, or what follows a closing quote, runs to the next
    // delimiter.
    while (i < r.size() && !s.separates(r[i])) ++i;
    f.end = i;
    fields.push_back(f);
    if (i == r.size()) return;
    if (s.blank()) {
      while (i < r.size() && IsFieldBlank(r[i])) ++i;
      if (i == r.size()) return;  // blanks after the last field
    } else {
      ++i;
    }
  }
}

std::string_view FieldText(std::string_view record, const Field& f, std::string& scratch) {
  std::string_view t = record.substr(f.begin, f.end - f.begin);
  if (!f.quoted) return t;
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
