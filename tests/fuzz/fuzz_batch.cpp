// Fuzzes a whole batch conversion of the fuzzed bytes as a file, in both
// directions. The first byte picks the boxes and the zone text, the second the
// block size and thread count. Checks: one output line per input line after
// the header, the header and every lead and tail copied unchanged, and on
// failure no output and no temporary file. The run report: every finding
// names an existing, non-empty line in input order, its counts are the
// findings', and a run without the checks writes the very same bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "convert/run/batch.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace tarvola::convert;

// The folder is made on the first call and kept for the life of the process, so every fuzz input
// overwrites the same in.csv and must leave no other visible file behind for the next one.
const std::string& Folder() {
  static const std::string folder = MakeScratchFolder("/tmp/tarvola-fuzz-XXXXXX");
  return folder;
}

int Entries() { return VisibleEntries(Folder()); }

// Input lines as the file format defines them, written independently here.
std::vector<std::string_view> Lines(std::string_view s) {
  // CR LF, a lone CR and a lone LF each end one line: "a\r\n\nb" gives "a", "" and "b". The views
  // point into s, which must outlive them.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      lines.push_back(s.substr(start, i - start));
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // Text after the last line end is a line too, but a final line end opens none: "a\n" is one
  // line, "a\n\n" two, and empty text has none.
  if (start < s.size()) lines.push_back(s.substr(start));
  return lines;
}

// Splits at every comma with no regard to quotes and always returns at least one field; "a,,b,"
// gives "a", "", "b" and "".
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> f;
  std::size_t start = 0;
  for (;;) {
    const std::size_t c = line.find(',', start);
    f.push_back(line.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start));
    if (c == std::string_view::npos) return f;
    start = c + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t pick = data[0];
  const std::uint8_t split = data[1];
  const std::string_view content(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::string input = Folder() + "/in.csv";
  {
    // The inner scope closes the stream, so the bytes are in the file before the conversion opens
    // it.
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  const bool geo = pick & 1;
  const bool header = pick & 2;
  const bool lead = pick & 4;
  BatchSettings settings;
  // Block sizes run from 1 to 64 and threads from 1 to 4: a split of 197 gives 1 + 5 = 6 and 1 + 3
  // = 4.
  settings.blockSize = 1 + (split & 63);
  settings.threads = 1 + (split >> 6);
  std::vector<Finding> findings;
  settings.findings = [&findings](const Finding& f) { findings.push_back(f); };

  // The parameter hides the outer settings, so the second run can switch the checks off while
  // direction, boxes and input stay the same.
  auto run = [&](const BatchSettings& settings) {
    if (geo) {
      GeoToUTMFileOptions o{header, lead, (pick & 8) != 0, (pick & 16) != 0};
      return ConvertFileGeoToUTM(input, o, settings);
    }
    UTMToGeoFileOptions o;
    o.ignoreFirstRow = header;
    o.skipLead = lead;
    o.northFirst = pick & 8;
    o.dms = pick & 16;
    o.south = pick & 32;
    const char* zones[] = {"33", "Zone", " 48,5 ", "1e9"};
    // The top two bits of a byte give 0 to 3, so the index stays inside zones. They have no effect
    // in the geo direction.
    o.zoneText = zones[pick >> 6];
    o.decimalSeparator = ",";
    return ConvertFileUTMToGeo(input, o, settings);
  };
  const BatchResult r = run(settings);

  std::string_view body = content;
  // The mark is taken off before the lines are split, so in[0] is the header's own text. The same
  // is done to the output below.
  const bool bom = body.substr(0, 3) == "\xEF\xBB\xBF";
  if (bom) body.remove_prefix(3);
  const std::vector<std::string_view> in = Lines(body);
  if (!r) {
    const BatchError kind = r.error().kind;
    Require(kind == BatchError::EmptyInput || kind == BatchError::ZoneNotANumber, "expected failure kind");
    // Input without lines may fail as empty only when a header is expected; a file holding just
    // the byte order mark counts as such.
    Require(kind != BatchError::EmptyInput || (header && in.empty()), "empty only without lines");
    Require(Entries() == 1, "nothing but the input after a failure");
    return 0;
  }
  std::ifstream outFile(r->outputPath, std::ios::binary);
  std::stringstream ss;
  ss << outFile.rdbuf();
  // The views in rest and lines point into this string, so it has to stay unchanged until the last
  // check.
  std::string out = ss.str();
  ::unlink(r->outputPath.c_str());
  Require(Entries() == 1, "no temporary file left");

  {
    BatchSettings unchecked = settings;
    // Without this the second run would append its findings to the same vector, and the comparison
    // with the first run's counts would break.
    unchecked.findings = nullptr;
    unchecked.checkLines = false;
    const BatchResult plain = run(unchecked);
    Require(plain.has_value(), "a run without checks succeeds alike");
    std::ifstream plainFile(plain->outputPath, std::ios::binary);
    std::stringstream plainBytes;
    plainBytes << plainFile.rdbuf();
    ::unlink(plain->outputPath.c_str());
    Require(plainBytes.str() == out, "the checks never change the output");
  }

  std::string_view rest = out;
  if (bom) {
    Require(rest.substr(0, 3) == "\xEF\xBB\xBF", "byte order mark repeated");
    rest.remove_prefix(3);
  }
  std::vector<std::string_view> lines;
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    Require(end != std::string_view::npos, "every output line ends with CR LF");
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 2);
  }
  // From here on lines[i] can be indexed by the same i as in[i].
  Require(lines.size() == in.size(), "one output line per input line");

  ReportCounts counted;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const Finding& f = findings[i];
    // Equal numbers are allowed, since one line may have several findings.
    Require(i == 0 || findings[i - 1].line <= f.line, "findings in input order");
    Require(f.line <= in.size(), "a finding names a line of the input");
    // Lines are numbered from 1, and 0 stands for the run as a whole. Such a finding must skip the
    // rest, where f.line - 1 would wrap around.
    if (f.line == 0) {
      // Said apart from the lines' counts.
      Require(!geo && f.kind == FindingKind::OutsideUtm, "only the zone is about the run");
      Require(!r->report.runZone.empty(), "the run's zone is in the summary");
      continue;
    }
    ++counted.byKind[static_cast<std::size_t>(f.kind)];
    const std::string_view line = in[f.line - 1];
    Require(!line.empty(), "empty lines are never flagged");
    Require(!(header && f.line == 1) || f.kind == FindingKind::HeaderIsData, "the header only as header-is-data");
    Require(f.kind != FindingKind::HeaderIsData || (header && f.line == 1), "header-is-data only on line 1");
    if (!f.textCut) Require(line.find(f.text) != std::string_view::npos, "the finding's text is on its line");
  }
  Require(counted.byKind == r->report.byKind, "counts are the findings'");
  // Blank lines count as records. The header is subtracted only if there is a line, or 0 - 1 would
  // wrap.
  Require(r->records == in.size() - (header && !in.empty() ? 1 : 0), "record count");
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (header && i == 0) {
      // This comes before the blank-line check because a blank header still becomes "zone," in the
      // geo direction.
      Require(lines[0] == (geo ? "zone," + std::string(in[0]) : std::string(in[0])), "header copied");
      continue;
    }
    if (in[i].empty()) {
      Require(lines[i].empty(), "blank line stays blank");
      continue;
    }
    const auto f = Fields(in[i]);
    const auto o = Fields(lines[i]);
    // The output has 4 fields up to the second coordinate for geo with a lead, otherwise 3: the
    // other direction writes one field ahead of the coordinates even without a lead.
    const std::size_t before = lead ? 3 : 2;  // fields up to the second coordinate
    // Output: [zone,] [lead,] c1, c2, tail...
    const std::size_t outBefore = (geo ? 1 : 0) + (geo ? (lead ? 1 : 0) : 1) + 2;
    if (lead) Require(o[geo ? 1 : 0] == f[0], "lead copied");
    std::string tail;
    for (std::size_t k = before; k < f.size(); ++k) tail += (k > before ? "," : "") + std::string(f[k]);
    std::string outTail;
    for (std::size_t k = outBefore; k < o.size(); ++k) outTail += (k > outBefore ? "," : "") + std::string(o[k]);
    // The comma is required even when the tail is empty: "52,13" converted to UTM without a lead
    // must give four fields, the last one empty.
    Require(o.size() >= outBefore + 1, "comma before the tail");
    Require(outTail == tail, "tail copied");
  }
  return 0;
}
