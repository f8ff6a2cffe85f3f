#pragma once

namespace velloquin {

// In-memory timings of each signature search path on a buffer of each content, through
// Google Benchmark: what the scan's search costs per buffer, without any file in the way.
void RegisterKernelBenchmarks();

}  // namespace velloquin
