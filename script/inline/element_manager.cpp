// SCRIPT.ELEMENTMGR: cuts each text put into it into script elements by the
// inline formatting syntax (the common reader, with this file's sink making
// the elements), collects them as text and renders them as events.
#include "script/inline/element_manager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "common/abi/easel.h"
#include "common/abi/event_record.h"
#include "common/abi/graph_procs.h"
#include "common/abi/inline_element.h"
#include "common/abi/measured.h"
#include "common/abi/media.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/script_table.h"
#include "common/abi/style_template.h"
#include "common/abi/tagset_oda.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/image_records.h"
#include "common/inline_reader.h"
#include "common/invoke.h"
#include "common/object_list.h"
#include "common/support.h"
#include "script/inline/element.h"
#include "script/inline/line_layout.h"
#include "script/script_classes.h"
#include "script/table/table_support.h"

namespace qor::script {

namespace {

namespace in = inline_syntax;

// What a manager keeps between calls. It owns the list and the buffer, which its destroy gives
// back; the document, easel, pass object, pool and style are pointers it was handed. The integer
// settings are copied into creation records as elements are made, so changing one affects later
// pieces and not those already in the list.
struct ElementManagerPart {
  void* list;     // owned: a host list of the elements
  void* current;  // the list puts go to: the top list or a style span's children
  ArgRecord* style_record;
  void* easel;
  void* document;
  void* pass_object;
  void* pool;
  TextBuffer buffer;
  int32_t nbsp;
  int32_t raw_mode;
  int32_t no_measure;
  int32_t legacy;
  int32_t percent;
  int32_t asis;
  LayoutCache layout;
};

ElementManagerPart* part(void* object, const BindingData* data) {
  return instance_part<ElementManagerPart>(object, data);
}

// Makes an element through the class manager, so the caller's records follow three lead records
// that name the class and take the answer. The array holds 14 records, which limits the caller to
// eleven.
Status new_element(ArgRecord* records, int32_t count, void** out) {
  ArgRecord recs[14];
  recs[0] = arg_text(ARG_FAMILY, "script");
  recs[1] = arg_text(ARG_CLASS, "element");
  recs[2] = arg_object(ARG_OUT_OBJECT, nullptr);
  for (int32_t i = 0; i < count && i < 11; ++i) recs[3 + i] = records[i];
  const Status s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 3 + count, recs);
  *out = s >= 0 ? recs[2].as_ptr() : nullptr;
  // A creation that reports success but answers no object is treated as out of memory, so after a
  // good status `*out` is not null.
  if (s >= 0 && *out == nullptr) return ST_NO_MEMORY;
  // A span's children list: the creation answers it under ARG_EL_CHILDREN;
  // the class manager may hand the creation copies of the records, so it is
  // read back from the element.
  for (int32_t i = 0; i < count && i < 11 && s >= 0; ++i) {
    if (records[i].key != ARG_EL_CHILDREN) continue;
    ArgRecord children = arg_object(ATTR_EL_CHILDREN, nullptr);
    const Status got = object_get_attributes(*out, 1, &children);
    if (got < 0) return got;
    records[i] = arg_object(ARG_EL_CHILDREN, children.as_ptr());
  }
  return s;
}

ArgRecord text_arg(int16_t key, std::string_view t) {
  return arg_text(key, t.data(), static_cast<uint32_t>(t.size()));
}

// The sink that turns what the reader finds into elements of the manager.
class ElementSink : public in::Sink {
 public:
  // Elements go to `target_`, which starts at the list given here and moves into a span's children
  // while that span is open. Style and raw mode are changed in the manager itself, so the sink has
  // to put them back when a span closes.
  ElementSink(ElementManagerPart* m, void* target) : m_(m), target_(target) {}

  // The settings are read from the manager at the moment of the call, which is how an open span's
  // style and raw mode reach the text inside it.
  Status text(std::string_view run) override {
    ArgRecord r[7] = {arg_handle(ARG_MEMORY_CONTEXT, m_->pool),
                      arg_object(ARG_EL_EASEL, m_->easel),
                      arg_pointer(ARG_STYLE_RECORD, m_->style_record),
                      arg_int(ARG_EL_NO_MEASURE, m_->no_measure),
                      arg_int(ARG_EL_RAW_MODE, m_->raw_mode),
                      arg_int(ARG_EL_ASIS, m_->asis),
                      text_arg(ARG_EL_TEXT, run)};
    return add(r, 7);
  }
  Status blanks(int32_t count, bool single_w) override {
    // The manager's non-breaking setting turns ordinary blanks into non-breaking ones, except for
    // those the reader marks with `single_w`.
    const bool nbsp = m_->nbsp != 0 && !single_w;
    ArgRecord r[5] = {
        arg_object(ARG_EL_EASEL, m_->easel), arg_pointer(ARG_STYLE_RECORD, m_->style_record),
        arg_handle(ARG_MEMORY_CONTEXT, m_->pool), arg_int(ARG_EL_NO_MEASURE, m_->no_measure),
        arg_int(nbsp ? ARG_EL_NBSP : ARG_EL_BLANKS, count)};
    return add(r, 5);
  }
  // No measuring switch is passed, so a break gets its height whenever there is an easel, even
  // where the measuring of text is off.
  Status line_break() override {
    ArgRecord r[4] = {arg_handle(ARG_MEMORY_CONTEXT, m_->pool),
                      arg_pointer(ARG_STYLE_RECORD, m_->style_record),
                      arg_object(ARG_EL_EASEL, m_->easel), arg_int(ARG_EL_LINE_BREAK, 1)};
    return add(r, 4);
  }
  // The line end between two pieces of a text the host split.
  Status new_line() {
    ArgRecord r[4] = {arg_handle(ARG_MEMORY_CONTEXT, m_->pool),
                      arg_pointer(ARG_STYLE_RECORD, m_->style_record),
                      arg_object(ARG_EL_EASEL, m_->easel), arg_int(ARG_EL_NEWLINE, 1)};
    return add(r, 4);
  }
  // The function goes in as one text, name and arguments together; the element splits it at the
  // first blank when it is written out.
  Status function(std::string_view t, std::string_view) override {
    ArgRecord r[5] = {arg_handle(ARG_MEMORY_CONTEXT, m_->pool), arg_object(ARG_EL_EASEL, m_->easel),
                      arg_pointer(ARG_STYLE_RECORD, m_->style_record),
                      arg_int(ARG_EL_NO_MEASURE, m_->no_measure), text_arg(ARG_EL_FUNCTION, t)};
    return add(r, 5);
  }
  Status nbsp(int32_t count) override {
    ArgRecord r[5] = {arg_handle(ARG_MEMORY_CONTEXT, m_->pool), arg_object(ARG_EL_EASEL, m_->easel),
                      arg_pointer(ARG_STYLE_RECORD, m_->style_record),
                      arg_int(ARG_EL_NO_MEASURE, m_->no_measure), arg_int(ARG_EL_NBSP, count)};
    return add(r, 5);
  }
  // Builds up to three levels: a destination span if one is named, a raw span inside it, and the
  // text inside that. The text is marked as-is and raw, so collecting it skips the document's
  // translation.
  Status raw_text(std::string_view dest, std::string_view raw) override {
    void* const outer = target_;
    Status s = ST_OK;
    if (!dest.empty()) s = open_span({text_arg(ARG_EL_DEST_SPAN, dest)});
    if (s >= 0) s = open_span({arg_int(ARG_EL_RAW_SPAN, 1)});
    if (s >= 0) {
      ArgRecord r[7] = {arg_handle(ARG_MEMORY_CONTEXT, m_->pool),
                        arg_object(ARG_EL_EASEL, m_->easel),
                        arg_pointer(ARG_STYLE_RECORD, m_->style_record),
                        arg_int(ARG_EL_ASIS, 1),
                        arg_int(ARG_EL_RAW_MODE, 2),
                        arg_int(ARG_EL_NO_MEASURE, m_->no_measure),
                        text_arg(ARG_EL_TEXT, raw)};
      s = add(r, 7);
    }
    // The target moves back out even after a failure, so later pieces do not end up inside a
    // half-built span.
    target_ = outer;
    return s;
  }
  Status message(int32_t number) override {
    char text[201];
    int32_t length = 0;
    const Status s = host_message_text_get(205, number, text, 199, &length);
    if (s < 0) return s;
    // Holding the length to 198 leaves room for the two characters added below: at most 198 + 2 =
    // 200 bytes in an array of 201. A negative length is taken as empty.
    if (length > 198) length = 198;
    if (length < 0) length = 0;
    std::memcpy(text + length, ": ", 2);
    return this->text(std::string_view(text, static_cast<size_t>(length) + 2));
  }

  Status span_open(const in::Span& span) override {
    // The frames are a fixed array, so nesting beyond it is refused before anything has been
    // changed.
    if (depth_ >= kFrames) return ST_NO_MEMORY;
    Frame& f = frames_[depth_];
    // The state around the span is saved before the switch alters it, because restore relies on
    // this copy both after a failed open and at the close.
    f = Frame{target_, m_->style_record, m_->raw_mode, nullptr, false};
    Status s = ST_OK;
    switch (span.kind) {
      case in::SpanKind::Dest:
        s = open_span({text_arg(ARG_EL_DEST_SPAN, span.name)});
        break;
      case in::SpanKind::Super:
      case in::SpanKind::Sub:
        s = open_span({arg_int(ARG_EL_SUPER_SUB, span.shift)});
        break;
      case in::SpanKind::Raw:
        s = open_span({arg_int(ARG_EL_RAW_SPAN, 1)});
        // Set after the span itself has been made, so these apply to the pieces inside it.
        m_->raw_mode = 2;
        m_->no_measure = 1;
        break;
      case in::SpanKind::Style:
      case in::SpanKind::StyleCode: {
        ArgRecord* style = nullptr;
        // A push that fails has changed neither the target nor the manager, so it returns without
        // a restore.
        if ((s = push_style(span, &style)) < 0) return s;
        // Noted before the span is made: if that fails, restore sees the flag and pops the style
        // again.
        f.pushed = true;
        s = open_span({arg_pointer(ARG_EL_STYLE_SPAN, style)});
        m_->style_record = style;
        break;
      }
    }
    if (s < 0) {
      restore(span, f);
      return s;
    }
    // The span must be remembered now, since the next piece added overwrites `last_made_`. The
    // depth goes up after success alone, so a failed open leaves no frame behind.
    f.span = target_ == f.target ? nullptr : last_made_;
    ++depth_;
    return s;
  }

  Status span_close(const in::Span& span, Status status) override {
    // Takes back the frame of the innermost open span, so closes have to come in the reverse order
    // of opens.
    Frame& f = frames_[--depth_];
    // The images a style function's style names, while its style is current.
    Status registered = ST_OK;
    // Registration must come before restore, which replaces the manager's style record with the
    // outer one and pops the span's style.
    if (status >= 0 && span.kind == in::SpanKind::Style && f.pushed) {
      registered = register_images(m_->style_record);
      if (registered < 0) status = registered;
    }
    Status s = restore(span, f);
    if (registered < 0) s = registered;
    // A span whose content failed is taken out and destroyed with it.
    if (status < 0 && f.span != nullptr && object_list_remove(f.target, f.span) >= 0) {
      destroy_object(f.span);
    }
    // Answers how the closing itself went. A failure of the span's content, passed in as `status`,
    // is not repeated here.
    return s;
  }

 private:
  struct Frame {
    void* target;
    ArgRecord* style;
    int32_t raw_mode;
    void* span;
    bool pushed;
  };
  static constexpr int32_t kFrames = in::kMaxDepth + 2;

  Status restore(const in::Span& span, const Frame& f) {
    target_ = f.target;
    m_->style_record = f.style;
    Status s = ST_OK;
    if (span.kind == in::SpanKind::Raw) {
      m_->raw_mode = f.raw_mode;
      m_->no_measure = 0;
    }
    if (f.pushed) {
      // Matches the push made in push_style and names the same asking method. Frames without a
      // push skip it, so pushes and pops stay balanced.
      ArgRecord pop = arg_int(ARG_ASKING_METHOD, MID_PUT);
      s = invoke_method(m_->document, nullptr, MID_STYLE_POP, 1, &pop);
    }
    return s;
  }

  // Registers once per document, with the host, the image files a style
  // names (its post-, pre- and background image paths), when the host asks
  // for image file records; an SVG or PNG image the tagset writes inline,
  // and a path without extension, is not registered.
  Status register_images(const ArgRecord* style) {
    static constexpr int32_t kImageSlots[] = {kStyleSlotPostImage, kStyleSlotPreImage,
                                              kStyleSlotBackgroundImage};
    // A slot that holds no text reads as an empty path, which the loops below pass over.
    const auto path_of = [&](int32_t slot) {
      const ArgRecord& r = style[slot];
      return r.type == AT_TEXT && r.address != nullptr ? std::string_view(r.text(), r.text_length())
                                                       : std::string_view();
    };
    if (style == nullptr) return ST_OK;
    bool named = false;
    // Looks at the style's own slots first, so a style without images costs no call to the
    // document.
    for (int32_t slot : kImageSlots) named = named || !path_of(slot).empty();
    if (!named || !image_records_wanted(m_->document)) return ST_OK;
    void* registry = nullptr;
    Status s = image_registry(&registry);
    if (s < 0) return s;
    bool svg_inline = false, png_inline = false;
    if ((s = mode_inline(ARG_SVG_MODE, &svg_inline)) < 0 ||
        (s = mode_inline(ARG_PNG_MODE, &png_inline)) < 0) {
      return s;
    }
    for (int32_t slot : kImageSlots) {
      const std::string_view path = path_of(slot);
      if (path.empty()) continue;
      HostString* key = host_string_new(nullptr, path.data(), static_cast<uint32_t>(path.size()));
      if (key == nullptr) return ST_NO_MEMORY;
      ArgRecord known{};
      // A path already in the registry is skipped, which is what keeps the registration to once
      // per document.
      find_pst_property(&known, registry, key, false);
      if (known.type != AT_NONE) continue;
      int32_t base = 0, dot = 0;
      int64_t number = 0;
      if ((s = host_filename_split(path.data(), static_cast<int32_t>(path.size()), &base, &number,
                                   &dot)) < 0) {
        return s;
      }
      std::string_view extension = path.substr(static_cast<size_t>(dot));
      // The split may leave the dot at the front of the extension; it is taken off so that ".png"
      // and "png" compare alike.
      if (!extension.empty() && extension[0] == '.') extension.remove_prefix(1);
      const auto is = [&](const char* kind) {
        // Case does not matter here, so "svg" matches "SVG".
        return blank_padded_compare_nocase(extension.data(), static_cast<int32_t>(extension.size()),
                                           kind, 3, 0) == 0;
      };
      if (extension.empty() || (svg_inline && is("SVG")) || (png_inline && is("PNG"))) continue;
      ArgRecord entry[2] = {arg_string(ARG_ATTRIBUTE_NAME, key), arg_int(ARG_VALUE, 1)};
      if ((s = invoke_method(registry, nullptr, MID_PUT, 2, entry)) < 0) return s;
      if ((s = image_file_record_post(host_pool_current(), path, extension, {},
                                      kImageFileRecordPathExtra)) < 0) {
        return s;
      }
    }
    return ST_OK;
  }

  // The document's registry of image files, made when it has none.
  Status image_registry(void** out) {
    ArgRecord r = arg_object(ARG_IMAGE_REGISTRY, nullptr);
    Status s = object_get_attributes(m_->document, 1, &r);
    if (s < 0) return s;
    *out = r.as_ptr();
    // A registry the document already has is used as it is; the steps below run for the first
    // image that needs one.
    if (*out != nullptr) return ST_OK;
    ArgRecord make[5] = {arg_text(ARG_FAMILY, "Collection"),
                         arg_text(ARG_CLASS, "AssociativeArray"),
                         arg_object(ARG_OUT_OBJECT, nullptr),
                         arg_handle(ARG_CONTEXT_HANDLE, m_->pool), arg_int(ARG_ZERO_162, 0)};
    if ((s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 5, make)) < 0) return s;
    *out = make[2].as_ptr();
    if (*out == nullptr) return ST_NO_MEMORY;
    r = arg_object(ARG_IMAGE_REGISTRY, *out);
    // When the document does not take the new registry, nothing else holds it, so it is destroyed
    // here.
    if ((s = object_set_attributes(m_->document, 1, &r)) < 0) destroy_object(*out);
    return s;
  }

  // Whether the tagset writes images of a kind inline (its setting "inline").
  Status mode_inline(int16_t key, bool* out) {
    ArgRecord r = arg_text(key, nullptr, 0);
    const Status s = invoke_method(m_->document, nullptr, MID_TAGSET_SETTING, 1, &r);
    if (s < 0) return s;
    // An answer that is not text reads as empty and so counts as not inline. The comparison is
    // exact, so "Inline" would not match either.
    const std::string_view mode = r.type == AT_TEXT && r.address != nullptr
                                      ? std::string_view(r.text(), r.text_length())
                                      : std::string_view();
    *out = mode == "inline";
    return ST_OK;
  }

  // The style template of a span's settings ("color=red]" up to "]", or a
  // style code's group to its end); null when they do not compile, so that
  // the span keeps the style around it. A template that cannot be made is
  // a failure.
  Status compile_settings(std::string_view settings, void** out) {
    *out = nullptr;
    // No settings means no template, and `*out` stays null, which push_style takes as a style
    // without overrides.
    if (settings.empty()) return ST_OK;
    ArgRecord make[6] = {
        arg_text(ARG_FAMILY, "template"),    arg_text(ARG_CLASS, "style"),
        arg_object(ARG_OUT_OBJECT, nullptr), arg_object(ARG_STRING_POOL, m_->pass_object),
        arg_int(ARG_STYLE_ID_148, -1),       arg_yesno(ARG_STYLE_NESTED, true)};
    Status s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 6, make);
    if (s < 0) return s;
    void* style = make[2].as_ptr();
    void* track = nullptr;
    if (host_tokens_create(nullptr, &track) < 0 || track == nullptr) {
      destroy_object(style);
      return ST_NO_MEMORY;
    }
    s = host_tokens_set_text(track, settings.data(), static_cast<int32_t>(settings.size()));
    if (s >= 0) {
      ArgRecord read[4] = {arg_handle(0, track), arg_text(0, "]"), arg_yesno(0, false),
                           arg_yesno(0, true)};
      s = invoke_method(style, nullptr, MID_STYLE_READ_BLOCK, 4, read);
    }
    // The tokens are released before the status is looked at, so a block that does not read gives
    // them back too.
    host_tokens_destroy(track);
    if (s < 0) {
      destroy_object(style);
      return ST_OK;
    }
    *out = style;
    return ST_OK;
  }

  Status push_style(const in::Span& span, ArgRecord** style) {
    void* overrides = nullptr;
    Status s = compile_settings(span.settings, &overrides);
    if (s < 0) return s;
    // Six is the largest number of records the lines below can add: five in each case, and the
    // push mode for a known name without overrides.
    ArgRecord r[6];
    int32_t n = 0;
    // A name the document's style has no element of is dropped.
    const bool named = span.kind == in::SpanKind::Style && !span.name.empty() &&
                       host_style_element_known(m_->document, span.name.data(),
                                                static_cast<int32_t>(span.name.size())) != 0;
    r[n++] = arg_int(ARG_ASKING_METHOD, MID_PUT);
    if (named && overrides == nullptr) r[n++] = arg_int(ARG_PUSH_MODE, 2);
    // A name that is unknown, or a style code, goes in as an empty element name with the anonymous
    // mark set, so the span still gets a style of its own to pop later.
    r[n++] = text_arg(ARG_SCOPE_ELEMENT, named ? span.name : std::string_view());
    r[n++] = arg_int(ARG_ANONYMOUS_STYLE, named ? 0 : 1);
    r[n++] = arg_object(ARG_STYLE_OVERRIDES, overrides);
    r[n++] = arg_pointer(ARG_STYLE_RESULT, nullptr);
    s = invoke_method(m_->document, nullptr, MID_STYLE_PUSH, n, r);
    // The template was needed for the push alone and is destroyed whether or not the push
    // succeeded.
    if (overrides != nullptr) destroy_object(overrides);
    if (s < 0) return s;
    *style = static_cast<ArgRecord*>(r[n - 1].as_ptr());
    return s;
  }

  // Makes an element with the kind record and appends it to the target.
  Status open_span(std::initializer_list<ArgRecord> kind) {
    // One kind record is used, the first of the list, so callers pass exactly one. The children
    // record has to be there, as new_element fills it in with the new span's list.
    ArgRecord r[3] = {arg_handle(ARG_MEMORY_CONTEXT, m_->pool), *kind.begin(),
                      arg_pointer(ARG_EL_CHILDREN, nullptr)};
    const Status s = add(r, 3);
    if (s < 0) return s;
    // From here on, pieces go into the new span, until the caller sets the target back.
    target_ = r[2].as_ptr();
    return target_ != nullptr ? s : ST_NO_MEMORY;
  }

  Status add(ArgRecord* r, int32_t n) {
    void* element = nullptr;
    Status s = new_element(r, n, &element);
    if (s < 0) return s;
    // A successful append hands the element over to the list. If the append fails, the element is
    // still this function's and is destroyed here.
    const Status pushed = object_list_append(target_, element);
    if (pushed < 0) {
      destroy_object(element);
      return pushed;
    }
    last_made_ = element;
    return s;
  }

  ElementManagerPart* m_;
  void* target_;
  void* last_made_ = nullptr;
  Frame frames_[kFrames];
  int32_t depth_ = 0;
};

in::Syntax syntax_of(const ElementManagerPart* m) {
  // Without a current context the syntax keeps its default characters; the percent and legacy
  // settings come from the manager in both cases.
  const InlineContextRecord* context = host_context_current();
  in::Syntax syntax;
  if (context != nullptr) {
    syntax.escape = context->escape;
    syntax.open = context->open;
    syntax.close = context->close;
  }
  syntax.percent_codes = m->percent != 0;
  syntax.legacy_text = m->legacy != 0;
  return syntax;
}

struct ItemKinds {
  int32_t kind = 0;
  int32_t break_kind = 0;  // 1 a line break, 2 non-breaking, 0 otherwise
  void* children = nullptr;
};

ItemKinds kinds_of(void* element) {
  ArgRecord r[3] = {arg_int(ATTR_EL_KIND, 0), arg_int(ATTR_EL_BREAK_KIND, 0),
                    arg_object(ATTR_EL_CHILDREN, nullptr)};
  // An element whose attributes cannot be read gives zeros, so trimming treats it as neither
  // blanks nor a break nor a span.
  if (element == nullptr || object_get_attributes(element, 3, r) < 0) return {};
  return {r[0].as_int(), r[1].as_int(), r[2].as_ptr()};
}

// Hides the blank runs that would only show as space at a line's edge: at
// the start (`leading`), after a line break, before a line break and, with
// `trailing`, at the end; spans are trimmed inside with the state around
// them. The first `skip` items (those of earlier puts) are passed over; a
// list of one item is never trimmed.
Status trim_blanks(void* list, bool leading, bool trailing, int32_t skip) {
  int32_t items = 0;
  SCRIPT_TRY(object_list_count(list, &items));
  // `count` drops with each skipped item and so ends as the number of items this put added, while
  // `items` stays the full length that `position` is compared with.
  int32_t count = items;
  void* previous = nullptr;
  int32_t previous_kind = 0;
  ObjectListWalk walk;
  SCRIPT_TRY(walk.start(list));
  void* item = nullptr;
  for (int32_t position = 1;; ++position) {
    SCRIPT_TRY(walk.current(&item));
    if (item == nullptr) break;
    ItemKinds k = kinds_of(item);
    int32_t kind = k.kind, break_kind = k.break_kind;
    // A skipped item is still remembered as the previous one, so a line break at the start of an
    // appended put can hide blanks that ended the earlier put.
    if (skip > 0) {
      --skip;
      --count;
    } else {
      if (kind >= ELK_STYLE && kind <= ELK_SHIFT && k.children != nullptr) {
        void* last = nullptr;
        // A span's closing blanks are trimmed when the span is last but one and a blank run
        // follows it. In text, span, blanks the span is at position 2 of 3, so its end is trimmed
        // as well as the blanks behind it.
        const bool span_trailing = trailing && position == items - 1 &&
                                   object_list_at(list, items, &last) >= 0 &&
                                   kinds_of(last).kind == ELK_BLANKS;
        SCRIPT_TRY(trim_blanks(k.children, leading, span_trailing, 0));
      }
      // Take blanks, "a", blanks, break, blanks, "b" with both edges trimmed. The first run is
      // hidden as leading, the second when the break finds it as the previous item, and the third
      // because the break sets `leading` again.
      if (count != 1) {
        if (kind == ELK_BLANKS) {
          if (leading || (trailing && position == items)) {
            SCRIPT_TRY(invoke_method(item, nullptr, MID_ELEMENT_HIDE, 0, nullptr));
            // The kind is cleared so that a break coming next does not hide the same run again.
            kind = break_kind = 0;
          }
        } else if (break_kind == 1 && previous_kind == ELK_BLANKS) {
          SCRIPT_TRY(invoke_method(previous, nullptr, MID_ELEMENT_HIDE, 0, nullptr));
        }
      }
      // After an item that is no line break the line has begun, so blanks that follow are kept
      // unless they end the list or stand before a break.
      leading = break_kind == 1;
    }
    previous = item;
    previous_kind = kind;
    SCRIPT_TRY(walk.next());
  }
  return ST_OK;
}

// The text a put cannot read in the session encoding: reported under the
// owner name "varoder".
Status report_not_encoded() {
  static constexpr char kCode[] = "80122455";
  // The size less one leaves out the closing zero, so the insert is eight characters long.
  const TextInsert code{kCode, sizeof kCode - 1, 0};
  host_message_issue(990, 940, 1, &code);
  return ST_TEXT_NOT_ENCODED;
}

struct PutOptions {
  bool keep_blanks = false;
  bool split = false;
  int32_t split_flags = 0;
  int32_t skip = 0;
};

// The text cut into lines by the host when it asks for it, each line read
// on its own and a new-line element between them.
Status read_lines(ElementManagerPart* m, std::string_view text, const PutOptions& o) {
  // A value of -1, or one whose low byte is 255, selects the option 0x20000; other values are
  // passed to the host as given. For example, 0x1ff has the low byte 255 and is replaced.
  const int32_t options =
      o.split_flags == -1 || (o.split_flags & 0xff) == 255 ? 0x20000 : o.split_flags;
  const auto length = static_cast<int32_t>(text.size());
  ElementSink sink(m, m->current);
  // The text is read in one go unless splitting was asked for and the host's check says there is
  // something to split.
  if (!o.split || host_text_check(options, text.data(), length) == 0) {
    return in::inline_read(syntax_of(m), text, in::kAll, sink);
  }
  int32_t more = 0, resume = 0;
  do {
    int32_t offset = 0, piece = 0;
    Status s = host_text_line_next(options, text.data(), length, 0x7fffffff, &more, &offset, &piece,
                                   &resume);
    if (s < 0) return s;
    // A piece exactly one byte shorter than the whole text switches on non-breaking blanks, so
    // this has to come before the piece is read.
    if (piece == length - 1) m->nbsp = 1;
    s = in::inline_read(syntax_of(m),
                        text.substr(static_cast<size_t>(offset), static_cast<size_t>(piece)),
                        in::kAll, sink);
    if (s < 0) return s;
    // The host's `more` steers the loop: above 0 adds a new-line element and goes on, 0 goes on
    // without one, and below 0 ends after the current piece.
    if (more > 0 && (s = sink.new_line()) < 0) return s;
  } while (more >= 0);
  return ST_OK;
}

Status put_text(void* self, ElementManagerPart* m, std::string_view text, int32_t given_raw,
                const PutOptions& o) {
  int32_t raw = given_raw;
  // Modes 0 and 1 leave the decision to the document, which looks at the text; its answer becomes
  // 2 for raw and 3 for not raw. Other modes, and an empty text, are taken as they are.
  if ((raw == 0 || raw == 1) && !text.empty()) {
    ArgRecord ask[2] = {text_arg(0, text), arg_int(0, 0)};
    const Status s = invoke_method(m->document, nullptr, MID_IS_RAW_MARKUP, 2, ask);
    if (s < 0) return s;
    raw = ask[1].as_int() != 0 ? 2 : 3;
  }
  m->raw_mode = raw;
  // Checked before the reader starts, so a text that is not valid UTF-8 adds no elements.
  if (!in::inline_utf8_valid(text)) return report_not_encoded();
  Status s = read_lines(m, text, o);
  if (s < 0) return s;
  // Runs after the whole text has been read, because hiding depends on what follows a blank run.
  // Elements of earlier puts are passed over by `skip`.
  if (!o.keep_blanks) s = trim_blanks(m->current, true, true, o.skip);
  (void)self;
  return s;
}

// Handles the records in order, so an option affects the texts that come after it. Nesting and
// appending are looked up beforehand, as they must be known before the first style or text is met.
// Several texts may come in one call, and the first failure ends it.
Status elementmgr_put(void* object, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  ElementManagerPart* m = part(object, data);
  // The list is null after a reset that could not make a new one.
  if (m->list == nullptr) return ST_NO_MEMORY;
  // These settings hold for one put and start from zero again, so callers pass them each time. The
  // measuring switch is not among them and lasts until it is changed.
  m->nbsp = m->asis = m->legacy = m->percent = 0;
  int32_t raw = 3;
  bool nest = false;
  PutOptions o;
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].key == ARG_NEST_STYLE) {
      nest = args[i].as_int() != 0;
      break;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].key == ARG_PUT_APPEND) {
      if (args[i].as_int() != 0) {
        // Notes how many elements are there already, so that trimming starts behind them.
        const Status s = object_list_count(m->list, &o.skip);
        if (s < 0) return s;
      }
      break;
    }
  }
  if (m->easel == nullptr && m->document != nullptr) {
    ArgRecord easel = arg_object(ARG_EASEL, nullptr);
    if (object_get_attributes(m->document, 1, &easel) >= 0) m->easel = easel.as_ptr();
  }
  void* const list_before = m->current;
  ArgRecord* const style_before = m->style_record;
  bool switched = false;
  Status s = ST_OK;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr && s >= 0; r = scan.next()) {
    switch (r->key) {
      case ARG_STYLE_RECORD:
        if (r->as_ptr() == nullptr) break;
        // With nesting, a style opens a span around what follows and the target moves into its
        // children. Without it, the style record is simply replaced and stays in use for later
        // puts.
        if (nest) {
          ArgRecord span[3] = {arg_handle(ARG_MEMORY_CONTEXT, m->pool),
                               arg_pointer(ARG_EL_STYLE_SPAN, r->as_ptr()),
                               arg_pointer(ARG_EL_CHILDREN, nullptr)};
          void* element = nullptr;
          if ((s = new_element(span, 3, &element)) < 0) break;
          if ((s = object_list_append(m->current, element)) < 0) {
            destroy_object(element);
            break;
          }
          m->current = span[2].as_ptr();
          switched = true;
        }
        m->style_record = static_cast<ArgRecord*>(r->as_ptr());
        break;
      case ARG_EL_ASIS:
        m->asis = r->as_int();
        break;
      case ARG_EL_NBSP:
        m->nbsp = r->as_int();
        break;
      case ARG_KEEP_BLANKS:
        o.keep_blanks = r->as_int() != 0;
        break;
      case ARG_SPLIT_LINES:
        o.split = r->as_int() != 0;
        break;
      case ARG_PUT_SPLIT_FLAGS:
        o.split_flags = r->as_int();
        break;
      case ARG_PERCENT_CODES:
        m->percent = r->as_int();
        break;
      case ARG_LEGACY_TEXT:
        m->legacy = r->as_int();
        m->nbsp = r->as_int();
        break;
      case ARG_EL_RAW_MODE:
        raw = r->as_int();
        break;
      case ARG_EL_NO_MEASURE:
        m->no_measure = r->as_int();
        break;
      case ARG_PUT_TEXT: {
        std::string_view text;
        // A negative length counts as empty here and is not taken to mean a zero-terminated text.
        if (r->type == AT_TEXT && r->address != nullptr &&
            static_cast<int32_t>(r->text_length()) > 0) {
          text = std::string_view(r->text(), r->text_length());
        }
        PutOptions here = o;
        // `skip` counts items of the list the put began with. Inside a span opened by this put it
        // would pass over the wrong items, so it is set to 0.
        if (m->current != list_before) here.skip = 0;
        s = put_text(object, m, text, raw, here);
        // The mode found for this text carries over to the next one in the same call, which then
        // does not ask the document again.
        raw = m->raw_mode;
        break;
      }
      default:
        break;
    }
  }
  // The target and a nested style end with the put, on failure as well, so the next put starts in
  // the list this one started in.
  if (switched) m->current = list_before;
  if (switched || nest) m->style_record = style_before;
  return s;
}

Status elementmgr_line_break(void* object, const BindingData* data, int32_t, int32_t, ArgRecord*) {
  ElementManagerPart* m = part(object, data);
  // Appends to the top list, whatever list puts currently go to.
  ElementSink sink(m, m->list);
  return sink.line_break();
}

// Empties the manager: its elements go and its per-put settings start
// again as at creation.
Status elementmgr_reset(void* object, const BindingData* data, int32_t, int32_t, ArgRecord*) {
  ElementManagerPart* m = part(object, data);
  m->nbsp = m->raw_mode = m->no_measure = m->legacy = m->percent = m->asis = 0;
  // Clears the length and keeps the memory, so a manager that is filled again reuses it.
  m->buffer.length = 0;
  m->current = m->list;
  m->layout.flags = 0;
  m->layout.limit = -1;
  const Status s = object_list_destroy(m->list);
  // Both pointers are cleared before the status is checked, so a failed reset leaves no pointer to
  // the destroyed list; a put then answers ST_NO_MEMORY.
  m->list = m->current = nullptr;
  if (s < 0) return s;
  const Status made = object_list_new(m->pool, &m->list);
  m->current = m->list;
  return made;
}

// Lends the manager's fields to the layout code. The layout cache goes in by address, so what that
// code stores there stays in the manager for later calls.
LayoutScope layout_scope(void* object, ElementManagerPart* m) {
  return LayoutScope{object, m->list, m->style_record, m->easel, m->document, m->pool, &m->layout};
}

Status elementmgr_layout_method(void* object, const BindingData* data, int32_t, int32_t count,
                                ArgRecord* args) {
  ElementManagerPart* m = part(object, data);
  return elementmgr_layout(layout_scope(object, m), count, args);
}

Status elementmgr_size(void* object, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  ElementManagerPart* m = part(object, data);
  return elementmgr_get_size(layout_scope(object, m), count, args);
}

Status render_elements(ElementManagerPart* m, std::vector<ArgRecord>& event_args,
                       std::vector<ArgRecord>& element_args) {
  Status s = invoke_method(m->document, nullptr, MID_EVENT, static_cast<int32_t>(event_args.size()),
                           event_args.data());
  if (s < 0) return s;
  // Elements append to this buffer as they render, so it must start empty; text left from an
  // earlier collection would otherwise join the first run.
  m->buffer.length = 0;
  const auto n = static_cast<int32_t>(element_args.size());
  // The elements' extra records are passed by reference into the vector, which must not change
  // until the last event has been fired.
  ArgRecord* const more = n > 0 ? element_args.data() : nullptr;
  ArgRecord r[6] = {arg_object(0, m->document), arg_object(0, m->pass_object),
                    arg_handle(0, m->pool),     arg_pointer(0, &m->buffer),
                    arg_int(ARG_EL_SHIFT, 0),   arg_ref(ARG_EL_EVENT_EXTRA, more, n)};
  if ((s = object_list_apply(m->list, MID_ELEMENT_RENDER, 6, r)) < 0) return s;
  // What is still pending here is text after the last break or span flush. If the last element
  // emptied the buffer, no further event is needed.
  if (m->buffer.length == 0) return s;
  ArgRecord event[5] = {
      arg_int(0, EV_TEXT_RUN), arg_int(ARG_EL_ASIS, 1),
      arg_text(ARG_VALUE, m->buffer.data, static_cast<uint32_t>(m->buffer.length)),
      arg_int(ARG_RUN_SHIFT, 0), arg_ref(ARG_MORE, more, n)};
  if ((s = invoke_method(m->document, nullptr, MID_EVENT, 5, event)) < 0) return s;
  ArgRecord finish[2] = {arg_int(0, EV_TEXT_RUN), arg_int(ARG_FINISH, 1)};
  s = invoke_method(m->document, nullptr, MID_EVENT, 2, finish);
  m->buffer.length = 0;
  return s;
}

Status elementmgr_as_text(void* object, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  ElementManagerPart* m = part(object, data);
  m->buffer.length = 0;
  ArgRecord r[4] = {arg_object(0, m->document), arg_object(0, m->pass_object),
                    arg_handle(0, m->pool), arg_pointer(0, &m->buffer)};
  const Status s =
      m->list != nullptr ? object_list_apply(m->list, MID_ELEMENT_AS_TEXT, 4, r) : ST_OK;
  if (s < 0) return s;
  // The answer points into the manager's own buffer and holds until the next collection or render
  // writes there, or the manager is destroyed. Callers that need it longer have to copy it.
  args[0] = arg_text(0, m->buffer.data != nullptr ? m->buffer.data : "",
                     static_cast<uint32_t>(m->buffer.length));
  return s;
}

// 788 {0: event number}, further records: the arguments of the caller's
// event and of the elements' events. The caller's event is fired at the
// document, then the elements render into one pending run, and what is
// left goes out as a last "text_run"; the document's style is the
// manager's meanwhile and is put back on every way out.
Status elementmgr_render(void* object, const BindingData* data, int32_t, int32_t count,
                         ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  ElementManagerPart* m = part(object, data);
  // The event number leads the event's records, and the scan then starts at record 1 so that it is
  // not added twice.
  std::vector<ArgRecord> event_args{args[0]}, element_args;
  ArgScan scan(count, args, 1);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    const bool for_event = std::find(std::begin(kRenderEventKeys), std::end(kRenderEventKeys),
                                     r->key) != std::end(kRenderEventKeys);
    (for_event ? event_args : element_args).push_back(*r);
  }
  ArgRecord style = arg_pointer(ARG_STYLE_RECORD, nullptr);
  Status s = object_get_attributes(m->document, 1, &style);
  if (s < 0) return s;
  ArgRecord mine = arg_pointer(ARG_STYLE_RECORD, m->style_record);
  if ((s = object_set_attributes(m->document, 1, &mine)) < 0) return s;
  s = render_elements(m, event_args, element_args);
  const Status back = object_set_attributes(m->document, 1, &style);
  // A failed render is answered ahead of a failure to put the style back.
  return s < 0 ? s : back;
}

// The texts a creation carries, each put into the new manager with the
// options met before it; an image record is handed to the put as it came.
Status put_creation_texts(void* object, ElementManagerPart* m, int32_t count, ArgRecord* args) {
  ArgRecord asis = arg_int(ARG_EL_ASIS, 0), split = arg_int(ARG_SPLIT_LINES, 0),
            split_flags = arg_int(ARG_PUT_SPLIT_FLAGS, 0),
            newline = arg_text(ARG_EL_NEWLINE, "", 0), width = arg_int(ARG_TEXT_WIDTH, 0);
  for (int32_t i = 1; i < count; ++i) {
    ArgRecord& r = args[i];
    Status s = ST_OK;
    switch (r.key) {
      case ARG_EL_ASIS:
        asis = r;
        break;
      case ARG_SPLIT_LINES:
        split = r;
        break;
      case ARG_PUT_SPLIT_FLAGS:
        split_flags = r;
        break;
      case ARG_TEXT_WIDTH:
        width = r;
        break;
      case ARG_EL_NEWLINE:
        if (r.type == AT_TEXT) newline = r;
        break;
      case ARG_EL_NBSP:
        m->nbsp = r.as_int();
        break;
      case ARG_PERCENT_CODES:
        m->percent = r.as_int();
        break;
      case ARG_LEGACY_TEXT:
        m->legacy = m->nbsp = r.as_int();
        break;
      case ARG_EL_RAW_MODE:
        m->raw_mode = r.as_int();
        break;
      case ARG_EL_NO_MEASURE:
        m->no_measure = r.as_int();
        break;
      case ARG_PUT_TEXT: {
        // The put reads its records in order, so the text comes last, behind the options meant for
        // it. The percent, legacy and non-breaking settings have to be sent along because each put
        // clears them first; the measuring switch stays in the manager and needs no record.
        ArgRecord put[10] = {asis, split, split_flags, newline,
                             arg_int(ARG_PERCENT_CODES, m->percent),
                             // The legacy flag sets the non-breaking flag as
                             // well: it goes first, so that a non-breaking
                             // flag given on its own is kept.
                             arg_int(ARG_LEGACY_TEXT, m->legacy), arg_int(ARG_EL_NBSP, m->nbsp),
                             width, arg_int(ARG_EL_RAW_MODE, m->raw_mode), r};
        s = invoke_method(object, nullptr, MID_PUT, 10, put);
        break;
      }
      case ARG_EL_IMAGE:
        s = invoke_method(object, nullptr, MID_PUT, 1, &r);
        break;
      default:
        break;
    }
    if (s < 0) return s;
  }
  return ST_OK;
}

Status elementmgr_create(void* first, const BindingData* data, int32_t, int32_t count,
                         ArgRecord* args) {
  void *document = nullptr, *easel = nullptr, *pass = nullptr, *pool = nullptr;
  ArgRecord* style = nullptr;
  bool style_given = false;
  {
    ArgScan scan(count, args);
    for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
      if (r->key == ARG_FOR_DOCUMENT) document = r->as_ptr();
      if (r->key == ARG_EL_EASEL) easel = r->as_ptr();
      if (r->key == ARG_EL_PASS_OBJECT) pass = r->as_ptr();
      if (r->key == ARG_MEMORY_CONTEXT) pool = r->as_ptr();
      if (r->key == ARG_STYLE_RECORD) {
        style = static_cast<ArgRecord*>(r->as_ptr());
        style_given = true;
      }
      if (r->key == ARG_EL_STYLE_ELEMENT) style_given = true;
    }
  }
  // Checked before the object is made, so there is nothing to undo.
  if (document == nullptr) return ST_ELEMENTMGR_NO_DOCUMENT;
  if (easel == nullptr) {
    ArgRecord r = arg_object(ARG_EASEL, nullptr);
    if (object_get_attributes(document, 1, &r) >= 0) easel = r.as_ptr();
  }
  // Falls back on the document's current style when no style was given; naming a style element
  // counts as giving one.
  if (!style_given) {
    ArgRecord r = arg_pointer(ARG_STYLE_RECORD, nullptr);
    if (object_get_attributes(document, 1, &r) >= 0) style = static_cast<ArgRecord*>(r.as_ptr());
  }
  void* object = nullptr;
  const Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  ElementManagerPart* m = part(object, data);
  *m = ElementManagerPart{};
  // The part has been set to its defaults before this call, so the destroy after a failure meets a
  // null list and an empty buffer.
  const Status made = object_list_new(pool, &m->list);
  if (made < 0) {
    destroy_object(object);
    args[0] = arg_object(0, nullptr);
    return made;
  }
  m->current = m->list;
  m->document = document;
  m->easel = easel;
  m->pass_object = pass;
  m->pool = pool;
  m->style_record = style;
  m->raw_mode = 3;
  // Runs once the fields are filled, since these puts go through the finished object and use its
  // document, easel and style. If one fails, the manager is destroyed with the elements made so
  // far.
  const Status put = put_creation_texts(object, m, count, args);
  if (put < 0) {
    destroy_object(object);
    args[0] = arg_object(0, nullptr);
    return put;
  }
  args[0] = arg_object(0, object);
  return s;
}

// The elements go first, then the buffer, and the parent's destroy last, because the part is not
// touched after it. The list's failure does not cut this short but is the status answered.
Status elementmgr_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                          ArgRecord* args) {
  ElementManagerPart* m = part(object, data);
  const Status first = object_list_destroy(m->list);
  m->list = m->current = nullptr;
  std::free(m->buffer.data);
  m->buffer = TextBuffer{};
  const Status s = destroy_through_parent(object, data, count, args);
  return first < 0 ? first : s;
}

// The manager shares method numbers with its elements, but the records differ. Collecting answers
// its text in record 0 and rendering takes an event number there, while the elements get the
// document in record 0 and the buffer in record 3.
constexpr MethodSpec kMethods[] = {
    {MID_CREATE, &elementmgr_create},
    {MID_PUT, &elementmgr_put},
    {MID_ADD_LINE_BREAK, &elementmgr_line_break},
    {MID_ELEMENTS_RESET, &elementmgr_reset},
    {MID_CELL_LAYOUT, &elementmgr_layout_method},
    {MID_ELEMENT_MEASURE, &elementmgr_size},
    {MID_ELEMENT_AS_TEXT, &elementmgr_as_text},
    {MID_ELEMENT_RENDER, &elementmgr_render},
    {MID_DESTROY, &elementmgr_destroy},
};

// The manager's elements for readers outside the module (the driver).
constexpr AttrSpec kAttributes[] = {
    {ATTR_EL_CHILDREN, static_cast<int32_t>(offsetof(ElementManagerPart, list)), ATTR_PLAIN,
     AT_OBJECT},
};

}  // namespace

Status element_new(ArgRecord* records, int32_t count, void** out) {
  return new_element(records, count, out);
}

Status script_elementmgr_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "ELEMENTMGR",
                                      .parent = "BASE.OBJECT",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = sizeof(ElementManagerPart)};
  return class_define(request, kSpec);
}

}  // namespace qor::script
