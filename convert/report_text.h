// Kept at this path for code written before the core was laid out by job.
#pragma once
#include "convert/report/report_text.h"
