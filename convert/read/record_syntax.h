// Records and fields of a file read with a format: where a record ends (at a
// line end, or with quotes at a line end outside a quoted field) and where
// each of its fields begins and ends (a delimiter, or runs of blanks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/model/file_format.h"

namespace tarvola::convert {

struct RecordSyntax {
  char delimiter = ',';  // ' ': runs of spaces and tabs
  bool quotes = false;
  // A record whose first non-blank bytes are one of these marks (one a line)
  // is a comment: it ends at its own line end, whatever quotes it holds.
  std::string comment;

  static RecordSyntax Of(const FileFormat& f) { return RecordSyntax{f.delimiter, f.quotes, f.comment}; }
  bool blank() const { return delimiter == ' '; }
  bool separates(char c) const { return blank() ? (c == ' ' || c == '\t') : c == delimiter; }
  // Whether the quote at data[i] opens a field of the record that starts at
  // recordStart: it is the record's first byte or follows a delimiter (with
  // blanks: a blank). Anywhere else a quote is an ordinary character.
  bool opensField(std::string_view data, std::size_t i, std::size_t recordStart) const {
    return i == recordStart || separates(data[i - 1]);
  }
};

// The end of the record that starts at data[from]: textEnd is where its text
// ends (before its line end), next where the next record starts. A quote that
// opens a field and is never closed makes the record run to the end of data
// (unclosed). lines: the line ends inside the record's text. complete: data
// ends where the input does, or at a record's end. Returns false when no
// line end ends the record within data.
struct RecordEnd {
  std::size_t textEnd = 0;
  std::size_t next = 0;
  std::uint64_t lines = 0;
  bool unclosed = false;
};
bool FindRecordEnd(std::string_view data, std::size_t from, const RecordSyntax& syntax, bool complete,
                   RecordEnd& end);

// The input lines a record found by FindRecordEnd takes, text the record's
// text: its own line ends and the one that ends it, except that an unclosed
// record whose text ends with a line end at the end of the input has none
// after it.
inline std::uint64_t RecordLines(const RecordEnd& end, std::string_view text) {
  const bool endsInLineEnd = !text.empty() && (text.back() == '\n' || text.back() == '\r');
  return end.lines + (end.unclosed && endsInLineEnd ? 0 : 1);
}

// A record whose first non-blank characters are one of marks (comment marks
// such as "#", one a line: "#\n//"): copied by a run as it is. Never for an
// empty mark.
bool IsCommentRecord(std::string_view record, std::string_view marks);

// For each offset (ascending) into data, a whole input of n bytes: the first
// record start at or after it (n: none) and the input lines before that
// start. A line end inside a quoted field starts no record but counts as a
// line. Jumps from quote to quote, counting line ends in bulk between them.
std::vector<std::pair<std::uint64_t, std::uint64_t>> RecordStartsAt(std::string_view data,
                                                                   const std::vector<std::uint64_t>& offsets,
                                                                   const RecordSyntax& syntax);

// The start of the line that holds data[i], looking back no further than from.
std::size_t LineStartOf(std::string_view data, std::size_t i, std::size_t from);

// The first line start at or after offset in data, a whole input (its size
// when none): a record start when no quotes are read.
std::size_t LineStartAt(std::string_view data, std::size_t offset);

// Line ends of data within [a, b): a CR LF once (by its LF), a CR as the last
// byte of data once.
std::uint64_t CountLineEnds(std::string_view data, std::size_t a, std::size_t b);

// The largest prefix of data that ends at the end of a complete record,
// looking from a record start; 0 when there is none. A CR as the very last
// byte is complete only at the end of the input.
std::size_t FindRecordCut(std::string_view data, bool eof, const RecordSyntax& syntax);

// One field of a record: its bytes as read (quotes included) and where they
// are in the record.
struct Field {
  std::size_t begin = 0, end = 0;
  bool quoted = false;
  bool unclosed = false;  // its quote never closes
  static constexpr bool kQuotable = true;
};
// A field of a record read without quotes: where it is, nothing more (left
// unset until cut, so that a few on the stack cost nothing).
struct FieldCut {
  std::size_t begin, end;
  static constexpr bool quoted = false, unclosed = false, kQuotable = false;
};

// The fields of a record's text, in order. With blanks as the delimiter, the
// blanks before the first field and after the last separate nothing (a
// record of blanks has no field). With most, no more than the first most
// fields (the last of them ends where it ends; what follows is not looked at).
void SplitFields(std::string_view record, const RecordSyntax& syntax, std::vector<Field>& fields,
                 std::size_t most = SIZE_MAX);

// SplitFields without quotes, with one delimiter byte (not blanks), into
// fields[0, most): how many were cut.
std::size_t SplitDelimited(std::string_view record, char delimiter, FieldCut* fields, std::size_t most);

// A field's text without its quotes ("" inside is one "); into scratch when
// it has to be unescaped.
std::string_view QuotedFieldText(std::string_view record, const Field& field, std::string& scratch);
inline std::string_view FieldText(std::string_view record, const Field& field, std::string& scratch) {
  if (!field.quoted) return std::string_view(record.data() + field.begin, field.end - field.begin);
  return QuotedFieldText(record, field, scratch);
}

}  // namespace tarvola::convert
