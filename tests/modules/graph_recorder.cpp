#include "tests/modules/graph_recorder.h"

#include <iterator>

#include "common/abi/document.h"
#include "common/abi/media.h"

namespace qor::testing {

std::vector<std::string> g_events;
// Counts both conversions, since prepare_event finishes through render_event.
int32_t g_renders = 0;

namespace {

// Writes the method number and then key=value for each record: method 10 with text "ab" under key
// 5 and the integer 3 under key 6 gives 10 5="ab" 6=3.
std::string arg_line(int32_t number, int32_t count, const ArgRecord* args) {
  std::string line = std::to_string(number);
  for (int32_t i = 0; i < count; ++i) {
    const ArgRecord& r = args[i];
    line += " " + std::to_string(r.key) + "=";
    if (r.type == AT_TEXT) {
      // A null pointer is written as empty text, which needs its length to be 0.
      line += "\"" + std::string(r.text() != nullptr ? r.text() : "", r.text_length()) + "\"";
    } else if (r.type == AT_INT) {
      line += std::to_string(r.as_int());
    } else if (r.type == AT_YESNO) {
      line += r.as_yes() ? "yes" : "no";
    } else {
      // Other types, such as objects, show their type number alone, so pointer values that change
      // between runs stay out of the expected lines.
      line += "t" + std::to_string(r.type);
    }
  }
  return line;
}

}  // namespace

// The pairs of an attribute list, "name=value" in put order.
std::string pairs_of(void* list) {
  std::string out;
  ArgRecord it = arg_object(ARG_MAIN, nullptr);
  // A null list and one that gives no iterator both read as having no pairs.
  if (list == nullptr || invoke_method(list, nullptr, MID_ITERATOR, 1, &it) < 0) return out;
  for (;;) {
    ArgRecord at[2] = {arg_empty(ATTR_ENTRY_NAME, AT_TEXT), arg_empty(ATTR_ENTRY_VALUE, AT_TEXT)};
    object_get_attributes(it.as_ptr(), 2, at);
    // The end shows as an entry name that is not held, so the attributes are read before the test
    // and the iterator moves on after it. An empty list stops at once.
    if (arg_not_held(at[0]) != 0) break;
    // Each pair begins with a blank, so the result can be added straight to an event's name.
    out += " " + text_of(at[0]) + "=" + text_of(at[1]);
    invoke_method(it.as_ptr(), nullptr, MID_ITERATOR_NEXT, 0, nullptr);
  }
  // The iterator was made for this call and is destroyed here; the list stays with its owner.
  host::object_destroy(it.as_ptr());
  return out;
}

namespace {

// An event as "name", "/name" for a finish, "name/" for an element
// complete in one, with "#id" and the pairs it carries.
Status record_event(void*, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  // Several methods share this handler. Those other than MID_EVENT are logged as raw records. An
  // event needs at least one record, as the first is its name or number.
  if (number != MID_EVENT) {
    g_events.push_back(arg_line(number, count, args));
    return ST_OK;
  }
  std::string name =
      args[0].type == AT_INT ? "#" + std::to_string(args[0].as_int()) : text_of(args[0]);
  // Slashes go on the name and the rest goes in the tail, so the record order does not affect
  // where a slash lands. Variable with ARG_ONE_CALL, id Sales9 and name Sales becomes "Variable/
  // #Sales9 Sales". Records with other keys leave no mark.
  std::string tail;
  for (int32_t i = 1; i < count; ++i) {
    const ArgRecord& r = args[i];
    if (r.key == ARG_FINISH) name = "/" + name;
    if (r.key == ARG_ONE_CALL) name += "/";
    if (r.key == ARG_REF_ID) tail += " #" + text_of(r);
    if (r.key == ARG_NAME || r.key == ARG_VALUE) tail += " " + text_of(r);
    if (r.key == ARG_FLAG_MISSING) tail += " missing=" + text_of(r);
    if (r.key == GV_KIND && r.type == AT_TEXT) tail += " (" + text_of(r) + ")";
    if (r.key == ARG_STYLE_ELEMENT && r.type == AT_TEXT) tail += " @" + text_of(r);
    if (r.key == ARG_ATTRIBUTE_LIST || r.key == ARG_ATTRIBUTE_OBJECT) tail += pairs_of(r.as_ptr());
  }
  g_events.push_back(name + tail);
  return ST_OK;
}

// 915: the text as it stands, read back as the document's 915.
Status render_event(void* doc, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  ++g_renders;
  auto* d = reinterpret_cast<FakeDocument*>(static_cast<uint8_t*>(doc) + kInstanceDataOffset);
  // Text longer than the fake's buffer is cut to fit, and a null text or an empty call gives
  // length 0.
  const size_t n = count > 0 && args[0].text() != nullptr
                       ? std::min<size_t>(args[0].text_length(), sizeof d->rendered)
                       : 0;
  // The move allows for the input being the document's own rendered text, where source and target
  // overlap.
  if (n > 0) std::memmove(d->rendered, args[0].text(), n);
  d->rendered_length = n;
  d->rendered_text = d->rendered;
  return ST_OK;
}

// 918 with a line-break mark: the text with its line ends replaced by the
// mark, read back as the document's 915.
Status prepare_event(void* doc, const BindingData* data, int32_t number, int32_t count,
                     ArgRecord* args) {
  const ArgRecord* mark = arg_find(count, args, ARG_LINE_BREAK_MARK);
  std::string joined;
  const std::string text = count > 0 ? text_of(args[0]) : "";
  // Only "\n" is replaced, so "a\nb" with the mark "|" gives "a|b" and a "\r" would stay. Without
  // a mark the text passes unchanged.
  for (char c : text) joined += c == '\n' && mark != nullptr ? text_of(*mark) : std::string(1, c);
  // The record points into a local string, which is enough because render_event copies the text
  // before it returns.
  ArgRecord r = arg_text(ARG_MAIN, joined.data(), static_cast<uint32_t>(joined.size()));
  return render_event(doc, data, number, 1, &r);
}

// 4963: the output's pixel size.
Status pixel_size(void* output, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  const auto* o =
      reinterpret_cast<const FakeOutput*>(static_cast<uint8_t*>(output) + kInstanceDataOffset);
  // With fewer than two records nothing is answered. Otherwise the keys are kept and each side
  // falls back by itself: 300 by 0 gives 300 by 480.
  if (count >= 2) {
    args[0] = arg_double(args[0].key, o->pixel_width > 0 ? o->pixel_width : 640);
    args[1] = arg_double(args[1].key, o->pixel_height > 0 ? o->pixel_height : 480);
  }
  return ST_OK;
}

// 1992: the file name (527) as the reference.
Status file_reference(void*, const BindingData*, int32_t number, int32_t count, ArgRecord* args) {
  // The answer is static because the returned record points into it. It lasts until the next call,
  // which overwrites it.
  static std::string answer;
  g_events.push_back(arg_line(number, count, args));
  // The name is looked up before args[0] is replaced, since the two may be the same record.
  const ArgRecord* name = arg_find(count, args, ARG_IMAGE_FILE_NAME);
  answer = name != nullptr ? text_of(*name) : std::string();
  args[0] = arg_text(args[0].key, answer.data(), static_cast<uint32_t>(answer.size()));
  return ST_OK;
}

}  // namespace

// May be called from any number of tests: the classes are registered on the first call and later
// ones return at once. The tables are static and so outlive the call.
void define_fakes() {
  static bool defined = false;
  if (defined) return;
  defined = true;
  // Text attributes are registered at the offset of their length field, the others at the field
  // itself. A new text field in a fake has to follow the same pattern.
  static const AttrRow kOutputRows[] = {
      host::host_attr_row(OA_DOCUMENT, offsetof(FakeOutput, document), ATTR_PLAIN, AT_OBJECT),
      host::host_attr_row(OA_STYLE, offsetof(FakeOutput, style), ATTR_PLAIN, AT_OBJECT),
      host::host_attr_row(OA_GRAPH_TAGSET, offsetof(FakeOutput, tagset_length), ATTR_PLAIN,
                          AT_TEXT),
      host::host_attr_row(OA_DEVICE, offsetof(FakeOutput, device_length), ATTR_PLAIN, AT_TEXT),
      host::host_attr_row(OA_ANCHOR_TEXT, offsetof(FakeOutput, anchor_length), ATTR_PLAIN, AT_TEXT),
      host::host_attr_row(ARG_GRAPH_SCALE_BASE, offsetof(FakeOutput, scale_base), ATTR_PLAIN,
                          AT_DOUBLE),
      host::host_attr_row(OA_SCALE_RESOLUTION, offsetof(FakeOutput, scale_resolution), ATTR_PLAIN,
                          AT_DOUBLE),
      host::host_attr_row(ARG_OUTPUT_PATH, offsetof(FakeOutput, location_length), ATTR_PLAIN,
                          AT_TEXT),
      host::host_attr_row(ARG_OUTPUT_KIND, offsetof(FakeOutput, location_kind), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ARG_OUTPUT_PATH_2, offsetof(FakeOutput, folder_length), ATTR_PLAIN,
                          AT_TEXT),
      host::host_attr_row(ARG_OUTPUT_KIND_2, offsetof(FakeOutput, folder_kind), ATTR_PLAIN, AT_INT),
      host::host_attr_row(OA_BY_GROUP, offsetof(FakeOutput, by_group), ATTR_PLAIN, AT_OBJECT)};
  // A release is logged by the general recorder, so a test can match it with the file reference
  // that was given out.
  static const host::HostMethod kOutputMethods[] = {{MID_IMAGE_PIXEL_SIZE, &pixel_size},
                                                    {MID_FILE_REFERENCE, &file_reference},
                                                    {MID_FILE_REFERENCE_RELEASE, &record_event}};
  host::host_class_define({"VIEWTEST", "GRAPHOUT", "RPX.RPX", sizeof(FakeOutput), kOutputMethods,
                           static_cast<uint32_t>(std::size(kOutputMethods)), kOutputRows,
                           static_cast<uint32_t>(std::size(kOutputRows))});
  static const AttrRow kByGroupRows[] = {host::host_attr_row(
      ARG_BYLINE_TEXT, offsetof(FakeByGroup, byline_length), ATTR_PLAIN, AT_TEXT)};
  host::host_class_define(
      {"VIEWTEST", "BYGROUP", "RPX.RPX", sizeof(FakeByGroup), nullptr, 0, kByGroupRows, 1});
  // Flushes, style changes and graph descriptions are logged alongside events, so their relative
  // order can be checked. The two text conversions do work of their own and add no line.
  static const host::HostMethod kDocMethods[] = {
      {MID_EVENT, &record_event},        {MID_DOC_FLUSH, &record_event},
      {MID_STYLE_PUSH, &record_event},   {MID_STYLE_POP, &record_event},
      {MID_RENDER_TEXT, &render_event},  {MID_GRAPH_DESCRIPTION, &record_event},
      {MID_GRAPH_APPLET, &record_event}, {MID_PREPARE_TEXT, &prepare_event}};
  static const AttrRow kDocRows[] = {
      host::host_attr_row(DOC_SEPARATE, offsetof(FakeDocument, separate), ATTR_PLAIN, AT_INT),
      host::host_attr_row(DOC_KIND, offsetof(FakeDocument, kind), ATTR_PLAIN, AT_INT),
      host::host_attr_row(DOC_DESTINATION, offsetof(FakeDocument, destination_length), ATTR_PLAIN,
                          AT_TEXT),
      host::host_attr_row(ATTR_RENDERED_TEXT, offsetof(FakeDocument, rendered_length), ATTR_PLAIN,
                          AT_TEXT),
      host::host_attr_row(DOC_TAGSET_NAME, offsetof(FakeDocument, tagset_length), ATTR_PLAIN,
                          AT_TEXT),
      host::host_attr_row(DOC_ENCODING, offsetof(FakeDocument, encoding_length), ATTR_PLAIN,
                          AT_TEXT),
      host::host_attr_row(DOC_IMAGE_HANDOVER, offsetof(FakeDocument, handover), ATTR_PLAIN, AT_INT),
      host::host_attr_row(DOC_IMAGE_REGISTRY, offsetof(FakeDocument, owner), ATTR_PLAIN,
                          AT_OBJECT)};
  host::host_class_define({"VIEWTEST", "GRAPHDOC", "RPX.RPX", sizeof(FakeDocument), kDocMethods,
                           static_cast<uint32_t>(std::size(kDocMethods)), kDocRows,
                           static_cast<uint32_t>(std::size(kDocRows))});
}

}  // namespace qor::testing
