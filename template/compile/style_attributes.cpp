/*
 * Converts between keyword ids, attribute ids and event style numbers by table lookup. The short
 * lists of ids are spread at compile time into dense arrays indexed by id minus kStyleIdFirst,
 * where 0 marks an id without an entry. Static assertions then compare the lists with each other
 * and with the event answers, so many mismatched edits stop the build. The lookup functions test
 * the id range before they index, and they report a missing entry as 0 or kEventStyleNone.
 */
#include "template/compile/style_attributes.h"

#include <array>
#include <cstddef>

#include "common/abi/media.h"
#include "common/host.h"

namespace qor::tmpl {
namespace {

// Attribute ids that are style attributes under their own id: the keywords
// of the definition language that name an attribute directly, the scheme
// colours and fonts, and attributes that only an imported stylesheet sets.
constexpr int16_t kIdentityIds[] = {
    104,  105,  146,  254,  273,  274,  385,  427,  666,  673,  675,  678,  690,  694,  695,  696,
    697,  770,  1716, 1780, 1845, 2032, 2079, 2080, 2273, 2833, 2892, 2893, 2925, 2926, 2927, 3200,
    3201, 3409, 3410, 3411, 3412, 3577, 3578, 3579, 3580, 3581, 3582, 3583, 3584, 3585, 3586, 3587,
    3588, 3897, 3898, 3902, 3903, 3906, 3907, 3908, 3909, 3916, 3919, 3922, 3926, 3932, 3939, 3945,
    3946, 3947, 3948, 3949, 3950, 3974, 4433, 4476, 4855, 5560, 5561, 5880, 5881, 5883, 5884, 5885,
    5886, 5970, 5971, 5974, 5975, 5976, 5977, 5978, 5983, 5984, 5985, 5986, 5987, 5988, 5989, 5995,
    5996, 5997, 5998, 5999, 6000, 6001, 6002, 6004, 6006, 6007, 6009, 6010, 6011, 6012, 6013, 6014,
    6015, 6016, 6018, 6019, 6020, 6021, 6031, 6033, 6038, 6040, 6041, 6042, 6043, 6044, 6045, 6046,
    6047, 6048, 6049, 6050, 6051, 6052, 6054, 6056, 6057, 6058, 6059, 6060, 6061, 6062, 6063, 6064,
    6065, 6066, 6067, 6068, 6069, 6070, 6077,
};
// A new attribute changes this count and also needs a line in kEventNumbers, whose length is tied
// to this list below.
static_assert(std::size(kIdentityIds) == 151);

// Keywords that set another keyword's attribute: {keyword id, attribute id}.
struct IdPair {
  int16_t from;
  int16_t to;
};
constexpr IdPair kAliases[] = {
    {671, 675},   {954, 3919},  {3917, 273},  {5972, 427},  {5973, 666},  {5979, 675},
    {5980, 690},  {5981, 690},  {5982, 673},  {5990, 3907}, {5991, 3906}, {5992, 3908},
    {5993, 3909}, {5994, 3410}, {6003, 6004}, {6005, 6006}, {6008, 146},  {6017, 6018},
    {6032, 678},  {6034, 3409}, {6035, 3411}, {6036, 3412}, {6037, 6038}, {6039, 274},
    {6053, 3916}, {6055, 3898},
};
static_assert(std::size(kAliases) == 26);

// Attributes written back under another keyword than their own id's:
// {attribute id, id of the keyword written}.
constexpr IdPair kWrittenNames[] = {
    {273, 3917}, {274, 6039}, {427, 5972}, {666, 5973}, {673, 5982}, {675, 671}, {690, 5981},
};
// Where several keywords set one attribute, this list picks the one written. Both 5980 and 5981
// set 690, and 690 is written back as 5981.
static_assert(std::size(kWrittenNames) == 7);

// Event style numbers: {attribute id, number}. Five of them (104, 105,
// 146, 254, 678) are fixed by the tagsets written with them; the rest follow
// the attribute ids in order.
constexpr IdPair kEventNumbers[] = {
    {104, 79},   {105, 153},  {146, 27},   {254, 134},  {273, 2},    {274, 3},    {385, 4},
    {427, 5},    {666, 6},    {673, 7},    {675, 8},    {678, 1},    {690, 9},    {694, 10},
    {695, 11},   {696, 12},   {697, 13},   {770, 14},   {1716, 15},  {1780, 16},  {1845, 17},
    {2032, 18},  {2079, 19},  {2080, 20},  {2273, 21},  {2833, 22},  {2892, 23},  {2893, 24},
    {2925, 25},  {2926, 26},  {2927, 28},  {3200, 29},  {3201, 30},  {3409, 31},  {3410, 32},
    {3411, 33},  {3412, 34},  {3577, 35},  {3578, 36},  {3579, 37},  {3580, 38},  {3581, 39},
    {3582, 40},  {3583, 41},  {3584, 42},  {3585, 43},  {3586, 44},  {3587, 45},  {3588, 46},
    {3897, 47},  {3898, 48},  {3902, 49},  {3903, 50},  {3906, 51},  {3907, 52},  {3908, 53},
    {3909, 54},  {3916, 55},  {3919, 56},  {3922, 57},  {3926, 58},  {3932, 59},  {3939, 60},
    {3945, 61},  {3946, 62},  {3947, 63},  {3948, 64},  {3949, 65},  {3950, 66},  {3974, 67},
    {4433, 68},  {4476, 69},  {4855, 70},  {5560, 71},  {5561, 72},  {5880, 73},  {5881, 74},
    {5883, 75},  {5884, 76},  {5885, 77},  {5886, 78},  {5970, 80},  {5971, 81},  {5974, 82},
    {5975, 83},  {5976, 84},  {5977, 85},  {5978, 86},  {5983, 87},  {5984, 88},  {5985, 89},
    {5986, 90},  {5987, 91},  {5988, 92},  {5989, 93},  {5995, 94},  {5996, 95},  {5997, 96},
    {5998, 97},  {5999, 98},  {6000, 99},  {6001, 100}, {6002, 101}, {6004, 102}, {6006, 103},
    {6007, 104}, {6009, 105}, {6010, 106}, {6011, 107}, {6012, 108}, {6013, 109}, {6014, 110},
    {6015, 111}, {6016, 112}, {6018, 113}, {6019, 114}, {6020, 115}, {6021, 116}, {6031, 117},
    {6033, 118}, {6038, 119}, {6040, 120}, {6041, 121}, {6042, 122}, {6043, 123}, {6044, 124},
    {6045, 125}, {6046, 126}, {6047, 127}, {6048, 128}, {6049, 129}, {6050, 130}, {6051, 131},
    {6052, 132}, {6054, 133}, {6056, 135}, {6057, 136}, {6058, 137}, {6059, 138}, {6060, 139},
    {6061, 140}, {6062, 141}, {6063, 142}, {6064, 143}, {6065, 144}, {6066, 145}, {6067, 146},
    {6068, 147}, {6069, 148}, {6070, 149}, {6077, 150},
};
// Tests the number of entries, not the ids. If one attribute were missing and another listed
// twice, this would still pass, and event_style_number would give kEventStyleNone for the missing
// one.
static_assert(std::size(kEventNumbers) == std::size(kIdentityIds));

// One slot for every id from 104 to 6077, which makes 5974 slots, so a lookup is a single index
// without a search.
template <class T>
using IdTable = std::array<T, kStyleIdCount>;

// Starts from zeros, so ids in neither list stay 0. Id 104 lands in slot 0 and id 6077 in slot
// 5973; a listed id outside that range would index past the array and fail constant evaluation.
constexpr IdTable<int16_t> build_alias_table() {
  IdTable<int16_t> t{};
  for (int16_t id : kIdentityIds) t[id - kStyleIdFirst] = id;
  for (const IdPair& p : kAliases) t[p.from - kStyleIdFirst] = p.to;
  return t;
}

// The second loop must follow the first, because it overwrites identity entries. Slot 169 first
// receives 273 and then 3917, the keyword written for attribute 273.
constexpr IdTable<int16_t> build_name_table() {
  IdTable<int16_t> t{};
  for (int16_t id : kIdentityIds) t[id - kStyleIdFirst] = id;
  for (const IdPair& p : kWrittenNames) t[p.from - kStyleIdFirst] = p.to;
  return t;
}

// The narrowing to uint8_t loses nothing, as the largest number in the list is 153. Numbers start
// at 1, which leaves 0 free to mean no number.
constexpr IdTable<uint8_t> build_event_table() {
  IdTable<uint8_t> t{};
  for (const IdPair& p : kEventNumbers) t[p.from - kStyleIdFirst] = static_cast<uint8_t>(p.to);
  return t;
}

constexpr IdTable<int16_t> kStyleAttributeAliasTable = build_alias_table();
constexpr IdTable<int16_t> kStyleAttributeNameTable = build_name_table();
constexpr IdTable<uint8_t> kEventStyleNumberTable = build_event_table();

// Every alias names an attribute, and every attribute written under another
// name is one.
constexpr bool tables_agree() {
  // An alias target must map to itself, so one lookup is enough and aliases cannot form chains:
  // 671 gives 675, and 675 gives 675.
  for (const IdPair& p : kAliases) {
    if (kStyleAttributeAliasTable[p.to - kStyleIdFirst] != p.to) return false;
  }
  // Writing an attribute and compiling the result must lead back to it: 273 is written as 3917,
  // and 3917 is an alias of 273.
  for (const IdPair& p : kWrittenNames) {
    if (kStyleAttributeAliasTable[p.to - kStyleIdFirst] != p.from) return false;
  }
  return true;
}
static_assert(tables_agree());

// The style keywords that events answer from their own records have the
// event style numbers the host reads them under.
constexpr bool event_answers_agree() {
  constexpr IdPair kKeywords[] = {{6014, 110}, {6007, 104}, {5979, 8},
                                  {5980, 9},   {5977, 85},  {254, 134}};
  for (const IdPair& k : kKeywords) {
    // Goes through the alias table first, since the event table is indexed by attribute. Keyword
    // 5979 becomes attribute 675, which has number 8. A keyword without an attribute would give a
    // negative offset here and stop the build.
    const int16_t attribute = kStyleAttributeAliasTable[k.from - kStyleIdFirst];
    if (kEventStyleNumberTable[attribute - kStyleIdFirst] != k.to) return false;
    bool listed = false;
    // The number must also occur among the answers in kEventStyleAnswers; the |= keeps an earlier
    // match while the loop goes on.
    for (const EventStyleAnswer& a : kEventStyleAnswers) listed |= a.style_number == k.to;
    if (!listed) return false;
  }
  return true;
}
static_assert(event_answers_agree());

}  // namespace

// The range is tested on the signed value before the cast, because a smaller id would turn into a
// huge index. Ids inside the range can still have no attribute: 3917 gives 273, while 106 gives 0.
int32_t style_attribute_of(int32_t id) {
  if (id < kStyleIdFirst || id > kStyleIdLast) return 0;
  return kStyleAttributeAliasTable[static_cast<size_t>(id - kStyleIdFirst)];
}

int32_t style_attribute_name_id(int32_t attribute) {
  if (attribute < kStyleIdFirst || attribute > kStyleIdLast) return 0;
  return kStyleAttributeNameTable[static_cast<size_t>(attribute - kStyleIdFirst)];
}

// The looked-up id goes through the same range test, so an id outside the tables comes back as 0.
int32_t style_attribute_of_keyword(const char* text, int32_t length) {
  return style_attribute_of(host_id_lookup(text, length));
}

// Expects an attribute id, not an alias. Keyword 5979 gives kEventStyleNone here, so callers must
// first turn it into 675 with style_attribute_of, which then yields 8.
int32_t event_style_number(int32_t attribute) {
  if (attribute < kStyleIdFirst || attribute > kStyleIdLast) return kEventStyleNone;
  const uint8_t n = kEventStyleNumberTable[static_cast<size_t>(attribute - kStyleIdFirst)];
  return n != 0 ? n : kEventStyleNone;
}

}  // namespace qor::tmpl
