/*
 * Packs a variable argument list into an array of zeroed argument records and passes it to an
 * operation of an automation object through the host. Two lead records come first, the second with
 * the member's name, and the caller's arguments follow in their order. The array is taken from the
 * host pool and given back with the same size once the call is over. A failed call is reported
 * here and not returned, so a caller cannot detect it from the status.
 */
#include "graph/views/automation_call.h"

#include <cstdarg>
#include <cstring>

#include "common/abi/graph_image.h"
#include "common/host.h"
#include "common/support.h"

namespace qor::graph {

Status automation_call(void* object, int32_t operation, const char* member, int32_t count, ...) {
  if (count < 0) count = 0;
  // With 3 arguments n is 5, and they fill records[2] to records[4].
  const int32_t n = count + 2;
  const uint64_t size = sizeof(AutomationArgument) * static_cast<uint64_t>(n);
  auto* records =
      static_cast<AutomationArgument*>(pool_alloc(host_pool_current(), size, ALLOC_BYTES));
  if (records == nullptr) host_abort(1016, 0);
  std::memset(records, 0, size);
  // Record 2 carries the member name.
  records[1].marker = 3;
  records[1].variant_type = kVariantText;
  records[1].value.text.length = member != nullptr ? static_cast<int32_t>(std::strlen(member)) : 0;
  records[1].value.text.text = member;
  int32_t out_index = -1;
  void* out_pointer = nullptr;
  va_list ap;
  va_start(ap, count);
  for (int32_t i = 0; i < count; ++i) {
    AutomationArgument& r = records[2 + i];
    const int32_t type = va_arg(ap, int32_t);
    r.marker = 3;
    r.variant_type = type;
    switch (type) {
      case kVariantText:
        r.value.text.length = va_arg(ap, int32_t);
        r.value.text.text = va_arg(ap, const char*);
        break;
      case kVariantDouble:
        r.value.number = va_arg(ap, double);
        break;
      case kVariantInteger:
        r.variant_type = kVariantDouble;
        r.value.number = va_arg(ap, int32_t);
        break;
      case kVariantOutRef:
        r.marker = 0;
        out_pointer = va_arg(ap, void*);
        r.value.out = out_pointer;
        out_index = 2 + i;
        break;
      case kVariantTerminated: {
        const char* text = va_arg(ap, const char*);
        r.variant_type = kVariantText;
        r.value.text.length = text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0;
        r.value.text.text = text;
        break;
      }
      // No value is taken from the list here, so the next item must be a type code.
      default:
        break;
    }
  }
  va_end(ap);
  const Status s = host_automation_invoke(object, operation, 0, records, n, n);
  if (s != 0) host_status_report(nullptr, s);
  // The result is copied out only after a successful property read; with several out arguments the
  // last one is filled.
  if (s == 0 && operation == kAutomationGetProperty && out_index >= 0 && out_pointer != nullptr) {
    *static_cast<void**>(out_pointer) = records[out_index].value.out;
  }
  pool_free(host_pool_current(), records, size, ALLOC_BYTES);
  return ST_OK;
}

}  // namespace qor::graph
