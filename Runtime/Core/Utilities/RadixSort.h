#pragma once
// Ascending sort of 32-bit signed integers (instance ID lists). Long lists
// take three counting passes over 11-bit digits with a temporary copy; short
// ones, where the passes cost more than they save, take std::sort.
#include <cstddef>
#include "Runtime/Core/Misc/BaseTypes.h"

void SortInt32(SInt32* values, size_t count);
