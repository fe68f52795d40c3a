// The event variable record: the 319 argument records that the event engine
// fills for one event and hands to the document's hooks, and the slot table
// that says which key and type fills each slot. Compiled tagsets read a slot
// by its number (the event variable keywords TEXT, TYPE, ... are slots 0 to
// 202).
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/arg_record.h"

namespace qor {

// Lays out the variables of one event as a flat run of numbered slots and ties each number to what
// fills it. The slot number is the shared index: slot n of the record and row n of the table stand
// for the same variable, and EventSlot names the numbers that code uses directly. Keys are a
// second, unrelated numbering, so a value that arrives under a key has to go through the table to
// find its slot; the name, for example, has key 138 but slot 2. The compile-time checks at the end
// pin a few rows, so that the table and the slot numbers cannot drift apart there unnoticed.
inline constexpr int32_t kEventRecordSlots = 319;
// Slots 0 to 202 have an event variable keyword.
inline constexpr int32_t kEventNamedSlots = 203;

// A plain array with no header or count, so a slot's place follows from its number alone: slot n
// starts at byte 32 * n, which puts ES_VALUE (45) at byte 1440. Inserting or removing a slot moves
// the ones after it, and compiled tagsets that read by number would then pick up a different
// variable.
struct EventVariableRecord {
  // Valid indexes run from 0 to 318. Nothing in the type checks an index, so a slot number taken
  // from outside has to be compared with kEventRecordSlots first.
  ArgRecord slot[kEventRecordSlots];
};
// 319 slots of 32 bytes make 10208. The check fails if either the slot count or the size of
// ArgRecord changes, both of which would break the fixed offsets that readers depend on.
static_assert(sizeof(EventVariableRecord) == 10208);

// Slots that the engine or the interpreter refers to by number.
enum EventSlot : int32_t {
  // The table stores key 577 (EVK_TEXT_SLOT) for this slot, not EVK_TEXT, which is 153.
  ES_TEXT = 0,
  ES_TYPE = 1,
  // Key 138 stands in two rows of the table, this one with type 20 and slot 102 (IN_ASSOCIATION)
  // with type 3. A search by key that stops at the first match arrives here.
  ES_NAME = 2,
  ES_LABEL = 4,
  ES_ANCHOR = 7,
  // The row has type 0 and hook 5114, so the type is settled by the number hook and not by the
  // table. ES_COLCOUNT, in contrast, has the fixed type 20 and no hook.
  ES_COLSPAN = 11,
  ES_COLCOUNT = 21,
  ES_EVENT_NAME = 24,
  // Has type code 13, which the table uses for just one other slot, ES_SAME_STYLE.
  ES_EMPTY = 25,
  ES_SECTION = 38,
  ES_STATE = 39,
  ES_VALUE = 45,
  ES_DEST_FILE = 63,
  // The one row that has no key and yet is not blank: key 0, type 3 and hook 5164. A lookup by key
  // cannot lead here, so the slot has to be addressed by its number.
  ES_NO_WRAP = 87,
  // This slot and the next have a keyword, but their rows hold no key, type or hook. The table
  // therefore cannot route a value to them, and code that works with them needs these two numbers.
  ES_ITER_VALUE = 106,  // _VALUE_
  ES_ITER_NAME = 107,   // _NAME_
  // Carries both a type (5) and a hook (5114), so a type code in a row does not mean that the hook
  // column can be ignored.
  ES_HEIGHT = 193,
  // From here on the named slots lie at or above kEventNamedSlots (203), so their rows have no
  // keyword and a search by variable name does not find them.
  ES_METHOD_TEXT = 219,
  ES_STYLE_ELEMENT_TEXT = 222,
  // The last slot: 318 is kEventRecordSlots - 1, at bytes 10176 to 10207 of the record. A new slot
  // after it needs a larger count, another table row and a new record size in the check above.
  ES_SAME_STYLE = 318,
};

// Keys the event engine reads, writes or passes to the document's hooks
// besides the slot keys of the table below.
enum EventKey : int16_t {
  // A key, not an index: the table maps 3164 to slot 24 (ES_EVENT_NAME). Used as an index into the
  // record it would lie far beyond the 319 slots.
  EVK_EVENT_NAME = 3164,
  EVK_EMPTY = 845,
  EVK_STATE = 1324,
  EVK_METHOD_TEXT = 1810,
  EVK_DEST_FILE = 3324,
  EVK_SECTION = 858,
  EVK_STYLE_ELEMENT = 4791,
  // One digit group away from EVK_STYLE_ELEMENT in name but not in place: this key belongs to slot
  // 222, which has no keyword, while 4791 belongs to slot 162, whose keyword is STYLE_ELEMENT.
  EVK_STYLE_ELEMENT_TEXT = 6274,
  EVK_SAME_STYLE = 6765,
  EVK_OUTPUT_NAME = 2942,
  EVK_OUTPUT_LABEL = 2943,
  EVK_PROC_NAME = 946,
  EVK_COLCOUNT = 2542,
  // Appears in neither key column of the table. Row 21 lists only 2542 for the column count, so a
  // value under 391 is not matched by a table lookup and needs handling of its own.
  EVK_COLCOUNT_ALIAS = 391,
  // Not a slot key: no row holds 153. The key that the table ties to slot 0 is EVK_TEXT_SLOT, so
  // exchanging the two would make a table lookup miss.
  EVK_TEXT = 153,
  EVK_TEXT_SLOT = 577,
  EVK_VALUE = 287,
  // Belongs to slot 123, separate from EVK_VALUE's slot 45, so both forms of a value can be
  // present in one record at the same time.
  EVK_UNFORMATTED_VALUE = 3357,
  EVK_LABEL = 296,
  // Shared by slots 2 and 102, so the key alone does not determine the slot; see ES_NAME.
  EVK_NAME = 138,
  // This key and EVK_STYLE_OBJECT have no row in the table, so neither has a slot in the record.
  // EVK_STYLE does have one, slot 105 with type 20.
  EVK_EVENT_OBJECT = 543,
  EVK_STYLE_OBJECT = 865,
  EVK_STYLE = 380,
  EVK_EXTRA_LIST = 1830,
  EVK_FINISH = 458,
  EVK_ONE_CALL = 2712,
  // This key and the next three are named by their numbers alone, and none of them occurs in the
  // slot table.
  EVK_2724 = 2724,
  EVK_2761 = 2761,
  EVK_2541 = 2541,
  EVK_4924 = 4924,
  // Has slot 30, whereas EVK_SPLIT_VALUE has no row in the table.
  EVK_SPLIT = 396,
  EVK_SPLIT_VALUE = 3769,
  EVK_917 = 917,
  EVK_1779 = 1779,
  // Slot 18 is filled by this key or by its second key, 3890. Code that looks for the column width
  // by key has to accept both; EVK_WIDTH (278) is a different key and has no slot.
  EVK_COLWIDTH = 3772,
  EVK_WIDTH = 278,
  EVK_POST_PASS_NONE = 442,
  EVK_CONTEXT_METHOD = 132,
  EVK_POOL = 118,
  // Zero is also what the table writes for "no key". Looking this value up in the key column would
  // match the first row without a key, slot 8 (HREF), so it must be kept out of such a search.
  EVK_TEXT_SET = 0,
  EVK_TEXT_GET = 646,
  // The four owner keys fill slots 205 to 208 in the order listed here, each with type 20 and no
  // keyword. The keys themselves follow no order, so the slot has to come from the table and
  // cannot be worked out from the key.
  EVK_OWNER_2610 = 2610,
  EVK_OWNER_4020 = 4020,
  EVK_OWNER_5209 = 5209,
  EVK_OWNER_2834 = 2834,
  EVK_ANCHOR = 555,
  EVK_AUTHOR = 2608,
  // Only one above EVK_OWNER_2610, but unrelated in place: 2611 fills slot 32, which has a
  // keyword, and 2610 fills slot 205, which has none.
  EVK_OPERATOR = 2611,
  // Its row, slot 128, combines type 3 with the yes/no hook 5164.
  EVK_SUPPRESS_CHARSET = 3489,
  EVK_STYLESHEET_NAME = 2047,
  EVK_STYLESHEET_TITLE = 3066,
};
// Entries of the current style attribute record that the engine reads.
inline constexpr int32_t kStyleEntryElementText = 27;
// An index into the style attribute record, not into the event record, where 152 is the BOTTOM
// slot. The same-style value thus goes by three numbers: entry 152 here, slot 318 and key 6765.
inline constexpr int32_t kStyleEntrySameStyle = 152;

// How a slot is filled: the key stored with it (and a second key that fills
// it too, or 0), the type code it gets (0: the hook's choice) and the hook
// that writes it (5114 a number form, 5164 a yes/no form, or 0).
struct EventSlotInfo {
  // Test for null before comparing names, or stop the search at kEventNamedSlots: rows 0 to 202
  // all have a string, and rows 203 to 318 all have null.
  const char* variable;  // the event variable keyword, or none (slots 203 on)
  // Zero means that no key leads to the slot. Keys are not unique: 268, for example, stands in row
  // 3 (DNAME) and row 75 (DATA_NAME), so code that fills slots by key has to consider further
  // matches after the first.
  int16_t key;
  // Set in nine rows, all of them below slot 203. PAGE_COUNT, for example, takes 2964 or 435. Zero
  // means no second key and must not be matched against an incoming key of 0.
  int16_t second_key;
  // Every row that has a key but type 0 also has a hook, which is what makes leaving the type open
  // workable. A new row with a key needs at least one of the two.
  uint8_t type;
  // Independent of the type: COLSTART has type 3 and hook 5114, ROWSPAN has type 0 with the same
  // hook, and TEXT has type 20 and no hook.
  int16_t hook;
};

// One row per slot, in slot order; empty rows are slots nothing fills.
inline constexpr EventSlotInfo kEventSlotTable[kEventRecordSlots] = {
    {"TEXT", 577, 0, 20, 0},                    // 0
    {"TYPE", 103, 0, 20, 0},                    // 1
    {"NAME", 138, 0, 20, 0},                    // 2
    {"DNAME", 268, 0, 20, 0},                   // 3
    {"LABEL", 296, 0, 20, 0},                   // 4
    {"CLABEL", 310, 0, 20, 0},                  // 5
    {"PATH", 784, 0, 20, 0},                    // 6
    {"ANCHOR", 555, 0, 20, 0},                  // 7
    {"HREF", 0, 0, 0, 0},                       // 8
    {"TARGET", 0, 0, 0, 0},                     // 9
    {"ROWSPAN", 843, 0, 0, 5114},               // 10
    {"COLSPAN", 842, 0, 0, 5114},               // 11
    {"COLSTART", 840, 3078, 3, 5114},           // 12
    {"COLEND", 841, 0, 0, 5114},                // 13
    {"ROW", 1371, 2537, 3, 5114},               // 14
    {"TOC_LEVEL", 2538, 0, 0, 5114},            // 15
    {"RAWVALUE", 2539, 0, 20, 0},               // 16
    {"MISSING", 2211, 0, 20, 0},                // 17
    {"COLWIDTH", 3772, 3890, 20, 0},            // 18
    {"SCALE", 1989, 0, 0, 5114},                // 19
    {"PRECISION", 2713, 0, 0, 5114},            // 20
    {"COLCOUNT", 2542, 0, 20, 0},               // 21
    {"BASENAME", 3921, 1023, 20, 0},            // 22
    {"NOBASE", 811, 0, 0, 5114},                // 23
    {"EVENT_NAME", 3164, 0, 20, 0},             // 24
    {"EMPTY", 845, 0, 13, 0},                   // 25
    {"ENCODING", 2578, 0, 20, 0},               // 26
    {"TRANTAB", 0, 0, 0, 0},                    // 27
    {"LANGUAGE", 653, 0, 20, 0},                // 28
    {"SPACE", 280, 0, 20, 0},                   // 29
    {"SPLIT", 396, 0, 20, 0},                   // 30
    {"AUTHOR", 2608, 0, 20, 0},                 // 31
    {"OPERATOR", 2611, 0, 20, 0},               // 32
    {"DATE", 1338, 0, 20, 0},                   // 33
    {"QORVERSION", 613, 0, 20, 0},              // 34
    {"QORLONGVERSION", 2739, 0, 20, 0},         // 35
    {"TITLE", 292, 0, 20, 0},                   // 36
    {"TIME", 2738, 0, 20, 0},                   // 37
    {"SECTION", 858, 0, 20, 0},                 // 38
    {"STATE", 1324, 0, 20, 0},                  // 39
    {"COL_ID", 2754, 0, 3, 0},                  // 40
    {"REF_ID", 2755, 0, 0, 5114},               // 41
    {"TRIGGER_NAME", 0, 0, 0, 0},               // 42
    {"XMLSCHEMA", 2768, 0, 20, 0},              // 43
    {"XMLDATAFORM", 2774, 0, 20, 0},            // 44
    {"VALUE", 287, 0, 20, 0},                   // 45
    {"CODEBASE", 1030, 0, 20, 0},               // 46
    {"ARCHIVE", 1645, 0, 20, 0},                // 47
    {"CODE", 1646, 0, 20, 0},                   // 48
    {"CLASSID", 1586, 0, 20, 0},                // 49
    {"OUTPUT_NAME", 2942, 0, 20, 0},            // 50
    {"OUTPUT_LABEL", 2943, 0, 20, 0},           // 51
    {"HIDDEN", 293, 0, 0, 5164},                // 52
    {"PROC_COUNT", 945, 0, 3, 0},               // 53
    {"TOTAL_PROC_COUNT", 2962, 0, 3, 0},        // 54
    {"PAGE_COUNT", 2964, 435, 3, 0},            // 55
    {"TOTAL_PAGE_COUNT", 2965, 0, 3, 0},        // 56
    {"FIRSTPAGE", 951, 0, 3, 0},                // 57
    {"PROC_NAME", 946, 0, 20, 0},               // 58
    {"DATA_ROW", 2967, 0, 0, 5114},             // 59
    {"TAG_NAME", 2968, 0, 20, 0},               // 60
    {"ATTR_NAME", 2969, 0, 20, 0},              // 61
    {"ATTR_VALUE", 2970, 0, 20, 0},             // 62
    {"DEST_FILE", 3324, 0, 20, 0},              // 63
    {"IS_STACKED", 3034, 0, 0, 5164},           // 64
    {"BODY_NAME", 6600, 1008, 20, 0},           // 65
    {"BODY_URL", 4849, 0, 20, 0},               // 66
    {"CONTENTS_NAME", 6597, 3040, 20, 0},       // 67
    {"CONTENTS_URL", 3041, 0, 20, 0},           // 68
    {"PAGES_NAME", 6598, 3038, 20, 0},          // 69
    {"PAGES_URL", 3039, 0, 20, 0},              // 70
    {"STYLESHEET_NAME", 2047, 0, 20, 0},        // 71
    {"STYLESHEET_URL", 2048, 0, 20, 0},         // 72
    {"CODE_NAME", 2139, 0, 20, 0},              // 73
    {"CODE_URL", 2651, 0, 20, 0},               // 74
    {"DATA_NAME", 268, 0, 20, 0},               // 75
    {"DATA_URL", 3037, 0, 20, 0},               // 76
    {"FRAME_NAME", 971, 0, 20, 0},              // 77
    {"FRAME_URL", 3042, 0, 20, 0},              // 78
    {"PATH_NAME", 479, 0, 20, 0},               // 79
    {"PATH_URL", 1881, 0, 20, 0},               // 80
    {"GRAPH_PATH_NAME", 552, 0, 20, 0},         // 81
    {"GRAPH_PATH_URL", 1014, 0, 20, 0},         // 82
    {"IS_NOTE", 3065, 0, 0, 5164},              // 83
    {"IS_TITLE", 3067, 0, 0, 5164},             // 84
    {"BEFORE", 2418, 0, 0, 5164},               // 85
    {"AFTER", 2419, 0, 0, 5164},                // 86
    {"NO_WRAP", 0, 0, 3, 5164},                 // 87
    {"ALT", 2982, 0, 20, 0},                    // 88
    {"ABBR", 2984, 0, 20, 0},                   // 89
    {"ACRONYM", 2985, 0, 20, 0},                // 90
    {"LONGDESC", 2983, 0, 20, 0},               // 91
    {"SUMMARY", 2658, 0, 20, 0},                // 92
    {"CAPTION", 1446, 0, 20, 0},                // 93
    {"BODY_TITLE", 3068, 0, 20, 0},             // 94
    {"CONTENTS_TITLE", 3075, 0, 20, 0},         // 95
    {"PAGES_TITLE", 3074, 0, 20, 0},            // 96
    {"FRAME_TITLE", 3076, 0, 20, 0},            // 97
    {"CODE_TITLE", 3070, 0, 20, 0},             // 98
    {"DATA_TITLE", 3072, 0, 20, 0},             // 99
    {"STYLESHEET_TITLE", 3066, 0, 20, 0},       // 100
    {"IN_CAPTION", 5109, 0, 3, 0},              // 101
    {"IN_ASSOCIATION", 138, 0, 3, 0},           // 102
    {"TAGSET", 3136, 0, 20, 0},                 // 103
    {"TAGSET_ALIAS", 0, 0, 0, 0},               // 104
    {"STYLE", 380, 0, 20, 0},                   // 105
    {"_VALUE_", 0, 0, 0, 0},                    // 106
    {"_NAME_", 0, 0, 0, 0},                     // 107
    {"XMLMETADATA", 3244, 0, 20, 0},            // 108
    {"DEPTH", 785, 0, 0, 5114},                 // 109
    {"LEVEL", 231, 0, 20, 0},                   // 110
    {"PARENTMEMBER", 3250, 0, 20, 0},           // 111
    {"VALUESCOUNT", 3329, 0, 0, 5114},          // 112
    {"SHAPE", 1583, 0, 20, 0},                  // 113
    {"COORDINATE", 3251, 0, 0, 5114},           // 114
    {"DIMENSION", 3328, 0, 20, 0},              // 115
    {"COLUMNAXIS", 3330, 0, 20, 0},             // 116
    {"ROWAXIS", 3331, 0, 20, 0},                // 117
    {"SLICEAXIS", 3339, 0, 20, 0},              // 118
    {"PAGE_COLUMNS", 3894, 0, 3, 0},            // 119
    {"NOCENTER", 3354, 0, 20, 0},               // 120
    {"SECTIONDATA", 0, 0, 0, 0},                // 121
    {"QORFORMAT", 3359, 0, 20, 0},              // 122
    {"UNFORMATTEDVALUE", 3357, 0, 20, 0},       // 123
    {"UNFORMATTEDTYPE", 3360, 0, 20, 0},        // 124
    {"UNFORMATTEDWIDTH", 3361, 0, 0, 5114},     // 125
    {"GENFORMAT", 3362, 0, 0, 5114},            // 126
    {"POSITION", 209, 1628, 20, 0},             // 127
    {"SUPPRESS_CHARSET", 3489, 0, 3, 5164},     // 128
    {"OUTPUT_TYPE", 2751, 0, 20, 0},            // 129
    {"RED", 3891, 0, 3, 0},                     // 130
    {"BLUE", 3893, 0, 3, 0},                    // 131
    {"GREEN", 3892, 0, 3, 0},                   // 132
    {"LIST_INDEX", 3889, 0, 3, 0},              // 133
    {"DATAENCODING", 3469, 0, 20, 0},           // 134
    {"CLOSURE", 3470, 0, 20, 0},                // 135
    {"DATATYPE", 1996, 0, 20, 0},               // 136
    {"FMTLANG", 3472, 0, 20, 0},                // 137
    {"DEFWIDTH", 3473, 0, 0, 5114},             // 138
    {"END", 3475, 0, 20, 0},                    // 139
    {"FILL", 2209, 0, 20, 0},                   // 140
    {"FUZZ", 282, 0, 0, 5114},                  // 141
    {"MAX", 637, 0, 0, 5114},                   // 142
    {"MIN", 3208, 0, 0, 5114},                  // 143
    {"MULTILABEL", 3476, 0, 0, 5164},           // 144
    {"MULTIPLIER", 3477, 0, 0, 5114},           // 145
    {"NOEDIT", 3478, 0, 0, 5164},               // 146
    {"NOTSORTED", 3479, 0, 0, 5164},            // 147
    {"PREFIX", 3095, 0, 20, 0},                 // 148
    {"ROUND", 3480, 0, 0, 5164},                // 149
    {"START", 3481, 0, 20, 0},                  // 150
    {"TOP", 220, 0, 1, 0},                      // 151
    {"BOTTOM", 1589, 0, 1, 0},                  // 152
    {"RIGHT", 235, 0, 1, 0},                    // 153
    {"LEFT", 234, 0, 1, 0},                     // 154
    {"KEEPN", 2507, 0, 3, 0},                   // 155
    {"JAVADATE", 3637, 0, 20, 0},               // 156
    {"JAVATIME", 3638, 0, 20, 0},               // 157
    {"NO_TOP", 556, 0, 3, 0},                   // 158
    {"NO_BOTTOM", 557, 0, 3, 0},                // 159
    {"VMERGE", 2196, 0, 1, 0},                  // 160
    {"DATA_VIEWER", 3671, 0, 20, 0},            // 161
    {"STYLE_ELEMENT", 4791, 0, 20, 0},          // 162
    {"ID", 3895, 0, 3, 0},                      // 163
    {"LAST_STACKED_VALUE", 3262, 0, 0, 5114},   // 164
    {"FIRST_STACKED_VALUE", 3260, 0, 0, 5114},  // 165
    {"SUFFIX", 4177, 0, 20, 0},                 // 166
    {"GRSEG", 1786, 0, 20, 0},                  // 167
    {"XMLCONTROL", 4246, 0, 20, 0},             // 168
    {"XMLCDATA", 4247, 0, 20, 0},               // 169
    {"XMLPARM", 4248, 0, 20, 0},                // 170
    {"STARTVALUE", 4885, 0, 3, 0},              // 171
    {"HEADERS", 949, 0, 20, 0},                 // 172
    {"VALIDATED_DEVICE", 4950, 0, 20, 0},       // 173
    {"DEVICE_TYPE", 4958, 0, 20, 0},            // 174
    {"REGION_X", 5075, 0, 3, 0},                // 175
    {"REGION_Y", 5076, 0, 3, 0},                // 176
    {"REGION_RAW_X", 5077, 0, 3, 0},            // 177
    {"REGION_RAW_Y", 5078, 0, 3, 0},            // 178
    {"REGION_HEIGHT", 5079, 0, 3, 0},           // 179
    {"REGION_WIDTH", 5080, 0, 3, 0},            // 180
    {"ROW_HEIGHT", 0, 0, 0, 0},                 // 181
    {"COLOR_NAME", 5085, 0, 20, 0},             // 182
    {"ALPHA", 2935, 0, 3, 0},                   // 183
    {"IMAGE_TYPE", 5612, 0, 20, 0},             // 184
    {"MEASURED_HEIGHT", 5225, 0, 0, 5114},      // 185
    {"MEASURED_WIDTH", 5226, 0, 0, 5114},       // 186
    {"PAGE_HEIGHT", 5254, 0, 0, 5114},          // 187
    {"PAGE_WIDTH", 5255, 0, 0, 5114},           // 188
    {"PAGE_LEFT_MARGIN", 5264, 0, 0, 5114},     // 189
    {"PAGE_RIGHT_MARGIN", 5265, 0, 0, 5114},    // 190
    {"PAGE_TOP_MARGIN", 5266, 0, 0, 5114},      // 191
    {"PAGE_BOTTOM_MARGIN", 5267, 0, 0, 5114},   // 192
    {"HEIGHT", 924, 0, 5, 5114},                // 193
    {"BREADTH", 5466, 0, 5, 0},                 // 194
    {"X", 1050, 0, 5, 0},                       // 195
    {"Y", 1051, 0, 5, 0},                       // 196
    {"INTERVAL", 1380, 0, 20, 0},               // 197
    {"BODYEXT", 1009, 0, 20, 0},                // 198
    {"BODY_COUNT", 4848, 0, 3, 0},              // 199
    {"BODY_URLNAME", 4850, 0, 20, 0},           // 200
    {"BODY_URLEXT", 4851, 0, 20, 0},            // 201
    {"BASELINE", 5472, 0, 0, 5164},             // 202
    {nullptr, 4895, 0, 3, 0},                   // 203
    {nullptr, 309, 0, 3, 0},                    // 204
    {nullptr, 2610, 0, 20, 0},                  // 205
    {nullptr, 4020, 0, 20, 0},                  // 206
    {nullptr, 5209, 0, 20, 0},                  // 207
    {nullptr, 2834, 0, 20, 0},                  // 208
    {nullptr, 1035, 0, 0, 5164},                // 209
    {nullptr, 526, 0, 20, 0},                   // 210
    {nullptr, 373, 0, 3, 0},                    // 211
    {nullptr, 2352, 0, 3, 0},                   // 212
    {nullptr, 3108, 0, 3, 0},                   // 213
    {nullptr, 3107, 0, 3, 0},                   // 214
    {nullptr, 3110, 0, 12, 0},                  // 215
    {nullptr, 3109, 0, 12, 0},                  // 216
    {nullptr, 2164, 0, 0, 5114},                // 217
    {nullptr, 5617, 0, 20, 0},                  // 218
    {nullptr, 1810, 0, 20, 0},                  // 219
    {nullptr, 1612, 0, 3, 0},                   // 220
    {nullptr, 6273, 0, 3, 0},                   // 221
    {nullptr, 6274, 0, 20, 0},                  // 222
    {nullptr, 6282, 0, 20, 0},                  // 223
    {nullptr, 772, 0, 20, 0},                   // 224
    {nullptr, 6283, 0, 20, 0},                  // 225
    {nullptr, 6284, 0, 3, 0},                   // 226
    {nullptr, 6285, 0, 3, 0},                   // 227
    {nullptr, 6286, 0, 3, 0},                   // 228
    {nullptr, 554, 0, 3, 0},                    // 229
    {nullptr, 1642, 0, 3, 0},                   // 230
    {nullptr, 6291, 0, 3, 0},                   // 231
    {nullptr, 6341, 0, 0, 5164},                // 232
    {nullptr, 6454, 0, 20, 0},                  // 233
    {nullptr, 6326, 0, 20, 0},                  // 234
    {nullptr, 627, 0, 20, 0},                   // 235
    {nullptr, 6465, 0, 20, 0},                  // 236
    {nullptr, 2927, 0, 5, 0},                   // 237
    {nullptr, 2924, 0, 20, 0},                  // 238
    {nullptr, 6343, 0, 5, 0},                   // 239
    {nullptr, 6314, 0, 20, 0},                  // 240
    {nullptr, 6319, 0, 20, 0},                  // 241
    {nullptr, 6393, 0, 20, 0},                  // 242
    {nullptr, 6348, 0, 5, 0},                   // 243
    {nullptr, 6349, 0, 5, 0},                   // 244
    {nullptr, 6350, 0, 5, 0},                   // 245
    {nullptr, 6351, 0, 5, 0},                   // 246
    {nullptr, 2206, 0, 20, 0},                  // 247
    {nullptr, 0, 0, 0, 0},                      // 248
    {nullptr, 6321, 0, 20, 0},                  // 249
    {nullptr, 6313, 0, 20, 0},                  // 250
    {nullptr, 6455, 0, 5, 0},                   // 251
    {nullptr, 6322, 0, 20, 0},                  // 252
    {nullptr, 6323, 0, 20, 0},                  // 253
    {nullptr, 6324, 0, 20, 0},                  // 254
    {nullptr, 6325, 0, 20, 0},                  // 255
    {nullptr, 6333, 0, 20, 0},                  // 256
    {nullptr, 6395, 0, 0, 5164},                // 257
    {nullptr, 6334, 0, 20, 0},                  // 258
    {nullptr, 6366, 0, 5, 0},                   // 259
    {nullptr, 5256, 0, 5, 0},                   // 260
    {nullptr, 5257, 0, 5, 0},                   // 261
    {nullptr, 5258, 0, 5, 0},                   // 262
    {nullptr, 5259, 0, 5, 0},                   // 263
    {nullptr, 3025, 0, 3, 0},                   // 264
    {nullptr, 6457, 0, 5, 0},                   // 265
    {nullptr, 6456, 0, 5, 0},                   // 266
    {nullptr, 6390, 0, 3, 0},                   // 267
    {nullptr, 6391, 0, 3, 0},                   // 268
    {nullptr, 6392, 0, 0, 5164},                // 269
    {nullptr, 6368, 0, 0, 5164},                // 270
    {nullptr, 6388, 0, 20, 0},                  // 271
    {nullptr, 6389, 0, 20, 0},                  // 272
    {nullptr, 6458, 0, 20, 0},                  // 273
    {nullptr, 6459, 0, 20, 0},                  // 274
    {nullptr, 6405, 0, 20, 0},                  // 275
    {nullptr, 6407, 0, 20, 0},                  // 276
    {nullptr, 6408, 0, 20, 0},                  // 277
    {nullptr, 0, 0, 0, 0},                      // 278
    {nullptr, 6365, 0, 5, 0},                   // 279
    {nullptr, 6328, 0, 20, 0},                  // 280
    {nullptr, 6327, 0, 20, 0},                  // 281
    {nullptr, 0, 0, 0, 0},                      // 282
    {nullptr, 0, 0, 0, 0},                      // 283
    {nullptr, 0, 0, 0, 0},                      // 284
    {nullptr, 6433, 0, 3, 0},                   // 285
    {nullptr, 6435, 0, 3, 0},                   // 286
    {nullptr, 6436, 0, 3, 0},                   // 287
    {nullptr, 6461, 0, 5, 0},                   // 288
    {nullptr, 6426, 0, 0, 5164},                // 289
    {nullptr, 6427, 0, 5, 0},                   // 290
    {nullptr, 6447, 0, 3, 0},                   // 291
    {nullptr, 6448, 0, 5, 0},                   // 292
    {nullptr, 6446, 0, 5, 0},                   // 293
    {nullptr, 385, 0, 20, 0},                   // 294
    {nullptr, 2208, 0, 0, 5164},                // 295
    {nullptr, 3151, 0, 0, 5164},                // 296
    {nullptr, 6478, 0, 3, 0},                   // 297
    {nullptr, 6479, 0, 20, 0},                  // 298
    {nullptr, 6480, 0, 0, 5164},                // 299
    {nullptr, 6481, 0, 5, 0},                   // 300
    {nullptr, 6482, 0, 20, 0},                  // 301
    {nullptr, 6483, 0, 20, 0},                  // 302
    {nullptr, 6484, 0, 20, 0},                  // 303
    {nullptr, 211, 0, 3, 0},                    // 304
    {nullptr, 6486, 0, 20, 0},                  // 305
    {nullptr, 6487, 0, 3, 0},                   // 306
    {nullptr, 4567, 0, 0, 5164},                // 307
    {nullptr, 6369, 0, 0, 5164},                // 308
    {nullptr, 6485, 0, 20, 0},                  // 309
    {nullptr, 367, 0, 20, 0},                   // 310
    {nullptr, 6488, 0, 20, 0},                  // 311
    {nullptr, 0, 0, 0, 0},                      // 312
    {nullptr, 2824, 0, 0, 5164},                // 313
    {nullptr, 3245, 0, 0, 5164},                // 314
    {nullptr, 6475, 0, 20, 0},                  // 315
    {nullptr, 6747, 0, 0, 5164},                // 316
    {nullptr, 6770, 0, 20, 0},                  // 317
    {nullptr, 6765, 0, 13, 0},                  // 318
};
// The array's bound is written in its declaration, so surplus rows already stop the build, while
// missing rows would be filled with zeros and leave the size unchanged. A lost row therefore shows
// up in the key checks below and not in this one.
static_assert(sizeof(kEventSlotTable) / sizeof(kEventSlotTable[0]) == kEventRecordSlots);
// Pins the start of the table and a row further in. If a row were added or dropped between them,
// key 287 would move to row 46 or 44 and the build would stop.
static_assert(kEventSlotTable[ES_TEXT].key == 577 && kEventSlotTable[ES_VALUE].key == 287);
// The second half guards the whole length: if one row were lost anywhere, key 6765 would slide to
// row 317 and row 318 would become zeros. Two rows swapped between the pinned ones still pass, so
// keep the order by the slot number written after each row.
static_assert(kEventSlotTable[ES_COLSPAN].hook == 5114 &&
              kEventSlotTable[ES_SAME_STYLE].key == 6765);
// Holds the border between slots with and without a keyword exactly at 202 and 203. Giving slot
// 203 a keyword means raising kEventNamedSlots as well, otherwise this check fails.
static_assert(kEventSlotTable[kEventNamedSlots - 1].variable != nullptr &&
              kEventSlotTable[kEventNamedSlots].variable == nullptr);

}  // namespace qor
