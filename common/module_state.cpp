/*
 * Keeps the host vector, the module data and the host's OS services pointer in three globals that
 * the rest of the module reads, and gives variadic fronts to the host's va_list calls.
 * module_state_set fills the three together, so they describe the same host. The printf-like
 * functions hold no state of their own: they pack their arguments, hand them to the v-named
 * counterpart and return its result unchanged.
 */
#include "common/host.h"

namespace qor {

HostVector* g_host = nullptr;
void* g_module_data = nullptr;
OsServices* g_os_services = nullptr;

// A null vector is accepted and clears g_os_services as well, so no pointer from an earlier vector
// stays behind.
void module_state_set(HostVector* vector, void* module_data) {
  g_host = vector;
  g_module_data = module_data;
  g_os_services = vector != nullptr ? vector->os : nullptr;
}

// The result is held in a local because va_end has to run before the function returns; the
// wrappers below follow the same pattern.
Status host_trace_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Status s = host_trace_vprintf(format, args);
  va_end(args);
  return s;
}

// Log lines use the host's own directives ("%1z" line classes), so the
// compiler's printf checking does not apply here.
Status host_log_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Status s = host_log_vprintf(format, args);
  va_end(args);
  return s;
}

Status host_store_write(void* writer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Status s = host_store_vwrite(writer, format, args);
  va_end(args);
  return s;
}

Status host_store_read(void* reader, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Status s = host_store_vread(reader, format, args);
  va_end(args);
  return s;
}

Status host_string_printf(void* pool, HostString** out_value, int32_t size, const char* format,
                          ...) {
  va_list args;
  va_start(args, format);
  Status s = host_string_vprintf(pool, out_value, size, format, args);
  va_end(args);
  return s;
}

Status host_text_printf(void* pool, HostString** out_value, int32_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Status s = host_text_vprintf(pool, out_value, size, format, args);
  va_end(args);
  return s;
}

int32_t host_format_text(char* buffer, int32_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t n = host_format_vtext(buffer, size, format, args);
  va_end(args);
  return n;
}

int32_t host_format_text_ctx(void* context, char* buffer, int32_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t n = host_format_vtext_ctx(context, buffer, size, format, args);
  va_end(args);
  return n;
}

int32_t host_format_text_counted(void* zero, char* buffer, int32_t room, const char* format,
                                 int32_t format_length, ...) {
  va_list args;
  // va_start has to name the last parameter before the ellipsis, which here is format_length and
  // not format.
  va_start(args, format_length);
  const int32_t n = host_format_vtext_counted(zero, buffer, room, format, format_length, args);
  va_end(args);
  return n;
}

}  // namespace qor
