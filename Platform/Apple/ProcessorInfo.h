#pragma once
// Processor information of the device.

namespace apple
{
// The number of processors (at least 1). The environment variable
// VELMO_PROCESSOR_COUNT, when it holds a positive whole number, replaces the
// hardware count: tests and small machines use it to choose the worker count.
int GetProcessorCount();
} // namespace apple
