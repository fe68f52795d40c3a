// The run's date-time value, the time zone, the host's release and
// identification texts, the double-byte language record, and the named
// date and time formats that documents write them with.
#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>

#include "common/support.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

std::mutex g_zone_mutex;
std::optional<double> g_zone_offset;

void civil_from_days(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp + (mp < 10 ? 3 : -9);
  *y = yoe + era * 400 + (*m <= 2 ? 1 : 0);
}

// Fixed: a number with the decimals given when applied; Characters: a text
// left-aligned and cut to the width.
enum class FormatKind { Date, Time, HourMinute, Fixed, Characters, Weekdate };
struct NamedFormat {
  FormatKind kind;
  int32_t width;
};

bool name_is(const char* name, int32_t length, const char* want) {
  const size_t n = std::strlen(want);
  if (static_cast<size_t>(length) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != want[i]) return false;
  }
  return true;
}

}  // namespace

void zone_offset_set(double seconds) {
  std::lock_guard lock(g_zone_mutex);
  g_zone_offset = seconds;
}
void zone_offset_use_system() {
  std::lock_guard lock(g_zone_mutex);
  g_zone_offset.reset();
}

}  // namespace qor::host

namespace qor::hostimpl {

double host_datetime_now() {
  const host::ClockTime t = host::clock_now();
  return static_cast<double>(days_from_civil(t.year, t.month, t.day)) * 86400.0 + t.hour * 3600.0 +
         t.minute * 60.0 + t.second;
}

Status host_time_zone_offset(double* out_seconds) {
  if (out_seconds == nullptr) return ST_ARG_REJECTED;
  {
    std::lock_guard lock(host::g_zone_mutex);
    if (host::g_zone_offset) {
      *out_seconds = *host::g_zone_offset;
      return ST_OK;
    }
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  *out_seconds = static_cast<double>(local.tm_gmtoff);
  return ST_OK;
}

Status host_system_info_get(HostSystemInfo* out) {
  if (out == nullptr) return ST_ARG_REJECTED;
  std::memset(out, 0, sizeof *out);
  static constexpr char kRelease[] = "QOR STAND-IN 0.1.0";
  static_assert(sizeof kRelease - 1 == sizeof out->release);
  std::memcpy(out->release, kRelease, sizeof out->release);
  utsname u{};
  std::string info = "Linux";
  if (uname(&u) == 0) info = std::string(u.sysname) + " " + u.release + " " + u.machine;
  const size_t n = std::min(info.size(), sizeof out->host_info);
  std::memcpy(out->host_info, info.data(), n);
  out->host_info_length = static_cast<int32_t>(n);
  return ST_OK;
}

Status host_stamp8_fill(char* out_eight) {
  if (out_eight == nullptr) return ST_ARG_REJECTED;
  std::memcpy(out_eight, "LIN X64 ", 8);
  utsname u{};
  if (uname(&u) == 0 && std::strcmp(u.machine, "x86_64") != 0) {
    char id[9];
    std::snprintf(id, sizeof id, "LIN %-4.4s", u.machine);
    for (int i = 0; i < 8; ++i) out_eight[i] = static_cast<char>(std::toupper(id[i]));
  }
  return ST_OK;
}

// The host runs single-byte: no double-byte language.
Status host_mbcs_language_get(uint8_t* out_seven) {
  if (out_seven == nullptr) return ST_ARG_REJECTED;
  std::memset(out_seven, 0, 7);
  return ST_OK;
}

Status host_format_find(const char* name, int32_t length, int32_t width, void** out_format) {
  if (out_format != nullptr) *out_format = nullptr;
  if ((name == nullptr && length > 0) || length < 0 || out_format == nullptr || width <= 0) {
    return ST_ARG_REJECTED;
  }
  while (length > 0 && name[length - 1] == ' ') --length;
  host::FormatKind kind;
  if (length == 0) {
    kind = host::FormatKind::Fixed;
  } else if (host::name_is(name, length, "$")) {
    kind = host::FormatKind::Characters;
  } else if (host::name_is(name, length, "YYMMDD")) {
    kind = host::FormatKind::Date;
  } else if (host::name_is(name, length, "TIME")) {
    kind = host::FormatKind::Time;
  } else if (host::name_is(name, length, "HHMM")) {
    kind = host::FormatKind::HourMinute;
  } else if (host::name_is(name, length, "WEEKDATE")) {
    kind = host::FormatKind::Weekdate;
  } else {
    return ST_NOT_FOUND;
  }
  *out_format = new host::NamedFormat{kind, width};
  return ST_OK;
}

// Writes the value right-aligned in `width` characters (blank padded, not
// terminated); a value too wide for the field fills it with "*". Dates and
// times take no decimals; a text format takes no number.
Status host_format_apply_number(void* format, double value, int32_t decimals, char* field,
                                int32_t width) {
  const auto* f = static_cast<const host::NamedFormat*>(format);
  if (f == nullptr || field == nullptr || width <= 0 || !std::isfinite(value) ||
      f->kind == host::FormatKind::Characters) {
    return ST_ARG_REJECTED;
  }
  char text[400];
  int n = 0;
  if (f->kind == host::FormatKind::Fixed) {
    n = std::snprintf(text, sizeof text, "%.*f", static_cast<int>(std::clamp(decimals, 0, 30)),
                      value);
    if (n < 0 || n >= static_cast<int>(sizeof text)) n = width + 1;
  } else if (f->kind == host::FormatKind::Date) {
    int64_t y, m, d;
    host::civil_from_days(static_cast<int64_t>(std::floor(value)), &y, &m, &d);
    n = width >= 10
            ? std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(y),
                            static_cast<long long>(m), static_cast<long long>(d))
            : std::snprintf(text, sizeof text, "%02lld-%02lld-%02lld",
                            static_cast<long long>(y % 100), static_cast<long long>(m),
                            static_cast<long long>(d));
  } else if (f->kind == host::FormatKind::Weekdate) {
    // "Friday, December 18, 2026" of the host's day number (days since
    // 1 January 1960, a Friday; 3653 days before 1 January 1970).
    static constexpr const char* kDays[] = {"Friday",  "Saturday",  "Sunday",  "Monday",
                                            "Tuesday", "Wednesday", "Thursday"};
    static constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};
    const auto day = static_cast<int64_t>(std::floor(value));
    int64_t y, m, d;
    host::civil_from_days(day - 3653, &y, &m, &d);
    n = std::snprintf(text, sizeof text, "%s, %s %lld, %lld", kDays[((day % 7) + 7) % 7],
                      kMonths[std::clamp<int64_t>(m, 1, 12) - 1], static_cast<long long>(d),
                      static_cast<long long>(y));
  } else {
    const auto total = static_cast<int64_t>(std::floor(std::fabs(value)));
    const int64_t h = total / 3600, mi = total / 60 % 60, s = total % 60;
    n = f->kind == host::FormatKind::Time
            ? std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(h),
                            static_cast<long long>(mi), static_cast<long long>(s))
            : std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(h),
                            static_cast<long long>(mi));
  }
  return host::field_right_align(text, n, field, width);
}

// Writes the text left-aligned in `width` characters, blank padded and cut
// to the width; only a text format takes a text.
Status host_format_apply_text(void* format, const char* text, int32_t length, char* field,
                              int32_t width) {
  const auto* f = static_cast<const host::NamedFormat*>(format);
  if (f == nullptr || field == nullptr || width <= 0 || length < 0 ||
      (text == nullptr && length > 0) || f->kind != host::FormatKind::Characters) {
    return ST_ARG_REJECTED;
  }
  const int32_t n = std::min(length, width);
  if (n > 0) std::memcpy(field, text, static_cast<size_t>(n));
  std::memset(field + n, ' ', static_cast<size_t>(width - n));
  return ST_OK;
}

Status host_handle_release(void* handle) {
  delete static_cast<host::NamedFormat*>(handle);
  return ST_OK;
}

}  // namespace qor::hostimpl
