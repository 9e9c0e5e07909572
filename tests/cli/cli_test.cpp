// tarvola-convert run as a subprocess: the golden batch, report and point
// cases by file and by pipe, exit statuses, usage errors and failing files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

namespace {

using tarvola::testing::GoldenRow;
using tarvola::testing::JsonText;
using tarvola::testing::ReadFileBytes;
using tarvola::testing::WriteFileBytes;

// Builds a shell command for a case, runs the converter in a temporary folder and compares its
// exit status, its two output streams and the files it leaves with known bytes. Tables on disk
// drive the parameterized suites, where FileArgs or Words turns a row into options; tables inside
// the tests drive the rest. RunCli starts the converter for all but the TARVOLA_BENCH parts and
// captures through two files in the folder, so runs sharing a folder must follow one another.
// Statuses read alike throughout: 0 clean, 1 failed, 2 wrong usage, 3 converted with findings.
std::string Quote(const std::string& s) {
  // The result is one shell word whatever the bytes, since nothing is special inside single
  // quotes. An empty string becomes '' and so still reaches the program as an argument, which the
  // rows passing an empty value to -o or --threads depend on.
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so it closes the word, adds an escaped quote
  // and opens the word again: a'b becomes 'a'\''b'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// What one run left behind. status is the exit code, or 128 plus the signal number when the
// command was ended by a signal; out stays empty when RunCli was told to send standard output
// elsewhere.
struct Ran {
  int status;
  std::string out;
  std::string err;
};

// Runs the program in folder with args; stdinFile empty: no standard input.
// stdoutTo: where standard output goes instead of being kept (a shell
// redirection target such as /dev/full, or "&-" to close it).
Ran RunCli(const std::string& folder, const std::vector<std::string>& args, const std::string& stdinFile = "",
           const std::string& stdoutTo = "") {
  // The exec replaces the shell with timeout, so the status that comes back is timeout's. A
  // converter that hangs is stopped after 60 seconds and reported as 124, which matches no status
  // the tests expect, so it shows up as a failure and does not block the suite.
  std::string cmd = "cd " + Quote(folder) + " && exec timeout 60 " + Quote(TARVOLA_CONVERT);
  for (const auto& a : args) {
    cmd += ' ';
    cmd += Quote(a);
  }
  // The redirections belong to the exec command and take effect after the cd, so a relative
  // stdinFile would be looked up in folder. Without one, /dev/null gives an immediate end of
  // input, and a run that reads standard input by mistake ends at once.
  cmd += " < " + (stdinFile.empty() ? std::string("/dev/null") : Quote(stdinFile));
  if (stdoutTo.empty()) {
    cmd += " > " + Quote(folder + "/.stdout");
  } else {
    // The target is left unquoted and joined without a blank, because it may be shell syntax: "&-"
    // has to come out as >&-, which closes the descriptor. Quoted, it would name a file called &-.
    cmd += " >";
    cmd += stdoutTo;
  }
  cmd += " 2> " + Quote(folder + "/.stderr");
  const int raw = std::system(cmd.c_str());
  // std::system returns a wait status, not an exit code, hence the macros. The standard output
  // file is read only when the run was told to write one; with stdoutTo set it does not exist.
  Ran r{WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw),
        stdoutTo.empty() ? ReadFileBytes(folder + "/.stdout") : std::string(), ReadFileBytes(folder + "/.stderr")};
  // Both capture files go away so that the folder holds only what the test and the converter put
  // there. Removing a file that does not exist is no error, which covers the runs with stdoutTo.
  std::filesystem::remove(folder + "/.stdout");
  std::filesystem::remove(folder + "/.stderr");
  return r;
}

// The command line of a manifest row (batch and report manifests share columns).
std::vector<std::string> FileArgs(const GoldenRow& r) {
  // "geo2utm" selects to-utm, and any other direction text is taken as to-geo. The input name is
  // left for the caller to append last, since the tests later swap args.back() to turn a run by
  // file into a run by pipe.
  const bool toUtm = r.at("direction") == "geo2utm";
  std::vector<std::string> a = {toUtm ? "to-utm" : "to-geo"};
  if (r.at("ignore_first_row") == "1") a.push_back("--header");
  if (r.at("skip_lead") == "1") a.push_back("--lead");
  // Only the last character of coord_order counts, so the column must not be empty. One and the
  // same flag has two spellings here, by direction: latitude first for geographic input, northing
  // first for grid input.
  if (r.at("coord_order").back() == '1') a.push_back(toUtm ? "--lat-first" : "--north-first");
  if (r.at("dms") == "1") a.push_back("--dms");
  if (!toUtm) {
    // The zone travels in one argument with its option name, so a text that is empty or begins
    // with a dash still arrives as the value of --zone.
    a.push_back("--zone=" + JsonText(r.at("zone_text")));
    if (r.at("south") == "1") a.push_back("--south");
  }
  return a;
}

std::string Derived(const GoldenRow& r) {
  const std::string& in = r.at("input");
  return in.substr(0, in.size() - 4) + (r.at("direction") == "geo2utm" ? "_UTM" : "_GEO") + ".csv";
}

// One instance per row of the batch manifest. The row's expected column is either the name of a
// file with the wanted bytes or a text starting with "ERROR:".
class CliBatchGolden : public ::testing::TestWithParam<GoldenRow> {};

// Converts the same bytes three ways, by file, by pipe and through the file-format reader, and
// wants the same result from each. The input is copied into the temporary folder first, because
// the derived output lands beside it and must not end up among the golden files.
TEST_P(CliBatchGolden, ByFileAndByPipe) {
  const GoldenRow& r = GetParam();
  SCOPED_TRACE(r.at("id") + ": " + r.at("description"));
  tarvola::testing::TempDir dir;
  const std::string source = tarvola::testing::GoldenDir() + "/batch/" + r.at("input");
  std::filesystem::copy_file(source, dir / r.at("input"));
  const std::string& expected = r.at("expected");

  std::vector<std::string> args = FileArgs(r);
  args.push_back(r.at("input"));
  const Ran byFile = RunCli(dir.path(), args);
  // The input name is the last argument, so replacing it with "-" leaves all options as they were.
  // The bytes then come from the golden source through standard input, and the result is expected
  // on standard output.
  args.back() = "-";
  const Ran byPipe = RunCli(dir.path(), args, source);
  // rfind with position 0 can match only at the start, so this asks whether the text begins with
  // "ERROR:". Such a row wants status 1, no derived file and nothing on standard output, and
  // returns early because there is no golden file to read.
  if (expected.rfind("ERROR:", 0) == 0) {
    EXPECT_EQ(byFile.status, 1) << byFile.err;
    EXPECT_FALSE(std::filesystem::exists(dir / Derived(r)));
    EXPECT_EQ(byPipe.status, 1) << byPipe.err;
    EXPECT_EQ(byPipe.out, "") << "nothing of a failed file is written";
    return;
  }
  const std::string want = ReadFileBytes(tarvola::testing::GoldenDir() + "/batch/" + expected);
  // Rows of this manifest are not checked for findings here, so both 0 and 3 count as converted.
  // The run by pipe is held to the exact status of the run by file.
  EXPECT_TRUE(byFile.status == 0 || byFile.status == 3) << byFile.err;
  EXPECT_EQ(ReadFileBytes(dir / Derived(r)), want);
  EXPECT_EQ(byPipe.status, byFile.status) << byPipe.err;
  EXPECT_EQ(byPipe.out, want);

  // The file-format reader keeps the original layout when no setting changes
  // it: a comment mark that no line holds sends the file through it.
  args.back() = r.at("input");
  // The new options go in just before the input name, which stays last. An output name of its own
  // is needed, since the first run already wrote the derived name and its bytes would pass for
  // this run's.
  args.insert(args.end() - 1, {"--comment", "\x01", "-o", "formatted.csv"});
  const Ran formatted = RunCli(dir.path(), args);
  EXPECT_EQ(formatted.status, byFile.status) << formatted.err;
  EXPECT_EQ(ReadFileBytes(dir / "formatted.csv"), want) << "through the file-format reader";
}

// The table is read when the tests are registered, and each row's id becomes part of the test
// name. GoogleTest wants such names unique and made of letters, digits and underscores, so the ids
// in the manifest have to keep to that.
INSTANTIATE_TEST_SUITE_P(Manifest, CliBatchGolden,
                         ::testing::ValuesIn(tarvola::testing::ReadGoldenTable("batch/MANIFEST.tsv")),
                         [](const auto& info) { return info.param.at("id"); });


// Findings as stderr lists them: "PATH:LINE: KIND: ..." and "PATH: KIND: ...".
std::set<std::pair<std::uint64_t, std::string>> PrintedFindings(const std::string& err, const std::string& path) {
  std::set<std::pair<std::uint64_t, std::string>> out;
  std::istringstream lines(err);
  const std::regex withLine("^" + path + R"re(:(\d+): ([a-z-]+): .+)re");
  const std::regex runWide("^" + path + R"re(: ([a-z-]+): .+)re");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    // The two patterns cannot both match: after the path, one needs a colon and digits, the other
    // a colon and a blank. regex_match must cover the whole line, so summary lines, which do not
    // begin with the path and a lower-case kind, are passed over.
    if (std::regex_match(line, m, withLine)) out.emplace(std::stoull(m[1]), m[2]);
    else if (std::regex_match(line, m, runWide)) out.emplace(0, m[1]);
  }
  return out;
}

// One instance per row of the report manifest, which shares the batch columns that FileArgs and
// Derived read and adds the findings the run must print.
class CliReportSample : public ::testing::TestWithParam<GoldenRow> {};

// Checks bytes, status and findings together, by file, by pipe and through the file-format reader.
// --report is needed because the list is cut after ten findings without it, and a longer golden
// list would then never match.
TEST_P(CliReportSample, FindingsOnStandardErrorByFileAndByPipe) {
  const GoldenRow& r = GetParam();
  SCOPED_TRACE(r.at("id") + ": " + r.at("description"));
  tarvola::testing::TempDir dir;
  const std::string source = tarvola::testing::GoldenDir() + "/report/" + r.at("input");
  std::filesystem::copy_file(source, dir / r.at("input"));
  // The golden pairs are compared with the set PrintedFindings returns, so neither side says
  // anything about order. An empty list also decides the status: 0 without findings, 3 with some.
  const auto listed = tarvola::testing::FindingPairs(r.at("findings"));
  const std::string want = ReadFileBytes(tarvola::testing::GoldenDir() + "/report/" + r.at("expected"));

  std::vector<std::string> args = FileArgs(r);
  args.push_back("--report");
  args.push_back(r.at("input"));
  const Ran byFile = RunCli(dir.path(), args);
  EXPECT_EQ(byFile.status, listed.empty() ? 0 : 3) << byFile.err;
  EXPECT_EQ(ReadFileBytes(dir / Derived(r)), want);
  EXPECT_EQ(PrintedFindings(byFile.err, r.at("input")), listed) << byFile.err;

  args.back() = "-";
  const Ran byPipe = RunCli(dir.path(), args, source);
  EXPECT_EQ(byPipe.status, byFile.status);
  EXPECT_EQ(byPipe.out, want);
  // Findings about standard input carry the name the command line gave it, a dash, so the same
  // pairs are looked for behind "-" and not behind the file name.
  EXPECT_EQ(PrintedFindings(byPipe.err, "-"), listed) << byPipe.err;

  // The same report through the file-format reader (see CliBatchGolden),
  // the explanations word for word.
  args.back() = r.at("input");
  args.insert(args.end() - 1, {"--comment", "\x01", "-o", "formatted.csv"});
  const Ran formatted = RunCli(dir.path(), args);
  EXPECT_EQ(formatted.status, byFile.status) << formatted.err;
  EXPECT_EQ(ReadFileBytes(dir / "formatted.csv"), want) << "through the file-format reader";
  // The whole of standard error is compared here, not just line and kind, so the explanations and
  // the summary must agree although the two runs write to different output names.
  EXPECT_EQ(formatted.err, byFile.err);
}

// As for the batch manifest, the id column supplies the test names, so it needs unique values of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Samples, CliReportSample,
                         ::testing::ValuesIn(tarvola::testing::ReadGoldenTable("report/MANIFEST.tsv")),
                         [](const auto& info) { return info.param.at("id"); });

// The golden points with "." as the decimal point, the command line's.
std::vector<GoldenRow> DotPoints() {
  std::vector<GoldenRow> rows;
  for (const char* table : {"points.tsv", "points-letters.tsv"}) {
    for (const GoldenRow& r : tarvola::testing::ReadGoldenTable(table)) {
      // Rows with another separator are left out. The rows keep the order of the two tables,
      // points.tsv first, and that order fixes the numbers in the test names of CliPointGolden.
      if (JsonText(r.at("sep")) == ".") rows.push_back(r);
    }
  }
  return rows;
}

// The code page's bytes (the degree sign 0xB0) as the terminal's UTF-8.
std::string Utf8(const std::string& bytes) {
  std::string out;
  // The loop variable must be unsigned: where char is signed, 0xB0 would be negative, pass the
  // test below as smaller than 0x80 and be copied as it is.
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Bytes from 0x80 up are taken as code points of the same number and need two bytes. For
      // 0xB0, 0xB0 >> 6 is 2 and gives 0xC2, and the low six bits, 0x30, give 0xB0, so the degree
      // sign comes out as C2 B0.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// One instance per golden point. The op column decides the direction, and with it which of the in
// and out columns mean something.
class CliPointGolden : public ::testing::TestWithParam<GoldenRow> {};

// Turns a row into a point command and compares the printed line as a whole. Rows of the other
// direction may also stand for a refusal, marked by "ERROR" in out1.
TEST_P(CliPointGolden, PrintsWhatTheWindowShows) {
  const GoldenRow& r = GetParam();
  SCOPED_TRACE(r.at("op") + " " + r.at("in1") + " " + r.at("in2") + " " + r.at("in3") + " [" + r.at("note") + "]");
  tarvola::testing::TempDir dir;
  const bool dms = r.at("dms") == "1";
  std::vector<std::string> args = {"point"};
  if (r.at("op") == "GeoToUTM") {
    // The "--" ends the options, so a coordinate with a leading minus sign is read as a value.
    // Anything added later that is an option has to go in front of it.
    args.insert(args.end(), {"to-utm", "--", Utf8(JsonText(r.at("in1"))), Utf8(JsonText(r.at("in2")))});
  } else {
    args.insert(args.end(), {"to-geo", "--zone=" + JsonText(r.at("in3"))});
    if (r.at("south") == "1") args.push_back("--south");
    args.insert(args.end(), {"--", JsonText(r.at("in1")), JsonText(r.at("in2"))});
  }
  // Position 2 lies right behind "point" and the direction, and so before "--" in both branches:
  // point to-utm -- x y becomes point to-utm --dms -- x y. Appended at the end, --dms would be
  // taken as a third value.
  if (dms) args.insert(args.begin() + 2, "--dms");
  const Ran ran = RunCli(dir.path(), args);
  if (r.at("op") == "GeoToUTM") {
    // Only the exact text "South" selects the southern word; whatever else out4 holds counts as
    // North, since the command prints one of the two words on every converted point.
    const std::string hemisphere = r.at("out4") == "South" ? "South" : "North";
    EXPECT_EQ(ran.out, JsonText(r.at("out1")) + "," + JsonText(r.at("out2")) + "," + JsonText(r.at("out3")) + "," +
                           hemisphere + "\n");
    EXPECT_TRUE(ran.status == 0 || ran.status == 3) << ran.err;
  } else if (r.at("out1") == "ERROR") {
    // A refused point prints no result at all. In such a row out2 holds a piece of text that
    // standard error has to contain.
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "");
    EXPECT_NE(ran.err.find(r.at("out2")), std::string::npos) << "names the argument: " << ran.err;
  } else {
    // The window's texts, without the blank a positive one starts with
    // there: longitude,latitude, as the help says.
    auto unpadded = [](std::string t) { return t.erase(0, std::min(t.find_first_not_of(' '), t.size())); };
    // The row stores the two results in the opposite order to the one printed, so out2 comes
    // first. The degree signs are turned into UTF-8 before the comparison, and a text of nothing
    // but blanks would shrink to an empty one.
    EXPECT_EQ(ran.out, unpadded(Utf8(JsonText(r.at("out2")))) + "," + unpadded(Utf8(JsonText(r.at("out1")))) + "\n");
    EXPECT_TRUE(ran.status == 0 || ran.status == 3) << ran.err;
  }
}

// The test name is the op and the row's position in the filtered list. Adding a row to a table, or
// changing its separator, therefore renumbers the tests behind it.
INSTANTIATE_TEST_SUITE_P(Points, CliPointGolden, ::testing::ValuesIn(DotPoints()),
                         [](const auto& info) { return info.param.at("op") + "_" + std::to_string(info.index); });

// The findings a run printed, in their order.
std::vector<std::pair<std::uint64_t, std::string>> PrintedFindingList(const std::string& err, const std::string& path) {
  // A vector where PrintedFindings has a set: order counts and repeats are kept, as for a record
  // with two findings on its line. Lines about the whole run, without a number, are not collected.
  std::vector<std::pair<std::uint64_t, std::string>> out;
  std::istringstream lines(err);
  const std::regex withLine("^" + path + R"re(:(\d+): ([a-z-]+): .+)re");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, withLine)) out.emplace_back(std::stoull(m[1]), m[2]);
  }
  return out;
}

// Splits at white space only and knows no quoting, so an option value in the manifest cannot
// contain a blank or be empty. An empty text gives an empty list, and CliFormatSample needs at
// least one word, the command.
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Each object of the JSON file becomes one row. CliFormatSample reads its input, output, options
// and findings, and the case member supplies the test name.
std::vector<GoldenRow> FormatCases() {
  return tarvola::testing::ReadJsonObjects(tarvola::testing::GoldenDir() + "/formats/manifest.json");
}

// One instance per object of the formats manifest; the options column is a ready command line
// without the input and output names.
class CliFormatSample : public ::testing::TestWithParam<GoldenRow> {};

// Runs the sample with its options spelled out, then with --detect and only the options a file
// cannot reveal, and wants the same bytes and status from both. With TARVOLA_BENCH defined, a
// third run cuts the input into tiny blocks.
TEST_P(CliFormatSample, BytesAndFindings) {
  const GoldenRow& r = GetParam();
  tarvola::testing::TempDir dir;
  const std::string formats = tarvola::testing::GoldenDir() + "/formats/";
  std::filesystem::copy_file(formats + r.at("input"), dir / r.at("input"));
  const std::string expected = ReadFileBytes(formats + r.at("output"));
  const auto findings = tarvola::testing::FindingList(r.at("findings"));
  std::vector<std::string> args = Words(r.at("options"));
  // c_str() makes all elements of the braced list the same type, const char*, without which the
  // loop would not compile. The pointer stays valid because r outlives the loop.
  for (const std::string a : {"--report", "-o", "out.csv", r.at("input").c_str()}) args.push_back(a);
  const Ran ran = RunCli(dir.path(), args);
  EXPECT_EQ(ran.status, findings.empty() ? 0 : 3) << ran.err;
  EXPECT_EQ(ReadFileBytes(dir / "out.csv"), expected);
  EXPECT_EQ(PrintedFindingList(ran.err, r.at("input")), findings) << ran.err;
  // Detected: only the settings no file shows are given beside --detect
  // (line ends, degree sign, bad lines, longitude direction, zone and
  // hemisphere, to-geo's written form).
  {
    const std::vector<std::string> words = Words(r.at("options"));
    // The first word is the direction and is kept, so detection is not asked to choose it. The
    // loop below starts at 1 for the same reason.
    std::vector<std::string> detect = {words[0], "--detect"};
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::string& w = words[i];
      // Options that carry a value in the next word; ++i below steps over that word. From "to-utm
      // --delimiter ; --zone 33" the first two options' words fall away and "--zone 33" stays, so
      // the detecting run has to find the delimiter by itself. --form is kept only for to-geo,
      // where it is about the output.
      const bool value = w == "--line-ends" || w == "--bad-lines" || w == "--zone" || (words[0] == "to-geo" && w == "--form");
      if (value) {
        detect.push_back(w);
        detect.push_back(words[++i]);
      } else if (w == "--utf8" || w == "--west-positive" || w == "--wrap-longitude" || w == "--south") {
        detect.push_back(w);
      }
    }
    // Detection leaves the results of unreadable and out-of-range records
    // empty unless told otherwise; the samples convert them as read.
    for (const std::string mode : {"--bad-lines", "--out-of-range"}) {
      // Looks in the row's own words, not in the list built so far. A row that names --bad-lines
      // has had it copied by the loop above, and adding "convert" as well would give the option
      // twice.
      if (std::find(words.begin(), words.end(), mode) == words.end()) {
        detect.push_back(mode);
        detect.push_back("convert");
      }
    }
    for (const std::string a : {"-o", "detected.csv", r.at("input").c_str()}) detect.push_back(a);
    const Ran detected = RunCli(dir.path(), detect);
    EXPECT_EQ(detected.status, findings.empty() ? 0 : 3) << detected.err;
    EXPECT_EQ(ReadFileBytes(dir / "detected.csv"), expected) << "with --detect";
  }
#ifdef TARVOLA_BENCH
  // In tiny blocks on several threads: records (quoted ones across lines
  // too) never split, the same bytes.
  std::vector<std::string> bench = Words(r.at("options"));
  // The benchmark program has its own names for the two directions and wants the subcommand
  // "convert" before them, so the first word is replaced and the new one put in front.
  bench[0] = bench[0] == "to-utm" ? "geo-to-utm" : "utm-to-geo";
  bench.insert(bench.begin(), "convert");
  for (const std::string a : {"--block-size", "7", "--threads", "4", "-o", "tiny.csv"}) bench.push_back(a);
  // The input name belongs behind the subcommand and the direction: to-utm --lead becomes convert
  // geo-to-utm INPUT --lead, followed by the block and thread options. Position 2 is right only
  // after "convert" has been inserted.
  bench.insert(bench.begin() + 2, r.at("input"));
  std::string cmd = "cd " + Quote(dir.path()) + " && " + Quote(TARVOLA_BENCH);
  for (const auto& a : bench) {
    cmd += ' ';
    cmd += Quote(a);
  }
  cmd += " > /dev/null 2>&1";
  // This program is expected to end with 0 for all samples, also those with findings, so the
  // status is not derived from the findings as above. Its bytes are compared through the file,
  // since its printed output is thrown away.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  EXPECT_EQ(ReadFileBytes(dir / "tiny.csv"), expected) << "in blocks of 7 bytes on 4 threads";
#endif
}

// GoogleTest allows only letters, digits and underscores in these names, so other characters of
// the case become underscores. Two cases that differ only in such characters would clash. The cast
// is needed because isalnum is undefined for negative values.
INSTANTIATE_TEST_SUITE_P(Formats, CliFormatSample, ::testing::ValuesIn(FormatCases()), [](const auto& info) {
  std::string name = info.param.at("case");
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

// The settings of a file format one at a time on small fixtures: the bytes
// written, the findings, the exit status.
TEST(Cli, FileFormatSettings) {
  // A row lists the options without --report and the file names, which the loop adds. Expected
  // bytes have CRLF line ends even for LF input unless the row asks for lf. Many rows use 105,0
  // because the numbers are easy to follow: (105 + 180) / 6 = 47.5 puts it in zone 48, whose
  // central meridian is 6 * 48 - 183 = 105, hence easting 500000 and northing 0.
  const struct {
    const char* what;
    std::vector<std::string> options;
    std::string input, output;
    // Line and kind in the order printed. Lines are counted from 1 over the input as it is,
    // header, comments and line ends inside quotes included.
    std::vector<std::pair<std::uint64_t, std::string>> findings;
    int status = -1;  // -1: 0 or 3 by the findings
    std::uint64_t lines = 0;  // the summary's count of input lines, when given
    std::vector<std::string> says = {};  // parts of what standard error says
  } cases[] = {
      {"MGRS references after the zone (and hemisphere), their digits, the header",
       {"to-utm", "--lead", "--header", "--hemisphere", "--mgrs", "--mgrs-digits", "3"},
       "Nr,Lon,Lat\n1,13.405,52.52\n2,151.2093,-33.8688\n3,10,85\n",
       "zone,hemisphere,mgrs,Nr,Lon,Lat\r\n33,N,33UUU917200,1,391779.259,5820072.159,\r\n"
       "56,S,56HLH343509,2,334368.634,6250948.346,\r\n32,N,,3,509730.142,9439817.327,\r\n",
       {{4, "outside-utm"}}},
      {"grid convergence and point scale after the coordinate written last, both directions",
       {"to-utm", "--lat-first", "--convergence", "--scale"},
       "52.52,13.405,x\n",
       "33,5820072.159,391779.259,-1.265859403,0.9997437587,x\r\n", {}},
      {"the factors in a decimal-comma format, named in the header",
       {"to-utm", "--delimiter", ";", "--decimal-comma", "--header", "--lon", "Lon", "--lat", "Lat", "--scale"},
       "Nr;Lon;Lat;H\n1;13,405;52,52;34\n",
       "zone;Nr;easting;northing;scale;H\r\n33;1;391779,259;5820072,159;0,9997437587;34\r\n", {}},
      {"the factors of a UTM file, at the converted point",
       {"to-geo", "--zone", "33", "--convergence"},
       "391779.259,5820072.159\n", ", 13.405, 52.52,-1.265859406,\r\n", {}},
      {"a field of MGRS references replaced by longitude and latitude, zone and hemisphere their own",
       {"to-geo", "--quotes", "--header", "--mgrs-column", "ref", "--bad-lines", "empty"},
       "id,ref,h\n1,33UUU9177920072,34\n2,\"56hlh 34368 50948\",5\n3,33UIU,1\n",
       "id,longitude,latitude,h\r\n1,13.4049962,52.5199985,34\r\n2,151.2092931,-33.868803,5\r\n3,,,1\r\n",
       {{4, "not-mgrs"}}},
      {"skipped records and comments anywhere, numbered with every line",
       {"to-utm", "--skip", "1", "--comment", "#", "--header"},
       "title\n# note\nlon,lat\n105,0\n  # more\nabc,0\n",
       "title\r\n# note\r\nzone,lon,lat\r\n48,500000,0,\r\n  # more\r\n31,166021.443,0,\r\n",
       {{6, "not-a-number"}}},
      {"copy and stop for records that cannot be read",
       {"to-utm", "--lon", "1", "--lat", "2", "--bad-lines", "copy"},
       "105,0,a\r\nx,0,b\r\n", "48,500000,0,a\r\n,x,0,b\r\n", {{2, "not-a-number"}}},
      {"stop fails the file naming the line", {"to-utm", "--bad-lines", "stop"}, "105,0\r\nx,0\r\n", "", {}, 1},
      {"longitudes 0 to 360 and counted west", {"to-utm", "--wrap-longitude", "--west-positive"},
       "255,0\r\n", "48,500000,0,\r\n", {}},
      {"a quote never closed: to the end, copied, flagged", {"to-utm", "--quotes"},
       "105,0\r\n\"a,1\r\n2,3\r\n", "48,500000,0,\r\n,\"a,1\r\n2,3\r\n", {{2, "unclosed-quote"}}, -1, 3},
      {"a quote never closed in a last line without a line end", {"to-utm", "--quotes"},
       "105,0\r\n\"a,1", "48,500000,0,\r\n,\"a,1", {{2, "unclosed-quote"}}, -1, 2},
      {"a quote inside a field is a character", {"to-utm", "--quotes", "--lon", "2", "--lat", "3"},
       "5\"x,105,0\r\n", "48,5\"x,500000,0\r\n", {}},
      {"a chosen field the record lacks, named", {"to-utm", "--lon", "2", "--lat", "3"}, "a,105\r\n", ",a,105\r\n",
       {{1, "short-line"}}, -1, 0, {"the line ends before its coordinate field (field 3)"}},
      {"an MGRS field the record lacks, named", {"to-geo", "--mgrs-column", "9"}, "a,b\r\n", "a,b\r\n",
       {{1, "short-line"}}, -1, 0, {"the line ends before its MGRS field (field 9)"}},
      {"a name the header lacks fails the file", {"to-utm", "--header", "--lon", "Lon", "--lat", "Lat"},
       "x,y\r\n1,2\r\n", "", {}, 1},
      {"header names in any case, blanks trimmed, the first of two",
       {"to-geo", "--zone", "48", "--header", "--easting", " EAST ", "--northing", "n"},
       "n, east ,N,East\r\n0,500000,9,9\r\n", "latitude,longitude,N,East\r\n0,105,9,9\r\n", {}},
      {"blank delimited, the Parts' positions with a lead", {"to-geo", "--zone", "48", "--delimiter", "blank", "--lead"},
       "  P1\t500000   0  x y\n", "  P1\t 105    0  x y\r\n", {}},  // the Parts' leading blanks
      {"LF line ends and a pipe", {"to-utm", "--delimiter", "|", "--line-ends", "lf"}, "105|0|h\r\n",
       "48|500000|0|h\n", {}},
      {"ddmmss and dms-any letters, O is west", {"to-utm", "--form", "dms-any", "--delimiter", ";"},
       "105\xB0 0' 0\"E;0 0 0\r\n3 0 0O;S 1 0 0\r\n", "48;500000;0;\r\n30;500000;9889469.841;\r\n", {}},
      {"latitude first: a finding quotes the longitude's own field", {"to-utm", "--lat-first"},
       "50,abc\r\n50,200\r\n", "31,5542944.018,285015.763,\r\n64,5539109.815,428333.552,\r\n",
       {{1, "not-a-number"}, {2, "out-of-range"}}, -1, 0,
       {"not-a-number: longitude \"abc\"", "out-of-range: longitude \"200\""}},
      {"northing first: a finding names the northing", {"to-geo", "--north-first", "--zone", "33"},
       "abc,391390.731\r\n", ", 0, 14.0240034,\r\n", {{1, "not-a-number"}}, -1, 0,
       {"not-a-number: northing \"abc\" is not a number"}},
      {"a hemisphere field: a record copied as read gets both empty fields",
       {"to-utm", "--hemisphere", "--bad-lines", "copy"}, "105,0\r\nx,0\r\n", "48,N,500000,0,\r\n,,x,0\r\n",
       {{2, "not-a-number"}}},
      {"a hemisphere field before a short record", {"to-utm", "--hemisphere", "--lon", "2", "--lat", "3"},
       "P2\r\n", ",,P2\r\n", {{1, "short-line"}}},
      {"decimal commas in a field padded past 64 bytes",
       {"to-utm", "--delimiter", ";", "--decimal-comma", "--header", "--lon", "2", "--lat", "3"},
       "Nr;Lon;Lat\r\n2;13,405" + std::string(60, ' ') + ";52,52\r\n", "zone;Nr;easting;northing\r\n33;2;391779,259;5820072,159\r\n",
       {}},
      {"line ends inside quotes counted for their own record only",
       {"to-utm", "--quotes", "--lon", "2", "--lat", "3"},
       "\"a\r\nb\",105,0\r\n\"c\",105,0\r\n\"d\",105,0\r\nx,y,z\r\n",
       "48,\"a\r\nb\",500000,0\r\n48,\"c\",500000,0\r\n48,\"d\",500000,0\r\n31,x,166021.443,0\r\n",
       {{5, "not-a-number"}}, -1, 5},
      {"a comment holding a quote ends at its line end", {"to-utm", "--quotes", "--comment", "#"},
       "# from the log,\"raw\r\n105,0\r\n16.37,48.21\r\n", "# from the log,\"raw\r\n48,500000,0,\r\n33,601779.329,5340548.617,\r\n",
       {}, -1, 0, {"no line needs a look (3 lines)"}},
      // Coordinates beyond the globe, and zone fields that hold no zone.
      {"out of range converted as read by default", {"to-utm", "--bad-lines", "stop"}, "255,10\r\n105,0\r\n",
       "73,500000,1105412.491,\r\n48,500000,0,\r\n", {{1, "out-of-range"}}},
      {"out of range left empty", {"to-utm", "--out-of-range", "empty"}, "255,10\r\n105,0\r\n",
       ",,,\r\n48,500000,0,\r\n", {{1, "out-of-range"}}},
      {"out of range copied", {"to-utm", "--out-of-range", "copy", "--west-positive"}, "-255,10\r\n105,0\r\n",
       ",-255,10\r\n13,500000,0,\r\n", {{1, "out-of-range"}}},
      {"out of range stops the file", {"to-utm", "--out-of-range", "stop"}, "105,0\r\n255,10\r\n", "", {}, 1, 0,
       {"out of range on line 2"}},
      {"a zone field that is no number left empty",
       {"to-geo", "--easting", "1", "--northing", "2", "--zone-column", "3", "--out-of-range", "empty"},
       "500000,4000000,33Z\r\n500000,4000000,33\r\n", ",,33Z\r\n15,36.1447181,33\r\n", {{1, "not-a-number"}}},
      {"a zone field with no zone left empty",
       {"to-geo", "--zone-column", "4", "--easting", "2", "--northing", "3", "--out-of-range", "empty"},
       "1,500000,4000000,61\r\n2,500000,4000000,33\r\n", "1,,,61\r\n2,15,36.1447181,33\r\n", {{1, "outside-utm"}}},
      {"zero-width spaces around a coordinate are blanks to a format",
       {"to-utm", "--delimiter", ";", "--decimal-comma", "--header", "--lon", "3", "--lat", "2"},
       "id;lat;lon\r\n1;\xE2\x80\x8B" "52,5;13,4\xEF\xBB\xBF\r\n", "zone;id;northing;easting\r\n33;1;5817855,241;391390,731\r\n", {}},
      {"hemisphere letters in fields of their own, O for west",
       {"to-utm", "--form", "ddmm", "--lat", "2", "--lon", "4", "--lat-hemisphere-column", "3", "--lon-hemisphere-column", "5"},
       "1,4003.9062,N,10512.5757,W\r\n2,3352.1280,S,15112.5580,E\r\n3,5130.0000,N,00007.0000,O\r\n4,5130.0000,,00007.0000,W\r\n",
       "13,1,4435004.135,N,482126.029,W\r\n56,2,6250948.346,S,334368.634,E\r\n30,3,5709371.405,N,700121.117,O\r\n"
       "30,4,5709371.405,,700121.117,W\r\n",
       {{4, "hemisphere-letter"}}},
      {"hemisphere words and letters in either case",
       {"to-geo", "--zone", "33", "--easting", "2", "--northing", "3", "--hemisphere-column", "4"},
       "1,500000,4000000,South\r\n2,500000,4000000,south\r\n3,500000,4000000,S\r\n4,500000,4000000,s\r\n"
       "5,500000,4000000,North\r\n6,500000,4000000,NORTH\r\n7,500000,4000000,n\r\n8,500000,4000000,SOUTH\r\n",
       "1,15,-54.1481041,South\r\n2,15,-54.1481041,south\r\n3,15,-54.1481041,S\r\n4,15,-54.1481041,s\r\n"
       "5,15,36.1447181,North\r\n6,15,36.1447181,NORTH\r\n7,15,36.1447181,n\r\n8,15,-54.1481041,SOUTH\r\n", {}},
      {"both coordinates in one field, quoted and not", {"to-utm", "--quotes", "--pair-column", "2"},
       "1,\"40.070985, -74.933689\"\r\n2,38.9 N 77.0 W\r\n",
       "18,1,\"505654.422,4435638.014\"\r\n18,2,326565.459 4307580.848\r\n", {}},
      {"a pair longitude first, decimal commas",
       {"to-utm", "--delimiter", ";", "--decimal-comma", "--quotes", "--header", "--pair-column", "pos", "--pair-order", "lon-lat"},
       "id;pos\r\n1;\"-74,933689 40,070985\"\r\n", "zone;id;pos\r\n18;1;\"505654,422;4435638,014\"\r\n", {}},
      {"an NMEA log by --detect alone", {"to-utm", "--detect"},
       "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
       "$GPGGA,123520,3352.128,S,15112.558,W,1,08,0.9,545.4,M,46.9,M,,*42\r\n$GPGGA,123521,,,,,0,00,,,M,,M,,*60\r\n",
       "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n32,$GPGGA,123519,5332401.245,N,687299.575,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
       "5,$GPGGA,123520,6250948.346,S,665631.366,W,1,08,0.9,545.4,M,46.9,M,,*42\r\n,$GPGGA,123521,,,,,0,00,,,M,,M,,*60\r\n",
       {{4, "not-dms"}}},
      {"a damaged sentence: its checksum checked, its results empty", {"to-utm", "--detect"},
       "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n"
       "$GPGGA,123520,4807.038,N,0131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n$GPGGA,123521,4807.038,N,01131.000,E\n",
       "32,$GPGGA,123519,5332401.245,N,687299.575,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
       ",$GPGGA,123520,,N,,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n32,$GPGGA,123521,5332401.245,N,687299.575,E\r\n",
       {{2, "bad-checksum"}}, -1, 0, {"in.csv:2: bad-checksum: the sentence's checksum is \"47\", its bytes give 7C"}},
      {"several comment marks", {"to-utm", "--quotes", "--comment", "#", "--comment", "//"},
       "# a\r\n// b \"x\r\n105,0\r\n", "# a\r\n// b \"x\r\n48,500000,0,\r\n", {}},
      // The edges of the grid (2027-01-05).
      {"a forced zone measures across 180 degrees", {"to-utm", "--zone", "1"}, "179.5,45\r\n-179.5,45\r\n170,45\r\n",
       "1,224146.271,4988911.838,\r\n1,302961.672,4985991.017,\r\n1,-524544.108,5065853.467,\r\n",
       {{3, "outside-utm"}}},
      {"a longitude west of zone 1 written within 180", {"to-geo", "--zone", "1"}, "224146.271,4988911.839\r\n",
       ", 179.5, 45,\r\n", {}},
      {"a forced zone's easting beyond the MGRS squares", {"to-utm", "--zone", "32", "--mgrs"}, "15,52\r\n9,52\r\n",
       "32,,911720.563,5778053.301,\r\n32,32UNC0000061038,500000,5761038.212,\r\n", {{1, "outside-utm"}}, -1, 0,
       {"in.csv:1: outside-utm: the point's easting, 911720.563 m, lies beyond the MGRS squares"}},
      {"a sign against its hemisphere field", {"to-utm", "--lat", "1", "--lat-hemisphere-column", "2", "--lon", "3",
                                               "--lon-hemisphere-column", "4"},
       "-48.1173,N,11.5,E\r\n48.1173,N,-11.5,W\r\n+48.1173,S,11.5,E\r\n",
       "32,5332360.793,N,686059.266,E\r\n29,5332360.793,N,313940.734,W\r\n32,4667639.207,S,686059.266,E\r\n",
       {{1, "hemisphere-letter"}, {3, "hemisphere-letter"}}},
      {"a not-dms finding says which text its form expects", {"to-utm", "--form", "ddmm", "--lat", "1", "--lon", "2"},
       "4807.038N,01131.000E\r\n48x7,01131.000E\r\n", "32,5332401.245,687299.575\r\n32,5319365.033,687725.77\r\n",
       {{2, "not-dms"}}, -1, 0, {"in.csv:2: not-dms: latitude \"48x7\" is not DDMM text (degrees and minutes, as 4807.038)"}},
      {"a hemisphere field that holds no hemisphere letter is named as such",
       {"to-utm", "--lat", "1", "--lat-hemisphere-column", "2", "--lon", "3", "--lon-hemisphere-column", "4"},
       "48.1,Q,11.5,E\r\n48.1,E,11.5,E\r\n", "32,5330438.13,Q,686121.756,E\r\n32,5330438.13,E,686121.756,E\r\n",
       {{1, "hemisphere-letter"}, {2, "hemisphere-letter"}}, -1, 0,
       {"in.csv:1: hemisphere-letter: \"Q\" is not a hemisphere letter", "in.csv:2: hemisphere-letter: latitude \"48.1\" has a hemisphere letter of the other axis"}},
      {"a number and a header name for one field fail the file", {"to-utm", "--header", "--lon", "2", "--lat", "lat"},
       "lon,lat\r\n15.5,52.3\r\n", "", {}, 1, 0, {"--lon and --lat name one field (2)"}},
      // Southern points written without a hemisphere: said, not flagged.
      {"southern points the output does not record", {"to-utm", "--lead"}, "1,13.405,52.52\r\n2,151.2093,-33.8688\r\n",
       "33,1,391779.259,5820072.159,\r\n56,2,334368.634,6250948.346,\r\n", {}, 0, 0,
       {"no line needs a look (2 lines); 1 point south of the equator, which the output does not record "
        "(--hemisphere writes it)"}},
      {"and with a hemisphere field nothing to say", {"to-utm", "--lead", "--hemisphere"},
       "2,151.2093,-33.8688\r\n", "56,S,2,334368.634,6250948.346,\r\n", {}, 0, 0, {"no line needs a look (1 line)\n"}},
      // The window's one order box: both spellings in both directions.
      {"to-utm --north-first", {"to-utm", "--north-first"}, "0,105\r\n", "48,0,500000,\r\n", {}},
      {"to-geo --lat-first", {"to-geo", "--zone", "48", "--lat-first"}, "0,500000\r\n", ", 0, 105,\r\n", {}},
      {"a value that looks like an option is the value", {"to-utm", "--comment", "--"}, "-- x\r\n105,0\r\n",
       "-- x\r\n48,500000,0,\r\n", {}},
      // Options given beside --detect are kept, whatever detection sees.
      {"a given header kept when detection sees none", {"to-utm", "--detect", "--header"},
       "1,2\n113.4,52.5\n113.5,52.6\n", "zone,1,2\r\n49,662907.066,5819359.554\r\n49,669308.311,5830710.502\r\n",
       {{1, "header-is-data"}}},
      {"a given delimiter kept", {"to-utm", "--detect", "--delimiter", "blank"}, "113.4\t52.5 N\n113.5\t52.6 N\n",
       "49 662907.066\t5819359.554 N\r\n49 669308.311\t5830710.502 N\r\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tarvola::testing::TempDir dir;
    // Each row gets a new folder and the same input name, so the says texts can spell out in.csv
    // and no output of an earlier row can be mistaken for this one's.
    WriteFileBytes(dir / "in.csv", c.input);
    std::vector<std::string> args = c.options;
    for (const std::string a : {"--report", "-o", "out.csv", "in.csv"}) args.push_back(a);
    const Ran ran = RunCli(dir.path(), args);
    // An explicit status wins. Otherwise the findings decide: none means 0, some means 3. The rows
    // that fail as a whole have to say 1, because their empty findings would stand for a clean
    // run.
    const int status = c.status >= 0 ? c.status : c.findings.empty() ? 0 : 3;
    EXPECT_EQ(ran.status, status) << ran.err;
    // A failed file leaves no output, so the row ends here, before the byte comparison. What is
    // checked instead is that the message names the input and holds the parts in says.
    if (status == 1) {
      EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));
      EXPECT_NE(ran.err.find("in.csv"), std::string::npos) << ran.err;
      for (const std::string& part : c.says) EXPECT_NE(ran.err.find(part), std::string::npos) << part << "\n" << ran.err;
      continue;
    }
    EXPECT_EQ(ReadFileBytes(dir / "out.csv"), c.output);
    // The list has to match in full and in order, which also proves that rows with empty findings
    // printed none.
    EXPECT_EQ(PrintedFindingList(ran.err, "in.csv"), c.findings) << ran.err;
    if (c.lines) {
      // Looks for the summary's total, such as " of 3 lines" when c.lines is 3. This pins how many
      // line ends a record with an unclosed quote takes in, which the output bytes alone do not
      // show.
      const std::string of = " of " + std::to_string(c.lines) + (c.lines == 1 ? " line" : " lines");
      EXPECT_NE(ran.err.find(of), std::string::npos) << ran.err;
    }
    for (const std::string& part : c.says) EXPECT_NE(ran.err.find(part), std::string::npos) << part << "\n" << ran.err;
  }
}

// Two parts: command lines that have to be turned down with status 2, then point runs whose
// printed line is compared character by character.
TEST(Cli, FileFormatUsageErrors) {
  tarvola::testing::TempDir dir;
  WriteFileBytes(dir / "a.csv", "1,2\n");
  // a.csv exists and is a plain record, so a status of 2 can come only from the options. Add a row
  // here for each new pair of options that exclude or need one another.
  const std::vector<std::vector<std::string>> cases = {
      {"to-utm", "--lon", "2", "a.csv"},                       // one of the pair
      {"to-utm", "--lon", "X", "--lat", "Y", "a.csv"},          // names without --header
      {"to-utm", "--lead", "--lon", "1", "--lat", "2", "a.csv"},
      {"to-geo", "--zone", "33", "--north-first", "--easting", "1", "--northing", "2", "a.csv"},
      {"to-utm", "--lon", "0", "--lat", "1", "a.csv"},
      {"to-utm", "--lon", "2", "--lat", "2", "a.csv"},          // one field, two coordinates
      {"to-geo", "--zone", "33", "--easting", "2", "--northing", "2", "a.csv"},
      {"to-utm", "--header", "--lon", "lat", "--lat", " LAT", "a.csv"},
      {"to-geo", "--easting", "1", "--northing", "2", "--zone-column", "2", "a.csv"},
      {"to-utm", "--lon", "1", "--lat", "2", "--lat-hemisphere-column", "1", "a.csv"},
      {"to-utm", "--form", "dms-fields", "--lon", "1", "--lat", "3", "a.csv"},  // three fields each
      {"to-utm", "--decimal-comma", "a.csv"},                   // with the ',' delimiter
      {"to-utm", "--delimiter", "x", "a.csv"},
      {"to-utm", "--delimiter", "", "a.csv"},
      {"to-utm", "--pair-column", "2", "--lon", "1", "--lat", "2", "a.csv"},
      {"to-utm", "--pair-order", "lon-lat", "a.csv"},                 // needs --pair-column
      {"to-utm", "--pair-column", "2", "--pair-order", "up", "a.csv"},
      {"to-utm", "--lat-hemisphere-column", "3", "a.csv"},            // needs the coordinate fields
      {"to-utm", "--out-of-range", "maybe", "a.csv"},
      {"to-utm", "--out-of-range", "", "a.csv"},                // given empty is no default
      {"to-utm", "--threads", "", "a.csv"},
      {"to-utm", "--form", "dms-fields", "a.csv"},              // needs the degrees fields
      {"to-geo", "--zone", "33", "--form", "ddmm", "a.csv"},    // to-geo writes decimal or dms
      {"to-utm", "--dms", "--form", "ddmm", "a.csv"},
      {"to-utm", "--bad-lines", "maybe", "a.csv"},
      {"to-utm", "--line-ends", "cr", "a.csv"},
      {"to-utm", "--skip", "-1", "a.csv"},
      {"to-utm", "--mgrs", "--mgrs-digits", "6", "a.csv"},
      {"to-utm", "--mgrs-digits", "3", "a.csv"},                // needs --mgrs
      {"to-geo", "--mgrs-column", "1", "--zone", "33", "a.csv"},  // the zone is the reference's
      {"to-geo", "--mgrs-column", "1", "--south", "a.csv"},
      {"to-geo", "--zone", "33", "--mgrs-centre", "a.csv"},     // needs --mgrs-column
      {"point", "to-geo", "--mgrs", "33UUU", "--zone", "33"},
      {"point", "to-geo", "500000"},
      {"point", "to-utm", "--mgrs", "--mgrs-digits", "0", "1", "2"},
      {"point", "to-utm", "--form", "dms-fields", "1", "2"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    // Runs share the folder, which does no harm as long as the rows are refused; the arguments are
    // joined beforehand so that a failure shows which row it was.
    const Ran ran = RunCli(dir.path(), args);
    EXPECT_EQ(ran.status, 2) << shown << "\n" << ran.err;
  }
  // The point command reads the file forms; with decimal commas it separates
  // its fields by ';'.
  Ran ran = RunCli(dir.path(), {"point", "to-utm", "--form", "ddmm", "06840.2381W", "4453.5141N"});
  // 06840.2381W is 68 degrees and 40.2381 minutes west, about -68.67; (180 - 68.67) / 6 is 18.6,
  // so the zone is 19. The fields printed are zone, easting, northing and hemisphere.
  EXPECT_EQ(ran.out, "19,526007.766,4970994.9182,North\n");
  ran = RunCli(dir.path(), {"point", "to-utm", "--form", "dms-any", "--decimal-comma", "3 42 43,91 O", "40 24 52,31 N"});
  // Here the comma is the decimal sign, so it cannot separate fields as well. The O counts as
  // west: 3 42 43,91 is about -3.71, and (180 - 3.71) / 6 = 29.4 gives zone 30.
  EXPECT_EQ(ran.out, "30;439576,0118;4474011,1821;North\n");
  // And prints the MGRS reference and the grid factors after its fields.
  ran = RunCli(dir.path(), {"point", "to-utm", "--mgrs", "--convergence", "--scale", "13.405", "52.52"});
  // The optional fields follow in a fixed order: reference, convergence, scale. The reference cuts
  // the metres off: easting 391779.2593 gives 91779 within its square and northing 5820072.1589
  // gives 20072.
  EXPECT_EQ(ran.out, "33,391779.2593,5820072.1589,North,33UUU9177920072,-1.265859403,0.9997437587\n");
  ran = RunCli(dir.path(), {"point", "to-geo", "--zone", "33", "--scale", "391779.259", "5820072.159"});
  EXPECT_EQ(ran.out, "13.405,52.52,0.9997437587\n");
  // A reference instead of easting, northing and zone: its corner, or its centre.
  ran = RunCli(dir.path(), {"point", "to-geo", "--mgrs", "33UUU9177920072"});
  // The reference was cut to whole metres, so its corner lies a little south-west of the point it
  // came from: 13.4049962 where the point had 13.405.
  EXPECT_EQ(ran.out, "13.4049962,52.5199985\n");
  ran = RunCli(dir.path(), {"point", "to-geo", "--mgrs", "33uuu 917 200", "--mgrs-centre"});
  // Three digits a side name a square of 100 m, from 391700 to 391800 and from 5820000 to 5820100.
  // The centre is therefore easting 391750 and northing 5820050. Lower case letters and blanks
  // between the parts are accepted.
  EXPECT_EQ(ran.out, "13.4045762,52.5197951\n");
  ran = RunCli(dir.path(), {"point", "to-geo", "--mgrs", "33UIU"});
  EXPECT_EQ(ran.status, 1);
  // MGRS at its edges (2027-01-05): what to-utm writes reads back, without a
  // finding; polar references are said to be such; blanks only between parts.
  const struct {
    std::vector<std::string> args;
    std::string out;
    // An exit status, or -1 for a row whose status has to be 3 and whose printed line is not
    // compared.
    int status;
    std::string says = "";
  } edges[] = {
      {{"point", "to-utm", "--mgrs", "--mgrs-digits", "2", "3", "-0.000000001"}, "31,500000,9999999.9999,South,31MEV0099\n", 0},
      {{"point", "to-geo", "--mgrs", "31MEV0099"}, "3,-.0090473\n", 0},
      {{"point", "to-geo", "--mgrs", "1CDM5001917306"}, "-179.5790557,-80.0000016\n", 0},
      {{"point", "to-utm", "15", "52", "--zone", "32", "--mgrs"}, "32,911720.5635,5778053.3011,North,\n", 3,
       "lies beyond the MGRS squares"},
      {{"point", "to-utm", "--zone", "1", "179.5", "45", "--mgrs"}, "1,224146.271,4988911.8383,North,1TBK2414688911\n", 0},
      {{"point", "to-geo", "--mgrs", "60TYQ7585388911"}, "-179.5000097,44.9999928\n", 0},
      {{"point", "to-geo", "--mgrs", "BBZ1945517770"}, "", 1, "a polar (UPS) reference"},
      {{"point", "to-geo", "--mgrs", "AYN4000000000"}, "", 1, "a polar (UPS) reference"},
      {{"point", "to-geo", "--mgrs", "3 3UWT3409594523"}, "", 1, "is not an MGRS reference"},
      {{"point", "to-geo", "--mgrs", "33U UU 91779 20072"}, "13.4049962,52.5199985\n", 0},
      // Both grid coordinates beyond their ranges: one finding naming both.
      {{"point", "to-geo", "--zone", "30", "--", "5", "-5"}, "", -1, "is outside 100000 to 900000 m, and so is its northing"},
      // Near the poles the factors hold (the scale tends to the central scale).
      {{"point", "to-utm", "--scale", "--convergence", "13.405", "89.99999"},
       "33,499999.9689,9997963.8268,North,-1.595000000,0.9996000000\n", 3},
  };
  // A word without digits is no number, whatever letter it ends with.
  ran = RunCli(dir.path(), {"point", "to-utm", "nan", "52"});
  // Text-to-number functions of the C library accept "nan", so this word has to be turned down
  // explicitly. All of standard error is compared: a point's finding carries no file name or line
  // number, and nothing follows it.
  EXPECT_EQ(ran.err, "not-a-number: longitude \"nan\" is not a number; read as 0\n");
  for (const auto& e : edges) {
    SCOPED_TRACE(e.args[1] + " " + e.args.back());
    ran = RunCli(dir.path(), e.args);
    if (e.status < 0) {  // the numbers are the rules' own; only what is said is checked
      EXPECT_EQ(ran.status, 3) << ran.err;
      EXPECT_NE(ran.err.find(e.says), std::string::npos) << ran.err;
      continue;
    }
    EXPECT_EQ(ran.out, e.out);
    EXPECT_EQ(ran.status, e.status) << ran.err;
    // Searching for an empty text succeeds at once, so rows without a says pass this check
    // whatever was printed.
    EXPECT_NE(ran.err.find(e.says), std::string::npos) << ran.err;
  }
}

// Covers zones forced from the command line, zones read from a column with or without letters, and
// a round trip from degrees to the grid and back over several zones and both hemispheres.
TEST(Cli, ZonesAsSurveyorsUseThem) {
  tarvola::testing::TempDir dir;
  // A forced zone against the computed one on both sides of an edge.
  const struct { const char* lon; std::vector<std::string> extra; std::string out; int status; } points[] = {
      {"11.99", {}, "32,714267.7356,5542915.3012,North\n", 0},
      {"12.01", {}, "33,285732.2644,5542915.3012,North\n", 0},
      {"12.01", {"--zone", "32"}, "32,715700.7367,5542972.8316,North\n", 0},
      {"11.99", {"--zone", "33"}, "33,284299.2633,5542972.8316,North\n", 0},  // the mirror image
      {"25", {"--zone", "32"}, "32,1643914.5443,5662458.5245,North\n", 3},  // 16 degrees off: flagged
  };
  // The edge at 12 degrees lies halfway between the central meridians 9 and 15, so the two sides
  // mirror each other about easting 500000. The expected values can be checked by adding:
  // 714267.7356 + 285732.2644 and 715700.7367 + 284299.2633 both make 1000000.
  for (const auto& p : points) {
    std::vector<std::string> args = {"point", "to-utm", p.lon, "50"};
    // The extra options follow the two coordinates, so this also holds the command to accepting
    // options after its values.
    args.insert(args.end(), p.extra.begin(), p.extra.end());
    const Ran ran = RunCli(dir.path(), args);
    EXPECT_EQ(ran.out, p.out) << p.lon;
    EXPECT_EQ(ran.status, p.status) << ran.err;
  }
  // By the plain rule longitude 5 gives (5 + 180) / 6 = 30.8, zone 31. Off south-west Norway zone
  // 32 is widened to the west, and --exceptions applies that.
  EXPECT_EQ(RunCli(dir.path(), {"point", "to-utm", "5", "60", "--exceptions"}).out.substr(0, 3), "32,");

  // to-utm --hemisphere, then to-geo with the columns, across zones and both
  // hemispheres: back to the input.
  const std::string input = "A,11.99,50.0\r\nB,12.01,50.0\r\nC,151.2093,-33.8688\r\nD,-0.0001,-0.0001\r\n";
  WriteFileBytes(dir / "pts.csv", input);
  Ran ran = RunCli(dir.path(), {"to-utm", "--lead", "--hemisphere", "pts.csv"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  // The first record with its line end is exactly 32 characters long. Its layout, zone,
  // hemisphere, name, easting, northing, is what the column numbers 1, 2, 4 and 5 of the next run
  // refer to.
  EXPECT_EQ(ReadFileBytes(dir / "pts_UTM.csv").substr(0, 32), "32,N,A,714267.736,5542915.301,\r\n");
  // The hemisphere column is what makes the way back possible: records C and D lie south of the
  // equator, and a southern northing alone looks like a northern one.
  ran = RunCli(dir.path(), {"to-geo", "--zone-column", "1", "--hemisphere-column", "2", "--easting", "4",
                            "--northing", "5", "pts_UTM.csv"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  std::istringstream back(ReadFileBytes(dir / "pts_UTM_GEO.csv")), in(input);
  // got and want are used again as buffers in the inner loops. That works because each
  // stringstream copies its text before getline overwrites the variable.
  for (std::string got, want; std::getline(in, want) && std::getline(back, got);) {
    std::vector<std::string> g, w;
    for (std::stringstream ss(got); std::getline(ss, got, ',');) g.push_back(got);
    for (std::stringstream ss(want); std::getline(ss, want, ',');) w.push_back(want);
    ASSERT_GE(g.size(), 5u);
    // The result has zone and hemisphere in front, so longitude and latitude are fields 3 and 4
    // there and 1 and 2 in the input. The tolerance is one unit in the seventh decimal, the last
    // one written. stod stops at the carriage return that getline leaves on a line's last field.
    EXPECT_NEAR(std::stod(g[3]), std::stod(w[1]), 1e-7) << w[0];
    EXPECT_NEAR(std::stod(g[4]), std::stod(w[2]), 1e-7) << w[0];
  }

  // A zone column with letters: hemispheres, bands, and what is not a zone.
  WriteFileBytes(dir / "zones.csv",
                 "z,e,n\r\n32N,500000,5000000\r\n33s,500000,5000000\r\n34,500000,5000000\r\n"
                 "33U,500000,5500000\r\n34C,500000,5000000\r\n61,500000,5000000\r\n33I,500000,5000000\r\n"
                 "abc,500000,5000000\r\n33 S,500000,5000000\r\n");
  ran = RunCli(dir.path(), {"to-geo", "--header", "--zone-column", "z", "--easting", "e", "--northing", "n",
                            "--report", "zones.csv"});
  EXPECT_EQ(ran.status, 3) << ran.err;
  // At easting 500000 the longitude is 6 * zone - 183: 15 for 33, 183 for 61, and -183 for abc,
  // which is read as 0. Northing 5000000 lies as far from the equator on both sides, since
  // 10000000 - 5000000 is the same distance, so only the sign of the latitude changes. An S in
  // either case means south, not the latitude band S, which lies north.
  EXPECT_EQ(ReadFileBytes(dir / "zones_GEO.csv"),
            "z,longitude,latitude\r\n32N,9,45.1534772\r\n33s,15,-45.1534772\r\n34,21,45.1534772\r\n"
            "33U,15,49.6525429\r\n34C,21,-45.1534772\r\n61,183,45.1534772\r\n33I,15,45.1534772\r\n"
            "abc,-183,45.1534772\r\n33 S,15,-45.1534772\r\n");
  const std::vector<std::pair<std::uint64_t, std::string>> findings = {
      {6, "outside-utm"}, {7, "outside-utm"}, {8, "not-a-number"}, {9, "not-a-number"}, {9, "outside-utm"}};
  EXPECT_EQ(PrintedFindingList(ran.err, "zones.csv"), findings) << ran.err;

  // Usage errors.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"to-utm", "--zone", "61", "pts.csv"},
           {"to-utm", "--zone", "33.5", "pts.csv"},
           {"to-utm", "--zone", "33", "--exceptions", "pts.csv"},
           {"to-geo", "--zone", "33", "--zone-column", "1", "--easting", "2", "--northing", "3", "pts.csv"},
           {"to-geo", "--zone-column", "1", "pts.csv"},
           {"point", "to-utm", "--zone", "0", "1", "2"},
       }) {
    // The message prints elements 1 to 3, so a row added to this list needs at least four
    // arguments.
    EXPECT_EQ(RunCli(dir.path(), args).status, 2) << args[1] << " " << args[2] << " " << args[3];
  }
}

// What --detect writes for the options given beside it, and what it refuses.
TEST(Cli, DetectTakesWhatIsGivenAsSet) {
  // Refused inputs have an empty output: the run writes to standard output, and nothing may appear
  // there. Status 1 stands for a file that cannot be settled, such as two readings or two stated
  // zones, and 2 for options that are missing, wrong or at odds with a zone column.
  const struct {
    const char* what;
    std::vector<std::string> options;
    std::string input, output;
    int status;
    std::string says = "";
    bool detect = true;  // false: the same file without --detect
  } cases[] = {
      {"given fields narrow the search", {"to-utm", "--lon", "2", "--lat", "3"},
       "1,13.405,52.52,34.5\n2,16.37,48.21,180.2\n", "33,1,391779.259,5820072.159,34.5\r\n33,2,601779.329,5340548.617,180.2\r\n",
       0},
      {"a given delimiter is the delimiter", {"to-utm", "--delimiter", ";", "--lon", "3", "--lat", "4"},
       "1;a,b;13.405;52.52\n2;c,d;16.37;48.21\n", "33;1;a,b;391779.259;5820072.159\r\n33;2;c,d;601779.329;5340548.617\r\n", 0},
      {"values within 90 on both sides still read two ways", {"to-utm", "--delimiter", ";"},
       "1;a,b;13.405;52.52\n2;c,d;16.37;48.21\n", "", 1, "reads two ways"},
      {"the zone column found", {"to-geo"}, "zone,E,N\n33,391779.259,5820072.159\n32,356558.858,5645279.727\n",
       "zone,longitude,latitude\r\n33,13.405,52.52\r\n32,6.958281,50.941278\r\n", 0},
      {"a given zone against a zone column that holds others", {"to-geo", "--zone", "33"},
       "zone,E,N\n33,391779.259,5820072.159\n32,356558.858,5645279.727\n", "", 2,
       "--zone 33 given; field zone of in.csv holds zones 32-33: give --zone-column zone or drop --zone"},
      {"records with no position: left empty, said to be no number", {"to-utm"},
       "id;lat;lon\n1;52,5;13,4\n2;NA;NA\n3;52,6;13,5\n4;-;null\n6;52,7;13,6\n7;52,8;13,7\n8;52,9;13,8\n",
       "zone;id;northing;easting\r\n33;1;5817855,241;391390,731\r\n;2;;\r\n33;3;5828831,863;398409,615\r\n;4;;\r\n"
       "33;6;5839818,321;405398,033\r\n33;7;5850814,594;412355,92\r\n33;8;5861820,658;419283,211\r\n",
       3, "in.csv:3: not-a-number: latitude \"NA\" is not a number"},
      {"two zones stated refuse the file", {"to-geo"},
       "# EPSG:32633\neasting,northing\n500000,5700000\n# EPSG:32632\n500000,5700000\n", "", 1,
       "states two zones, \"# EPSG:32633\" (zone 33 north) and \"# EPSG:32632\" (zone 32 north)"},
      {"a stated zone that UTM lacks is named", {"to-geo"}, "# UTM zone 61\neasting,northing\n500000,5700000\n", "", 2,
       "(the file states \"# UTM zone 61\", which is no UTM zone)"},
      {"an EPSG code with a digit glued on states nothing", {"to-geo"},
       "# EPSG:326330\neasting,northing\n500000,5700000\n", "", 2, "--zone (or --zone-column) is required"},
      {"an ETRS89 code, read as WGS84 and said so", {"to-geo"}, "# EPSG:25832\neasting,northing\n500000,5700000\n",
       "# EPSG:25832\r\nlongitude,latitude\r\n9,51.4511822\r\n", 0},
      {"a given header kept beside an NMEA log", {"to-utm", "--header"},
       "log of 23 March\r\n$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
       "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n",
       "zone,log of 23 March\r\n32,$GPGGA,123519,5332401.245,N,687299.575,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
       "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n", 0, "no line needs a look (3 lines)"},
      {"a given delimiter that is no delimiter is refused, not replaced", {"to-utm", "--delimiter", "x"},
       "113.4;52.5\n113.5;52.6\n", "", 2, "--delimiter takes"},
      {"a header read as data is written as read, named at its own line",
       {"to-geo", "--delimiter", ";", "--skip", "1", "--header", "--easting", "1", "--northing", "2", "--zone", "30"},
       "E;N;name\n580428.65;4792191.27;a\n594584.89;4798000.13;b\n",
       "E;N;name\r\n580428.65;4792191.27;a\r\n-1.8333309;43.328897;b\r\n", 3,
       "in.csv:2: header-is-data", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tarvola::testing::TempDir dir;
    WriteFileBytes(dir / "in.csv", c.input);
    std::vector<std::string> args = c.options;
    // --detect goes right behind the command and the row's options follow it. The only row that
    // sets detect to false shows that its finding does not depend on detection.
    if (c.detect) args.insert(args.begin() + 1, "--detect");
    for (const std::string a : {"--report", "-o", "-", "in.csv"}) args.push_back(a);
    const Ran ran = RunCli(dir.path(), args);
    EXPECT_EQ(ran.status, c.status) << ran.err;
    // With "-o -" the result arrives on standard output and no file name has to be derived. The
    // comparison also catches partial output of a run that was refused.
    EXPECT_EQ(ran.out, c.output) << ran.err;
    EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
  }
}

// Checks the two sides of detection: the detect command, which prints the options it found with a
// preview, and --detect, which converts with them directly. Files written early in the test are
// used again further down.
TEST(Cli, DetectAndConvertWithWhatWasDetected) {
  tarvola::testing::TempDir dir;
  const std::string semi = "Nr;Name;Breite;Laenge\r\n1;Dom;50,941278;6,958281\r\n2;Hafen;53,5438;9,9661\r\n";
  WriteFileBytes(dir / "semi.csv", semi);
  Ran ran = RunCli(dir.path(), {"detect", "semi.csv"});
  EXPECT_EQ(ran.status, 0) << ran.out;
  // The proposed options are printed ready for a shell, with the delimiter and the field names in
  // quotes. Breite stands before Laenge in the file, yet each option names the right column.
  EXPECT_NE(ran.out.find("semi.csv: to-utm --delimiter ';' --decimal-comma --bad-lines empty --out-of-range empty --header --lon 'Laenge' --lat 'Breite'"),
            std::string::npos)
      << ran.out;
  // The preview: each record's fields, then what its coordinates read as.
  EXPECT_NE(ran.out.find("  1 | Dom | 50,941278 | 6,958281  ->  longitude 6.958281, latitude 50.941278\n"),
            std::string::npos)
      << ran.out;
  // Skipped records count comments among them, as a run does: the header is
  // the record after them, and it names the fields.
  WriteFileBytes(dir / "log.csv", "% from the log\nPoints of 2024\nlat,lon\n% x\n48.2,16.3\n48.3,16.4\n");
  ran = RunCli(dir.path(), {"detect", "log.csv"});
  // The % line and the title are two records, hence --skip 2, and the line after them is the
  // header. The comment between header and data is not counted, and the preview below passes over
  // it.
  EXPECT_NE(ran.out.find("--comment '%' --bad-lines empty --out-of-range empty --skip 2 --header"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("\n  48.2 | 16.3  ->  longitude 16.3, latitude 48.2\n  48.3 | 16.4  ->"), std::string::npos)
      << ran.out;
  // A field of MGRS references, by its header's name or its values.
  WriteFileBytes(dir / "refs.csv", "id,MGRS,h\n1,33UUU9177920072,34\n2,56HLH3436850948,5\n");
  ran = RunCli(dir.path(), {"detect", "refs.csv"});
  EXPECT_NE(ran.out.find("refs.csv: to-geo --bad-lines empty --out-of-range empty --header --mgrs-column 'MGRS'"), std::string::npos) << ran.out;
  ran = RunCli(dir.path(), {"to-geo", "--detect", "-o", "-", "refs.csv"});
  EXPECT_EQ(ran.out, "id,longitude,latitude,h\r\n1,13.4049962,52.5199985,34\r\n2,151.2092931,-33.868803,5\r\n");
  WriteFileBytes(dir / "refs2.csv", "a;33UUU9177920072\nb;56HLH3436850948\n");
  ran = RunCli(dir.path(), {"detect", "refs2.csv"});
  // Without a header there is no name to give, so the field is named by its number, counted from
  // 1.
  EXPECT_NE(ran.out.find("refs2.csv: to-geo --delimiter ';' --bad-lines empty --out-of-range empty --mgrs-column 2"), std::string::npos) << ran.out;
  // detect takes the options --detect takes (2027-01-05): narrowed by them,
  // it prints the run they make with what it finds.
  WriteFileBytes(dir / "two.csv", "10.5,20.25\r\n11.5,21.25\r\n");
  // The first line states the zone and is no record, which is why the proposal below contains
  // --skip 1. The given --zone 54 agrees with it.
  WriteFileBytes(dir / "gcp.txt", "WGS84 UTM 54N\n494399.2 4232697.1 5 333 1590 IMG_6785.jpg\n"
                                  "494412.0 4232650.3 5 758 1698 IMG_6786.jpg\n");
  ran = RunCli(dir.path(), {"detect", "--zone", "54", "gcp.txt"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.out.find("gcp.txt: to-geo --zone 54 --delimiter blank --easting 1 --northing 2 --skip 1"), std::string::npos)
      << ran.out;
  ran = RunCli(dir.path(), {"detect", "two.csv", "--lon", "2", "--lat", "1"});
  EXPECT_EQ(ran.status, 0) << ran.out;
  // The file reads two ways by itself, as the end of this test shows. The given fields settle it,
  // so detect succeeds here.
  EXPECT_NE(ran.out.find("two.csv: to-utm --lon 2 --lat 1"), std::string::npos) << ran.out;
  EXPECT_EQ(RunCli(dir.path(), {"detect", "--bogus", "two.csv"}).status, 2);
  // The file states zone 54, so asking for 53 contradicts it, and detect fails instead of choosing
  // one of the two.
  EXPECT_EQ(RunCli(dir.path(), {"detect", "--zone", "53", "gcp.txt"}).status, 1);
  // A record past what detection reads that holds no coordinates is never
  // made into a point (2027-01-05): its results stay empty.
  std::string big = "id;lat;lon\n";
  for (int i = 1; i <= 6000; ++i) big += std::to_string(i) + ";52,5;13,4\n";
  WriteFileBytes(dir / "big.csv", big + "6001;;\n");
  ran = RunCli(dir.path(), {"to-utm", "--detect", "-o", "-", "big.csv"});
  EXPECT_EQ(ran.status, 3) << ran.err;
  // The last nine characters are the whole tail of the result: an empty zone after the line end,
  // the id, two empty coordinates and CRLF. Had the blanks been read as 0, a zone and two numbers
  // would stand there.
  EXPECT_EQ(ran.out.substr(ran.out.size() - 9), ";6001;;\r\n");
  // --detect converts a file, and standard input with the bytes detection read.
  ran = RunCli(dir.path(), {"to-utm", "--detect", "semi.csv"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  // Each result takes the place of the field it came from, so northing precedes easting, as Breite
  // precedes Laenge. Delimiter and decimal comma are carried over too.
  const std::string want = "zone;Nr;Name;northing;easting\r\n32;1;Dom;5645279,727;356558,858\r\n"
                           "32;2;Hafen;5933200,688;564016,883\r\n";
  EXPECT_EQ(ReadFileBytes(dir / "semi_UTM.csv"), want);
  // Detection uses up the beginning of a pipe, which cannot be read again. The comparison with the
  // full result shows that those bytes are converted too.
  ran = RunCli(dir.path(), {"to-utm", "--detect", "-"}, dir / "semi.csv");
  EXPECT_EQ(ran.out, want) << ran.err;
  // Options given beside it win.
  ran = RunCli(dir.path(), {"to-utm", "--detect", "--line-ends", "lf", "-o", "-", "semi.csv"});
  // The first 31 characters are the header of 29, its line end and the first digit of the next
  // record. A carriage return would push that digit out, so this proves a bare LF.
  EXPECT_EQ(ran.out.substr(0, 31), "zone;Nr;Name;northing;easting\n3") << ran.err;
  // A file that reads two ways fails, printing both.
  WriteFileBytes(dir / "two.csv", "10.5,20.25\r\n11.5,21.25\r\n");
  // Both values of both records lie within 90, so either can be the latitude, and nothing else in
  // the file decides. The run must not pick one, and it leaves no output.
  ran = RunCli(dir.path(), {"to-utm", "--detect", "two.csv"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.err.find("reads two ways"), std::string::npos) << ran.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "two_UTM.csv"));
  EXPECT_EQ(RunCli(dir.path(), {"detect", "two.csv"}).status, 1);
}

// Each row runs one command line and checks the status and, where given, a part of the message.
// The rows share a folder, so a_UTM.csv is written again by several of them.
TEST(Cli, UsageErrorsAndPointStatuses) {
  tarvola::testing::TempDir dir;
  WriteFileBytes(dir / "a.csv", "1,2\n");
  WriteFileBytes(dir / "b.csv", "1,2\n");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says = "";  // part of what standard error says
  } cases[] = {
      {{}, 2},
      {{"to-utm"}, 2},                                  // no FILE
      {{"to-geo", "a.csv"}, 2},                         // no zone
      {{"to-utm", "--bogus", "a.csv"}, 2},
      {{"to-utm", "-o", "out.csv", "a.csv", "b.csv"}, 2},
      {{"point", "to-utm", "16.37"}, 2},
      {{"--help"}, 0},
      {{"--version"}, 0},
      {{"point", "to-utm", "-16.37", "48.21"}, 0},      // negative values are values
      {{"point", "to-utm", "--dms", "-16-22-10", "48-12-30"}, 0},
      {{"point", "to-utm", "abc", "48.21"}, 3},         // converted, flagged
      {{"point", "to-geo", "--zone", "-3", "500000", "0"}, 3},
      {{"point", "to-geo", "--zone", "33", "x", "0"}, 1},  // refused
      {{"frob"}, 2, "unknown command frob; the commands are to-utm, to-geo, detect, point"},
      {{"point", "frob"}, 2, "unknown command frob; the commands are to-utm, to-geo"},
      {{"to-utm", "-o", "", "a.csv"}, 2, "-o/--output needs a file name"},
      {{"to-utm", "--output=", "a.csv"}, 2, "-o/--output needs a file name"},
      {{"to-utm", "--threads", "-1", "a.csv"}, 2, "--threads takes a whole number"},
      {{"to-utm", "--threads", "abc", "a.csv"}, 2, "--threads takes a whole number"},
      {{"to-utm", "--threads", "2147483647", "a.csv"}, 0},  // past the cap: the cap
      {{"to-utm", "--threads", "4294967295", "a.csv"}, 0},
      {{"to-utm", "--threads", "99999999999999999999", "b.csv"}, 0},
      {{"to-utm", "--threads", "100000", "b.csv"}, 0},
      {{"point", "to-utm", "-.5", "-.25"}, 0},  // a value starting with "-." is a value
      // The point's longitude gives zone 61: said of the longitude, not of a typed zone.
      {{"point", "to-utm", "180", "10"}, 3, "outside-utm: longitude \"180\" gives zone 61, outside 1 to 60"},
      // A zone that is not a UTM zone: its finding on line 0, and the summary says it.
      {{"to-geo", "--zone", "33.5", "a.csv"}, 3,
       "Report: the zone \"33.5\" is not a whole number from 1 to 60; 1 line converted with it; 1 of 1 line needs a look"},
      {{"to-geo", "--zone", "61", "a.csv"}, 3, "a.csv: outside-utm: the zone \"61\" is not a whole number from 1 to 60"},
      // A failure names its input.
      {{"to-utm", "--header", "--lon", "Lon", "--lat", "Lat", "a.csv"}, 1,
       "The input file a.csv has no field \"Lon\"; its header's fields are \"1\", \"2\". Nothing was changed"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    const Ran ran = RunCli(dir.path(), c.args);
    EXPECT_EQ(ran.status, c.status) << shown << "\n" << ran.err;
    // Besides the status, a usage error has to point the user to --help.
    if (c.status == 2) {
      EXPECT_NE(ran.err.find("--help"), std::string::npos) << shown;
    }
    EXPECT_NE(ran.err.find(c.says), std::string::npos) << shown << "\n" << ran.err;
  }
}

// Covers output that is no ordinary file, standard output that cannot be written, and file names
// with control characters.
TEST(Cli, OutputsAndNamesThatAreNotWhatTheySeem) {
  tarvola::testing::TempDir dir;
  WriteFileBytes(dir / "a.csv", "105,0\r\n");
  // -o - is standard output.
  Ran ran = RunCli(dir.path(), {"to-utm", "-o", "-", "a.csv"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "48,500000,0,\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "-"));

  // A FIFO as the output is refused before anything is written, naming it.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ran = RunCli(dir.path(), {"to-utm", "-o", "fifo", "a.csv"});
  // Opening a FIFO for writing waits until a reader comes. A converter that tried would hang until
  // the 60 seconds are up and end with 124, so a status of 1 shows it looked at the name first.
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.err.find("The output name fifo is a device or a pipe"), std::string::npos) << ran.err;
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));

  // A result that cannot be written fails the program.
  for (const std::string to : {"/dev/full", "&-"}) {
    // Writes to /dev/full fail as on a full disk, and "&-" starts the program with standard output
    // closed. A short result may sit in a buffer until the end, so the program has to notice a
    // failure there too.
    ran = RunCli(dir.path(), {"point", "to-utm", "105", "0"}, "", to);
    EXPECT_EQ(ran.status, 1) << to;
    EXPECT_NE(ran.err.find("standard output could not be written"), std::string::npos) << to << ": " << ran.err;
    ran = RunCli(dir.path(), {"to-utm", "-o", "-", "a.csv"}, "", to);
    EXPECT_EQ(ran.status, 1) << to;
    // Unlike a file, standard output cannot be taken back. The message therefore must not claim
    // that nothing was changed and has to say how many bytes had been written.
    EXPECT_EQ(ran.err.find("Nothing was changed on the disk"), std::string::npos) << to << ": " << ran.err;
    EXPECT_NE(ran.err.find("bytes of output had been written"), std::string::npos) << to << ": " << ran.err;
  }

  // Arguments are taken byte for byte, also one that starts with 0x1F.
  WriteFileBytes(dir / "\x1F" "a.csv", "105,0\r\n");
  // The literal is in two pieces because a hex escape takes in all hex digits that follow: written
  // as one, the a of a.csv would become part of the number.
  ran = RunCli(dir.path(), {"to-utm", "\x1F" "a.csv"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "\x1F" "a_UTM.csv"));

  // A name with a line end or terminal controls is printed escaped.
  const std::string odd = "n\nx:1: forged\x1B[2J.csv";
  WriteFileBytes(dir / odd, "abc,0\r\n");
  ran = RunCli(dir.path(), {"to-utm", odd, "missing\x1B]0;t\x07.csv"});
  // The first file is converted with a finding and the second is missing, so the failure decides
  // the status.
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err.find('\x1B'), std::string::npos) << ran.err;
  // The expected text holds a backslash, an x and two digits, not the control character itself. A
  // raw line end would put "x:1: forged" on a line of its own, where it reads like a finding about
  // another file.
  EXPECT_NE(ran.err.find("n\\x0Ax:1: forged\\x1B[2J.csv:1: not-a-number"), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("Summary for n\\x0Ax:1: forged"), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("missing\\x1B]0;t\\x07.csv cannot be read"), std::string::npos) << ran.err;
}

// The missing file stands between two that can be converted, so the test shows that the run goes
// on behind it and still reports the failure.
TEST(Cli, AFailingFileAmongGoodOnesFailsAloneAndOutranksFindings) {
  tarvola::testing::TempDir dir;
  WriteFileBytes(dir / "good.csv", "105,0\r\n");
  WriteFileBytes(dir / "flagged.csv", "abc,0\r\n");
  WriteFileBytes(dir / "flagged_UTM.csv", "earlier");
  const Ran ran = RunCli(dir.path(), {"to-utm", "good.csv", "missing.csv", "flagged.csv"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.err.find("missing.csv"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir / "good_UTM.csv"), "48,500000,0,\r\n");
  // The output existed with other content, so this proves it was replaced. The text abc is read as
  // 0, which lies in zone 31 at easting 166021.443.
  EXPECT_EQ(ReadFileBytes(dir / "flagged_UTM.csv"), "31,166021.443,0,\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "missing_UTM.csv"));

  // -o writes there, and a clean run says nothing is wrong.
  const Ran clean = RunCli(dir.path(), {"to-utm", "-o", "elsewhere.csv", "good.csv"});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(ReadFileBytes(dir / "elsewhere.csv"), "48,500000,0,\r\n");
  const Ran quiet = RunCli(dir.path(), {"to-utm", "--quiet", "flagged.csv"});
  // --quiet silences standard error but leaves the status alone, so a script can still tell that
  // there were findings.
  EXPECT_EQ(quiet.status, 3);
  EXPECT_EQ(quiet.err, "");
}

TEST(Cli, OnlyTheFirstTenFindingsUnlessAsked) {
  tarvola::testing::TempDir dir;
  // Many more than are listed, exactly one more, and one more that shares
  // the tenth listed finding's line: "…and 1 more" each time the list is cut.
  const std::string bad = "abc,0\r\n";
  // Nine flagged records, one short of the limit, so the cases can place the tenth and eleventh
  // finding exactly.
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += bad;
  // The counts are 9 + 9 + 7 = 25, 9 + 2 = 11, and 9 records with one finding plus one with two,
  // as abc is no number and 95 is no latitude, which makes 11 again.
  const struct { std::string input; int flagged; } cases[] = {
      {nine + nine + bad + bad + bad + bad + bad + bad + bad, 25},
      {nine + bad + bad, 11},
      {nine + "abc,95\r\n", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flagged);
    WriteFileBytes(dir / "bad.csv", c.input);
    const Ran some = RunCli(dir.path(), {"to-utm", "bad.csv"});
    EXPECT_EQ(PrintedFindings(some.err, "bad.csv").size(), 10u) << some.err;
    // For 25 findings the text is "and 15 more", the total less the ten listed.
    const std::string more = "and " + std::to_string(c.flagged - 10) + " more (--report lists all)";
    EXPECT_NE(some.err.find(more), std::string::npos) << some.err;
    const Ran all = RunCli(dir.path(), {"to-utm", "--report", "bad.csv"});
    EXPECT_EQ(PrintedFindings(all.err, "bad.csv").size(), static_cast<std::size_t>(c.flagged));
  }
}

}  // namespace

// --map: the run's points as SVG beside the output, to-utm where they were
// read and to-geo where they were converted; a map that cannot be written
// fails the run before anything is converted.
TEST(Cli, MapOfARun) {
  tarvola::testing::TempDir dir;
  WriteFileBytes(dir / "pts.csv", "1,16.37,48.21\r\n2,abc,48.3\r\n3,-70.6,-33.4\r\n");
  // Counts occurrences by searching again one character behind each hit, so overlapping ones count
  // too. It serves to count the marks in the SVG text.
  auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  const Ran utm = RunCli(dir.path(), {"to-utm", "--lead", "pts.csv", "--map", "pts.svg"});
  EXPECT_EQ(utm.status, 3) << utm.err;
  const std::string svg = ReadFileBytes(dir / "pts.svg");
  EXPECT_EQ(count(svg, "h0"), 2u) << "two clean dots";
  EXPECT_EQ(count(svg, "l6 6m0 -6l-6 6"), 1u) << "the flagged record, read as 0, as a cross";
  // The record with abc counts as a point although its longitude was read as 0: its latitude,
  // 48.3, is the northern end of the range.
  EXPECT_NE(svg.find("<desc>3 points between 33.4\u00B0 S and 48.3\u00B0 N"), std::string::npos) << svg.substr(0, 400);

  WriteFileBytes(dir / "grid.csv", "1,601234.5,5340000\r\n");
  const Ran geo = RunCli(dir.path(), {"to-geo", "--lead", "--zone", "33", "grid.csv", "--map", "grid.svg"});
  EXPECT_EQ(geo.status, 0) << geo.err;
  // The input holds metres only, so the degrees in the description can come only from the
  // converted point.
  EXPECT_NE(ReadFileBytes(dir / "grid.svg").find("<desc>1 point at 48.2\u00B0 N, 16.4\u00B0 E"), std::string::npos);

  // The folder no/such does not exist, so the map cannot be created. That fresh.csv is missing
  // afterwards shows the map is tried before the conversion starts.
  const Ran unwritable = RunCli(dir.path(), {"to-utm", "--lead", "pts.csv", "-o", "fresh.csv", "--map", "no/such/x.svg"});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("The map file no/such/x.svg cannot be written"), std::string::npos) << unwritable.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "fresh.csv"));
  // One map name for two inputs is refused as wrong usage, not treated as a failed run.
  EXPECT_EQ(RunCli(dir.path(), {"to-utm", "pts.csv", "grid.csv", "--map", "both.svg"}).status, 2);
  // A map named like the input or the output would replace it: refused, both kept.
  const std::string input = ReadFileBytes(dir / "pts.csv");
  for (const std::vector<std::string> args : {std::vector<std::string>{"to-utm", "--lead", "pts.csv", "--map", "pts.csv"},
                                              {"to-utm", "--lead", "pts.csv", "--map", "./pts_UTM.csv"},
                                              {"to-utm", "--lead", "pts.csv", "-o", "out.csv", "--map", "out.csv"}}) {
    // The three rows name the input, the derived output and the output given by -o. The second
    // spells its path with "./", so comparing the names as text would not be enough to notice it.
    const Ran same = RunCli(dir.path(), args);
    EXPECT_EQ(same.status, 1) << args.back();
    EXPECT_NE(same.err.find("give the map a name of its own"), std::string::npos) << same.err;
    EXPECT_EQ(ReadFileBytes(dir / "pts.csv"), input);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));

  WriteFileBytes(dir / "named.csv", "Nr,Lon,Lat\r\n1,16.37,48.21\r\n2,16.4,48.3\r\n");
  // detect converts nothing, yet it draws the points it read, here both records below the header.
  const Ran detect = RunCli(dir.path(), {"detect", "named.csv", "--map", "detected.svg"});
  EXPECT_EQ(detect.status, 0) << detect.err;
  EXPECT_EQ(count(ReadFileBytes(dir / "detected.svg"), "h0"), 2u);
  // The input read from standard input is still a file (2027-01-05), and a
  // detection that fails leaves an earlier map as it was.
  const Ran piped = RunCli(dir.path(), {"to-utm", "-", "--lead", "--map", "pts.csv", "-o", "out.csv"}, dir / "pts.csv");
  // The command line shows only "-", so the clash between map and input has to be found through
  // the open descriptor and not by a name.
  EXPECT_EQ(piped.status, 1);
  EXPECT_NE(piped.err.find("is the run's input"), std::string::npos) << piped.err;
  EXPECT_EQ(ReadFileBytes(dir / "pts.csv"), input);
  WriteFileBytes(dir / "two.csv", "10.5,20.25\r\n11.5,21.25\r\n");
  // Three ways to fail: a file that is missing, one that reads two ways and one that is no table
  // of coordinates. The map is written anew before each, so each is checked for itself.
  for (const std::string failing : {"missing.csv", "two.csv", "grid.svg"}) {
    WriteFileBytes(dir / "kept.svg", "keep");
    EXPECT_EQ(RunCli(dir.path(), {"detect", failing, "--map", "kept.svg"}).status, 1) << failing;
    EXPECT_EQ(ReadFileBytes(dir / "kept.svg"), "keep") << failing;
  }
}

#ifdef TARVOLA_BENCH
// Threads follow the cores the process may use (2027-01-05): a CPU set
// narrower than the machine is what a run spreads over.
TEST(Cli, ThreadsFollowTheCpuSet) {
  // The probe runs a command that does nothing on core 0. Where taskset is missing or core 0 is
  // not allowed, the test is skipped, not failed.
  if (std::system("taskset -c 0 true > /dev/null 2>&1") != 0) GTEST_SKIP() << "no taskset here";
  tarvola::testing::TempDir dir;
  const std::string bench = Quote(TARVOLA_BENCH);
  ASSERT_EQ(std::system(("cd " + Quote(dir.path()) + " && " + bench + " generate geo 200000 pts.csv").c_str()), 0);
  for (const std::string cpus : {"0", "0,1"}) {
    // The case with two cores needs core 1, so it is left out where that core cannot be used.
    if (cpus == "0,1" && std::system("taskset -c 1 true > /dev/null 2>&1") != 0) continue;
    const std::string cmd = "cd " + Quote(dir.path()) + " && taskset -c " + cpus + " " + bench +
                            " convert geo-to-utm pts.csv > out.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string said = ReadFileBytes(dir / "out.txt");
    // The leading blank belongs to the text looked for: without it, "1 threads" would also be
    // found in "11 threads".
    EXPECT_NE(said.find(cpus == "0" ? " 1 threads" : " 2 threads"), std::string::npos) << cpus << ": " << said;
  }
}
#endif

// Files read by --detect alone, their results against another
// implementation of the projection (PROJ, to 1 mm or 1e-7 degrees): the
// zone a file states beating a constant column, the coastline deciding the
// order, a PROJ string as PROJ writes it (2027-01-05).
TEST(Cli, DetectedRunsAgreeWithAnotherImplementation) {
  const struct {
    const char* what;
    std::string input;
    std::vector<std::string> options;
    std::size_t line;                         // of the output, from 0
    // Positions count only the fields that are not empty, because the splitting below drops empty
    // ones.
    std::vector<std::pair<std::size_t, double>> fields;  // field (from 0) and its value
    double tolerance;
  } cases[] = {
      {"a stated zone beats a column of heights", "WGS84 UTM 54N\n494399.2 4232697.1 5 333 1590 IMG_6785.jpg\n"
       "494412.0 4232650.3 5 758 1698 IMG_6786.jpg\n", {"to-geo"}, 1, {{0, 140.9359965}, {1, 38.2422630}}, 1e-7},
      {"X and Y with the latitude first", "id,X,Y\n1,-22.9068,-43.1729\n2,-23.5505,-46.6333\n", {"to-utm"}, 1,
       {{0, 23}, {2, 7465634.128}, {3, 687394.593}}, 1e-3},
      {"two orders, one at sea", "-31.4201,-64.1888\n-34.6037,-58.3816\n-32.8895,-68.8458\n", {"to-utm"}, 0,
       {{0, 20}, {1, 6523227.772}, {2, 387006.792}}, 2e-3},  // the written millimetre rounded
      {"a PROJ line as PROJ writes it", "+proj=utm +zone=37 +south +ellps=WGS84 +datum=WGS84 +units=m +no_defs\n"
       "529356.25 9251137.56 8.465 1200 1800 IMG_0001.jpg gcp01\n529366.25 9251147.56 8.465 1200 1800 IMG_0002.jpg gcp02\n",
       {"to-geo"}, 1, {{0, 39.2656590}, {1, -6.7748046}}, 1e-7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tarvola::testing::TempDir dir;
    WriteFileBytes(dir / "in.csv", c.input);
    std::vector<std::string> args = c.options;
    for (const std::string a : {"--detect", "-o", "-", "in.csv"}) args.push_back(a);
    const Ran ran = RunCli(dir.path(), args);
    ASSERT_EQ(ran.status, 0) << ran.err;
    std::vector<std::string> lines;
    // getline reads straight into a new element of the vector. The call that fails at the end has
    // already added one, so lines closes with an extra empty string.
    for (std::stringstream ss(ran.out); std::getline(ss, lines.emplace_back());) {
    }
    ASSERT_GT(lines.size(), c.line) << ran.out;
    std::vector<std::string> fields;
    std::string field;
    for (const char ch : lines[c.line]) {
      // Comma, blank and carriage return all separate, so one loop serves comma files and
      // blank-delimited ones. Neighbouring separators give no empty field: a trailing comma before
      // the line end adds nothing to the list.
      if (ch == ',' || ch == ' ' || ch == '\r') {
        if (!field.empty()) fields.push_back(field);
        field.clear();
      } else {
        field += ch;
      }
    }
    if (!field.empty()) fields.push_back(field);
    for (const auto& [at, value] : c.fields) {
      ASSERT_GT(fields.size(), at) << lines[c.line];
      // The values are compared as numbers, since the other implementation may round the last
      // written digit differently.
      EXPECT_NEAR(std::stod(fields[at]), value, c.tolerance) << lines[c.line];
    }
  }
}

// A run whose points nearly all lie at sea says so in its summary, without a
// finding and with the same exit status; a run on land says nothing
// (2027-01-05).
TEST(Cli, TheSummarySaysWhenThePointsLieAtSea) {
  tarvola::testing::TempDir dir;
  std::string land = "lon,lat\n", sea = "lon,lat\n";
  // i runs over two-digit numbers only, so appending it always adds two decimals: 10 gives 13.410
  // and 52.510, 39 gives 13.439 and 52.539. That makes 30 points close together, the number the
  // message names.
  for (int i = 10; i < 40; ++i) {
    land += "13.4" + std::to_string(i) + ",52.5" + std::to_string(i) + "\n";
    sea += "52.5" + std::to_string(i) + ",13.4" + std::to_string(i) + "\n";  // swapped: the Arabian Sea
  }
  WriteFileBytes(dir / "land.csv", land);
  WriteFileBytes(dir / "sea.csv", sea);
  const std::string said = "30 of 30 points looked at lie in the sea: are the longitude and latitude swapped, or the zone wrong?";
  Ran ran = RunCli(dir.path(), {"to-utm", "--header", "sea.csv"});
  // Swapped coordinates are still valid ones, so no record is flagged and the status stays 0; the
  // hint is in the summary alone.
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.err.find(said), std::string::npos) << ran.err;
  ran = RunCli(dir.path(), {"to-utm", "--header", "land.csv"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err.find("lie in the sea"), std::string::npos) << ran.err;
}
