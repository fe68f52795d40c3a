/*
 * Turns template object trees, single argument records and the tables of data objects into JSON
 * text. For a tree, an object writer walks the attributes of a template object and a value writer
 * handles each one, calling back into the object writer for nested templates. Both append to one
 * string and share a set of the objects already written, which starts empty for each public call.
 * Tables take a separate path that reads columns and rows directly and shares only the text and
 * number helpers.
 */
#include "tools/qor/graph_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/graph_procs.h"
#include "host/output/json.h"
#include "host/template/template_instance.h"

namespace qor::cli {
namespace {

std::string quoted(std::string_view text) {
  std::string out;
  host::json_append_string(out, text);
  return out;
}

// Gives FAMILY.CLASS as one text, or an empty text when the look-up fails. The names come with
// lengths, which are used instead of relying on a terminator.
std::string class_of_object(void* object) {
  const char *family = nullptr, *name = nullptr;
  int32_t fl = 0, nl = 0;
  if (host_object_class_name(object, &family, &fl, &name, &nl) < 0) return {};
  return std::string(family, static_cast<size_t>(fl)) + "." +
         std::string(name, static_cast<size_t>(nl));
}

// Declared ahead because the object and value writers call each other.
void object_json(void* object, std::set<void*>* seen, std::string* out);

void value_json(const ArgRecord& r, std::set<void*>* seen, std::string* out) {
  switch (r.type) {
    case AT_FLAG:
      *out += std::to_string(r.value.flag);
      return;
    case AT_INT16: {
      int16_t v = 0;
      // Copies just the first two bytes of the value, as the record is read here as a 16-bit
      // number.
      std::memcpy(&v, &r.value, sizeof v);
      *out += std::to_string(v);
      return;
    }
    case AT_INT:
      *out += std::to_string(r.value.i32);
      return;
    case AT_YESNO:
      *out += r.value.yesno.yes != 0 ? "1" : "0";
      return;
    case AT_DOUBLE:
      *out += json_number(r.value.dbl);
      return;
    case AT_TEXT:
      *out += quoted(std::string_view(r.text() != nullptr ? r.text() : "", r.text_length()));
      return;
    case AT_STRING: {
      const auto* v = static_cast<const HostString*>(r.as_ptr());
      *out += v != nullptr ? quoted(std::string_view(v->text, v->length)) : "null";
      return;
    }
    case AT_OBJECT:
      // Order matters: null first, then templates, then associative arrays; whatever object is
      // left is treated as a list.
      if (r.as_ptr() == nullptr) {
        *out += "null";
      } else if (host::is_template(r.as_ptr())) {
        object_json(r.as_ptr(), seen, out);
      } else if (host::is_associative_array(r.as_ptr())) {
        // An associative array (an annotate entry): its names and values,
        // a one-character value as a text of one character.
        *out += "{";
        bool first = true;
        for (const auto& [name, v] : host::collection_named_items(r.as_ptr())) {
          if (!first) *out += ",";
          first = false;
          *out += quoted(name) + ":";
          // Only inside an associative array is a flag written as a character: 65 gives "A" here
          // but 65 as a plain attribute.
          if (v.type == AT_FLAG) {
            *out += quoted(std::string(1, static_cast<char>(v.value.flag)));
          } else {
            value_json(v, seen, out);
          }
        }
        *out += "}";
      } else {
        // A list: its items in order.
        void* list = r.as_ptr();
        ArgRecord n = arg_empty(ATTR_ITEM_COUNT, AT_INT);
        object_get_attributes(list, 1, &n);
        *out += "[";
        // List positions start at 1. An item that can't be fetched is written as null, so the
        // items after it keep their places.
        for (int32_t i = 1; i <= n.as_int(); ++i) {
          ArgRecord get[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM)};
          if (i > 1) *out += ",";
          if (invoke_method(list, nullptr, MID_GET, 2, get) < 0) {
            *out += "null";
          } else {
            value_json(get[1], seen, out);
          }
        }
        *out += "]";
      }
      return;
    default:
      *out += "\"pointer\"";
      return;
  }
}

void object_json(void* object, std::set<void*>* seen, std::string* out) {
  const std::string name = host::object_name_text(object);
  // The object is marked before its attributes are walked, so one that refers back to itself ends
  // as "@name" instead of recursing forever. Marks are never removed: an object shared by two
  // parents is written in full once and as "@name" after that.
  if (!seen->insert(object).second) {
    *out += quoted("@" + name);
    return;
  }
  *out += "{\"class\":" + quoted(class_of_object(object)) + ",\"name\":" + quoted(name) +
          ",\"attributes\":{";
  bool first = true;
  TemplatePart* part = host::template_part(object);
  // Attributes keep the order of the linked list, with their numeric keys written as text because
  // JSON member names must be strings.
  for (const TemplateAttrEntry* e = part->attributes; e != nullptr; e = e->next) {
    if (!first) *out += ",";
    first = false;
    *out += "\"" + std::to_string(e->record.key) + "\":";
    value_json(e->record, seen, out);
  }
  *out += "}}";
}

}  // namespace

// JSON has no NaN or infinity, so both become the text ".".
std::string json_number(double v) {
  if (!std::isfinite(v)) return "\".\"";
  // The shortest text that reads back as the same double.
  char buffer[40];
  // to_chars writes no terminator, so the length comes from the end pointer. The shortest form may
  // use an exponent: 100000 gives 1e+05. Forty bytes hold any double in this form.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

std::string graph_value_json(const ArgRecord& r) {
  std::set<void*> seen;
  std::string out;
  value_json(r, &seen, &out);
  return out;
}

std::string graph_tree_json(void* root) {
  if (root == nullptr) return "null";
  std::set<void*> seen;
  std::string out;
  object_json(root, &seen, &out);
  return out;
}

std::string graph_data_json(void* data_object) {
  const host::GraphData* d = host::graph_data_of(data_object);
  if (d == nullptr) return "null";
  std::string out = "{\"name\":" + quoted(d->name) + ",\"description\":" + quoted(d->description) +
                    ",\"columns\":[";
  for (size_t i = 0; i < d->columns.size(); ++i) {
    const host::GraphColumn& c = d->columns[i];
    if (i > 0) out += ",";
    out += "{\"name\":" + quoted(c.name) + ",\"type\":" + std::to_string(c.type) +
           ",\"label\":" + quoted(c.label) + ",\"size\":" + std::to_string(c.size) +
           ",\"width\":" + std::to_string(c.width) + ",\"format\":";
    // A format is a triple of name, width and decimals; a column without one gets null.
    out += c.has_format ? "[" + quoted(c.format) + "," + std::to_string(c.format_width) + "," +
                              std::to_string(c.format_decimals) + "]"
                        : "null";
    out += "}";
  }
  out += "],\"rows\":[";
  for (size_t r = 0; r < d->rows.size(); ++r) {
    if (r > 0) out += ",";
    out += "[";
    // Goes by the row's own length, not the column count. Each cell picks its form by its own text
    // mark, and a NaN number comes out as ".".
    for (size_t i = 0; i < d->rows[r].size(); ++i) {
      const host::GraphValue& v = d->rows[r][i];
      if (i > 0) out += ",";
      out += v.is_text ? quoted(v.text) : json_number(v.number);
    }
    out += "]";
  }
  out += "]}";
  return out;
}

}  // namespace qor::cli
