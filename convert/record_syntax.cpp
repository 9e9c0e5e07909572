#include "convert/record_syntax.h"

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
  // belongs to the field, line ends included.
  end = RecordEnd{};
  bool fieldStart = true;
  std::size_t i = from;
  while (i < data.size()) {
    const char c = data[i];
    if (fieldStart && c == '"') {
      ++i;
      for (;;) {
        if (i >= data.size()) {
          end.textEnd = end.next = data.size();
          end.unclosed = true;
          return false;
        }
        if (data[i] == '"') {
          if (i + 1 < data.size() && data[i + 1] == '"') {
            i += 2;
            continue;
          }
          if (i + 1 >= data.size() && !complete) {  // a "" may still follow
            end.textEnd = end.next = data.size();
            end.unclosed = true;
            return false;
          }
          ++i;
          break;
        }
        if (data[i] == '\n' || (data[i] == '\r' && !(i + 1 < data.size() && data[i + 1] == '\n'))) ++end.lines;
        ++i;
      }
      fieldStart = false;
      continue;
    }
    if (c == '\n' || c == '\r') {
      end.textEnd = i;
      end.next = c == '\r' && i + 1 < data.size() && data[i + 1] == '\n' ? i + 2 : i + 1;
      return true;
    }
    fieldStart = s.separates(c) || (s.blank() && fieldStart && IsFieldBlank(c));
    ++i;
  }
  end.textEnd = end.next = data.size();
  return false;
}

std::size_t FindRecordCut(std::string_view data, bool eof, const RecordSyntax& s) {
  if (eof) return data.size();
  if (!s.quotes) return FindCut(data, false);
  std::size_t at = 0, cut = 0;
  RecordEnd end;
  while (at < data.size() && FindRecordEnd(data, at, s, false, end)) {
    // A CR as the very last byte may still pair with an LF.
    if (end.next == data.size() && data.back() == '\r') break;
    cut = end.next;
    at = end.next;
  }
  return cut;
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
