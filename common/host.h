// The host vector as the modules see it: module-wide state written by
// rur_main, and one binding per host service generated from
// host_services.def. A binding marks its service table as used and calls the
// host's entry with the caller's arguments unchanged.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/class_register.h"
#include "common/abi/css.h"
#include "common/abi/easel.h"
#include "common/abi/expr_node.h"
#include "common/abi/graph_image.h"
#include "common/abi/graph_procs.h"
#include "common/abi/host_types.h"
#include "common/abi/host_vector.h"
#include "common/abi/media.h"
#include "common/abi/parse.h"
#include "common/abi/status.h"
#include "common/abi/store.h"

namespace qor {

// Module-wide state: one copy per module (and one in the host itself),
// written once at load and read-only afterwards.
extern HostVector* g_host;
extern void* g_module_data;
extern OsServices* g_os_services;

// Keeps the host vector, the module data and the operating-system services
// object; called by rur_main and by the host for its own copy.
void module_state_set(HostVector* vector, void* module_data);

// The current task handle, or null when the host says there is no task.
inline void* current_task_handle() {
  if (g_host == nullptr || g_host->mode_word != 0 || g_host->task == nullptr) return nullptr;
  return g_host->task->handle;
}

namespace detail {
template <uint32_t Table, uint32_t Entry, class Signature>
struct ServiceBinding;
template <uint32_t Table, uint32_t Entry, class R, class... A>
struct ServiceBinding<Table, Entry, R(A...)> {
  static R call(A... args) {
    HostVector* v = g_host;
    v->used[Table] = 1;
    return reinterpret_cast<R (*)(A...)>(v->tables[Table][Entry])(args...);
  }
};
}  // namespace detail

#define HOST_SERVICE(table, entry, result, name, params) \
  inline constexpr auto name = &::qor::detail::ServiceBinding<table, entry, result params>::call;
#include "common/host_services.def"
#undef HOST_SERVICE

// Conveniences over the services that take insert arrays or va_lists.
// An insert of a text that outlives the call.
inline TextInsert text_insert(std::string_view text) {
  return TextInsert{text.data(), static_cast<uint32_t>(text.size()), 0};
}
inline Status message_issue(int32_t group, int32_t number,
                            std::initializer_list<TextInsert> inserts = {}) {
  return host_message_issue(group, number, static_cast<int32_t>(inserts.size()), inserts.begin());
}
inline Status error_set_inserts(std::initializer_list<TextInsert> inserts) {
  return host_error_set_inserts(static_cast<int32_t>(inserts.size()), inserts.begin());
}
Status host_trace_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
Status host_log_printf(const char* format, ...);
// Formats at most `size` characters into an interned string value.
Status host_string_printf(void* pool, HostString** out_value, int32_t size, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// host_text_vprintf: at most `size` characters; %k puts a string value's text.
Status host_text_printf(void* pool, HostString** out_value, int32_t size, const char* format, ...);
// printf-like into a buffer of `size` bytes; the characters written.
int32_t host_format_text(char* buffer, int32_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same with a counted format, into `room` bytes.
int32_t host_format_text_counted(void* zero, char* buffer, int32_t room, const char* format,
                                 int32_t format_length, ...);
// Formatting for a context ("%-0p": an instance's address).
int32_t host_format_text_ctx(void* context, char* buffer, int32_t size, const char* format, ...);
// The record writer and reader of the template store: one value (or, for a
// counted letter, a count and an address) per format letter.
Status host_store_write(void* writer, const char* format, ...);
Status host_store_read(void* reader, const char* format, ...);

}  // namespace qor
