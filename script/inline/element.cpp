/*
 * Implements the element objects, from creation through measuring and joining to output. Creation
 * turns keyed records into a kind, flags and text, and asks the easel for sizes when one is given.
 * Text lives in counted blocks that elements can share, so code that changes a text either uses
 * its block alone or moves to a new one. Output takes two paths: collecting appends finished text
 * to a buffer, while rendering gathers plain pieces in a shared pending buffer and fires document
 * events where a break, style or shift interrupts the run. A span works through its children, and
 * a style span swaps the document's style meanwhile.
 */
#include "script/inline/element.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/abi/easel.h"
#include "common/abi/measured.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/inline_reader.h"
#include "common/invoke.h"
#include "common/object_list.h"
#include "script/inline/element_part.h"
#include "script/script_classes.h"
#include "script/table/table_support.h"

namespace qor::script {

namespace {

ElementPart* part(void* object, const BindingData* data) {
  return instance_part<ElementPart>(object, data);
}

// Reads a record as a view without copying, so the result is good for as long as the record's text
// is. A record of another type, or with a null address, counts as empty text.
std::string_view text_of(const ArgRecord& r) {
  if (r.type != AT_TEXT || r.address == nullptr) return {};
  const char* t = r.text();
  // A negative length: the text runs to its terminating zero.
  if (static_cast<int32_t>(r.text_length()) < 0) return std::string_view(t);
  return std::string_view(t, r.text_length());
}

}  // namespace

// Header and text bytes share one allocation, the bytes starting right behind the header. `uses`
// counts the elements that point into the block, and the last release frees header and bytes
// together.
struct TextBlock {
  int64_t uses;
  uint64_t capacity;  // bytes after the header
  uint64_t used;      // bytes written; a zero follows them
  char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

namespace {

// Room for the closing zero is part of `capacity`, so callers ask for one byte more than their
// text. The new block starts with one use, that of its maker; null means the allocation failed.
TextBlock* block_new(uint64_t capacity) {
  auto* b = static_cast<TextBlock*>(std::malloc(sizeof(TextBlock) + capacity));
  if (b != nullptr) *b = TextBlock{1, capacity, 0};
  return b;
}

// Null is accepted, which lets an element without text take its first block by the same path as a
// replacement.
void block_release(TextBlock* b) {
  if (b != nullptr && --b->uses == 0) std::free(b);
}

// The element's text becomes the block's written bytes; its old block goes.
void text_adopt(ElementPart* p, TextBlock* b) {
  // This write needs `used` below `capacity`. For "abc" the block has capacity 4 and 3 bytes used,
  // so the zero lands in the last byte.
  b->bytes()[b->used] = '\0';
  block_release(p->block);
  p->block = b;
  p->text = b->bytes();
  p->text_length = b->used;
}

// Gives the element a block of its own, so others that share the old block keep their text. The
// old block is released after the copy, which means `text` may itself be a view into it. When the
// allocation fails the element keeps its old text.
Status set_text(ElementPart* p, std::string_view text) {
  TextBlock* b = block_new(text.size() + 1);
  if (b == nullptr) return ST_NO_MEMORY;
  if (!text.empty()) std::memcpy(b->bytes(), text.data(), text.size());
  b->used = text.size();
  text_adopt(p, b);
  return ST_OK;
}

std::string_view own_text(const ElementPart* p) {
  return p->text != nullptr ? std::string_view(p->text, p->text_length) : std::string_view();
}

// Appends the text of `from` to the element's text: in place when the
// element alone uses its block and the block has room, else both go into a
// new block with room to grow, so that joining the pieces of a long text
// one after the other costs what the text is long.
Status text_append(ElementPart* p, const ElementPart* from) {
  const std::string_view a = own_text(p), more = own_text(from);
  if (more.empty()) return ST_OK;
  TextBlock* b = p->block;
  // Writing in place needs a sole user, since another element's text may end at the zero that
  // would be overwritten. The text must also end where the written bytes end, or the new bytes
  // would not follow it. The strict comparison leaves one byte for the zero.
  if (b != nullptr && b->uses == 1 && p->text + a.size() == b->bytes() + b->used &&
      b->used + more.size() < b->capacity) {
    std::memcpy(b->bytes() + b->used, more.data(), more.size());
    b->used += more.size();
    b->bytes()[b->used] = '\0';
    p->text_length += more.size();
    return ST_OK;
  }
  // Twice the joined length and one byte for the zero: 10 bytes and 6 more give a capacity of 33
  // with 16 used, so 16 further bytes fit before the next allocation.
  TextBlock* grown = block_new(2 * (a.size() + more.size()) + 1);
  if (grown == nullptr) return ST_NO_MEMORY;
  if (!a.empty()) std::memcpy(grown->bytes(), a.data(), a.size());
  std::memcpy(grown->bytes() + a.size(), more.data(), more.size());
  grown->used = a.size() + more.size();
  text_adopt(p, grown);
  return ST_OK;
}

// The easel's height and width for a text, a character or a blank.
Status measure(ElementPart* p, int32_t method, std::string_view text, int32_t* height,
               int32_t* width) {
  // Without an easel the call succeeds and leaves the sizes as they were.
  if (p->easel == nullptr) return ST_OK;
  ArgRecord r[4] = {arg_pointer(ARG_STYLE_RECORD, p->style),
                    arg_text(ARG_MEASURED_TEXT, text.data(), static_cast<uint32_t>(text.size())),
                    arg_int(ARG_LINE_HEIGHT, 0), arg_int(ARG_TEXT_WIDTH, 0)};
  ArgRecord* out = r;
  int32_t n = 4;
  ArgRecord char_records[3] = {arg_pointer(ARG_STYLE_RECORD, p->style), arg_int(ARG_LINE_HEIGHT, 0),
                               arg_int(ARG_TEXT_WIDTH, 0)};
  // Measuring a text takes four records, the other methods three, without the text. Height is the
  // last but one and width the last in both forms: records 2 and 3 of four, or 1 and 2 of three.
  if (method != MID_MEASURE_TEXT) {
    out = char_records;
    n = 3;
  }
  const Status s = invoke_method(p->easel, nullptr, method, n, out);
  if (s < 0) return s;
  if (height != nullptr) *height = out[n - 2].as_int();
  if (width != nullptr) *width = out[n - 1].as_int();
  return s;
}

// The repeat of "newline N" and "nbspace N": 1 without a number or when it
// does not read, capped at 255 (a negative number too).
int32_t repeat_of(std::string_view text) {
  // Both names are seven characters long, so the number is looked for from offset 7. "newline"
  // alone gives 1, while "newline 3" hands " 3" to the conversion.
  if (text.size() <= 7) return 1;
  int32_t value = 0;
  if (host_text_to_int(text.data() + 7, static_cast<int32_t>(text.size() - 7), 0, nullptr, &value) <
      0) {
    return 1;
  }
  // The unsigned cast turns a negative number into a very large one, so a single comparison
  // catches both cases. 0 stays 0, and a break with that repeat fires no event.
  return static_cast<uint32_t>(value) > 255 ? 255 : value;
}

// The code point a "unicode" function text names, -1 for none.
int32_t unicode_of(std::string_view text) {
  // The first seven characters are compared without regard to case, and the character's name
  // starts after the first blank. A text without a blank names no character.
  if (text.size() < 7 || host_text_equal_nocase(text.data(), 7, "unicode", 7) == 0) return -1;
  const size_t blank = text.find(' ');
  return blank == std::string_view::npos
             ? -1
             : inline_syntax::inline_unicode_code_point(text.substr(blank + 1));
}

// Goes through the records twice. The first pass collects the easel, style, pool and measuring
// switch, so their place among the records does not matter when the second pass sets the kind and
// measures. A failure after the object exists destroys it and answers null in record 0.
Status element_create(void* first, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  void* easel = nullptr;
  void* pool = nullptr;
  ArgRecord* style = nullptr;
  bool measuring = true;
  {
    ArgScan scan(count, args);
    for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
      if (r->key == ARG_MEMORY_CONTEXT) pool = r->as_ptr();
      if (r->key == ARG_EL_EASEL) easel = r->as_ptr();
      if (r->key == ARG_STYLE_RECORD) style = static_cast<ArgRecord*>(r->as_ptr());
      if (r->key == ARG_EL_NO_MEASURE) measuring = r->as_int() == 0;
    }
  }
  void* object = nullptr;
  Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  ElementPart* p = part(object, data);
  p->easel = easel;
  p->style = style;
  p->pool = pool;
  if (easel == nullptr) measuring = false;
  for (int32_t i = 1; i < count && s >= 0; ++i) {
    const ArgRecord& r = args[i];
    switch (r.key) {
      case ARG_EL_TEXT:
        // A text record sets the kind when none is set yet, so a kind that came from an earlier
        // record survives.
        if (p->kind == 0) p->kind = ELK_TEXT;
        if ((s = set_text(p, text_of(r))) >= 0 && measuring) {
          s = measure(p, MID_MEASURE_TEXT, own_text(p), &p->height, &p->width);
        }
        break;
      case ARG_EL_IMAGE:
        p->kind = ELK_IMAGE;
        s = set_text(p, text_of(r));
        break;
      case ARG_EL_BLANKS:
      case ARG_EL_NBSP:
        p->kind = r.key == ARG_EL_BLANKS ? ELK_BLANKS : ELK_NBSP;
        if (r.key == ARG_EL_NBSP) p->flags |= EF_NONBREAKING;
        p->count = r.as_int();
        if (measuring) {
          int32_t blank = 0;
          s = measure(p, MID_BLANK_EXTENT, {}, &p->height, &blank);
          // The easel answers the width of one blank, so a run of 4 blanks, each 6 wide, gets 24.
          p->width = blank * p->count;
        }
        break;
      case ARG_EL_WRAP:
      case ARG_EL_LINE_BREAK:
      case ARG_EL_NEWLINE:
        p->flags |= EF_LINE_BREAK;
        p->kind = r.key == ARG_EL_WRAP ? ELK_WRAP : ELK_BREAK;
        p->repeat = 1;
        // A break takes up a line's height but no width, hence the null width.
        if (measuring) s = measure(p, MID_LINE_EXTENT, {}, &p->height, nullptr);
        break;
      case ARG_EL_FUNCTION: {
        p->kind = ELK_FUNCTION;
        if ((s = set_text(p, text_of(r))) < 0) break;
        const std::string_view t = own_text(p);
        const auto named = [&](const char* name) {
          return t.size() >= 7 && host_text_equal_nocase(t.data(), 7, name, 7) != 0;
        };
        if (named("newline")) {
          p->flags |= EF_LINE_BREAK;
          p->repeat = repeat_of(t);
        } else if (named("nbspace")) {
          p->flags |= EF_NONBREAKING;
          if (measuring) {
            p->repeat = repeat_of(t);
            int32_t blank = 0;
            s = measure(p, MID_BLANK_EXTENT, {}, &p->height, &blank);
            p->width = blank * p->repeat;
          }
        } else if (named("unicode") && measuring) {
          // An argument that names no character is measured as the text
          // it is written as (the measured converter writes it so too).
          s = unicode_of(t) < 0 ? measure(p, MID_MEASURE_TEXT, t, &p->height, &p->width)
                                : measure(p, MID_LINE_EXTENT, {}, &p->height, &p->width);
        }
        break;
      }
      case ARG_EL_STYLE_SPAN:
        p->kind = ELK_STYLE;
        p->span_style = static_cast<ArgRecord*>(r.as_ptr());
        // The element takes a use of the style here and element_destroy gives it back; the two
        // calls have to stay paired.
        style_use(p->span_style, 1);
        break;
      case ARG_EL_DEST_SPAN:
        p->kind = ELK_DEST;
        s = set_text(p, text_of(r));
        break;
      case ARG_EL_RAW_SPAN:
        p->kind = ELK_RAW;
        break;
      case ARG_EL_SUPER_SUB:
        p->kind = ELK_SHIFT;
        p->shift = r.as_int();
        break;
      case ARG_EL_RAW_MODE:
        // Mode 2 sets the flag and mode 3 clears it; another value leaves it as it is.
        if (r.as_int() == 2) p->flags |= EF_RAW;
        if (r.as_int() == 3) p->flags &= ~EF_RAW;
        break;
      case ARG_EL_ASIS:
        if (r.as_int() != 0) {
          p->flags |= EF_ASIS;
        } else {
          p->flags &= ~EF_ASIS;
        }
        break;
      default:
        break;
    }
  }
  // Kinds from ELK_STYLE upward are spans and get a children list, so the order of the kind values
  // matters: a kind without children has to stay below ELK_STYLE.
  if (s >= 0 && p->kind >= ELK_STYLE) s = object_list_new(pool, &p->children);
  if (s < 0) {
    destroy_object(object);
    args[0] = arg_object(0, nullptr);
    return s;
  }
  args[0] = arg_object(0, object);
  // The list answered here still belongs to the element, which destroys it together with itself.
  if (p->children != nullptr) {
    ArgScan scan(count, args);
    for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
      if (r->key == ARG_EL_CHILDREN) *r = arg_object(ARG_EL_CHILDREN, p->children);
    }
  }
  return s;
}

// The parent's destroy comes last because the part is not touched after it. A failure while the
// children go does not stop the remaining steps, but it is the status answered.
Status element_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  ElementPart* p = part(object, data);
  if (p->kind == ELK_STYLE) style_use(p->span_style, -1);
  const Status first = object_list_destroy(p->children);
  p->children = nullptr;
  block_release(p->block);
  p->block = nullptr;
  p->text = nullptr;
  const Status s = destroy_through_parent(object, data, count, args);
  return first < 0 ? first : s;
}

// Answers the stored sizes without measuring again: height in record 0, width in record 1. A
// caller that passes one record gets the height alone.
Status element_measure(void* object, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  const ElementPart* p = part(object, data);
  if (args != nullptr && count > 0) args[0] = arg_int(0, p->height);
  if (args != nullptr && count > 1) args[1] = arg_int(0, p->width);
  return ST_OK;
}

// Serves both the hide and the unhide method and tells them apart by number. The stored sizes stay
// as they are.
Status element_hide(void* object, const BindingData* data, int32_t number, int32_t, ArgRecord*) {
  ElementPart* p = part(object, data);
  p->flags = number == MID_ELEMENT_HIDE ? (p->flags | EF_HIDDEN) : (p->flags & ~EF_HIDDEN);
  return ST_OK;
}

// Merges the element in record 0 into this one; that element is left unchanged, so removing it is
// up to the caller. The larger height wins and the widths add up: 12 by 30 joined with 10 by 8
// gives a height of 12 and a width of 38.
Status element_join(void* object, const BindingData* data, int32_t, int32_t count,
                    ArgRecord* args) {
  if (args == nullptr || count < 1 || args[0].as_ptr() == nullptr) return ST_ARG_REJECTED;
  ElementPart* p = part(object, data);
  const ElementPart* e = part(args[0].as_ptr(), data);
  Status s = ST_OK;
  // The sum is written back as an "nbspace" text, so function elements joined here have to be
  // non-breaking blanks: repeats of 2 and 3 become "nbspace 5". The repeat field stops at 255
  // while the text keeps the full sum.
  if (p->kind == ELK_FUNCTION) {
    const int64_t sum = static_cast<int64_t>(p->repeat) + e->repeat;
    char text[200];
    const int n = std::snprintf(text, sizeof text, "nbspace %lld", static_cast<long long>(sum));
    if ((s = set_text(p, std::string_view(text, static_cast<size_t>(n)))) < 0) return s;
    p->repeat = sum > 255 ? 255 : static_cast<int32_t>(sum);
  } else if (p->kind == ELK_TEXT) {
    if ((s = text_append(p, e)) < 0) return s;
  } else if (p->kind == ELK_NBSP || p->kind == ELK_BLANKS) {
    p->count += e->count;
  }
  if (e->height > p->height) p->height = e->height;
  p->width += e->width;
  return s;
}

// --- text buffers

Status buffer_reserve(TextBuffer* b, uint64_t more) {
  if (b->length + more <= b->capacity) return ST_OK;
  // Rounds up to a multiple of 32: 20 bytes held and 15 more make 35, and (35 + 31) / 32 * 32 is
  // 64.
  const uint64_t want = (b->length + more + 31) / 32 * 32;
  // The result is kept apart until it is known to be good, so after a failure the buffer still
  // owns its old bytes.
  auto* grown = static_cast<char*>(std::realloc(b->data, want));
  if (grown == nullptr) return ST_NO_MEMORY;
  b->data = grown;
  b->capacity = want;
  return ST_OK;
}

// Growing may move the bytes, so a view taken from the buffer earlier does not hold after an
// append.
Status buffer_append(TextBuffer* b, std::string_view t) {
  const Status s = buffer_reserve(b, t.size());
  if (s < 0) return s;
  if (!t.empty()) std::memcpy(b->data + b->length, t.data(), t.size());
  b->length += t.size();
  return ST_OK;
}

// `n` copies of `piece`, written as a fill.
Status buffer_fill(TextBuffer* b, std::string_view piece, int32_t n) {
  // A negative count has to stop here, since it would become a huge unsigned size below.
  if (n <= 0 || piece.empty()) return ST_OK;
  const Status s = buffer_reserve(b, piece.size() * static_cast<uint64_t>(n));
  if (s < 0) return s;
  if (piece.size() == 1) {
    std::memset(b->data + b->length, piece[0], static_cast<size_t>(n));
  } else {
    // A six-byte piece filled three times lands at offsets 0, 6 and 12 and adds 18 to the length.
    for (int32_t i = 0; i < n; ++i) {
      std::memcpy(b->data + b->length + i * piece.size(), piece.data(), piece.size());
    }
  }
  b->length += piece.size() * static_cast<uint64_t>(n);
  return ST_OK;
}

std::string_view buffer_text(const TextBuffer* b) {
  return b->data != nullptr ? std::string_view(b->data, b->length) : std::string_view();
}

// A document method answering one text in record 0.
Status document_text(void* document, int32_t method, std::string_view* out) {
  ArgRecord r = arg_text(0, nullptr, 0);
  const Status s = invoke_method(document, nullptr, method, 1, &r);
  if (s < 0) return s;
  *out = text_of(r);
  return s;
}

// The document's 2696 answer for an inline function, appended.
Status function_result(void* document, std::string_view name, std::string_view arguments,
                       TextBuffer* out) {
  ArgRecord r[3] = {
      arg_text(ARG_FUNCTION_NAME, name.data(), static_cast<uint32_t>(name.size())),
      arg_text(ARG_FUNCTION_ARGS, arguments.data(), static_cast<uint32_t>(arguments.size())),
      arg_text(ARG_FUNCTION_RESULT, nullptr, 0)};
  const Status s = invoke_method(document, nullptr, MID_INLINE_FUNCTION, 3, r);
  if (s < 0) return s;
  // The answer is a view of text this code does not own, so it is copied into `out` at once.
  return buffer_append(out, text_of(r[2]));
}

// Every child's method `number` with these records; the first failure.
Status children_apply(void* children, int32_t number, int32_t count, ArgRecord* args) {
  return children != nullptr ? object_list_apply(children, number, count, args) : ST_OK;
}

// Works in both directions, so callers can save the style, set their own and put the old one back.
// Reading stores into `*style` on success alone.
Status document_style(void* document, ArgRecord** style, bool set) {
  ArgRecord r = arg_pointer(ARG_STYLE_RECORD, set ? *style : nullptr);
  if (set) return object_set_attributes(document, 1, &r);
  const Status s = object_get_attributes(document, 1, &r);
  if (s >= 0) *style = static_cast<ArgRecord*>(r.as_ptr());
  return s;
}

// Record 0 is the document, record 2 is handed on to children as it came, and record 3 is the
// buffer. Text goes behind what the buffer already holds, so calling the elements in list order
// builds up the whole text.
Status element_as_text(void* object, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  if (args == nullptr || count < 4) return ST_ARG_REJECTED;
  ElementPart* p = part(object, data);
  void* document = args[0].as_ptr();
  auto* out = static_cast<TextBuffer*>(args[3].as_ptr());
  if (out == nullptr) return ST_ARG_REJECTED;
  Status s = ST_OK;
  switch (p->kind) {
    case ELK_TEXT: {
      // Raw and as-is text goes out as written. Other text passes through the document's
      // translation, which answers in the same record that brought the text in.
      if ((p->flags & (EF_RAW | EF_ASIS)) != 0) return buffer_append(out, own_text(p));
      ArgRecord r = arg_text(0, p->text, static_cast<uint32_t>(p->text_length));
      if ((s = invoke_method(document, nullptr, MID_TRANSLATE_TEXT, 1, &r)) < 0) return s;
      return buffer_append(out, text_of(r));
    }
    case ELK_NBSP: {
      if ((p->flags & EF_HIDDEN) != 0) return ST_OK;
      std::string_view nbsp;
      if ((s = document_text(document, MID_NBSP_TEXT, &nbsp)) < 0) return s;
      return buffer_fill(out, nbsp, p->count);
    }
    case ELK_BLANKS:
      // A blank hidden where a line wraps gives way to the document's line
      // break; a document whose line break writes nothing keeps the blank,
      // so the words on either side stay apart.
      if ((p->flags & EF_HIDDEN) != 0) {
        std::string_view line;
        if ((s = document_text(document, MID_LINE_BREAK_TEXT, &line)) < 0) return s;
        if (!line.empty()) return ST_OK;
      }
      return buffer_fill(out, " ", p->count);
    case ELK_BREAK:
    case ELK_WRAP: {
      std::string_view line;
      if ((s = document_text(document, MID_LINE_BREAK_TEXT, &line)) < 0) return s;
      return buffer_append(out, line);
    }
    case ELK_FUNCTION: {
      const std::string_view t = own_text(p);
      // A "unicode" function that names no character is written out as its own text, which agrees
      // with how creation measured it.
      if (t.size() >= 7 && host_text_equal_nocase(t.data(), 7, "unicode", 7) != 0 &&
          unicode_of(t) < 0) {
        return buffer_append(out, t);
      }
      const size_t blank = t.find(' ');
      // Without a blank the whole text is the name. "nbspace 3" splits into "nbspace" and "3".
      const std::string_view name = t.substr(0, blank);
      const std::string_view arguments =
          blank == std::string_view::npos ? std::string_view() : t.substr(blank + 1);
      return function_result(document, name, arguments, out);
    }
    case ELK_STYLE:
    case ELK_DEST:
    case ELK_RAW:
    case ELK_SHIFT: {
      // The children write into a buffer of their own, because the document's function takes their
      // whole text as its argument. What it answers is then appended to `out`.
      TextBuffer inner{};
      if (p->kind == ELK_DEST) {
        // The destination goes in front of the children's text in angle brackets: "html" becomes
        // "<html>".
        if ((s = buffer_reserve(&inner, 32)) >= 0 && (s = buffer_append(&inner, "<")) >= 0 &&
            (s = buffer_append(&inner, own_text(p))) >= 0) {
          s = buffer_append(&inner, ">");
        }
      }
      ArgRecord* before = nullptr;
      if (s >= 0 && p->kind == ELK_STYLE) {
        s = document_style(document, &before, false);
        ArgRecord* mine = p->span_style;
        if (s >= 0) s = document_style(document, &mine, true);
      }
      if (s >= 0) {
        ArgRecord r[4] = {arg_object(0, document), arg_object(0, nullptr), args[2],
                          arg_pointer(0, &inner)};
        s = children_apply(p->children, MID_ELEMENT_AS_TEXT, 4, r);
      }
      // The style is put back even when a child failed, and the child's failure is then the status
      // answered.
      if (p->kind == ELK_STYLE) {
        const Status back = document_style(document, &before, true);
        if (s >= 0) s = back;
      }
      if (s >= 0) {
        // A shift of 1 or more is "sup" and a lower one "sub", so 1 and -1 fall on different
        // sides.
        const char* name = p->kind == ELK_STYLE  ? "span"
                           : p->kind == ELK_DEST ? "dest"
                           : p->kind == ELK_RAW  ? "raw"
                           : p->shift >= 1       ? "sup"
                                                 : "sub";
        s = function_result(document, name, buffer_text(&inner), out);
      }
      // The paths through this case meet here; a return added above would have to free `inner`
      // itself.
      std::free(inner.data);
      return s;
    }
    default:
      return ST_OK;
  }
}

// --- render

struct RenderPass {
  void* document;
  ArgRecord* args;  // the call's records 0 to 3
  // One buffer serves the whole pass. Neighbouring pieces append to it and so go out as one run,
  // until a flush or a break sends it.
  TextBuffer* pending;
  int32_t shift;
  ArgRecord* extra;  // the 5617 record, or null
};

// The extra records travel as a reference to the caller's array, so that array must stay in place
// while the events fire.
ArgRecord more_of(const RenderPass& r) {
  if (r.extra != nullptr && r.extra->type == AT_REF) {
    return arg_ref(ARG_MORE, r.extra->address, r.extra->length);
  }
  return arg_ref(ARG_MORE, nullptr, 0);
}

Status fire_finish(void* document, int32_t event) {
  ArgRecord finish[2] = {arg_int(0, event), arg_int(ARG_FINISH, 1)};
  return invoke_method(document, nullptr, MID_EVENT, 2, finish);
}

// An empty run fires no event. The length is cleared even when the event failed, so the same text
// is not sent again; the memory stays for the next run.
Status flush(const RenderPass& r, int32_t shift) {
  TextBuffer* pending = r.pending;
  if (pending->length == 0) return ST_OK;
  ArgRecord event[5] = {arg_int(0, EV_TEXT_RUN), arg_int(ARG_EL_ASIS, 1),
                        arg_text(ARG_VALUE, pending->data, static_cast<uint32_t>(pending->length)),
                        arg_int(ARG_RUN_SHIFT, shift), more_of(r)};
  Status s = invoke_method(r.document, nullptr, MID_EVENT, 5, event);
  if (s >= 0) s = fire_finish(r.document, EV_TEXT_RUN);
  pending->length = 0;
  return s;
}

// Children get the same pending buffer as their parent, so a run can continue across the edge of a
// span unless the parent flushes first. The shift is passed as a total, not as a step.
Status render_children(ElementPart* p, const RenderPass& r, int32_t shift) {
  ArgRecord records[6] = {r.args[0],
                          r.args[1],
                          r.args[2],
                          arg_pointer(0, r.pending),
                          arg_int(ARG_EL_SHIFT, shift),
                          r.extra != nullptr ? *r.extra : arg_ref(ARG_EL_EVENT_EXTRA, nullptr, 0)};
  return children_apply(p->children, MID_ELEMENT_RENDER, 6, records);
}

Status element_render(void* object, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  if (args == nullptr || count < 4 || args[3].as_ptr() == nullptr) return ST_ARG_REJECTED;
  ElementPart* p = part(object, data);
  RenderPass r{args[0].as_ptr(), args, static_cast<TextBuffer*>(args[3].as_ptr()), 0, nullptr};
  for (int32_t i = 4; i < count; ++i) {
    if (args[i].key == ARG_EL_SHIFT) r.shift = args[i].as_int();
    if (args[i].key == ARG_EL_EVENT_EXTRA) r.extra = &args[i];
  }
  const bool breaks = p->kind == ELK_BREAK || p->kind == ELK_WRAP ||
                      (p->kind == ELK_FUNCTION && (p->flags & EF_LINE_BREAK) != 0);
  Status s = ST_OK;
  if (breaks) {
    // The first break event carries the pending text, and since that clears the buffer, repeats
    // carry none. With a repeat of 3 after "abc", the events hold "abc", "" and "".
    for (int32_t i = 0; i < p->repeat && s >= 0; ++i) {
      ArgRecord event[6] = {
          arg_int(0, EV_BREAKLINE),
          arg_int(ARG_EL_ASIS, 1),
          arg_text(ARG_VALUE, r.pending->data, static_cast<uint32_t>(r.pending->length)),
          arg_int(ARG_RUN_SHIFT, r.shift),
          arg_flag(ARG_WRAPPED, p->kind == ELK_WRAP ? 1 : 0),
          more_of(r)};
      s = invoke_method(r.document, nullptr, MID_EVENT, 6, event);
      if (s >= 0) s = fire_finish(r.document, EV_BREAKLINE);
      r.pending->length = 0;
    }
    return s;
  }
  switch (p->kind) {
    case ELK_BLANKS:
      if ((p->flags & EF_HIDDEN) != 0) {
        if ((s = flush(r, r.shift)) < 0) return s;
        // The flag is cleared while the blanks are collected, as element_as_text may otherwise
        // drop them in favour of the line break. It is set again so that the element stays hidden.
        p->flags &= ~EF_HIDDEN;
        TextBuffer blanks{};
        ArgRecord own[4] = {args[0], args[1], args[2], arg_pointer(0, &blanks)};
        s = element_as_text(object, data, 0, 4, own);
        p->flags |= EF_HIDDEN;
        if (s >= 0) {
          ArgRecord event[6] = {
              arg_int(0, EV_HIDDEN_SPACE),
              arg_int(ARG_ONE_CALL, 1),
              arg_int(ARG_EL_ASIS, 1),
              arg_text(ARG_VALUE, blanks.data, static_cast<uint32_t>(blanks.length)),
              arg_int(ARG_RUN_SHIFT, r.shift),
              more_of(r)};
          s = invoke_method(r.document, nullptr, MID_EVENT, 6, event);
        }
        std::free(blanks.data);
        return s;
      }
      return element_as_text(object, data, 0, 4, args);
    case ELK_STYLE: {
      // Text already pending belongs to the style around the span, so it must go out before the
      // style changes. For the same reason the span's own text is flushed before the old style
      // returns.
      if ((s = flush(r, r.shift)) < 0) return s;
      ArgRecord* before = nullptr;
      if ((s = document_style(r.document, &before, false)) < 0) return s;
      ArgRecord* mine = p->span_style;
      if ((s = document_style(r.document, &mine, true)) >= 0 &&
          (s = render_children(p, r, r.shift)) >= 0) {
        s = flush(r, r.shift);
      }
      const Status back = document_style(r.document, &before, true);
      return s < 0 ? s : back;
    }
    case ELK_SHIFT:
      if ((s = flush(r, r.shift)) < 0) return s;
      // Shifts of nested spans add up: a shift of 1 inside another of 1 renders at 2. The flushes
      // on either side keep text of different shifts in separate runs.
      if ((s = render_children(p, r, r.shift + p->shift)) < 0) return s;
      return flush(r, r.shift + p->shift);
    case ELK_IMAGE:
      return ST_OK;
    default:
      return element_as_text(object, data, 0, 4, args);
  }
}

constexpr MethodSpec kMethods[] = {
    {MID_CREATE, &element_create},
    {MID_ELEMENT_MEASURE, &element_measure},
    {MID_ELEMENT_HIDE, &element_hide},
    {MID_ELEMENT_UNHIDE, &element_hide},
    {MID_ELEMENT_JOIN, &element_join},
    {MID_ELEMENT_AS_TEXT, &element_as_text},
    {MID_ELEMENT_RENDER, &element_render},
    {MID_DESTROY, &element_destroy},
    {MID_ELEMENT_SPLIT, &script_element_split},
};

// The attributes computed from the flags; they are read only.
Status element_flag_attribute(void* object, const BindingData* data, int32_t op, int32_t,
                              ArgRecord* record) {
  if (op != OP_GET_ATTRIBUTES) return ST_ARG_REJECTED;
  const int32_t flags = part(object, data)->flags;
  int32_t value = 0;
  switch (record->key) {
    case ATTR_EL_BREAK_KIND:
      // The line break flag wins over the non-breaking one. The manager's trimming reads these
      // values to find breaks.
      value = (flags & EF_LINE_BREAK) != 0 ? 1 : (flags & EF_NONBREAKING) != 0 ? 2 : 0;
      break;
    case ATTR_EL_HIDDEN:
      value = flags & EF_HIDDEN;
      break;
    case ATTR_EL_RAW:
      value = (flags & EF_RAW) != 0 ? 2 : 3;
      break;
    case ATTR_EL_ASIS:
      value = (flags & EF_ASIS) != 0 ? 1 : 0;
      break;
    default:
      return ST_ARG_REJECTED;
  }
  *record = arg_int(record->key, value);
  return ST_OK;
}

#define EF(field) static_cast<int32_t>(offsetof(ElementPart, field))
constexpr AttrSpec kAttributes[] = {
    {ATTR_EL_TEXT, EF(text_length), ATTR_PLAIN, AT_TEXT},
    {ATTR_EL_SPAN_STYLE, EF(span_style), ATTR_PLAIN, AT_POINTER},
    {ATTR_EL_REPEAT, EF(repeat), ATTR_PLAIN, AT_INT},
    {ATTR_EL_CHILDREN, EF(children), ATTR_PLAIN, AT_OBJECT},
    {ATTR_EL_KIND, EF(kind), ATTR_PLAIN, AT_INT},
    {ATTR_EL_BREAK_KIND, -1, ATTR_PLAIN, AT_INT, 0, &element_flag_attribute},
    {ATTR_EL_HIDDEN, -1, ATTR_PLAIN, AT_INT, 0, &element_flag_attribute},
    {ATTR_EL_HEIGHT, EF(height), ATTR_PLAIN, AT_INT},
    {ATTR_EL_WIDTH, EF(width), ATTR_PLAIN, AT_INT},
    {ATTR_EL_COUNT, EF(count), ATTR_PLAIN, AT_INT},
    {ATTR_EL_SHIFT, EF(shift), ATTR_PLAIN, AT_INT},
    {ATTR_EL_RAW, -1, ATTR_PLAIN, AT_INT, 0, &element_flag_attribute},
    {ATTR_EL_ASIS, -1, ATTR_PLAIN, AT_INT, 0, &element_flag_attribute},
};
#undef EF

}  // namespace

std::string_view element_text(const ElementPart* p) {
  return own_text(p);
}

Status element_text_set(ElementPart* p, std::string_view text) {
  return set_text(p, text);
}

Status element_text_keep(ElementPart* p, size_t from, size_t to) {
  const std::string_view text = own_text(p);
  // `to` is exclusive, and equal bounds ask for an empty text. Keeping 2 to 5 asks for a block of
  // 4 bytes, three for text and one for the zero.
  if (from > to || to > text.size()) return ST_ARG_REJECTED;
  TextBlock* b = block_new(to - from + 1);
  if (b == nullptr) return ST_NO_MEMORY;
  int32_t length = 0;
  const Status s = host_text_copy(text.data(), static_cast<int32_t>(text.size()),
                                  static_cast<int32_t>(from), static_cast<int32_t>(to), b->bytes(),
                                  static_cast<int32_t>(b->capacity), &length);
  if (s < 0) {
    // The block has not been adopted yet and has no other user, so it is freed directly; the
    // element keeps its old text.
    std::free(b);
    return s;
  }
  b->used = static_cast<uint64_t>(length);
  text_adopt(p, b);
  return s;
}

void element_text_share(ElementPart* to, const ElementPart* from, size_t offset) {
  // The new use is counted before the old block is released, so a block that both elements already
  // share cannot be freed in between.
  if (from->block != nullptr) ++from->block->uses;
  block_release(to->block);
  to->block = from->block;
  // The offset is held to the text's length, since substr throws beyond it. Offset 2 of "hello"
  // shares "llo", and offset 9 gives an empty text.
  const std::string_view text = own_text(from).substr(std::min(offset, from->text_length));
  to->text = const_cast<char*>(text.data());
  to->text_length = text.size();
}

Status element_easel_measure(ElementPart* p, int32_t method, std::string_view text, int32_t* height,
                             int32_t* width) {
  return measure(p, method, text, height, width);
}

Status script_element_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "ELEMENT",
                                      .parent = "BASE.OBJECT",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = sizeof(ElementPart)};
  return class_define(request, kSpec);
}

}  // namespace qor::script
