// The sentences the core's results are told in, once for every caller: what
// stopped a run, and what each finding of the run report says. A text holds
// placeholders %1 to %5 that each caller fills in its own forms (quoted field
// texts, numbers in the user's locale); the window translates the texts
// first (ui/CMakeLists.txt tells lupdate about the marker).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "convert/run/batch.h"
#include "convert/model/findings.h"

// Marks a text for translation; the core itself leaves it as it is.
#define TARVOLA_TR_NOOP(text) text

namespace tarvola::convert {

// The context lupdate gives a marked text: the namespace it is marked in.
inline constexpr const char* kWordingContext = "tarvola::convert";

// What stopped a run. %1 the file named by the failure, %2 the system's
// reason, %3 the line, %4 the longest line a run takes, in MiB, %5 the bytes
// a streamed output had been given, %6 the failure's detail.
const char* FailureText(const BatchFailure& failure);
// %4 of the line-too-long failure.
std::size_t MaxLineMiB();
// %2 when the failure carries no system error.
inline constexpr const char* kUnknownReason = TARVOLA_TR_NOOP("unknown reason");

// What a finding says. %1 what it is about (SubjectText), %2 the field's text
// in quotes, %3 the value the conversion used, %4 and %5 the bounds it broke.
struct Explanation {
  // true: text says what is wrong with the field, to follow "<subject> <field
  // text>" ("is not a number"); false: text is the whole explanation.
  bool aboutField;
  const char* text;
  double lower = 0, upper = 0;  // %4, %5
};
// zoneTyped: a zone finding is about a zone given by the user (the run's,
// on line 0 of a file), not one that a longitude gives.
Explanation ExplanationOf(const Finding& finding, bool zoneTyped);
// The subject's name in a finding's words: "longitude", "computed latitude".
const char* SubjectText(FindingSubject subject);
// Before a summary whose run has a zone that is not a UTM zone: %1 the zone.
inline constexpr const char* kRunZoneNotUtm =
    TARVOLA_TR_NOOP("the zone %1 is not a whole number from 1 to 60; %2 converted with it");
// to-utm without a hemisphere field, points south of the equator (%1: "1
// point", "2 points").
inline constexpr const char* kSouthernUnrecorded =
    TARVOLA_TR_NOOP("%1 south of the equator, which the output does not record");
// Nearly all of a run's sampled points at sea (%1 of the %2 looked at): not
// a finding, a question for the user.
inline constexpr const char* kMostlyAtSea =
    TARVOLA_TR_NOOP("%1 of %2 points looked at lie in the sea: are the longitude and latitude swapped, or the zone "
                    "wrong?");
// The kind in words, for counts: "not a number", "out of range".
const char* KindText(FindingKind kind);

// text with each %N (N from 1) replaced by the N-th of args, in one pass:
// what an argument holds is never read as a placeholder.
std::string FillPlaceholders(std::string_view text, std::initializer_list<std::string_view> args);

}  // namespace tarvola::convert
