#include "platform/db/internal/fault_point.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace dbi {

namespace {

struct Armed {
  std::string name;
  long at = 0;
  long seen = 0;
};

Armed* armed() {
  static Armed* a = [] () -> Armed* {
    const char* v = std::getenv("CORVANTA_FAULT_POINT");
    if (!v) return nullptr;
    const char* colon = std::strrchr(v, ':');
    if (!colon) return nullptr;
    auto* out = new Armed;
    out->name.assign(v, size_t(colon - v));
    out->at = std::strtol(colon + 1, nullptr, 10);
    return out;
  }();
  return a;
}

}  // namespace

void faultPoint(const char* name) {
  Armed* a = armed();
  if (!a || a->name != name) return;
  if (++a->seen == a->at) ::kill(::getpid(), SIGKILL);
}

}  // namespace dbi
