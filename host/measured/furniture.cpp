/*
 * Keeps two things for paginated output: numbered title, footnote and note lines, and the names of
 * the style elements that furniture is written with. Host code fills the store through
 * title_store_set, and a destination reads it back through host_title_store_get, first asking with
 * number 0 how far the list goes and then for single lines. One mutex covers both sides of the
 * store. The element lookup searches a constant table after ruling out dropped names. The date
 * line is built separately from the host clock and needs none of this state.
 */
#include "host/measured/furniture.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>

#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

// Each list is sorted by line number and holds a number once. Only title_store_set adds lines, and
// it keeps that order, so the last line of a list has its highest number.
struct TitleStore {
  std::mutex mutex;
  std::map<char, std::vector<TitleStoreLine>> lists;
};
TitleStore& store() {
  static TitleStore s;
  return s;
}

struct ElementRow {
  const char* name;
  char just;
};
// The default measured style's furniture elements and their justification.
constexpr ElementRow kElements[] = {
    {"SystemTitle", 'C'},
    {"SystemTitle2", 'C'},
    {"SystemTitle3", 'C'},
    {"SystemTitle4", 'C'},
    {"SystemTitle5", 'C'},
    {"SystemTitle6", 'C'},
    {"SystemTitle7", 'C'},
    {"SystemTitle8", 'C'},
    {"SystemTitle9", 'C'},
    {"SystemTitle10", 'C'},
    {"SystemFooter", 'C'},
    {"SystemFooter2", 'C'},
    {"SystemFooter3", 'C'},
    {"SystemFooter4", 'C'},
    {"SystemFooter5", 'C'},
    {"SystemFooter6", 'C'},
    {"SystemFooter7", 'C'},
    {"SystemFooter8", 'C'},
    {"SystemFooter9", 'C'},
    {"SystemFooter10", 'C'},
    {"BodyDate", 'R'},
    {"PageNo", 'R'},
    {"ByLine", 'C'},
    {"Parskip", 0},
    {"ContentTitle", 'L'},
    {"Continued", 'R'},
    {"USERTEXT", 'L'},
    {"PrePage", 'L'},
    {"ProcTitle", 'C'},
    {"ProcTitleFixed", 'C'},
    {"SysTitleAndFooterContainer", 0},
    {"TitleAndNoteContainer", 0},
};

std::set<std::string>& dropped() {
  static std::set<std::string> d;
  return d;
}

}  // namespace

void title_store_set(char letter, const TitleStoreLine& line) {
  std::lock_guard lock(store().mutex);
  auto& list = store().lists[letter];
  auto it = std::lower_bound(list.begin(), list.end(), line.number,
                             [](const TitleStoreLine& l, int32_t n) { return l.number < n; });
  if (it != list.end() && it->number == line.number) {
    *it = line;
  } else {
    list.insert(it, line);
  }
}

void title_store_clear() {
  std::lock_guard lock(store().mutex);
  store().lists.clear();
}

void style_element_drop(std::string_view name) {
  dropped().insert(std::string(name));
}
void style_elements_reset() {
  dropped().clear();
}

}  // namespace qor::host

namespace qor::hostimpl {

Status host_title_store_get(char letter, int32_t* number, const char** out_text,
                            int32_t* out_text_length, const uint8_t** out_options,
                            int32_t* out_option_length) {
  if (number == nullptr) return ST_ARG_REJECTED;
  if (out_text != nullptr) *out_text = nullptr;
  if (out_text_length != nullptr) *out_text_length = 0;
  if (out_options != nullptr) *out_options = nullptr;
  if (out_option_length != nullptr) *out_option_length = 0;
  if (letter != 'T' && letter != 'F' && letter != 'N') return ST_ARG_REJECTED;
  std::lock_guard lock(host::store().mutex);
  const auto found = host::store().lists.find(letter);
  // An absent letter reads as an empty list. Both branches are lvalues, so `list` refers to the
  // store itself and is no copy.
  static const std::vector<host::TitleStoreLine> kNone;
  const auto& list = found != host::store().lists.end() ? found->second : kNone;
  if (*number == 0) {
    *number = letter == 'N'  ? static_cast<int32_t>(list.size())
              : list.empty() ? 0
                             : list.back().number;
    return ST_OK;
  }
  const host::TitleStoreLine* line = nullptr;
  if (letter == 'N') {
    if (*number > 0 && static_cast<size_t>(*number) <= list.size())
      line = &list[static_cast<size_t>(*number - 1)];
  } else {
    for (const auto& l : list) {
      if (l.number == *number) line = &l;
    }
  }
  // A gap in the numbers is no error: the caller sees ST_OK with the outputs still null and zero.
  if (line == nullptr) return ST_OK;
  // The pointers lead into the store's own line, so a later set or clear can end their validity.
  if (out_text != nullptr) *out_text = line->text.data();
  if (out_text_length != nullptr) *out_text_length = static_cast<int32_t>(line->text.size());
  if (out_options != nullptr) *out_options = line->options.data();
  if (out_option_length != nullptr) *out_option_length = static_cast<int32_t>(line->options.size());
  return ST_OK;
}

Status host_style_element_lookup(void*, const char* name, int32_t length, int32_t* out_just,
                                 int32_t* out_274) {
  if (out_just != nullptr) *out_just = 0;
  if (out_274 != nullptr) *out_274 = 0;
  if (name == nullptr || length <= 0) return ST_NOT_FOUND;
  const std::string_view wanted(name, static_cast<size_t>(length));
  // A dropped name fails here before the table is searched, until style_elements_reset.
  if (host::dropped().count(std::string(wanted)) != 0) return ST_NOT_FOUND;
  for (const host::ElementRow& e : host::kElements) {
    if (wanted == e.name) {
      if (out_just != nullptr) *out_just = e.just;
      return ST_OK;
    }
  }
  return ST_NOT_FOUND;
}

// "Thursday, December 17, 2026 11:04:31 PM" from the run's clock; a fixed
// text under GENERIC.
Status host_date_line_text(void*, char* buffer, int32_t* length_cell) {
  if (length_cell == nullptr || *length_cell < 0 || (buffer == nullptr && *length_cell > 0)) {
    return ST_ARG_REJECTED;
  }
  std::string text = "Saturday, January 1, 2000 12:00:00 AM";
  if (!host::generic_option_on()) {
    const time_t now = static_cast<time_t>(host_datetime_now());
    std::tm tm{};
    // The clock value is broken down as UTC, so the host's time zone does not shift it.
    gmtime_r(&now, &tm);
    char line[96];
    std::strftime(line, sizeof line, "%A, %B %-d, %Y %I:%M:%S %p", &tm);
    text = line;
  }
  // The cell holds the room on entry and the bytes written on return, with no terminator. The
  // fixed text has 37 characters; a cell of 8 yields "Saturday" and stays 8.
  const int32_t n = std::min<int32_t>(*length_cell, static_cast<int32_t>(text.size()));
  if (n > 0) std::memcpy(buffer, text.data(), static_cast<size_t>(n));
  *length_cell = n;
  return ST_OK;
}

}  // namespace qor::hostimpl
