// Formatted string values with the host's own conversion %k (a string
// value's text) besides those of the C library: each conversion is
// formatted on its own, so the argument list is read in order.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

bool is_flag(char c) {
  return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

// One conversion at `format` (just after its "%"); returns the position
// after it, or null for a conversion this formatter does not know.
const char* convert(const char* format, va_list* args, std::string* out) {
  std::string spec = "%";
  const char* p = format;
  while (is_flag(*p)) spec += *p++;
  int star[2] = {0, 0};
  int stars = 0;
  auto number_or_star = [&] {
    if (*p == '*') {
      star[stars++] = va_arg(*args, int);
      spec += '*';
      ++p;
      return;
    }
    while (*p >= '0' && *p <= '9') spec += *p++;
  };
  number_or_star();
  if (*p == '.') {
    spec += *p++;
    number_or_star();
  }
  std::string length;
  while (*p == 'l' || *p == 'h' || *p == 'z') length += *p++;
  const char c = *p;
  if (c == '\0') return nullptr;
  spec += length;
  spec += c;
  char buffer[512];
  int n = 0;
  auto put = [&](auto value) {
    if (stars == 0) n = std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
    if (stars == 1) n = std::snprintf(buffer, sizeof buffer, spec.c_str(), star[0], value);
    if (stars == 2) n = std::snprintf(buffer, sizeof buffer, spec.c_str(), star[0], star[1], value);
  };
  switch (c) {
    case 'k': {
      const auto* value = va_arg(*args, const HostString*);
      if (value != nullptr) out->append(value->text, value->length);
      return p + 1;
    }
    case '%':
      *out += '%';
      return p + 1;
    case 's': {
      // A counted text ("%.*s") may not be terminated: it is copied, not
      // handed to the C library.
      const char* text = va_arg(*args, const char*);
      if (text == nullptr) text = "";
      if (spec.find('.') != std::string::npos && stars > 0 && spec == "%.*s") {
        const auto max = static_cast<size_t>(star[0] < 0 ? 0 : star[0]);
        out->append(text, strnlen(text, max));
        return p + 1;
      }
      put(text);
      break;
    }
    case 'd':
    case 'i':
    case 'c':
    case 'u':
    case 'x':
    case 'X':
      if (length == "l") {
        put(va_arg(*args, long));
      } else if (length == "ll") {
        put(va_arg(*args, long long));
      } else if (length == "z") {
        put(va_arg(*args, size_t));
      } else {
        put(va_arg(*args, int));
      }
      break;
    case 'f':
    case 'g':
    case 'G':
    case 'e':
    case 'E':
      put(va_arg(*args, double));
      break;
    default:
      return nullptr;
  }
  if (n < 0) return nullptr;
  out->append(buffer,
              static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
  return p + 1;
}

}  // namespace
}  // namespace qor::host

namespace qor::hostimpl {

Status host_text_vprintf(void* pool, HostString** out, int32_t size, const char* format,
                         va_list args) {
  if (out == nullptr || format == nullptr || size < 0) return ST_ARG_REJECTED;
  *out = nullptr;
  std::string text;
  va_list copy;
  va_copy(copy, args);
  Status s = ST_OK;
  for (const char* p = format; *p != '\0';) {
    if (*p != '%') {
      text += *p++;
      continue;
    }
    p = host::convert(p + 1, &copy, &text);
    if (p == nullptr) {
      s = ST_ARG_REJECTED;
      break;
    }
  }
  va_end(copy);
  if (s < 0) return s;
  if (text.size() > static_cast<size_t>(size)) text.resize(static_cast<size_t>(size));
  *out = host_string_intern(pool, text.data(), static_cast<uint32_t>(text.size()));
  return *out != nullptr ? ST_OK : ST_NO_MEMORY;
}

}  // namespace qor::hostimpl
