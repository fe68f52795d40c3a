// The style template TEMPLATE.STYLE: one attribute setting as the compiler
// hands it to a style element (method 868) and as an element keeps it, the
// compile state of a style definition, and the class's data region, which
// follows the base template's. Style elements are style templates too.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/class_node.h"
#include "common/abi/expr_node.h"
#include "common/abi/host_types.h"
#include "common/abi/template_part.h"

namespace qor {

// Methods of the style template and its elements.
inline constexpr int32_t MID_STYLE_SET_SETTING = 868;  // apply one StyleAttributeSetting
inline constexpr int32_t MID_STYLE_IMPORT = 4251;      // read a stylesheet into the template

// Argument keys of the stylesheet import.
inline constexpr int16_t ARG_IMPORT_FILEREF = 1973;
inline constexpr int16_t ARG_IMPORT_MEDIA = 4252;

// Yes/no attributes of a style element: how the element was named.
inline constexpr int16_t ATTR_STYLE_CLASS = 146;
inline constexpr int16_t ATTR_STYLE_CONTEXT = 226;
inline constexpr int16_t ATTR_STYLE_SCHEME = 5624;
inline constexpr int16_t ATTR_LIGHT_ON_DARK = 5891;
// The style attribute of a background image, whose gradient texts the
// source writes back as gradient notation.
inline constexpr int32_t ATTR_STYLE_BACKGROUND_IMAGE = 678;

// The kind of value a setting holds (stored, and read by the source writer).
enum StyleValueKind : int32_t {
  SVK_NONE = 0,
  SVK_REFERENCE = 1,  // value: function name; argument: text or referenced attribute
  SVK_LITERAL = 2,    // value: the word(s), joined by "_"
  SVK_FONT = 3,       // value: face; number/unit: size; weight, style, width
  SVK_LENGTH = 4,     // number, unit, number text
  SVK_TEXT = 5,       // value: the text; low byte of reference_kind: unquoted
  SVK_SWITCH = 6,     // value: 1 on, 0 off, -1 auto
  SVK_JUST = 7,       // value: 'L', 'R', 'C', 'D', 'J', 'T', 'B' or 'M'
  SVK_WEIGHT = 8,
  SVK_STYLE = 9,
  SVK_WIDTH = 10,
  SVK_FORMAT = 11,  // value: the format name
  SVK_UNDEFINED = 12,
};
inline constexpr int32_t kStyleValueKindCount = 13;

// Length units (0: none).
enum StyleUnit : int32_t {
  SU_NONE = 0,
  SU_PT = 1,
  SU_IN = 2,
  SU_CM = 3,
  SU_PX = 4,
  SU_PCT = 5,
  SU_MM = 6,
  SU_SPX = 7,
  SU_EX = 8,
  SU_EM = 9,
  SU_PC = 10,
};
inline constexpr int32_t kStyleUnitCount = 11;

// Reference kinds of a kind-1 setting.
enum StyleReferenceKind : int32_t {
  SRK_PLAIN = 0,
  SRK_PLAIN_OPTIONS = 1,  // a plain reference read by an attribute-list parse
  SRK_SYMGET = 2,
  SRK_REGISTRY = 3,
  SRK_RESOLVE = 4,
  SRK_EXPRESSION = 5,
  SRK_DYNAMIC = 6,
};

// The colour-kind byte of a literal: set by the holder once it has tried the
// literal as a colour.
inline constexpr uint8_t kStyleColourValid = 'c';
inline constexpr uint8_t kStyleColourNone = 0xFF;

struct StyleAttributeSetting {
  StyleAttributeSetting* next;
  HostString* attribute_name;  // a quoted attribute name, else null
  int32_t value_kind;          // StyleValueKind
  int32_t attribute;           // the attribute id; 0 when given by name
  uint8_t marked;              // "=" followed by "!", "@" or "|"
  uint8_t rejected;            // not allowed here: not applied
  uint8_t inherited;           // copied from a parent element by the holder
  uint8_t literal;             // a scheme colour or scheme font keyword
  uint32_t unused28;
  union {
    HostString* string;
    int32_t number;
  } value;
  union {
    HostString* string;
    uint8_t colour[8];  // red, green, blue, alpha, colour-kind byte
  } argument;
  int32_t referenced_attribute;  // a reference's argument given as an attribute keyword
  int32_t reference_kind;        // StyleReferenceKind; for texts, low byte: unquoted
  double number;                 // a length or font size; missing for "*"
  union {
    int32_t unit;        // StyleUnit
    ExprNode* compiled;  // an EXPRESSION reference's compiled expression
  } unit;
  HostString* number_text;  // the number as written
  int32_t weight;
  int32_t style;
  int32_t width;
  uint32_t unused92;
  uint64_t unused96;
};
static_assert(sizeof(StyleAttributeSetting) == 104);
static_assert(offsetof(StyleAttributeSetting, value_kind) == 16);
static_assert(offsetof(StyleAttributeSetting, attribute) == 20);
static_assert(offsetof(StyleAttributeSetting, marked) == 24);
static_assert(offsetof(StyleAttributeSetting, value) == 32);
static_assert(offsetof(StyleAttributeSetting, argument) == 40);
static_assert(offsetof(StyleAttributeSetting, referenced_attribute) == 48);
static_assert(offsetof(StyleAttributeSetting, reference_kind) == 52);
static_assert(offsetof(StyleAttributeSetting, number) == 56);
static_assert(offsetof(StyleAttributeSetting, unit) == 64);
static_assert(offsetof(StyleAttributeSetting, number_text) == 72);
static_assert(offsetof(StyleAttributeSetting, weight) == 80);

inline constexpr int32_t kStyleNameBuffer = 512;
inline constexpr int32_t kStyleElementsMax = 100;

// The compile state of a style template: the base template's compile record
// first (the base actions use it), then the style's own fields.
struct StyleParseState {
  DefinitionScratch base;
  StyleAttributeSetting setting;  // the setting being read
  char name[kStyleNameBuffer];    // words of a value, joined by "_"
  int32_t name_length;
  int32_t name_parts;                 // words joined; -1 after a colour keyword
  void* elements[kStyleElementsMax];  // named by the statement, up to the first null
  int32_t element_kind;               // 380, 146, 226 or 5624
  int32_t import_length;              // the import name's length without quotes
  const char* import_name;            // as written
  int32_t import_fileref;             // 1 for a fileref, 0 for a quoted name
  int32_t media_length;
  char* media;  // "medium," ... owned
  void* scheme_element;
};
static_assert(sizeof(StyleParseState) == 1560);
static_assert(offsetof(StyleParseState, setting) == 96);
static_assert(offsetof(StyleParseState, name) == 200);
static_assert(offsetof(StyleParseState, elements) == 720);

// The data region of TEMPLATE.STYLE, after the base template's.
struct StylePart {
  HostString* from_name;                  // the element this one inherits from
  StyleAttributeSetting* settings;        // by attribute id, in the order first set
  StyleAttributeSetting* named_settings;  // by quoted attribute name
  int32_t setting_count;                  // of the first list
  int32_t inherited_element;              // element number its settings came from
  void* references[2];
  void* scheme_element;
  void* media_queries;  // the stylesheet reader's media-condition list
  HostString* name;     // the stylesheet reader's name field
  // The host's own fields.
  int32_t named_count;  // of the second list
  uint32_t unused;
  void* setting_index;   // the first list by attribute id, once it is long
  void* setting_blocks;  // the memory the settings of both lists live in
};
static_assert(sizeof(StylePart) == 96);
static_assert(offsetof(StylePart, settings) == 8);
static_assert(offsetof(StylePart, setting_count) == 24);
static_assert(offsetof(StylePart, scheme_element) == 48);

// The style part of an instance of TEMPLATE.STYLE (or of a class below it).
inline StylePart* style_part_of(TemplatePart* part) {
  return reinterpret_cast<StylePart*>(reinterpret_cast<uint8_t*>(part) + sizeof(TemplatePart));
}

// The style part of a style template or element object.
inline StylePart* style_part_of_object(void* object) {
  return style_part_of(
      reinterpret_cast<TemplatePart*>(static_cast<uint8_t*>(object) + kInstanceDataOffset));
}

// Records of the style frame in the record stream.
inline constexpr int16_t TAG_STYLE_FROM = 1649;  // "i" the index of the from-name

// The option record of an attribute-list parse (1825).
struct StyleOptionRecord {
  const char* terminator;
  int32_t terminator_length;
  int32_t formats_allowed;
  int32_t references_allowed;
  int32_t not_allowed_count;
  const ArgRecord* not_allowed;  // records whose value is an attribute id
  int32_t gradient_conversion;
  int32_t unused;
};
static_assert(sizeof(StyleOptionRecord) == 40);

}  // namespace qor
