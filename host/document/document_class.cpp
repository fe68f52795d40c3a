// ZODIR.DOCUMENT: registration, create and destroy. The method table below is
// the one list of the class's methods; each family's bodies live in their
// own file (streams, event hooks, styles).
#include <cstddef>
#include <cstring>
#include <iterator>

#include "common/abi/easel.h"
#include "common/abi/event_record.h"
#include "common/abi/measured.h"
#include "common/abi/media.h"
#include "common/abi/output.h"
#include "common/abi/tagset_oda.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/document/document_scopes.h"
#include "host/internal.h"
#include "host/output/graph_procs.h"
#include "host/output/output.h"

namespace qor::host {
namespace {

constexpr int32_t kPart = kGenericDocumentOffset;

// Nothing to add at set-up; a class derived from the document may hook in.
Status document_noop(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

Status document_create(void* first, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  void* object = nullptr;
  Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  GenericDocumentPart* part = document_part(object);
  part->allocator = host_allocator();
  part->file_kind = STREAM_BODY;
  part->style_changeable = 1;
  std::string_view output_type;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r == &args[0]) continue;
    std::string_view text;
    switch (r->key) {
      case ARG_OWNER:
        if (r->type == AT_OBJECT) part->owner = r->as_ptr();
        break;
      case ARG_DEFAULT_TAGSET:
        if (record_text(r, &text)) owned_text_set(&part->default_tagset_name, text);
        break;
      case ARG_TYPE:
        // The output type a driver gives its documents ("html", "xml"):
        // the document's content type (2752) unless 2752 itself came.
        if (record_text(r, &text)) output_type = text;
        break;
      case ARG_FILE_KIND:
        if (r->type == AT_INT && r->as_int() >= 1 && r->as_int() <= kStreamCount) {
          part->file_kind = r->as_int();
        }
        break;
      case ARG_BODY_FILE:
        // A path in the file's list (a driver's creation records) names the
        // document's own file.
        // A bare file name goes to the host's output folder, when one is set.
        if (record_text(r, &text) && !text.empty()) {
          const std::string folder = document_output_folder();
          if (text.find_first_of("/\\") == std::string_view::npos && folder != ".") {
            owned_text_set(&part->file_path, folder + "/" + std::string(text));
          } else {
            owned_text_set(&part->file_path, text);
          }
        }
        break;
      default:
        break;
    }
  }
  if (part->default_tagset_name.length == 0 && !output_type.empty()) {
    owned_text_set(&part->default_tagset_name, output_type);
  }
  part->current_stream = part->file_kind;
  part->open_layout_count = -1;
  part->layout_region = -1;
  // How the document's tables treat one another in layout mode: the run's
  // switches when it is made.
  part->table_chain.nest_tables = option_flag_on(OPT_NEST_TABLES) ? 1 : 0;
  part->table_chain.after_captions = option_flag_on(OPT_AFTER_CAPTIONS) ? 1 : 0;
  part->table_chain.side_blocks_enabled = option_flag_on(OPT_SIDE_BLOCKS) ? 1 : 0;
  // The pool that serves as the tagset's when none is given, and the style
  // object that set-up tells the style mode.
  ArgRecord pool[] = {arg_text(ARG_FAMILY, "rpx"), arg_text(ARG_CLASS, "string_manager"),
                      arg_object(ARG_OUT_OBJECT, nullptr)};
  if ((s = invoke_method(class_manager(), nullptr, MID_NEW_OBJECT, 3, pool)) < 0) return s;
  part->default_string_pool = pool[2].as_ptr();
  if ((s = object_new("zodir", "doc_style", &part->style_object)) < 0) return s;
  if ((s = object_new("zodir", "stylesheet", &part->stylesheet_object)) < 0) return s;
  return ST_OK;
}

Status document_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                        ArgRecord* args) {
  GenericDocumentPart* part = document_part(object);
  document_tables_release(object);
  part->current_table = nullptr;
  document_streams_release(part);
  if (part->event_state != nullptr && part->event_state_release != nullptr) {
    part->event_state_release(part->event_state);
  }
  part->event_state = nullptr;
  document_scopes_release(part);
  if (part->stylesheet_object != nullptr) destroy_object(part->stylesheet_object);
  part->stylesheet_object = nullptr;
  if (part->style_object != nullptr) destroy_object(part->style_object);
  if (part->default_string_pool != nullptr) destroy_object(part->default_string_pool);
  part->style_object = part->default_string_pool = nullptr;
  // Texts of the part that no attribute row releases.
  for (OwnedText* t :
       {&part->file_path, &part->text_2578, &part->default_text_555, &part->output_folder}) {
    owned_text_free(t);
  }
  return destroy_through_parent(object, data, count, args);
}

// 4291 {0: address}: the document keeps the last address it heard of.
Status document_address_notice(void* object, const BindingData*, int32_t, int32_t count,
                               ArgRecord* args) {
  std::string_view text;
  if (args != nullptr && count > 0) record_text(&args[0], &text);
  document_scopes(object)->address.assign(text);
  return ST_OK;
}

// The class manager's 145: a new object of a family and class, as 147 makes
// it, for callers that ask the manager directly.
Status class_manager_create(void* object, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  return invoke_method(object, nullptr, MID_NEW_OBJECT, count, args);
}

// The one method table of the generic document. Other families add their
// rows here.
constexpr HostMethod kMethods[] = {
    {MID_CREATE, &document_create},
    {MID_DESTROY, &document_destroy},
    {MID_DOCUMENT_SETUP_HOOK, &document_noop},
    {MID_PASS_TO_PARENT, &document_tagset_named},
    {MID_HOOK_LOAD_TAGSET, &document_load_tagset},
    {MID_OPEN_FILE, &document_open_file},
    {MID_STREAM_CHANGE, &document_stream_change},
    {MID_FLUSH, &document_flush},
    {MID_STYLE_PUSH, &document_style_push},
    {MID_STYLE_POP, &document_style_pop},
    {MID_DOC_START, &document_start},
    {MID_DOC_END, &document_end},
    {MID_PREPARE_TEXT, &document_prepare_text},
    {MID_HOOK_RESOLVE, &document_hook_resolve},
    {MID_HOOK_PREPARE, &document_hook_prepare},
    {MID_HOOK_FILTER, &document_hook_filter},
    {MID_HOOK_START, &document_hook_start},
    {MID_HOOK_NUMBER, &document_hook_number},
    {MID_HOOK_YESNO, &document_hook_yesno},
    {MID_HOOK_POST_PASS, &document_hook_post_pass},
    {MID_HOOK_OUTPUT, &document_hook_output},
    {MID_HOOK_END, &document_hook_end},
    {MID_LAYOUT_START, &document_layout_start},
    {MID_LAYOUT_END, &document_layout_end},
    {MID_IMAGE_SIZE, &document_image_size},
    {MID_LENGTH_PIXELS, &document_length_pixels},
    {MID_GRAPH_IMAGE, &document_graph_image},
    {MID_STORED_GRAPH_IMAGE, &document_stored_graph_image},
    {MID_ADDRESS_NOTICE, &document_address_notice},
    // Content methods whose events a derived document fires; nothing here.
    {MID_PARAGRAPH_START, &document_noop},
    {MID_PARAGRAPH_END, &document_noop},
    {MID_HEADING_START, &document_noop},
    {MID_HEADING_END, &document_noop},
    {MID_ASSOCIATION_START, &document_noop},
    {MID_ASSOCIATION_END, &document_noop},
    // Tables on the document: container tables here (document_tables.cpp),
    // the generic table in host/output/table.cpp.
    {MID_TABLE_START, &document_container_table_start},
    {MID_TABLE_END, &document_container_table_end},
    {MID_COLSPECS_START, &document_colspecs},
    {MID_TABLE_COLUMN, &document_colspecs},
    {MID_COLSPECS_END, &document_colspecs},
    {MID_HEAD_START, &document_container_section},
    {MID_HEAD_END, &document_container_section},
    {MID_SECTION_START, &document_container_section},
    {MID_SECTION_END, &document_container_section},
    {MID_FOOT_START, &document_container_section},
    {MID_FOOT_END, &document_container_section},
    {MID_ROW_START, &document_container_row},
    {MID_ROW_END, &document_container_row},
    {MID_TEXT_ITEM, &document_cell_method},
    {MID_CELL_START, &document_container_cell},
    {MID_CELL_END, &document_container_cell},
    // Asked of every document; a plain markup document has nothing to do.
    {MID_SIDE_BLOCK_START, &document_side_block_start},
    {MID_SIDE_BLOCK_END, &document_noop},
    {MID_DOC_STYLE_SET, &document_noop},
    {MID_DOC_STYLE_CHANGE, &document_noop},
    {MID_DEST_CLOSE, &document_noop},
    {MID_SECTION_CLOSE, &document_noop},
    {MID_PAGE_BOUNDARY, &document_noop},
    {MID_OUTPUT_DONE, &document_noop},
    {MID_FONT_NAME, &document_noop},
    {MID_FONT_READY, &document_noop},
    {MID_STYLE_WALK, &document_style_walk},
};

#define DOC_FIELD(field) static_cast<int32_t>(kPart + offsetof(GenericDocumentPart, field))
const AttrRow kAttributes[] = {
    host_attr_row(ARG_OWNER, DOC_FIELD(owner), ATTR_PLAIN, AT_OBJECT),
    host_attr_row(ARG_OUTPUT_OBJECT, DOC_FIELD(output_object), ATTR_PLAIN, AT_OBJECT),
    host_attr_row(ARG_DOCUMENT_FLAGS, DOC_FIELD(flags), ATTR_PLAIN, AT_INT),
    host_attr_row(ARG_FILE_KIND, DOC_FIELD(file_kind), ATTR_PLAIN, AT_INT),
    host_attr_row(ARG_DEFAULT_TAGSET, DOC_FIELD(default_tagset_name), ATTR_OWNED, AT_TEXT),
    host_attr_row(ARG_IMAGE_FORMATS, DOC_FIELD(image_formats), ATTR_OWNED, AT_TEXT),
    host_attr_row(ARG_OUTPUT_TYPE, DOC_FIELD(output_type), ATTR_OWNED, AT_TEXT),
    host_attr_row(ARG_STYLE_ELEMENT_TEXT, DOC_FIELD(style_element_text), ATTR_OWNED, AT_TEXT),
    host_attr_row(ARG_DOCUMENT_STARTED, DOC_FIELD(started), ATTR_PLAIN, AT_INT),
    host_attr_row(ARG_STYLE_RECORD, DOC_FIELD(style_record), ATTR_PLAIN, AT_POINTER),
    host_attr_row(ARG_STYLE_CHANGEABLE, DOC_FIELD(style_changeable), ATTR_PLAIN, AT_INT),
    host_attr_row(ARG_GENERIC_FLAVOUR, DOC_FIELD(setting_5083), ATTR_PLAIN, AT_INT),
    host_attr_row(EVK_COLCOUNT_ALIAS, DOC_FIELD(table_columns), ATTR_PLAIN, AT_INT),
};
#undef DOC_FIELD

}  // namespace

Status owned_text_set(OwnedText* t, std::string_view text) {
  HostAllocator* a = host_allocator();
  char* copy = static_cast<char*>(a->allocate(a, text.size() + 1, 0, 0));
  if (copy == nullptr) return ST_NO_MEMORY;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  owned_text_free(t);
  *t = OwnedText{text.size(), copy, text.size() + 1};
  return ST_OK;
}

void owned_text_free(OwnedText* t) {
  owned_text_release(t);
}

GenericDocumentPart* document_part(void* object) {
  return object != nullptr ? generic_document_part(object) : nullptr;
}

TagsetDocumentPart* document_tagset_part(void* object) {
  static const ClassNode* tagset_document = nullptr;
  // Documents of one class follow one another: the last class found to be
  // a tagset document answers at once.
  static const ClassNode* last_match = nullptr;
  if (object == nullptr) return nullptr;
  const ClassNode* cls = object_class(object);
  if (cls == last_match) return tagset_document_part(object);
  if (tagset_document == nullptr) {
    const ClassNode* node = nullptr;
    // Only a registered class answers; the request is not passed to the modules.
    ClassInfo info;
    if (!class_info("TAGSET.DOCUMENT", &info)) return nullptr;
    if (class_find("TAGSET", "DOCUMENT", &node) < 0) return nullptr;
    tagset_document = node;
  }
  for (const ClassNode* n = cls; n != nullptr; n = n->parent) {
    if (n == tagset_document) {
      last_match = cls;
      return tagset_document_part(object);
    }
  }
  return nullptr;
}

namespace {

// 2023 (the document's URL: the path of its own file) and 2578 (its locale
// text) are read, never set: the document owns both texts.
Status document_text_attribute(void* object, const BindingData*, int32_t op, int32_t,
                               ArgRecord* record) {
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  const GenericDocumentPart* part = document_part(object);
  const std::string_view text =
      owned_text_view(record->key == ARG_DOCUMENT_URL ? part->file_path : part->text_2578);
  *record = arg_text(record->key, text.data(), static_cast<uint32_t>(text.size()));
  return ST_OK;
}
constexpr MethodClosure kTextAccessor{&document_text_attribute, 0, 0};

// What an output driver reads of a plain markup document's layout: 1973
// the key its file was named under (527, a path, once it has one), 2842 its
// page-layout record and 5727 its companion object (none here), 4991 the
// layout regions open, 887 and 2914 (0).
Status document_layout_attribute(void* object, const BindingData*, int32_t op, int32_t,
                                 ArgRecord* record) {
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  switch (record->key) {
    case ARG_FILE_NAME_KEY:
      *record = arg_int(record->key, document_part(object)->file_path.length > 0 ? 527 : 0);
      break;
    case ARG_LAYOUT_RECORD:
      *record = arg_pointer(record->key, nullptr);
      break;
    case ARG_COMPANION_OBJECT:
      *record = arg_object(record->key, nullptr);
      break;
    case ARG_LAYOUT_DEPTH:  // -1 outside layout regions
      *record = arg_int(record->key, document_part(object)->open_layout_count);
      break;
    default:
      *record = arg_int(record->key, 0);
      break;
  }
  return ST_OK;
}
constexpr MethodClosure kLayoutAccessor{&document_layout_attribute, 0, 0};
constexpr MethodClosure kEnvManagerAccessor{&document_env_manager_attribute, 0, 0};
constexpr MethodClosure kLineSpacingAccessor{&document_line_spacing_attribute, 0, 0};

// 4844: a driver marks that an output has ended on the document (bit
// 0x200 of its flag word).
constexpr uint32_t kOutputEndedFlag = 0x200;
Status document_output_ended_attribute(void* object, const BindingData*, int32_t op, int32_t,
                                       ArgRecord* record) {
  GenericDocumentPart* part = document_part(object);
  if (op == OP_SET_ATTRIBUTES) {
    part->flags =
        record->as_int() != 0 ? part->flags | kOutputEndedFlag : part->flags & ~kOutputEndedFlag;
    return ST_OK;
  }
  *record = arg_int(record->key, (part->flags & kOutputEndedFlag) != 0 ? 1 : 0);
  return ST_OK;
}
constexpr MethodClosure kOutputEndedAccessor{&document_output_ended_attribute, 0, 0};

// 3710: the record that holds the document's output object (its first
// word), none while there is no output object; it is read only.
Status document_output_record_attribute(void* object, const BindingData*, int32_t op, int32_t,
                                        ArgRecord* record) {
  if (op == OP_SET_ATTRIBUTES) return ST_ARG_REJECTED;
  GenericDocumentPart* part = document_part(object);
  *record =
      arg_pointer(record->key, part->output_object != nullptr ? &part->output_object : nullptr);
  return ST_OK;
}
constexpr MethodClosure kOutputRecordAccessor{&document_output_record_attribute, 0, 0};

}  // namespace

void document_class_start(HostClass* cls) {
  for (const HostMethod& m : kMethods) host_bind(cls, m.number, m.fn);
  for (const AttrRow& row : kAttributes) {
    cls->attributes.push_back(row);
    if ((row.flags & ATTR_OWNED_BIT) != 0) cls->owned.push_back({ATTR_OWNED_BIT, row.offset});
  }
  cls->attributes.push_back(host_attr_row(ARG_LINE_SPACING_PERCENT, -1, ATTR_PLAIN, AT_INT));
  cls->accessors[ARG_LINE_SPACING_PERCENT] = &kLineSpacingAccessor;
  cls->attributes.push_back(host_attr_row(ARG_ENV_MANAGER, -1, ATTR_PLAIN, AT_OBJECT));
  cls->accessors[ARG_ENV_MANAGER] = &kEnvManagerAccessor;
  for (int16_t key : {ARG_DOCUMENT_URL, ARG_DOCUMENT_LOCALE}) {
    cls->attributes.push_back(host_attr_row(key, -1, ATTR_PLAIN, AT_TEXT));
    cls->accessors[key] = &kTextAccessor;
  }
  for (int16_t key : {ARG_FILE_NAME_KEY, ARG_LAYOUT_RECORD, ARG_COMPANION_OBJECT,
                      ARG_LAYOUT_FLAGS_887, ARG_LINK_KIND_2914, ARG_LAYOUT_DEPTH}) {
    cls->attributes.push_back(host_attr_row(key, -1, ATTR_PLAIN, AT_INT));
    cls->accessors[key] = &kLayoutAccessor;
  }
  cls->attributes.push_back(host_attr_row(ARG_OUTPUT_ENDED, -1, ATTR_PLAIN, AT_INT));
  cls->accessors[ARG_OUTPUT_ENDED] = &kOutputEndedAccessor;
  cls->attributes.push_back(host_attr_row(ARG_OUTPUT_RECORD, -1, ATTR_PLAIN, AT_POINTER));
  cls->accessors[ARG_OUTPUT_RECORD] = &kOutputRecordAccessor;
  document_graph_class_start(cls);
  // The manager makes objects by 145 as by 147.
  const ClassNode* manager = object_class(class_manager());
  host_bind(class_of(manager), MID_CLASS_CREATE, &class_manager_create);
  document_style_class_start();
  document_stylesheet_class_start();
  document_event_table_class_start();
  context_class_start();
  graph_procs_start();
}

}  // namespace qor::host
