// Texts of the graph description: the decoder of encoded text runs (1761),
// the text attribute writer with its defaults (2784), the label text writer
// (2063) and the font writer (2098). They put pairs for the element their
// caller builds; they fire no event and clear no list.
#include "graph/describe/describe_text.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "common/abi/document.h"
#include "common/abi/event_record.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_view.h"
#include "common/abi/measured.h"
#include "common/abi/vocabulary.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/scratch.h"
#include "common/support.h"
#include "graph/describe/describe_events.h"
#include "graph/describe/describe_names.h"
#include "graph/views/graph_view.h"

namespace qor::graph {

namespace {

// The mark is five ordinary characters put between two lines of joined text.
// render_view_text_breaks passes the same spelling as a literal of its own, so both have to change
// together.
constexpr char kLineBreak[] = "^[n]^";
// The terminator is not counted. DecodeState::pending_break holds either this number or 0.
constexpr int32_t kLineBreakLength = 5;
constexpr double kLargeFactor = 2.3255813953;
constexpr char kUnicodeEscape[] = "(*ESC*){unicode '%2o'x}";
// The fixed part of the escape takes 20 characters, so 25 leaves five for the converted bytes and
// the end of the text.
constexpr int32_t kEscapeRoom = 25;

// The unit code and factor of a height's unit letter; the graph's default
// unit for a blank or any other letter.
void height_unit(int32_t letter, int32_t default_unit, int32_t* unit, double* factor) {
  *factor = 1;
  // Only upper-case letters are matched; a lower-case one falls through to the graph's default
  // unit.
  switch (letter) {
    case 'P':
    case 'D':
      *unit = kUnitPercent;
      return;
    // The codes 3 and 2 are the rows "cm" and "in" of kUnitNames.
    case 'C':
      *unit = 3;
      return;
    case 'I':
      *unit = 2;
      return;
    // 'L' heights come out as a percentage: a height of 2 becomes about 4.65 percent.
    case 'L':
      *unit = kUnitPercent;
      *factor = kLargeFactor;
      return;
    case 'T':
      *unit = kUnitPoint;
      return;
    // One 'A' unit is 12 points, so a height of 1.5 becomes 18 with the point unit.
    case 'A':
      *unit = kUnitPoint;
      *factor = 12;
      return;
    default:
      break;
  }
  // A default of 7 is treated like 'A' and a default of 1 like 'L', because neither code is passed
  // on as a unit here. Any other default goes through unchanged with factor 1, so 4 stays percent.
  if (default_unit == 7) {
    *unit = kUnitPoint;
    *factor = 12;
  } else if (default_unit == 1) {
    *unit = kUnitPercent;
    *factor = kLargeFactor;
  } else {
    *unit = default_unit;
  }
}

// An angle brought into [0, 360); a missing or infinite one is missing.
double normal_angle(double a) {
  // The test comes first because fmod of an infinite value gives a NaN of its own, while the
  // callers expect the agreed missing pattern.
  if (!std::isfinite(a)) return text_run_missing();
  double r = std::fmod(a, 360.0);
  // fmod keeps the sign of its argument: -90 stays -90 and becomes 270 here, while 725 has already
  // become 5.
  if (r < 0) r += 360.0;
  // A tiny negative angle such as -1e-20 plus 360 rounds to exactly 360, which lies outside the
  // range, hence the last step to 0.
  return r >= 360.0 ? 0.0 : r;
}

// Eight bytes, lowest first, are put together by shifting, so the result depends neither on the
// host's byte order nor on the alignment of the operand within the run.
double read_double(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
  return std::bit_cast<double>(bits);
}

// The colour is a fixed field with its own size and no promised terminator, so the first byte
// decides: a zeroed field and one padded with blanks both count as not set.
bool colour_set(const char* colour) {
  return colour[0] != '\0' && colour[0] != ' ';
}

// The translation handle of the task's graph library, or null.
void* translation_handle() {
  GraphLibraryEntry* entry = graph_library_entry_find(task_name_table());
  if (entry == nullptr || entry->graph_record == nullptr) return nullptr;
  void* handle = nullptr;
  // The handle is copied out bytewise from its offset in the record, which asks nothing of the
  // alignment there.
  std::memcpy(&handle, entry->graph_record + kSessionTextTranslation, sizeof handle);
  return handle;
}

// A block of the view's holding a copy of the text.
const char* view_copy(GraphViewInstance* v, const char* text, int32_t length) {
  // One byte more than the length is requested, so that even an empty text gets a block of its
  // own. That byte is not written here, so the copy has to be read by its length.
  auto* block = static_cast<char*>(graph_view_alloc(v, static_cast<uint64_t>(length) + 1));
  if (block != nullptr && length > 0) std::memcpy(block, text, static_cast<size_t>(length));
  return block;
}

// State that lasts for one call of decode_text_run and links its opcodes: 'F' sets the unicode
// flag, 'J' the alignment flag and the pending break, and take_piece uses them for the next 'Q'.
struct DecodeState {
  // Each 'F' sets this afresh, so a later font without the unicode option switches the escaping
  // off again.
  bool unicode = false;
  bool aligned = false;
  // The number of characters of kLineBreak to put before the next piece: 0 or 5.
  int32_t pending_break = 0;
  const char* owned = nullptr;  // a joined text of this call's own, replaced by the next join
  int32_t owned_length = 0;
};

// One piece of text: translated, escaped for a unicode font, then the
// record's text or joined to it. Answers whether a plain run is done.
bool take_piece(GraphViewInstance* v, TextRunRecord* r, DecodeState* d, void* handle,
                const char* piece, int32_t n) {
  // The length of a 'Q' piece is a single byte, so n is at most 255 and the copied piece is
  // followed by at least one zero.
  char translated[256];
  if (handle != nullptr) {
    std::memset(translated, 0, sizeof translated);
    std::memcpy(translated, piece, static_cast<size_t>(n));
    int32_t length = n;
    // A translation counts only if the call answers 1 and a length within the buffer. Otherwise,
    // or when no copy can be made, the original piece is used.
    if (host_text_translate(handle, translated, &length) == 1 && length >= 0 && length <= 256) {
      // The buffer is on the stack while the record outlives this call, so the translated text
      // needs a block of the view.
      const char* copy = view_copy(v, translated, length);
      if (copy != nullptr) {
        piece = copy;
        n = length;
      }
    }
  }
  char escape[kEscapeRoom];
  if (d->unicode) {
    // The escape names the piece's first two bytes (zeros past its end).
    unsigned char pair[2] = {0, 0};
    // A piece of one byte leaves the second at zero, and bytes beyond the second do not reach the
    // escape.
    std::memcpy(pair, piece, static_cast<size_t>(n < 2 ? n : 2));
    n = host_format_text_counted(nullptr, escape, kEscapeRoom, kUnicodeEscape,
                                 static_cast<int32_t>(sizeof kUnicodeEscape - 1), pair);
    piece = escape;
  }
  bool done = false;
  // A negative length means no text so far; 0 is a real, empty text, and a further piece is joined
  // to it.
  if (r->text_length < 0) {
    if (d->unicode) {
      const char* copy = view_copy(v, escape, n);
      if (copy == nullptr) {
        r->text = nullptr;
        r->text_length = -1;
        d->pending_break = 0;
        return r->index == 0;
      }
      piece = copy;
    }
    // An untranslated plain piece is not copied: the record then points into the encoded run,
    // which has to stay alive as long as the record's text is used.
    r->text = piece;
    r->text_length = n;
    // A plain run (index 0) is complete after its first piece. An indexed one goes on gathering,
    // so the joining below is reached with a nonzero index.
    done = r->index == 0;
  } else {
    // A text of 3, a pending break of 5 and a piece of 4 need 12 characters. Without a pending
    // break the mark takes part with length 0.
    const int32_t size = d->pending_break + r->text_length + n;
    auto* block = static_cast<char*>(graph_view_alloc(v, static_cast<uint64_t>(size) + 1));
    if (block == nullptr) {
      // Without room for the joined text the record keeps none at all.
      r->text = nullptr;
      r->text_length = -1;
    } else {
      join_fields(block, size, -1, 3, r->text, r->text_length, kLineBreak, d->pending_break, piece,
                  n);
      // Only a block made by an earlier join is freed, since r->text may also point into the run
      // or at a view copy. It must come after join_fields, which still reads the old text.
      if (d->owned != nullptr && d->owned == r->text) {
        graph_view_free(v, const_cast<char*>(d->owned));
      }
      r->text = block;
      r->text_length = size;
      d->owned = block;
      d->owned_length = size;
    }
  }
  // The break is spent on any piece, including one that became the first text of the record.
  d->pending_break = 0;
  return done;
}

}  // namespace

double text_run_missing() {
  // The value is made from its exact bit pattern; the writers recognise a missing angle with
  // is_nan_or_inf.
  return std::bit_cast<double>(kTextRunMissingBits);
}

// Zeroing alone would not do: an angle of 0 is a real angle and a length of 0 a real empty text,
// so these three fields need their own marks for "not set".
void text_run_prepare(TextRunRecord* r) {
  std::memset(r, 0, sizeof *r);
  r->baseline_angle = text_run_missing();
  r->character_angle = text_run_missing();
  r->text_length = -1;
}

// Reads opcodes until the record is complete or the bytes run out, then hands back where it
// stopped, so repeated calls walk through a run of several texts. The record is not reset here:
// the caller must have set text_length to -1 and the angles to missing, or an old text would be
// joined to the new one.
void decode_text_run(GraphViewInstance* v, TextRunRecord* r, const uint8_t** position,
                     int32_t* remaining, int32_t mode) {
  const uint8_t* p = *position;
  int32_t left = *remaining;
  if (p == nullptr || left < 0) left = 0;
  // Mode 1 gathers the whole run into one text under index 1. Otherwise a leading 'T' gives -1,
  // meaning that its operand still has to be read, and anything else makes a plain piece with
  // index 0.
  r->index = mode == 1 ? 1 : (left > 0 && p[0] == 'T' ? -1 : 0);
  void* handle = translation_handle();
  DecodeState d;
  bool done = false;
  bool consumed = false;
  // An operand that does not fit ends the run.
  const auto fits = [&](int32_t n) {
    // On failure the rest of the run is swallowed and left becomes 0. The break after a failed
    // fits() leaves just the switch; the test below it then ends the loop.
    if (n <= left) return true;
    p += left;
    left = 0;
    return false;
  };
  while (left > 0 && !done) {
    const uint8_t op = p[0];
    // One byte is the step for an opcode without operands, which is also how an unknown one is
    // skipped.
    int32_t step = 1;
    switch (op) {
      case 'A':
      case 'R':
        // One opcode byte and the eight bytes of a double.
        if (!fits(9)) break;
        (op == 'A' ? r->baseline_angle : r->character_angle) = normal_angle(read_double(p + 1));
        step = 9;
        break;
      case 'C':
        if (!fits(17)) break;
        std::memcpy(r->colour, p + 1, sizeof r->colour);
        step = 17;
        break;
      case 'F': {
        // The first test makes sure that the length byte p[1] exists before the second one reads
        // it.
        if (!fits(2) || !fits(2 + p[1])) break;
        const int32_t n = p[1];
        // The font name is not copied and has no terminator: it points into the run and is valid
        // only with font_length.
        r->font = reinterpret_cast<const char*>(p + 2);
        r->font_length = n;
        // The option may stand anywhere in the font text, but just these three spellings match.
        // The same three are exempt from underlining in write_font_attributes.
        d.unicode = n != 0 && (find_substring(r->font, n, "/uni", 4) >= 0 ||
                               find_substring(r->font, n, "/Uni", 4) >= 0 ||
                               find_substring(r->font, n, "/UNI", 4) >= 0);
        step = n + 2;
        break;
      }
      case 'H': {
        if (!fits(10)) break;
        double factor = 1;
        height_unit(p[1], v->gendoc.default_text_unit, &r->height_unit, &factor);
        // The unit letter has already been turned into a code, so the height is stored scaled to
        // it: 'A' with 1.5 is kept as 18 points.
        r->height = read_double(p + 2) * factor;
        step = 10;
        break;
      }
      case 'J':
        if (!fits(2)) break;
        // The first alignment holds for the whole record. A later 'J' can still start a new line,
        // but its letter is ignored.
        if (!d.aligned) {
          // Codes 1, 4 and 2 are left, center and right, as alignment_name reads them; any letter
          // other than 'L' and 'C' gives right.
          r->alignment = p[1] == 'L' ? 1 : p[1] == 'C' ? 4 : 2;
          d.aligned = true;
        }
        // No break is due before the first text. The length is assigned and not added, so two 'J'
        // in a row still give a single break.
        if (r->text_length > 0) d.pending_break = kLineBreakLength;
        step = 2;
        break;
      case 'T':
        if (r->index == -1) {
          if (!fits(3)) break;
          // The index is two bytes, lowest first: 3 and 0 give 3.
          r->index = static_cast<int16_t>(p[1] | p[2] << 8);
          step = 3;
        } else if (consumed) {
          // The next indexed text begins here.
          step = 0;
          done = true;
        } else {
          // A call always moves on: a 'T' it cannot take is passed over.
          step = left < 3 ? left : 3;
          done = true;
        }
        break;
      // The operand byte is skipped without effect on the record.
      case 'X':
      case 'Y':
        if (!fits(2)) break;
        step = 2;
        break;
      case 'Q': {
        if (!fits(2) || !fits(2 + p[1])) break;
        const int32_t n = p[1];
        done = take_piece(v, r, &d, handle, reinterpret_cast<const char*>(p + 2), n);
        step = n + 2;
        break;
      }
      default:
        break;  // an unknown opcode is passed over
    }
    // After a failed fits() the position is already at the end, so the step must not be added to
    // it.
    if (left == 0) break;
    p += step;
    left -= step;
    consumed = consumed || step > 0;
  }
  *position = p;
  *remaining = left;
}

namespace {

// The font goes out through the view's method and not by a direct call of write_font_attributes,
// so the handler bound to that method does the writing.
Status put_font(void* view, const char* font, int32_t length) {
  ArgRecord arg = arg_text(ARG_MAIN, font, static_cast<uint32_t>(length));
  return invoke_method(view, nullptr, MID_GV_FONT_ATTRIBUTES, 1, &arg);
}

// An unset alignment, 0, gives an empty name, and the writers then leave the attribute out.
constexpr std::string_view alignment_name(int32_t alignment) {
  return alignment == 1 ? "Left" : alignment == 4 ? "Center" : alignment == 2 ? "Right" : "";
}

Status put_angle(void* list, const char* name, int32_t name_length, double angle) {
  if (is_nan_or_inf(angle) != 0) return ST_OK;
  put_number_attribute(list, name, name_length, angle);
  return ST_OK;
}

// The flag is found by its id and not by its place; without it the text value is written.
bool no_text_value(int32_t count, ArgRecord* args) {
  const ArgRecord* r = arg_find(count, args, ARG_NO_TEXT_VALUE);
  return r != nullptr && r->as_int() != 0;
}

TextRunRecord* record_arg(int32_t count, ArgRecord* args, int32_t at) {
  return count > at ? static_cast<TextRunRecord*>(args[at].as_ptr()) : nullptr;
}

}  // namespace

// Client output is rendered twice, other kinds once.
std::string_view render_view_text(GraphViewInstance* v, std::string_view text, Status* status) {
  return render_view_text(v, text, v->gendoc.output_kind == kOutputKindClient, status);
}

// Each pass calls the document's render method and reads the result back from its attribute. The
// returned view does not own its characters, so it should be used up before the document renders
// another text.
std::string_view render_view_text(GraphViewInstance* v, std::string_view text, bool twice,
                                  Status* status) {
  std::string_view current = text;
  Scratch copy(0);
  for (int pass = 0; pass < (twice ? 2 : 1); ++pass) {
    if (pass == 1) {
      // The second rendering works on a copy of the first's result.
      if (!copy.reset(static_cast<int64_t>(current.size()))) {
        *status = ST_NO_MEMORY;
        return {};
      }
      if (!current.empty()) std::memcpy(copy.data(), current.data(), current.size());
      current = {copy.data(), current.size()};
    }
    ArgRecord render[2] = {
        arg_text(ARG_MAIN, current.data(), static_cast<uint32_t>(current.size())),
        arg_int(ARG_CONVERT_917, 1)};
    Status s = invoke_method(v->gendoc.graph_document, nullptr, MID_RENDER_TEXT, 2, render);
    ArgRecord out = arg_empty(ATTR_RENDERED_TEXT, AT_TEXT);
    // The attribute is read only after a successful rendering, so a failure cannot hand out the
    // result of an earlier text.
    if (s >= 0) s = object_get_attributes(v->gendoc.graph_document, 1, &out);
    if (s < 0) {
      *status = s;
      return {};
    }
    current = out.text() != nullptr ? std::string_view(out.text(), out.text_length())
                                    : std::string_view();
  }
  *status = ST_OK;
  return current;
}

std::string_view render_view_text_breaks(GraphViewInstance* v, std::string_view text,
                                         Status* status) {
  ArgRecord render[4] = {arg_text(ARG_MAIN, text.data(), static_cast<uint32_t>(text.size())),
                         arg_int(EVK_SPLIT, 13), arg_text(ARG_LINE_BREAK_MARK, "^[n]^"),
                         arg_int(ARG_CONVERT_917, 1)};
  Status s = invoke_method(v->gendoc.graph_document, nullptr, MID_PREPARE_TEXT, 4, render);
  ArgRecord out = arg_empty(ATTR_RENDERED_TEXT, AT_TEXT);
  if (s >= 0) s = object_get_attributes(v->gendoc.graph_document, 1, &out);
  *status = s < 0 ? s : ST_OK;
  if (s < 0) return {};
  const std::string_view joined =
      out.text() != nullptr ? std::string_view(out.text(), out.text_length()) : std::string_view();
  // MID_PREPARE_TEXT has already rendered the text once. For client output one more pass is added,
  // hence false for twice in the call below.
  if (v->gendoc.output_kind != kOutputKindClient) return joined;
  // The second rendering works on a copy of the first's result.
  Scratch copy(0);
  if (!copy.reset(static_cast<int64_t>(joined.size()))) {
    *status = ST_NO_MEMORY;
    return {};
  }
  if (!joined.empty()) std::memcpy(copy.data(), joined.data(), joined.size());
  return render_view_text(v, {copy.data(), joined.size()}, false, status);
}

// Splits a run into pieces and writes an element for each piece that counts, inside one container.
// Plain pieces also set the defaults for the indexed pieces after them, and once the container is
// closed these defaults are put without a text for the element that the caller is building.
Status write_indexed_texts(void* view, GraphViewInstance* v, const uint8_t* run, int32_t length,
                           int32_t no_text, std::string_view container, std::string_view element) {
  void* list = v->gendoc.attribute_list;
  TextRunRecord current{};
  TextRunRecord defaults{};
  bool opened = false;
  bool clear_first = false;
  int32_t automatic = 0;
  Status s = ST_OK;
  while (length > 0 && run != nullptr) {
    // A piece after an indexed one starts afresh; one after a plain piece
    // keeps what that piece set.
    if (clear_first) std::memset(&current, 0, sizeof current);
    // These three are reset in each round, even when the rest of the record is kept, because
    // decode_text_run appends to a text it finds and zero would be a real angle.
    current.baseline_angle = text_run_missing();
    current.character_angle = text_run_missing();
    current.text_length = -1;
    ArgRecord decode[4] = {arg_pointer(ARG_MAIN, &current), arg_int(ARG_MAIN, length),
                           arg_pointer(ARG_MAIN, const_cast<uint8_t*>(run)), arg_int(ARG_MAIN, 0)};
    if ((s = invoke_method(view, nullptr, MID_GV_DECODE_TEXT_RUN, 4, decode)) < 0) return s;
    // The decoder returns the length and position through the argument records; taking them over
    // is what moves the loop on.
    length = decode[1].as_int();
    run = static_cast<const uint8_t*>(decode[2].as_ptr());
    int32_t index = 0;
    clear_first = current.index != 0;
    if (current.index != 0) {
      // Indexes in the run count from 1 and the attribute counts from 0, so 3 is written as
      // "Index" 2.
      index = current.index - 1;
    } else {
      defaults = current;
      // A plain piece without text only changes the defaults. It gets no element and takes no
      // number.
      if (current.text_length < 0) continue;
      // Plain pieces have a counter of their own, which indexed pieces do not advance.
      index = automatic++;
    }
    // The container is opened at the first element, so a run that only sets defaults leaves no
    // empty container behind.
    if (!opened) {
      if ((s = fire_element_start(v, container)) < 0) return s;
      opened = true;
    }
    put_integer_attribute(list, "Index", 5, index);
    ArgRecord text[3] = {arg_pointer(ARG_MAIN, &current), arg_pointer(ARG_MAIN, &defaults),
                         arg_int(ARG_NO_TEXT_VALUE, no_text)};
    if ((s = invoke_method(view, nullptr, MID_GV_TEXT_ATTRIBUTES, 3, text)) < 0) return s;
    // The text is dropped so that a following plain piece, which keeps the other settings, does
    // not carry it along.
    current.text = nullptr;
    current.text_length = -1;
    if ((s = fire_empty_element(v, element)) < 0) return s;
  }
  if (opened && (s = fire_element_finish(v, container)) < 0) return s;
  // The defaults still hold the text of the last plain piece, which has already been written as an
  // element.
  defaults.text = nullptr;
  defaults.text_length = -1;
  ArgRecord text[3] = {arg_pointer(ARG_MAIN, &defaults), arg_pointer(ARG_MAIN, &defaults),
                       arg_int(ARG_NO_TEXT_VALUE, no_text)};
  return invoke_method(view, nullptr, MID_GV_TEXT_ATTRIBUTES, 3, text);
}

// 1761: [0] the record, [1] the remaining length, [2] the position, [3] the
// mode; [1] and [2] come back with the length and position after the piece.
Status gendoc_decode_text_run(void* view, const BindingData*, int32_t number, int32_t count,
                              ArgRecord* args) {
  GraphViewInstance* v = graph_view_instance(view);
  if (count >= 3) {
    TextRunRecord* r = record_arg(count, args, 0);
    int32_t remaining = args[1].as_int();
    const auto* p = static_cast<const uint8_t*>(args[2].as_ptr());
    // Without a fourth argument the mode is 0. A null record decodes nothing, and the length and
    // position go back unchanged.
    if (r != nullptr) decode_text_run(v, r, &p, &remaining, count >= 4 ? args[3].as_int() : 0);
    args[1] = arg_int(ARG_MAIN, remaining);
    args[2] = arg_pointer(ARG_MAIN, const_cast<uint8_t*>(p));
  }
  writer_exited(view, number);
  return ST_OK;
}

Status write_text_attributes(void* view, GraphViewInstance* v, const TextRunRecord& a,
                             const TextRunRecord& d, bool no_text) {
  void* list = v->gendoc.attribute_list;
  // Only an indexed record borrows from the defaults. With index 3 and no height it takes the
  // height of d; with index 0 it stands on its own and the attribute is left out.
  const bool fall_back = a.index != 0;
  // "TextColor": the record's, the defaults', else the text attribute state.
  const char* colour = colour_set(a.colour)                ? a.colour
                       : fall_back && colour_set(d.colour) ? d.colour
                                                           : nullptr;
  char cx[16];
  std::string_view converted;
  Status s = ST_OK;
  if (colour != nullptr &&
      (s = colour_to_cx(view, {colour, sizeof a.colour}, cx, sizeof cx, &converted)) < 0) {
    return s;
  }
  const TextAttributeState& state = v->gendoc.text_attribute_state;
  // The stored text attribute stands in when neither record yields a colour. It is left in place
  // here, while write_label_text uses it up.
  if (converted.empty() && state.length > 0) {
    converted = {state.text,
                 static_cast<size_t>(std::min<int32_t>(state.length, sizeof state.text))};
  }
  if (!converted.empty() && (s = put_text_attribute(list, "TextColor", converted)) < 0) return s;
  // The choice is between whole records, so that a font stays with its own length, and below a
  // height with its own unit.
  const TextRunRecord& font = a.font != nullptr || !fall_back ? a : d;
  if (font.font != nullptr && (s = put_font(view, font.font, font.font_length)) < 0) return s;
  const TextRunRecord& height = a.height > 0 || !fall_back ? a : d;
  if (height.height > 0 &&
      (s = put_length_attribute(list, "TextSize", height.height, height.height_unit)) < 0) {
    return s;
  }
  const auto angle = [&](double TextRunRecord::*field) {
    return is_nan_or_inf(a.*field) == 0 || !fall_back ? a.*field : d.*field;
  };
  put_angle(list, "TextBaselineAngle", 17, angle(&TextRunRecord::baseline_angle));
  put_angle(list, "TextCharacterAngle", 18, angle(&TextRunRecord::character_angle));
  const int32_t alignment = a.alignment != 0 || !fall_back ? a.alignment : d.alignment;
  if (!alignment_name(alignment).empty() &&
      (s = put_text_attribute(list, "TextHorizontalAlignment", alignment_name(alignment))) < 0) {
    return s;
  }
  // The flag holds back the text value alone; colour, font, size, angles and alignment have been
  // put by then.
  if (no_text) return ST_OK;
  if (a.text_length > 0 && a.text != nullptr) {
    const std::string_view rendered =
        render_view_text(v, {a.text, static_cast<size_t>(a.text_length)}, &s);
    if (s < 0) return s;
    put_text_attribute(list, "TextValue", rendered);
  } else if (a.text_length == 0) {
    put_text_attribute(list, "TextValue", " ");
  }
  return ST_OK;
}

// 2784: [0] the record, [1] the defaults; ARG_NO_TEXT_VALUE anywhere.
Status gendoc_write_text_attributes(void* view, const BindingData*, int32_t number, int32_t count,
                                    ArgRecord* args) {
  GraphViewInstance* v = graph_view_instance(view);
  const TextRunRecord* a = record_arg(count, args, 0);
  const TextRunRecord* d = record_arg(count, args, 1);
  Status s = ST_OK;
  // Without defaults the record serves as its own, so a fallback simply finds the same unset field
  // again.
  if (a != nullptr)
    s = write_text_attributes(view, v, *a, d != nullptr ? *d : *a, no_text_value(count, args));
  writer_exited(view, number);
  return s;
}

// Writes a whole run as one text: mode 1 makes the decoder join the pieces, with line breaks where
// the alignment opcode asks for them. No defaults are involved, and without a run the stored text
// colour can still be written.
Status write_label_text(void* view, GraphViewInstance* v, const uint8_t* run, int32_t length,
                        bool no_text) {
  void* list = v->gendoc.attribute_list;
  TextRunRecord r;
  text_run_prepare(&r);
  if (run != nullptr && length > 0) {
    ArgRecord decode[4] = {arg_pointer(ARG_MAIN, &r), arg_int(ARG_MAIN, length),
                           arg_pointer(ARG_MAIN, const_cast<uint8_t*>(run)), arg_int(ARG_MAIN, 1)};
    const Status s = invoke_method(view, nullptr, MID_GV_DECODE_TEXT_RUN, 4, decode);
    if (s < 0) return s;
  }
  Status s = ST_OK;
  TextAttributeState& state = v->gendoc.text_attribute_state;
  if (colour_set(r.colour)) {
    char cx[16];
    std::string_view converted;
    if ((s = colour_to_cx(view, {r.colour, sizeof r.colour}, cx, sizeof cx, &converted)) < 0) {
      return s;
    }
    if (!converted.empty() && (s = put_text_attribute(list, "TextColor", converted)) < 0) return s;
  } else if (state.length > 0) {
    const std::string_view text(
        state.text, static_cast<size_t>(std::min<int32_t>(state.length, sizeof state.text)));
    if ((s = put_text_attribute(list, "TextColor", text)) < 0) return s;
    // The stored colour serves one label; clearing the length keeps it from colouring the next.
    state.length = 0;
  }
  if (!no_text && r.text_length >= 0) {
    // An empty text hides the label with "TextVisible", unlike write_text_attributes, which writes
    // a blank. A negative length puts neither attribute.
    if (r.text_length == 0 || r.text == nullptr) {
      s = put_text_attribute(list, "TextVisible", "false");
    } else {
      const std::string_view rendered =
          render_view_text(v, {r.text, static_cast<size_t>(r.text_length)}, &s);
      if (s >= 0) s = put_text_attribute(list, "TextValue", rendered);
    }
    if (s < 0) return s;
  }
  put_angle(list, "TextBaselineAngle", 17, r.baseline_angle);
  put_angle(list, "TextCharacterAngle", 18, r.character_angle);
  if (!alignment_name(r.alignment).empty() &&
      (s = put_text_attribute(list, "TextHorizontalAlignment", alignment_name(r.alignment))) < 0) {
    return s;
  }
  if (r.font != nullptr && (s = put_font(view, r.font, r.font_length)) < 0) return s;
  if (r.height > 0 && (s = put_length_attribute(list, "TextSize", r.height, r.height_unit)) < 0) {
    return s;
  }
  return ST_OK;
}

// 2063: [0] the run, [1] its length; ARG_NO_TEXT_VALUE anywhere.
Status gendoc_write_label_text(void* view, const BindingData*, int32_t number, int32_t count,
                               ArgRecord* args) {
  GraphViewInstance* v = graph_view_instance(view);
  Status s = ST_OK;
  if (count >= 2) {
    s = write_label_text(view, v, static_cast<const uint8_t*>(args[0].as_ptr()), args[1].as_int(),
                         no_text_value(count, args));
  }
  writer_exited(view, number);
  return s;
}

// The font text is a name followed by options, each behind a slash, as in "Serif/b/i". The options
// are put first as attributes and the name last.
Status write_font_attributes(GraphViewInstance* v, const char* font, int32_t length) {
  void* list = v->gendoc.attribute_list;
  if (font == nullptr || length <= 0) return ST_OK;
  Scratch copy(length);
  if (!copy.ok()) return ST_NO_MEMORY;
  char* t = copy.data();
  std::memcpy(t, font, static_cast<size_t>(length));
  int32_t n = length;
  // A quoted name: the characters at both ends are dropped.
  const int32_t first = find_char(t, n, '"');
  // A quoted name of 7 characters such as "Serif" with its quotes is cut to the 5 between them, by
  // moving the start up by one and shortening the length by two.
  if (first >= 0 && find_char(t + first + 1, n - first - 1, '"') >= 0 && n >= 2) {
    ++t;
    n -= 2;
  }
  const int32_t slash = find_char(t, n, '/');
  const int32_t name_length = slash >= 0 ? slash : n;
  Status s = ST_OK;
  // Here at is the position of a slash. In Serif/b/i it is 5, then 5 + 1 + 1 = 7 for the second
  // option, and -1 when no further slash follows.
  for (int32_t at = slash; at >= 0 && at < n;) {
    const char* option = t + at + 1;
    const int32_t option_length = n - at - 1;
    // A slash at the very end yields a zero character, which matches no option.
    const char c = option_length > 0 ? option[0] : '\0';
    // The first letter alone decides, so "/b" and "/bold" have the same effect.
    if (c == 'B' || c == 'b') {
      s = put_text_attribute(list, "FontWeight", "Bold");
    } else if (c == 'I' || c == 'i') {
      s = put_text_attribute(list, "FontStyle", "Italic");
    } else if (c == 'S' || c == 's') {
      s = put_text_attribute(list, "TextDecoration", "Line-through");
    } else if (c == 'U' || c == 'u') {
      // The unicode option also begins with a u but concerns the encoding of the text, so it must
      // not underline it.
      const bool unicode = option_length >= 3 && (std::memcmp(option, "uni", 3) == 0 ||
                                                  std::memcmp(option, "Uni", 3) == 0 ||
                                                  std::memcmp(option, "UNI", 3) == 0);
      if (!unicode) s = put_text_attribute(list, "TextDecoration", "Underline");
    }
    if (s < 0) return s;
    const int32_t next = find_char(option, option_length, '/');
    at = next >= 0 ? at + 1 + next : -1;
  }
  // The name comes from the template as it stands: the document converts
  // it as it converts every text, so that its control bytes and markup
  // characters cannot break the description.
  const std::string_view name =
      render_view_text(v, {t, static_cast<size_t>(trimmed_length(t, name_length))}, &s);
  if (s < 0) return s;
  return put_text_attribute(list, "TextFont", name);
}

// 2098: [0] the font text.
Status gendoc_write_font_attributes(void* view, const BindingData*, int32_t number, int32_t count,
                                    ArgRecord* args) {
  GraphViewInstance* v = graph_view_instance(view);
  Status s = ST_OK;
  // A missing font text puts no attribute and still counts as success.
  if (count >= 1 && args[0].text() != nullptr) {
    s = write_font_attributes(v, args[0].text(), static_cast<int32_t>(args[0].text_length()));
  }
  writer_exited(view, number);
  return s;
}

}  // namespace qor::graph
