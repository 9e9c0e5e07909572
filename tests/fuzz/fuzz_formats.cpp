// Fuzzes a batch conversion with a random file format. The first three bytes
// pick the format (delimiter, quotes, decimal comma, coordinate fields by
// number, number form, bad-line handling, skipped lines, line ends), the
// fourth the direction, the header and the block size. Checks: no crash, a
// failure is one a format can give and leaves nothing behind, and the output
// is the same in tiny blocks on several threads as in one block on one
// thread (so no record is ever cut), with the same report.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "convert/run/batch.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace tarvola::convert;

const std::string& Folder() {
  static const std::string folder = MakeScratchFolder("/tmp/tarvola-fuzz-formats-XXXXXX");
  return folder;
}

int Entries() { return VisibleEntries(Folder()); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

FileFormat FormatOf(std::uint8_t a, std::uint8_t b, std::uint8_t c, bool toUtm) {
  FileFormat f;
  const char delimiters[] = {',', ';', '\t', '|', ' ', ';', ',', ' '};
  f.delimiter = delimiters[a & 7];
  f.quotes = a & 8;
  f.decimalComma = (a & 16) && f.delimiter != ',';
  if (a & 32) {
    f.first.number = 1 + (b & 3);
    f.second.number = 1 + ((b >> 2) & 3);
    if (f.second.number == f.first.number) f.second.number = f.first.number + 1;
  }
  const NumberForm forms[] = {NumberForm::Decimal, NumberForm::Dms,  NumberForm::DmsAny, NumberForm::Ddmm,
                              NumberForm::Ddmmss,  NumberForm::DmsAny, NumberForm::Decimal, NumberForm::DmsFields};
  f.form = toUtm ? forms[(b >> 4) & 7] : ((b & 16) ? NumberForm::Dms : NumberForm::Decimal);
  if (f.form == NumberForm::DmsFields && !f.first.set()) f.form = NumberForm::DmsAny;
  if (f.form == NumberForm::DmsFields) {
    // Three fields each, apart.
    f.first.number = 1;
    f.second.number = 4;
  }
  const BadLines bad[] = {BadLines::Convert, BadLines::Empty, BadLines::Copy, BadLines::Stop};
  f.badLines = bad[c & 3];
  f.skip = (c >> 2) & 1;
  if (c & 8) f.comment = "#";
  f.lfLineEnds = c & 16;
  f.utf8Degree = c & 32;
  f.westPositive = toUtm && (c & 64);
  f.wrapLongitude = toUtm && (c & 128);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const bool toUtm = data[3] & 1;
  const bool header = data[3] & 2;
  const FileFormat format = FormatOf(data[0], data[1], data[2], toUtm);
  const std::string_view content(reinterpret_cast<const char*>(data) + 4, size - 4);
  const std::string input = Folder() + "/in.csv";
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  auto run = [&](std::size_t blockSize, unsigned threads, std::vector<std::string>& report) {
    BatchSettings s;
    s.blockSize = blockSize;
    s.threads = threads;
    s.findings = [&report](const Finding& f) { report.push_back(std::to_string(f.line) + " " + std::string(KindWord(f.kind)) + " " + f.text); };
    if (toUtm) {
      GeoToUTMFileOptions o;
      o.ignoreFirstRow = header;
      o.format = format;
      o.dms = format.form == NumberForm::Dms;
      return ConvertFileGeoToUTM(input, o, s);
    }
    UTMToGeoFileOptions o;
    o.ignoreFirstRow = header;
    o.format = format;
    o.dms = format.form == NumberForm::Dms;
    o.zoneText = (data[3] & 4) ? "33" : "Zone";
    o.south = data[3] & 8;
    return ConvertFileUTMToGeo(input, o, s);
  };
  std::vector<std::string> wholeReport, tinyReport;
  const BatchResult whole = run(1 << 20, 1, wholeReport);
  std::string wholeOut;
  if (whole) {
    wholeOut = ReadAll(whole->outputPath);
    ::unlink(whole->outputPath.c_str());
  } else {
    const BatchError k = whole.error().kind;
    Require(k == BatchError::EmptyInput || k == BatchError::ZoneNotANumber || k == BatchError::UnreadableRecord,
            "a failure a format can give");
  }
  Require(Entries() == 1, "nothing but the input after a run");
  const BatchResult tiny = run(1 + (data[3] >> 4), 3, tinyReport);
  Require(static_cast<bool>(tiny) == static_cast<bool>(whole), "the same outcome in tiny blocks");
  if (tiny) {
    Require(ReadAll(tiny->outputPath) == wholeOut, "the same bytes in tiny blocks on several threads");
    ::unlink(tiny->outputPath.c_str());
    Require(tiny->report.lines == whole->report.lines, "the same line count");
  } else {
    Require(tiny.error().kind == whole.error().kind && tiny.error().line == whole.error().line,
            "the same failure in tiny blocks");
  }
  Require(tinyReport == wholeReport, "the same report in tiny blocks");
  Require(Entries() == 1, "nothing but the input after a run");
  return 0;
}
