// Kept at this path for code written before the core was laid out by job.
#pragma once
#include "convert/read/line_scan.h"
