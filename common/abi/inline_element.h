// Script elements (SCRIPT.ELEMENT) and their manager (SCRIPT.ELEMENTMGR):
// the keys that create an element of each kind, the methods both classes
// answer beyond the common ones, the events an element fires and the text
// buffer they append to.
#pragma once
#include <cstdint>

#include "common/abi/document.h"
#include "common/abi/status.h"

namespace qor {

// Methods of elements and managers.
inline constexpr int32_t MID_ELEMENT_MEASURE = 1054;  // {0: height out}, {0: width out}
inline constexpr int32_t MID_ELEMENT_AS_TEXT = 878;
inline constexpr int32_t MID_ELEMENT_RENDER = 788;
inline constexpr int32_t MID_ELEMENT_HIDE = 2470;
inline constexpr int32_t MID_ELEMENT_UNHIDE = 2471;
inline constexpr int32_t MID_ELEMENT_JOIN = 5548;
inline constexpr int32_t MID_ELEMENTS_RESET = 196;
inline constexpr int32_t MID_ADD_LINE_BREAK = 5645;
// An element cut to a width: {0: the width}, {0: out remainder}, then
// keyed ARG_RESERVED_WIDTH, ARG_EL_EASEL and ARG_STYLE_RECORD; 1 when a
// text finds no cut.
inline constexpr int32_t MID_ELEMENT_SPLIT = 5314;
inline constexpr int16_t ARG_RESERVED_WIDTH = 3260;
inline constexpr Status kSplitNoCut = 1;
// The manager's layout (MID_CELL_LAYOUT) to a width of this many widths of
// the digit zero in the given style.
inline constexpr int16_t ARG_WIDTH_CHARS = 5862;
// Entry of a StyleRecord holding the first-line indent of a table's cells
// (a pointer to a double).
inline constexpr int32_t kStyleIndentEntry = 95;
// The document's answer whether a text is raw markup: {0: text}, {0: int out}.
inline constexpr int32_t MID_IS_RAW_MARKUP = 818;

// Creation keys of an element; one kind key selects the kind.
inline constexpr int16_t ARG_EL_EASEL = 1856;        // object: measures
inline constexpr int16_t ARG_EL_NO_MEASURE = 5223;   // int: nothing is measured
inline constexpr int16_t ARG_EL_RAW_MODE = 1798;     // int: 2 raw, 3 not raw
inline constexpr int16_t ARG_EL_ASIS = 818;          // int: written as it is
inline constexpr int16_t ARG_EL_TEXT = 5191;         // text run (kind 1)
inline constexpr int16_t ARG_EL_IMAGE = 809;         // image (kind 2)
inline constexpr int16_t ARG_EL_NBSP = 1780;         // non-breaking blanks (kind 3), a count
inline constexpr int16_t ARG_EL_BLANKS = 280;        // breakable blanks (kind 4), a count
inline constexpr int16_t ARG_EL_LINE_BREAK = 821;    // line break (kind 5)
inline constexpr int16_t ARG_EL_NEWLINE = 918;       // line break (kind 5)
inline constexpr int16_t ARG_EL_WRAP = 5222;         // wrapped line (kind 6)
inline constexpr int16_t ARG_EL_FUNCTION = 5197;     // inline function (kind 7), its text
inline constexpr int16_t ARG_EL_STYLE_SPAN = 5194;   // style span (kind 8), a StyleRecord
inline constexpr int16_t ARG_EL_DEST_SPAN = 5195;    // destination span (kind 9), its name
inline constexpr int16_t ARG_EL_RAW_SPAN = 5196;     // raw span (kind 10)
inline constexpr int16_t ARG_EL_SUPER_SUB = 5616;    // super/subscript span (kind 11), the shift
inline constexpr int16_t ARG_EL_CHILDREN = 5192;     // out: a span's children list
inline constexpr int16_t ARG_EL_EVENT_EXTRA = 5617;  // render: extra records for every event
inline constexpr int16_t ARG_EL_SHIFT = 5618;        // render: the summed shift of the spans
inline constexpr int16_t ARG_EL_STYLE_ELEMENT = 380;
inline constexpr int16_t ARG_EL_PASS_OBJECT = 384;

// Keys of the manager's put.
inline constexpr int16_t ARG_NEST_STYLE = 5812;
inline constexpr int16_t ARG_PUT_APPEND = 516;
inline constexpr int16_t ARG_SPLIT_LINES = 396;
inline constexpr int16_t ARG_PUT_SPLIT_FLAGS = 3769;
inline constexpr int16_t ARG_KEEP_BLANKS = 1779;
inline constexpr int16_t ARG_PERCENT_CODES = 917;
inline constexpr int16_t ARG_LEGACY_TEXT = 916;
inline constexpr int16_t ARG_PUT_TEXT = 153;

// Keys of the document's style push (803) for a style span: the asking
// method, an anonymous style, the settings over the enclosing scope (a
// StyleRecord whose set entries replace the scope's), the push mode.
inline constexpr int16_t ARG_ASKING_METHOD = 132;
inline constexpr int16_t ARG_ANONYMOUS_STYLE = 5572;
inline constexpr int16_t ARG_STYLE_OVERRIDES = 1830;
inline constexpr int16_t ARG_PUSH_MODE = 486;
// The style template a span's settings compile into: its number (-1).
inline constexpr int16_t ARG_STYLE_ID_148 = 148;

// The keys of a manager's render (788) that belong to the caller's event;
// every other key goes with each event the elements fire.
inline constexpr int16_t kRenderEventKeys[] = {
    138,  268,  296,  840,  841,  842,  843,  858,  949,  1050, 1051, 2537, 2538, 2712,
    2754, 2942, 2943, 2967, 2982, 2983, 2984, 2985, 3260, 3262, 3478, 3772, 5225, 5226};

// Keys of the events an element fires.
inline constexpr int16_t ARG_RUN_SHIFT = 4895;
inline constexpr int16_t ARG_WRAPPED = 6747;
// (The events by number: "breakline" EV_BREAKLINE, "text_run" 233,
// "hidden_space" 331.)
inline constexpr int32_t EV_TEXT_RUN = 233;
inline constexpr int32_t EV_HIDDEN_SPACE = 331;

// The text a script document's element manager cannot read in the session
// encoding.
inline constexpr Status ST_TEXT_NOT_ENCODED = static_cast<Status>(0x80122455u);
// A creation without a document.
inline constexpr Status ST_ELEMENTMGR_NO_DOCUMENT = static_cast<Status>(0x80008021u);

// The growable buffer elements append their text to; grown in steps of 32.
struct TextBuffer {
  uint64_t capacity;
  uint64_t length;
  char* data;
};
static_assert(sizeof(TextBuffer) == 24);

// Element kinds.
enum ElementKind : int32_t {
  ELK_TEXT = 1,
  ELK_IMAGE = 2,
  ELK_NBSP = 3,
  ELK_BLANKS = 4,
  ELK_BREAK = 5,
  ELK_WRAP = 6,
  ELK_FUNCTION = 7,
  ELK_STYLE = 8,
  ELK_DEST = 9,
  ELK_RAW = 10,
  ELK_SHIFT = 11,
};
// Element flags.
inline constexpr int32_t EF_RAW = 0x1;
inline constexpr int32_t EF_LINE_BREAK = 0x2;
inline constexpr int32_t EF_ASIS = 0x4;
inline constexpr int32_t EF_NONBREAKING = 0x8;
inline constexpr int32_t EF_HIDDEN = 0x10;

// Attributes of an element (read with the host's attribute operations):
// the class's seven, then its measured size, counts and writing flags read
// back under the keys that set them.
inline constexpr int16_t ATTR_EL_TEXT = 5191;        // text: the run, name or function text
inline constexpr int16_t ATTR_EL_SPAN_STYLE = 2479;  // pointer: a style span's StyleRecord
inline constexpr int16_t ATTR_EL_REPEAT = 576;       // line breaks and nbspace functions
inline constexpr int16_t ATTR_EL_CHILDREN = 5192;    // object: the span's host list
inline constexpr int16_t ATTR_EL_KIND = 103;
inline constexpr int16_t ATTR_EL_BREAK_KIND = 1124;  // 1 a line break, 2 non-breaking, else 0
inline constexpr int16_t ATTR_EL_HIDDEN = 293;       // EF_HIDDEN when hidden, else 0
inline constexpr int16_t ATTR_EL_HEIGHT = 924;
inline constexpr int16_t ATTR_EL_WIDTH = 278;
inline constexpr int16_t ATTR_EL_COUNT = 280;   // blanks
inline constexpr int16_t ATTR_EL_SHIFT = 5616;  // super and subscript spans
inline constexpr int16_t ATTR_EL_RAW = 1798;    // 2 written without mapping, else 3
inline constexpr int16_t ATTR_EL_ASIS = 818;    // 1 written as it is, else 0

// The StyleRecord entry that counts the spans using a style is
// kStyleSlotUseCount (output.h).
inline constexpr int16_t ARG_STYLE_USE_COUNT = 2131;

}  // namespace qor
