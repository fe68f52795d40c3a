// Environment variables, today's date and the time of day. The clock can be
// fixed, so that graph entry names made in a test are known in advance.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>

#include "common/abi/vocabulary.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

struct Clock {
  std::mutex mutex;
  std::optional<ClockTime> fixed;
};
Clock& clock() {
  static Clock c;
  return c;
}

}  // namespace

ClockTime clock_now() {
  {
    std::lock_guard lock(clock().mutex);
    if (clock().fixed) return *clock().fixed;
  }
  // Under the GENERIC option the day and the time are fixed placeholders,
  // so that what a run writes does not depend on when it ran.
  if (hostimpl::host_option_get_flag(nullptr, OPT_GENERIC) != 0) return {2000, 1, 1, 0, 0, 0};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

void clock_set(const ClockTime& time) {
  std::lock_guard lock(clock().mutex);
  clock().fixed = time;
}
void clock_use_system() {
  std::lock_guard lock(clock().mutex);
  clock().fixed.reset();
}

}  // namespace qor::host

namespace qor::hostimpl {

// Copies the variable's value with a NUL when it fits; a value that does not
// fit answers ST_FIELD_OVERFLOW with the length it needs.
Status host_env_get(const char* name, int32_t length, char* buffer, int32_t size,
                    int32_t* out_length) {
  if (out_length != nullptr) *out_length = 0;
  if (name == nullptr || length <= 0 || buffer == nullptr || size <= 0) return ST_ARG_REJECTED;
  const std::string key(name, static_cast<size_t>(length));
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return ST_NOT_FOUND;
  const size_t n = std::strlen(value);
  if (out_length != nullptr) *out_length = static_cast<int32_t>(n);
  if (n >= static_cast<size_t>(size)) return ST_FIELD_OVERFLOW;
  std::memcpy(buffer, value, n + 1);
  return ST_OK;
}

// Month and day count from 0.
Status host_date_today_parts(int32_t* month, int32_t* day, int32_t* year) {
  const host::ClockTime t = host::clock_now();
  if (month != nullptr) *month = t.month - 1;
  if (day != nullptr) *day = t.day - 1;
  if (year != nullptr) *year = t.year;
  return ST_OK;
}

double host_date_today() {
  const host::ClockTime t = host::clock_now();
  std::tm day{};
  day.tm_year = t.year - 1900;
  day.tm_mon = t.month - 1;
  day.tm_mday = t.day;
  day.tm_hour = 12;
  const std::time_t at = timegm(&day);
  constexpr std::time_t kEpoch = -315619200;  // 1960-01-01 00:00 UTC
  return static_cast<double>((at - kEpoch) / 86400);
}

double host_time_of_day() {
  const host::ClockTime t = host::clock_now();
  return t.hour * 3600.0 + t.minute * 60.0 + t.second;
}

int32_t host_time_hour(double time) {
  return static_cast<int32_t>(time / 3600.0) % 24;
}
int32_t host_time_minute(double time) {
  return static_cast<int32_t>(time / 60.0) % 60;
}
int32_t host_time_second(double time) {
  return static_cast<int32_t>(time) % 60;
}

}  // namespace qor::hostimpl
