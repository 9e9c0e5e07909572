#include "cli/file_options.h"

#include <string>

namespace tarvola::cli {
namespace {

// Marks an argument that starts like a negative number so that the parser
// takes it as a value. An argument that itself starts with the mark is
// marked too, so that Unmark always removes exactly one.
constexpr char kValueMark = '\x1F';

}  // namespace

void AddFileOptions(CLI::App& c, FileRunOptions& run, Direction direction) {
  run.direction = direction;
  c.add_option("FILE", run.files, "Files to convert; '-' reads standard input and writes standard output")
      ->required();
  for (const convert::RunOption& o : convert::RunOptionTable(direction)) {
    std::string names = o.shortName.empty() ? "" : "-" + std::string(o.shortName) + ",";
    names += "--" + std::string(o.name);
    for (const std::string_view alias : o.aliases) names += ",--" + std::string(alias);
    const std::string help(o.help);
    if (o.flag) {
      c.add_flag(names, run.*o.flag, help);
    } else if (o.text) {
      CLI::Option* added = c.add_option(names, run.*o.text, help);
      // Several comment marks, one a line (CLI11 joins them so).
      if (o.text == &FileRunOptions::comment) added->multi_option_policy(CLI::MultiOptionPolicy::Join);
      if (o.text == &FileRunOptions::delimiter) {
        added->check([](const std::string& given) {
          // Unset is the ',' of the original layout; given empty, it is no delimiter.
          std::string v = given;
          Unmark(v);
          return v.empty() ? std::string("takes ',', ';', tab, '|' or blank, not \"\"") : std::string();
        });
      } else if (o.text != &FileRunOptions::comment) {
        // Unset is the default; given empty, it names none (--out-of-range '').
        added->check([](const std::string& given) {
          std::string v = given;
          Unmark(v);
          return v.empty() ? std::string("needs a value, not \"\"") : std::string();
        });
      }
    } else {
      c.add_option(names, run.*o.optionalText, help);
    }
  }
}


std::set<std::string> ValueOptions(const CLI::App& app, int argc, char** argv) {
  // The options of the program and of each command the words name in turn
  // ("point", then "to-geo"): one command's --mgrs may take a value where
  // another's is a flag.
  std::set<std::string> names;
  auto add = [&names](const CLI::App& a) {
    for (const CLI::Option* o : a.get_options()) {
      if (!o->nonpositional() || o->get_items_expected_min() == 0) continue;  // flags take none
      for (const std::string& n : o->get_lnames()) names.insert("--" + n);
      for (const std::string& n : o->get_snames()) names.insert("-" + n);
    }
  };
  const CLI::App* current = &app;
  add(*current);
  for (int i = 1; i < argc; ++i) {
    const CLI::App* next = nullptr;
    for (const CLI::App* sub : current->get_subcommands([](const CLI::App*) { return true; })) {
      if (sub->get_name() == argv[i]) next = sub;
    }
    if (next == nullptr) continue;
    current = next;
    add(*current);
  }
  return names;
}

std::vector<std::string> MarkNegativeValues(int argc, char** argv, const std::set<std::string>& valueOptions) {
  std::vector<std::string> args;
  bool options = true;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    // The value of an option that takes one, whatever it looks like.
    if (i > 1 && options && valueOptions.count(argv[i - 1]) && !args.empty() && args.back() == argv[i - 1] &&
        !a.empty() && a[0] == '-') {
      args.push_back(std::string(1, kValueMark) + a);
      continue;
    }
    if (i > 0 && options && a == "--") {
      options = false;  // the rest are values, marked so; the parser never sees "--"
      continue;
    }
    const bool negative = a.size() >= 2 && a[0] == '-' && ((a[1] >= '0' && a[1] <= '9') || a[1] == '.');
    const bool marked = !a.empty() && a[0] == kValueMark;
    if (i > 0 && (negative || marked || (!options && !a.empty() && a != "-"))) a.insert(a.begin(), kValueMark);
    // "--zone=" gives the option an empty value.
    if (i > 0 && options && a.size() > 3 && a.rfind("--", 0) == 0 && a.back() == '=') {
      a.pop_back();
      args.push_back(a);
      a = std::string(1, kValueMark);
    }
    args.push_back(a);
  }
  return args;
}

void Unmark(std::string& s) {
  if (!s.empty() && s[0] == kValueMark) s.erase(0, 1);
}

void UnmarkAll(FileRunOptions& run) {
  for (std::string& f : run.files) Unmark(f);
  if (run.zone) Unmark(*run.zone);
  for (std::string* s : {&run.threads, &run.delimiter, &run.form, &run.badLines, &run.outOfRange, &run.lineEnds,
                         &run.comment, &run.skip, &run.first, &run.second, &run.forcedZone, &run.zoneColumn,
                         &run.latHemisphereColumn, &run.lonHemisphereColumn, &run.pairColumn, &run.pairOrder,
                         &run.hemisphereColumn}) {
    Unmark(*s);
  }
  if (run.output) Unmark(*run.output);
}

}  // namespace tarvola::cli
