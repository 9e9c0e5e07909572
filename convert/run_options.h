// Kept at this path for code written before the core was laid out by job.
#pragma once
#include "convert/options/run_options.h"
