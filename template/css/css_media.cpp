// Media queries: whether a query list applies to the target media, decided
// from the media types; the features of the matching queries are recorded
// as a chain of CssMediaCondition records, the context's media-rule label.
// Feature values take '/' and '.' too, so that ratios and decimals reach
// their conversion whole.
#include <cstring>

#include "common/host.h"
#include "template/css/css_reader.h"

namespace qor::css {
namespace {

constexpr uint32_t kZeroFlags = 0x2006;
constexpr uint32_t kFreeFlags = 4;
// The largest int32_t: the ceiling for large values, and the result for a ratio over zero or an
// unknown orientation.
constexpr int32_t kNoValue = 2147483647;

// The hyphen keeps "max-width" one name. It also serves as the word boundary for media types, so
// "print-x" is not taken for "print".
bool name_char(char c) {
  return css_is_alnum(c) || c == '-';
}
bool value_char(char c) {
  return name_char(c) || c == '/' || c == '.';
}

// The length is compared first, so that "color-index" does not pass for "color".
bool same(const char* text, int32_t length, const char* name) {
  return static_cast<int32_t>(std::strlen(name)) == length && css_starts_with(text, name, length);
}

// The integer at the start of a text; 0 when none.
int32_t integer_of(const char* text, int32_t length, int32_t* consumed) {
  int32_t value = 0;
  *consumed = 0;
  if (length > 0 && host_text_to_int(text, length, 0, consumed, &value) != 0) {
    *consumed = 0;
    // When the conversion fails, whatever the host left in the outputs is discarded, so callers
    // see 0 with nothing consumed.
    value = 0;
  }
  return value;
}

struct UnitScale {
  const char* name;
  int32_t scale;
};
// Units of the size features, searched in this order; none (or "%") is 1.
constexpr UnitScale kMediaUnits[] = {{"pt", 1},  {"px", 1},  {"pc", 12}, {"ex", 6},
                                     {"em", 12}, {"in", 72}, {"cm", 28}, {"mm", 2}};

int32_t saturate(int64_t v) {
  if (v < 0) return 0;
  return v > kNoValue ? kNoValue : static_cast<int32_t>(v);
}

// Turns a feature's text into the number stored in its record. Sizes are scaled by the unit table:
// "2in" gives 144 and "10mm" gives 20.
int32_t feature_value(const char* feature, int32_t feature_length, const char* value,
                      int32_t value_length, bool has_value) {
  int32_t consumed = 0;
  if (same(feature, feature_length, "width") || same(feature, feature_length, "height") ||
      same(feature, feature_length, "device-width") ||
      same(feature, feature_length, "device-height")) {
    // Held in 64 bits so that the product with the scale cannot overflow before saturate limits
    // it.
    const int64_t number = integer_of(value, value_length, &consumed);
    int64_t scale = 1;
    for (const UnitScale& u : kMediaUnits) {
      bool found = false;
      // The unit may stand anywhere after the converted digits, which lets characters the integer
      // conversion left behind be passed over. With several units present, table order decides,
      // not position.
      for (int32_t i = consumed; i + 1 < value_length && !found; ++i) {
        found = css_starts_with(value + i, u.name, 2);
      }
      if (found) {
        scale = u.scale;
        break;
      }
    }
    return saturate(number * scale);
  }
  if (same(feature, feature_length, "aspect-ratio") ||
      same(feature, feature_length, "device-aspect-ratio")) {
    // The value is a stretch of the query with no NUL of its own, so the search is bounded by its
    // length.
    const char* slash = static_cast<const char*>(
        std::memchr(value, '/', static_cast<size_t>(value_length > 0 ? value_length : 0)));
    if (slash == nullptr) return 0;
    const int64_t first = integer_of(value, static_cast<int32_t>(slash - value), &consumed);
    const int64_t second =
        integer_of(slash + 1, static_cast<int32_t>(value + value_length - slash - 1), &consumed);
    if (second == 0) return kNoValue;
    // Ratios are stored in hundredths, cut to an integer: "16/9" gives 1600 / 9, stored as 177.
    const double ratio = static_cast<double>(first) * 100.0 / static_cast<double>(second);
    if (ratio < 0) return 0;
    // Limited before the cast, because converting a double beyond the int32_t range is undefined.
    return ratio >= kNoValue ? kNoValue : static_cast<int32_t>(ratio);
  }
  if (same(feature, feature_length, "resolution")) {
    if (!has_value) return 0;
    int32_t number = integer_of(value, value_length, &consumed);
    if (number < 0) number = 0;
    if (consumed < value_length && css_starts_with(value + consumed, "dpcm")) {
      number = static_cast<int32_t>(number / 2.54);
    }
    return number;
  }
  if (same(feature, feature_length, "orientation")) {
    static constexpr const char* kOrientations[] = {"portrait", "landscape", "reverse-portrait",
                                                    "reverse-landscape"};
    // The stored value is the index in the list, so its order matters: "portrait" is 0 and
    // "reverse-landscape" 3.
    for (int32_t i = 0; i < 4; ++i) {
      if (same(value, value_length, kOrientations[i])) return i;
    }
    return kNoValue;
  }
  // A feature named without a value counts as on: "(color)" gives 4, while "(color: 0)" gives 0.
  // Text that is no number reads as 0 and so counts as off.
  const int32_t number = has_value ? integer_of(value, value_length, &consumed) : 1;
  const bool on = !has_value || number != 0;
  if (same(feature, feature_length, "color") || same(feature, feature_length, "color-index")) {
    return on ? 4 : 0;
  }
  if (same(feature, feature_length, "monochrome")) return on ? 2 : 0;
  if (same(feature, feature_length, "grayscale")) return on ? 3 : 0;
  return 0;
}

// For these features a "min-" or "max-" prefix is stripped but its comparison is dropped:
// "min-color" is recorded as "color" with comparison 0.
bool is_comparison_free(const char* feature, int32_t length) {
  return same(feature, length, "orientation") || same(feature, length, "color") ||
         same(feature, length, "color-index") || same(feature, length, "monochrome") ||
         same(feature, length, "grayscale") || same(feature, length, "grid") ||
         same(feature, length, "scan");
}

// The record block is sized once and never moved, because each record's next pointer leads into
// the same block.
struct MediaReading {
  CssReaderContext* context;
  CssMediaCondition* records = nullptr;
  int32_t capacity = 0;
  int32_t used = 0;
  bool stop = false;  // a condition ended early: the list ends
};

// Reads "(" name [":" value] ")" at p (on the '('); the position after it.
char* read_condition(MediaReading* m, char* p, bool negate) {
  CssReaderContext* c = m->context;
  p = css_skip_blanks(c, p + 1);
  // The text ended inside the condition: stop is set and no record is made, and the caller ends
  // the whole list.
  if (*p == '\0') {
    m->stop = true;
    return p;
  }
  char* name = p;
  while (name_char(*p)) ++p;
  int32_t name_length = static_cast<int32_t>(p - name);
  p = css_skip_blanks(c, p);
  char* value = p;
  int32_t value_length = 0;
  bool has_value = false;
  if (*p == ':') {
    p = css_skip_blanks(c, p + 1);
    if (*p == '\0') {
      m->stop = true;
      return p;
    }
    value = p;
    while (value_char(*p)) ++p;
    value_length = static_cast<int32_t>(p - value);
    has_value = true;
  }
  p = css_skip_blanks(c, p);
  // A missing ')' is tolerated; reading goes on from where the value ended.
  if (*p == ')') ++p;
  p = css_skip_blanks(c, p);
  // Without room, as after a failed allocation, the condition is still read past but leaves no
  // record.
  if (m->used >= m->capacity) return p;
  int32_t comparison = 0;
  // "max-width" becomes "width" with comparison 2, "min-width" the same with 1. The length test
  // makes sure a name remains after the prefix.
  if (name_length > 4 && css_starts_with(name, "max-")) {
    comparison = 2;
    name += 4;
    name_length -= 4;
  } else if (name_length > 4 && css_starts_with(name, "min-")) {
    comparison = 1;
    name += 4;
    name_length -= 4;
  }
  if (is_comparison_free(name, name_length)) comparison = 0;
  CssMediaCondition* r = &m->records[m->used];
  if (m->used > 0) m->records[m->used - 1].next = r;
  ++m->used;
  // Taken as joined by "and" to the next condition until css_media_match learns otherwise: it sets
  // 2 at a comma and 0 on the last record.
  r->link = 1;
  r->negate = negate ? 1 : 0;
  r->comparison = comparison;
  r->feature = host_string_intern(c->name_pool, name, static_cast<uint32_t>(name_length));
  r->value = feature_value(name, name_length, value, value_length, has_value);
  return p;
}

// The target is a comma-separated list, and one entry at the start of the query is enough. The
// character after the entry must not continue a name, so "printer" does not match the target
// "print".
bool medium_matches(const char* query, const char* target, int32_t target_length) {
  int32_t at = 0;
  while (at < target_length) {
    int32_t end = at;
    while (end < target_length && target[end] != ',') ++end;
    const int32_t n = end - at;
    if (n > 0 && css_starts_with(query, target + at, n) && !name_char(query[n])) return true;
    at = end + 1;
  }
  return false;
}

// Walks the list with the same test as medium_matches, so both settle on the same entry; the two
// must be changed together.
int32_t type_length(const char* query, const char* target, int32_t target_length) {
  int32_t at = 0;
  while (at < target_length) {
    int32_t end = at;
    while (end < target_length && target[end] != ',') ++end;
    const int32_t n = end - at;
    if (n > 0 && css_starts_with(query, target + at, n) && !name_char(query[n])) return n;
    at = end + 1;
  }
  return 0;
}

}  // namespace

// Returns 1 when the list applies by its media types, else 0. Features are not evaluated here,
// only recorded for the label. The query is changed in place, so it must be writable.
int32_t css_media_match(CssReaderContext* context, const char* target_media, int32_t target_length,
                        char* query, int32_t query_length) {
  if (query == nullptr || query_length <= 0) {
    context->media_rule_label = nullptr;
    return 0;
  }
  if (target_media == nullptr) {
    target_media = "screen";
    target_length = 6;
  }
  // The query is read up to its end: the character there is cut for it.
  const CssCut cut(query + query_length);
  // The strncmp tests for "not " and "and " below are case sensitive and rely on this.
  host_text_lower(query, query_length);
  MediaReading m{context};
  // Every record starts at a '(' of its own, so this count is an upper limit, even when some
  // queries are skipped.
  for (int32_t i = 0; i < query_length; ++i) {
    if (query[i] == '(') ++m.capacity;
  }
  if (m.capacity > 0) {
    m.records = static_cast<CssMediaCondition*>(context->allocator->allocate(
        context->allocator, sizeof(CssMediaCondition) * static_cast<uint64_t>(m.capacity),
        kZeroFlags, 0));
    if (m.records == nullptr) m.capacity = 0;
  }
  auto free_records = [&] {
    if (m.records != nullptr)
      context->allocator->free(context->allocator, m.records, 0, kFreeFlags);
    m.records = nullptr;
  };
  int32_t result = 0;
  char* p = query;
  while (*p != '\0' && *p != '{' && *p != ';' && !m.stop) {
    p = css_skip_blanks(context, p);
    if (*p == '\0' || *p == '{' || *p == ';') break;
    bool negate = false;
    if (std::strncmp(p, "not ", 4) == 0) {
      negate = true;
      p = css_skip_blanks(context, p + 4);
    }
    bool matched = false;
    if (*p == '(') {
      // A query that starts with a condition names no media type and so matches; a leading "not"
      // goes into its records instead of the outcome.
      matched = true;
      p = read_condition(&m, p, negate);
    } else {
      if (css_starts_with(p, "all") && !name_char(p[3])) {
        matched = !negate;
        if (matched) p += 3;
      } else {
        const bool any = medium_matches(p, target_media, target_length);
        // With "not" the outcome is reversed: "not print" matches the target "screen". The name
        // then equals no target entry, so it is passed over character by character below.
        matched = negate ? !any : any;
        if (matched && any) p += type_length(p, target_media, target_length);
        if (matched && !any) {
          while (name_char(*p)) ++p;
        }
      }
      p = css_skip_blanks(context, p);
      if (!matched) {
        while (*p != '\0' && *p != ',' && *p != '{' && *p != ';') ++p;
        if (*p == ',') ++p;
        continue;
      }
      // A matching type without conditions settles the whole list, so the records of earlier
      // queries are dropped: "(min-width: 5in), screen" on a screen returns 1 with no label.
      if (std::strncmp(p, "and ", 4) != 0) {
        free_records();
        context->media_rule_label = nullptr;
        return 1;
      }
      if (m.capacity == 0) continue;
    }
    bool query_matches = matched;
    while (!m.stop && std::strncmp(p, "and ", 4) == 0) {
      p = css_skip_blanks(context, p + 4);
      if (*p == '(') {
        p = read_condition(&m, p, negate);
      } else {
        query_matches = false;
        break;
      }
    }
    // A query cut off inside a condition still counts by its media type: "screen and (" on a
    // screen returns 1, without a label since nothing was recorded.
    if (m.stop) {
      result |= query_matches ? 1 : 0;
      break;
    }
    p = css_skip_blanks(context, p);
    if (*p == ';' || *p == '{' || *p == ',' || *p == '\0') {
      result |= query_matches ? 1 : 0;
      if (*p == ',') {
        // The comma turns the last record's link into an alternative: "(a), (b)" ends up with
        // links 2 and 0, "(a) and (b)" with 1 and 0.
        if (m.used > 0) m.records[m.used - 1].link = 2;
        ++p;
      }
    }
  }
  if (result == 0 || m.used == 0) {
    free_records();
    context->media_rule_label = nullptr;
    return result;
  }
  // After a trailing comma or a query that recorded nothing, the last link would still be 1 or 2
  // and announce a record that does not exist.
  m.records[m.used - 1].link = 0;
  m.records[m.used - 1].next = nullptr;
  // The context takes over the block here, so free_records must not run after this. The records
  // share one allocation and can only be freed together, through the first.
  context->media_rule_label = m.records;
  return result;
}

}  // namespace qor::css
