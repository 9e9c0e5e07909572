// The blanks every text reader of this library skips.
#pragma once

namespace tarvola::textformat {

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace tarvola::textformat
