// TAGSET.ODA: the output driver of every tagset destination. This file holds
// its registration, creation and destruction, the two methods that end its
// documents and the helpers its method families share.
#include "tagset/driver/tagset_oda.h"

#include <cstddef>
#include <set>

#include "common/abi/measured.h"
#include "common/class_define.h"
#include "common/support.h"
#include "tagset/driver/tagset_oda_internal.h"
#include "tagset/tagset_classes.h"

namespace qor::tagset {

namespace {

// The body is left out on purpose: closing the output and destroying the driver both walk this
// list first and then handle the body by itself. Each role here must have a case in
// document_field, because both loops dereference its answer without a null check.
constexpr int32_t kCloseOrder[] = {STREAM_CONTENTS, STREAM_PAGES,      STREAM_CODE,
                                   STREAM_DATA,     STREAM_STYLESHEET, STREAM_FRAME};

}  // namespace

// Answers the address of the pointer, not the document, so that a caller can clear the field after
// destroying what it holds. The fields are split between the parent's part (body, contents, pages)
// and the driver's own part; an unknown role gives null.
void** document_field(void* self, int32_t role) {
  switch (role) {
    case STREAM_BODY:
      return &gen(self)->document;
    case STREAM_CONTENTS:
      return &gen(self)->contents_document;
    case STREAM_PAGES:
      return &gen(self)->pages_document;
    case STREAM_FRAME:
      return &own(self)->frame_document;
    case STREAM_STYLESHEET:
      return &own(self)->stylesheet_document;
    case STREAM_CODE:
      return &own(self)->code_document;
    case STREAM_DATA:
      return &own(self)->data_document;
    default:
      return nullptr;
  }
}

namespace {

// The parent builds the instance first and hands it back through self; the driver's own
// collections are then made and hung on it. A failing step returns at once with its status.
Status tagset_oda_create(void* first, const BindingData* data, int32_t, int32_t count,
                         ArgRecord* args) {
  if (args != nullptr && count > 0) args[0] = arg_object(ARG_MAIN, nullptr);
  void* self = nullptr;
  TRY(create_through_parent(first, data, count, args, &self));
  TagsetOdaPart* t = own(self);
  TRY(new_object(self, "collection", "list", &t->style_list));
  TRY(new_object(self, "collection", "associativeArray", &t->properties));
  TRY(new_object(self, "collection", "associativeArray", &t->by_variables));
  TRY(new_object(self, "collection", "associativeArray", &t->options));
  // Both arrays are also reachable by name through properties. This ties their lifetime to it: at
  // destroy, releasing the contents of properties takes options and by_variables along.
  TRY(object_call(t->properties, MID_PUT, {text_arg(0, "options"), arg_object(0, t->options)}));
  return object_call(t->properties, MID_PUT,
                     {text_arg(0, "byvars"), arg_object(0, t->by_variables)});
}

// 5113 (document, value, role): the document's end, its stream selected
// again and the epilogue event.
Status tagset_oda_close_document(void* self, const BindingData*, int32_t, int32_t count,
                                 ArgRecord* args) {
  // A missing or malformed argument list counts as nothing to close and is not an error.
  if (args == nullptr || count < 3 || args[0].type != AT_OBJECT || args[0].as_ptr() == nullptr) {
    return ST_OK;
  }
  void* document = args[0].as_ptr();
  ArgRecord started = arg_int(ARG_DOCUMENT_STARTED, 0);
  TRY(object_get_attributes(document, 1, &started));
  // A document that was not started gets neither end nor epilogue.
  if (started.as_int() == 0) return ST_OK;
  if (host_weakref_resolve(&own(self)->item_ref) != nullptr) {
    TRY(object_call(document, MID_DOC_END, {arg_int(ARG_TYPE, args[1].as_int())}));
  } else {
    message_580(757, {view_of(gen(self)->destination_name)});
  }
  // The reference is resolved a second time because the item may have gone during the MID_DOC_END
  // call; the epilogue is fired only while it still resolves. The path that issued message 757
  // leaves here too, unless the reference resolves by now.
  if (host_weakref_resolve(&own(self)->item_ref) == nullptr) return ST_OK;
  // The status is held back instead of returned, so the epilogue event is fired even when the
  // stream change fails. If both fail, the stream's status is the one returned.
  const Status stream =
      object_call(document, MID_STREAM_CHANGE, {arg_int(ARG_FILE_KIND, args[2].as_int())});
  const std::string url = get_text(document, ARG_DOCUMENT_URL);
  const Status event = fire_named(document, "doc_epilogue", {one_call(), text_arg(ARG_URL, url)});
  return stream < 0 ? stream : event;
}

// 2963 {772: role}: the documents of one role, or of all, end and go; the
// body document last.
Status tagset_oda_close_output(void* self, const BindingData*, int32_t, int32_t count,
                               ArgRecord* args) {
  // Role 0, also the default when the record is absent, means all documents.
  const int32_t role = last_int(count, args, ARG_CLOSE_ROLE, 0);
  // The closing work is bracketed by a call with 1 here and one with 0 after the loop. This class
  // binds the number to method_return_zero.
  TRY(self_call(self, MID_CLOSE_BRACKET, {arg_int(ARG_CLOSE_BRACKET, 1)}));
  void* body = gen(self)->document;
  // The body's last output steps belong to a full close and run before the other documents go;
  // closing a single role skips them.
  if (body != nullptr && role == 0) {
    if (gen(self)->document_check_b != 0) TRY(object_call(body, MID_GRAPH_MAP));
    TRY(object_call(body, MID_DEST_CLOSE));
  }
  for (int32_t r : kCloseOrder) {
    void** field = document_field(self, r);
    if (*field == nullptr || (role != 0 && role != r)) continue;
    // Each document is ended before it is destroyed. If either step fails, the field stays set and
    // the remaining documents stay open, where tagset_oda_destroy still finds them.
    TRY(self_call(self, MID_DOCUMENT_CLOSE, {arg_object(0, *field), arg_int(0, 0), arg_int(0, r)}));
    TRY(destroy_object(*field));
    *field = nullptr;
  }
  const Status bracket = self_call(self, MID_CLOSE_BRACKET, {arg_int(ARG_CLOSE_BRACKET, 0)});
  // Roles 0 and 1 go on to the body; a role above 1 stops here and leaves the body open for
  // further output.
  if (bracket < 0 || gen(self)->document == nullptr || role > 1) return bracket;
  // The status is not looked at: the body is destroyed whether or not its end events succeeded.
  self_call(self, MID_DOCUMENT_CLOSE,
            {arg_object(0, gen(self)->document), arg_int(0, 0), arg_int(0, STREAM_BODY)});
  // The body document's destroy hears that it is the body (772).
  ArgRecord last = arg_int(ARG_CLOSE_ROLE, 1);
  // The class's destroy entry is called directly, since destroy_object takes no records and the
  // role could not be passed along.
  const DirectEntry& destroy = object_class(gen(self)->document)->destroy;
  const Status s = destroy.fn != nullptr
                       ? destroy.fn(gen(self)->document, destroy.data, OP_DESTROY, 1, &last)
                       : ST_NO_METHOD;
  // On failure the pointer is kept, so the driver's own destroy tries the body again.
  if (s >= 0) gen(self)->document = nullptr;
  return s;
}

// Destroys the objects a collection holds, then the collection.
void objects_release(void* properties) {
  // Walks the collection with an iterator and destroys each item that is a non-null object; other
  // item types are passed over. Without an iterator the items are left alone and just the
  // collection goes.
  void* it = nullptr;
  ArgRecord out = arg_object(0, nullptr);
  if (invoke_method(properties, nullptr, MID_ITERATOR, 1, &out) >= 0) it = out.as_ptr();
  // The guard ends the walk after 1 << 20 = 1048576 steps, so an iterator that does not report its
  // end cannot hang the destroy.
  for (int32_t guard = 0; it != nullptr && guard < 1 << 20; ++guard) {
    // Preset to true, so a call that succeeds without filling in the record also ends the walk.
    ArgRecord end = arg_yesno(0, true);
    if (invoke_method(it, nullptr, MID_ITER_AT_END, 1, &end) < 0 || end.as_yes()) break;
    ArgRecord item = arg_empty(0);
    if (invoke_method(it, nullptr, MID_ITER_ITEM, 1, &item) >= 0 && item.type == AT_OBJECT &&
        item.as_ptr() != nullptr) {
      destroy_object(item.as_ptr());
    }
    if (invoke_method(it, nullptr, MID_ITERATOR_NEXT, 0, nullptr) < 0) break;
  }
  // The iterator goes before the collection it walks.
  if (it != nullptr) destroy_object(it);
  destroy_object(properties);
}

// Destroy: every release runs even when one fails (a style that cannot be
// destroyed keeps nothing else alive); the first failure is returned and
// the parent's destroy always runs.
Status tagset_oda_destroy(void* self, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  TagsetOdaPart* t = own(self);
  Status result = ST_OK;
  // Records the first failure and ignores later ones, which lets each release be written as one
  // line without an early return.
  auto keep = [&result](Status s) {
    if (s < 0 && result >= 0) result = s;
  };
  // Documents still open (the output was never closed) go first, while the
  // names and texts they were made with still live; the body goes last.
  for (int32_t r : kCloseOrder) {
    void** field = document_field(self, r);
    if (*field != nullptr) keep(destroy_object(*field));
    *field = nullptr;
  }
  if (gen(self)->document != nullptr) keep(destroy_object(gen(self)->document));
  gen(self)->document = nullptr;
  if (t->style != nullptr) {
    keep(destroy_object(t->style));
    t->style = nullptr;
  }
  if (t->style_list != nullptr) {
    // The replaced styles go with the list; a list that cannot release its
    // items itself has them destroyed one by one.
    const Status s = self_call(t->style_list, MID_LIST_REMOVE_ALL, {arg_int(171, 4)});
    if (s == ST_NO_METHOD) {
      // objects_release destroys the list as well, so this branch must not call destroy_object on
      // it again.
      objects_release(t->style_list);
    } else {
      keep(s);
      keep(destroy_object(t->style_list));
    }
    t->style_list = nullptr;
  }
  SharedOutputRecord* shared = gen(self)->shared_output;
  // The count lives in a record shared with others, so it is lowered only if this driver
  // registered itself, and not below zero.
  if (t->nesting_registered != 0 && shared != nullptr && shared->nesting_count > 0) {
    --shared->nesting_count;
  }
  if (t->properties != nullptr) {
    // The walk also destroys options and by_variables, which were stored in properties at
    // creation. All three pointers are therefore cleared together; destroying the two arrays
    // separately would release them twice.
    objects_release(t->properties);
    t->properties = t->options = t->by_variables = nullptr;
  }
  if (t->event_table != nullptr) {
    pool_free_unsized(host_pool_current(), t->event_table);
    t->event_table = nullptr;
  }
  // The tagset goes first and the string pool last.
  for (void** field : {&t->tagset, &t->item_strings, &t->string_pool}) {
    if (*field != nullptr) keep(destroy_object(*field));
    *field = nullptr;
  }
  // The set of written contents ids is a plain heap object that no collection owns, so it needs a
  // release of its own.
  keyed_set_drain(self);
  dom_release(self);
  if (t->item_table != nullptr) {
    // The three steps run in this order, expressions, close, free, and a failing one does not stop
    // the next.
    keep(host_expr_free_all(t->item_table));
    keep(host_item_close(t->item_table));
    keep(host_item_free(t->item_table));
    t->item_table = nullptr;
  }
  // Comes last, as the parent's destroy may take the instance's memory with it; after this line
  // only the local result is read.
  destroy_through_parent(self, data, count, args);
  return result;
}

// Binds method numbers to functions. A function bound to several numbers, such as
// tagset_oda_layout and tagset_oda_generic, tells the calls apart by the number it receives.
// MID_TAGSET_SETTINGS has no function here, just its method kind.
constexpr MethodSpec kMethods[] = {
    {MID_CREATE, &tagset_oda_create},
    {MID_DOCUMENT_CLOSE, &tagset_oda_close_document},
    {MID_OUTPUT_CLOSE, &tagset_oda_close_output},
    {MID_DESTROY, &tagset_oda_destroy},
    {MID_DESTINATION_OPTIONS, &tagset_oda_options},
    {MID_TAGSET_SETTINGS, nullptr, MethodKind::ContextClosure},
    {MID_ADD_GRAPH_OUTPUT, &tagset_oda_add_graph},
    {MID_OUTPUT_START, &tagset_oda_output_start},
    {MID_OUTPUT_END, &tagset_oda_output_end},
    {MID_FILE_INTERVAL, &tagset_oda_file_interval},
    {MID_CONTENTS_LIST, &tagset_oda_contents_list},
    {MID_TITLE_LINES, &tagset_oda_title_lines},
    {MID_SYSTEM_TITLES, &tagset_oda_system_titles},
    {MID_PAGE_SETUP, &tagset_oda_page_setup},
    {MID_BY_VARIABLES, &tagset_oda_by_variables},
    {MID_BYLINE, &tagset_oda_byline},
    {MID_BY_SUBSTITUTE, &tagset_oda_by_substitute},
    {MID_BYGROUP_END, &tagset_oda_bygroup_end},
    {MID_PROC_START, &tagset_oda_proc_start},
    {MID_SECTION_CLOSE, &tagset_oda_section_close},
    {MID_INTERVAL_CLOSE, &tagset_oda_interval_close},
    {MID_CLOSE_BRACKET, &method_return_zero},
    {MID_DOCUMENT_OPTIONS, &method_return_zero},
    {MID_PROC_END, &tagset_oda_proc_end},
    {MID_VIEW_INIT, &tagset_oda_view_init},
    {MID_CONTENTS_ENTRY_START, &tagset_oda_contents_start},
    {MID_CONTENTS_ENTRY_END, &tagset_oda_contents_end},
    {MID_BYGROUP_START, &tagset_oda_bygroup_start},
    {MID_CONTENTS_CLOSE, &tagset_oda_contents_close},
    {MID_LAYOUT_START, &tagset_oda_layout},
    {MID_LAYOUT_END, &tagset_oda_layout},
    {MID_GENERIC_START, &tagset_oda_generic},
    {MID_GENERIC_END, &tagset_oda_generic},
    {MID_GENERIC_DATA, &tagset_oda_generic},
    {MID_CONTENTS_ITEM, &tagset_oda_contents_item},
    {MID_OWNER_ANCHOR, &tagset_oda_anchor_event},
    {MID_BODY_FILE_SWITCH, &tagset_oda_body_file_switch},
    {MID_PAGE_ITEMS, &method_return_zero, MethodKind::BoundNoRow},
};
// Adding or removing a row breaks the build until this count is changed with it.
static_assert(row_count(kMethods) == 38, "38 bindings");

// Attribute rows need offsets from the start of the whole instance record, so the offset of the
// part is added to that of the field within it. TO serves the driver's own part, GO the inherited
// one.
#define TO(field) \
  static_cast<int32_t>(offsetof(TagsetOdaRecord, tagset) + offsetof(TagsetOdaPart, field))
#define GO(field) \
  static_cast<int32_t>(offsetof(TagsetOdaRecord, gendoc) + offsetof(GendocOdaPart, field))
// The stride between neighbours in an array of OwnedText: attribute 2651 is at code_texts + 2 *
// kText, the third text of the code document.
constexpr int32_t kText = static_cast<int32_t>(sizeof(OwnedText));
// The package flag's row is readable by the host's archive code only.
constexpr int32_t kAttrFlagHost = 0x100;
// Each row gives an attribute number, its offset, its storage flag and its type. Texts are
// ATTR_OWNED, while objects, pointers and integers are plain, so the releases for plain object
// fields have to be written out in tagset_oda_destroy.
constexpr AttrSpec kAttributes[] = {
    {527, TO(text_527), ATTR_OWNED, AT_TEXT},
    {1646, TO(code_document), ATTR_PLAIN, AT_OBJECT},
    {2139, TO(code_texts), ATTR_OWNED, AT_TEXT},
    {3070, TO(code_texts) + kText, ATTR_OWNED, AT_TEXT},
    {2651, TO(code_texts) + 2 * kText, ATTR_OWNED, AT_TEXT},
    {504, TO(data_document), ATTR_PLAIN, AT_OBJECT},
    {268, TO(data_texts), ATTR_OWNED, AT_TEXT},
    {3072, TO(data_texts) + kText, ATTR_OWNED, AT_TEXT},
    {3037, TO(data_texts) + 2 * kText, ATTR_OWNED, AT_TEXT},
    {1007, GO(pages_document), ATTR_PLAIN, AT_OBJECT},
    {3038, TO(pages_texts), ATTR_OWNED, AT_TEXT},
    {3074, TO(pages_texts) + kText, ATTR_OWNED, AT_TEXT},
    {3039, TO(pages_texts) + 2 * kText, ATTR_OWNED, AT_TEXT},
    {2397, TO(stylesheet_document), ATTR_PLAIN, AT_OBJECT},
    {2047, TO(stylesheet_texts), ATTR_OWNED, AT_TEXT},
    {3066, TO(stylesheet_texts) + kText, ATTR_OWNED, AT_TEXT},
    {2048, TO(stylesheet_texts) + 2 * kText, ATTR_OWNED, AT_TEXT},
    {3040, TO(contents_texts), ATTR_OWNED, AT_TEXT},
    {3075, TO(contents_texts) + kText, ATTR_OWNED, AT_TEXT},
    {3041, TO(contents_texts) + 2 * kText, ATTR_OWNED, AT_TEXT},
    {676, TO(frame_document), ATTR_PLAIN, AT_OBJECT},
    {971, TO(frame_texts), ATTR_OWNED, AT_TEXT},
    {3076, TO(frame_texts) + kText, ATTR_OWNED, AT_TEXT},
    {3042, TO(frame_texts) + 2 * kText, ATTR_OWNED, AT_TEXT},
    {ARG_STYLE_OFF, TO(attr_1879), ATTR_PLAIN, AT_INT},
    {ARG_PROPERTIES, TO(properties), ATTR_PLAIN, AT_OBJECT},
    {ARG_OPTIONS_ARRAY, TO(options), ATTR_PLAIN, AT_OBJECT},
    {ARG_EVENT_TABLE, TO(event_table), ATTR_PLAIN, AT_POINTER},
    {ARG_EVENT_COUNT, TO(event_count), ATTR_PLAIN, AT_INT},
    {ARG_TAGSET, TO(tagset), ATTR_PLAIN, AT_OBJECT},
    {ARG_TAGSET_NAME, TO(text_3103), ATTR_OWNED, AT_TEXT},
    {ARG_TAGSET_POOL, TO(item_strings), ATTR_PLAIN, AT_OBJECT},
    {ARG_TAGSET_ITEM_REF, TO(item_ref_address), ATTR_PLAIN, AT_POINTER},
    {ARG_BODY_ATTRIBUTE_2280, TO(body_attribute_2280), ATTR_PLAIN, AT_INT},
    {4287, TO(attr_4287), ATTR_PLAIN, AT_INT},
    {1030, TO(text_1030), ATTR_OWNED, AT_TEXT},
    {ARG_VIEW_TYPE, TO(view_type), ATTR_OWNED, AT_TEXT},
    {1645, TO(text_1645), ATTR_OWNED, AT_TEXT},
    {621, TO(attr_621), ATTR_PLAIN, AT_POINTER},
    {1893, TO(attr_1893), ATTR_PLAIN, AT_POINTER},
    {1586, TO(text_1586), ATTR_OWNED, AT_TEXT},
    {1015, TO(attr_1015), ATTR_PLAIN, AT_INT},
    {1017, TO(text_1017), ATTR_OWNED, AT_TEXT},
    {4020, TO(texts_4020), ATTR_OWNED, AT_TEXT},
    {5209, TO(texts_4020) + kText, ATTR_OWNED, AT_TEXT},
    {2834, TO(texts_4020) + 2 * kText, ATTR_OWNED, AT_TEXT},
    {2610, TO(texts_4020) + 3 * kText, ATTR_OWNED, AT_TEXT},
    {2609, TO(texts_4020) + 4 * kText, ATTR_OWNED, AT_TEXT},
    {5559, TO(attr_5559), ATTR_PLAIN, AT_INT},
    {ARG_BODY_NAMED, TO(body_named), ATTR_OWNED, AT_TEXT},
    {6004, TO(package_open), kAttrFlagHost, AT_INT},
    {6002, TO(text_6002), ATTR_OWNED, AT_TEXT},
    // What a script document's page break reads and clears: whether pages
    // start anew (the sheet switch) and the page-started mark.
    {ARG_START_ON, TO(sheet_switch), ATTR_PLAIN, AT_INT},
    {ARG_PAGE_STARTED, TO(page_started), ATTR_PLAIN, AT_INT},
    {6003, TO(text_6003), ATTR_OWNED, AT_TEXT},
};
#undef TO
#undef GO
static_assert(row_count(kAttributes) == 55, "55 attribute rows");

}  // namespace

// Describes the class to the host. The instance size is that of the full TagsetOdaRecord,
// inherited part included, because the attribute offsets are measured from its start.
Status tagset_oda_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "TAGSET",
                                      .class_name = "ODA",
                                      .parent = "GENDOC.ODA",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = sizeof(TagsetOdaRecord)};
  return class_define(request, kSpec);
}

// --- shared helpers

Status self_call(void* self, int32_t number, std::initializer_list<ArgRecord> records) {
  // The records are copied because an initializer list is constant. Answers the method writes land
  // in the copies and are lost, so a caller that wants a result back must use invoke_method with
  // an array of its own.
  ArgRecord all[24];
  int32_t n = 0;
  for (const ArgRecord& r : records) {
    // A 25th record refuses the whole call before the method is invoked; nothing is cut off
    // silently.
    if (n == 24) return ST_ARG_REJECTED;
    all[n++] = r;
  }
  return invoke_method(self, nullptr, number, n, n > 0 ? all : nullptr);
}

// A class without the method has nothing to do for it.
Status object_call(void* object, int32_t number, std::initializer_list<ArgRecord> records) {
  // A missing object is treated like a class without the method: success, with nothing done.
  if (object == nullptr) return ST_OK;
  const Status s = self_call(object, number, records);
  return s == ST_NO_METHOD ? ST_OK : s;
}

// Asks the host's class manager for an instance by family and class name. The caller owns the
// result and has to destroy it.
Status new_object(void* self, const char* family, const char* class_name, void** out) {
  (void)self;
  ArgRecord r[] = {arg_text(ARG_FAMILY, family), arg_text(ARG_CLASS, class_name),
                   arg_object(ARG_OUT_OBJECT, nullptr), arg_handle(ARG_ALLOCATION, nullptr)};
  // The new object comes back in the third record, so r[2] below depends on the order of this
  // array.
  TRY(invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 4, r));
  *out = r[2].as_ptr();
  // Success without an object is reported as a failure, so after ST_OK the caller need not test
  // for null.
  return *out != nullptr ? ST_OK : ST_CREATE_FAILED;
}

// Writes one text attribute and hands back the status, in contrast to the get helpers, which fold
// failures into a default.
Status set_text(void* object, int16_t key, std::string_view text) {
  ArgRecord r = text_arg(key, text);
  return object_set_attributes(object, 1, &r);
}

Status set_int(void* object, int16_t key, int32_t value) {
  ArgRecord r = arg_int(key, value);
  return object_set_attributes(object, 1, &r);
}

// A null object, a failed read, another type and a stored 0 all give 0; a caller that must tell
// them apart has to read the attribute itself.
int32_t get_int(void* object, int16_t key) {
  if (object == nullptr) return 0;
  ArgRecord r = arg_int(key, 0);
  if (object_get_attributes(object, 1, &r) < 0) return 0;
  return r.type == AT_INT || r.type == AT_YESNO ? r.as_int() : 0;
}

// Accepts pointer attributes as well as objects, and gives null for anything else or on failure.
void* get_object(void* object, int16_t key) {
  if (object == nullptr) return nullptr;
  ArgRecord r = arg_object(key, nullptr);
  if (object_get_attributes(object, 1, &r) < 0) return nullptr;
  return r.type == AT_OBJECT || r.type == AT_POINTER ? r.as_ptr() : nullptr;
}

// Returns a copy, so the text stays valid whatever happens to the object afterwards.
std::string get_text(void* object, int16_t key) {
  if (object == nullptr) return {};
  ArgRecord r = arg_text(key, nullptr, 0);
  if (object_get_attributes(object, 1, &r) < 0) return {};
  return std::string(record_text_of(r));
}

namespace {
// At most four inserts are passed on and further ones are dropped. The list borrows the texts,
// which therefore must live until the message call returns.
void message_of(int32_t group, int32_t number, std::initializer_list<std::string_view> inserts) {
  TextInsert list[4] = {};
  int32_t n = 0;
  for (std::string_view s : inserts) {
    if (n == 4) break;
    list[n++] = TextInsert{s.data(), static_cast<uint32_t>(s.size()), 0};
  }
  host_message_issue(group, number, n, list);
}
}  // namespace

void message_580(int32_t number, std::initializer_list<std::string_view> inserts) {
  message_of(580, number, inserts);
}

void message_990(int32_t number, std::initializer_list<std::string_view> inserts) {
  message_of(990, number, inserts);
}

// Without a body document the event is dropped and counts as success, which is why callers can
// fire events without testing for a body.
Status body_event(void* self, int32_t number, std::initializer_list<ArgRecord> records, Part part) {
  void* document = gen(self)->document;
  return document != nullptr ? fire(document, number, records, part) : ST_OK;
}

Status body_event_named(void* self, std::string_view name,
                        std::initializer_list<ArgRecord> records) {
  void* document = gen(self)->document;
  return document != nullptr ? fire_named(document, name, records) : ST_OK;
}

// With no_abort set the caller gets its status back unchanged. Otherwise the failure is reported,
// message 512 names the destination, and the answer is 0x8012213f whatever the status was.
Status failure_exit(void* self, Status status) {
  if (gen(self)->no_abort != 0) return status;
  if (status != ST_OK) host_status_report(nullptr, status);
  message_580(512, {view_of(gen(self)->destination_name)});
  if (status < 0) {
    // The mask clears bits 22 to 30 before the comparison: 0x8040801e becomes 0x8000801e and
    // aborts with 1016, while a status that matches neither value uses 1012.
    const uint32_t masked = static_cast<uint32_t>(status) & 0x803fffffu;
    host_abort_ctx(nullptr, masked == 0x8000801eu || masked == 0x80000803u ? 1016 : 1012);
  }
  return static_cast<Status>(0x8012213f);
}

// The ids of the contents items written: a set the driver keeps while a
// procedure's tree is open.
Status keyed_set_add_once(void* self, int32_t id, bool add) {
  // The field is viewed as a pointer to std::set by reference, so assigning to set writes the
  // field itself. keyed_set_drain must use the same type, since it deletes through it.
  auto*& set = reinterpret_cast<std::set<int32_t>*&>(own(self)->contents_seen);
  // Answers 1 for an id already present. With add false the call is a pure query, and ST_OK then
  // means the id is absent.
  if (set != nullptr && set->count(id) != 0) return 1;
  if (!add) return ST_OK;
  // The set is made on the first add, so a tree without contents items costs no allocation.
  if (set == nullptr) set = new (std::nothrow) std::set<int32_t>;
  if (set == nullptr) return static_cast<Status>(0x8012213f);
  set->insert(id);
  return ST_OK;
}

// Forgets all ids, so each item counts as new again. Calling it with no set is harmless, as
// deleting null does nothing.
void keyed_set_drain(void* self) {
  auto*& set = reinterpret_cast<std::set<int32_t>*&>(own(self)->contents_seen);
  delete set;
  set = nullptr;
}

}  // namespace qor::tagset
