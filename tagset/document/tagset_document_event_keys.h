// What the event engine does with each argument key of method 2535: the
// rule of every key, derived once from the slot table of the event variable
// record (common/abi/event_record.h) and the keys that set event settings or
// act on the document.
#pragma once
#include <array>
#include <cstdint>

#include "common/abi/event_record.h"

namespace qor::tagset {

enum class KeyRule : uint8_t {
  Extra = 0,      // not known: kept in the extra argument list
  Ignore,         // read and dropped
  CopyText,       // argument text
  CopyInt,        // argument integer
  CopyIntNotM1,   // argument integer, ignored when -1
  CopyIntAbove0,  // argument integer, ignored when not above 0
  CopyIntNot0,    // argument integer, ignored when 0
  CopyDouble,     // argument value as a double
  CopyObject,     // argument object
  CopyByte,       // argument byte
  Builder,        // text through a text builder
  HookNumber,     // hook 5114 writes the slot
  HookNumberOr,   // hook 5114 writes the slot unless the value says "none" (811, 1989, 2713)
  HookYesNo,      // hook 5164 writes the slot
  TypeName,       // the type name of the argument
  ValueText,      // the value as a text (2542, 391)
  ColumnWidth,    // 3772: the value as a text, an integer -1 ignored; also a setting
  RawValue,       // 2539, 2660: only a counted text
  Level,          // 231: a counted text, else the integer
  PositionChar,   // 1628: a one-character text of the value's byte
  Height,         // 924: a double copied, anything else through hook 5114
  Section,        // 858: a text kept, an integer a section code
  // Event settings.
  Finish,       // 458
  PopMode,      // 2442
  Style,        // 380
  StyleReset,   // 5312
  OneCall,      // 2712
  Value2724,    // 2724
  Value2761,    // 2761
  Value2541,    // 2541
  Value4924,    // 4924
  Split,        // 396
  Value917,     // 917
  Value1779,    // 1779, also kept in the extra list
  PostPassOff,  // 818
  Width675,     // 675, also kept in the extra list
  Height690,    // 690, also kept in the extra list
  ExtraAsText,  // 551, 789: kept in the extra list as counted texts
  // Keys that act on the document.
  StyleRecord,    // 2479
  LookupFn,       // 764
  LookupContext,  // 2485
  Dictionary,     // 3027
  Options,        // 3885
};

struct KeyEntry {
  KeyRule rule;
  int16_t slot;
};

inline constexpr int32_t kKeyTableSize = 8192;

// Slots that the document, its owner or the engine fill; their keys given
// as arguments are not read into them.
inline constexpr int16_t kDocumentFilledSlots[] = {
    24,  25,  26,  28,  29,  30,  31,  32,  33,  34,  35,  37,  39,  43,  44,  53,
    54,  57,  58,  63,  66,  68,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,
    80,  81,  82,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 105, 108, 129,
    156, 157, 158, 159, 161, 162, 173, 174, 205, 206, 207, 208, 317, 318};

// Second keys of a slot that only the owner fills (through method 5106).
inline constexpr int16_t kOwnerSecondKeys[] = {1023, 1008, 3040, 3038, 435};

// The ten text keys that go through a text builder (153 and 577 share slot 0).
inline constexpr int16_t kBuilderKeys[] = {138, 153, 287, 296, 310, 577, 2658, 2983, 3475, 3481};

constexpr KeyRule copy_rule(const EventSlotInfo& info) {
  if (info.hook == 5114) return KeyRule::HookNumber;
  if (info.hook == 5164) return KeyRule::HookYesNo;
  switch (info.type) {
    case 1:
      return KeyRule::CopyByte;
    case 3:
      return KeyRule::CopyInt;
    case 5:
      return KeyRule::CopyDouble;
    case 12:
      return KeyRule::CopyObject;
    case 20:
      return KeyRule::CopyText;
    default:
      return KeyRule::Extra;
  }
}

constexpr std::array<KeyEntry, kKeyTableSize> make_key_table() {
  std::array<KeyEntry, kKeyTableSize> t{};
  for (auto& e : t) e = {KeyRule::Extra, -1};
  for (int16_t slot = 0; slot < kEventRecordSlots; ++slot) {
    const EventSlotInfo& info = kEventSlotTable[slot];
    bool document = false;
    for (int16_t d : kDocumentFilledSlots) document = document || d == slot;
    if (document || info.key <= 0) continue;
    if (t[info.key].rule == KeyRule::Extra) t[info.key] = {copy_rule(info), slot};
    if (info.second_key > 0) {
      bool owner = false;
      for (int16_t k : kOwnerSecondKeys) owner = owner || k == info.second_key;
      if (owner) continue;
      // The second keys name another form: 3078 and 3890 an integer, 2537 the hook.
      KeyRule rule = copy_rule(info);
      if (info.second_key == 3078 || info.second_key == 3890) rule = KeyRule::CopyInt;
      if (info.second_key == 2537) rule = KeyRule::HookNumber;
      if (info.second_key == 1628) rule = KeyRule::PositionChar;
      t[info.second_key] = {rule, slot};
    }
  }
  // Keys whose slot is filled in a form of its own.
  t[1371] = {KeyRule::CopyInt, 14};
  t[840] = {KeyRule::HookNumber, 12};
  for (int16_t k : kBuilderKeys) t[k] = {KeyRule::Builder, t[k].slot};
  t[153] = {KeyRule::Builder, ES_TEXT};
  t[103] = {KeyRule::TypeName, ES_TYPE};
  t[3360] = {KeyRule::TypeName, 124};
  t[2542] = {KeyRule::ValueText, ES_COLCOUNT};
  t[391] = {KeyRule::ValueText, ES_COLCOUNT};
  t[3772] = {KeyRule::ColumnWidth, 18};
  t[2539] = {KeyRule::RawValue, 16};
  t[2660] = {KeyRule::RawValue, 16};
  t[231] = {KeyRule::Level, 110};
  t[924] = {KeyRule::Height, ES_HEIGHT};
  t[858] = {KeyRule::Section, ES_SECTION};
  t[2754] = {KeyRule::CopyIntNotM1, 40};
  t[3894] = {KeyRule::CopyIntAbove0, 119};
  t[3889] = {KeyRule::CopyIntNot0, 133};
  t[3489] = {KeyRule::HookYesNo, 128};
  t[1605] = {KeyRule::HookYesNo, ES_NO_WRAP};
  // Number keys whose "none" value leaves the slot alone: tested apart, so
  // that the other number keys read no test.
  for (int16_t k : {811, 1989, 2713}) t[k] = {KeyRule::HookNumberOr, t[k].slot};
  // Event settings.
  t[458] = {KeyRule::Finish, -1};
  t[2442] = {KeyRule::PopMode, -1};
  t[380] = {KeyRule::Style, -1};
  t[5312] = {KeyRule::StyleReset, -1};
  t[2712] = {KeyRule::OneCall, -1};
  t[2724] = {KeyRule::Value2724, -1};
  t[2761] = {KeyRule::Value2761, -1};
  t[2541] = {KeyRule::Value2541, -1};
  t[4924] = {KeyRule::Value4924, -1};
  t[396] = {KeyRule::Split, -1};
  t[917] = {KeyRule::Value917, -1};
  t[1779] = {KeyRule::Value1779, -1};
  t[818] = {KeyRule::PostPassOff, -1};
  t[675] = {KeyRule::Width675, -1};
  t[690] = {KeyRule::Height690, -1};
  t[551] = {KeyRule::ExtraAsText, -1};
  t[789] = {KeyRule::ExtraAsText, -1};
  // Keys that act on the document.
  t[2479] = {KeyRule::StyleRecord, -1};
  t[764] = {KeyRule::LookupFn, -1};
  t[2485] = {KeyRule::LookupContext, -1};
  t[3027] = {KeyRule::Dictionary, -1};
  t[3885] = {KeyRule::Options, -1};
  // Keys read and dropped.
  for (int16_t k :
       {0, 139, 144, 508, 799, 1062, 1776, 2233, 2356, 3111, 3112, 4119, 5083, 5179, 5650}) {
    t[k] = {KeyRule::Ignore, -1};
  }
  return t;
}

inline constexpr std::array<KeyEntry, kKeyTableSize> kKeyTable = make_key_table();

static_assert(kKeyTable[577].rule == KeyRule::Builder && kKeyTable[577].slot == ES_TEXT);
static_assert(kKeyTable[138].rule == KeyRule::Builder && kKeyTable[138].slot == ES_NAME);
static_assert(kKeyTable[268].rule == KeyRule::CopyText && kKeyTable[268].slot == 3);
static_assert(kKeyTable[1628].rule == KeyRule::PositionChar && kKeyTable[209].slot == 127);
static_assert(kKeyTable[842].rule == KeyRule::HookNumber && kKeyTable[842].slot == ES_COLSPAN);
static_assert(kKeyTable[2537].rule == KeyRule::HookNumber && kKeyTable[2537].slot == 14);
static_assert(kKeyTable[3890].rule == KeyRule::CopyInt && kKeyTable[3890].slot == 18);
static_assert(kKeyTable[1023].rule == KeyRule::Extra && kKeyTable[3921].slot == 22);
static_assert(kKeyTable[2578].rule == KeyRule::Extra);
static_assert(kKeyTable[811].slot >= 0 && kKeyTable[1989].slot >= 0 && kKeyTable[2713].slot >= 0);
static_assert(kKeyTable[1810].rule == KeyRule::CopyText && kKeyTable[1810].slot == 219);

}  // namespace qor::tagset
