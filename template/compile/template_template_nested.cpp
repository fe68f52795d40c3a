// The base template's nested definitions (method 4796): DEFINE creates a
// template of the kind named (or reopens one of the same name) and compiles
// its body from the same token track up to its END.
#include <cstring>

#include "common/abi/parse.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "template/compile/template_shared.h"

namespace qor::tmpl {
namespace {

// Holds the decoded call. The first five fields come from fixed positions, the last three from
// keyed arguments that may be absent, in which case the defaults stand. Nothing is copied: the
// pointers are the caller's.
struct NestedArgs {
  HostString* kind_word = nullptr;
  HostString* name = nullptr;
  ParseContext* context = nullptr;
  void* name_table = nullptr;
  ParseModeRecord* mode = nullptr;
  HostString* kind_text = nullptr;  // 1815
  bool set_nested_flag = false;     // 4798
  bool no_body = false;             // 845
};

// An argument of another type reads as null, so a wrongly typed name or kind word is treated as
// one that was not given.
HostString* string_arg(const ArgRecord& r) {
  return r.type == AT_STRING ? static_cast<HostString*>(r.as_ptr()) : nullptr;
}

// Reads args[0] to args[4] without looking at count, so the caller must have made sure that there
// are five.
NestedArgs read_args(int32_t count, ArgRecord* args) {
  NestedArgs n;
  n.kind_word = string_arg(args[0]);
  n.name = string_arg(args[1]);
  n.context = static_cast<ParseContext*>(args[2].as_ptr());
  n.name_table = args[3].as_ptr();
  n.mode = static_cast<ParseModeRecord*>(args[4].as_ptr());
  for (int32_t i = 5; i < count; ++i) {
    if (args[i].key == ARG_KIND_TEXT) n.kind_text = string_arg(args[i]);
    if (args[i].key == ARG_NESTED_FLAG) n.set_nested_flag = args[i].as_int() != 0;
    if (args[i].key == ARG_NO_BODY) n.no_body = args[i].as_int() != 0;
  }
  return n;
}

Status compile_body(void* object, const NestedArgs& n, bool recompile) {
  if (n.no_body) return ST_OK;
  // The recompile argument stands last on purpose: passing a count of 3 hides it for a new
  // template, and a count of 4 shows it for a reopened one.
  ArgRecord args[4] = {arg_pointer(0, n.mode), arg_handle(ARG_TOKEN_TRACK, n.context->track),
                       arg_object(ARG_NAME_TABLE, n.name_table), arg_int(ARG_RECOMPILE, 1)};
  // The mode record belongs to the caller, so the nested mark is set for this one call and put
  // back afterwards, also when the compile fails. A null mode has nothing to mark.
  const bool flag = n.set_nested_flag && n.mode != nullptr;
  const int32_t saved = flag ? n.mode->nested : 0;
  if (flag) n.mode->nested = 1;
  const Status s = invoke_method(object, nullptr, MID_COMPILE, recompile ? 4 : 3, args);
  if (flag) n.mode->nested = saved;
  return s;
}

void message_here(const NestedArgs& n) {
  host_tokens_message_at(n.context->track);
}

// Creates the template, records it under its kind and in the owner's list,
// and compiles its body.
Status create_nested(void* instance, const NestedArgs& n, HostString* name, HostString* class_text,
                     int32_t kind, bool anonymous, void** out) {
  const auto* part =
      reinterpret_cast<TemplatePart*>(static_cast<uint8_t*>(instance) + kInstanceDataOffset);
  // The kind text handed to the new object is the caller's when given, otherwise the class name
  // itself.
  HostString* handed = n.kind_text != nullptr ? n.kind_text : class_text;
  ArgRecord create[7] = {arg_text(ARG_FAMILY, "template"),
                         arg_text(ARG_CLASS, class_text->text, class_text->length),
                         arg_object(ARG_OUT_OBJECT, nullptr),
                         arg_handle(ARG_MEMORY_CONTEXT, part->memory_context),
                         arg_object(ARG_STRING_POOL, part->string_pool),
                         arg_text(ARG_KIND_TEXT, handed->text, handed->length),
                         arg_yesno(ARG_ANONYMOUS, anonymous)};
  // The new object comes back in create[2], which goes in as a null object.
  Status s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 7, create);
  if (s < 0) return s;
  void* object = create[2].as_ptr();
  // The kind id becomes the record's key. A later DEFINE of the same name reads it back as
  // found.key.
  ArgRecord kind_record = arg_object(static_cast<int16_t>(kind), object);
  s = template_name_table_put(n.name_table, name, &kind_record, 1);
  ArgRecord add[2] = {arg_string(0, name), arg_object(0, object)};
  if (s >= 0) s = invoke_method(instance, nullptr, MID_ADD_NESTED, 2, add);
  if (s < 0) {
    destroy_object(object);
    return s;
  }
  *out = object;
  ArgRecord attrs[2] = {arg_string(ARG_NAME, name), arg_int(ARG_VALUE_FORM, 3)};
  object_set_attributes(object, 2, attrs);
  // The object has been handed to out by now, so the caller still passes it on when its body does
  // not compile.
  return compile_body(object, n, false);
}

// Turns a failure into ST_OK with context->error set, so the caller must look at the context and
// not at the status. A negative status is reported to the host as well; ST_OK gives just the
// message.
Status fail(const NestedArgs& n, Status s) {
  if (n.name != nullptr || n.kind_word != nullptr) {
    message_here(n);
    HostString* shown = n.name != nullptr ? n.name : n.kind_word;
    message_issue(580, 31, {{shown->text, shown->length}});
  }
  if (s < 0) host_status_report(nullptr, s);
  n.context->error = 1;
  return ST_OK;
}

// Replaces the whole record under ARG_DEFINE_OUT. The object is null when creation failed before
// there was one to hand out.
void hand_out(int32_t count, ArgRecord* args, void* object) {
  for (int32_t i = 5; i < count; ++i) {
    if (args[i].key == ARG_DEFINE_OUT) args[i] = arg_object(ARG_DEFINE_OUT, object);
  }
}

}  // namespace

Status template_base_define_nested(void* instance, const BindingData*, int32_t, int32_t count,
                                   ArgRecord* args) {
  if (count < 5) return ST_ARG_REJECTED;
  const TemplateTraceScope scope(instance);
  const NestedArgs n = read_args(count, args);
  if (n.context == nullptr) return ST_ARG_REJECTED;
  // Once the context holds an error, no further definition is created; the message is given and
  // the error mark stays.
  if (n.context->error != 0) return fail(n, ST_OK);
  auto* part =
      reinterpret_cast<TemplatePart*>(static_cast<uint8_t*>(instance) + kInstanceDataOffset);
  HostString* name = n.name;
  const bool anonymous = name == nullptr || is_anonymous_name(name->text, name->length);
  if (name == nullptr) {
    // With an anonymous_count of 3 the name becomes "^^tmpl^^3". The counter is only read here.
    Status s =
        host_string_printf(part->string_pool, &name, 10 + 10, "^^tmpl^^%d", part->anonymous_count);
    if (s < 0) return fail(n, s);
  }
  ArgRecord found;
  find_pst_property(&found, n.name_table, name, false);
  // A record that already holds an object means the name was defined before: that object is
  // compiled again and handed out, and the kind word is not compared.
  if (found.key != 0 && found.type == AT_OBJECT && found.as_ptr() != nullptr) {
    message_here(n);
    message_issue(580, 27, {{name->text, name->length}});
    Status s = compile_body(found.as_ptr(), n, true);
    hand_out(count, args, found.as_ptr());
    return s < 0 ? fail(n, s) : ST_OK;
  }
  HostString* class_text = n.kind_word;
  int32_t kind = 0;
  if (class_text != nullptr) {
    kind = host_id_lookup(class_text->text, static_cast<int32_t>(class_text->length));
    // The name can be known by kind without having an object yet. The kind word must then agree: a
    // record with key 7 and a word that looks up as 9 is refused. A key of 0 means the name is
    // unknown and sets no limit.
    if (found.key != 0 && found.key != kind) {
      message_here(n);
      message_issue(580, 29, {{name->text, name->length}});
      return fail(n, ST_OK);
    }
  } else {
    // Without a kind word the kind must come from the name table, and its id is turned back into
    // the class name used for creation.
    const char* text = nullptr;
    int32_t length = 0;
    if (found.key == 0 || host_id_name(found.key, &text, &length) < 0 || text == nullptr) {
      message_here(n);
      message_issue(580, 32, {{name->text, name->length}});
      // Sets the error mark directly instead of going through fail, which would add its own
      // message to the one just given.
      n.context->error = 1;
      return ST_OK;
    }
    class_text = host_string_intern(part->string_pool, text, static_cast<uint32_t>(length));
    kind = found.key;
  }
  void* object = nullptr;
  Status s = create_nested(instance, n, name, class_text, kind, anonymous, &object);
  hand_out(count, args, object);
  return s < 0 ? fail(n, s) : ST_OK;
}

}  // namespace qor::tmpl
