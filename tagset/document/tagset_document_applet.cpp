// The markup of a graph that a control or an applet draws: 2910 opens it
// (the style scope, "output_object", the alignment, the border and the
// control's or applet's own event with its attributes and parameters),
// 2911 writes the closing parameters and closes what 2910 opened.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/abi/event_record.h"
#include "common/abi/media.h"
#include "common/abi/output.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "tagset/document/tagset_document.h"
#include "tagset/document/tagset_document_fire.h"

namespace qor::tagset {

namespace {

// Longest width or height text kept, in characters; cut() drops the rest.
constexpr int32_t kSizeField = 10;
constexpr int32_t kDeviceField = 25;
// The most records an event takes besides the finish mark. The event's own number or name is one
// of them, which leaves eleven for the caller.
constexpr int32_t kMaxRecords = 12;
constexpr int32_t kStyleEntryJustify = 124;

// Which markup a graph gets. Plain writes neither a control nor an applet, and 2910 ends early for
// it.
enum class Form : uint8_t { Plain, ActiveX, Java };

// An event by number or by name, start or finish, with its records.
Status fire_event(void* self, ArgRecord first, std::initializer_list<ArgRecord> records,
                  Part part = Part::Start) {
  // Twelve records and a finish mark need thirteen places, so the array with its two spare ones
  // cannot overflow.
  ArgRecord all[kMaxRecords + 2];
  int32_t n = 0;
  all[n++] = first;
  for (const ArgRecord& r : records) {
    if (n == kMaxRecords) return ST_ARG_REJECTED;
    // Empty records are dropped here, which lets callers write an optional record in the list as a
    // choice between a real record and none().
    if (r.key != 0 || r.type != AT_NONE) all[n++] = r;
  }
  if (part == Part::Finish) all[n++] = arg_int(ARG_FINISH, 1);
  return invoke_method(self, nullptr, MID_EVENT, n, all);
}
ArgRecord named(std::string_view name) {
  return text_arg(0, name);
}
ArgRecord numbered(int32_t event) {
  return arg_int(0, event);
}
// A record left out of an event (fire_event skips it).
ArgRecord none() {
  return arg_empty(0, AT_NONE);
}

std::string_view default_555(void* self) {
  const OwnedText& t = doc_generic(self)->default_text_555;
  return std::string_view(t.address != nullptr ? t.address : "", t.length);
}

// The options object: the caller's, else the document's owner.
struct Options {
  // The device, code base, archive and both lists are views and pointers into what the options
  // object answered, not copies. They must not be used after that object has released them.
  void* object = nullptr;
  bool explicit_object = false;
  std::string_view device, code_base, archive;
  const ParameterList* attributes = nullptr;
  const ParameterList* parameters = nullptr;
  int32_t client = 0;
};

void* options_object(void* self, int32_t count, ArgRecord* args, bool* explicit_object) {
  // A record with the right key but another type, or with a null object, counts as not given. The
  // owner then serves, and explicit_object stays false, which also rules out the html3_center
  // form.
  const ArgRecord* r = last_record(count, args, ARG_OPTIONS_OBJECT);
  *explicit_object = r != nullptr && r->type == AT_OBJECT && r->as_ptr() != nullptr;
  return *explicit_object ? r->as_ptr() : doc_generic(self)->owner;
}

Status options_read(void* self, int32_t count, ArgRecord* args, bool with_lists, Options* o) {
  o->object = options_object(self, count, args, &o->explicit_object);
  // With neither a caller's object nor an owner, this succeeds and every option keeps its default:
  // empty texts, no lists, client flag 0.
  if (o->object == nullptr) return ST_OK;
  // The closing method needs only the device, so it skips the lists and the client.
  if (!with_lists) return owner_texts(o->object, {ARG_DEVICE}, &o->device);
  ArgRecord r[6] = {arg_empty(ARG_DEVICE, AT_TEXT),
                    arg_empty(ARG_CODE_BASE, AT_TEXT),
                    arg_empty(ARG_APPLET_ARCHIVE, AT_TEXT),
                    arg_empty(ARG_APPLET_ATTRIBUTES, AT_POINTER),
                    arg_empty(ARG_APPLET_PARAMETERS, AT_POINTER),
                    arg_empty(ARG_CLIENT, AT_OBJECT)};
  TRY(object_get_attributes(o->object, 6, r));
  o->device = record_text_of(r[0]);
  o->code_base = record_text_of(r[1]);
  o->archive = record_text_of(r[2]);
  o->attributes = static_cast<const ParameterList*>(r[3].as_ptr());
  o->parameters = static_cast<const ParameterList*>(r[4].as_ptr());
  // The flag belongs to the client object, so it is read in a second step and stays 0 when there
  // is no client.
  if (void* client = r[5].as_ptr()) TRY(owner_int(client, ARG_CLIENT_FLAG, &o->client));
  return ST_OK;
}

// The pairs of a parameter list (its count counts names and values).
int32_t pair_count(const ParameterList* list) {
  // A name without a value at the end is ignored: a count of 5 gives 2 pairs. A null list, null
  // pairs or a count below 2 gives none.
  return list == nullptr || list->pairs == nullptr || list->count < 2 ? 0 : list->count / 2;
}
std::string_view text_of(const ParameterText& t) {
  return t.text != nullptr ? std::string_view(t.text, t.length) : std::string_view();
}

// The justification letter of the current style is "C".
bool centred(void* self) {
  // The entry may be a text, judged by its first character, or a single-character flag. Without a
  // style record nothing is centred.
  const ArgRecord* style = doc_generic(self)->style_record;
  if (style == nullptr) return false;
  const ArgRecord& j = style[kStyleEntryJustify];
  if (j.type == AT_TEXT) return j.text_length() > 0 && j.text() != nullptr && j.text()[0] == 'C';
  return j.type == AT_FLAG && j.value.flag == 'C';
}

bool begins_with(std::string_view text, std::string_view prefix) {
  // Compares over the shorter of the two lengths, so "JAV" also matches the prefix "JAVA".
  return text.substr(0, prefix.size()) == prefix.substr(0, text.size());
}

// The device: the options object's, unless the caller's is to be taken.
std::string device_choice(const Options& o, std::string_view caller) {
  // The options object's device wins only if it names a live form. With "ACTIVEX" there and "JAVA"
  // from the caller, the result is "ACTIVEX"; with "JAVAIMG" there the "IMG" hands the choice to
  // the caller's "JAVA". If the caller gives nothing, the object's device stands whatever it is.
  std::string_view device = caller;
  if (o.object != nullptr && !o.device.empty()) {
    device = o.device;
    if (!caller.empty() && (o.device.find("IMG") != std::string_view::npos ||
                            !(begins_with(o.device, "ACTIVEX") || begins_with(o.device, "JAVA")))) {
      device = caller;
    }
  }
  device = trailing_blanks_cut(device);
  return std::string(device.substr(0, kDeviceField));
}

Form form_of(std::string_view device) {
  // "ACTIVEX" must match whole and in capitals, while Java needs only its first four letters in
  // either case: "java2" is Java, "activex" is Plain.
  if (device == "ACTIVEX") return Form::ActiveX;
  if (device.size() >= 4 && texts_equal_nocase(device.substr(0, 4), "JAVA")) return Form::Java;
  return Form::Plain;
}

std::string cut(std::string_view text, size_t size) {
  return std::string(text.substr(0, size));
}

bool plain_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_';
}

// Where the applet lies: the options object's code base, else APPLETLOC
// (with "!QORROOT" standing for the QORROOT folder).
std::string applet_location(const Options& o, bool* from_options) {
  *from_options = !o.code_base.empty();
  if (*from_options) return cut(o.code_base, kPathLimit);
  char root[kPathLimit + 1] = {};
  int32_t root_length = 0;
  // If the variable cannot be read, the root counts as empty instead of failing the whole applet.
  if (host_env_get("QORROOT", 7, root, kPathLimit + 1, &root_length) < 0) root_length = 0;
  Status status = ST_OK;
  const char* option = host_option_get_string("APPLETLOC", &status);
  if (status < 0 || option == nullptr || *option == '\0') return {};
  std::string_view value(option);
  if (value.size() >= 8 && texts_equal_nocase(value.substr(0, 8), "!QORROOT")) {
    std::string_view r(root, static_cast<size_t>(root_length));
    if (!r.empty() && r.front() == '/') r.remove_prefix(1);
    return cut(std::string(r) + std::string(value.substr(8)), kPathLimit);
  }
  if (!value.empty() && value.front() == '/') value.remove_prefix(1);
  return cut(value, kPathLimit);
}

// The Java code base and archive.
void java_code_base(const Options& o, std::string_view caller_archive, std::string* code_base,
                    std::string* archive) {
  // An archive with a "/" is split into folder and file name. Otherwise the location serves as
  // code base, and failing that only an archive name is set. The caller's archive is used only
  // when the options object names none.
  bool from_options = false;
  const std::string location = applet_location(o, &from_options);
  *archive = std::string(o.archive);
  code_base->clear();
  if (!archive->empty() && archive->find('/') != std::string::npos) {
    // Walks back over file-name characters to what stands before the name. For "lib/a.jar" it
    // stops at index 3, giving the code base "lib" and the archive "a.jar".
    size_t p = archive->size() - 1;
    while (p >= 1 && plain_name_char((*archive)[p])) --p;
    if (p == 0) {
      *code_base = cut("file:///" + location, kPathLimit);
      return;
    }
    // A file name of other characters still splits at the last "/".
    if ((*archive)[p] != '/') p = archive->rfind('/');
    if (p >= 2 && (*archive)[p - 2] == ':') {
      *code_base = cut("file:///" + location, kPathLimit);
      return;
    }
    *code_base = cut(archive->substr(0, p), kPathLimit);
    *archive = archive->substr(p + 1);
    return;
  }
  if (!location.empty()) {
    *code_base = location.find("://") != std::string::npos || from_options
                     ? location
                     : cut("file:///" + location, kPathLimit);
    if (archive->empty()) *archive = std::string(caller_archive);
    return;
  }
  *archive = !caller_archive.empty() ? std::string(caller_archive) : kDefaultAppletArchive;
}

// The host's answer to "MARKUP": the text of the first list's last record.
Status markup_code_base(void* self, std::string* out) {
  // The answer's records are built in this temporary pool, so the text is copied into `out` before
  // the pool is destroyed, and the pool is destroyed whether or not the query succeeded.
  void* pool = host_heap_pool_create(1024, 1024, 0);
  if (pool == nullptr) return ST_NO_MEMORY;
  ArgRecord query = arg_text(0, "MARKUP", 6);
  ContextAnswer answer{};
  const Status s = host_context_object_query(host_context_get(self), 1, &query, pool, &answer);
  if (s >= 0 && answer.list_count > 0 && answer.lists != nullptr && answer.lists[0].count > 0) {
    *out = std::string(record_text_of(answer.lists[0].records[answer.lists[0].count - 1]));
  }
  host_heap_pool_destroy(pool);
  // No answer is not an error: `out` keeps its value and the caller simply writes no CODEBASE.
  return s == ST_NOT_FOUND ? ST_OK : s;
}

Status graph_parameter(void* self, std::string_view name, std::string_view value) {
  return fire_event(self, numbered(EV_GRAPH_PARAMETER),
                    {one_call(), text_arg(ARG_NAME, name), text_arg(ARG_VALUE, value)});
}

struct AppletTexts {
  std::string width, height, codebase_param, java_code_base, archive;
};

Status applet_body(void* self, int32_t count, ArgRecord* args) {
  // The style scope is pushed before anything else, so the events below run inside it. Each later
  // failure returns straight away and leaves the pop to tagset_document_graph_applet.
  ArgRecord push[2] = {arg_int(ARG_CONTEXT_METHOD, MID_GRAPH_APPLET), callers(count, args)};
  TRY(invoke_method(self, nullptr, MID_STYLE_PUSH, 2, push));
  char digits[16];
  AppletTexts t;
  std::snprintf(digits, sizeof digits, "%d", last_int(count, args, EVK_COLWIDTH, 0));
  t.width = cut(digits, kSizeField);
  std::snprintf(digits, sizeof digits, "%d", last_int(count, args, ARG_APPLET_HEIGHT, 0));
  t.height = cut(digits, kSizeField);
  Options o;
  TRY(options_read(self, count, args, true, &o));
  const std::string device = device_choice(o, last_text(count, args, ARG_DEVICE));
  const int32_t border = last_int(count, args, ARG_BORDER_FLAG, 0);
  const std::string_view code = last_text(count, args, ARG_APPLET_CODE);
  // The event record holds only the address of this local, so it has to live until the last event
  // that uses zero_border. It is sent when no border is asked for; otherwise none() takes its
  // place and the record is left out.
  LengthRecord zero{0, LU_PIXELS, 0, 0};
  const ArgRecord zero_border = border == 0 ? arg_pointer(ARG_BORDER_WIDTH, &zero) : none();

  if (o.client != 0) {
    // Upper-cases a copy, because the event type and form_of below still need the device as it was
    // given.
    std::string upper_device = device;
    host_text_upper(upper_device.data(), static_cast<int32_t>(upper_device.size()));
    TRY(fire_event(self, named("RPXTAG_ZQJ"),
                   {text_arg(ARG_VALUE, upper_device), text_arg(EVK_ANCHOR, default_555(self))}));
  }
  // From here on elements open from the outside in: output object, alignment, border, then the
  // control or applet. description_body closes them in the reverse order.
  TRY(fire_event(self, numbered(EV_OUTPUT_OBJECT),
                 {arg_int(ARG_KEEP_SCOPE, 0), text_arg(ARG_STYLE_ELEMENT, "graph"),
                  text_arg(ARG_TYPE, device)}));
  if (o.explicit_object && centred(self)) {
    TRY(fire_event(self, named("html3_center"), {}));
  } else {
    TRY(fire_event(self, named("align_output"), {text_arg(ARG_STYLE_ELEMENT, "graph")}));
  }
  if (border != 0) {
    TRY(fire_event(self, named("graph_border"),
                   {text_arg(ARG_STYLE_ELEMENT, "Graph"), arg_int(ARG_STYLE_FLAG, 1)}));
  }
  const bool statgraph = code.find("statgraph") != std::string_view::npos;
  const Form form = form_of(device);
  if (form == Form::Java) {
    java_code_base(o, last_text(count, args, ARG_APPLET_ARCHIVE), &t.java_code_base, &t.archive);
  }

  // The attributes' first pass: the sizes and the code base they replace.
  bool handled_width = false, handled_height = false, handled_codebase = false;
  // A size or code base in the list replaces the caller's value, and the last of several wins. The
  // handled marks are set only for Java, whose opening event already carries all three values; for
  // ActiveX they stay false, so the second pass still writes them as attributes.
  bool has_classid = false, has_codebase = false;
  const int32_t pairs = pair_count(o.attributes);
  for (int32_t i = 0; i < pairs; ++i) {
    const std::string_view name = text_of(o.attributes->pairs[i].name);
    const std::string_view value = text_of(o.attributes->pairs[i].value);
    const bool java = form == Form::Java;
    if (texts_equal_nocase(name, "WIDTH")) {
      t.width = cut(value, kSizeField);
      handled_width |= java;
    } else if (texts_equal_nocase(name, "HEIGHT")) {
      t.height = cut(value, kSizeField);
      handled_height |= java;
    } else if (texts_equal_nocase(name, "CODEBASE")) {
      t.codebase_param = cut(value, kPathLimit);
      handled_codebase |= java;
      has_codebase = true;
    }
  }
  if (form == Form::ActiveX) {
    TRY(fire_event(self, numbered(EV_ACTIVEX_GRAPH),
                   {text_arg(EVK_COLWIDTH, t.width), text_arg(ARG_APPLET_HEIGHT, t.height),
                    text_arg(ARG_REF_ID, default_555(self)), text_arg(ARG_STYLE_ELEMENT, "Graph"),
                    zero_border}));
  } else if (form == Form::Java) {
    TRY(fire_event(self, named("java2_graph"),
                   {text_arg(ARG_REF_ID, default_555(self)), text_arg(ARG_APPLET_CODE, code),
                    text_arg(ARG_CODE_BASE, t.codebase_param), text_arg(EVK_COLWIDTH, t.width),
                    text_arg(ARG_APPLET_HEIGHT, t.height), text_arg(ARG_APPLET_ARCHIVE, t.archive),
                    text_arg(ARG_STYLE_ELEMENT, "Graph"), zero_border}));
  }
  if (form == Form::Plain) {
    // Plain stops here: no attributes or parameters from the lists are written. The fixed
    // parameters are left out when the code contains "statgraph" in small letters, here and at the
    // end.
    if (!statgraph) TRY(fire_event(self, numbered(EV_GRAPH_FXD_PARAMETERS), {one_call()}));
    return ST_OK;
  }

  // The second pass: every attribute not handled already.
  for (int32_t i = 0; i < pairs; ++i) {
    const std::string_view name = text_of(o.attributes->pairs[i].name);
    const std::string_view value = text_of(o.attributes->pairs[i].value);
    bool* mark = texts_equal_nocase(name, "WIDTH")      ? &handled_width
                 : texts_equal_nocase(name, "HEIGHT")   ? &handled_height
                 : texts_equal_nocase(name, "CODEBASE") ? &handled_codebase
                                                        : nullptr;
    // WIDTH, HEIGHT and CODEBASE are written at most once each; a repeat is skipped, as is one
    // that the Java opening event has already carried. Other names are written as often as they
    // occur.
    if (mark != nullptr) {
      if (*mark) continue;
      *mark = true;
    }
    if (texts_equal_nocase(name, "CLASSID")) has_classid = true;
    TRY(fire_event(
        self, form == Form::Java ? named("graph_java2_attribute") : numbered(EV_GRAPH_ATTRIBUTE),
        {one_call(), text_arg(ARG_NAME, name), text_arg(ARG_VALUE, value)}));
  }
  if (form == Form::ActiveX) {
    const std::string_view class_id = last_text(count, args, ARG_CLASS_ID);
    // The caller's class id is only a fallback: a CLASSID among the attributes has already been
    // written by the loop above, and a second one would repeat it.
    if (!has_classid && !class_id.empty()) {
      TRY(fire_event(self, numbered(EV_GRAPH_ATTRIBUTE),
                     {one_call(), text_arg(ARG_NAME, "CLASSID"), text_arg(ARG_VALUE, class_id)}));
    }
    if (!has_codebase) {
      // The code base is looked for in the options object first and asked of the host only when
      // that is empty. If both are empty, no CODEBASE attribute is written.
      std::string base(o.code_base);
      if (base.empty()) TRY(markup_code_base(self, &base));
      if (!base.empty()) {
        TRY(fire_event(self, numbered(EV_GRAPH_ATTRIBUTE),
                       {one_call(), text_arg(ARG_NAME, "CODEBASE"), text_arg(ARG_VALUE, base)}));
      }
    }
    TRY(fire_event(self, numbered(EV_GRAPH_FXD_ATTRIBUTES),
                   {text_arg(EVK_COLWIDTH, t.width), text_arg(ARG_APPLET_HEIGHT, t.height),
                    text_arg(ARG_STYLE_ELEMENT, "Graph"), zero_border}));
  } else {
    TRY(fire_event(self, named("graph_java2_fxd_attributes"), {one_call()}));
  }
  for (int32_t i = 0; i < pair_count(o.parameters); ++i) {
    TRY(graph_parameter(self, text_of(o.parameters->pairs[i].name),
                        text_of(o.parameters->pairs[i].value)));
  }
  // The caller's own parameters: a 1031 record and the record after it,
  // in its top-level array only.
  for (int32_t i = 0; args != nullptr && i + 1 < count; ++i) {
    // The value is the record right after the name, whatever its key, and a name in the last place
    // has no value and is passed over. The scan moves on by one record, so a value under the same
    // key would be read as a name as well.
    if (args[i].key == ARG_APPLET_PARAMETER) {
      TRY(graph_parameter(self, record_text_of(args[i]), record_text_of(args[i + 1])));
    }
  }
  if (form == Form::Java) {
    TRY(fire_event(self, named("java2_parameters"), {one_call()}));
    // Empty texts write no parameter, so the markup never gets a CODE, JAVA_CODEBASE or ARCHIVE
    // without a value.
    if (!code.empty()) TRY(graph_parameter(self, "CODE", code));
    if (!t.java_code_base.empty()) TRY(graph_parameter(self, "JAVA_CODEBASE", t.java_code_base));
    if (!t.archive.empty()) TRY(graph_parameter(self, "ARCHIVE", t.archive));
  }
  if (!statgraph) TRY(fire_event(self, numbered(EV_GRAPH_FXD_PARAMETERS), {one_call()}));
  return ST_OK;
}

Status description_body(void* self, int32_t count, ArgRecord* args) {
  Options o;
  TRY(options_read(self, count, args, false, &o));
  const std::string_view device = trailing_blanks_cut(o.device);
  // -1 stands for no limit given and writes no MAXOBS; 0 is written as a value.
  const int32_t max_obs = last_int(count, args, ARG_MAX_OBS, -1);
  if (max_obs != -1) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", max_obs);
    TRY(graph_parameter(self, "MAXOBS", digits));
  }
  // The same key that carries the applet's code in 2910 carries the description text here.
  const std::string_view description = last_text(count, args, ARG_APPLET_CODE);
  if (last_int(count, args, ARG_DESCRIPTION_EVENT, 0) != 0) {
    TRY(fire_event(self, named("graph_description"),
                   {one_call(), text_arg(ARG_VALUE, description)}));
  } else {
    TRY(fire_event(self, numbered(EV_ACTIVEX_UNSUPPORTED),
                   {one_call(), text_arg(ARG_VALUE, description)}));
  }
  if (device == "ACTIVEX") {
    TRY(fire_event(self, numbered(EV_ACTIVEX_GRAPH), {}, Part::Finish));
  } else {
    TRY(fire_event(self, named("java2_graph"), {}, Part::Finish));
  }
  // The flag is read from this call's own records, not remembered from 2910, so the caller must
  // pass the same border flag to both calls or the border is left unbalanced. The same goes for
  // the options object, which decides the alignment event below.
  if (last_int(count, args, ARG_BORDER_FLAG, 0) != 0) {
    TRY(fire_event(self, named("graph_border"), {}, Part::Finish));
  }
  TRY(fire_event(self, named(o.explicit_object && centred(self) ? "html3_center" : "align_output"),
                 {}, Part::Finish));
  return fire_event(self, numbered(EV_OUTPUT_OBJECT), {arg_int(ARG_POP_SCOPE, 0)}, Part::Finish);
}

Status scope_pop(void* self) {
  // Names 2910 even when 2911 calls it, because the scope was pushed under that number.
  ArgRecord pop = arg_int(ARG_CONTEXT_METHOD, MID_GRAPH_APPLET);
  return invoke_method(self, nullptr, MID_STYLE_POP, 1, &pop);
}

}  // namespace

// 2910: on success the style scope stays open for 2911; on failure it is
// closed before the failure is returned.
Status tagset_document_graph_applet(void* self, const BindingData*, int32_t, int32_t count,
                                    ArgRecord* args) {
  const Status s = applet_body(self, count, args);
  if (s < 0) scope_pop(self);
  return s;
}

// 2911: the scope is closed on every path; its own status is not returned.
Status tagset_document_graph_description(void* self, const BindingData*, int32_t, int32_t count,
                                         ArgRecord* args) {
  const Status s = description_body(self, count, args);
  // The pop comes after the body, since the body still consults the current style to choose which
  // alignment event to finish.
  scope_pop(self);
  return s;
}

}  // namespace qor::tagset
