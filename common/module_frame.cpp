/*
 * Builds the one static image record that describes the module to its host: version texts, module
 * entries with their dispatcher, and a version record with build details. The first call of
 * module_frame_main or module_frame_version_copy fills it from the given spec, and later calls
 * reuse it whatever spec they pass. The build time comes from the compiler's date and time macros,
 * so it moves only when this source is compiled again. The records hold pointers into the static
 * storage as well as to constant texts.
 */
#include "common/module_frame.h"

#include <cstdio>
#include <cstring>

#include "common/host.h"
#include "common/support.h"

namespace qor {

namespace {

// Release texts of this build of the system.
constexpr char kVersionText[] = "1.01";
constexpr char kReleaseStamp16[] = "QOR1.01M0P000001";
constexpr char kReleaseStamp18[] = "QOR1.01M0P00000001";
constexpr char kBuildStream[] = "qor/main";
constexpr char kPlatform[] = "LINUX";
constexpr char kHotfixKey[] = "QOR_VERSION_HOTFIX_NUMBER=";
constexpr char kImageKey[] = "QOR_IMAGE_DESCRIPTION=";
constexpr char kVersionWord[] = "version";
constexpr char kSeparator[] = "::";
constexpr char kEmpty[] = "";
// These pin the text lengths, so changing a release text to another length stops the build.
static_assert(sizeof kVersionText - 1 == 4);
static_assert(sizeof kReleaseStamp16 - 1 == 16);
static_assert(sizeof kReleaseStamp18 - 1 == 18);
static_assert(sizeof kPlatform - 1 == 5);

// Opaque build stamps that the version record points to.
constexpr unsigned char kBuildStamps[3][16] = {{'Q', 'O', 'R', 'B', 'L', 'D', '1'},
                                               {'Q', 'O', 'R', 'B', 'L', 'D', '2'},
                                               {'Q', 'O', 'R', 'B', 'L', 'D', '3'}};

constexpr size_t kKeyFieldWidth = 64;
constexpr char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr char kWeekdays[] = "SunMonTueWedThuFriSat";

// Everything below is zero until rur_main fills it: no static initialisation
// runs when the library is loaded.
struct FrameStorage {
  ImageInfoRecord image;
  // The spec's second_value decides which member is filled; both start at the same address, so
  // module_record can point at the union either way.
  union {
    ModuleRecord one;
    ModuleRecord2 two;
  } record;
  char hotfix_key[kKeyFieldWidth + 1];
  char image_key[kKeyFieldWidth + 1];
  char build_date_time[40];
  bool filled;
};
FrameStorage g_frame;

int32_t module_record_answer_first() {
  return 1;
}
int32_t module_record_answer_second() {
  return 1;
}

constexpr int digit(char c) {
  return c >= '0' && c <= '9' ? c - '0' : 0;
}

static_assert(days_from_civil(1970, 1, 1) == 0);
static_assert(days_from_civil(2000, 3, 1) == 11017);

// An unknown name gives 1, which keeps the later (month - 1) * 3 index inside kMonths.
constexpr int month_number(const char* text) {
  for (int m = 0; m < 12; ++m) {
    if (kMonths[m * 3] == text[0] && kMonths[m * 3 + 1] == text[1] &&
        kMonths[m * 3 + 2] == text[2]) {
      return m + 1;
    }
  }
  return 1;
}

// Text longer than size - 1 is cut, and the zero fill leaves a terminator in the last byte.
void copy_text(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

// The key must not exceed 64 characters. The 26 characters of kHotfixKey, for example, are
// followed by 38 blanks and the terminator.
void pad_key(char* out, const char* key) {
  std::memset(out, ' ', kKeyFieldWidth);
  std::memcpy(out, key, std::strlen(key));
  out[kKeyFieldWidth] = '\0';
}

void fill_entry(ModuleEntry* e, const ModuleFrameSpec& spec) {
  e->kind = kModuleEntryOwn;
  e->word4 = 0x400;
  e->word8 = 0x400;
  // Copies the full field width without looking for a terminator, so spec.name must supply that
  // many bytes.
  std::memcpy(e->name, spec.name, sizeof e->name);
  e->dispatcher = spec.dispatcher;
  e->word32 = 4;
  e->word36 = 9683;
  e->module_value = spec.module_value;
  e->word44 = 15;
}

// The script module's second entry: no name and no dispatcher.
void fill_second_entry(ModuleEntry* e, uint32_t value) {
  e->kind = kModuleEntrySecond;
  e->word4 = 0;
  e->word8 = 0x1000;
  std::memset(e->name, ' ', sizeof e->name);
  e->dispatcher = nullptr;
  e->word32 = 1;
  e->word36 = 9683;
  e->module_value = value;
  e->word44 = 15;
}

void fill_tail(ModuleTail* t) {
  t->first = &module_record_answer_first;
  t->hook = reinterpret_cast<const void*>(host_module_record_hook);
  t->second = &module_record_answer_second;
  t->three = 3;
}

void fill_version_record(VersionRecord* v, const ModuleFrameSpec& spec, const BuildClock& clock) {
  v->release_stamp = kReleaseStamp18;
  v->build_stream = kBuildStream;
  v->empty3 = kEmpty;
  v->build_time = static_cast<uint64_t>(clock.epoch);
  v->component_area = spec.component_area;
  for (int i = 0; i < 3; ++i) v->build_stamps[i] = kBuildStamps[i];
  v->empty9 = kEmpty;
  v->version_word = kVersionWord;
  v->separator = kSeparator;
  v->empty12 = kEmpty;
  pad_key(g_frame.hotfix_key, kHotfixKey);
  v->hotfix_key = g_frame.hotfix_key;
  v->coded_text = spec.coded_text != nullptr ? spec.coded_text : kEmpty;
  pad_key(g_frame.image_key, kImageKey);
  v->image_key = g_frame.image_key;
  v->platform = kPlatform;
  // The name tables run on without terminators, so %.3s cuts out one name; March, for example,
  // starts at offset 6.
  std::snprintf(g_frame.build_date_time, sizeof g_frame.build_date_time,
                "%.3s %.3s %d %02d:%02d:%02d UTC %04d", &kWeekdays[clock.weekday * 3],
                &kMonths[(clock.month - 1) * 3], clock.day, clock.hour, clock.minute, clock.second,
                clock.year);
  v->build_date_time = g_frame.build_date_time;
}

void frame_fill(const ModuleFrameSpec& spec) {
  if (g_frame.filled) return;
  const BuildClock clock = build_clock();
  ImageInfoRecord& r = g_frame.image;
  std::memset(r.marker, 0, sizeof r.marker);
  std::memcpy(r.marker, kImageMarker, sizeof kImageMarker - 1);
  r.magic = kImageMagic;
  r.word_eight = kImageWordEight;
  copy_text(r.version, sizeof r.version, kVersionText);
  copy_text(r.release_stamp, sizeof r.release_stamp, kReleaseStamp16);
  // "Mmm dd yyyy" with the day blank padded, as the compiler writes it.
  copy_text(r.build_date, sizeof r.build_date, __DATE__);
  // Takes the address of the module_record field, not its value, so the assignment further down is
  // seen through it.
  r.module_list = &r.module_record;
  r.notice = spec.notice;
  copy_text(r.level, sizeof r.level, kImageLevel);
  if (spec.second_value != 0) {
    fill_entry(&g_frame.record.two.entries[0], spec);
    fill_second_entry(&g_frame.record.two.entries[1], spec.second_value);
    fill_tail(&g_frame.record.two.tail);
  } else {
    fill_entry(&g_frame.record.one.entries[0], spec);
    fill_tail(&g_frame.record.one.tail);
  }
  r.module_record = &g_frame.record;
  r.list_end = 0;
  fill_version_record(&r.version_record, spec, clock);
  r.after_version = 0;
  g_frame.filled = true;
}

}  // namespace

BuildClock build_clock() {
  constexpr const char* d = __DATE__;  // "Mmm dd yyyy"
  constexpr const char* t = __TIME__;  // "hh:mm:ss"
  BuildClock c{};
  c.month = month_number(d);
  // __DATE__ pads a one-digit day with a blank, which counts as zero tens.
  c.day = (d[4] == ' ' ? 0 : digit(d[4]) * 10) + digit(d[5]);
  c.year = digit(d[7]) * 1000 + digit(d[8]) * 100 + digit(d[9]) * 10 + digit(d[10]);
  c.hour = digit(t[0]) * 10 + digit(t[1]);
  c.minute = digit(t[3]) * 10 + digit(t[4]);
  c.second = digit(t[6]) * 10 + digit(t[7]);
  const int64_t days = days_from_civil(c.year, c.month, c.day);
  // The remainder lies between -6 and 6; adding 11 makes it positive and moves day 0 to 4,
  // Thursday when Sunday is 0. Day 11017, 1 March 2000, leaves 6, and 17 % 7 = 3 is Wednesday.
  c.weekday = static_cast<int>((days % 7 + 11) % 7);  // 1 January 1970 was a Thursday
  c.epoch = days * 86400 + c.hour * 3600 + c.minute * 60 + c.second;
  return c;
}

ImageInfoRecord* module_frame_main(HostVector* vector, void* module_data,
                                   const ModuleFrameSpec& spec) {
  // Runs on each call, unlike the fill, which is done once.
  module_state_set(vector, module_data);
  frame_fill(spec);
  return &g_frame.image;
}

// Works before module_frame_main has run, since it fills the frame itself. The buffer needs room
// for the record plus after_version, placed straight behind it. Pointers are copied as they are,
// so the copy still refers to the static texts.
int32_t module_frame_version_copy(void* out, const ModuleFrameSpec& spec) {
  frame_fill(spec);
  std::memcpy(out, &g_frame.image.version_record, sizeof(VersionRecord));
  std::memcpy(static_cast<uint8_t*>(out) + sizeof(VersionRecord), &g_frame.image.after_version,
              sizeof g_frame.image.after_version);
  return 0;
}

}  // namespace qor
