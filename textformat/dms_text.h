// Degree-minute-second text: DD-MM-SS.SSSS or DD:MM:SS.SSSS, marks ignored.
#pragma once

#include <string>
#include <string_view>

namespace tarvola::textformat {

// The degree sign as it appears in files and in core texts: one byte of the
// single-byte code page the files use.
inline constexpr char kDegreeSign = '\xB0';

// Exactly [-]D[m1](sep M[m2](sep S[m3])?)? (see the report's rules): the last
// part may have a fraction, minutes and seconds are below 60.
bool IsDmsText(std::string_view text);

// Decimal degrees of a degree-minute-second text. Parts are separated by "-" or
// ":"; parts after the third are ignored. A "-" that is the first non-blank
// character is the sign of the whole angle. Never fails.
double DMStoDEG(std::string_view text);

// The degree-minute-second text of an angle in decimal degrees, seconds to four
// decimals. A negative angle is "-" and the text of its magnitude; a non-finite
// one is written as FormatSignedNumber writes it.
std::string DEGtoDMS(double degrees);

}  // namespace tarvola::textformat
