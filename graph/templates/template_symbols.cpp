/*
 * Turns arrays of pattern and symbol definitions into child templates held on the graph root's
 * lists. Each definition gets a new object, which is filled with attributes, named by its number
 * and then put on the list; once the loop ends, the list's count is written to the root. Symbols
 * have a second path: when the root already reports some and the caller starts at index 0, the
 * existing children are updated instead. Statuses below zero are failures and end the work at
 * once.
 */
#include "graph/templates/template_symbols.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/abi/graph_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "graph/templates/template_frame.h"
#include "graph/templates/template_graph.h"

namespace qor::graph {
namespace {

// Only the first character is tested, so a field that starts with a blank counts as not given even
// if text follows.
bool given(const char* field) {
  return field[0] != ' ';
}

ArgRecord text_value(int16_t id, const char* text, uint32_t length) {
  return arg_string(id, graph_string(text, length));
}

// "pattern%d." and "symbol%d." kept whole, however many digits the number has.
ArgRecord numbered_name(const char* stem, int32_t number) {
  const std::string name = stem + std::to_string(number) + ".";
  return text_value(ARG_NAME, name.data(), static_cast<uint32_t>(name.size()));
}

// The kind decides which attributes are set: 1 the value only, 2 the colour only, 3 both, 4 and
// above the image and its flag byte. A null image is stored as a string of length 0.
Status set_pattern_values(void* child, const PatternDefinition& d) {
  Status s = ST_OK;
  if (d.kind >= 4) {
    s = graph_set(child, text_value(GA_PATTERN_IMAGE, d.image != nullptr ? d.image : "",
                                    d.image != nullptr && d.image_length > 0
                                        ? static_cast<uint32_t>(d.image_length)
                                        : 0));
    if (s >= 0) s = graph_set(child, arg_flag(GA_PATTERN_IMAGE_BYTE, d.image_byte));
    return s;
  }
  if (d.kind == 2 || d.kind == 3) s = graph_set(child, text_value(GA_PATTERN_COLOUR, d.colour, 16));
  if (s >= 0 && (d.kind == 1 || d.kind == 3)) {
    s = graph_set(child, text_value(GA_PATTERN_VALUE, d.value, 8));
  }
  return s;
}

}  // namespace

// 3375: [0] the number of definitions, [1] the array; 3645 anywhere (not 0)
// chooses the second pattern list.
Status template_graph_add_pattern(void* root, const BindingData*, int32_t, int32_t count,
                                  ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  GraphRootFields* f = graph_fields<GraphRootFields>(root);
  const ArgRecord* second = arg_find(count, args, GA_SECOND_LIST_ARG);
  const bool use_second = second != nullptr && second->as_int() != 0;
  GraphList& g = use_second ? f->patterns2 : f->patterns;
  const int16_t count_id = use_second ? GA_PATTERN2_COUNT : GA_PATTERN_COUNT;
  const int32_t n = args[0].as_int();
  const auto* defs = static_cast<const PatternDefinition*>(args[1].as_ptr());
  Status s = ST_OK;
  if (n > 0 && defs != nullptr) {
    // A definition of kind 0 ends the array early, even when n promises more entries.
    for (int32_t i = 0; i < n && defs[i].kind != 0; ++i) {
      void* child = nullptr;
      s = graph_new_template("Pattern", nullptr, &child);
      if (s < 0) return s;
      s = set_pattern_values(child, defs[i]);
      if (s >= 0) s = graph_set(child, numbered_name("pattern", i + 1));
      if (s >= 0) s = graph_list_put(g.list, arg_object(0, child));
      // Until the list has taken it, the child belongs to this function and must be destroyed on
      // failure. Children put on the list in earlier rounds stay there.
      if (s < 0) {
        destroy_object(child);
        return s;
      }
      ++g.count;
    }
  }
  // Writes the total of the chosen list, including patterns from earlier calls, and uses the
  // negated attribute id.
  if (g.count != 0) s = graph_set(root, arg_int(static_cast<int16_t>(-count_id), g.count));
  return s;
}

namespace {

// The defaults stand for arguments the caller left out; a count of 0 or a null array makes the add
// call return without making or changing symbols.
struct SymbolArgs {
  int32_t count = 0;
  int32_t first = 0;
  const SymbolDefinition* defs = nullptr;
  int32_t extra = 0;
};

// Arguments are found by key, so their order is free; if a key occurs twice, the later record
// wins.
SymbolArgs symbol_args(int32_t count, ArgRecord* args) {
  SymbolArgs a;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == GA_SYMBOL_COUNT) a.count = r->as_int();
    if (r->key == GA_FIRST_INDEX_ARG) a.first = r->as_int();
    if (r->key == GA_SYMBOL_LIST) a.defs = static_cast<const SymbolDefinition*>(r->as_ptr());
    if (r->key == GA_SYMBOL_EXTRA) a.extra = r->as_int();
  }
  return a;
}

// The length must be positive because it is cast to unsigned when the string is made.
bool has_group_text(const SymbolDefinition& d) {
  return d.group_length > 0 && d.group_text != nullptr;
}

ArgRecord group_text(const SymbolDefinition& d) {
  return text_value(GA_SYMBOL_TEXT, d.group_text, static_cast<uint32_t>(d.group_length));
}

// Update form: the first symbols get the definitions' group values.
Status update_symbols(GraphList& g, const SymbolArgs& a) {
  Status s = ST_OK;
  // Neither side may be overrun: 5 definitions against 3 symbols update 3. List positions start at
  // 1 and the array at 0, hence the k - 1 below.
  const int32_t n = a.count < g.count ? a.count : g.count;
  for (int32_t k = 1; k <= n; ++k) {
    ArgRecord item = arg_empty(0, AT_OBJECT);
    s = graph_list_get(g.list, k, &item);
    if (s < 0) return s;
    void* child = item.as_ptr();
    const SymbolDefinition& d = a.defs[k - 1];
    if (has_group_text(d)) {
      // Here the group number is written only together with a group text; a newly made symbol gets
      // its number in any case.
      ArgRecord both[2] = {group_text(d), arg_double(GA_SYMBOL_GROUP, d.group_number)};
      s = object_set_attributes(child, 2, both);
    }
    if (s >= 0 && a.extra != 0) s = graph_set(child, arg_int(GA_SYMBOL_EXTRA, a.extra));
    if (s < 0) return s;
  }
  return s;
}

uint32_t trimmed(const char* text, uint32_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

// Picks the value name in order of precedence. An explicit value symbol comes first, but if the
// name field has any non-blank character the result is reduced to NONE or DEFAULT; otherwise the
// symbol's own text is used without trailing blanks. With no explicit symbol, a definition in use
// with marker -1 gives NONE, and everything else DEFAULT.
ArgRecord value_name(const SymbolDefinition& d) {
  static constexpr char kNone[] = "NONE";
  static constexpr char kDefault[] = "DEFAULT";
  if ((d.given_more & 0x80) != 0 && given(d.value_symbol)) {
    bool named = false;
    for (char c : d.name) named = named || c != ' ';
    if (named) {
      // The field is blank-padded, so comparing eight characters keeps a longer word that merely
      // begins with NONE from matching.
      return std::memcmp(d.value_symbol, "NONE    ", 8) == 0
                 ? text_value(GA_SYMBOL_VALUE_NAME, kNone, 4)
                 : text_value(GA_SYMBOL_VALUE_NAME, kDefault, 7);
    }
    return text_value(GA_SYMBOL_VALUE_NAME, d.value_symbol, trimmed(d.value_symbol, 32));
  }
  if (d.in_use != 0 && d.marker == -1) return text_value(GA_SYMBOL_VALUE_NAME, kNone, 4);
  return text_value(GA_SYMBOL_VALUE_NAME, kDefault, 7);
}

Status query_name(void* child, const SymbolDefinition& d) {
  if (d.query_count <= 0 || d.label_count <= 0) return ST_OK;
  uint8_t scratch[56] = {};
  uint8_t answer[200] = {};
  const void* defs[1] = {&d};
  // The host call takes a pointer to the count, so it gets a local copy and the const definition
  // is left alone.
  int32_t query_count = d.query_count;
  host_graph_template_query(nullptr, nullptr, answer, const_cast<void* const*>(defs), &query_count,
                            scratch);
  const auto* name = reinterpret_cast<const char*>(answer + 160);
  // A name starting with a zero byte or a blank means no answer; the attribute stays unset and
  // this is not an error.
  if (name[0] == 0 || name[0] == ' ') return ST_OK;
  return graph_set(child, text_value(GA_SYMBOL_QUERY_NAME, name, 16));
}

Status fill_symbol(void* child, const SymbolDefinition& d, const SymbolArgs& a, int32_t number) {
  Status s = ST_OK;
  // After the first failure each later call does nothing, so s keeps that failure through the
  // whole sequence.
  auto set = [&](const ArgRecord& r) {
    if (s >= 0) s = graph_set(child, r);
  };
  if (a.extra != 0) set(arg_int(GA_SYMBOL_EXTRA, a.extra));
  set(arg_int(GA_SYMBOL_INTERPOLATION, d.interpolation));
  set(text_value(GA_SYMBOL_INTERPOLATION_TEXT, d.interpolation_text, 8));
  set(value_name(d));
  if ((d.given & 0x40) != 0 && d.height > 0) set(arg_double(GA_SYMBOL_HEIGHT, d.height));
  // Each of the two colours stands in for the other when only one is given: with just a line
  // colour, COLOUR1 and COLOUR2 both receive it. With neither, both attributes stay unset.
  const bool marker_colour = (d.given & 0x01) != 0 && given(d.marker_colour);
  const bool line_colour = (d.given & 0x02) != 0 && given(d.line_colour);
  if (marker_colour || line_colour) {
    set(text_value(GA_SYMBOL_COLOUR1, marker_colour ? d.marker_colour : d.line_colour, 16));
  }
  if ((d.given & 0x04) != 0 && given(d.colour)) set(text_value(GA_SYMBOL_COLOUR3, d.colour, 16));
  if (line_colour || marker_colour) {
    set(text_value(GA_SYMBOL_COLOUR2, line_colour ? d.line_colour : d.marker_colour, 16));
  }
  if ((d.given & 0x10) != 0 && d.line_type >= 1 && d.line_type <= 46) {
    set(arg_int(GA_SYMBOL_LINE_TYPE, d.line_type));
  }
  // This assigns s directly rather than through the lambda, so it needs its own test to avoid
  // overwriting an earlier failure.
  if (s >= 0) s = query_name(child, d);
  if ((d.given & 0x08) != 0 && d.line_width > 0) set(arg_int(GA_SYMBOL_LINE_WIDTH, d.line_width));
  if ((d.given & 0x20) != 0 && d.bar_width > 0) set(arg_double(GA_SYMBOL_WIDTH, d.bar_width));
  if (has_group_text(d)) set(group_text(d));
  set(arg_double(GA_SYMBOL_GROUP, d.group_number));
  set(arg_double(GA_SYMBOL_486, d.value_486));
  set(numbered_name("symbol", number));
  return s;
}

}  // namespace

// 3376: 2078 the number of definitions, 309 the first to use, 1814 the
// array, 2086 a value every symbol made or updated receives.
Status template_graph_add_symbol(void* root, const BindingData*, int32_t, int32_t count,
                                 ArgRecord* args) {
  const SymbolArgs a = symbol_args(count, args);
  GraphRootFields* f = graph_fields<GraphRootFields>(root);
  GraphList& g = f->symbols;
  ArgRecord read[2] = {arg_int(GA_SYMBOL_COUNT, 0), arg_int(GA_SYMBOL_TALLY, 0)};
  Status s = graph_read(root, read, 2);
  if (s < 0) return s;
  // A count the root does not hold is taken as 0, which leads to making symbols rather than
  // updating them.
  const int32_t current = arg_not_held(read[0]) == 0 ? read[0].as_int() : 0;
  const int32_t tally_before = arg_not_held(read[1]) == 0 ? read[1].as_int() : 0;
  if (a.count <= 0 || a.defs == nullptr || a.first < 0) return ST_OK;
  // The update form leaves the list's length and the tally alone. A first index above 0 appends
  // even when symbols exist.
  if (current > 0 && a.first == 0) return update_symbols(g, a);
  int32_t tally = 0;
  for (int32_t i = 0; i < a.count; ++i) {
    // The array must hold at least first + count entries: first 2 and count 3 use entries 2 to 4,
    // named symbol3. to symbol5.
    const SymbolDefinition& d = a.defs[a.first + i];
    void* child = nullptr;
    s = graph_new_template("Symbol", nullptr, &child);
    if (s < 0) return s;
    // Definitions not in use still become symbols and count in the list, but not in the tally.
    if (d.in_use != 0) ++tally;
    s = fill_symbol(child, d, a, a.first + i + 1);
    if (s >= 0) s = graph_list_put(g.list, arg_object(0, child));
    if (s < 0) {
      destroy_object(child);
      return s;
    }
    ++g.count;
  }
  if (g.count != 0) s = graph_set(root, arg_int(-GA_SYMBOL_COUNT, g.count));
  // The tally is added to the value read before the loop, so it accumulates over calls; if no new
  // definition is in use, the attribute is not touched.
  if (s >= 0 && tally != 0) s = graph_set(root, arg_int(GA_SYMBOL_TALLY, tally_before + tally));
  return s;
}

}  // namespace qor::graph
