// Hook 5036: the statements of an event's template run into the document.
#include "common/invoke.h"
#include "host/document/document.h"

namespace qor::host {

bool document_event_blocked(void*, void*) {
  return false;
}

Status document_hook_output(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 14) return ST_ARG_REJECTED;
  return ST_OK;
}

}  // namespace qor::host
