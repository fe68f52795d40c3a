// Entry 7: a map from the ATLAS control block: one Map chart whose data
// hold a row per map area with its outline (geometry bytes), its
// identification label, its response value or values, an empty-area flag
// and a link. Outlines come ready from the area reader, from the map
// access module through an access string, or are built from coordinates.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/named_store.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/map_geometry.h"
#include "common/named_store.h"
#include "common/support.h"
#include "graph/convert/convert_frame.h"
#include "graph/convert/converter_table.h"

namespace qor::graph {
namespace {

// Message texts of the map converter (group 241).
constexpr int32_t kTextGroup = 241;
constexpr int32_t kTextDescription = 39;
constexpr int32_t kTextLabelBase = 41;  // 41 prism, 42 block, 43 kind 2, 44 other kinds
constexpr int32_t kTextChart = 45;
constexpr int32_t kTextChartData = 46;
constexpr int32_t kTextLegend = 47;
constexpr int32_t kTextDataReference = 48;
constexpr int32_t kTextSpatialName = 49;
constexpr int32_t kTextSpatialLabel = 50;
constexpr int32_t kTextLabelRole = 51;
constexpr int32_t kTextLinkRole = 52;
constexpr int32_t kTextResponseBase = 60;  // + the statistic code

// Roles of the map chart.
constexpr int32_t kRoleSpatial = 10;
constexpr int32_t kRolePrism = 11;
constexpr int32_t kRoleBlock = 12;
constexpr int32_t kRoleUrl = 13;
constexpr int32_t kRoleChoro = 16;
constexpr int32_t kRoleLabel = 18;
constexpr int32_t kRoleEmpty = 22;

constexpr int32_t kChartMap = 5;
// This exact view point gives no computed angles. Its components also replace a view point of
// (0.5, 0.5, 0), for which no direction could be computed.
constexpr double kViewDefault[3] = {0.5, -2, 3};
// Marks an angle that was not computed. The formulas in view_angles stay between -90 and 270, so a
// real angle cannot be mistaken for it.
constexpr double kNoAngle = 720;

// The text is not zero-terminated, so length must go with buffer wherever it is passed on. A view
// points into this object and must not outlive it.
struct Text {
  char buffer[199];
  int32_t length = 0;
  std::string_view view() const { return {buffer, static_cast<size_t>(length)}; }
};

Text message_text(int32_t number, std::string_view insert = {}, bool with_insert = false) {
  Text t;
  TextInsert in{insert.data(), static_cast<uint32_t>(insert.size()), 0};
  t.length =
      host_message_text(t.buffer, sizeof t.buffer, kTextGroup, number, with_insert ? 1 : 0, &in);
  // A negative result of the message call becomes an empty text, and a length beyond the buffer is
  // cut to its size, so view() stays within the buffer.
  t.length = std::clamp<int32_t>(t.length, 0, static_cast<int32_t>(sizeof t.buffer));
  return t;
}

HostString* message_string(int32_t number, std::string_view insert = {}, bool with = false) {
  const Text t = message_text(number, insert, with);
  return host_string_new(nullptr, t.buffer, static_cast<uint32_t>(t.length));
}

// Length of a 16-character field up to its first zero byte, without trailing blanks.
int32_t field_text_length(const char* field, int32_t width) {
  const void* zero = std::memchr(field, 0, static_cast<size_t>(width));
  const int32_t n =
      zero != nullptr ? static_cast<int32_t>(static_cast<const char*>(zero) - field) : width;
  // Blanks before the zero byte are trimmed as well: "AB", two blanks and then a zero gives 2.
  // Bytes after the zero are ignored, whatever they hold.
  return trimmed_length(field, n);
}

bool is_same(const char* field) {
  // Eight bytes are compared, so SAME must be followed by four blanks. A longer word that merely
  // begins with SAME does not match.
  return std::memcmp(field, "SAME    ", 8) == 0;
}

// The view angles of a view point: 1492, 1493 and 1494.
void view_angles(double x, double y, double z, double out[3]) {
  if (x == kViewDefault[0] && y == kViewDefault[1] && z == kViewDefault[2]) {
    out[0] = out[1] = out[2] = kNoAngle;
    return;
  }
  // The height's sign is dropped first, so a view from below gives the same angles as one from
  // above.
  z = std::fabs(z);
  // A view point at the centre with no height has no direction, so the default's components are
  // used and, unlike for the default itself, angles are computed. Here dy is -2.5 and z is 3,
  // which gives a tilt of about -39.8 and a turn of 0.
  if (x == 0.5 && y == 0.5 && z == 0) {
    x = kViewDefault[0];
    y = kViewDefault[1];
    z = kViewDefault[2];
  }
  const double deg = 180 / M_PI;
  const double dx = x - 0.5, dy = y - 0.5;
  const double r = std::sqrt(dx * dx + dy * dy);
  const double d = std::sqrt(r * r + z * z);
  double around = kNoAngle;
  if (r != 0) {
    const double u = dx / r, v = -dy / r;
    // The quotient is undefined when dy is 0, so the arc sine handles that case and yields 90 or
    // -90. The arc tangent covers only half a circle, so the next line adds 180 when dy is
    // positive: (0.5, 3) has dx 0 and dy 2.5 and gives 180.
    around = v != 0 ? -deg * std::atan(u / v) : -deg * asin_checked(u);
    if (dy > 0) around += 180;
  }
  double tilt = kNoAngle;
  // Directly above the centre r is 0, so the turn stays at kNoAngle while the tilt is computed as
  // 0.
  if (d != 0) tilt = z != 0 ? -deg * std::atan((r / d) / (z / d)) : -deg * asin_checked(r / d);
  out[0] = tilt;
  out[1] = 0;
  out[2] = around;
}

void set_role_pair(void* role) {
  if (role == nullptr) return;
  ArgRecord r[2] = {arg_int(GA_ROLE_STATISTIC, 2), arg_int(GA_ROLE_SORT, 2)};
  object_set_attributes(role, 2, r);
}

// A list for the role's levels, set as its 2001 with the count as 2000.
void* level_list(void* creator, void* role, const MapLevels& l) {
  // The list is attached to the role while still empty and is filled by level_fill afterwards. If
  // it cannot be made, neither the list nor the count is set.
  void* list = value_list(creator, nullptr, 0, true);
  if (list == nullptr) return nullptr;
  set_object(role, GA_ROLE_MIDPOINTS, list);
  set_int(role, GA_ROLE_MIDPOINT_COUNT, l.count);
  return list;
}

// Puts the levels into the list: doubles, or the texts of their cells.
void level_fill(void* list, const MapLevels& l, bool numbers) {
  // A null list ends the loop at once, so callers can pass the result of level_list unchecked. A
  // missing array of numbers or texts leaves the list empty, though the count was already set from
  // the levels.
  for (int32_t i = 0; list != nullptr && i < l.count; ++i) {
    ArgRecord v;
    if (numbers) {
      if (l.numbers == nullptr) break;
      v = arg_double(ARG_ITEM, l.numbers[i]);
    } else {
      if (l.texts == nullptr) break;
      const CharValueDescriptor& d = l.texts[i];
      v = arg_string(ARG_ITEM,
                     host_string_new(nullptr, d.text,
                                     static_cast<uint32_t>(std::clamp<int64_t>(d.length, 0, 256))));
    }
    invoke_method(list, nullptr, MID_PUT, 1, &v);
  }
}

}  // namespace

void map_role_levels(void* role, void* chart, const MapStatement& s, const MapControl& c,
                     const MapResponse& response, MapLevels* levels, bool flag) {
  if (role == nullptr || levels == nullptr) return;
  MapLevels& l = *levels;
  // The levels are held by reference, so the forced bit stays in the caller's levels after this
  // call. The listed test below reads the flags and must therefore follow this line.
  if ((l.force & 0x02) != 0) l.flags |= 0x02;
  // Settings of 2 and above are written one higher, so 2 goes out as 3; 1 and below write nothing.
  if (s.levels_setting > 1) set_int(role, GA_ROLE_LEVELS_1551, s.levels_setting + 1);
  if ((l.options & 0x20) != 0) set_int(role, GA_ROLE_MISSING, 1);
  const bool numeric = response.type == 1;
  const bool listed = (l.flags & 0x02) != 0;
  // The cases run in a fixed order: explicit values, then listed levels, then one category per
  // value, and last a number of levels for a numeric response. Each of the first three returns, so
  // a later case can rely on the earlier ones not applying.
  if (l.explicit_values != nullptr) {
    set_int(role, GA_ROLE_MIDPOINT_KIND, numeric ? 2 : 1);
    level_fill(level_list(c.owner, role, l), l, numeric);
    return;
  }
  if (l.count != 0 && listed) {
    // A numeric response without an array of numbers is listed through the texts of its levels,
    // and the midpoint kind must then say text, or it would not match what level_fill puts into
    // the list.
    const bool numbers = numeric && l.numbers != nullptr;
    set_int(role, GA_ROLE_MIDPOINT_KIND, numbers ? 2 : 1);
    void* list = level_list(c.owner, role, l);
    if ((l.options & 0x40) != 0 && (l.flags & 0x01) == 0 && flag)
      set_int(chart, GA_MAP_LEVELS_3222, 1);
    level_fill(list, l, numbers);
    return;
  }
  // A text response cannot be divided into ranges, so it is always treated as categories here,
  // even without the option bit.
  if ((l.options & 0x40) != 0 || !numeric) {
    set_int(role, GA_ROLE_CATEGORIZATION, 1);
    if ((l.flags & 0x01) == 0 && flag) set_int(chart, GA_MAP_LEVELS_3222, 1);
    return;
  }
  // With this map flag the level count is written one lower: 5 levels go out as 4.
  const int32_t fewer = (c.map_flags & 0x04) != 0 ? 1 : 0;
  if (s.levels_setting == 4) {
    set_int(role, GA_ROLE_LEVELS_2685, 1);
  } else if (s.levels_setting == 2 || !listed) {
    set_int(role, GA_RADAR_CALENDAR_LEVELS, l.count - fewer);
  } else {
    // Reached only when the levels are flagged as listed but their count is 0, since a listed
    // count above was handled earlier. The role gets an empty list and a count of 0.
    level_list(c.owner, role, l);
  }
}

namespace {

// One conversion's state.
struct Atlas {
  MapControl* c = nullptr;
  MapStatement* s = nullptr;
  ConvertFrame f;
  void* chart = nullptr;
  void* chart_data = nullptr;
  void* pattern = nullptr;
  const MapResponse* response = nullptr;
  const MapResponse* second = nullptr;
  int32_t mode = 0;  // 0 access, 1 ready, 2 coordinates
  int32_t geometry_size = 0;
  int32_t response_size = 0, second_size = 0;
  // Buffers of the conversion.
  uint8_t* row = nullptr;
  int64_t row_size = 0;
  uint8_t* geometry = nullptr;
  int64_t geometry_capacity = 0;
  char* access = nullptr;
  int32_t access_capacity = 0;
  char* label = nullptr;
  int32_t label_width = 0;
  char* link = nullptr;
  int64_t link_size = 0;
  PatternDefinition* patterns = nullptr;
  int64_t patterns_size = 0;
  // Kept here rather than in map_patterns because the root is given raw pointers to their
  // elements. They must not grow after that, as growth could move the elements.
  std::vector<PatternDefinition> kind4_a, kind4_b;
  // Cells bound to the columns.
  GeometryCell geometry_cell{};
  CharValueDescriptor label_cell{};
  CharValueDescriptor link_cell{};
  int32_t empty_flag = 0, second_empty_flag = 0;
  // Access mode.
  char data_set[258] = {};
  int32_t data_set_length = 0;
  std::vector<MapAccessVariable> access_vars;
  WkbAllocBlock block{};
  StoreHandle* handle = nullptr;
  bool href = false;
};

// A numeric response takes 8 bytes in the row buffer, a text its declared length; a negative
// length counts as 0.
int32_t value_size(const MapResponse& r) {
  return r.type == 1 ? 8 : std::max(r.length, 0);
}

// The catalogue name and label of a response variable.
void response_names(const MapControl& c, const MapResponse& r, std::string_view* name,
                    std::string_view* label) {
  const VariableDescriptor* v = nullptr;
  *name = {};
  *label = {};
  // Both views point into the descriptor held by the catalogue and are not copies. They stay empty
  // when the variable is not found, and a missing label leaves only the label empty.
  if (host_catalog_member_get(c.data_set, r.variable, &v) < 0 || v == nullptr) return;
  *name = std::string_view(v->name, static_cast<size_t>(std::max<int16_t>(v->name_length, 0)));
  if (v->label != nullptr && v->label_length > 0)
    *label = std::string_view(v->label, static_cast<size_t>(v->label_length));
}

// Step 6: the patterns the host holds for the map.
void map_patterns(Atlas* a) {
  const MapControl& c = *a->c;
  const MapStatement& s = *a->s;
  int32_t n = 0;
  // Counts the levels of the first response, plus those of the second when it is switched on. With
  // no levels or no root there is nothing to attach and no buffer is allocated.
  if (c.statement->levels != nullptr) n += c.statement->levels[c.levels_index].count;
  if (s.second_switch != 0) n += s.second_levels.count;
  if (n < 1 || a->f.root == nullptr) return;
  // Three definitions are reserved for each level, so 5 levels ask the host for 15.
  a->patterns_size = static_cast<int64_t>(n) * 3 * static_cast<int64_t>(sizeof(PatternDefinition));
  a->patterns = static_cast<PatternDefinition*>(
      pool_alloc(g_host->allocator, static_cast<uint64_t>(a->patterns_size), 0x2002));
  if (a->patterns == nullptr) return;
  host_graph_map_query(3 * n, a->patterns, 'M', a->patterns);
  // Other kinds pass the host's list on as it came. Kind 4 must first split it, because map areas
  // and blocks take their patterns from different lists.
  if (s.kind != 4) {
    ArgRecord r[2] = {arg_int(GA_PATTERN_COUNT, n), arg_handle(GA_PATTERN_LIST, a->patterns)};
    invoke_method(a->f.root, nullptr, MID_ADD_PATTERN, 2, r);
    return;
  }
  // A pattern belongs to the map areas when the low bit of its kind is set and its value starts
  // with M.
  auto map_area = [](const PatternDefinition& p) { return (p.kind & 1) != 0 && p.value[0] == 'M'; };
  for (int32_t i = 0; i < 3 * n; ++i) {
    const PatternDefinition& p = a->patterns[i];
    // Map-area patterns are all kept, while the other list stops at n, one for each level. Records
    // with kind 0 are dropped from both.
    if (map_area(p)) {
      a->kind4_b.push_back(p);
    } else if (p.kind != 0 && static_cast<int32_t>(a->kind4_a.size()) < n) {
      a->kind4_a.push_back(p);
    }
  }
  // Zero records end the arrays the root reads.
  const auto count_a = static_cast<int32_t>(a->kind4_a.size());
  const auto count_b = static_cast<int32_t>(a->kind4_b.size());
  a->kind4_a.push_back(PatternDefinition{});
  a->kind4_b.push_back(PatternDefinition{});
  // With a second response the map-area patterns go first, limited to 2n, and the others follow in
  // a separate call marked by the extra argument.
  if (s.second_switch != 0) {
    ArgRecord b[2] = {arg_int(GA_PATTERN_COUNT, std::min(2 * n, count_b)),
                      arg_handle(GA_PATTERN_LIST, a->kind4_b.data())};
    invoke_method(a->f.root, nullptr, MID_ADD_PATTERN, 2, b);
    ArgRecord r[3] = {arg_int(GA_PATTERN_COUNT, n), arg_handle(GA_PATTERN_LIST, a->kind4_a.data()),
                      arg_int(GA_SECOND_LIST_ARG, 1)};
    invoke_method(a->f.root, nullptr, MID_ADD_PATTERN, 3, r);
    return;
  }
  // Without a second response the map areas share one look, so only the first map-area pattern is
  // used. It becomes a Pattern object that the chart later refers to and that release_all
  // destroys.
  if (count_b > 0) {
    const PatternDefinition& p = a->kind4_b[0];
    ArgRecord r[4] = {arg_text(ARG_FAMILY, "template"), arg_text(ARG_CLASS, "Pattern"),
                      arg_empty(ARG_OUT_OBJECT, AT_OBJECT),
                      arg_handle(ARG_MEMORY_CONTEXT, g_host->allocator)};
    if (invoke_method(c.owner, nullptr, MID_NEW_OBJECT, 4, r) >= 0) a->pattern = r[2].as_ptr();
    if (a->pattern != nullptr) {
      if (p.kind == 4) {
        set_text(a->pattern, GA_PATTERN_IMAGE, p.image, std::max(p.image_length, 0));
      } else {
        // Kind 3 carries both a colour and a value and sets both attributes; kind 1 sets the value
        // alone.
        if (p.kind > 1)
          set_text(a->pattern, GA_PATTERN_COLOUR, p.colour, trimmed_length(p.colour, 16));
        if (p.kind == 1 || p.kind == 3)
          set_text(a->pattern, GA_PATTERN_VALUE, p.value, trimmed_length(p.value, 8));
      }
    }
  }
  ArgRecord r[2] = {arg_int(GA_PATTERN_COUNT, std::min(count_a, n)),
                    arg_handle(GA_PATTERN_LIST, a->kind4_a.data())};
  invoke_method(a->f.root, nullptr, MID_ADD_PATTERN, 2, r);
}

// Steps 8 to 12: chart attributes from the statement's texts and view point.
void chart_texts(Atlas* a) {
  const MapStatement& s = *a->s;
  void* chart = a->chart;
  if (chart == nullptr) return;
  if (s.kind == 4) {
    const uint8_t b = s.map_flags;
    // The bits are tested from 0x40 downwards and the first one set decides: 0x30 has two bits set
    // and gives shape 4. With none of them set the shape is 1.
    const int32_t shape = (b & 0x40) != 0   ? 2
                          : (b & 0x20) != 0 ? 4
                          : (b & 0x10) != 0 ? 3
                          : (b & 0x08) != 0 ? 5
                                            : 1;
    set_int(chart, GA_BAR_SHAPE, shape);
  }
  if (s.chart_count_setting > 1) set_int(chart, GA_OUTLINE_WIDTH, s.chart_count_setting);
  const char* third = s.texts[2];
  if (s.kind != 4 && is_same(third)) {
    set_int(chart, GA_OUTLINE_NONE, 1);
  } else if (trimmed_length(third, 16) > 0) {
    const int32_t n = trimmed_length(third, 16);
    ArgRecord r[2] = {arg_text(GA_SYMBOL_COLOUR3, third, static_cast<uint32_t>(n)),
                      arg_text(GA_MAP_TEXT_2949, third, static_cast<uint32_t>(n))};
    object_set_attributes(chart, 2, r);
  }
  const char* second = s.texts[1];
  // Set after the third text, which may have written the same attribute, so a second text of its
  // own takes precedence for GA_MAP_TEXT_2949. Blank or SAME leaves the third text's setting in
  // place.
  if (trimmed_length(second, 16) > 0 && !is_same(second))
    set_text(chart, GA_MAP_TEXT_2949, second, trimmed_length(second, 16));
  const char* fourth = s.texts[3];
  if (fourth[0] != '\0' && fourth[0] != ' ')
    set_text(chart, GA_MAP_TEXT_4659, fourth, trimmed_length(fourth, 16));
  if (s.kind == 4) {
    const char* first = s.texts[0];
    // This field may end in a zero byte, so its length comes from field_text_length rather than
    // from trimming blanks alone.
    const int32_t n = field_text_length(first, 16);
    if (n > 0 && !is_same(first)) set_text(chart, GA_MAP_TEXT_2956, first, n);
    // A width of 2.0 writes nothing and leaves the attribute unset; any other width is converted
    // by the host before it is set.
    if (s.block_width != 2.0)
      set_double(chart, GA_BAR_WIDTH, host_unit_convert(a->f.entry, 0, 1, s.block_width));
  }
}

void view_attributes(Atlas* a) {
  const MapStatement& s = *a->s;
  // Kind 2 gets no view angles at all, not even the kNoAngle values.
  if (s.kind == 2 || a->f.root == nullptr) return;
  double v[3];
  view_angles(s.view_x, s.view_y, s.view_z, v);
  set_double(a->f.root, GA_ROTATE_X, v[0]);
  set_double(a->f.root, GA_ROTATE_Y, v[1]);
  set_double(a->f.root, GA_MAP_VIEW_1494, v[2]);
}

// The label's description: the identification variables' labels (or
// names) joined with "/"; in ready mode the names of the first area's
// access-string pairs.
bool id_description(Atlas* a, std::string* out) {
  const MapControl& c = *a->c;
  if (a->mode == 1) {
    // When bit 2 of a row's link is set, the link itself holds the next row's address, with its
    // low two bits used as flags and masked off. Otherwise the reader supplies the next row. The
    // main loop walks the rows in the same way.
    for (MapAreaRow* row = c.reader->first(c.reader->context); row != nullptr;
         row = (row->link & 2) != 0 ? reinterpret_cast<MapAreaRow*>(row->link & ~uintptr_t{3})
                                    : c.reader->next(row, c.reader)) {
      const char* text = reinterpret_cast<const char*>(row->values);
      const int32_t n = c.id_lengths != nullptr ? c.id_lengths[0] : 0;
      const int32_t amp = byte_index(text, n, '&');
      const int32_t amp2 = amp < 0 ? -1 : byte_index(text + amp + 1, n - amp - 1, '&');
      // The pairs start after the second ampersand. In "d&x&STATE=37&COUNTY=5" the ampersands are
      // at 1 and 3, so reading starts at 4 and gives "STATE/COUNTY". A row without two ampersands
      // is skipped and the next one tried; if no row has them, the description stays empty.
      if (amp2 < 0) continue;
      int32_t at = amp + 1 + amp2 + 1;
      while (at < n) {
        int32_t end = byte_index(text + at, n - at, '&');
        end = end < 0 ? n : at + end;
        const int32_t eq = byte_index(text + at, end - at, '=');
        // A piece with no equals sign, or with nothing before it, adds no name and no slash.
        if (eq > 0) {
          if (!out->empty()) out->push_back('/');
          out->append(text + at, static_cast<size_t>(eq));
        }
        at = end + 1;
      }
      return true;
    }
    return true;
  }
  for (int32_t i = 0; i < c.id_count; ++i) {
    const MapIdVariable& v = c.ids[i];
    if (i > 0) out->push_back('/');
    if (v.label != nullptr && v.label_length > 0) {
      out->append(v.label, static_cast<size_t>(v.label_length));
    } else if (v.name != nullptr && v.name_length > 0) {
      out->append(v.name, static_cast<size_t>(v.name_length));
    }
  }
  return true;
}

// The width an identification value may need in the label: its format's width when it has a
// format, 8 for a plain number, otherwise the declared length. The label buffer is sized from the
// sum of these widths.
int32_t id_width(const MapControl& c, int32_t i) {
  const MapIdVariable& v = c.ids[i];
  if (v.format_id != 0) return std::max<int32_t>(v.format_width, 0);
  if (v.type == 1) return 8;
  return c.id_lengths != nullptr ? std::max(c.id_lengths[i], 0) : 0;
}

// Appends `text` to the label while room remains.
void label_put(Atlas* a, const char* text, int32_t n) {
  const int32_t at = static_cast<int32_t>(a->label_cell.length);
  // Text that does not fit is cut without an error: with a width of 10 and 8 characters already in
  // place, a text of 5 adds only 2. The cell's length can therefore never pass the buffer.
  const int32_t k = std::clamp(n, 0, a->label_width - at);
  if (k > 0) std::memcpy(a->label + at, text, static_cast<size_t>(k));
  a->label_cell.length = at + k;
}

void label_values(Atlas* a, const MapAreaRow& row) {
  const MapControl& c = *a->c;
  // The cell is bound to its column once and reused for each row, so the length and the buffer
  // must both be reset or the previous area's label would show through.
  a->label_cell.length = 0;
  std::memset(a->label, ' ', static_cast<size_t>(a->label_width));
  char field[512];
  if (a->mode == 1) {
    const char* text = reinterpret_cast<const char*>(row.values);
    const int32_t n = c.id_lengths != nullptr ? c.id_lengths[0] : 0;
    const int32_t amp = byte_index(text, n, '&');
    const int32_t amp2 = amp < 0 ? -1 : byte_index(text + amp + 1, n - amp - 1, '&');
    // A row without two ampersands keeps a blank label of length 0.
    if (amp2 < 0) return;
    int32_t at = amp + 1 + amp2 + 1;
    bool first = true;
    while (at < n && a->label_cell.length < a->label_width) {
      int32_t end = byte_index(text + at, n - at, '&');
      end = end < 0 ? n : at + end;
      const int32_t eq = byte_index(text + at, end - at, '=');
      if (eq >= 0) {
        // Trailing blanks are trimmed and the text is limited to the size of field before
        // decoding, since field is where the decoded value is written.
        int32_t vl = trimmed_length(text + at + eq + 1, end - at - eq - 1);
        vl = std::min<int32_t>(vl, sizeof field);
        int32_t dl = 0;
        url_decode(text + at + eq + 1, vl, field, &dl);
        // The slash depends on the flag and not on the label's length, so an empty first value
        // still leaves its place: values "" and "5" give "/5".
        if (!first) label_put(a, "/", 1);
        first = false;
        label_put(a, field, dl);
      }
      at = end + 1;
    }
    return;
  }
  // The identification values lie packed one after another: 8 bytes for a number, the declared
  // length for a text. The pointer must advance by the full stored size, not by the trimmed
  // length, or the next variable would be read from the wrong place.
  const uint8_t* value = row.values;
  for (int32_t i = 0; i < c.id_count; ++i) {
    const MapIdVariable& v = c.ids[i];
    const int32_t declared = c.id_lengths != nullptr ? std::max(c.id_lengths[i], 0) : 0;
    if (i > 0 && a->label_cell.length < a->label_width) label_put(a, "/", 1);
    if (a->label_cell.length >= a->label_width) {
      value += v.type == 1 ? 8 : declared;
      continue;
    }
    const int32_t room = a->label_width - static_cast<int32_t>(a->label_cell.length);
    int32_t n = 0;
    // The variable's format, when it has one the host knows; any other
    // leaves the value as it is.
    void* format = nullptr;
    const int32_t w = std::clamp<int32_t>(v.format_width, 1, 64);
    if (v.format_id != 0) {
      char name[32];
      std::memset(name, ' ', sizeof name);
      host_symbol_name(current_task_handle(), v.format_id, name);
      // An unknown format is not an error. The pointer is set back to null, and the tests below
      // then take the unformatted path.
      if (host_format_find(name, trimmed_length(name, 32), w, &format) < 0) format = nullptr;
    }
    bool done = false;
    if (v.type == 1) {
      double number;
      // Copied byte by byte because a number after a text of odd length need not be aligned for a
      // double.
      std::memcpy(&number, value, 8);
      value += 8;
      if (format != nullptr && host_format_apply_number(format, number, 0, field, w) >= 0) {
        int32_t length = 0, offset = 0;
        align_in_field(field, w, 'l', &length, &offset);
        n = trimmed_length(field, w);
        done = true;
      }
      if (!done) {
        // The size passed is one more than the room left, which leaves space for the closing zero.
        // The result is then clamped to the room, so a number that does not fit is cut.
        n = host_format_text(field, std::min<int32_t>(room + 1, sizeof field), "%-8g", number);
        n = std::clamp<int32_t>(n, 0, std::min<int32_t>(room, sizeof field));
      }
    } else {
      const char* text = reinterpret_cast<const char*>(value);
      value += declared;
      int32_t length = declared;
      // A stored text may end at a zero byte before its declared length; only the part before it
      // is trimmed and decoded.
      if (const void* zero = std::memchr(text, 0, static_cast<size_t>(length)))
        length = static_cast<int32_t>(static_cast<const char*>(zero) - text);
      length = std::min<int32_t>(trimmed_length(text, length), sizeof field);
      url_decode(text, length, field, &n);
      char decoded[sizeof field];
      // The format writes its result into field, so the decoded text is copied out first to keep
      // input and output apart. If the format fails, n still holds the decoded length.
      std::memcpy(decoded, field, static_cast<size_t>(n));
      if (format != nullptr && host_format_apply_text(format, decoded, n, field, w) >= 0) {
        n = trimmed_length(field, w);
      }
    }
    if (format != nullptr) host_handle_release(format);
    label_put(a, field, n);
  }
}

// The row's outline into the geometry cell; false: the area is skipped.
bool area_geometry(Atlas* a, const MapAreaRow& row, StoreValue** out_value) {
  *out_value = nullptr;
  if (a->mode == 1) {
    // In ready mode the cell borrows the row's own outline without copying it. A missing outline
    // gives length 0, and the area is still kept.
    a->geometry_cell.bytes = row.geometry;
    a->geometry_cell.length = row.geometry != nullptr ? row.geometry_length : 0;
    return true;
  }
  if (a->mode == 0) {
    if (a->handle == nullptr) return false;
    const int32_t n = map_access_string(a->data_set, a->data_set_length, a->access_vars.data(),
                                        static_cast<int32_t>(a->access_vars.size()), row.values,
                                        a->access, a->access_capacity);
    StoreValue* value = nullptr;
    const Status s = access_method_open(a->handle, a->access, n, &value);
    // An outline that the access module cannot supply drops this area only; the remaining rows go
    // on.
    if (s < 0) return false;
    // The outline is read from the start of the row buffer, which map_access_open was given as its
    // target; only the length comes from the returned value. The caller releases that value after
    // the row has been handed over.
    a->geometry_cell.bytes = a->row;
    a->geometry_cell.length = value != nullptr ? value->length : 0;
    *out_value = value;
    return true;
  }
  // One pass while the buffer is big enough; an area that needs more has
  // it enlarged to exactly its size and is written again.
  int64_t size = 0;
  int64_t written =
      map_geometry_write_within(row.pairs, row.pair_count, row.starts, row.start_count, a->geometry,
                                a->geometry_capacity, &size);
  // A negative result means the buffer was too small, and size then holds the space needed. The
  // first area always takes this path when it needs any bytes, as the buffer starts out null with
  // capacity 0.
  if (written < 0) {
    void* grown = host_memory_resize(g_host->allocator, a->geometry,
                                     static_cast<uint64_t>(a->geometry_capacity),
                                     static_cast<uint64_t>(size), 2);
    if (grown == nullptr) return false;
    a->geometry = static_cast<uint8_t*>(grown);
    a->geometry_capacity = size;
    written =
        map_geometry_write(row.pairs, row.pair_count, row.starts, row.start_count, a->geometry);
  }
  a->geometry_cell.bytes = a->geometry;
  a->geometry_cell.length = static_cast<int32_t>(written);
  return true;
}

void area_link(Atlas* a, const MapAreaRow& row) {
  // Both are still zero when no link column was defined, so there is nothing to fill.
  if (a->link_cell.width == 0 && a->link_cell.text == nullptr) return;
  // An empty area gets no link, even when its row holds a link text.
  if (row.empty != 0) {
    a->link_cell.length = 0;
    return;
  }
  if (a->href) {
    // The length is held between 0 and the declared width because the link buffer was sized from a
    // width and not from the row's text.
    const int64_t n = std::clamp<int64_t>(row.link_text.length, 0, row.link_text.width);
    a->link_cell.length =
        link_href_write(a->link, a->link_size, row.link_text.text, row.link_text.text ? n : 0);
    a->link_cell.text = a->link;
    return;
  }
  // Without the href option the cell points straight at the row's text, so the row must stay valid
  // until it has been handed over.
  a->link_cell.length = row.link_text.length;
  a->link_cell.text = row.link_text.text;
}

void release_all(Atlas* a) {
  HostAllocator* pool = g_host->allocator;
  // The store is closed first, since it was opened on the row buffer that is freed next.
  if (a->handle != nullptr) named_store_close(a->handle);
  a->handle = nullptr;
  if (a->row != nullptr) pool_free(pool, a->row, static_cast<uint64_t>(a->row_size), 0);
  if (a->geometry != nullptr)
    pool_free(pool, a->geometry, static_cast<uint64_t>(a->geometry_capacity), 0);
  if (a->access != nullptr)
    pool_free(pool, a->access, static_cast<uint64_t>(a->access_capacity), 0);
  if (a->label != nullptr) pool_free(pool, a->label, static_cast<uint64_t>(a->label_width + 1), 0);
  if (a->link != nullptr) pool_free(pool, a->link, static_cast<uint64_t>(a->link_size), 0);
  if (a->patterns != nullptr)
    pool_free(pool, a->patterns, static_cast<uint64_t>(a->patterns_size), 0);
  // The chart only refers to its pattern object (a stored chart has its own
  // copy): the converter that made it destroys it.
  if (a->pattern != nullptr) destroy_object(a->pattern);
  a->pattern = nullptr;
  a->row = nullptr;
  a->geometry = nullptr;
  a->access = nullptr;
  a->label = nullptr;
  a->link = nullptr;
  a->patterns = nullptr;
  // The control block's legend list is emptied too, so the caller no longer sees legends that were
  // attached to the root or destroyed by abandon.
  a->c->legends = nullptr;
  a->c->legend_count = 0;
}

// A conversion that cannot go on: nothing is handed over; the template
// root and the data object are destroyed rather than left behind.
void abandon(Atlas* a) {
  // Meant for failures before frame_hand_over. After the hand-over the root and the data object
  // are no longer this converter's to destroy, and the failure path there calls release_all alone.
  if (a->f.root != nullptr) destroy_object(a->f.root);
  if (a->f.data != nullptr) destroy_object(a->f.data);
  a->f.root = nullptr;
  a->f.data = nullptr;
  if (a->f.names != nullptr) host_unique_names_free(a->f.names);
  a->f.names = nullptr;
  // The legends must be destroyed before release_all, which clears the list they are found
  // through.
  for (int32_t i = 0; a->c->legends != nullptr && i < a->c->legend_count; ++i)
    if (a->c->legends[i] != nullptr) destroy_object(a->c->legends[i]);
  release_all(a);
}

void* add_chart_role(Atlas* a, int32_t role, HostString* name, HostString* column) {
  return add_role(a->chart_data, name, role, column);
}

// A response column at its row-buffer offset, with its format.
void response_column(Atlas* a, const MapResponse& r, HostString* column, HostString* label,
                     int32_t offset) {
  std::vector<ArgRecord> args = {
      arg_int(ARG_COLUMN_TYPE, r.type == 1 ? kColumnNumeric : kColumnText),
      arg_string(ARG_DESCRIPTION, label), arg_string(ARG_NAME, column)};
  // Only text columns need a display width. Every response column is then located by its offset in
  // the row buffer, unlike the label and geometry columns, which are bound to cells.
  if (r.type != 1) args.push_back(arg_int(ARG_DISPLAY_WIDTH, r.length));
  args.push_back(arg_int(ARG_BUFFER_OFFSET, offset));
  invoke_method(a->f.data, nullptr, MID_DATA_COLUMN, static_cast<int32_t>(args.size()),
                args.data());
  if (r.has_format != 0) {
    // A format width of 0 passes -1 for the decimals instead of the stored number.
    column_format(a->f.data, column, r.format_id, std::max(r.format_width, 0),
                  r.format_width == 0 ? -1 : r.format_decimals);
  }
}

// The response role: names from the statistic's message, the variable's name and label.
void* response_role(Atlas* a, const MapResponse& r, int32_t role_kind, int32_t offset) {
  std::string_view name, label;
  response_names(*a->c, r, &name, &label);
  const Text role_text = message_text(kTextResponseBase + r.statistic, name, true);
  // A variable without a label uses its name here, so the column description is built from the
  // same message in either case.
  const Text label_text =
      message_text(kTextResponseBase + r.statistic, label.empty() ? name : label, true);
  // A unique name is requested twice from the same text because the column and the role are
  // separate arguments to add_chart_role, and the column's name is used again to define the
  // column.
  HostString* column = frame_unique(&a->f, role_text.buffer, role_text.length);
  HostString* role_name = frame_unique(&a->f, role_text.buffer, role_text.length);
  void* role = add_chart_role(a, role_kind, role_name, column);
  set_role_pair(role);
  response_column(
      a, r, column,
      host_string_new(nullptr, label_text.buffer, static_cast<uint32_t>(label_text.length)),
      offset);
  return role;
}

// The link variable among the response descriptors, or null.
const MapResponse* link_variable(const MapControl& c, const MapStatement& s) {
  if (s.link_variable < 0 || c.responses == nullptr) return nullptr;
  // The link items start at an offset from this response's own position, so the search covers only
  // the descriptors that belong to this map. The caller issues a message when a link variable is
  // set but null comes back.
  const int32_t from = c.response_index + s.link_first_offset;
  for (int32_t i = 0; i < s.link_item_count; ++i) {
    const MapResponse& r = c.responses[from + i];
    if (r.variable == s.link_variable) return &r;
  }
  return nullptr;
}

}  // namespace

Status atlas_to_template(void* control, void*, void*, void*) {
  auto* c = static_cast<MapControl*>(control);
  if (c == nullptr || c->statement == nullptr || c->reader == nullptr || c->responses == nullptr)
    return ST_ARG_REJECTED;
  Atlas a;
  a.c = c;
  a.s = c->statement;
  MapStatement& s = *c->statement;
  a.response = &c->responses[c->response_index];
  a.second = s.second_switch != 0 ? s.second_response : nullptr;
  // The ready flag is tested first and wins over coordinates; with neither, the outlines come
  // through the access module.
  a.mode = (c->map_flags & 1) != 0 ? 1 : c->coordinates != 0 ? 2 : 0;
  const int32_t rewrite = c->rewrite_record != nullptr && (*c->rewrite_record & 0x40) != 0 ? 1 : 0;

  // Label (step 4).
  std::string label;
  const int32_t dl = trimmed_length(s.description, 256);
  // A blank description with the label switch set to 1 is deliberate: the label stays empty and no
  // default text is built.
  if (dl == 0 && s.label_switch == 1) {
  } else if (dl == 0) {
    const int32_t number = s.kind == 3 ? 41 : s.kind == 4 ? 42 : s.kind == 2 ? 43 : 44;
    const std::string_view first =
        c->id_count > 0 && c->ids[0].name != nullptr
            ? std::string_view(c->ids[0].name,
                               static_cast<size_t>(std::max<int16_t>(c->ids[0].name_length, 0)))
            : std::string_view();
    label.assign(message_text(number, first, true).view());
  } else {
    label.assign(s.description, static_cast<size_t>(dl));
  }
  char description[256];
  std::memset(description, ' ', sizeof description);
  // The frame takes a fixed field of 256 characters, blank-filled and cut if need be. The full
  // label is kept separately and is set on the root below.
  std::memcpy(description, label.data(), std::min<size_t>(label.size(), sizeof description));
  frame_begin(&a.f, c->owner, c->output_object, nullptr, rewrite, s.chart_name, s.default_name,
              description, "Atlas", "Atlas", false);
  a.f.description = host_string_new(nullptr, label.data(), static_cast<uint32_t>(label.size()));
  if (a.f.root != nullptr) {
    if (s.kind == 1 && (s.map_flags & 0x80) != 0) {
      const char* text = s.kind_1_text != nullptr ? s.kind_1_text : "";
      set_text(a.f.root, GA_MAP_KIND1_TEXT, text, static_cast<int32_t>(std::strlen(text)));
      set_int(a.f.root, GA_MAP_KIND1_FLAG, (s.map_flags & 0x40) != 0 ? 1 : 0);
    }
    set_string(a.f.root, ARG_DESCRIPTION, a.f.description);
    set_string(a.f.root, GA_ROOT_LABEL, message_string(kTextDescription));
  }
  // Runs before the chart is made because it may create the Pattern object that the chart refers
  // to.
  map_patterns(&a);
  // Chart and chart data (step 7).
  const Text chart_name = message_text(kTextChart);
  const Text data_name = message_text(kTextChartData);
  std::string cn(chart_name.view()), dn(data_name.view());
  a.chart = frame_chart_named(&a.f, kChartMap, cn.c_str(), dn.c_str(), true, &a.chart_data);
  if (a.chart != nullptr) {
    set_int(a.chart, GA_STAT_CLASS_KIND, 6);
    if (a.pattern != nullptr) set_object(a.chart, static_cast<int16_t>(-GA_MAP_PATTERN), a.pattern);
    if (c->annotate != nullptr) frame_annotate(a.chart, c->annotate);
  }
  chart_texts(&a);
  view_attributes(&a);
  // Legends (step 14).
  const Text legend_name = message_text(kTextLegend);
  // All the legends get the same name. The chart's number is set to the legend's index just before
  // that legend is attached, so the two steps must stay together and in this order.
  for (int32_t i = 0; c->legends != nullptr && i < c->legend_count; ++i) {
    void* legend = c->legends[i];
    if (legend == nullptr) continue;
    set_text(legend, ARG_NAME, legend_name.buffer, legend_name.length);
    set_int(legend, GA_LEGEND_CHARTS, 0);
    if (a.chart != nullptr) set_int(a.chart, GA_STAT_CHART_NUMBER, i);
    if (a.f.root != nullptr) {
      ArgRecord r[2] = {
          arg_text(ARG_NAME, legend_name.buffer, static_cast<uint32_t>(legend_name.length)),
          arg_object(GA_LEGEND_ARG, legend)};
      invoke_method(a.f.root, nullptr, MID_ATTACH_LEGEND, 2, r);
    }
  }
  // Data references, with the map's own default text.
  if (!frame_inline_data(&a.f) && a.chart_data != nullptr) {
    frame_data_references(&a.f, a.chart_data);
    set_string(a.chart_data, GA_DATA_REF1, message_string(kTextDataReference));
  }
  // Geometry area and value sizes.
  a.response_size = value_size(*a.response);
  a.second_size = a.second != nullptr ? value_size(*a.second) : 0;
  // Inline data, or a control without lengths, uses the control's own geometry size. Otherwise the
  // first identification length gives the width of the area.
  a.geometry_size =
      frame_inline_data(&a.f) || c->id_lengths == nullptr ? c->geometry_size : c->id_lengths[0];
  a.geometry_size = std::max(a.geometry_size, 0);

  // Spatial role and column (steps 16, 17).
  HostString* spatial_column = nullptr;
  HostString* spatial_role = nullptr;
  HostString* spatial_label = nullptr;
  // In ready mode the spatial column takes the first identification variable's name and label. The
  // other modes, and a map without identification variables, use the general message texts.
  if (a.mode == 1 && c->id_count > 0) {
    const MapIdVariable& v = c->ids[0];
    spatial_column = frame_unique(&a.f, v.name, v.name_length);
    spatial_role = frame_unique(&a.f, v.name, v.name_length);
    spatial_label = host_string_new(
        nullptr, v.label,
        static_cast<uint32_t>(std::max<int16_t>(v.label != nullptr ? v.label_length : 0, 0)));
  } else {
    const Text t = message_text(kTextSpatialName);
    spatial_column = frame_unique(&a.f, t.buffer, t.length);
    spatial_role = frame_unique(&a.f, t.buffer, t.length);
    spatial_label = message_string(kTextSpatialLabel);
  }
  if (a.mode == 0) {
    // The answer is a 16-bit length followed by up to 256 characters, hence 258 bytes. The length
    // is clamped before the copy, and a failed query leaves the name empty.
    char answer[258] = {};
    if (host_object_query(c->query, kQueryDataSetName, answer) >= 0) {
      int16_t n = 0;
      std::memcpy(&n, answer, sizeof n);
      a.data_set_length = std::clamp<int32_t>(n, 0, 256);
      std::memcpy(a.data_set, answer + 2, static_cast<size_t>(a.data_set_length));
    }
    for (int32_t i = 0; i < c->id_count; ++i) {
      const MapIdVariable& v = c->ids[i];
      a.access_vars.push_back({v.name, std::max<int32_t>(v.name_length, 0), v.type == 1,
                               c->id_lengths != nullptr ? std::max(c->id_lengths[i], 0) : 0});
    }
    a.access_capacity = map_access_capacity(a.data_set_length, a.access_vars.data(),
                                            static_cast<int32_t>(a.access_vars.size()));
    a.access = static_cast<char*>(
        pool_alloc(g_host->allocator, static_cast<uint64_t>(a.access_capacity) + 1, 0x2006));
    if (a.access == nullptr) {
      host_memory_report_failure(0);
      host_abort(1016, 0);
      abandon(&a);
      return ST_NO_MEMORY;
    }
  }
  add_chart_role(&a, kRoleSpatial, spatial_role, spatial_column);
  {
    ArgRecord r[6] = {arg_int(ARG_COLUMN_TYPE, kColumnGeometry),
                      arg_string(ARG_DESCRIPTION, spatial_label),
                      arg_string(ARG_NAME, spatial_column),
                      arg_int(ARG_DISPLAY_WIDTH, static_cast<int32_t>(sizeof(GeometryCell))),
                      arg_handle(ARG_VALUE_CELL, &a.geometry_cell),
                      arg_int(ARG_SPATIAL, 1)};
    invoke_method(a.f.data, nullptr, MID_DATA_COLUMN, 6, r);
  }
  // Empty-area flags: a role and a 32-bit column each.
  auto empty_column = [&](int32_t* flag) {
    static constexpr char kEmpty[] = "_EMPTY_";
    HostString* column = frame_unique(&a.f, kEmpty, sizeof kEmpty - 1);
    HostString* role = frame_unique(&a.f, kEmpty, sizeof kEmpty - 1);
    add_chart_role(&a, kRoleEmpty, role, column);
    ArgRecord r[3] = {arg_int(ARG_COLUMN_TYPE, kColumnFlag), arg_string(ARG_NAME, column),
                      arg_handle(ARG_VALUE_CELL, flag)};
    invoke_method(a.f.data, nullptr, MID_DATA_COLUMN, 3, r);
  };
  if (c->empty_switch != 0) empty_column(&a.empty_flag);
  // Label role and column.
  std::string joined;
  id_description(&a, &joined);
  if (a.mode == 1) {
    a.label_width = c->id_count > 0 ? id_width(*c, 0) : 0;
  } else {
    // One slash between each two values plus their widths: three values of 8 need 2 + 24 = 26.
    // Ready mode has one packed field, so the first width covers it.
    a.label_width = std::max(c->id_count - 1, 0);
    for (int32_t i = 0; i < c->id_count; ++i) a.label_width += id_width(*c, i);
  }
  // At least 1, so a map without identification variables still has a label column and a buffer.
  a.label_width = std::max(a.label_width, 1);
  a.label = static_cast<char*>(
      pool_alloc(g_host->allocator, static_cast<uint64_t>(a.label_width) + 1, 0x2006));
  if (a.label == nullptr) {
    abandon(&a);
    return ST_NO_MEMORY;
  }
  std::memset(a.label, ' ', static_cast<size_t>(a.label_width));
  a.label_cell.width = a.label_width;
  a.label_cell.text = a.label;
  {
    const Text t = message_text(kTextLabelRole);
    HostString* column = frame_unique(&a.f, t.buffer, t.length);
    HostString* role = frame_unique(&a.f, t.buffer, t.length);
    add_chart_role(&a, kRoleLabel, role, column);
    data_column(a.f.data, kColumnCharacter, joined, column, &a.label_cell, -1, -1, a.label_width);
  }
  // Response roles.
  const int32_t role_kind = s.kind == 3 ? kRolePrism : s.kind == 4 ? kRoleBlock : kRoleChoro;
  MapLevels* levels = s.levels != nullptr ? &s.levels[c->levels_index] : nullptr;
  void* role = response_role(&a, *a.response, role_kind, a.geometry_size);
  // A prism map with two responses shows the levels on the second one. The first role then gets no
  // levels here, and the second receives them below from its own level set.
  if (!(role_kind == kRolePrism && a.second != nullptr))
    map_role_levels(role, a.chart, s, *c, *a.response, levels, true);
  if (a.second != nullptr) {
    if (c->empty_switch != 0) empty_column(&a.second_empty_flag);
    // The second value follows the first in the row buffer: with a geometry area of 100 and a
    // response of 8, the offsets are 100 and 108.
    void* second = response_role(&a, *a.second, kRoleChoro, a.geometry_size + a.response_size);
    set_role_pair(second);
    if (role_kind == kRolePrism)
      map_role_levels(second, a.chart, s, *c, *a.second, &s.second_levels, true);
  }
  // Link.
  if (const MapResponse* link = link_variable(*c, s)) {
    const Text t = message_text(kTextLinkRole);
    HostString* column = frame_unique(&a.f, t.buffer, t.length);
    HostString* name = frame_unique(&a.f, t.buffer, t.length);
    add_chart_role(&a, kRoleUrl, name, column);
    a.href = (s.link_options & 0x04) != 0;
    const int32_t width = std::max(link->length, 0);
    if (a.href) {
      // Room for the quotes and the escaped text (an entity is at most 6 characters).
      a.link_size = static_cast<int64_t>(width) * 6 + 8;
      a.link = static_cast<char*>(
          pool_alloc(g_host->allocator, static_cast<uint64_t>(a.link_size), 0x2006));
      if (a.link == nullptr) {
        abandon(&a);
        return ST_NO_MEMORY;
      }
    }
    // The declared width is the escaped size for an href and the variable's length otherwise; with
    // a width of 10 that is 68 against 10. It also keeps area_link from taking the column for
    // missing.
    a.link_cell.width = a.href ? a.link_size : width;
    data_column(a.f.data, kColumnCharacter, std::string_view(t.buffer, t.length), column,
                &a.link_cell, -1, -1, a.href ? static_cast<int32_t>(a.link_size) : width);
    if (a.f.root != nullptr) set_int(a.f.root, GA_LINKS, 1);
  } else if (s.link_variable >= 0) {
    // A link variable that is not among the response descriptors: no link column.
    message_issue(990, 1160, {});
  }
  // Hand-over (step 18).
  if (a.mode != 1 && a.f.data != nullptr) set_int(a.f.data, GA_DATA_REFERENCE, 0);
  // All roles and columns must be defined by now. Past this point a failure frees only the working
  // buffers.
  frame_hand_over(&a.f);
  // Row buffer (step 19).
  a.row_size = static_cast<int64_t>(a.geometry_size) + a.response_size + a.second_size;
  a.row = static_cast<uint8_t*>(pool_alloc(
      g_host->allocator, static_cast<uint64_t>(std::max<int64_t>(a.row_size, 1)), 0x2006));
  if (a.row == nullptr) {
    host_memory_report_failure(0);
    host_abort(1016, 0);
    release_all(&a);
    return ST_NO_MEMORY;
  }
  bool rows = true;
  if (a.mode == 0) {
    ExprNode* where = nullptr;
    if (host_object_query(c->query, kQueryWhere, &where) < 0) where = nullptr;
    const bool latlon = c->options != nullptr && (c->options->options & 0x04) != 0;
    // If the access module cannot be opened, no rows are read, but the conversion still ends in
    // the normal way with an empty map.
    rows = map_access_open(g_host->task, &a.block, a.row, a.geometry_size, latlon, where,
                           &a.handle) >= 0;
  }
  // Rows (step 20).
  MapAreaReader* reader = c->reader;
  if (reader->ops != nullptr && reader->ops->open != nullptr) reader->ops->open(reader->ops, 0, 1);
  MapAreaRow* row = rows ? reader->first(reader->context) : nullptr;
  while (row != nullptr) {
    // Blanks out the previous row, and must come before area_geometry, which in access mode has
    // the outline written into this same buffer.
    std::memset(a.row, ' ', static_cast<size_t>(a.row_size));
    label_values(&a, *row);
    StoreValue* answer = nullptr;
    if (area_geometry(&a, *row, &answer)) {
      // The response values lie behind the identification values in the row, at the control's
      // value offset; each response adds its own offset to that.
      const uint8_t* values = row->values + c->value_offset;
      if (a.response_size > 0)
        std::memcpy(a.row + a.geometry_size, values + a.response->offset,
                    static_cast<size_t>(a.response_size));
      if (a.second_size > 0)
        std::memcpy(a.row + a.geometry_size + a.response_size, values + a.second->offset,
                    static_cast<size_t>(a.second_size));
      area_link(&a, *row);
      a.empty_flag = row->empty != 0 ? 1 : 0;
      // The empty mark applies to the second response only when it comes from the same data set;
      // otherwise its flag stays 0.
      a.second_empty_flag = row->empty != 0 && s.second_data_set == c->data_set ? 1 : 0;
      ArgRecord r = arg_handle(ARG_VALUE_CELL, a.row);
      invoke_method(a.f.data, nullptr, MID_DATA_ROW, 1, &r);
      // Released only after the row has been handed over, since the geometry cell describes this
      // answer until then.
      if (answer != nullptr) named_store_value_release(answer);
    }
    row = (row->link & 2) != 0 ? reinterpret_cast<MapAreaRow*>(row->link & ~uintptr_t{3})
                               : reader->next(row, reader);
  }
  // End (step 21).
  if (reader->ops != nullptr && reader->ops->close != nullptr) reader->ops->close(reader->ops);
  invoke_method(a.f.data, nullptr, MID_PROC_END, 0, nullptr);
  frame_end(&a.f, true);
  // Comes last, because the columns are bound to these buffers and cells until the data object and
  // the frame have been ended.
  release_all(&a);
  return ST_OK;
}

}  // namespace qor::graph
