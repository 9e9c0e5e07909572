// Fuzzes SplitRecord: the fields are pieces of the line, in order, and joined
// by the commas between them they give the line back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/read/record.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool skipLead = data[0] & 1;
  const std::string_view line(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto f = tarvola::convert::SplitRecord(line, skipLead);
  // Rebuild: each field that exists is followed by the comma that closed it.
  std::string rebuilt;
  const std::string_view fields[] = {f.lead, f.first, f.second};
  std::size_t commas = 0;
  for (char c : line) commas += c == ',';
  const std::size_t needed = skipLead ? 3 : 2;  // commas before the tail
  const std::size_t present = std::min(commas, needed);
  std::size_t written = 0;
  for (int i = skipLead ? 0 : 1; i < 3; ++i) {
    rebuilt.append(fields[i]);
    if (written < present) rebuilt.push_back(',');
    ++written;
  }
  rebuilt.append(f.tail);
  Require(rebuilt == line, "the fields joined by their commas give the line back");
  Require(skipLead || f.lead.empty(), "no lead without a lead field");
  Require(commas >= needed || f.tail.empty(), "no tail before the second field has closed");
  return 0;
}
