// Set-up of a tagset document (method 3): after the generic document has
// made the instance, the document takes its creation arguments, its event
// table and tagset (its owner's, an output object's found by name, or one
// loaded from the template store), copies the tagset's settings into its
// fields and attributes, and makes what its events need.
#include <cmath>
#include <cstring>
#include <string>

#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "tagset/document/event_names.h"
#include "tagset/document/tagset_document.h"

namespace qor::tagset {

namespace {

// The item name goes to host_item_create with a length of sizeof less one, which leaves out the
// terminating zero.
constexpr char kTagsetItem[] = "__RPX_TAGSET";
constexpr int32_t kTagsetItemSize = 1024;
// image_format cuts the name it takes from the list to this many characters.
constexpr int32_t kFormatNameMax = 8;
// The fixed texts written in place of the run's date and time, release and
// host identification when the GENERIC option is on.
constexpr char kGenericDateTime[] = "YYYY-MM-DDTHH:MM:SS";
constexpr char kGenericRelease[] = "X.XX.XXLXDXXXXXXXX";
constexpr char kGenericHostId[] = "X";
// Added to the clock value when the run's date and time are taken.
constexpr double kClockNudge = 0.049;

// One accepted text of setting 5615 and the number that style_mode stores for it in the style
// object. Names are compared whole, so SINGLE_CLASS does not match SINGLE_CLASS_W_INLINE and the
// order of the table does not matter.
struct StyleMode {
  const char* name;
  int32_t value;
};
constexpr StyleMode kStyleModes[] = {
    {"INLINE", 2},      {"SINGLE_CLASS", 4},          {"SINGLE_CLASS_W_INLINE", 5},
    {"MULTI_CLASS", 8}, {"MULTI_CLASS_W_INLINE", 10}, {"MULTI_CLASS_W_MEASURE", 11}};

// What set-up takes from the creation arguments.
struct Creation {
  void* told = nullptr;  // 3885: told about the options array
  // Set when the arguments carry a non-null event table. set_up then skips take_event_table, so
  // neither the owner's table nor a newly built one replaces what the instance holds.
  bool no_table = false;
  // This view, like the texts below, points at the caller's argument text and owns nothing, so
  // that text must stay in place until set_up has finished with it.
  std::string_view share_name;
  bool share = false;
  // Makes share_named_output search by the document's tagset_name instead of share_name.
  bool share_by_tagset_name = false;
  std::string_view texts[3];  // 2768, 2774, 3244
};

Status get_owner(void* owner, ArgRecord* recs, int32_t n) {
  return object_get_attributes(owner, n, recs);
}

// A named format written into a field of `width` characters.
Status write_formatted(const char* format, double value, int32_t width, char* field) {
  // The handle lives just for this call and is released even when applying the format fails. The
  // status returned is that of the lookup if it fails, otherwise that of the application.
  void* handle = nullptr;
  Status s = host_format_find(format, static_cast<int32_t>(std::strlen(format)), width, &handle);
  if (s < 0) return s;
  s = host_format_apply_number(handle, value, 0, field, width);
  host_handle_release(handle);
  return s;
}

// Replaces each blank among the first n characters, not just leading ones. A time field of "
// 9:05:03" becomes "09:05:03", so its width stays fixed.
void blanks_to_zero(char* text, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (text[i] == ' ') text[i] = '0';
  }
}

// Steps 1 and 3: the records after the first.
Status read_creation(void* document, int32_t count, ArgRecord* args, Creation* c) {
  // The object to be told about the options is picked out in a pass of its own over the raw
  // records; if several match, the last one wins. Both passes leave out record 0, which is where
  // set_up returns the document.
  for (int32_t i = 1; i < count; ++i) {
    if (args[i].key == ARG_OPTIONS_ARRAY && args[i].type == AT_OBJECT) c->told = args[i].as_ptr();
  }
  Status s = ST_OK;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r == &args[0]) continue;
    switch (r->key) {
      // Here and in the other cases that test a type, a record of another type is passed over
      // without an error. Only this attribute write can fail, and the check after the switch then
      // ends the scan.
      case ARG_TAGSET_NAME:
        if (r->type == AT_TEXT)
          s = attr_set_text(document, ARG_TAGSET_NAME, {r->text(), r->text_length()});
        break;
      case ARG_TAGSET:
        if (r->type == AT_OBJECT) doc_part(document)->tagset = r->as_ptr();
        break;
      case ARG_TAGSET_POOL:
        if (r->type == AT_OBJECT) doc_part(document)->string_pool = r->as_ptr();
        break;
      case ARG_CREATION_FLAG:
        if (r->type == AT_INT) doc_part(document)->creation_flag = r->as_int();
        break;
      // Sharing is asked for in two forms: a non-empty text names the output, and a non-zero
      // integer means a search by tagset name. If both arrive, in either order, the tagset name is
      // used.
      case ARG_SHARE_OUTPUT:
        if (r->type == AT_TEXT && r->text_length() > 0) {
          c->share = true;
          c->share_name = {r->text(), r->text_length()};
        } else if (r->type == AT_INT && r->as_int() != 0) {
          c->share = c->share_by_tagset_name = true;
        }
        break;
      case ARG_EVENT_TABLE:
        if (r->as_ptr() != nullptr) c->no_table = true;
        break;
      case 2768:
      case 2774:
      case 3244:
        if (r->type == AT_TEXT && r->text() != nullptr) {
          c->texts[r->key == 2768 ? 0 : r->key == 2774 ? 1 : 2] = {r->text(), r->text_length()};
        }
        break;
      default:
        break;
    }
    if (s < 0) return s;
  }
  return ST_OK;
}

// Step 5: the owner's table, or one built from the event names.
Status take_event_table(void* document) {
  GenericDocumentPart* g = doc_generic(document);
  TagsetDocumentPart* tp = doc_part(document);
  // With an owner the table is borrowed: its address and count are copied and owns_event_table is
  // not set, so the owner's table must outlive its use here. A table built below belongs to the
  // document, and the flag records that.
  if (g->owner != nullptr) {
    ArgRecord recs[2] = {arg_empty(ARG_EVENT_TABLE, AT_POINTER),
                         arg_empty(ARG_EVENT_COUNT, AT_INT)};
    const Status s = get_owner(g->owner, recs, 2);
    if (s < 0) return s;
    tp->event_table = static_cast<DocumentEventEntry*>(recs[0].as_ptr());
    tp->event_count = recs[1].as_int();
    return ST_OK;
  }
  tp->event_table = event_table_build(g->allocator);
  if (tp->event_table == nullptr) return ST_NO_MEMORY;
  tp->event_count = kEventNameCount;
  tp->owns_event_table = 1;
  return ST_OK;
}

// Step 7: the tagset of an output object found by name.
Status share_named_output(void* document, const Creation& c) {
  TagsetDocumentPart* tp = doc_part(document);
  GenericDocumentPart* g = doc_generic(document);
  // tagset_name is usable here because set_up fills in the default name before this step.
  const std::string_view name = c.share_by_tagset_name ? text_of(tp->tagset_name) : c.share_name;
  HostContext* context = host_context_get(document);
  // A missing context, or no output of that name, is not an error. The document keeps the tagset
  // it has so far, and set_up loads one if there is still none.
  if (context == nullptr || context->object == nullptr) return ST_OK;
  ArgRecord find[2] = {arg_text(ARG_OUTPUT_NAME, name.data(), static_cast<uint32_t>(name.size())),
                       arg_object(ARG_OUT_FOUND, nullptr)};
  Status s = invoke_method(context->object, nullptr, MID_OUTPUT_BY_NAME, 2, find);
  if (s < 0) return s;
  void* found = find[1].as_ptr();
  if (found == nullptr) return ST_OK;
  ArgRecord of_found[2] = {arg_object(ARG_OWNER, nullptr), arg_object(ARG_FOUND_SHARED, nullptr)};
  if ((s = object_get_attributes(found, 2, of_found)) < 0) return s;
  // The found output's owner replaces both the tagset and the pool taken earlier, even with null.
  // A null tagset then sends set_up on to load_default_tagset, which also fills in a null pool.
  if (of_found[0].as_ptr() != nullptr) {
    ArgRecord shared[2] = {arg_object(ARG_TAGSET, nullptr), arg_object(ARG_TAGSET_POOL, nullptr)};
    if ((s = object_get_attributes(of_found[0].as_ptr(), 2, shared)) < 0) return s;
    tp->tagset = shared[0].as_ptr();
    tp->string_pool = shared[1].as_ptr();
  }
  g->shared_output_value = of_found[1].as_ptr();
  g->shared_output_mark = 1;
  ArgRecord flush = arg_int(ARG_FLUSH_ALL, 1);
  return invoke_method(found, nullptr, MID_FLUSH, 1, &flush);
}

// Step 8: a tagset of its own, loaded through the "__RPX_TAGSET" item.
Status load_default_tagset(void* document) {
  TagsetDocumentPart* tp = doc_part(document);
  GenericDocumentPart* g = doc_generic(document);
  Status s;
  // The item is created and opened when the document has none; one already present is used with
  // its reference as it stands.
  if (tp->tagset_item == nullptr) {
    if ((s = host_item_create(document, kTagsetItem, sizeof kTagsetItem - 1, kTagsetItemSize,
                              &tp->tagset_item)) < 0) {
      return s;
    }
    if ((s = host_item_open(tp->tagset_item, &tp->tagset_item_ref)) < 0) return s;
  }
  // The pool is settled before the load hook runs, so the hook finds it in place on the document.
  if (tp->string_pool == nullptr) tp->string_pool = g->default_string_pool;
  const std::string_view name = text_of(tp->tagset_name);
  // These records have no keys and are told apart by position: the tagset name, the item handle,
  // and a third in which the loaded tagset comes back.
  ArgRecord load[3] = {arg_text(0, name.data(), static_cast<uint32_t>(name.size())),
                       arg_handle(0, tp->tagset_item), arg_object(0, nullptr)};
  if ((s = invoke_method(document, nullptr, MID_HOOK_LOAD_TAGSET, 3, load)) < 0) return s;
  tp->tagset = load[2].as_ptr();
  ArgRecord named = arg_text(ARG_TAGSET_NAME, name.data(), static_cast<uint32_t>(name.size()));
  return invoke_method(document, nullptr, MID_PASS_TO_PARENT, 1, &named);
}

// Step 9's first row: UPI, 0 becoming 1, told to the owner as a double.
Status upi_setting(void* document) {
  int32_t upi = 0;
  Status s = setting_int(document, ARG_UPI, &upi);
  if (s < 0) return s;
  if (upi == 0) upi = 1;
  void* owner = doc_generic(document)->owner;
  if (owner == nullptr) return ST_OK;
  ArgRecord r = arg_double(ARG_UPI, upi);
  return object_set_attributes(owner, 1, &r);
}

// Step 10: the style mode named by setting 5615.
void style_mode(void* document) {
  std::string_view mode;
  // The style mode is optional, so this step returns no status. An unreadable setting, an empty
  // text, a name outside the table or a missing style object leaves the mode as it was. Case is
  // ignored: "inline" gives 2.
  if (setting_text(document, 5615, &mode) < 0) return;
  for (const StyleMode& m : kStyleModes) {
    if (blank_padded_compare_nocase(mode.data(), static_cast<int32_t>(mode.size()), m.name,
                                    static_cast<int32_t>(std::strlen(m.name)), 0) == 0 &&
        !mode.empty()) {
      void* style = doc_generic(document)->style_object;
      if (style != nullptr) attr_set_int(style, ARG_STYLE_MODE, m.value);
      return;
    }
  }
}

// Step 12: text settings into attributes of the same number.
Status text_settings(void* document) {
  for (int16_t key :
       {ARG_BLANK_TEXT, int16_t{396}, ARG_IMAGE_FORMATS, int16_t{3748}, int16_t{3749}}) {
    std::string_view text;
    Status s = setting_text(document, key, &text);
    if (s < 0) return s;
    // The copy: the setting's text may live in the pool's scratch.
    const std::string copy(text);
    if ((s = attr_set_text(document, key, copy)) < 0) return s;
  }
  return ST_OK;
}

// Step 14: the owner's image format from the document's list.
Status image_format(void* document) {
  GenericDocumentPart* g = doc_generic(document);
  // The format is set on the owner, and only by a document whose file kind is STREAM_BODY. An
  // owner that already has a format keeps it.
  if (g->owner == nullptr || g->file_kind != STREAM_BODY) return ST_OK;
  ArgRecord current = arg_text(ARG_IMAGE_FORMAT, nullptr, 0);
  Status s = get_owner(g->owner, &current, 1);
  if (s < 0) return s;
  if (current.text_length() > 0) return ST_OK;
  std::string formats(text_of(g->image_formats));
  std::string first = "PNG";
  // The first entry of the upper-cased list is taken, so "png,gif" gives "PNG"; an empty list
  // leaves the default. A comma in first place does not end the entry, since that would give an
  // empty name.
  if (!formats.empty()) {
    host_text_upper(formats.data(), static_cast<int32_t>(formats.size()));
    const size_t comma = formats.find(',');
    first = comma == std::string::npos || comma == 0 ? formats : formats.substr(0, comma);
    if (first.size() > kFormatNameMax) first.resize(kFormatNameMax);
  }
  return attr_set_text(g->owner, ARG_IMAGE_FORMAT, first);
}

// Step 15: the document's set-up hook, then its text builder.
Status text_builder(void* document) {
  // The hook runs before the builder below is created, so it cannot count on text_builder being
  // set by this step.
  Status s = invoke_method(document, nullptr, MID_DOCUMENT_SETUP_HOOK, 0, nullptr);
  if (s < 0) return s;
  ArgRecord recs[3] = {arg_text(ARG_FAMILY, "Rpx"), arg_text(ARG_CLASS, "Genstr"),
                       arg_object(ARG_OUT_OBJECT, nullptr)};
  if ((s = invoke_method(host_class_manager(), nullptr, MID_CLASS_CREATE, 3, recs)) < 0) return s;
  doc_part(document)->text_builder = recs[2].as_ptr();
  return ST_OK;
}

// Step 16: the option collection and its "options" array.
Status options(void* document, void* told) {
  GenericDocumentPart* g = doc_generic(document);
  TagsetDocumentPart* tp = doc_part(document);
  Status s;
  // With an owner the collection and array are borrowed and owns_options is not set here. Without
  // one, the document makes both and marks them as its own.
  if (g->owner != nullptr) {
    ArgRecord recs[4] = {
        arg_object(ARG_OPTION_COLLECTION, nullptr), arg_object(ARG_OPTIONS_ARRAY, nullptr),
        arg_empty(ARG_TAGSET_ITEM_REF, AT_POINTER), arg_text(ARG_HOST_INFO, nullptr, 0)};
    if ((s = get_owner(g->owner, recs, 4)) < 0) return s;
    tp->option_collection = recs[0].as_ptr();
    tp->options_array = recs[1].as_ptr();
    // The record carries the address of the owner's ItemRef, and the structure itself is copied.
    // tagset_item is then read from that copy, so the handle and the reference agree.
    if (recs[2].as_ptr() != nullptr) {
      std::memcpy(&tp->tagset_item_ref, recs[2].as_ptr(), sizeof(ItemRef));
    }
    tp->tagset_item = tp->tagset_item_ref.item;
  } else {
    void* made[2] = {nullptr, nullptr};
    for (void*& object : made) {
      ArgRecord recs[4] = {
          arg_text(ARG_FAMILY, "collection"), arg_text(ARG_CLASS, "associativeArray"),
          arg_object(ARG_OUT_OBJECT, nullptr), arg_handle(ARG_CONTEXT_HANDLE, tp->tagset_item)};
      if ((s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 4, recs)) < 0) {
        // When the second creation fails, the first object has not yet reached a field of the
        // document, so it has to be destroyed here. When the first one fails, made[0] is still
        // null.
        if (made[0] != nullptr) destroy_object(made[0]);
        return s;
      }
      object = recs[2].as_ptr();
    }
    tp->option_collection = made[0];
    tp->options_array = made[1];
    // Set before the array is put into the collection, so ownership is on record even if that call
    // fails.
    tp->owns_options = 1;
    ArgRecord put[2] = {arg_text(0, "options"), arg_object(0, tp->options_array)};
    if ((s = invoke_method(tp->option_collection, nullptr, MID_PUT, 2, put)) < 0) return s;
  }
  // Runs after both branches, because options_array has its final value only then, whether
  // borrowed or new.
  if (told != nullptr) {
    ArgRecord tell = arg_object(0, tp->options_array);
    if ((s = invoke_method(told, nullptr, MID_SET_CONTEXT, 1, &tell)) < 0) return s;
  }
  return ST_OK;
}

// Step 17: the host's double-byte language.
void language(void* document) {
  // Cleared first, so that a failed query leaves an empty text and not an earlier value.
  attr_set_text(document, 653, "");
  uint8_t record[7] = {};
  if (host_mbcs_language_get(record) < 0) return;
  static constexpr const char* kLanguages[] = {"", "ja", "ko", "zh", "zh-TW"};
  // The low four bits pick the language: 0x12 gives 2 and so "ko". The range test below keeps the
  // index inside the table; 0 and codes above 4 give the empty text.
  const int code = record[0] & 0x0F;
  attr_set_text(document, 653, code >= 1 && code <= 4 ? kLanguages[code] : "");
}

// Steps 18 and 19: run date and time, host texts, release and stamp.
void run_texts(void* document) {
  GenericDocumentPart* g = doc_generic(document);
  const bool generic = host_option_get_flag(nullptr, OPT_GENERIC) != 0;
  char date[10], time[8];
  HostSystemInfo info{};
  double now = 0;
  if (generic) {
    // The fixed text is split in two: ten characters for the date, then eight from offset 11,
    // which steps over the "T".
    std::memcpy(date, kGenericDateTime, 10);
    std::memcpy(time, kGenericDateTime + 11, 8);
  } else {
    host_system_info_get(&info);
    // The value counts seconds. Its whole multiples of 86400 give the day number and the remainder
    // gives the time of day: 90000 is day 1 and 3600 seconds.
    now = host_datetime_now() + kClockNudge;
    write_formatted("YYMMDD", std::floor(now / 86400.0), 10, date);
    write_formatted("TIME", std::fmod(now, 86400.0), 8, time);
  }
  char stamp[8];
  host_stamp8_fill(stamp);
  blanks_to_zero(time, 8);
  // Trailing blanks are left out of the stamp's length: "AB" followed by six blanks counts as 2,
  // and a wholly blank stamp as 0.
  int32_t id_length = 8;
  while (id_length > 0 && stamp[id_length - 1] == ' ') --id_length;
  ArgRecord set[3] = {arg_text(2738, time, 8), arg_text(1338, date, 10),
                      arg_text(613, stamp, static_cast<uint32_t>(id_length))};
  object_set_attributes(document, 3, set);
  // The owner's host text is filled in once: if it already holds one, it is not overwritten. A
  // generic run skips this, since info was not read and is still zeroed.
  if (!generic && g->owner != nullptr) {
    ArgRecord host_info = arg_text(ARG_HOST_INFO, nullptr, 0);
    if (get_owner(g->owner, &host_info, 1) >= 0 && host_info.text_length() == 0) {
      attr_set_text(g->owner, ARG_HOST_INFO,
                    {info.host_info, static_cast<size_t>(info.host_info_length)});
    }
  }
  // The fixed text replaces the stamp just written to attribute 613. The return below then leaves
  // 3637 and 3638 unset by this run.
  if (generic) {
    ArgRecord fixed[2] = {arg_text(2739, kGenericRelease), arg_text(613, kGenericHostId)};
    object_set_attributes(document, 2, fixed);
    return;
  }
  attr_set_text(document, 2739, {info.release, sizeof info.release});
  double zone = 0;
  host_time_zone_offset(&zone);
  now += kClockNudge;
  char stamp_date[10], stamp_time[14];
  write_formatted("YYMMDD", std::floor(now / 86400.0), 10, stamp_date);
  write_formatted("TIME", std::fmod(now, 86400.0), 8, stamp_time);
  blanks_to_zero(stamp_time, 8);
  // The sign takes the ninth character and the offset's absolute value the last five, giving
  // fourteen in all, as in "08:15:00-05:00". Blanks are turned to zeros in each part separately.
  stamp_time[8] = zone < 0 ? '-' : '+';
  write_formatted("HHMM", std::fabs(zone), 5, stamp_time + 9);
  blanks_to_zero(stamp_time + 9, 5);
  ArgRecord stamps[2] = {arg_text(3637, stamp_date, 10), arg_text(3638, stamp_time, 14)};
  object_set_attributes(document, 2, stamps);
}

}  // namespace

namespace {

// Runs the steps in a fixed order and stops at the first negative status, with no undoing of
// earlier steps here. style_mode, language and run_texts return nothing, so they cannot stop it.
Status set_up(void* document, int32_t count, ArgRecord* args) {
  Creation c;
  Status s;
  if ((s = read_creation(document, count, args, &c)) < 0) return s;
  GenericDocumentPart* g = doc_generic(document);
  TagsetDocumentPart* tp = doc_part(document);
  if (tp->tagset_name.length == 0) {
    const std::string name(text_of(g->default_tagset_name));
    if ((s = attr_set_text(document, ARG_TAGSET_NAME, name)) < 0) return s;
  }
  if (!c.no_table && (s = take_event_table(document)) < 0) return s;
  // The owner supplies just what the arguments left null: a caller that passed a tagset but no
  // pool keeps its tagset and gets the owner's pool.
  if (g->owner != nullptr && (tp->tagset == nullptr || tp->string_pool == nullptr)) {
    ArgRecord recs[2] = {arg_object(ARG_TAGSET, nullptr), arg_object(ARG_TAGSET_POOL, nullptr)};
    if ((s = get_owner(g->owner, recs, 2)) < 0) return s;
    if (tp->tagset == nullptr) tp->tagset = recs[0].as_ptr();
    if (tp->string_pool == nullptr) tp->string_pool = recs[1].as_ptr();
  }
  if (c.share && (s = share_named_output(document, c)) < 0) return s;
  // Loading comes last, after the arguments, the owner and a shared output have each had a chance
  // to supply a tagset.
  if (tp->tagset == nullptr && (s = load_default_tagset(document)) < 0) return s;
  // The steps from here on read settings, so they must come after the tagset has been chosen.
  if ((s = upi_setting(document)) < 0) return s;
  if ((s = settings_into_fields(document, true)) < 0) return s;
  style_mode(document);
  if ((s = style_switch_from_setting(document)) < 0) return s;
  if ((s = text_settings(document)) < 0) return s;
  int32_t widths = 0;
  if ((s = setting_int(document, ARG_REPORT_WIDTHS, &widths)) < 0) return s;
  // A width setting of 0 is not passed on, so the owner keeps its own value.
  if (g->owner != nullptr && widths != 0 &&
      (s = attr_set_int(g->owner, ARG_REPORT_WIDTHS, widths)) < 0) {
    return s;
  }
  if ((s = image_format(document)) < 0) return s;
  if ((s = text_builder(document)) < 0) return s;
  // The document is handed back at this point: a failure in a later step returns an error with
  // args[0] already holding the document.
  args[0] = arg_object(ARG_OUT_OBJECT, document);
  if ((s = options(document, c.told)) < 0) return s;
  language(document);
  run_texts(document);
  // The records are in the order 2768, 3244, 2774, while c.texts is indexed as 2768, 2774, 3244,
  // hence the indexes 0, 2, 1. A text that was not given is written as empty.
  ArgRecord texts[3] = {
      arg_text(2768, c.texts[0].data(), static_cast<uint32_t>(c.texts[0].size())),
      arg_text(3244, c.texts[2].data(), static_cast<uint32_t>(c.texts[2].size())),
      arg_text(2774, c.texts[1].data(), static_cast<uint32_t>(c.texts[1].size()))};
  if ((s = object_set_attributes(document, 3, texts)) < 0) return s;
  // A non-zero creation flag leaves out the derived set-up. It is the last step, so the method it
  // calls finds the fields, options and run texts already set.
  if (tp->creation_flag == 0 &&
      (s = invoke_method(document, nullptr, MID_DERIVED_SETUP, 0, nullptr)) < 0) {
    return s;
  }
  return ST_OK;
}

}  // namespace

// The steps are handed over as a function to run once the instance exists, so set_up can rely on
// generic fields such as owner and default_tagset_name.
Status tagset_document_create(void* first, const BindingData* data, int32_t, int32_t count,
                              ArgRecord* args) {
  return create_then_set_up(first, data, count, args, &set_up);
}

}  // namespace qor::tagset
