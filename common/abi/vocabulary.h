// Host-wide method numbers and argument keys that cross subsystems. Method
// numbers, argument keys and attribute numbers share one number space.
#pragma once
#include <cstdint>

namespace qor {

// Methods.
inline constexpr int32_t MID_CREATE = 3;
inline constexpr int32_t MID_DESTROY = 4;
inline constexpr int32_t MID_READ_CHUNK = 136;
inline constexpr int32_t MID_NEW_OBJECT = 147;
inline constexpr int32_t MID_PUT = 164;
// A list's position of an item (from 1; 0 when it is not in the list).
inline constexpr int32_t MID_INDEX_OF = 165;
inline constexpr int32_t MID_GET = 175;
inline constexpr int32_t MID_COUNT = 176;    // a collection's number of items
inline constexpr int32_t MID_REPLACE = 182;  // a collection's item at an index
inline constexpr int32_t MID_CLEAR = 180;
// Invokes the method ARG_METHOD names on every object item of a collection
// with the call's other records; with MID_DESTROY the items are destroyed
// and the collection is emptied.
inline constexpr int32_t MID_APPLY_ALL = 170;
inline constexpr int16_t ARG_METHOD = 171;
// Removes ARG_REMOVE_COUNT items (1 when absent) from ARG_INDEX on.
inline constexpr int32_t MID_REMOVE = 213;
inline constexpr int16_t ARG_REMOVE_COUNT = 212;
// Takes an item out of a collection without destroying it: a list's item
// holding {0: the object}.
inline constexpr int32_t MID_REMOVE_ITEM = 179;
// A collection's iterator (178) and what it answers.
inline constexpr int32_t MID_ITERATOR = 178;
inline constexpr int32_t MID_ITER_ITEM = 185;
inline constexpr int32_t MID_ITER_NAME = 186;
inline constexpr int32_t MID_ITER_AT_END = 188;
inline constexpr int32_t MID_ITERATOR_BIND = 194;  // walk another collection
inline constexpr int32_t MID_ITERATOR_NEXT = 195;
inline constexpr int32_t MID_ITERATOR_START = 196;
// The iterator moves to {0: a position from 1}.
inline constexpr int32_t MID_ITERATOR_SEEK = 215;
inline constexpr int32_t MID_SAVE = 183;
inline constexpr int32_t MID_LOAD = 184;
inline constexpr int32_t MID_VIEWPORT_PUSH = 218;
inline constexpr int32_t MID_VIEWPORT_POP = 219;
inline constexpr int32_t MID_VIEWPORT_TOP = 220;
inline constexpr int32_t MID_GRAMMAR_ACTION = 262;
inline constexpr int32_t MID_GET_ATTRIBUTE = 263;
inline constexpr int32_t MID_PROC_START = 298;
inline constexpr int32_t MID_PROC_END = 299;
inline constexpr int32_t MID_ADD_GRAPH_OUTPUT = 422;
inline constexpr int32_t MID_SAVE_TO_STORE = 326;
inline constexpr int32_t MID_COMPILE = 522;
inline constexpr int32_t MID_OBJECT_TABLE = 659;
inline constexpr int32_t MID_SAVE_FINISH = 660;
inline constexpr int32_t MID_VIEW_INIT = 733;
inline constexpr int32_t MID_VIEW_WRITE = 766;
inline constexpr int32_t MID_RENDER = 788;
inline constexpr int32_t MID_STYLE_PUSH = 803;
inline constexpr int32_t MID_STYLE_POP = 804;
inline constexpr int32_t MID_DOC_START = 805;
inline constexpr int32_t MID_DOC_END = 806;
inline constexpr int32_t MID_LINE_BREAK = 807;
inline constexpr int32_t MID_ANCHOR = 808;
inline constexpr int32_t MID_IMAGE = 809;
inline constexpr int32_t MID_WRITE_TEXT = 820;
inline constexpr int32_t MID_TABLE_START = 823;
inline constexpr int32_t MID_TABLE_END = 825;
inline constexpr int32_t MID_ROW_START = 835;
inline constexpr int32_t MID_ROW_END = 837;
inline constexpr int32_t MID_CELL_START = 846;
inline constexpr int32_t MID_CELL_END = 847;
inline constexpr int32_t MID_FLUSH = 850;
inline constexpr int32_t MID_STRING_APPEND = 943;
inline constexpr int32_t MID_PAGE_SETUP = 948;
inline constexpr int32_t MID_WRITE_SOURCE = 1810;
inline constexpr int32_t MID_STATEMENT_TEXT = 3759;
inline constexpr int32_t MID_EVENT = 2535;
inline constexpr int32_t MID_LAYOUT_START = 2747;
inline constexpr int32_t MID_LAYOUT_END = 2748;
inline constexpr int32_t MID_GRAPH_APPLET = 2910;
inline constexpr int32_t MID_GRAPH_DESCRIPTION = 2911;
inline constexpr int32_t MID_CONTAINER_START = 4115;
inline constexpr int32_t MID_CONTAINER_END = 4116;
inline constexpr int32_t MID_MAKE_IMAGE = 4237;
inline constexpr int32_t MID_TAGSET_GET = 5035;

// Argument keys.
inline constexpr int16_t ARG_MAIN = 0;
inline constexpr int16_t ARG_NAME = 138;
inline constexpr int16_t ARG_FAMILY = 143;
inline constexpr int16_t ARG_OUT_OBJECT = 144;
inline constexpr int16_t ARG_CLASS = 146;
inline constexpr int16_t ARG_TEXT = 153;
inline constexpr int16_t ARG_MORE = 174;
inline constexpr int16_t ARG_INDEX = 209;
inline constexpr int16_t ARG_ITEM = 232;
inline constexpr int16_t ARG_VALUE = 287;
inline constexpr int16_t ARG_STYLE_ELEMENT = 380;
inline constexpr int16_t ARG_FINISH = 458;
inline constexpr int16_t ARG_ENTRY_NAME = 507;  // an associative array entry's name
// Collections and their iterators, read through the attribute-get operation.
inline constexpr int16_t ATTR_ITEM_COUNT = 158;     // a collection's number of items
inline constexpr int16_t ATTR_ENTRY_NAME = 186;     // the iterator's entry: its name
inline constexpr int16_t ATTR_ENTRY_VALUE = 187;    // its value
inline constexpr int16_t ATTR_ENTRY_RECORD = 3343;  // its record
// Arguments of a compile (method 522).
inline constexpr int16_t ARG_DEFINITION_TEXT = 105;
inline constexpr int16_t ARG_COMPILE_FLAG = 296;
inline constexpr int16_t ARG_COMPILE_VALUE = 524;
inline constexpr int16_t ARG_TOKEN_TRACK = 550;
inline constexpr int16_t ARG_NAME_TABLE = 612;

// Host option numbers read by the support library.
inline constexpr int32_t OPT_DEBUG_LIST = 4163;
// GENERIC: fixed placeholder texts and identifiers, so that output and
// stored items compare equal between runs (a host number of its own).
inline constexpr int32_t OPT_GENERIC = 7101;
// COMPILED_SCRIPTS: a script template stored with BINARY keeps a compiled
// chunk (off: the text, with a warning). A host number of its own.
inline constexpr int32_t OPT_COMPILED_SCRIPTS = 7102;
// Output options a destination's driver reads: the byline of a by-group
// (on unless switched off), item labels for contents entries, and
// accessible captions of graphs (4712).
inline constexpr int32_t OPT_BYLINE = 7103;
inline constexpr int32_t OPT_LABEL = 7104;
inline constexpr int32_t OPT_ACCESSIBLE_CAPTION = 4712;
// GSTYLE: graphs take their colours from the style (a flag); APPLETLOC:
// where applets lie. Host numbers of their own.
inline constexpr int32_t OPT_GSTYLE = 7460;
inline constexpr int32_t OPT_APPLETLOC = 7461;
// The markup options of graph images, replaced while an XHTML graph is made.
inline constexpr int32_t OPT_GRAPH_MARKUP = 4325;
// URL_IMPORT: a stylesheet location with a scheme other than "file:" may be
// assigned (off: refused). Nothing is ever fetched. A host number of its own.
inline constexpr int32_t OPT_URL_IMPORT = 7440;
// LUASTEPS and LUAMEMORY: the instruction and memory budget of one run of a
// scripted tagset (host numbers of their own).
inline constexpr int32_t OPT_LUA_STEPS = 7480;
inline constexpr int32_t OPT_LUA_MEMORY = 7481;
// TABLEPAGES: a collecting document's tables are cut into pages at their
// end (a host number of its own).
inline constexpr int32_t OPT_TABLE_PAGES = 8185;
// How a document's tables treat one another in layout mode (host numbers of
// their own): NESTTABLES nests every table but a side block in the one
// open, AFTERCAPTIONS makes tables of kind 10 captions after the next
// captioned table, SIDEBLOCKS hands kept side blocks to the next table.
inline constexpr int32_t OPT_NEST_TABLES = 8275;
inline constexpr int32_t OPT_AFTER_CAPTIONS = 8276;
inline constexpr int32_t OPT_SIDE_BLOCKS = 8277;
// Host options of the graphics system, read by name.
inline constexpr int32_t OPT_DEVICE = 4301;
inline constexpr int32_t OPT_TEXTURELOC = 4302;
// ENCODING: the host's current encoding by name ("utf-8", "latin1"); empty
// is UTF-8. A host number of its own.
inline constexpr int32_t OPT_ENCODING = 8200;

// Keys, attributes and methods that several classes read or answer.
inline constexpr int16_t ARG_STYLE_SCOPE = 132;     // a style scope's owner (733: a view)
inline constexpr int16_t ARG_STYLE_INHERIT = 2342;  // a pushed scope inherits its parent's
inline constexpr int16_t ARG_STYLE_RECORDS = 864;   // the style records a scope pushes
inline constexpr int16_t ARG_INDENT = 954;
// The pool a list, or a text line, makes its texts in.
inline constexpr int16_t ARG_POOL = 139;
inline constexpr int16_t ATTR_PARENT = 233;          // a template's parent, by name
inline constexpr int32_t ATTR_PARSE_SETTING = 2441;  // a string pool's parse setting
inline constexpr int32_t MID_ATTACH_EVENT = 878;     // a tagset takes an event template
inline constexpr int32_t MID_RELEASE_NESTED = 5111;
inline constexpr int16_t ARG_NO_ATTACH = 233;
// Text builders: attribute 0 sets the text, 646 answers it, 196 clears it.
inline constexpr int32_t ATTR_TEXT_SET = 0;
inline constexpr int32_t ATTR_TEXT_GET = 646;
inline constexpr int32_t MID_TEXT_CLEAR = 196;
// Keys a template's store and source read.
inline constexpr int16_t ATTR_LABEL_TEXT = 620;
inline constexpr int16_t ATTR_UNSTORED = 784;
inline constexpr int16_t ATTR_IDENTIFIER = 5538;
inline constexpr int16_t ATTR_SINGLE_QUOTED = 103;
inline constexpr int16_t ATTR_PLAIN_TEXT = 233;
inline constexpr int16_t ARG_JUST = 273;
inline constexpr int16_t ATTR_VJUST = 274;
// Parts of a template's source: the head (596) and the body (0).
inline constexpr int32_t PART_HEAD = 596;
inline constexpr int32_t PART_BODY = 0;
// A container's table kind value.
inline constexpr int16_t ARG_CONTAINER_KIND_VALUE = 2;

}  // namespace qor
