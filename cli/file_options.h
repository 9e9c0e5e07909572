// tarvola-convert's parser for the options of a file run: the core's table
// of them bound to CLI11, and the argument handling the parser needs.
#pragma once

#include <CLI/CLI.hpp>

#include <set>
#include <string>
#include <vector>

#include "convert/options/run_options.h"

namespace tarvola::cli {

using FileRunOptions = convert::RunOptions;
using convert::Direction;

// Adds the options of a file run in direction to command.
void AddFileOptions(CLI::App& command, FileRunOptions& run, Direction direction);

// The program's arguments for the parser, byte for byte, with those that look
// like negative numbers ("-3", "-16-22-10") marked as values; Unmark takes the
// mark off a parsed value again. The value of an option in valueOptions
// ("--comment", "-o") is marked whatever it looks like ("--", "-o"): it is
// that option's value, never read as an option itself.
std::vector<std::string> MarkNegativeValues(int argc, char** argv, const std::set<std::string>& valueOptions = {});
// The names ("--zone", "-o") of the options that take a value, of app and
// of the commands that argv names.
std::set<std::string> ValueOptions(const CLI::App& app, int argc, char** argv);
void Unmark(std::string& value);
// Unmark on every value of a file run's options.
void UnmarkAll(FileRunOptions& run);

}  // namespace tarvola::cli
