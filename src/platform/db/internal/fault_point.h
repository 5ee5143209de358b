// Test hook of the multi-step file operations (table swaps): each step calls
// faultPoint(name). The program installs no hook, so a fault point costs one
// test of a pointer and nothing outside the test programs can stop a swap
// half-way; a test installs one that kills its process at a chosen step
// (tests/platform/db/fault_points.h).
#pragma once

namespace dbi {

using FaultHook = void (*)(const char* name);
void setFaultHook(FaultHook hook);
void faultPoint(const char* name);

}  // namespace dbi
