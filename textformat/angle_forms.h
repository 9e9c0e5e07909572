// The angle forms point files come in beside decimal degrees and D-M-S text,
// read strictly: a text that is not exactly the form gives no value. Each
// takes an optional sign ("-" or "+") and no hemisphere letter (the caller
// removes one first), and adds degrees, minutes / 60 and seconds / 3600 in
// that order, as DMStoDEG does.
#pragma once

#include <optional>
#include <string_view>

namespace tarvola::textformat {

// One to three numbers (degrees, minutes, seconds) separated by blanks, ":"
// or "-", or each followed by its mark: degrees by the degree sign (the byte
// B0 or UTF-8), "º", "˚" or "d"; minutes by "'", "′" or "’"; seconds by '"',
// "″" or "''". Only the last number may have a fraction; minutes and seconds
// are below 60. "-25 36 21.73", "52°30'15.5\"", "48:12:30".
std::optional<double> ReadDmsAny(std::string_view text);

// [D]DDMM[.mmm]: the two digits before the point and the fraction are
// minutes (below 60), the one to three digits before them degrees.
std::optional<double> ReadDdmm(std::string_view text);

// [D]DDMMSS[.ss]: the last two whole digits and the fraction are seconds,
// the two before them minutes (both below 60), the rest degrees.
std::optional<double> ReadDdmmss(std::string_view text);

// Degrees, minutes and seconds as three texts (three fields): whole degrees
// with an optional sign ("-0" too), whole minutes below 60, seconds below 60
// with an optional fraction.
std::optional<double> ReadDmsParts(std::string_view degrees, std::string_view minutes, std::string_view seconds);

}  // namespace tarvola::textformat
