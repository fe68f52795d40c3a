// A compiled template as text, for `qor compile --dump` and the tests: its
// attributes with their value forms, references, switches, declarations,
// rules and nested definitions, one item a line, nested ones indented.
#include <cstdio>
#include <string>

#include "common/abi/vocabulary.h"
#include "host/classes.h"
#include "host/expr/expr.h"
#include "host/host.h"
#include "host/services.h"
#include "host/template/event_template.h"
#include "host/template/package_template.h"
#include "host/template/style_template.h"
#include "host/template/table_family.h"
#include "host/template/template_instance.h"
#include "host/template/template_rules.h"
#include "host/template/text_block.h"

namespace qor::host {
namespace {

// Copies by the stored length, so the text needs no terminator and may hold zero bytes. A null
// pointer gives an empty string, which callers can't tell from an empty text.
std::string text_of(const HostString* s) {
  return s != nullptr ? std::string(s->text, s->length) : std::string();
}

// Falls back to the plain decimal number when the lookup fails or yields no text, so an unknown id
// still shows up in the dump.
std::string id_name(int32_t id) {
  const char* text = nullptr;
  int32_t length = 0;
  if (hostimpl::host_id_name(id, &text, &length) == ST_OK && text != nullptr) {
    return std::string(text, static_cast<size_t>(length));
  }
  return std::to_string(id);
}

// The result begins with a comma because it is appended inside the parenthesis that value_text
// leaves open for a string. A form without a case adds nothing.
const char* form_name(int32_t form) {
  switch (form) {
    case VALUE_FORM_KEYWORD:
      return ", keyword";
    case VALUE_FORM_PARENT:
      return ", parent";
    case VALUE_FORM_QUOTED:
      return ", quoted";
    default:
      return "";
  }
}

// Fifteen significant digits keep 0.1 as "0.1" instead of 0.10000000000000001, but two doubles
// that differ only beyond that print alike.
std::string number_text(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  return buffer;
}

// A key of 0 marks a reference to nothing. Otherwise value.ptr is read as a HostString without a
// look at the type, and the key is printed as the kind after the name.
std::string reference_text(const ArgRecord& inner) {
  if (inner.key == 0) return "_undef_";
  return text_of(static_cast<const HostString*>(inner.value.ptr)) + " (" + id_name(inner.key) + ")";
}

std::string value_text(const ArgRecord& r) {
  switch (r.type) {
    case AT_FLAG:
      return std::string("'") + static_cast<char>(r.value.flag) + "' (letter)";
    case AT_INT:
      return std::to_string(r.value.i32) + " (integer)";
    case AT_DOUBLE:
      return number_text(r.value.dbl) + " (number)";
    case AT_YESNO:
      return std::string(r.value.yesno.yes != 0 ? "on" : "off") + " (switch)";
    case AT_STRING:
      // The parenthesis stays open on purpose: dump_attributes adds the value form and closes it.
      // Any other caller has to do the same.
      return "\"" + text_of(static_cast<const HostString*>(r.value.ptr)) + "\" (text";
    case AT_REF:
      // The address leads to the entry's own copy of the record; without one, only the bare word
      // is printed.
      return r.address != nullptr
                 ? reference_text(*static_cast<const ArgRecord*>(r.address)) + " (reference)"
                 : "(reference)";
    case AT_OBJECT:
      return "(object)";
    default:
      return "(type " + std::to_string(r.type) + ")";
  }
}

// Depth must not be negative, since the cast to size_t would turn it into a huge count of blanks.
void line(std::string* out, int depth, const std::string& text) {
  out->append(static_cast<size_t>(2 * depth), ' ');
  *out += text;
  *out += '\n';
}

void dump_attributes(const TemplatePart* part, int depth, std::string* out) {
  for (const TemplateAttrEntry* e = part->attributes; e != nullptr; e = e->next) {
    std::string v = value_text(e->record);
    // A quoted text abc is built up as "abc" (text, then ", quoted", then the closing parenthesis.
    if (e->record.type == AT_STRING) v += std::string(form_name(e->value_form)) + ")";
    line(out, depth,
         "attribute " + id_name(e->record.key) + " = " + v + (e->hidden != 0 ? " hidden" : ""));
    // A style block is shown under its attribute with its settings.
    if (e->record.type == AT_OBJECT && is_style(e->record.value.ptr)) {
      *out += style_dump(e->record.value.ptr, depth + 1);
    }
  }
  for (const TemplateRefEntry* e = part->references; e != nullptr; e = e->next) {
    line(out, depth,
         "reference " + id_name(e->record.key) + " = " + reference_text(e->inner) +
             (e->hidden != 0 ? " hidden" : ""));
  }
}

// Walks from the object's own class up through its parents. A switch is listed only if its bit is
// in switch_set, so one explicitly turned off prints "off" while one never set is absent.
void dump_switches(void* object, const TemplatePart* part, int depth, std::string* out) {
  for (HostClass* c = class_of(object_class(object)); c != nullptr; c = c->parent) {
    for (const AttrRow& row : c->attributes) {
      // The range test comes before template_switch so that no bit outside the blocks is read:
      // with 29 bytes, bits 1 to 231 pass. The row conditions match is_switch_row, which decides
      // what is stored there.
      if (row.type != AT_YESNO || row.offset >= 0 || row.bit < 1 ||
          row.bit >= kTemplateSwitchBytes * 8 || !template_switch(part->switch_set, row.bit)) {
        continue;
      }
      line(out, depth,
           "switch " + id_name(row.number) + " = " +
               (template_switch(part->switch_values, row.bit) ? "on" : "off"));
    }
  }
}

// A kind without a case prints the name with no value. Name n, kind 4, value 3 and label Count
// give "n = 3 label Count".
std::string declaration_text(const DeclarationEntry* e) {
  std::string t = text_of(e->name);
  switch (e->value_kind) {
    case 4:
      t += " = " + std::to_string(e->value.i32);
      break;
    case 5:
      t += " = " + number_text(e->value.dbl);
      break;
    case AT_STRING:
      t += " = \"" + text_of(e->value.string) + "\"";
      break;
    default:
      break;
  }
  if (e->label != nullptr) t += " label " + text_of(e->label);
  return t;
}

void dump_declarations(const TemplatePart* part, int depth, std::string* out) {
  const DefinitionScratch* d = part->scratch;
  if (d == nullptr) return;
  // This table fixes the order of the output: all dynamic entries, then mvar, then nmvar, each
  // list in chain order.
  const struct {
    const char* word;
    const DeclarationEntry* list;
  } lists[] = {{"dynamic", d->dynamic_list}, {"mvar", d->mvar_list}, {"nmvar", d->nmvar_list}};
  for (const auto& l : lists) {
    for (const DeclarationEntry* e = l.list; e != nullptr; e = e->next) {
      line(out, depth, std::string(l.word) + " " + declaration_text(e));
    }
  }
}

std::string expression_text(const ExprNode* e) {
  return e != nullptr ? expr_to_text(e) : std::string("(none)");
}

// Into, as and style appear only when the rule has them. A style block is merely mentioned here;
// its settings are not printed.
void dump_rules(const char* word, const void* list, int depth, std::string* out) {
  if (list == nullptr) return;
  const auto* rules = static_cast<const RuleList*>(list);
  for (const Rule& r : rules->rules) {
    std::string t = std::string(word) + " " + expression_text(r.condition);
    if (r.value != nullptr) t += " into " + expression_text(r.value);
    if (r.element != nullptr) t += " as " + text_of(r.element);
    if (r.style != nullptr) t += " with a style block";
    line(out, depth, t);
  }
}

// Declared ahead because dump_nested and dump_template call each other.
void dump_template(void* object, int depth, std::string* out);

void dump_nested(const TemplatePart* part, int depth, std::string* out) {
  for (const TemplateNestedEntry* e = part->nested; e != nullptr; e = e->next) {
    // The parent template can stand in the nested list without belonging to it; template_destroy
    // passes over the same entry. Without this test the parent's whole definition would be printed
    // inside this one.
    if (e->object == nullptr || e->object == part->parent_template) continue;
    dump_template(e->object, depth, out);
  }
}

void dump_template(void* object, int depth, std::string* out) {
  TemplatePart* part = template_part(object);
  const TemplateAttrEntry* name = nullptr;
  for (const TemplateAttrEntry* e = part->attributes; e != nullptr; e = e->next) {
    // The type is checked as well as the key because the head line below casts the value to a
    // HostString.
    if (e->record.key == ARG_NAME && e->record.type == AT_STRING) name = e;
  }
  std::string head = "define " + class_of(object_class(object))->full;
  if (name != nullptr)
    head += " " + text_of(static_cast<const HostString*>(name->record.value.ptr));
  if (template_host_fields(part)->anonymous != 0) head += " (anonymous)";
  line(out, depth, head);
  dump_attributes(part, depth + 1, out);
  dump_switches(object, part, depth + 1, out);
  dump_declarations(part, depth + 1, out);
  dump_rules("translate", part->translate_rules, depth + 1, out);
  dump_rules("cellstyle", part->cellstyle_rules, depth + 1, out);
  // Compares the exact class name, so a class derived from TEMPLATE.EVENT does not match.
  if (class_of(object_class(object))->full == "TEMPLATE.EVENT")
    *out += event_dump(object, depth + 1);
  *out += table_family_dump(object, depth + 1);
  if (is_package(object)) *out += package_dump(object, depth + 1);
  *out += text_block_dump(object, depth + 1);
  // A style template's nested definitions are its elements.
  if (is_style(object)) {
    *out += style_dump(object, depth + 1);
  } else {
    dump_nested(part, depth + 1, out);
  }
  // Uses the depth of the head line, so each end lines up with its define.
  line(out, depth, "end");
}

}  // namespace

// One string is handed down through the recursion and each helper appends to it, so line order is
// simply call order. A null object gives an empty string.
std::string template_dump(void* object) {
  std::string out;
  if (object != nullptr) dump_template(object, 0, &out);
  return out;
}

}  // namespace qor::host
