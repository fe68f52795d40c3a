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
#include "host/internal.h"
#include "host/services.h"
#include "host/store/store.h"
#include "host/template/rule_list.h"
#include "host/template/template_host.h"

namespace qor::host {
namespace {

// The name an anonymous nested definition is given.
constexpr std::string_view kAnonymousPrefix = "^^tmpl^^";

struct Load {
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
  return s < 0 ? s : template_declaration_append(l.part, list, e);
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
  return name != nullptr &&
         std::string_view(name->text, name->length).substr(0, kAnonymousPrefix.size()) ==
             kAnonymousPrefix;
}

Status read_nested_one(Load& l) {
  std::deque<std::vector<ArgRecord>> arena;
  ArgRecord record;
  int16_t in_place = 0, code = 0;
  Status s = reader_get_value(l.reader, *l.context, &arena, &record);
  if (s >= 0) s = reader_get_i16(l.reader, &in_place);
  if (s >= 0) s = reader_get_i16(l.reader, &code);
  if (s < 0) return s;
  if (record.type != AT_STRING) return ST_STORE_DAMAGED;
  void* object = nullptr;
  s = code < 0 ? read_in_place(l, code, &object) : reader_get_object(l.reader, *l.context, &object);
  if (s < 0) return s;
  auto* name = static_cast<HostString*>(record.as_ptr());
  if (object != nullptr && is_template(object) && anonymous_name(name)) {
    template_host_fields(template_part(object))->anonymous = 1;
  }
  const Status added = template_nested_add(l.part, name, object, in_place != 0);
  if (added < 0) object_destroy(object);
  return added;
}

Status read_references(Load& l) {
  Status s = ST_OK;
  for (int32_t i = 0; s >= 0 && i < l.references; ++i) {
    std::deque<std::vector<ArgRecord>> arena;
    ArgRecord record;
    s = reader_get_value(l.reader, *l.context, &arena, &record);
    if (s < 0) return s;
    if (record.type != AT_REF || record.address == nullptr || record.length != 1) {
      return ST_STORE_DAMAGED;
    }
    s = template_reference_put(l.part, record.key, *static_cast<ArgRecord*>(record.address), false);
  }
  return s;
}

Status read_attributes(Load& l) {
  Status s = ST_OK;
  for (int32_t i = 0; s >= 0 && i < l.attributes; ++i) {
    std::deque<std::vector<ArgRecord>> arena;
    ArgRecord record;
    int32_t form = 0;
    s = reader_get_value(l.reader, *l.context, &arena, &record);
    if (s >= 0 && record.type == AT_STRING) s = reader_get_i32(l.reader, &form);
    if (s < 0) {
      if (record.type == AT_OBJECT && record.as_ptr() != nullptr) object_destroy(record.as_ptr());
      return s;
    }
    s = template_attribute_put(l.part, record, form, false);
  }
  return s;
}

Status read_record(Load& l, int16_t tag) {
  switch (tag) {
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
  Load l{reader, context, template_part(object)};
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
