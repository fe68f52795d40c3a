// Entry 8: one annotate observation into an entry of the graph's annotate
// collection (a list of associative arrays of annotate variables), kept in
// the host's annotate context until the end call releases it.
#include <cmath>
#include <cstring>
#include <string_view>

#include "common/abi/graph_procs.h"
#include "common/abi/script_document.h"
#include "common/abi/vocabulary.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "graph/convert/convert_frame.h"
#include "graph/convert/converter_table.h"

namespace qor::graph {
namespace {

// Compared with the host's resource level before each conversion. Below it the observation is not
// converted: a message is issued, the collection built so far is released and the converter
// returns 1.
constexpr int64_t kLowResources = 3000000;

bool blank(char c) {
  return c == ' ';
}

int32_t text_length(const char* field, int32_t width) {
  return trimmed_length(field, width);
}

int32_t item_count(void* collection);

// Destroys the entries, clears and destroys the collection and empties the
// cell; the first failure is returned, the cell is emptied all the same.
Status release(AnnotateContext* ctx) {
  void* c = ctx->collection;
  // The cell is emptied before anything is destroyed, so a second release on the same context
  // finds null and returns ST_OK. The converter relies on this, since it releases from several
  // failure paths and again at the end call.
  ctx->collection = nullptr;
  if (c == nullptr) return ST_OK;
  const int32_t n = item_count(c);
  // Entries are numbered from 1. An entry that cannot be fetched is passed over, and if the count
  // cannot be read item_count gives 0, so only the collection itself is cleared and destroyed.
  for (int32_t i = 1; i <= n; ++i) {
    ArgRecord g[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM, AT_OBJECT)};
    if (invoke_method(c, nullptr, MID_GET, 2, g) >= 0 && g[1].as_ptr() != nullptr)
      destroy_object(g[1].as_ptr());
  }
  Status s = invoke_method(c, nullptr, MID_CLEAR, 0, nullptr);
  const Status d = destroy_object(c);
  // The collection is destroyed even when the clear failed, and the clear's failure takes
  // precedence over the destroy's status.
  return s < 0 ? s : d;
}

// Makes an object of class cls in the "collection" family; the third record is the cell that
// receives it. A null creator or a failing call gives null, which the callers turn into
// ST_NO_MEMORY.
void* new_collection(void* creator, const char* cls) {
  ArgRecord r[3] = {arg_text(ARG_FAMILY, "collection"), arg_text(ARG_CLASS, cls),
                    arg_empty(ARG_OUT_OBJECT, AT_OBJECT)};
  if (creator == nullptr || invoke_method(creator, nullptr, MID_NEW_OBJECT, 3, r) < 0)
    return nullptr;
  return r[2].as_ptr();
}

// One entry's puts; the first failing status is kept and ends the puts.
struct Entry {
  void* array = nullptr;
  Status status = ST_OK;
  void put(const char* name, const ArgRecord& value) {
    // A failed put makes all later puts do nothing, so put_variables can write a long run of
    // variables without testing each one and its caller reads a single status at the end. A null
    // array also writes nothing, but leaves the status at ST_OK.
    if (status < 0 || array == nullptr) return;
    ArgRecord r[2] = {arg_text(0, name), value};
    r[1].key = 0;
    status = invoke_method(array, nullptr, MID_PUT, 2, r);
  }
  void text(const char* name, const char* t, int32_t n) {
    put(name, arg_text(0, t, static_cast<uint32_t>(n)));
  }
  void letter(const char* name, char c) { put(name, arg_flag(0, static_cast<uint8_t>(c))); }
  void integer(const char* name, int32_t v) { put(name, arg_int(0, v)); }
  void number(const char* name, double v) { put(name, arg_double(0, v)); }
};

// Puts the entry without an index. The collection must exist already, and once the put succeeds,
// release destroys the entry along with the others.
Status append(AnnotateContext* ctx, void* entry) {
  ArgRecord r = arg_object(ARG_MAIN, entry);
  return invoke_method(ctx->collection, nullptr, MID_PUT, 1, &r);
}

// A new break entry appended to the collection, with AXIS = 0 when asked.
Status break_entry(AnnotateContext* ctx, bool axis) {
  Entry e;
  e.array = new_collection(ctx->creator, "Associativearray");
  if (e.array == nullptr) return ST_NO_MEMORY;
  e.text("FUNCTION", "BREAK", 5);
  if (axis) e.integer("AXIS", 0);
  // Until it is appended the entry is held by this function alone, so a failed put destroys it
  // here; release would not find it in the collection.
  if (e.status < 0) {
    destroy_object(e.array);
    return e.status;
  }
  return append(ctx, e.array);
}

int32_t item_count(void* collection) {
  ArgRecord n = arg_empty(ATTR_ITEM_COUNT, AT_INT);
  if (object_get_attributes(collection, 1, &n) < 0) return 0;
  return n.as_int();
}

// The break before an entry: the last entry gains AXIS = 0 when it is a
// break entry, else a new break entry with AXIS = 0 is appended.
Status break_before(AnnotateContext* ctx) {
  // With entries numbered from 1, the count is also the index of the last entry.
  const int32_t count = item_count(ctx->collection);
  if (count > 0) {
    ArgRecord g[2] = {arg_int(ARG_INDEX, count), arg_empty(ARG_ITEM, AT_OBJECT)};
    if (invoke_method(ctx->collection, nullptr, MID_GET, 2, g) >= 0 && g[1].as_ptr() != nullptr) {
      void* last = g[1].as_ptr();
      // FUNCTION is tested for presence before it is fetched. A failure in this or any later
      // lookup falls through to the end, where a new break entry is appended instead.
      ArgRecord has[2] = {arg_text(0, "FUNCTION"), arg_int(0, 0)};
      if (invoke_method(last, nullptr, MID_ITEM_PRESENT, 2, has) >= 0 && has[1].as_int() != 0) {
        ArgRecord f[2] = {arg_text(0, "FUNCTION"), arg_empty(0, AT_TEXT)};
        if (invoke_method(last, nullptr, MID_GET, 2, f) >= 0 && f[1].type == AT_TEXT &&
            f[1].text() != nullptr && f[1].text_length() >= 5 &&
            std::memcmp(f[1].text(), "BREAK", 5) == 0) {
          // The last entry is already in the collection, so AXIS is put into it directly and
          // nothing is appended.
          Entry e{last};
          e.integer("AXIS", 0);
          return e.status;
        }
      }
    }
  }
  return break_entry(ctx, true);
}

// Folds some coordinate system codes into their neighbours for XSYS and YSYS: '4' is written as
// '3', 'C' as 'B'. Tests elsewhere in put_variables use the unfolded codes of the observation.
char system_code(char c) {
  switch (c) {
    case '4':
      return '3';
    case '6':
      return '5';
    case 'A':
      return '9';
    case 'C':
      return 'B';
    default:
      return c;
  }
}

bool one_of(int32_t f, std::initializer_list<int32_t> codes) {
  for (int32_t c : codes) {
    if (f == c) return true;
  }
  return false;
}

// A blank counts as a data system here. Callers that need a stated system must exclude the blank
// themselves, as by_x and by_y do.
bool data_system(char c) {
  return c == ' ' || c == '1' || c == '2' || c == '7' || c == '8';
}

// An angle brought into 0 to 360 as repeated additions or subtractions of
// 360 would (720 gives 360, -30 gives 330), without their loop; an
// infinite angle is the missing value, a NaN stays.
double angle_of(double a) {
  if (std::isnan(a)) return a;
  if (std::isinf(a)) return missing_value_nan();
  if (a < 0) {
    a = std::fmod(a, 360.0);
    // std::fmod keeps the sign of its first argument, so -390 leaves -30 and becomes 330, while
    // -720 leaves zero and gets nothing added.
    if (a < 0) a += 360.0;
  } else if (a > 360) {
    a = std::fmod(a, 360.0);
    if (a == 0) a = 360.0;
  }
  return a;
}

// The style's font through the font alias list: the alias's 8 characters
// blanked and its replacement copied over the start of the field, never
// beyond the field's 258 characters.
void style_alias(AnnotateObservation* o) {
  // Only styles with SYS in their third to fifth characters are looked up; others stay untouched.
  if (std::memcmp(o->style + 2, "SYS", 3) != 0) return;
  GraphLibraryEntry* entry = graph_library_entry_find(nullptr);
  if (entry == nullptr || entry->graph_record == nullptr) return;
  FontAliasNode* node = nullptr;
  std::memcpy(&node, entry->graph_record + kSessionFontAliases, sizeof node);
  for (; node != nullptr; node = node->next) {
    // All 8 characters are compared, trailing blanks included, and the first matching node ends
    // the search. The observation's own style field is overwritten, so later reads of it see the
    // replacement.
    if (std::memcmp(node->alias, o->style, 8) != 0) continue;
    std::memset(o->style, ' ', 8);
    const int32_t n = node->length < 0 ? 0 : std::min<int32_t>(node->length, sizeof o->style);
    std::memcpy(o->style, node->replacement, static_cast<size_t>(n));
    return;
  }
}

void put_variables(AnnotateObservation* o, const AnnotateContext* ctx, Entry* e) {
  const int32_t f = o->function_code;
  const int32_t fl = text_length(o->function, 8);
  if (fl > 0) {
    e->text("FUNCTION", o->function, fl);
  } else {
    e->text("FUNCTION", "LABEL", 5);
  }
  e->integer("NFUNCTION", f);
  // Codes 11 to 15 carry only FUNCTION and NFUNCTION; no position, colour or text is written for
  // them.
  if (f >= 11 && f <= 15) return;
  if (o->when != 'B') e->letter("WHEN", o->when);
  if (f != 17 && f != 10) {
    const char x = system_code(o->x_system), y = system_code(o->y_system);
    if (!blank(x)) e->letter("XSYS", x);
    if (!blank(y)) e->letter("YSYS", y);
  }
  if (f != 17 && f != 10 && f != 5 && data_system(o->z_system)) {
    const char z = o->z_system;
    // For procedure codes 3 and 4 the code is written as it stands, with '2' and blank left out.
    // Otherwise ZSYS is always written and has two outcomes: '7' stays '7', and blank, '1', '2'
    // and '8' all become '1'.
    if (ctx->procedure_code == 3 || ctx->procedure_code == 4) {
      if (z != '2' && !blank(z)) e->letter("ZSYS", z);
    } else {
      e->letter("ZSYS", z == '7' ? '7' : '1');
    }
  }
  if (one_of(f, {1, 3, 5, 9, 17, 21, 22, 35}) && o->h_system != '4' && !blank(o->h_system))
    e->letter("HSYS", o->h_system);
  const bool placed = f != 17 && f != 5 && f != 10;
  if (placed) {
    const int32_t xl = text_length(o->x_text, 256), yl = text_length(o->y_text, 256);
    // The character coordinate is used only with system '2' and a text that is not blank; a blank
    // text falls back to the numeric X. Y follows the same rule on its own, so one entry may mix
    // XC with Y.
    if (o->x_system == '2' && xl > 0) {
      e->text("XC", o->x_text, xl);
    } else {
      e->number("X", o->x);
    }
    if (o->y_system == '2' && yl > 0) {
      e->text("YC", o->y_text, yl);
    } else {
      e->number("Y", o->y);
    }
    if (data_system(o->z_system)) e->number("Z", o->z);
    const bool by_x = o->x_system != ' ' && data_system(o->x_system) && ctx->procedure_code == 2 &&
                      ctx->chart_code == 3;
    const bool by_y = o->y_system != ' ' && data_system(o->y_system) && ctx->procedure_code == 2 &&
                      ctx->chart_code == 4;
    if (by_x || by_y) {
      auto value = [&](const char* name, char kind, double v, const char* t) {
        if (kind == 'F') {
          e->number(name, v);
        } else if (kind == 'C') {
          e->text(name, t, text_length(t, 256));
        }
      };
      value("GROUP", o->group_kind, o->group_value, o->group_text);
      value("MIDPOINT", o->midpoint_kind, o->midpoint_value, o->midpoint_text);
      value("SUBGROUP", o->subgroup_kind, o->subgroup_value, o->subgroup_text);
    }
  }
  if (f == 22 || f == 1) {
    if (text_length(o->cborder, 64) > 0)
      e->text("CBORDER", o->cborder, text_length(o->cborder, 64));
    if (text_length(o->cbox, 64) > 0) e->text("CBOX", o->cbox, text_length(o->cbox, 64));
    if (text_length(o->text, 200) > 0) e->text("TEXT", o->text, text_length(o->text, 200));
  }
  if (f == 1 && o->position != '5') e->letter("POSITION", o->position);
  if (one_of(f, {1, 9, 10, 21, 35})) {
    double a = angle_of(o->angle);
    // Code 35 takes 30 when the fixed angle is set, otherwise the angle modulo 180. An angle of
    // -30 is first made 330 by angle_of and then written as 150.
    if (f == 35) a = o->fixed_angle != 0 ? 30 : std::fmod(std::fabs(a), 180.0);
    e->number("ANGLE", a);
  }
  if (f == 1 || f == 9) {
    double r = o->rotate;
    // Only values strictly between -360 and 0 are turned positive: -90 is written as 270, while
    // -400 goes out unchanged. Zero is left out.
    if (r > -360 && r < 0) r += 360;
    if (r != 0) e->number("ROTATE", r);
  }
  const double line = o->line;
  if ((one_of(f, {3, 5, 7, 17}) && line > 1) ||
      ((f == 9 || f == 6) && (line == 0 || line == 2 || line == 3)) ||
      (f == 35 && line >= 0 && line != 1))
    e->number("LINE", line);
  if (!one_of(f, {4, 21, 10, 34}) && text_length(o->colour, 16) > 0)
    e->text("COLOR", o->colour, text_length(o->colour, 64));
  const double size = o->size;
  // For the first group a size of 1 is left out, for the second it is written. Negative sizes are
  // left out in both, and so is a NaN, because it fails the comparison.
  if ((one_of(f, {3, 5, 6, 7, 17, 35}) && size >= 0 && size != 1) ||
      (one_of(f, {1, 9, 10, 21, 22}) && size >= 0))
    e->number("SIZE", size);
  if (f == 9 && o->width >= 0 && o->width != 1) e->number("WIDTH", o->width);
  const std::string_view style(o->style, sizeof o->style);
  if (f == 22 || f == 1) {
    if (!blank(o->style[0]) && style.substr(0, 4) != "NONE") {
      // The alias must be resolved before the text is put, since it rewrites the field that is
      // read on the next line.
      style_alias(o);
      if (o->style_given != 0) e->text("STYLE", o->style, text_length(o->style, 258));
    }
  } else if (one_of(f, {5, 6, 7, 9})) {
    if (style.substr(0, 1) == "S" || style.substr(0, 2) == "MS" ||
        (f != 7 && style.substr(0, 2) == "PS"))
      e->text("STYLE", "SOLID", 5);
  } else if (f == 34) {
    if (style.substr(0, 3) == "FIT") e->text("STYLE", o->style, text_length(o->style, 8));
  } else if (f == 35) {
    e->text("STYLE", o->style, text_length(o->style, 8));
  }
  if (one_of(f, {1, 5, 6, 7, 9, 22, 34}) && o->html_length != 0 && o->html != nullptr) {
    const int64_t n = std::max<int64_t>(o->html_length, 0);
    // The length is limited to 1 << 30 so that the cast to int32_t cannot overflow, and a negative
    // length counts as zero. The characters are translated in the observation's own buffer before
    // the text is put.
    translate_chars(o->html, static_cast<int32_t>(std::min<int64_t>(n, 1 << 30)), "'", "\"", 1);
    e->text("HTML", o->html, static_cast<int32_t>(std::min<int64_t>(n, 1 << 30)));
  }
  if (f == 34 && o->image_path != nullptr)
    e->text("IMGPATH", o->image_path, static_cast<int32_t>(std::strlen(o->image_path)));
}

}  // namespace

Status annotate_observation_to_template(void* observation, void* context, void*, void*) {
  auto* o = static_cast<AnnotateObservation*>(observation);
  auto* ctx = static_cast<AnnotateContext*>(context);
  if (o == nullptr || ctx == nullptr) return ST_ARG_REJECTED;
  // The end call comes before every other test, so it releases the collection even when resources
  // are low.
  if (o->end_flag > 0) return release(ctx);
  if (host_resource_level(g_host->allocator) < kLowResources) {
    host_message_issue(250, 5, 0, nullptr);
    release(ctx);
    return 1;
  }
  if (o->mode <= 0) {
    // A break observation before any entry makes the collection first.
    if (o->mode == -1 && ctx->phase == 3) {
      if (ctx->collection == nullptr) ctx->collection = new_collection(ctx->creator, "List");
      if (ctx->collection == nullptr) return ST_NO_MEMORY;
      const Status s = break_entry(ctx, false);
      if (s < 0) release(ctx);
      return s < 0 ? s : ST_OK;
    }
    return ST_OK;
  }
  if (ctx->collection == nullptr) ctx->collection = new_collection(ctx->creator, "List");
  if (ctx->collection == nullptr) return ST_NO_MEMORY;
  Status s = ST_OK;
  if (ctx->first_break_flag == 0 && ctx->second_break_flag != 0 && ctx->phase != 1 &&
      ctx->procedure_code == 1 && o->mode == 1)
    s = break_before(ctx);
  Entry e;
  if (s >= 0) {
    e.array = new_collection(ctx->creator, "Associativearray");
    // The entry is appended while still empty. If a later put fails, release finds it in the
    // collection and destroys it with the rest; only when the append itself fails must it be
    // destroyed here.
    s = e.array != nullptr ? append(ctx, e.array) : ST_NO_MEMORY;
    if (s < 0 && e.array != nullptr) destroy_object(e.array);
  }
  if (s >= 0) {
    put_variables(o, ctx, &e);
    s = e.status;
  }
  // One failed observation discards all the entries collected so far, not just its own.
  if (s < 0) {
    release(ctx);
    return s;
  }
  return ST_OK;
}

}  // namespace qor::graph
