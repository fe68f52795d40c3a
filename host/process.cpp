// The task record and the operating-system services object.
#include "host/internal.h"

namespace qor::host {
namespace {

struct Task {
  int unused = 0;
};
Task g_task;

// The host keeps no registry of the operating system; every value is absent.
Status registry_value(OsServices*, const char*, uint32_t, const char*, uint32_t, char*,
                      uint32_t* out_length) {
  if (out_length != nullptr) *out_length = 0;
  return ST_NOT_FOUND;
}
OsServices g_os{&registry_value};

}  // namespace

void* task_handle() {
  return &g_task;
}
OsServices* os_services() {
  return &g_os;
}

}  // namespace qor::host
