/*
 * Keeps one process-wide hook that faultPoint calls with each step's name; while no hook is set,
 * faultPoint does nothing.
 */
#include "platform/db/internal/fault_point.h"

#include <atomic>

namespace dbi {

namespace {
// Atomic, because one thread may install the hook while other threads reach fault points.
std::atomic<FaultHook> hook{nullptr};
}  // namespace

void setFaultHook(FaultHook h) { hook.store(h); }

void faultPoint(const char* name) {
  if (FaultHook h = hook.load(std::memory_order_relaxed)) h(name);
}

}  // namespace dbi
