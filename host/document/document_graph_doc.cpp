// Graph documents: what a graph view asks of ("markup", "document") of kind
// "graph" or "accessible" (the graph's description in words, which its
// tagset writes at "Generate") and of the tagset documents it writes
// beside. A graph document is
// a tagset document running the tagset its creator names (897) on a file of
// its own (526) or on another document's body stream (907). Its texts are
// converted through the tagset's character map (915; 918 with a line-break
// mark also joins their lines at the mark); 355 flushes it and 494 without
// arguments closes its files.
#include <cstring>
#include <string>

#include "common/abi/document.h"
#include "common/abi/graph_view.h"
#include "common/abi/output.h"
#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/document/document_scopes.h"
#include "host/events/interpreter.h"
#include "host/internal.h"

namespace qor::host {
namespace {

std::string_view text_at(int32_t count, ArgRecord* args, int16_t key) {
  std::string_view text;
  record_text(arg_find(count, args, key), &text);
  return text;
}

// The length of the well-formed UTF-8 character at `i` that a markup
// document may hold (not a surrogate, U+FFFE or U+FFFF), or 0.
size_t utf8_character(std::string_view text, size_t i) {
  const auto b = static_cast<uint8_t>(text[i]);
  size_t n = 0;
  uint32_t c = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    c = b & 0x07;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto t = static_cast<uint8_t>(text[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    c = c << 6 | (t & 0x3F);
  }
  const bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
    return 0;
  }
  return n;
}

// The text as the tagset's character map writes it, into the document's
// rendered text, control bytes as blanks and a byte that begins no UTF-8
// character as U+FFFD; with a mark, its lines are joined by the mark.
void render_into(void* object, std::string_view text, std::string_view mark) {
  std::string& out = document_scopes(object)->rendered;
  out.clear();
  EventCharMap map;
  const bool mapped = document_character_map(object, &map);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (!mark.empty() && (b == '\n' || b == '\r')) {
      if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += mark;
    } else if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
      // A control byte cannot stand in a markup document.
      out += ' ';
    } else if (mapped && map.mapped[b]) {
      out += map.replacement[b];
    } else if (b >= 0x80) {
      const size_t n = utf8_character(text, i);
      if (n == 0) {
        out += "\xEF\xBF\xBD";
      } else {
        out.append(text.substr(i, n));
        i += n - 1;
      }
    } else {
      out += text[i];
    }
  }
}

// 915 {0: text}: the text converted, read back as the document's 915.
Status document_render_text(void* object, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  std::string_view text;
  if (count < 1 || args == nullptr || !record_text(&args[0], &text)) {
    host_message(990, 4, {std::to_string(MID_RENDER_TEXT)});
    return ST_ARG_REJECTED;
  }
  render_into(object, text, {});
  return ST_OK;
}

// 918 {0: text}: the prepared text; given a line-break mark (3253), the
// text is also converted with its lines joined at the mark into 915.
Status document_prepare_and_join(void* object, const BindingData* data, int32_t number,
                                 int32_t count, ArgRecord* args) {
  const Status s = document_prepare_text(object, data, number, count, args);
  std::string_view mark;
  if (s < 0 || !record_text(arg_find(count, args, ARG_LINE_BREAK_MARK), &mark)) return s;
  std::string_view text;
  record_text(&args[0], &text);
  render_into(object, text, mark);
  return s;
}

// 494: with a stream number later writes go to that stream; without
// arguments the document's files are closed.
Status document_close_or_change(void* object, const BindingData* data, int32_t number,
                                int32_t count, ArgRecord* args) {
  if (count == 0) {
    const Status s = document_streams_flush(object);
    document_streams_release(document_part(object));
    return s;
  }
  return document_stream_change(object, data, number, count, args);
}

// 915 (the last rendered text), 907 (the body stream a graph document may
// write into: the document itself) and 2914 (the kind of output: 28 for
// HTML, 43 for XML, else 0).
Status document_graph_attribute(void* object, const BindingData*, int32_t op, int32_t,
                                ArgRecord* record) {
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  switch (record->key) {
    case ATTR_RENDERED_TEXT: {
      const std::string& t = document_scopes(object)->rendered;
      *record = arg_text(record->key, t.data(), static_cast<uint32_t>(t.size()));
      return ST_OK;
    }
    case DOC_BODY_STREAM:
      *record = arg_object(record->key, object);
      return ST_OK;
    case DOC_KIND: {
      int32_t kind = 0;
      if (document_tagset_part(object) != nullptr) {
        const std::string type = document_output_extension(object);
        kind = type == "html" || type == "htm" ? kOutputKindClient
               : type == "xml"                 ? kOutputKindMarkup
                                               : 0;
      }
      *record = arg_int(record->key, kind);
      return ST_OK;
    }
    default:
      return ST_ARG_REJECTED;
  }
}
constexpr MethodClosure kGraphAccessor{&document_graph_attribute, 0, 0};

}  // namespace

bool graph_document_wanted(int32_t count, ArgRecord* args) {
  std::string_view family, name, kind;
  return record_text(arg_find(count, args, ARG_FAMILY), &family) &&
         record_text(arg_find(count, args, ARG_CLASS), &name) &&
         record_text(arg_find(count, args, GV_KIND), &kind) && upper(family) == "MARKUP" &&
         upper(name) == "DOCUMENT" && (upper(kind) == "GRAPH" || upper(kind) == "ACCESSIBLE");
}

Status graph_document_new(int32_t count, ArgRecord* args) {
  ArgRecord* out = arg_find(count, args, ARG_OUT_OBJECT);
  const std::string_view tagset = text_at(count, args, OA_GRAPH_TAGSET);
  std::string_view file = text_at(count, args, GV_GRAPH_FILE);
  // A file reference's name (8 characters, blank padded) names the file
  // it is assigned to.
  std::string referenced;
  if (std::string_view name = file.substr(0, file.find_last_not_of(' ') + 1);
      !name.empty() && name.size() <= 8 && fileref_get(name, &referenced)) {
    file = referenced;
  }
  const ArgRecord* stream = arg_find(count, args, DOC_BODY_STREAM);
  void* target = stream != nullptr && stream->type == AT_OBJECT ? stream->as_ptr() : nullptr;
  if (out == nullptr || (file.empty() && document_part(target) == nullptr)) {
    host_message(990, 4, {std::to_string(MID_NEW_OBJECT)});
    return ST_ARG_REJECTED;
  }
  ArgRecord extra[3] = {
      arg_text(ARG_TAGSET_NAME, tagset.data(), static_cast<uint32_t>(tagset.size())),
      arg_int(ARG_FILE_KIND, STREAM_BODY),
      arg_text(ARG_BODY_FILE, file.data(), static_cast<uint32_t>(file.size()))};
  void* document = nullptr;
  const Status s = object_new("tagset", "document", &document, file.empty() ? 2 : 3, extra);
  if (s < 0) return s;
  if (file.empty()) {
    document_forward_set(document, target);
    // Its tagset learns that it writes inside another document (no XML
    // declaration of its own); a tagset without the event ignores it.
    ArgRecord inside[2] = {arg_text(ARG_MAIN, "graph_in_document"), arg_int(ARG_ONE_CALL, 1)};
    const Status t = invoke_method(document, nullptr, MID_EVENT, 2, inside);
    if (t < 0) {
      object_destroy(document);
      return t;
    }
  }
  *out = arg_object(out->key, document);
  return s;
}

void document_graph_class_start(HostClass* cls) {
  host_bind(cls, MID_RENDER_TEXT, &document_render_text);
  host_bind(cls, MID_PREPARE_TEXT, &document_prepare_and_join);
  host_bind(cls, MID_DOC_FLUSH, &document_flush);
  host_bind(cls, MID_DOC_CLOSE, &document_close_or_change);
  cls->attributes.push_back(host_attr_row(ATTR_RENDERED_TEXT, -1, ATTR_PLAIN, AT_TEXT));
  cls->accessors[ATTR_RENDERED_TEXT] = &kGraphAccessor;
  cls->attributes.push_back(host_attr_row(DOC_BODY_STREAM, -1, ATTR_PLAIN, AT_OBJECT));
  cls->accessors[DOC_BODY_STREAM] = &kGraphAccessor;
  cls->accessors[DOC_KIND] = &kGraphAccessor;
}

}  // namespace qor::host
