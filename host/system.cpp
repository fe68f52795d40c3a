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
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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

// How a named format writes a value. Fixed: a number with the decimals given
// when applied; Characters: a text left-aligned and cut to the width; Best:
// the most significant digits that fit; Comma: digits grouped by three with
// commas; Dollar: the same after "$"; Percent: a hundred times the value
// and "%"; the date kinds as their layouts below; Time and HourMinute:
// seconds as hours, minutes (and seconds).
enum class FormatKind {
  Fixed,
  Characters,
  Best,
  Comma,
  Dollar,
  Percent,
  YearMonthDay,
  DayMonYear,
  MonthDayYear,
  DayMonthYear,
  Year,
  MonthYear,
  Time,
  HourMinute,
  Weekdate,
};

// The host's formats by name (compared in upper case; "" is w.d, "$" is $w.).
struct FormatName {
  std::string_view name;
  FormatKind kind;
};
constexpr FormatName kFormatNames[] = {
    {"", FormatKind::Fixed},
    {"$", FormatKind::Characters},
    {"BEST", FormatKind::Best},
    {"COMMA", FormatKind::Comma},
    {"DOLLAR", FormatKind::Dollar},
    {"PERCENT", FormatKind::Percent},
    {"YYMMDD", FormatKind::YearMonthDay},
    {"DATE", FormatKind::DayMonYear},
    {"MMDDYY", FormatKind::MonthDayYear},
    {"DDMMYY", FormatKind::DayMonthYear},
    {"YEAR", FormatKind::Year},
    {"MONYY", FormatKind::MonthYear},
    {"TIME", FormatKind::Time},
    {"HHMM", FormatKind::HourMinute},
    {"WEEKDATE", FormatKind::Weekdate},
};

// A date kind's layouts, widest first: the first whose width the field
// reaches is written ("yyyy", "yy", "mm", "dd" and "MON" stand for the
// year, month, day and month name; anything else as it stands). A field
// narrower than every layout is filled with "*".
struct DateLayout {
  FormatKind kind;
  int32_t width;
  std::string_view layout;
};
constexpr DateLayout kDateLayouts[] = {
    {FormatKind::YearMonthDay, 10, "yyyy-mm-dd"},
    {FormatKind::YearMonthDay, 8, "yy-mm-dd"},
    {FormatKind::DayMonYear, 9, "ddMONyyyy"},
    {FormatKind::DayMonYear, 7, "ddMONyy"},
    {FormatKind::DayMonYear, 5, "ddMON"},
    {FormatKind::MonthDayYear, 10, "mm/dd/yyyy"},
    {FormatKind::MonthDayYear, 8, "mm/dd/yy"},
    {FormatKind::MonthDayYear, 6, "mmddyy"},
    {FormatKind::DayMonthYear, 10, "dd/mm/yyyy"},
    {FormatKind::DayMonthYear, 8, "dd/mm/yy"},
    {FormatKind::DayMonthYear, 6, "ddmmyy"},
    {FormatKind::Year, 4, "yyyy"},
    {FormatKind::Year, 2, "yy"},
    {FormatKind::MonthYear, 7, "MONyyyy"},
    {FormatKind::MonthYear, 5, "MONyy"},
};

struct NamedFormat {
  FormatHandle head;  // first: modules read the identifier by position
  FormatKind kind;
  int32_t width;
};

// The identifier of row `row` of kFormatNames: w.d and $w. are plain, the
// named formats catalogued.
int32_t format_identifier(size_t row, std::string_view name) {
  const uint32_t cls = name.empty() || name == "$" ? kFormatClassPlain : kFormatClassCatalogued;
  return static_cast<int32_t>(((cls << 18) + static_cast<uint32_t>(row) + 1) * 100);
}

bool name_is(const char* name, int32_t length, std::string_view want) {
  if (static_cast<size_t>(length) != want.size()) return false;
  for (size_t i = 0; i < want.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != want[i]) return false;
  }
  return true;
}

// Days 1 January 1 and 31 December 9999 (from 1 January 1970): dates
// outside are too wide for every layout.
constexpr int64_t kFirstDay = days_from_civil(1, 1, 1);
constexpr int64_t kLastDay = days_from_civil(9999, 12, 31);

std::string date_text(std::string_view layout, int64_t days) {
  static constexpr char kMonths[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
  int64_t y, m, d;
  civil_from_days(days, &y, &m, &d);
  char digits[8];
  std::string out;
  for (size_t i = 0; i < layout.size();) {
    const std::string_view rest = layout.substr(i);
    if (rest.starts_with("yyyy")) {
      std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(y));
      out += digits;
      i += 4;
    } else if (rest.starts_with("yy") || rest.starts_with("mm") || rest.starts_with("dd")) {
      const int64_t v = rest[0] == 'y' ? y % 100 : rest[0] == 'm' ? m : d;
      std::snprintf(digits, sizeof digits, "%02d", static_cast<int>(v));
      out += digits;
      i += 2;
    } else if (rest.starts_with("MON")) {
      out.append(kMonths + 3 * (m - 1), 3);
      i += 3;
    } else {
      out += layout[i++];
    }
  }
  return out;
}

// The digits of |value| with `decimals` places, grouped by three with
// commas when `group` is set; `negative` tells whether a minus belongs in
// front (not for a value that rounds to zero).
std::string number_digits(double value, int32_t decimals, bool group, bool* negative) {
  char text[400];
  const int n =
      std::snprintf(text, sizeof text, "%.*f", static_cast<int>(decimals), std::fabs(value));
  std::string digits(text,
                     static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof text) - 1)));
  *negative = value < 0 && digits.find_first_not_of("0.") != std::string::npos;
  if (!group) return digits;
  const size_t whole = std::min(digits.find('.'), digits.size());
  std::string out;
  for (size_t i = 0; i < whole; ++i) {
    if (i > 0 && (whole - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  out.append(digits, whole);
  return out;
}

// The text of a number through a format; false when nothing sensible
// fits any field (the field is then filled with "*").
bool number_text(FormatKind kind, double value, int32_t decimals, std::string* out) {
  const int32_t places = std::clamp(decimals, 0, 30);
  bool negative = false;
  switch (kind) {
    case FormatKind::Fixed: {
      char text[400];
      const int n = std::snprintf(text, sizeof text, "%.*f", static_cast<int>(places), value);
      if (n < 0 || n >= static_cast<int>(sizeof text)) return false;
      out->assign(text, static_cast<size_t>(n));
      return true;
    }
    case FormatKind::Comma:
    case FormatKind::Dollar:
    case FormatKind::Percent: {
      const double v = kind == FormatKind::Percent ? value * 100 : value;
      if (!std::isfinite(v) || std::fabs(v) >= 1e100) return false;
      const std::string digits = number_digits(v, places, kind != FormatKind::Percent, &negative);
      *out = (negative ? "-" : "") + std::string(kind == FormatKind::Dollar ? "$" : "") + digits +
             (kind == FormatKind::Percent ? "%" : "");
      return true;
    }
    case FormatKind::Time:
    case FormatKind::HourMinute: {
      if (std::fabs(value) >= 1e15) return false;
      const auto total = static_cast<int64_t>(std::floor(std::fabs(value)));
      const int64_t h = total / 3600, mi = total / 60 % 60, s = total % 60;
      char text[64];
      const int n =
          kind == FormatKind::Time
              ? std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(h),
                              static_cast<long long>(mi), static_cast<long long>(s))
              : std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(h),
                              static_cast<long long>(mi));
      out->assign(text, static_cast<size_t>(std::max(n, 0)));
      return true;
    }
    default:
      return false;
  }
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
  for (size_t row = 0; row < std::size(host::kFormatNames); ++row) {
    const host::FormatName& f = host::kFormatNames[row];
    if (host::name_is(name, length, f.name)) {
      *out_format = new host::NamedFormat{{host::format_identifier(row, f.name), 0}, f.kind, width};
      return ST_OK;
    }
  }
  return ST_NOT_FOUND;
}

// Writes the value right-aligned in `width` characters (blank padded, not
// terminated); a value too wide for the field (an infinity too) fills it
// with "*". A missing value is written as its missing-value character ("."
// for the ordinary one). Dates and times take no decimals; a text format
// takes no number.
Status host_format_apply_number(void* format, double value, int32_t decimals, char* field,
                                int32_t width) {
  const auto* f = static_cast<const host::NamedFormat*>(format);
  if (f == nullptr || field == nullptr || width <= 0 || f->kind == host::FormatKind::Characters) {
    return ST_ARG_REJECTED;
  }
  if (std::isnan(value)) {
    const char c = missing_value_character(value);
    return host::field_right_align(c != '\0' ? &c : ".", 1, field, width);
  }
  if (f->kind == host::FormatKind::Weekdate) {
    // "Friday, December 18, 2026" of the host's day number (days since
    // 1 January 1960, a Friday, as host_date_today gives it; 3653 days
    // before 1 January 1970).
    static constexpr const char* kDays[] = {"Friday",  "Saturday",  "Sunday",  "Monday",
                                            "Tuesday", "Wednesday", "Thursday"};
    static constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};
    // Outside the years 1 to 9999 the field overflows, as for the other dates.
    const double from_1970 = std::floor(value) - 3653;
    if (!std::isfinite(value) || from_1970 < static_cast<double>(host::kFirstDay) ||
        from_1970 > static_cast<double>(host::kLastDay)) {
      std::memset(field, '*', static_cast<size_t>(width));
      return ST_FIELD_OVERFLOW;
    }
    const auto day = static_cast<int64_t>(std::floor(value));
    int64_t y, m, d;
    host::civil_from_days(day - 3653, &y, &m, &d);
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%s, %s %lld, %lld", kDays[((day % 7) + 7) % 7],
                                kMonths[std::clamp<int64_t>(m, 1, 12) - 1],
                                static_cast<long long>(d), static_cast<long long>(y));
    return host::field_right_align(text, n, field, width);
  }
  if (f->kind == host::FormatKind::Best) {
    // The most significant digits that fit, in at most 64 of the places.
    const int32_t w = std::min(width, 64);
    std::memset(field, ' ', static_cast<size_t>(width - w));
    return host_number_format_fixed(value, 99, field + (width - w), -w);
  }
  std::string text;
  bool fits = std::isfinite(value);
  const host::DateLayout* date = nullptr;
  bool is_date = false;
  for (const host::DateLayout& l : host::kDateLayouts) {
    if (l.kind != f->kind) continue;
    is_date = true;
    if (date == nullptr && width >= l.width) date = &l;
  }
  if (is_date) {
    // A field narrower than every layout, or a date outside the years 1
    // to 9999, overflows.
    const double day = std::floor(value);
    fits = fits && date != nullptr && day >= static_cast<double>(host::kFirstDay) &&
           day <= static_cast<double>(host::kLastDay);
    if (fits) text = host::date_text(date->layout, static_cast<int64_t>(day));
  } else if (fits) {
    fits = host::number_text(f->kind, value, decimals, &text);
  }
  if (!fits) {
    std::memset(field, '*', static_cast<size_t>(width));
    return ST_FIELD_OVERFLOW;
  }
  return host::field_right_align(text.data(), static_cast<int32_t>(text.size()), field, width);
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
