// What the command-line programs tell their user, worded in one place.
#pragma once

#include <string>

#include "convert/batch.h"

namespace tarvola::cli {

// One sentence or two on what stopped a batch run, naming the file.
std::string DescribeFailure(const convert::BatchFailure& failure);

}  // namespace tarvola::cli
