#include "common/support.h"

#include "common/host.h"

namespace qor {

namespace {
uint8_t fold(uint8_t c) {
  if (g_host != nullptr && g_host->upper_table != nullptr) return g_host->upper_table[c];
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}
bool double_byte_names() {
  return g_host != nullptr && g_host->double_byte != nullptr &&
         g_host->double_byte->double_byte != 0;
}
}  // namespace

int32_t name_equal_nocase(const char* a, int32_t a_length, const char* b, int32_t b_length) {
  if (a_length != b_length) return 0;
  if (double_byte_names()) return host_mbcs_equal_nocase(a, a_length, b, b_length);
  for (int32_t i = 0; i < a_length; ++i) {
    if (fold(static_cast<uint8_t>(a[i])) != fold(static_cast<uint8_t>(b[i]))) return 0;
  }
  return 1;
}

}  // namespace qor
