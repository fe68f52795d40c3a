// The style template's store (183) and source (1810). A style object is the
// template, one of its elements, or the attribute list of a style block
// (STYLE = [...]); each stores its settings after the base template's frame
// and writes them back as the statements that compile to the same settings.
#include "template/compile/template_style_store.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/store.h"
#include "common/abi/style_template.h"
#include "common/abi/table_template.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "template/compile/style_attributes.h"
#include "template/compile/template_family.h"
#include "template/compile/template_pool.h"
#include "template/compile/template_shared.h"
#include "template/compile/template_template_store.h"

namespace qor::tmpl {
namespace {

// Writes a compiled style object out in two forms: store records and source tokens.
// template_style_save lets the parent class write its records first, then adds a frame of its own
// with the FROM name, the counts and the settings. template_style_write_source puts FROM, notes,
// switches and nested elements into a token list, and the settings when there are no nested
// elements. Both walk the two linked lists of the StylePart and choose by value_kind, in
// save_value and put_value, so a new kind has to be added to both. A negative status ends the walk
// and is passed up.
constexpr std::string_view kGradientPrefixes[] = {
    ":slg:", ":rlg:", ":seg:", ":reg:", ":scg:", ":rcg:"};

// Words of the value codes, in code order; the stored codes index them.
constexpr const char* kUnitWords[] = {"",   "pt",  "in", "cm", "px", "%",
                                      "mm", "spx", "ex", "em", "pc"};
// A unit code added without its word stops the build here. The other word tables have no such
// check and depend on the bounds test in code_word.
static_assert(std::size(kUnitWords) == kStyleUnitCount);
// Code 0 is "medium". A separate weight setting writes that word, but put_font takes weight 0 as
// not given and leaves it out.
constexpr const char* kWeightWords[] = {"medium",    "extra_light", "light",      "demi_light",
                                        "demi_bold", "bold",        "extra_bold", "black"};
constexpr const char* kStyleWords[] = {"roman", "italic", "slant"};
constexpr const char* kWidthWords[] = {"normal", "extra_compressed", "compressed", "narrow",
                                       "wide",   "expanded"};
struct JustRow {
  char letter;
  const char* word;
};
// Unlike the tables above, this one is searched by letter, because the stored number of a
// justification is the letter's character code: 'C' gives "center".
constexpr JustRow kJustWords[] = {{'B', "bottom"},  {'C', "center"}, {'D', "dec"},
                                  {'J', "justify"}, {'L', "left"},   {'M', "middle"},
                                  {'R', "right"},   {'T', "top"}};

// N is deduced from the table, so a code outside it gives an empty word instead of a read past the
// end. With the three style words, code 2 gives "slant" and code 3 gives "".
template <size_t N>
const char* code_word(const char* const (&words)[N], int32_t code) {
  return code >= 0 && static_cast<size_t>(code) < N ? words[code] : "";
}

// A null string becomes an empty one, so callers that must tell the two apart have to test the
// pointer first.
std::string text_of(const HostString* s) {
  return s != nullptr ? std::string(s->text, s->length) : std::string();
}

// Two nulls count as equal, a null and a text do not. The comparison is by bytes, so it depends on
// case.
bool same_text(const HostString* a, const HostString* b) {
  return a == b || (a != nullptr && b != nullptr && a->length == b->length &&
                    std::memcmp(a->text, b->text, a->length) == 0);
}

// Index 0 stands for "no text". A text not yet in the table is added by this call, so the order of
// the calls decides which index each text receives.
int32_t index_of(void* table, const HostString* value) {
  if (value == nullptr) return 0;
  int32_t index = 0;
  host_store_object_index(table, value, &index, 1);
  return index;
}

// --- store

struct Saver {
  void* writer;
  void* table;
  // Null when the caller of the save passed no third argument; user formats are then not
  // collected.
  void* collector;
  // Supplies the allocator and context that store_expression needs.
  TemplatePart* part;
  void* instance;
};

Status save_user_format(const Saver& v, const HostString* format) {
  if (v.collector == nullptr || format == nullptr) return ST_OK;
  // The format's name: the text before its width and decimals.
  const std::string text = text_of(format);
  // Works back from the end over digits and periods: "dollar12.2" has length 10 and stops at 6,
  // which leaves "dollar". A format that is all width and decimals, such as "8.2", ends at 0 and
  // passes an empty name.
  size_t end = text.size();
  // The cast is needed because isdigit is undefined for negative values, which a plain char can
  // hold for bytes above 127.
  while (end > 0 &&
         (std::isdigit(static_cast<unsigned char>(text[end - 1])) != 0 || text[end - 1] == '.')) {
    --end;
  }
  return template_save_user_format(v.instance, v.collector, text.data(), static_cast<int32_t>(end));
}

// The setting's attribute ("i") and its value's records, written as one
// group: the attribute id, or for a quoted attribute name that name's index.
Status save_value(const Saver& v, const StyleAttributeSetting& s, int32_t id) {
  // Each format letter pairs with one argument: i with a 32-bit integer, s with a 16-bit one, c
  // with a character and d with a double. Letters and arguments have to be changed together.
  void* w = v.writer;
  switch (s.value_kind) {
    case SVK_REFERENCE: {
      // Indexes are given in the order the records name them.
      const int32_t value = index_of(v.table, s.value.string);
      // One field holds two kinds of argument. A referenced attribute is stored negated, so id 5
      // becomes -5, while an argument text is stored as its table index.
      const int32_t argument = s.referenced_attribute != 0 ? -s.referenced_attribute
                                                           : index_of(v.table, s.argument.string);
      Status st = host_store_write(w, "iiiis", id, value, argument, 0,
                                   static_cast<int16_t>(s.reference_kind));
      if (st < 0 || s.reference_kind != SRK_EXPRESSION) return st;
      // An expression reference without a compiled form still gets two zero integers in the place
      // where store_expression would have written.
      if (s.unit.compiled == nullptr) return host_store_write(w, "ii", 0, 0);
      return store_expression(v.part->allocator, part_context(v.part), w, v.table, s.unit.compiled,
                              0);
    }
    case SVK_LITERAL: {
      // The fifth colour byte tells which kind of value this is, the first four are its
      // components.
      const uint8_t kind = s.argument.colour[4];
      const int32_t value = index_of(v.table, s.value.string);
      // The four components follow the kind when it is kStyleColourValid or 0. With another kind
      // the record ends after the kind, so its length depends on that field.
      if (kind != kStyleColourValid && kind != 0) {
        return host_store_write(w, "iis", id, value, static_cast<int16_t>(kind));
      }
      return host_store_write(
          w, "iisssss", id, value, static_cast<int16_t>(kind),
          static_cast<int16_t>(s.argument.colour[0]), static_cast<int16_t>(s.argument.colour[1]),
          static_cast<int16_t>(s.argument.colour[2]), static_cast<int16_t>(s.argument.colour[3]));
    }
    case SVK_FONT: {
      // Both indexes are taken in statements of their own. C++ leaves the order in which arguments
      // are evaluated open, so two index_of calls inside one argument list could number the texts
      // either way round.
      const int32_t face = index_of(v.table, s.value.string);
      const int32_t number = index_of(v.table, s.number_text);
      return host_store_write(w, "iiidssss", id, face, number, s.number,
                              static_cast<int16_t>(s.unit.unit), static_cast<int16_t>(s.weight),
                              static_cast<int16_t>(s.style), static_cast<int16_t>(s.width));
    }
    // The number is stored along with the text it was written as, since put_number prefers the
    // text when there is one.
    case SVK_LENGTH:
      return host_store_write(w, "idis", id, s.number, index_of(v.table, s.number_text),
                              static_cast<int16_t>(s.unit.unit));
    case SVK_TEXT:
      // A text is added to the table whether or not it was quoted: a value
      // used nowhere else would otherwise have no index.
      return host_store_write(w, "iic", id, index_of(v.table, s.value.string),
                              static_cast<char>(s.reference_kind & 0xFF));
    // Switch values and justification letters both sit in value.number and share one record
    // layout.
    case SVK_SWITCH:
    case SVK_JUST:
      return host_store_write(w, "is", id, static_cast<int16_t>(s.value.number));
    case SVK_WEIGHT:
      return host_store_write(w, "is", id, static_cast<int16_t>(s.weight));
    case SVK_STYLE:
      return host_store_write(w, "is", id, static_cast<int16_t>(s.style));
    case SVK_WIDTH:
      return host_store_write(w, "is", id, static_cast<int16_t>(s.width));
    case SVK_FORMAT: {
      const Status st = host_store_write(w, "ii", id, index_of(v.table, s.value.string));
      // The format's name is handed to the collector after its record is written, and not at all
      // if that write failed.
      return st < 0 ? st : save_user_format(v, s.value.string);
    }
    // A kind without a value, such as SVK_UNDEFINED, is stored as the id alone; the kind written
    // just before by save_setting identifies it.
    default:
      return host_store_write(w, "i", id);
  }
}

Status save_setting(const Saver& v, const StyleAttributeSetting& s) {
  // Attribute id 0 means the attribute was given as a quoted name. The kind is then stored
  // negated, so kind 4 becomes -4, which marks the id that follows as a table index instead of an
  // attribute id.
  const bool named = s.attribute == 0;
  const Status st =
      host_store_write(v.writer, "scc", static_cast<int16_t>(named ? -s.value_kind : s.value_kind),
                       static_cast<char>(s.marked), static_cast<char>(s.literal));
  return st < 0 ? st : save_value(v, s, named ? index_of(v.table, s.attribute_name) : s.attribute);
}

int32_t list_length(const StyleAttributeSetting* s) {
  int32_t n = 0;
  for (; s != nullptr; s = s->next) ++n;
  return n;
}

// The counts precede the settings, so both lists are walked once for their lengths before anything
// is written.
Status save_settings(const Saver& v, const StylePart* style) {
  const int32_t first = list_length(style->settings);
  const int32_t second = list_length(style->named_settings);
  int32_t references = 0;
  for (const StyleAttributeSetting* s = style->settings; s != nullptr; s = s->next) {
    // References are counted in the first list alone and need a nonzero reference kind. Five
    // settings with two such references, and one named setting, give the counts 5, 1 and 2.
    if (s->value_kind == SVK_REFERENCE && s->reference_kind != 0) ++references;
  }
  Status st =
      host_store_write(v.writer, "siiis", TAG_COUNTS, first, second, references, TAG_ATTRIBUTES);
  for (const StyleAttributeSetting* s = style->settings; st >= 0 && s != nullptr; s = s->next) {
    st = save_setting(v, *s);
  }
  // The named settings follow the others, in the same order as their counts. The source writes the
  // two lists the other way round.
  for (const StyleAttributeSetting* s = style->named_settings; st >= 0 && s != nullptr;
       s = s->next) {
    st = save_setting(v, *s);
  }
  return st;
}

// --- source

struct Writer {
  void* list;
  TemplatePart* part;
  bool inherit;  // RPX_INHERIT: inherited elements and settings are written too
};

// All three false means the template itself or a plain style element.
struct ElementFlags {
  bool is_class = false, is_context = false, is_scheme = false;
};

ElementFlags flags_of(void* object) {
  // The records start out empty and are tested for type before use, so an attribute the object
  // does not answer leaves its flag false.
  ArgRecord r[3] = {arg_empty(ATTR_STYLE_CLASS), arg_empty(ATTR_STYLE_CONTEXT),
                    arg_empty(ATTR_STYLE_SCHEME)};
  object_get_attributes(object, 3, r);
  ElementFlags f;
  f.is_class = r[0].type == AT_YESNO && r[0].as_yes();
  f.is_context = r[1].type == AT_YESNO && r[1].as_yes();
  f.is_scheme = r[2].type == AT_YESNO && r[2].as_yes();
  return f;
}

// The found flag is separate from the result because a name attribute can be present and still
// hold a null string.
const HostString* name_of(void* object, bool* found) {
  ArgRecord r = arg_empty(ARG_NAME);
  *found = object_get_attributes(object, 1, &r) >= 0 && r.type == AT_STRING;
  return *found ? static_cast<const HostString*>(r.as_ptr()) : nullptr;
}

std::string lower_name(int32_t id) {
  const char* text = nullptr;
  int32_t length = 0;
  // Id 0 and an id without a name give an empty word, not an error.
  if (id == 0 || host_id_name(id, &text, &length) < 0 || text == nullptr) return {};
  std::string out(text, static_cast<size_t>(length));
  // The lower-casing is done on the copy, so the host's own text of the name stays as it is.
  host_text_lower(out.data(), static_cast<int32_t>(out.size()));
  return out;
}

// The keyword a setting's attribute is written with.
std::string attribute_word(const StyleAttributeSetting& s, bool scheme) {
  if (s.attribute == 0) return quoted_text(text_of(s.attribute_name), QUOTE_SINGLE);
  // A scheme setting's id is already a name id. For the other elements it is an attribute id and
  // goes through style_attribute_name_id first.
  if (scheme) return lower_name(s.attribute);
  return lower_name(style_attribute_name_id(s.attribute));
}

Status put_number(const Writer& w, const HostString* text, double number) {
  // The kept text wins over the number, so a size keyed as 1.50 comes back as 1.50 and not as 1.5.
  if (text != nullptr) return put_word(w.list, text_of(text));
  return template_put_number(number, w.list);
}

Status put_unit(const Writer& w, int32_t unit) {
  // Unit 0 is "no unit". Otherwise the join mark ties the word to the number before it: 12 and
  // code 1 give 12pt.
  if (unit == 0) return ST_OK;
  Status s = put_mark(w.list, MARK_JOIN);
  return s < 0 ? s : put_word(w.list, std::string(code_word(kUnitWords, unit)));
}

Status put_reference(const Writer& w, const StyleAttributeSetting& s) {
  HostString* text = nullptr;
  Status st;
  // A reference to an attribute is written as name(attribute) with the attribute unquoted, any
  // other argument as name('argument').
  if (s.referenced_attribute != 0) {
    const std::string name = lower_name(style_attribute_name_id(s.referenced_attribute));
    st = host_text_printf(w.part->string_pool, &text, 4096, "%k(%.*s)", s.value.string,
                          static_cast<int>(name.size()), name.data());
  } else {
    // The argument is quoted as every single-quoted text is, so that a quote
    // inside it reads back.
    const std::string argument = quoted_text(text_of(s.argument.string), QUOTE_SINGLE);
    st = host_text_printf(w.part->string_pool, &text, 65536, "%k(%.*s)", s.value.string,
                          static_cast<int>(argument.size()), argument.data());
  }
  return st < 0 ? st : put_word(w.list, text_of(text));
}

// A font: ("face", size unit, words) or, for a scheme font, its name alone.
Status put_font(const Writer& w, const StyleAttributeSetting& s) {
  const bool literal = s.literal != 0;
  Status st = ST_OK;
  // Checks the running status before both steps, so after a failure the remaining calls do nothing
  // and the first error is what put_font returns.
  auto join = [&](const std::string& word) {
    if (st >= 0) st = put_mark(w.list, MARK_JOIN);
    if (st >= 0) st = put_word(w.list, word);
  };
  if (literal) {
    st = put_word(w.list, text_of(s.value.string));
  } else {
    st = put_word(w.list, "(", 1);
    join(quoted_text(text_of(s.value.string), QUOTE_DOUBLE));
  }
  // Size 0 means no size was given, while a NaN size still counts as one.
  const bool sized = s.number != 0 || std::isnan(s.number);
  const bool words = s.weight != 0 || s.style != 0 || s.width != 0;
  // This comma is needed for the words even when no size stands behind it, because they belong in
  // the third place. Weight 5 without a size gives ("face",,bold), and with size 12 in unit 1 it
  // gives ("face",12pt,bold).
  if (sized || words) join(",");
  if (sized) {
    if (st >= 0) st = put_mark(w.list, MARK_JOIN);
    if (st >= 0) st = put_number(w, s.number_text, s.number);
    if (st >= 0) st = put_unit(w, s.unit.unit);
  }
  if (words) {
    join(",");
    bool first = true;
    auto word = [&](const char* text) {
      // The first word is joined to the comma; later ones are put without a join mark so that they
      // stay separate words, as in bold italic.
      if (first) {
        join(text);
      } else if (st >= 0) {
        st = put_word(w.list, std::string(text));
      }
      first = false;
    };
    // Code 0 is skipped in all three groups, so medium, roman and normal do not appear inside a
    // font.
    if (s.weight != 0) word(code_word(kWeightWords, s.weight));
    if (s.style != 0) word(code_word(kStyleWords, s.style));
    if (s.width != 0) word(code_word(kWidthWords, s.width));
  }
  if (!literal) join(")");
  return st;
}

bool is_gradient_text(int32_t attribute, const std::string& text) {
  // Gradient texts are looked for in the background image alone. The prefixes are five characters
  // long, so a text of four or fewer cannot match, and the match depends on case.
  if (attribute != ATTR_STYLE_BACKGROUND_IMAGE || text.size() <= 4) return false;
  for (std::string_view p : kGradientPrefixes) {
    if (text.compare(0, p.size(), p) == 0) return true;
  }
  return false;
}

Status put_text(const Writer& w, const StyleAttributeSetting& s) {
  std::string text = text_of(s.value.string);
  if (is_gradient_text(s.attribute, text)) {
    HostString* notation = nullptr;
    // A text that is no gradient text after all is written as it stands.
    if (host_gradient_spec_value(w.part->string_pool, text.data(),
                                 static_cast<int32_t>(text.size()), &notation) >= 0) {
      // The stored gradient text is replaced by the notation the host gives back for it, and
      // quoted below like an ordinary text unless flagged otherwise.
      text = text_of(notation);
    }
  }
  const bool unquoted = (s.reference_kind & 0xFF) != 0;
  return put_word(w.list, unquoted ? text : quoted_text(text, QUOTE_DOUBLE));
}

// The source counterpart of save_value: it puts the value that follows the "=" sign.
Status put_value(const Writer& w, const StyleAttributeSetting& s) {
  switch (s.value_kind) {
    case SVK_REFERENCE:
      return put_reference(w, s);
    case SVK_LITERAL: {
      std::string text = text_of(s.value.string);
      // Literal names are stored with underscores and written with blanks: very_light_blue becomes
      // very light blue.
      for (char& c : text) {
        if (c == '_') c = ' ';
      }
      return put_word(w.list, text);
    }
    case SVK_FONT:
      return put_font(w, s);
    case SVK_LENGTH: {
      Status st = put_number(w, s.number_text, s.number);
      return st < 0 ? st : put_unit(w, s.unit.unit);
    }
    case SVK_TEXT:
      return put_text(w, s);
    case SVK_SWITCH:
      // Above zero is on, zero is off and below zero is auto.
      return put_word(w.list, std::string(s.value.number > 0    ? "on"
                                          : s.value.number == 0 ? "off"
                                                                : "auto"));
    case SVK_JUST:
      for (const JustRow& row : kJustWords) {
        if (row.letter == s.value.number) return put_word(w.list, std::string(row.word));
      }
      // A number that matches no letter still puts a word, an empty one.
      return put_word(w.list, std::string());
    case SVK_WEIGHT:
      return put_word(w.list, std::string(code_word(kWeightWords, s.weight)));
    case SVK_STYLE:
      return put_word(w.list, std::string(code_word(kStyleWords, s.style)));
    case SVK_WIDTH:
      return put_word(w.list, std::string(code_word(kWidthWords, s.width)));
    case SVK_FORMAT:
      return put_word(w.list, text_of(s.value.string));
    case SVK_UNDEFINED:
      return put_word(w.list, "_undef_", 7);
    // A kind with no case above puts nothing after the equals sign and does not count as a
    // failure.
    default:
      return ST_OK;
  }
}

}  // namespace

Status template_style_write_setting(void* list, TemplatePart* part, bool scheme,
                                    const StyleAttributeSetting& s, bool more) {
  // The inherit switch can be false here because put_value and its helpers do not look at it;
  // choosing the settings is up to the caller.
  const Writer w{list, part, false};
  Status st = put_word(list, attribute_word(s, scheme));
  if (st >= 0) st = put_word(list, s.marked != 0 ? "=|" : "=");
  if (st >= 0) st = put_value(w, s);
  // The block mark stands between settings, so the last one of a list is called with more set to
  // false.
  if (st >= 0 && more) st = put_mark(list, MARK_BLOCK);
  return st;
}

namespace {

// The settings of the second list, then of the first, separated by line
// breaks; inherited ones only when RPX_INHERIT is on.
std::vector<const StyleAttributeSetting*> settings_written(const Writer& w,
                                                           const StylePart* style) {
  // The vector holds pointers into the style's own lists. Collecting them first lets the callers
  // know whether anything will be written and which setting is the last.
  std::vector<const StyleAttributeSetting*> written;
  for (const StyleAttributeSetting* head : {style->named_settings, style->settings}) {
    for (const StyleAttributeSetting* s = head; s != nullptr; s = s->next) {
      if (s->inherited == 0 || w.inherit) written.push_back(s);
    }
  }
  return written;
}

Status put_settings(const Writer& w, const std::vector<const StyleAttributeSetting*>& written,
                    bool scheme) {
  Status st = ST_OK;
  // With three settings, the first two ask for a separator and the third does not.
  for (size_t i = 0; st >= 0 && i < written.size(); ++i) {
    st = template_style_write_setting(w.list, w.part, scheme, *written[i], i + 1 < written.size());
  }
  return st;
}

// Decides on the slash of a named element. One named setting is enough, inherited or not, while
// the first list needs a setting of the element's own.
bool writes_settings(const Writer& w, const StylePart* style) {
  if (style->named_settings != nullptr) return true;
  for (const StyleAttributeSetting* s = style->settings; s != nullptr; s = s->next) {
    if (s->inherited == 0) return true;
  }
  // With RPX_INHERIT on, an element that has one of its two references gets the slash even without
  // settings of its own.
  return w.inherit && (style->references[0] != nullptr || style->references[1] != nullptr);
}

// NOTES of the template, the text of an element, and PARENT.
Status put_base_records(const Writer& w) {
  Status s = ST_OK;
  for (const TemplateAttrEntry* e = w.part->attributes; s >= 0 && e != nullptr; e = e->next) {
    if (e->record.key == ARG_NOTES && e->record.type == AT_STRING && e->record.as_ptr()) {
      const std::string text =
          quoted_text(text_of(static_cast<const HostString*>(e->record.as_ptr())), QUOTE_DOUBLE);
      // A hidden text is written as a NOTES statement with its own end; otherwise it is the text
      // of the element, set off by a block mark.
      if (e->hidden != 0) {
        s = put_word(w.list, "notes", 5);
        if (s >= 0) s = put_word(w.list, text);
        if (s >= 0) s = put_mark(w.list, MARK_END_STATEMENT);
      } else {
        s = put_mark(w.list, MARK_BLOCK);
        if (s >= 0) s = put_word(w.list, text);
      }
    } else if (e->record.key == ATTR_PLAIN_TEXT && e->record.type == AT_STRING) {
      // 233 holds a style template's PARENT name.
      s = put_word(w.list, "parent", 6);
      if (s >= 0) s = put_word(w.list, "=", 1);
      if (s >= 0) s = put_word(w.list, text_of(static_cast<const HostString*>(e->record.as_ptr())));
      if (s >= 0) s = put_mark(w.list, MARK_END_STATEMENT);
    }
  }
  return s;
}

// The template's switches (LIGHT_ON_DARK, PRIVATE) as the base writes
// switches: everything else of the attribute and reference lists is left
// out, and so are the element kinds.
Status put_switches(void* instance, const Writer& w) {
  // This list names what the base must not write. It is filled completely before arg_ref takes its
  // address, because a later push_back could move the records, and it has to live until the call
  // returns.
  std::vector<ArgRecord> leave = {arg_int(0, ATTR_STYLE_CLASS), arg_int(0, ATTR_STYLE_CONTEXT),
                                  arg_int(0, ATTR_STYLE_SCHEME)};
  for (const TemplateAttrEntry* e = w.part->attributes; e != nullptr; e = e->next) {
    leave.push_back(arg_int(0, e->record.key));
  }
  for (const TemplateRefEntry* e = w.part->references; e != nullptr; e = e->next) {
    leave.push_back(arg_int(0, e->record.key));
  }
  ArgRecord args[3] = {arg_object(0, w.list), arg_int(0, 0),
                       arg_ref(ARG_LEAVE_OUT, leave.data(), leave.size())};
  return invoke_method(instance, nullptr, MID_WRITE_ATTRIBUTES, 3, args);
}

Status put_element(const Writer& w, void* element, int32_t level) {
  const ElementFlags f = flags_of(element);
  // The flags are tested in the order class, context, scheme, so an object with more than one set
  // takes the first keyword.
  const char* kind = f.is_class     ? "class"
                     : f.is_context ? "context"
                     : f.is_scheme  ? "scheme"
                                    : "style";
  bool found = false;
  const std::string name = text_of(name_of(element, &found));
  Status s = put_word(w.list, kind, std::strlen(kind));
  if (s >= 0) {
    // Context and scheme names are held with one leading character that the source does not show,
    // so a five-character name is written as its last four. The empty test is required: substr(1)
    // on an empty string throws.
    s = f.is_context || f.is_scheme
            ? put_word(w.list, quoted_text(name.empty() ? name : name.substr(1), QUOTE_SINGLE))
            : put_word(w.list, name);
  }
  ArgRecord args[3] = {arg_object(0, w.list), arg_int(0, level), arg_int(0, 0)};
  // The element writes its own body through its method, which leads back to
  // template_style_write_source when it is a style object, and the statement is closed here
  // afterwards.
  if (s >= 0) s = invoke_method(element, nullptr, MID_WRITE_SOURCE, 3, args);
  if (s >= 0) s = put_mark(w.list, MARK_END_STATEMENT);
  return s;
}

}  // namespace

Status template_style_save(void* instance, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  if (args == nullptr || count < 2) return ST_STORE_FAILED;
  // The parent's records come first, and nothing of this class is written if they fail.
  if (invoke_method(instance, data->parent, MID_SAVE, count, args) < 0) return ST_STORE_FAILED;
  auto* part = instance_part<TemplatePart>(instance, data);
  const StylePart* style = style_part_of(part);
  const Saver v{args[0].as_ptr(), args[1].as_ptr(),
                count > 2 && args[2].type != AT_NONE ? args[2].as_ptr() : nullptr, part, instance};
  Status s = host_store_write(v.writer, "sli", TAG_FRAME_BEGIN, host_store_version() + 1, 0);
  if (s >= 0 && style->from_name != nullptr) {
    s = host_store_write(v.writer, "si", TAG_STYLE_FROM, index_of(v.table, style->from_name));
  }
  // A style without settings gets no counts record at all, so its frame holds at most the FROM
  // name.
  if (s >= 0 && (style->settings != nullptr || style->named_settings != nullptr)) {
    s = save_settings(v, style);
  }
  if (s >= 0) s = host_store_write(v.writer, "s", TAG_FRAME_END);
  // Whatever failed, the caller sees one status, ST_STORE_FAILED.
  return s < 0 ? ST_STORE_FAILED : ST_OK;
}

Status template_style_write_source(void* instance, const BindingData* data, int32_t, int32_t count,
                                   ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  SourceArgs a;
  Status s = source_args_read(count, args, &a);
  if (s < 0) return s;
  // This class adds nothing to the head part.
  if (a.part == SOURCE_PART_HEAD) return ST_OK;
  auto* part = instance_part<TemplatePart>(instance, data);
  const StylePart* style = style_part_of(part);
  // The debug switch is read once, so the whole object is written under one setting of it.
  const Writer w{a.list, part, debug_list_match("RPX_INHERIT") != 0};
  const ElementFlags f = flags_of(instance);
  bool named = false;
  const HostString* own = name_of(instance, &named);
  // A class or context element inherits from its own name unless FROM named
  // another.
  if (style->from_name != nullptr && !f.is_scheme &&
      (!(f.is_class || f.is_context) || !same_text(style->from_name, own))) {
    // A scheme element does not get a FROM, and a class whose from_name equals its own name gets
    // none either, since that is its default.
    s = put_word(a.list, "from", 4);
    if (s >= 0) s = put_word(a.list, source_name(style->from_name));
  }
  if (s >= 0) s = put_base_records(w);
  // An element with one of the three flags has no template switches to write.
  if (s >= 0 && !(f.is_class || f.is_context || f.is_scheme)) s = put_switches(instance, w);
  if (s < 0) return s;
  bool elements = false;
  for (const TemplateNestedEntry* e = part->nested; s >= 0 && e != nullptr; e = e->next) {
    // The parent template can sit in the nested list as well; it is not an element of this style.
    if (e->object == nullptr || e->object == part->parent_template) continue;
    // Set before the inheritance test on purpose: a style whose elements are all inherited still
    // counts as having elements and so writes no settings below.
    elements = true;
    if (!w.inherit && style_part_of_object(e->object)->inherited_element != 0) continue;
    s = put_element(w, e->object, a.indentation);
  }
  // An object with nested elements ends here, and its own settings are not put into the source.
  if (s < 0 || elements) return s;
  const std::vector<const StyleAttributeSetting*> written = settings_written(w, style);
  // A scheme statement always has its slash.
  if ((named && writes_settings(w, style)) || f.is_scheme) {
    // The slash parts an element's options from its attributes. The attribute list of a style
    // block has no name, so it goes straight to its settings.
    s = put_word(a.list, "/", 1);
    // The block mark is left out when nothing follows, as with a scheme that has no settings.
    if (s >= 0 && !written.empty()) s = put_mark(a.list, MARK_BLOCK);
  }
  return s < 0 ? s : put_settings(w, written, f.is_scheme);
}

}  // namespace qor::tmpl
