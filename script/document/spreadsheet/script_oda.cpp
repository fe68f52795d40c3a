// SCRIPT.ODA: the output driver of the spreadsheet destination, a tagset
// driver whose tagset is the host's scripted tagset. This file holds its
// registration, creation and destruction (with the removal of the
// temporary directory), the further XML document, the two accessors and
// the image query text.
#include "script/document/spreadsheet/script_oda.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "common/abi/easel.h"
#include "common/abi/measured.h"
#include "common/abi/media.h"
#include "common/abi/script_document.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "script/document/module_utilities.h"
#include "script/document/spreadsheet/script_oda_internal.h"
#include "script/script_classes.h"
#include "script/table/table_support.h"

namespace qor::script {

// Binds the class SCRIPT.ODA to its parent TAGSET.ODA and holds the start and end of an instance's
// life. Calls come in by method number through the binding table, and an instance is worked on
// through the three parts that oda_gen, oda_tagset and oda_own return. Creation runs the parent
// first and then lays this driver's defaults over the result. Destruction goes the other way, and
// anything needed after the parent's destroy must be copied out of the instance before it. Methods
// reach one another by number on the object itself, as the image query does for the placement and
// the finished item.
#define TRY SCRIPT_TRY

// The records are copied into a local array, so whatever the called method writes into them is
// lost when this returns. A caller that needs an answer back, as the image query does from the
// placement method, uses object_call with its own array. An empty list is valid and makes a call
// with count 0.
Status oda_self_call(void* self, int32_t number, std::initializer_list<ArgRecord> records) {
  ArgRecord all[24];
  int32_t n = 0;
  for (const ArgRecord& r : records) {
    // Tested before the write: 24 records fill all[0] to all[23], and a 25th ends here before any
    // call is made.
    if (n == 24) return ST_ARG_REJECTED;
    all[n++] = r;
  }
  return object_call(self, number, n, all);
}

// The result is a view of the address the object answered with, not a copy, so it must be used
// before that object is destroyed. It is emptied first and stays empty when the read fails. An
// answer that is not text, or has a null address, also gives an empty view, but with ST_OK, so
// callers cannot tell it from an empty text.
Status oda_get_text(void* object, int16_t key, std::string_view* out) {
  *out = {};
  ArgRecord r = arg_text(key, nullptr, 0);
  TRY(object_get_attributes(object, 1, &r));
  if (r.type == AT_TEXT && r.address != nullptr) *out = std::string_view(r.text(), r.text_length());
  return ST_OK;
}

// A zero companion_flag hides the companion even when companion_object is set. Otherwise the
// driver's own object comes before the one of the shared output, and null means neither is there.
void* oda_companion(void* self) {
  const GendocOdaPart* g = oda_gen(self);
  if (g->companion_flag == 0) return nullptr;
  if (g->companion_object != nullptr) return g->companion_object;
  return g->shared_output != nullptr ? g->shared_output->companion : nullptr;
}

// The status of the read is dropped: null stands for a failed read as well as for a document that
// holds no layout record, so callers need only the one test.
void* oda_layout_state(void* self) {
  void* layout = nullptr;
  if (attribute_pointer(oda_gen(self)->document, ARG_LAYOUT_RECORD, &layout) < 0) return nullptr;
  return layout;
}

namespace {

constexpr char kContentTypesPart[] = "[Content_Types].xml";
constexpr char kRemoveLabel[] = "dcoda:rmdir";
constexpr char16_t kIoService[] = u"zqioe";
// A count of bytes, not of characters: it is halved to 520 where the UTF-16 buffer is sized.
constexpr int32_t kWidePathBytes = 1040;

// The parent's create must come first, since it delivers the instance and none of the three parts
// can be reached before it. Values set here therefore replace whatever the parent gave the same
// fields.
Status script_oda_create(void* first, const BindingData* data, int32_t, int32_t count,
                         ArgRecord* args) {
  void* self = nullptr;
  TRY(create_through_parent(first, data, count, args, &self));
  GendocOdaPart* g = oda_gen(self);
  TagsetOdaPart* t = oda_tagset(self);
  ScriptOdaPart* s = oda_own(self);
  // The default content kind of the mark record.
  g->content_flag = 0x80000;
  s->proc_sheet_rule = -1;
  // 1.0 is also read as "no scale chosen": the EMF placement then divides by kEmfPointDivisor
  // instead of by this value.
  t->scale = 1.0;
  // Used for deferred images when the general part's image_dpi is 0.
  s->default_image_dpi = kDefaultImageDpi;
  // Set by way of the attribute call and not by assigning the field, because the row for this text
  // in kAttributes is marked ATTR_OWNED.
  ArgRecord part = arg_text(ARG_CONTENT_TYPES_PART, kContentTypesPart);
  TRY(object_set_attributes(self, 1, &part));
  double nesting = 0;
  const Status n = host_option_get_number(nullptr, OPT_NESTING, &nesting);
  // An option that is not set is no error: n stays negative, so nesting_registered becomes 0
  // below. Another failure ends the creation, and a value other than exactly 1 also gives 0.
  if (n < 0 && !status_is(n, ST_NOT_FOUND)) return n;
  t->nesting_registered = n >= 0 && nesting == 1.0 ? 1 : 0;
  return ST_OK;
}

// The directory is removed through the host's I/O service; a failure is
// told by message and diagnostic and does not change the result.
void remove_temp_directory(const ItemRef* item_ref, std::string_view path) {
  // Sized to the path (a UTF-16 unit per byte at most), never less than the
  // host's usual 1040 bytes.
  std::vector<uint16_t> wide(std::max<size_t>(path.size() + 1, kWidePathBytes / 2));
  int32_t bytes = 0;
  // The capacity is passed in bytes. A path of 40 bytes gets the minimum of 520 units, passed as
  // 1040; one of 600 bytes gets 601 units, passed as 1202.
  Status s = host_text_to_wide(path.data(), static_cast<int32_t>(path.size()), wide.data(),
                               static_cast<int32_t>(wide.size() * 2), &bytes);
  if (s >= 0) {
    void* io = nullptr;
    // std::size counts the closing zero, so one is taken off and the five characters of the name
    // are passed as 5.
    s = host_sys_named_service(reinterpret_cast<const uint16_t*>(kIoService),
                               static_cast<int32_t>(std::size(kIoService) - 1), &io);
    if (s >= 0) {
      // The conversion reported bytes and the removal takes units: a plain ASCII path of 40
      // characters comes back as 80 bytes and goes on as 40.
      s = host_io_remove_tree(io, wide.data(), bytes / 2, 1);
      // Released whether or not the removal worked. The release's own result is not taken, so s
      // still holds the removal's status for the test below.
      host_sys_service_release(io);
    }
  }
  if (s >= 0) return;
  const TextInsert insert{path.data(), static_cast<uint32_t>(path.size())};
  host_message_issue(580, 1054, 1, &insert);
  StatusMessage* diagnostic = nullptr;
  if (host_sys_diagnostic(item_ref, kRemoveLabel, &diagnostic) >= 0 && diagnostic != nullptr) {
    // s is the status of the first step that failed, be it the conversion, the service lookup or
    // the removal.
    stream_printf(diagnostic, 1, s);
    attach_session_transcoder(nullptr, diagnostic, 9);
    host_sys_diagnostic_release(diagnostic);
  }
}

// Destroy: the output closes, the item stack goes, the parent's destroy
// releases the tagset, and only then the directory the driver made goes.
// A failing close still frees the stack and runs the parent's destroy; its
// status is the result.
Status script_oda_destroy(void* self, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  ScriptOdaPart* s = oda_own(self);
  TagsetOdaPart* t = oda_tagset(self);
  // Kept instead of returned through TRY, because the steps below must run even after a failed
  // close.
  Status result = oda_self_call(self, MID_OUTPUT_CLOSE);
  if (s->item_stack != nullptr) {
    // The stack's items belong to the tagset; while the tagset item lives
    // they are dropped from the list first.
    if (host_weakref_resolve(&t->item_ref) != nullptr) {
      ArgRecord clear = arg_int(ARG_LIST_CLEAR_MODE, 4);
      object_call(s->item_stack, MID_LIST_REMOVE_ALL, 1, &clear);
    }
    // The items pushed are the driver's: they go before the tagset that
    // made them (a list that kept its items after the clear still has them).
    int32_t n = 0;
    // The status can be ignored: if the count cannot be read, n stays 0 and the loop does not run.
    attribute_int(s->item_stack, ATTR_ITEM_COUNT, &n);
    for (int32_t i = 1; i <= n; ++i) {
      ArgRecord get[2] = {arg_int(ARG_INDEX, i), arg_object(ARG_ITEM, nullptr)};
      // An item that cannot be fetched is passed over, so that one bad position does not keep the
      // others from being destroyed.
      if (invoke_method(s->item_stack, nullptr, MID_GET, 2, get) >= 0 &&
          get[1].as_ptr() != nullptr) {
        destroy_object(get[1].as_ptr());
      }
    }
    destroy_object(s->item_stack);
    // From here the stack-top accessor answers null instead of reaching into the destroyed list,
    // should it be asked during the parent's destroy.
    s->item_stack = nullptr;
  }
  // What the removal needs is taken before the parent's destroy frees the
  // instance.
  char* path = s->temp_made_path;
  const uint64_t length = s->temp_made_length;
  const bool made = s->temp_made != 0;
  const ItemRef item_ref = t->item_ref;
  // With the fields cleared, the local pointer is the only holder of the block, which is freed
  // once, at the end.
  s->temp_made_path = nullptr;
  s->temp_made_length = 0;
  // Frees the instance, so s and t must not be used after this line.
  const Status parent = destroy_through_parent(self, data, count, args);
  if (result >= 0) result = parent;
  // Only the directory this driver made, by its exact path.
  if (made && path != nullptr && length > 0) {
    remove_temp_directory(&item_ref, std::string_view(path, length));
  }
  // Comes after the removal, which still reads the path through a view. It also runs when the
  // directory was not this driver's making, since the text needs freeing either way.
  if (path != nullptr) pool_free(host_pool_current(), path, length, 0);
  return result;
}

// 2408: a further script document of role 9 with an XML content type.
Status script_oda_make_document(void* self, const BindingData*, int32_t, int32_t count,
                                ArgRecord* args) {
  // args[0] is only the place for the answer, so what it holds on entry is not looked at; args[1]
  // must be the body file's text.
  if (args == nullptr || count < 2 || args[1].type != AT_TEXT) return ST_ARG_REJECTED;
  std::string_view name_784;
  uint8_t flag_6847 = 0;
  // Starts at 2, past the answer slot and the body file. A name that is not given stays an empty
  // view and is passed on with length 0.
  ArgScan scan(count, args, 2);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == ARG_DOCUMENT_NAME_784 && r->type == AT_TEXT && r->address != nullptr) {
      name_784 = std::string_view(r->text(), r->text_length());
    } else if (r->key == ARG_DOCUMENT_FLAG_6847) {
      flag_6847 = r->as_yes() ? 1 : 0;
    }
  }
  const GendocOdaPart* g = oda_gen(self);
  const TagsetOdaPart* t = oda_tagset(self);
  // A null text is passed with length 0 whatever its stored length says, so a stale length cannot
  // go out with a null address.
  const auto counted = [](int16_t key, const CountedText& c) {
    return arg_text(key, c.text, static_cast<uint32_t>(c.text != nullptr ? c.length : 0));
  };
  void* document = nullptr;
  // The new document works with this driver's own tagset and style objects and names the driver as
  // its owner. If the creation fails, args[0] is left as the caller passed it.
  TRY(class_new(
      "script", "document",
      {arg_handle(ARG_CONTEXT_HANDLE, nullptr), arg_text(ARG_TYPE, "xml"),
       arg_text(ARG_TAGSET_NAME, t->text_3103.address, static_cast<uint32_t>(t->text_3103.length)),
       arg_object(ARG_TAGSET, t->tagset), counted(ARG_DOCUMENT_TEXT_898, g->document_text_898),
       counted(897, g->document_text_897), counted(ARG_DOCUMENT_LOCALE, g->document_text_2578),
       counted(2020, g->document_text_2020), arg_int(ARG_STYLE_OFF, t->attr_1879),
       arg_object(ARG_OWNER, self), arg_object(ARG_STYLE_ELEMENT, t->style),
       arg_text(ARG_BODY_FILE, args[1].text(), args[1].text_length()),
       arg_text(ARG_DOCUMENT_NAME_784, name_784.data(), static_cast<uint32_t>(name_784.size())),
       arg_text(ARG_ARCHIVE_MIME, "application/xml;charset=utf-8"), arg_int(ARG_FILE_KIND, 9),
       arg_int(ARG_CREATION_FLAG, 1), arg_yesno(ARG_DOCUMENT_FLAG_6847, flag_6847 != 0)},
      &document));
  args[0] = arg_object(ARG_OUT_OBJECT, document);
  return ST_OK;
}

// Reached through a row of kAttributes with offset -1, as no field stands behind this attribute.
// Having no companion is answered with a null object and ST_OK.
Status script_oda_get_companion(void* self, const BindingData*, int32_t, int32_t,
                                ArgRecord* record) {
  *record = arg_object(ARG_COMPANION_OUTPUT, oda_companion(self));
  return ST_OK;
}

// Worked out anew on each read. Positions count from 1, so with three items the top is the one at
// 3. A missing or empty stack answers null with ST_OK, while a failed list call returns its status
// and leaves the record untouched.
Status script_oda_get_stack_top(void* self, const BindingData*, int32_t, int32_t,
                                ArgRecord* record) {
  void* stack = oda_own(self)->item_stack;
  void* top = nullptr;
  if (stack != nullptr) {
    int32_t n = 0;
    TRY(attribute_int(stack, ATTR_ITEM_COUNT, &n));
    if (n > 0) {
      // The host's list takes the position as ARG_INDEX and answers in ARG_ITEM.
      ArgRecord get[2] = {arg_int(ARG_INDEX, n), arg_object(ARG_ITEM, nullptr)};
      TRY(invoke_method(stack, nullptr, MID_GET, 2, get));
      top = get[1].as_ptr();
    }
  }
  *record = arg_object(ARG_ITEM_STACK_TOP, top);
  return ST_OK;
}

// 5987: the query text of an image item, "base?library=..&member=.." with
// the placement, handed to the image item method 816.
Status script_oda_image_query(void* self, const BindingData*, int32_t, int32_t count,
                              ArgRecord* args) {
  // These views point into the caller's records and are read again only when the pieces are put
  // together.
  std::string_view library, member, base;
  bool title = false, footnote = false, border = false;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    // A value that is not text reads as empty. When a key comes twice the later record wins, even
    // if that empties the earlier text.
    const std::string_view text = r->type == AT_TEXT && r->address != nullptr
                                      ? std::string_view(r->text(), r->text_length())
                                      : std::string_view();
    switch (r->key) {
      case ARG_GRAPH_LIBRARY:
        library = text;
        break;
      case ARG_GRAPH_CATALOG:
        member = text;
        break;
      case ARG_GRAPH_ENTRY:
        base = text;
        break;
      case ARG_GRAPH_NO_TITLE:
        title = r->as_yes();
        break;
      case ARG_GRAPH_NO_FOOT:
        footnote = r->as_yes();
        break;
      case ARG_GRAPH_1793:
        border = r->as_yes();
        break;
      default:
        break;
    }
  }
  ArgRecord place[5] = {arg_int(ARG_PLACEMENT_ROTATION, 0), arg_double(ARG_IMAGE_X, 0),
                        arg_double(ARG_IMAGE_Y, 0), arg_double(ARG_TEXT_WIDTH, 0),
                        arg_double(ARG_IMAGE_HEIGHT, 0)};
  // The five records carry the answer back in place, so their order matters to the code below:
  // rotation, x, y, width, height. The zeros stand for whatever the method leaves unset.
  TRY(object_call(self, MID_GRAPH_PLACEMENT, 5, place));
  // Tested before the builder is made, so this early return has nothing to destroy.
  if (base.empty()) return ST_OK;
  void* builder = nullptr;
  // After this line no TRY is used: failures are carried in s, so that each path reaches the
  // destroy of the builder at the end.
  TRY(class_new("Rpx", "Genstr", {}, &builder));
  const double x = place[1].as_double(), y = place[2].as_double();
  const double width = place[3].as_double(), height = place[4].as_double();
  char position[200];
  // %.0f rounds to whole numbers: x 12.4, y 30, width 300.6 and height 200 give
  // "&x=12&y=30&width=301&height=200". The integer casts for the item further down cut the
  // fraction off instead, making that width 300.
  host_format_text(position, sizeof position, "&x=%.0f&y=%.0f&width=%.0f&height=%.0f", x, y, width,
                   height);
  ArgRecord pieces[7] = {arg_text(0, base.data(), static_cast<uint32_t>(base.size())),
                         arg_text(0, "?"),
                         arg_text(0, "library="),
                         arg_text(0, library.data(), static_cast<uint32_t>(library.size())),
                         arg_text(0, "&member="),
                         arg_text(0, member.data(), static_cast<uint32_t>(member.size())),
                         arg_text(0, position)};
  // The host's builder appends pieces with 943; its attribute 0 replaces.
  Status s = object_call(builder, MID_STRING_APPEND, 7, pieces);
  if (s >= 0) {
    char flags[200];
    // The buffer has ample room: with a rotation of 11 characters, the longest a 32-bit number can
    // be, the text is 47 characters long.
    host_format_text(flags, sizeof flags, "&rotate=%d&title=%d&footnote=%d&border=%d",
                     place[0].as_int(), title ? 1 : 0, footnote ? 1 : 0, border ? 1 : 0);
    ArgRecord append = arg_text(0, flags);
    s = object_call(builder, MID_STRING_APPEND, 1, &append);
  }
  std::string_view query;
  // The query is a view of the text the builder answered with, which is why the builder is
  // destroyed only after the item call.
  if (s >= 0) s = oda_get_text(builder, ATTR_TEXT_GET, &query);
  if (s >= 0) {
    ArgRecord item[6] = {
        arg_int(ARG_TABLE_KIND, 28),
        arg_text(ARG_STYLE_ELEMENT, ""),
        arg_text(ARG_TEXT, ""),
        arg_text(ARG_GRAPH_NAME, query.data(), static_cast<uint32_t>(query.size())),
        arg_int(ARG_ITEM_HEIGHT, static_cast<int32_t>(height)),
        arg_int(ARG_ITEM_WIDTH, static_cast<int32_t>(width))};
    object_call(self, MID_IMAGE_ITEM, 6, item);
  }
  return destroy_object(builder);
}

// In slot order; 4748 is bound without a row, the two accessors in mode 3.
constexpr MethodSpec kMethods[] = {
    {MID_CREATE, &script_oda_create},
    {MID_PROC_START, &script_oda_proc_start},
    {MID_VIEW_INIT, &script_oda_view_init},
    {MID_DESTROY, &script_oda_destroy},
    {MID_DESTINATION_OPTIONS, &script_oda_set_options},
    {MID_TEMP_REFS, &script_oda_make_temp_refs},
    {MID_TAGSET_SETTINGS, &script_oda_load_tagset},
    {MID_ITEM_PUSH, &script_oda_push_item},
    {MID_RUNNER_ITEM_FINISH, &script_oda_finish_item},
    {MID_RUNNER_ITEM_START, &script_oda_hand_item},
    {MID_BODY_FILE_START, &script_oda_interval_start},
    {MID_BODY_FILE_END, &script_oda_interval_end},
    {MID_BYLINE_TABLE, &script_oda_write_byline},
    {MID_DOCUMENT_CLOSE_CURRENT, &script_oda_close_document},
    {MID_XML_DOCUMENT, &script_oda_make_document},
    {MID_PAGE_SETUP, &script_oda_page_setup},
    {MID_TITLE_LINES, &script_oda_title_block},
    {MID_PAGE_ITEMS, &script_oda_page_items},
    {MID_GRAPH_PLACEMENT, &script_oda_graph_placement},
    {MID_FURNITURE_SPACE, &script_oda_furniture_space},
    {MID_FURNITURE_ITEMS, &script_oda_furniture_items},
    {MID_ANCHOR_OUTPUT, &script_oda_anchor_output},
    {MID_DRIVER_IMAGE_WRITE, &script_oda_write_image},
    {MID_DRIVER_IMAGE_FILE, &script_oda_write_image_file},
    {MID_IMAGE_REFERENCE, &script_oda_resolve_image},
    {MID_IMAGE_REFERENCE_FILE, &script_oda_resolve_image_file},
    {MID_IMAGE_QUERY, &script_oda_image_query},
    {MID_GRAPH_FROM_REFERENCE, &script_oda_draw_graph_reference},
    {MID_EMF_PICTURE, &script_oda_place_emf},
    {MID_LAYOUT_EVENT, &script_oda_layout_event},
    {MID_LAYOUT_START, &script_oda_layout_start},
    {MID_LAYOUT_TERM, &script_oda_layout_term},
    {MID_DOCUMENT_OPTIONS, &script_oda_document_options},
    {MID_ADD_GRAPH_OUTPUT, &script_oda_add_graph},
    {MID_OUTPUT_ENTRY, &script_oda_add_file, MethodKind::BoundNoRow},
};
// Breaks the build when a row is added or dropped without a change here. The row marked BoundNoRow
// counts among the 35; the two accessors are bound through kAttributes.
static_assert(row_count(kMethods) == 35, "35 method bindings; the accessors make 37");

// An attribute's offset is counted from the start of the whole record, so the place of the script
// part is added to the field's place within it: a part at 400 and a field at 16 would give 416.
#define SO(field) \
  static_cast<int32_t>(offsetof(ScriptOdaRecord, script) + offsetof(ScriptOdaPart, field))
constexpr AttrSpec kAttributes[] = {
    {ARG_CONTENT_TYPES_PART, SO(content_types), ATTR_OWNED, AT_TEXT},
    {ARG_SETTING_5872, SO(setting_5872), ATTR_PLAIN, AT_INT},
    {ARG_OBJECT_MODE, SO(object_mode), ATTR_PLAIN, AT_INT},
    {ARG_PRINT_AREA, SO(print_area), ATTR_PLAIN, AT_INT},
    {ARG_PROC_ANCHOR, SO(proc_sheet_rule), ATTR_PLAIN, AT_INT},
    {ARG_SETTING_5969, SO(setting_5969), ATTR_PLAIN, AT_INT},
    {ARG_LAYOUTS_OPEN, SO(setting_6050), ATTR_PLAIN, AT_INT},
    {ARG_SETTING_6184, SO(setting_6184), ATTR_PLAIN, AT_INT},
    // The page serial a page-number item last took from the shared output.
    {ATTR_PAGE_SERIAL_SEEN, SO(page_serial_seen), ATTR_PLAIN, AT_INT},
    {ARG_IMAGE_TEXT_4999, SO(text_4999), ATTR_OWNED, AT_TEXT},
    {ARG_IMAGE_TEXT_2953, SO(text_2953), ATTR_OWNED, AT_TEXT},
    {ARG_IMAGE_TEXT_3069, SO(text_3069), ATTR_OWNED, AT_TEXT},
    {ARG_COMPANION_OUTPUT, -1, ATTR_PLAIN, AT_OBJECT, 0, &script_oda_get_companion},
    {ARG_ITEM_STACK_TOP, -1, ATTR_PLAIN, AT_OBJECT, 0, &script_oda_get_stack_top},
    // The body document hands over its viewport stack (the tagset driver's
    // field) as it starts.
    {ARG_VIEWPORT_STACK,
     static_cast<int32_t>(offsetof(ScriptOdaRecord, tagset) + offsetof(TagsetOdaRecord, tagset) +
                          offsetof(TagsetOdaPart, viewport_stack)),
     ATTR_PLAIN, AT_OBJECT},
};
#undef SO
// The 14 are twelve rows with a field of the script part and the two accessor rows with offset -1.
static_assert(row_count(kAttributes) == 15, "14 attribute rows and the viewport stack's");

}  // namespace

// The specification is static, so its address stays valid after the return. The instance size must
// be that of the whole record and not of the script part alone, because the attribute offsets
// count from the record's start and one of them lies in the tagset part.
Status script_oda_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "ODA",
                                      .parent = "TAGSET.ODA",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = sizeof(ScriptOdaRecord)};
  return class_define(request, kSpec);
}

}  // namespace qor::script
