// The style attribute setter: the one place where a parsed value becomes
// part of the style template. Value forms become dynamic settings (868);
// every other value becomes the attribute's text (3003): a keyword of the
// host's style vocabulary, a number with its unit, a colour or a name.
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string>

#include "common/abi/style_template.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "template/compile/template_shared.h"
#include "template/css/css_reader.h"

namespace qor::css {
namespace {

// Each row of kAttributeRows names one of these rules, and the switch in css_set_style_attribute
// carries it out. AR_EMPTY appears in no row: it is what an attribute without a row falls back to,
// and it sends the empty text that SettingText starts with.
enum AttributeRule {
  AR_EMPTY,
  AR_TEXT,        // a copy of the text, "_undef_" without one
  AR_TEXT_AS_IS,  // the text (always given)
  AR_BEFORE_AFTER,
  AR_LIST_STYLE,
  AR_COLOUR,
  AR_LENGTH,  // "auto" stores nothing
  AR_NUMBER_UNIT,
  AR_FONT_SIZE,
  AR_NUMBER,
  AR_LINE_STYLE,
  AR_COUNT,
  AR_KEYWORD,
};

// What happens for a keyword code that the attribute's table lacks.
enum OtherCode { OC_NOTHING, OC_EMPTY, OC_UNDEF };

// Maps a run of consecutive keyword codes to names: code c is names[c - first]. A null name marks
// a gap inside the run and is treated like a code outside it, as the other field says.
struct KeywordTable {
  int32_t first;  // the code of names[0]
  const char* const* names;
  int32_t count;
  OtherCode other;
};

// Used with first = 1, so codes 1 and 5 both give "left". The position in each of these arrays is
// the code, so inserting or reordering a name shifts the meaning of every code after it.
constexpr const char* kTextAlign[] = {"left", "right", "center", "justify", "left"};
// Used with first = 4: code 4 is "top", 6 is "middle" and 7 is "bottom". The null at code 5, with
// OC_NOTHING in its row, leaves the attribute unset.
constexpr const char* kVerticalAlign[] = {"top", nullptr, "middle", "bottom"};
constexpr const char* kDisplay[] = {"_undef_",
                                    "none",
                                    "inline",
                                    "block",
                                    "inline_block",
                                    "list_item",
                                    "run_in",
                                    "compact",
                                    "table",
                                    "inline_table",
                                    "table_row_group",
                                    "table_header_group",
                                    "table_footer_group",
                                    "table_row",
                                    "table_column_group",
                                    "table_column",
                                    "table_caption",
                                    "table_cell"};
constexpr const char* kAttachment[] = {"no", "yes"};
constexpr const char* kWhiteSpace[] = {"_undef_", "pre", "nowrap", "pre_wrap", "pre_line"};
// The codes start at 1. Codes 5 and 6 share "demi_bold", and 8 and 9 share "extra_bold", so the
// repeated entries are needed to keep the later codes in place.
constexpr const char* kFontWeight[] = {"extra_light", "light",      "demi_light",
                                       "medium",      "demi_bold",  "demi_bold",
                                       "bold",        "extra_bold", "extra_bold"};
constexpr const char* kFontStyle[] = {"roman", "italic", "slant"};
constexpr const char* kTextDecoration[] = {"underline", "overline", "line_through"};
constexpr const char* kBackgroundPosition[] = {"top_left",    "top",    "top_right",
                                               "left",        "center", "right",
                                               "bottom_left", "bottom", "bottom_right"};
// The null at code 2 is paired with OC_EMPTY, so unlike the gap in kVerticalAlign it still sets
// the attribute, with an empty text.
constexpr const char* kBackgroundRepeat[] = {"no_repeat", nullptr, "repeat", "repeat_x",
                                             "repeat_y"};
constexpr const char* kBorderCollapse[] = {"collapse", "separate"};
constexpr const char* kCursor[] = {"auto",      "crosshair", "default",   "pointer",  "move",
                                   "e_resize",  "ne_resize", "nw_resize", "n_resize", "se_resize",
                                   "sw_resize", "s_resize",  "w_resize",  "text",     "wait",
                                   "progress",  "help"};
constexpr const char* kTextJustify[] = {"inter_word", "inter_character"};
// Used with first = 0, so the code is the index itself and code 6 gives "_undef_".
constexpr const char* kOverflow[] = {"auto",       "visible",    "hidden", "scroll",
                                     "no_content", "no_display", "_undef_"};

// Takes the count from the array's type, so a name added to an array is covered without a change
// to its row.
template <size_t N>
constexpr KeywordTable table(int32_t first, const char* const (&names)[N], OtherCode other) {
  return {first, names, static_cast<int32_t>(N), other};
}

// Joins an attribute number to its rule. The keywords field is read under AR_KEYWORD alone; rows
// with other rules carry kNone.
struct AttributeRow {
  int32_t attribute;
  AttributeRule rule;
  KeywordTable keywords;
};

constexpr KeywordTable kNone{0, nullptr, 0, OC_EMPTY};

// Every attribute the setter writes a text for; any other positive
// attribute gets an empty text.
constexpr AttributeRow kAttributeRows[] = {
    {385, AR_TEXT, kNone},
    {678, AR_TEXT, kNone},
    {2032, AR_TEXT, kNone},
    {2892, AR_TEXT, kNone},
    {3897, AR_TEXT, kNone},
    {3939, AR_TEXT, kNone},
    {4433, AR_TEXT, kNone},
    {4855, AR_TEXT, kNone},
    {5560, AR_TEXT, kNone},
    {5561, AR_TEXT, kNone},
    {3409, AR_TEXT_AS_IS, kNone},
    {3926, AR_TEXT_AS_IS, kNone},
    {694, AR_BEFORE_AFTER, kNone},
    {695, AR_BEFORE_AFTER, kNone},
    {696, AR_BEFORE_AFTER, kNone},
    {697, AR_BEFORE_AFTER, kNone},
    {3916, AR_LIST_STYLE, kNone},
    {427, AR_COLOUR, kNone},
    {666, AR_COLOUR, kNone},
    {2080, AR_COLOUR, kNone},
    {2925, AR_COLOUR, kNone},
    {2926, AR_COLOUR, kNone},
    {3200, AR_COLOUR, kNone},
    {3201, AR_COLOUR, kNone},
    {3577, AR_COLOUR, kNone},
    {3578, AR_COLOUR, kNone},
    {3579, AR_COLOUR, kNone},
    {3580, AR_COLOUR, kNone},
    {675, AR_LENGTH, kNone},
    {690, AR_LENGTH, kNone},
    {2079, AR_LENGTH, kNone},
    {2273, AR_LENGTH, kNone},
    {2893, AR_LENGTH, kNone},
    {3585, AR_LENGTH, kNone},
    {3586, AR_LENGTH, kNone},
    {3587, AR_LENGTH, kNone},
    {3588, AR_LENGTH, kNone},
    {3906, AR_LENGTH, kNone},
    {3907, AR_LENGTH, kNone},
    {3908, AR_LENGTH, kNone},
    {3909, AR_LENGTH, kNone},
    {3947, AR_LENGTH, kNone},
    {3948, AR_LENGTH, kNone},
    {3949, AR_LENGTH, kNone},
    {3950, AR_LENGTH, kNone},
    {5883, AR_LENGTH, kNone},
    {5884, AR_LENGTH, kNone},
    {5885, AR_LENGTH, kNone},
    {5886, AR_LENGTH, kNone},
    {673, AR_NUMBER_UNIT, kNone},
    {6077, AR_NUMBER_UNIT, kNone},
    {3919, AR_NUMBER_UNIT, kNone},
    {3410, AR_FONT_SIZE, kNone},
    {2927, AR_NUMBER, kNone},
    {1716, AR_LINE_STYLE, kNone},
    {3945, AR_COUNT, kNone},
    {3974, AR_COUNT, kNone},
    {273, AR_KEYWORD, table(1, kTextAlign, OC_NOTHING)},
    {274, AR_KEYWORD, table(4, kVerticalAlign, OC_NOTHING)},
    {770, AR_KEYWORD, table(1, kDisplay, OC_NOTHING)},
    {1845, AR_KEYWORD, table(1, kAttachment, OC_EMPTY)},
    {2833, AR_KEYWORD, table(0, kWhiteSpace, OC_EMPTY)},
    {3411, AR_KEYWORD, table(1, kFontWeight, OC_EMPTY)},
    {3412, AR_KEYWORD, table(1, kFontStyle, OC_EMPTY)},
    {3581, AR_KEYWORD, table(1, BorderStyleCode, OC_EMPTY)},
    {3582, AR_KEYWORD, table(1, BorderStyleCode, OC_EMPTY)},
    {3583, AR_KEYWORD, table(1, BorderStyleCode, OC_EMPTY)},
    {3584, AR_KEYWORD, table(1, BorderStyleCode, OC_EMPTY)},
    {3946, AR_KEYWORD, table(1, BorderStyleCode, OC_EMPTY)},
    {3898, AR_KEYWORD, table(2, kTextDecoration, OC_NOTHING)},
    {3902, AR_KEYWORD, table(1, kBackgroundPosition, OC_EMPTY)},
    {3903, AR_KEYWORD, table(1, kBackgroundRepeat, OC_EMPTY)},
    {3922, AR_KEYWORD, table(1, kBorderCollapse, OC_UNDEF)},
    {3932, AR_KEYWORD, table(1, kCursor, OC_EMPTY)},
    {4476, AR_KEYWORD, table(1, kTextJustify, OC_NOTHING)},
    {5880, AR_KEYWORD, table(0, kOverflow, OC_EMPTY)},
    {5881, AR_KEYWORD, table(0, kOverflow, OC_EMPTY)},
};

// The rows by attribute number, for the numbers the table uses.
constexpr int32_t kAttributeLimit = 6078;
// Built at compile time, it holds the row's position plus one, so that the zero it is filled with
// can mean "no row". The limit must stay above the largest attribute in the table, now 6077. If an
// attribute were listed twice, the later row would win.
constexpr auto kRowIndex = [] {
  std::array<uint8_t, kAttributeLimit> index{};
  for (size_t i = 0; i < std::size(kAttributeRows); ++i) {
    index[static_cast<size_t>(kAttributeRows[i].attribute)] = static_cast<uint8_t>(i + 1);
  }
  return index;
}();
// Positions are stored plus one in a uint8_t, so the row count has to fit in that type. A larger
// table needs a wider element type in kRowIndex.
static_assert(std::size(kAttributeRows) < 255);

// Returns null for a number outside the index as well as for one without a row. The caller treats
// both as AR_EMPTY.
const AttributeRow* row_of(int32_t attribute) {
  if (attribute <= 0 || attribute >= kAttributeLimit) return nullptr;
  const uint8_t i = kRowIndex[static_cast<size_t>(attribute)];
  return i != 0 ? &kAttributeRows[i - 1] : nullptr;
}

// The text a setting is handed over with: a text the value or a table
// holds, or one written into the buffer here (numbers, units, colours), so
// that no string is built for the many values of a sheet.
class SettingText {
 public:
  // Writers do not check this size themselves, so a number with its padding, its unit and the
  // terminator must fit in it together.
  static constexpr size_t kRoom = 64;
  // Points at a terminated text kept elsewhere.
  void view(const char* text) {
    // Only the pointer is kept, so the text must stay alive until the setter has made its call to
    // the element.
    data_ = text;
    size_ = std::strlen(text);
  }
  // The buffer to write into, and the end of what was written there.
  char* buffer() { return buffer_; }
  // The end must lie inside the buffer with one byte to spare, because the terminator is stored at
  // that very position.
  void written(char* end) {
    *end = '\0';
    data_ = buffer_;
    size_ = static_cast<size_t>(end - buffer_);
  }
  const char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  char buffer_[kRoom];
  // After written() this points into the object's own buffer, so a copy of the object would still
  // refer to the original's buffer. It is passed by pointer for that reason. The empty initial
  // text is what gets sent when a rule stores nothing.
  const char* data_ = "";
  size_t size_ = 0;
};

// Writes "%d" of n.
char* write_int(int32_t n, char* p) {
  // The longest result, "-2147483648", takes 11 characters, so 16 are enough. No terminator is
  // written; callers continue from the returned end.
  return std::to_chars(p, p + 16, n).ptr;
}

// Writes "%6g" of the single-precision value of n thousandths. Below 1000
// in size the value has at most six significant digits, which single
// precision keeps exactly, and "%6g" writes it in plain notation without
// trailing zeros: that text is written here at once. Larger values go
// through the host's formatter.
char* write_thousandths(int32_t n, char* out) {
  char buffer[32];
  // The bounds are thousandths, so this is 1000 and above in size: 1234567 becomes 1234.567 and is
  // written as "1234.57". Taking large values out here also keeps the negation below from
  // overflowing on the smallest int32_t.
  if (n <= -1000000 || n >= 1000000) {
    const float f = static_cast<float>(n) / 1000.0f;
    host_format_text(buffer, sizeof buffer, "%6g", static_cast<double>(f));
    const size_t length = std::strlen(buffer);
    std::memcpy(out, buffer, length);
    return out + length;
  }
  const int32_t a = n < 0 ? -n : n;
  char* p = buffer;
  // The sign is written separately because the whole part may be zero and would lose it: -500 has
  // whole part 0 and must give "-0.5".
  if (n < 0) *p++ = '-';
  p = std::to_chars(p, buffer + sizeof buffer, a / 1000).ptr;
  int32_t fraction = a % 1000;
  // Digits are written from the left and stop once the rest is zero, which drops trailing zeros
  // but keeps inner ones. A fraction of 50 gives ".05", 500 gives ".5", and 0 gives no point at
  // all.
  if (fraction != 0) {
    *p++ = '.';
    *p++ = static_cast<char>('0' + fraction / 100);
    fraction %= 100;
    if (fraction != 0) {
      *p++ = static_cast<char>('0' + fraction / 10);
      fraction %= 10;
      if (fraction != 0) *p++ = static_cast<char>('0' + fraction);
    }
  }
  const auto length = static_cast<size_t>(p - buffer);
  // The width of 6 is a minimum, filled with blanks on the left: 1500 gives "   1.5", while 999999
  // gives "999.999" uncut.
  if (length < 6) {
    std::memset(out, ' ', 6 - length);
    out += 6 - length;
  }
  std::memcpy(out, buffer, length);
  return out + length;
}

// The number counts thousandths only when is_decimal is 1. The two forms also differ in padding: a
// decimal 12000 gives "    12", a plain 12 gives "12".
char* write_number(const CssValue& v, char* p) {
  return v.is_decimal == 1 ? write_thousandths(v.number, p) : write_int(v.number, p);
}

char* write_number_with_unit(const CssValue& v, char* p) {
  p = write_number(v, p);
  // A kind without a unit name leaves the bare number.
  if (const char* unit = css_unit_name(v.kind)) {
    while (*unit != '\0') *p++ = *unit++;
  }
  return p;
}

// The first "after" or "before" among the subject's pseudos: 1 after, 2
// before, 0 neither.
int32_t before_after(const CssReaderContext* c) {
  // The target is read without a check, so callers must have made sure that there is one;
  // css_set_style_attribute does so before it reaches either use.
  const auto* subject = static_cast<const CssCompoundSelector*>(c->target->selector);
  if (subject == nullptr) return 0;
  // Both words are interned in the reader's pool so that the loop can compare pointers instead of
  // characters. This relies on the pseudo names being interned in the same pool.
  HostString* after = host_string_intern(c->name_pool, "after", 5);
  HostString* before = host_string_intern(c->name_pool, "before", 6);
  for (const CssPseudo& p : subject->pseudos) {
    // A null name ends the list, so entries behind it are not looked at. The first match decides:
    // "before" followed by "after" gives 2.
    if (p.name == nullptr) break;
    if (p.name == after) return 1;
    if (p.name == before) return 2;
  }
  return 0;
}

// Fills a setting record from the value's text and passes it to the element in place of a finished
// attribute text. An expression that fails to compile or resolve drops the setting, and the
// element is not called.
void set_dynamic(CssReaderContext* c, void* element, const CssValue& v) {
  StyleAttributeSetting record{};
  int32_t attribute = v.attribute;
  // The "after" form of these two attributes is the next number: 694 becomes 695 and 696 becomes
  // 697. For "before", or neither, the number stays as it is.
  if ((attribute == 694 || attribute == 696) && before_after(c) == 1) ++attribute;
  record.attribute = attribute;
  std::string text = v.text != nullptr ? v.text : "";
  const auto intern = [&](const std::string& s) {
    return host_string_intern(c->name_pool, s.data(), static_cast<uint32_t>(s.size()));
  };
  // A format is stored directly as the value. The other kinds are stored as references: the value
  // holds the function's name and the argument holds the text.
  switch (v.kind) {
    case VK_FORMAT:
      record.value_kind = SVK_FORMAT;
      record.value.string = intern(text);
      break;
    case VK_RESOLVE:
      record.value_kind = SVK_REFERENCE;
      record.reference_kind = SRK_RESOLVE;
      record.value.string = intern("resolve");
      record.argument.string = intern(text);
      break;
    case VK_DYNAMIC:
      record.value_kind = SVK_REFERENCE;
      record.reference_kind = SRK_DYNAMIC;
      record.value.string = intern("dynamic");
      record.argument.string = intern(text);
      break;
    case VK_EXPRESSION:
      record.value_kind = SVK_REFERENCE;
      record.reference_kind = SRK_EXPRESSION;
      record.value.string = intern("expression");
      record.argument.string = intern(text);
      break;
    default:  // VK_SYMGET
      // One leading ampersand is removed, so "&name" is looked up as "name". An empty text is left
      // alone.
      if (!text.empty() && text[0] == '&') text.erase(0, 1);
      record.value_kind = SVK_REFERENCE;
      record.reference_kind = SRK_SYMGET;
      record.value.string = intern("symget");
      record.argument.string = intern(text);
      break;
  }
  ExprNode* tree = nullptr;
  // Expressions need a compiled tree besides their text. The tree belongs to this function until
  // the end, so each way out after a successful compile has to free it.
  if (v.kind == VK_EXPRESSION) {
    if (host_expr_compile(nullptr, text.data(), static_cast<int32_t>(text.size()), &tree) < 0 ||
        tree == nullptr) {
      message_issue(580, 1041, {{text.c_str(), static_cast<uint32_t>(text.size())}});
      return;
    }
    if (tmpl::resolve_value_refs(element, tree, c->name_pool, nullptr, "EXPRESSION", 49, 1) < 0) {
      host_expr_free(tree);
      return;
    }
    // The record only borrows the tree, which must therefore stay allocated until the call below
    // has returned.
    record.unit.compiled = tree;
  }
  ArgRecord arg = arg_pointer(0, &record);
  invoke_method(element, nullptr, MID_STYLE_SET_SETTING, 1, &arg);
  // The element keeps a copy of its own.
  if (tree != nullptr) host_expr_free(tree);
}

// Tries three sources in order: the transparent index, then the value's own text, and only then
// the palette entry for its number.
void colour_text(const CssReaderContext* c, const CssValue& v, SettingText* out) {
  if (v.number == COLOUR_INDEX_TRANSPARENT) {
    out->view("RGBA00000000");
    return;
  }
  if (v.text != nullptr) {
    out->view(v.text);
    return;
  }
  uint16_t r = 0, g = 0, b = 0, a = 0;
  css_palette_colour(c, v.number, &r, &g, &b, &a);
  char* buffer = out->buffer();
  // Two hex digits hold at most 255. If any of the three channels is larger, the formatter below
  // writes it with more digits, as 256 gives "100".
  if (r <= 255 && g <= 255 && b <= 255) {
    // What "#%02X%02X%02X" and "RGBA%02X%02X%02X%02X" write, at once.
    constexpr char kHex[] = "0123456789ABCDEF";
    // Alpha of 255 or more counts as opaque and is left out of the text. In the other form it is
    // below 255 and fits in two digits.
    const bool opaque = a >= 255;
    char* p = buffer;
    if (opaque) {
      *p++ = '#';
    } else {
      std::memcpy(p, "RGBA", 4);
      p += 4;
    }
    for (const uint16_t byte : {r, g, b, a}) {
      // Seven characters are the "#" and three channels, so an opaque colour stops before its
      // alpha. Red 255, green 0, blue 16 gives "#FF0010"; with alpha 128 it gives "RGBAFF001080".
      if (opaque && p == buffer + 7) break;
      *p++ = kHex[byte >> 4];
      *p++ = kHex[byte & 15];
    }
    out->written(p);
    return;
  }
  if (a >= 255) {
    host_format_text(buffer, SettingText::kRoom, "#%02X%02X%02X", r, g, b);
  } else {
    host_format_text(buffer, SettingText::kRoom, "RGBA%02X%02X%02X%02X", r, g, b, a);
  }
  out->written(buffer + std::strlen(buffer));
}

}  // namespace

// Turns one parsed value into at most one call on the current target's element. A return from
// inside the switch means that the attribute is not touched, while a break with nothing stored
// sets it to an empty text.
void css_set_style_attribute(CssReaderContext* context, CssValue* value) {
  CssReaderContext* c = context;
  // Comes before the checks below, so the log also receives values that are then ignored, such as
  // inherited ones or those without a target element.
  if (c->value_log != nullptr) c->value_log->keep(*value);
  void* element = c->target != nullptr ? c->target->element : nullptr;
  if (element == nullptr || value->attribute <= 0 || value->kind == VK_NONE ||
      value->kind == VK_INHERIT) {
    return;
  }
  // The test relies on the dynamic kinds being numbered without a gap from VK_FORMAT to VK_SYMGET.
  // A new kind placed between them would land in the default branch of set_dynamic and be treated
  // as a symget.
  if (value->kind >= VK_FORMAT && value->kind <= VK_SYMGET) {
    set_dynamic(c, element, *value);
    return;
  }
  int32_t attribute = value->attribute;
  SettingText text;
  const AttributeRow* row = row_of(attribute);
  switch (row != nullptr ? row->rule : AR_EMPTY) {
    case AR_EMPTY:
      break;
    case AR_TEXT:
      text.view(value->text != nullptr ? value->text : "_undef_");
      break;
    case AR_TEXT_AS_IS:
      if (value->text != nullptr) text.view(value->text);
      break;
    case AR_BEFORE_AFTER: {
      const int32_t which = before_after(c);
      if (which == 1 && (attribute == 694 || attribute == 696)) ++attribute;
      // The text counts only when the subject has a "before" or "after" pseudo. Without one the
      // attribute is still set, to an empty text.
      if (which != 0 && value->text != nullptr) text.view(value->text);
      break;
    }
    case AR_LIST_STYLE: {
      // A number outside the name table leaves the attribute untouched.
      if (value->number < 0 || value->number >= 102) return;
      const char* name = CssListStyleTypeTable[value->number];
      const size_t length = std::strlen(name);
      if (length >= SettingText::kRoom) return;
      // The name is copied first because the replacement works in place and the shared table must
      // keep its own spelling. The length check above leaves room for the terminator.
      std::memcpy(text.buffer(), name, length);
      replace_char(text.buffer(), static_cast<int32_t>(length), '_', '-');
      text.written(text.buffer() + length);
      break;
    }
    case AR_COLOUR:
      colour_text(c, *value, &text);
      break;
    case AR_LENGTH:
      if (value->kind == VK_AUTO) return;
      text.written(write_number_with_unit(*value, text.buffer()));
      break;
    case AR_NUMBER_UNIT:
      text.written(write_number_with_unit(*value, text.buffer()));
      break;
    case AR_FONT_SIZE:
      // A decimal size is written as it stands. Whole sizes are limited to the steps 1 to 7: 3
      // gives "3", 7 to 12 all give "7", and 0 or 13 falls through with an empty text. Other kinds
      // get their unit.
      if (value->kind == VK_INTEGER && value->is_decimal == 1) {
        text.written(write_number(*value, text.buffer()));
      } else if (value->kind == VK_INTEGER) {
        if (value->number >= 1 && value->number <= 6) {
          text.written(write_int(value->number, text.buffer()));
        } else if (value->number >= 7 && value->number <= 12) {
          text.view("7");
        }
      } else {
        text.written(write_number_with_unit(*value, text.buffer()));
      }
      break;
    case AR_NUMBER:
      text.written(write_number(*value, text.buffer()));
      break;
    case AR_LINE_STYLE:
    case AR_COUNT: {
      // The division drops the fraction towards zero: 2900 gives 2 and -1500 gives -1.
      const int32_t n = value->is_decimal == 1 ? value->number / 1000 : value->number;
      char digits[16];
      const auto length = static_cast<size_t>(write_int(n, digits) - digits);
      char* p = text.buffer();
      // "%6d" for a decimal line style.
      if (row->rule == AR_LINE_STYLE && value->is_decimal == 1 && length < 6) {
        std::memset(p, ' ', 6 - length);
        p += 6 - length;
      }
      std::memcpy(p, digits, length);
      text.written(p + length);
      break;
    }
    case AR_KEYWORD: {
      const KeywordTable& k = row->keywords;
      // For attribute 274 the first code is 4, so number 6 gives index 2, "middle". A number below
      // the first code gives a negative index, which the next test rejects.
      const int32_t i = value->number - k.first;
      if (i >= 0 && i < k.count && k.names[i] != nullptr) {
        text.view(k.names[i]);
      } else if (k.other == OC_NOTHING) {
        return;
      } else if (k.other == OC_UNDEF) {
        text.view("_undef_");
      }
      break;
    }
  }
  // The attribute number itself serves as the identifier of the text argument, so the switch to
  // the "after" number made above takes effect here. The second argument marks file references and
  // is -1 for every other kind.
  ArgRecord args[2] = {
      arg_text(static_cast<int16_t>(attribute), text.data(), static_cast<uint32_t>(text.size())),
      arg_int(ARG_STYLE_VALUE_TYPE, value->kind == VK_FILEREF ? kStyleValueTypeFileref : -1)};
  invoke_method(element, nullptr, MID_SET_STYLE_ATTRIBUTE, 2, args);
}

}  // namespace qor::css
