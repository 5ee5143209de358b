// Test hook of the multi-step file operations (table swaps): a process
// started with CORVANTA_FAULT_POINT=NAME:N kills itself with SIGKILL when it
// reaches the N-th fault point called NAME, so a test can stop such an
// operation between any two of its steps without a debugger. Without the
// variable a fault point costs one test of a flag.
#pragma once

namespace dbi {

void faultPoint(const char* name);

}  // namespace dbi
