// Writing a converted record in place: the new values where the old ones
// stood, every other byte of the record kept as it was read. Shared by the
// records (formatted_line.cpp) and the header line (header_columns.cpp).
#pragma once

#include <cstddef>
#include <string_view>

#include "convert/point/record_read.h"

namespace tarvola::convert::detail {

// Replaces A's span with a and B's with b, in the order they stand, keeping
// every other byte of the record.
template <typename Sink, typename WriteA, typename WriteB>
void WriteReplaced(Sink& out, std::string_view record, const Coordinates& c, WriteA writeA, WriteB writeB) {
  const bool aFirst = c.aBegin < c.bBegin || (c.aBegin == c.bBegin && c.aFirst);
  const std::size_t firstBegin = aFirst ? c.aBegin : c.bBegin, firstEnd = aFirst ? c.aEnd : c.bEnd;
  const std::size_t secondBegin = aFirst ? c.bBegin : c.aBegin, secondEnd = aFirst ? c.bEnd : c.aEnd;
  out.append(record.substr(0, firstBegin));
  aFirst ? writeA() : writeB();
  out.append(record.substr(firstEnd, secondBegin - firstEnd));
  aFirst ? writeB() : writeA();
  out.append(record.substr(secondEnd));
}

// The original positions (no coordinate-field options): a separator stands
// for each field the record lacks, and one is always written before the tail;
// emptyLead writes the empty lead field (to-geo without a lead) first.
template <typename Sink, typename WriteA, typename WriteB>
void WriteOriginalPositions(Sink& out, std::string_view record, const Coordinates& c, bool aFirst, bool skipLead,
                            bool emptyLead, char d, WriteA writeA, WriteB writeB) {
  const std::size_t firstBegin = aFirst ? c.aBegin : c.bBegin, firstEnd = aFirst ? c.aEnd : c.bEnd;
  const std::size_t secondBegin = aFirst ? c.bBegin : c.aBegin, secondEnd = aFirst ? c.bEnd : c.aEnd;
  const bool firstPresent = aFirst ? c.aPresent : c.bPresent, secondPresent = aFirst ? c.bPresent : c.aPresent;
  if (emptyLead) out.push_back(d);
  out.append(record.substr(0, firstBegin));
  if (!firstPresent && skipLead) out.push_back(d);
  aFirst ? writeA() : writeB();
  if (secondPresent) {
    out.append(record.substr(firstEnd, secondBegin - firstEnd));
  } else {
    out.push_back(d);
  }
  aFirst ? writeB() : writeA();
  if (secondEnd < record.size()) {
    out.append(record.substr(secondEnd));
  } else {
    out.push_back(d);
  }
}

}  // namespace tarvola::convert::detail
