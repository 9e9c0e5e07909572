// Readers for the golden vector files: tab-separated tables whose numbers are
// C99 hexadecimal floating text and whose texts are JSON string literals.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

namespace tarvola::testing {

using GoldenRow = std::map<std::string, std::string>;

// Folder of the golden files (set by the build).
std::string GoldenDir();

// Every row of a golden table, keyed by column name; when column is given,
// only the rows whose column holds value.
std::vector<GoldenRow> ReadGoldenTable(const std::string& fileName, const std::string& column = "",
                                       const std::string& value = "");

// The double written as hexadecimal floating text ("-0x1.8p+1").
double HexDouble(const std::string& text);

// A JSON string literal as core bytes: \u00XX escapes become the single byte XX
// (the files' single-byte code page).
std::string JsonText(const std::string& literal);

// A JSON array of string literals.
std::vector<std::string> JsonTextArray(const std::string& literal);

// A report manifest's findings, [[line, "kind"], ...], as (line, kind) pairs.
std::set<std::pair<std::uint64_t, std::string>> FindingPairs(const std::string& json);

// The findings of a manifest in their order, [[line, "kind"], ...].
std::vector<std::pair<std::uint64_t, std::string>> FindingList(const std::string& json);

// A JSON array of flat objects (string values, or arrays kept as their JSON
// text), each as column name to value; string values are unescaped as
// JsonText does.
std::vector<GoldenRow> ReadJsonObjects(const std::string& path);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace tarvola::testing
