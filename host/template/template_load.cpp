// The base template's load (method 184): reads the base frame that the
// template's save (183) wrote, record by record, into the data region. A
// tag it does not know fails the load with ST_LOAD_FAILED, and data that
// ends inside a value with the reader's ST_READ_PAST_END.
#include <deque>
#include <string>
#include <vector>

#include "common/abi/store.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/internal.h"
#include "host/services.h"
#include "host/store/store.h"
#include "host/template/template_instance.h"
#include "host/template/template_rules.h"

namespace qor::host {
namespace {

struct Load {
  void* object;
  StoreReader* reader;
  const LoadContext* context;
  TemplatePart* part;
  int32_t attributes = 0, references = 0, nested = 0;
};

// A count that cannot fit in what is left of the data.
Status check_count(const Load& l, int32_t count) {
  if (count >= 0 && count <= l.reader->length - l.reader->position) return ST_OK;
  l.reader->failure = ST_READ_PAST_END;
  return ST_READ_PAST_END;
}

Status read_switches(Load& l, uint8_t* block) {
  std::string bytes;
  Status s = reader_get_text(l.reader, &bytes);
  if (s < 0) return s;
  if (bytes.size() != static_cast<size_t>(kTemplateSwitchBytes)) return ST_STORE_DAMAGED;
  std::copy(bytes.begin(), bytes.end(), block);
  return ST_OK;
}

Status read_string(Load& l, HostString** out) {
  int32_t index = 0;
  Status s = reader_get_i32(l.reader, &index);
  return s < 0 ? s : load_context_value(*l.context, index, out);
}

// Appends a declaration to the end of list 1 (DYNAMIC), 2 (MVAR) or 3
// (NMVAR), so that the lists come back in the order they were stored.
Status declaration_append(TemplatePart* part, int32_t list, const DeclarationEntry& entry) {
  HostAllocator* a = host_allocator();
  if (part->scratch == nullptr) {
    part->scratch = static_cast<DefinitionScratch*>(a->allocate(a, kDefinitionScratchBytes, 0, 0));
    if (part->scratch == nullptr) return ST_NO_MEMORY;
  }
  auto* e = static_cast<DeclarationEntry*>(a->allocate(a, sizeof(DeclarationEntry), 0, 0));
  if (e == nullptr) return ST_NO_MEMORY;
  *e = entry;
  e->next = nullptr;
  DeclarationEntry** link = list == 1   ? &part->scratch->dynamic_list
                            : list == 2 ? &part->scratch->mvar_list
                                        : &part->scratch->nmvar_list;
  while (*link != nullptr) link = &(*link)->next;
  *link = e;
  return ST_OK;
}

// One declaration of list 1 (DYNAMIC), 2 (MVAR) or 3 (NMVAR).
Status read_declaration(Load& l, int32_t list) {
  DeclarationEntry e{};
  Status s = read_string(l, &e.name);
  if (s >= 0) s = read_string(l, &e.label);
  if (s >= 0) s = reader_get_i32(l.reader, &e.value_kind);
  if (s < 0) return s;
  if (list == 2 && e.value_kind != 0) {
    s = read_string(l, &e.value.string);
  } else if (e.value_kind == DECL_VALUE_INTEGER) {
    s = reader_get_i32(l.reader, &e.value.i32);
  } else if (e.value_kind == DECL_VALUE_DOUBLE) {
    s = reader_get_f64(l.reader, &e.value.dbl);
  } else if (e.value_kind == DECL_VALUE_STRING && list == 1) {
    s = read_string(l, &e.value.string);
  } else if (e.value_kind != 0) {
    s = ST_STORE_DAMAGED;
  }
  if (s >= 0 && e.name == nullptr) s = ST_STORE_DAMAGED;
  return s < 0 ? s : declaration_append(l.part, list, e);
}

Status read_declarations(Load& l) {
  int32_t counts[3] = {};
  Status s = ST_OK;
  for (int32_t& c : counts) {
    if (s >= 0) s = reader_get_i32(l.reader, &c);
    if (s >= 0) s = check_count(l, c);
  }
  for (int32_t list = 1; s >= 0 && list <= 3; ++list) {
    for (int32_t i = 0; s >= 0 && i < counts[list - 1]; ++i) s = read_declaration(l, list);
  }
  return s;
}

Status read_counts(Load& l) {
  Status s = reader_get_i32(l.reader, &l.attributes);
  if (s >= 0) s = reader_get_i32(l.reader, &l.references);
  if (s >= 0) s = reader_get_i32(l.reader, &l.nested);
  if (s >= 0) s = check_count(l, l.attributes);
  if (s >= 0) s = check_count(l, l.references);
  if (s >= 0) s = check_count(l, l.nested);
  return s;
}

// A nested template written in place: an object of the code's class, whose
// own load reads its frames from the same reader.
Status read_in_place(Load& l, int16_t code, void** out) {
  *out = nullptr;
  const int32_t i = -1 - code;
  if (i < 0 || i >= static_cast<int32_t>(kInPlaceTemplateClassCount)) return ST_STORE_DAMAGED;
  void* object = nullptr;
  Status s = object_new("TEMPLATE", kInPlaceTemplateClasses[i], &object);
  if (s < 0) return s;
  ArgRecord args[2] = {arg_handle(0, l.reader), arg_handle(0, const_cast<LoadContext*>(l.context))};
  s = invoke_method(object, nullptr, MID_LOAD, 2, args);
  if (s < 0) {
    object_destroy(object);
    return s;
  }
  *out = object;
  return s;
}

bool anonymous_name(const HostString* name) {
  return name != nullptr && is_anonymous_name(name->text, name->length);
}

// The nested definition goes into the list through the template's own
// method (265), marked anonymous first when its name is the one an unnamed
// DEFINE gets, so that the template counts it.
Status add_nested(Load& l, HostString* name, void* object, bool in_place) {
  if (is_template(object) && anonymous_name(name)) {
    ArgRecord anonymous = arg_yesno(ARG_ANONYMOUS, true);
    object_set_attributes(object, 1, &anonymous);
  }
  ArgRecord args[3] = {arg_string(0, name), arg_object(0, object),
                       arg_int(ARG_IN_PLACE, in_place ? 1 : 0)};
  return invoke_method(l.object, nullptr, MID_ADD_NESTED, 3, args);
}

// A value read where another kind was due, or before a failure: an object
// it made is released.
void drop_value(const ArgRecord& record) {
  if (record.type == AT_OBJECT && record.as_ptr() != nullptr) object_destroy(record.as_ptr());
}

Status read_nested_one(Load& l) {
  std::deque<std::vector<ArgRecord>> arena;
  ArgRecord record = arg_empty(0);
  int16_t in_place = 0, code = 0;
  Status s = reader_get_value(l.reader, *l.context, &arena, &record);
  if (s >= 0) s = reader_get_i16(l.reader, &in_place);
  if (s >= 0) s = reader_get_i16(l.reader, &code);
  if (s < 0 || record.type != AT_STRING || record.as_ptr() == nullptr) {
    drop_value(record);
    return s < 0 ? s : ST_STORE_DAMAGED;
  }
  void* object = nullptr;
  s = code < 0 ? read_in_place(l, code, &object) : reader_get_object(l.reader, *l.context, &object);
  if (s < 0) return s;
  const Status added =
      add_nested(l, static_cast<HostString*>(record.as_ptr()), object, in_place != 0);
  if (added < 0) object_destroy(object);
  return added;
}

// References go through the template's own method (266), which keeps its
// copy of the record each one names.
Status read_references(Load& l) {
  Status s = ST_OK;
  for (int32_t i = 0; s >= 0 && i < l.references; ++i) {
    std::deque<std::vector<ArgRecord>> arena;
    ArgRecord record = arg_empty(0);
    s = reader_get_value(l.reader, *l.context, &arena, &record);
    if (s < 0 || record.type != AT_REF || record.address == nullptr || record.length != 1) {
      drop_value(record);
      return s < 0 ? s : ST_STORE_DAMAGED;
    }
    s = invoke_method(l.object, nullptr, MID_SET_REFERENCES, 1, &record);
  }
  return s;
}

Status read_attributes(Load& l) {
  Status s = ST_OK;
  for (int32_t i = 0; s >= 0 && i < l.attributes; ++i) {
    std::deque<std::vector<ArgRecord>> arena;
    ArgRecord record = arg_empty(0);
    int32_t form = 0;
    // A value that was not read whole holds nothing to release (an object
    // that failed to load is gone already).
    s = reader_get_value(l.reader, *l.context, &arena, &record);
    if (s < 0) return s;
    if (record.type == AT_STRING) s = reader_get_i32(l.reader, &form);
    if (s < 0) {
      drop_value(record);
      return s;
    }
    // An object that the template would not release under this key is a
    // damaged record: kept, it would be lost.
    if (record.type == AT_OBJECT && record.as_ptr() != nullptr &&
        !template_owns_attribute_object(record)) {
      drop_value(record);
      return ST_STORE_DAMAGED;
    }
    ArgRecord records[2] = {record, arg_int(ARG_VALUE_FORM, form)};
    s = object_set_attributes(l.object, 2, records);
  }
  return s;
}

// The NOTES text goes back under its hidden key, as the compile keeps it.
Status read_notes(Load& l) {
  HostString* text = nullptr;
  Status s = read_string(l, &text);
  if (s < 0) return s;
  if (text == nullptr) return ST_STORE_DAMAGED;
  ArgRecord records[2] = {arg_string(-ARG_NOTES, text), arg_int(ARG_VALUE_FORM, VALUE_FORM_QUOTED)};
  return object_set_attributes(l.object, 2, records);
}

Status read_record(Load& l, int16_t tag) {
  switch (tag) {
    case TAG_NOTES:
      return read_notes(l);
    case TAG_SWITCH_VALUES:
      return read_switches(l, l.part->switch_values);
    case TAG_SWITCH_SET:
      return read_switches(l, l.part->switch_set);
    case TAG_DECLARATIONS:
      return read_declarations(l);
    case TAG_TRANSLATE:
      return rule_list_load(l.reader, *l.context, &l.part->translate_rules);
    case TAG_CELLSTYLE:
      return rule_list_load(l.reader, *l.context, &l.part->cellstyle_rules);
    case TAG_COUNTS:
      return read_counts(l);
    case TAG_NESTED: {
      Status s = ST_OK;
      for (int32_t i = 0; s >= 0 && i < l.nested; ++i) s = read_nested_one(l);
      return s;
    }
    case TAG_REFERENCES:
      return read_references(l);
    case TAG_ATTRIBUTES:
      return read_attributes(l);
    default:
      return ST_LOAD_FAILED;
  }
}

Status read_frame(Load& l) {
  int16_t tag = 0;
  int32_t version = 0;
  Status s = reader_get_i16(l.reader, &tag);
  if (s < 0) return s;
  if (tag != TAG_FRAME_BEGIN) return ST_LOAD_FAILED;
  s = reader_get_i32(l.reader, &version);
  while (s >= 0) {
    s = reader_get_i16(l.reader, &tag);
    if (s < 0 || tag == TAG_FRAME_END) break;
    s = read_record(l, tag);
  }
  return s;
}

// 184: {0, handle, the reader}, {0, handle, the load context}.
Status template_load(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  StoreReader* reader = store_handle_reader(args[0].as_ptr());
  if (reader == nullptr) reader = static_cast<StoreReader*>(args[0].as_ptr());
  const auto* context = static_cast<const LoadContext*>(args[1].as_ptr());
  if (reader == nullptr || context == nullptr) return ST_ARG_REJECTED;
  Load l{object, reader, context, template_part(object)};
  try {
    return read_frame(l);
  } catch (const std::bad_alloc&) {
    return ST_NO_MEMORY;
  }
}

}  // namespace

void template_load_start(HostClass* base) {
  host_bind(base, MID_LOAD, &template_load);
}

}  // namespace qor::host
