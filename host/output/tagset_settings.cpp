// The settings hook (5112) a tagset destination's driver is bound to through
// its binding context: the host loads the driver's tagset from the job's
// store and answers the driver's seven records.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/abi/tagset_oda.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/output.h"
#include "host/services.h"
#include "host/store/store.h"

namespace qor::host {
namespace {

constexpr char kDefaultStyle[] = "Styles.Default";

// Copies a text into the caller's record: into its own buffer when it has
// one (record 6 brings 256 bytes), else the record points at `text`, which
// must outlive the call.
void answer_text(ArgRecord* r, std::string_view text, bool into_buffer) {
  if (into_buffer && r->address != nullptr) {
    const size_t n = std::min<size_t>(text.size(), r->length);
    std::memcpy(r->address, text.data(), n);
    r->length = static_cast<uint32_t>(n);
    return;
  }
  *r = arg_text(r->key, text.data(), static_cast<uint32_t>(text.size()));
}

// (3103 name, 105, 298, 3064, 2269, 2647, 4753)
Status tagset_settings(void* driver, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 7) return ST_ARG_REJECTED;
  std::string_view name;
  record_text(&args[0], &name);
  void* tagset = nullptr;
  ArgRecord held = arg_object(ARG_TAGSET, nullptr);
  object_get_attributes(driver, 1, &held);
  tagset = held.type == AT_OBJECT ? held.as_ptr() : nullptr;
  if (tagset == nullptr && !name.empty()) {
    const Status s = store_load_object(name, &tagset);
    if (status_failed(s)) return s;
    ArgRecord set = arg_object(ARG_TAGSET, tagset);
    const Status t = object_set_attributes(driver, 1, &set);
    if (status_failed(t)) {
      destroy_object(tagset);
      return t;
    }
  }
  // The documents are initialised once a body document exists.
  const GendocOdaPart* p = driver_part(driver);
  args[2] = arg_int(args[2].key, p != nullptr && p->document != nullptr ? 1 : 0);
  answer_text(&args[4], kDefaultStyle, false);
  std::string_view type;
  if (tagset != nullptr) {
    ArgRecord ask[2] = {arg_text(ARG_OUTPUT_TYPE, nullptr, 0), arg_object(ARG_RESOLVER, nullptr)};
    if (invoke_method(tagset, nullptr, MID_TAGSET_GET, 2, ask) >= 0) record_text(&ask[0], &type);
  }
  answer_text(&args[5], type, true);
  // A package is named by the destination's 4748 text (kept by the driver
  // as attribute 4753); the driver's copy outlives the call.
  ArgRecord package = arg_text(ARG_PACKAGE_NAME, nullptr, 0);
  object_get_attributes(driver, 1, &package);
  std::string_view package_name;
  if (package.type != AT_TEXT || !record_text(&package, &package_name)) package_name = {};
  args[6] = arg_text(args[6].key, package_name.data(), static_cast<uint32_t>(package_name.size()));
  return ST_OK;
}

constexpr MethodClosure kSettingsClosure{&tagset_settings, 0, 0};

}  // namespace
}  // namespace qor::host

namespace qor::hostimpl {

MethodClosure* host_bind_context_closure(void*, int32_t number) {
  if (number != MID_TAGSET_SETTINGS) return nullptr;
  return const_cast<MethodClosure*>(&host::kSettingsClosure);
}

}  // namespace qor::hostimpl

namespace qor::hostimpl {

// The job keeps no style templates yet: "Styles.Default" is an empty style
// template of its own.
Status host_style_element_find(void*, const char* name, int32_t length, void** out_style) {
  if (out_style == nullptr) return ST_ARG_REJECTED;
  *out_style = nullptr;
  if (name == nullptr || length <= 0) return ST_NOT_FOUND;
  const std::string_view wanted(name, static_cast<size_t>(length));
  if (wanted != "Styles.Default") return ST_NOT_FOUND;
  return host::object_new("TEMPLATE", "STYLE", out_style);
}

}  // namespace qor::hostimpl

namespace qor::hostimpl {

// A style given with options (key 2296 and the records of its group): the
// group's first record names the style, found as named or behind
// "Styles."; the style carries the name it was found under as 138.
Status host_option_value_object(void* context, ArgRecord* records, int32_t count,
                                void** out_object) {
  if (out_object == nullptr || records == nullptr || count < 1) return ST_ARG_REJECTED;
  *out_object = nullptr;
  std::string_view name;
  if (!host::record_text(&records[0], &name) || name.empty()) return ST_OK;
  std::string found(name);
  void* style = nullptr;
  for (int pass = 0; pass < 2 && style == nullptr; ++pass) {
    if (pass == 1) found = "Styles." + std::string(name);
    host_style_element_find(context, found.data(), static_cast<int32_t>(found.size()), &style);
  }
  if (style == nullptr) {
    host::host_message(990, 611, {std::string(name)});
    return ST_OK;
  }
  HostString* value = host_string_new(nullptr, found.data(), static_cast<uint32_t>(found.size()));
  ArgRecord set = arg_string(ARG_NAME, value);
  const Status s = object_set_attributes(style, 1, &set);
  if (status_failed(s)) {
    destroy_object(style);
    return s;
  }
  *out_object = style;
  return ST_OK;
}

}  // namespace qor::hostimpl
