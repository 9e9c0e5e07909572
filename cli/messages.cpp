/*
 * Words the failure of a batch run for the user. The failure's kind picks the sentence, and its
 * path, line number and system error code fill in the details. Nothing is printed or stored here:
 * the caller gets the finished text.
 */
#include "cli/messages.h"

#include <cstring>

namespace tarvola::cli {

using convert::BatchError;

std::string DescribeFailure(const convert::BatchFailure& f) {
  // Zero means that no system error was recorded; strerror(0) would name success as the cause.
  // Copying into a string also keeps the text, since strerror may reuse its buffer.
  const std::string reason = f.systemError ? std::strerror(f.systemError) : "unknown reason";
  switch (f.kind) {
    case BatchError::NoFileSelected:
      return "No input file was given.";
    case BatchError::InputNotRegular:
      // EISDIR only picks the clearer wording here; other codes are not shown.
      return "The input file " + f.path + (f.systemError == EISDIR ? " is a folder, not a file." : " is not a regular file.");
    case BatchError::InputUnreadable:
      return "The input file " + f.path + " cannot be read: " + reason + ".";
    case BatchError::EmptyInput:
      return "The input file " + f.path + " is empty, so it has no first row to keep as the header.";
    case BatchError::ZoneNotANumber:
      return "The zone is not a number: give the zone of the points to convert the file.";
    case BatchError::OutputFailed:
      return "The output file " + f.path + " could not be written: " + reason + ". Nothing was changed on the disk.";
    case BatchError::Cancelled:
      return "The conversion was cancelled. " + f.path + " was not changed.";
    case BatchError::LineTooLong:
      return "The input file " + f.path + " has a line longer than 16 MiB (line " + std::to_string(f.line) +
             "): it is not a point file. Nothing was changed on the disk.";
    case BatchError::InputChanged:
      return "The input file " + f.path + " changed while it was read. Nothing was changed on the disk.";
    case BatchError::OutOfMemory:
      return "There was not enough memory to convert " + f.path + ". Nothing was changed on the disk.";
    case BatchError::SameFile:
      return "The output name " + f.path + " leads to the input file itself. Nothing was changed.";
    case BatchError::OutputReadOnly:
      return "The earlier output " + f.path + " is read-only and was not replaced.";
  }
  // Reached by a kind without a case above. With no default label, compilers can warn when a new
  // BatchError is left out.
  return "The conversion failed.";
}

}  // namespace tarvola::cli
