// The blanks the number and degree-minute-second readers skip anywhere in a
// text (a field's own blanks are only spaces and tabs: see TrimFieldBlanks).
#pragma once

namespace tarvola::textformat {

inline bool IsNumberBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace tarvola::textformat
