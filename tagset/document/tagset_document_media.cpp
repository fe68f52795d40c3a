// Images, video and audio in a markup document: 809 resolves the image's
// file reference, measures it, fits it into the current layout region and
// fires "image"; 6281 and 6287 fire "video" or "audio" with one file event
// per source.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "common/abi/event_record.h"
#include "common/abi/media.h"
#include "common/abi/output.h"
#include "common/abi/script_template.h"
#include "common/host.h"
#include "common/image_records.h"
#include "common/invoke.h"
#include "common/support.h"
#include "tagset/document/tagset_document.h"
#include "tagset/document/tagset_document_fire.h"

namespace qor::tagset {

namespace {

constexpr std::string_view kFilerefPrefix = "FILEREF:";
// The image event fills at most 17 of these records: twelve fixed ones and five that depend on the
// call. A video event takes up to eleven plus one for each key in ARG_MEDIA_NUMBERS, and n is not
// checked against the limit, so a new record or key has to be counted here.
constexpr int32_t kMaxImageRecords = 20;

// The length test comes first so that a text shorter than the prefix is simply no match and the
// substr below always has the prefix's full length.
bool prefix_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && texts_equal_nocase(text.substr(0, prefix.size()), prefix);
}

// The physical path of a reference (and its device), or a failure.
Status fileref_path(const char* name, char* device, std::string* path) {
  char buffer[kPathLimit];
  int32_t n = 0;
  // An overflow status is let through as success and the n bytes reported are kept; other failures
  // return with path untouched. Callers that do not need the device pass null for it.
  const Status s = host_fileref_info(name, FILEREF_INFO_PATH, device, buffer, kPathLimit, &n);
  if (s < 0 && s != ST_FIELD_OVERFLOW) return s;
  path->assign(buffer, static_cast<size_t>(n));
  return ST_OK;
}

// A length in pixels by the generic document's 5662; `direction` 0 for a
// width, -1 for a height.
Status length_pixels(void* self, const LengthRecord& length, int32_t direction, int32_t* out) {
  // The method takes its length through a non-const pointer, so it works on a copy and the
  // caller's record stays as requested.
  LengthRecord copy = length;
  ArgRecord r[4] = {arg_pointer(0, &copy), arg_int(0, direction), arg_pointer(0, nullptr),
                    arg_double(0, 0.0)};
  // The result comes back in the fourth record as a double and is cut toward zero, so 12.9 becomes
  // 12. On failure out keeps its old value, which image_body relies on for nothing since it
  // returns at once.
  TRY(invoke_method(self, nullptr, MID_LENGTH_PIXELS, 4, r));
  *out = static_cast<int32_t>(std::trunc(r[3].as_double()));
  return ST_OK;
}

// A failing lookup gives an empty name here, so an image is still written without one; media_body
// instead returns the failure.
std::string_view owner_basename(void* self) {
  void* owner = doc_generic(self)->owner;
  std::string_view text;
  if (owner != nullptr && owner_texts(owner, {ARG_BASENAME}, &text) < 0) text = {};
  return text;
}

// The extension of a text: what follows its last ".", empty without one.
std::string_view extension_of(std::string_view text) {
  // The last dot counts: "a.b.png" gives "png", and "name." gives an empty extension.
  const size_t dot = text.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
}

// Sends an event whose record array was built at run time. Record 0 must carry the event number
// under key 0, which is why both callers put it in first.
Status fire_array(void* self, ArgRecord* records, int32_t n) {
  return invoke_method(self, nullptr, MID_EVENT, n, records);
}

// Held by tagset_document_image rather than by image_body, so that the reference can still be
// released after image_body has returned early.
struct ImageCall {
  char ref[kFilerefNameLength];
  bool have_ref = false;  // a file reference is in use
  bool named = false;     // the caller named it (FILEREF:)
  bool assigned = false;  // the document assigned it
};

// The steps depend on each other: the file reference is needed for measuring, the measured size
// for fitting, and the physical path for the type. Each TRY may leave midway, and the caller then
// cleans up through call.
Status image_body(void* self, int32_t count, ArgRecord* args, ImageCall* call) {
  GenericDocumentPart* g = doc_generic(self);
  const std::string_view reference =
      args != nullptr && count > 0 ? record_text_of(args[0]) : std::string_view();
  const std::string_view file_name = last_text(count, args, ARG_IMAGE_FILE);
  ArgRecord* type_record = last_record(count, args, ARG_TYPE);
  std::string_view type =
      type_record != nullptr ? record_text_of(*type_record) : std::string_view();
  // An empty type record counts as no type, so the type is then derived from a file extension
  // below.
  const bool caller_type = !type.empty();
  // Without a layout region nothing is assigned or measured. The sizes then start at zero, and
  // only a size the caller requested reaches the event.
  const bool region = g->layout_region >= 0;
  const size_t query = reference.find('?');

  // 1. The file reference: named by the caller, or assigned to the file on
  // disk. A query or a URL is no file: it is written as it is.
  if (fileref_named(reference, call->ref)) {
    call->have_ref = call->named = true;
  } else if (region) {
    // A separate image file wins over the reference as the file to measure, while the reference
    // remains the text that is written.
    const std::string_view target = !file_name.empty() ? file_name : reference;
    if (!target.empty() && target.find('?') == std::string_view::npos &&
        !text_has_url_scheme(target)) {
      std::memset(call->ref, ' ', kFilerefNameLength);
      TRY(host_fileref_assign(self, call->ref, kDeviceDisk, target.data(),
                              static_cast<int32_t>(target.size())));
      // Set after the assignment has succeeded, so a failed assignment is not released by the
      // caller.
      call->have_ref = call->assigned = true;
    }
  }

  // 2. The pixel size, and the requested sizes in pixels.
  LengthRecord req_w{}, req_h{};
  const bool want_w = requested_length(last_record(count, args, EVK_WIDTH), &req_w);
  const bool want_h = requested_length(last_record(count, args, ARG_IMAGE_HEIGHT), &req_h);
  // A length of zero is given but not requested: want_w is true, width_requested is false, and the
  // natural width is used.
  const bool width_requested = want_w && req_w.value != 0;
  const bool height_requested = want_h && req_h.value != 0;
  int32_t image_w = 0, image_h = 0;
  if (call->have_ref && region) {
    // An SVG is not measured, so its size stays zero unless requested. This looks at the caller's
    // type alone, because a type taken from the extension is not set until step 4.
    if (blank_padded_compare_nocase(type.data(), static_cast<int32_t>(type.size()), "SVG", 3, 0) !=
        0) {
      ArgRecord size[3] = {arg_text(ARG_FILE_REF, call->ref, kFilerefNameLength),
                           arg_int(EVK_WIDTH, 0), arg_int(ARG_IMAGE_HEIGHT, 0)};
      // Records 1 and 2 go in as zero and come back holding the measured width and height.
      TRY(invoke_method(self, nullptr, MID_IMAGE_SIZE, 3, size));
      image_w = size[1].as_int();
      image_h = size[2].as_int();
    }
    // A positive request replaces the measured size in pixels, so that the fitting below compares
    // like with like. A negative one is not converted but still counts as requested and is passed
    // on unchanged.
    if (want_w && req_w.value > 0) TRY(length_pixels(self, req_w, 0, &image_w));
    if (want_h && req_h.value > 0) TRY(length_pixels(self, req_h, -1, &image_h));
  }

  // 3. Fitting: capped to the usable width (the height scaled with it
  // unless requested), then to the usable height.
  LengthRecord out_w = want_w ? req_w : LengthRecord{};
  LengthRecord out_h = want_h ? req_h : LengthRecord{};
  const double usable_w = g->layout_width, usable_h = g->layout_height;
  // An 800 by 600 image in a usable area of 400 by 250 becomes 400 wide, its height scales to 600
  // * 400 / 800 = 300, and the next test caps that to 250. The test also guarantees that image_w
  // is above zero before it divides.
  if (usable_w > 0 && image_w > usable_w) {
    out_w = LengthRecord{usable_w, LU_PIXELS, 0, 0};
    const double scaled = std::trunc(static_cast<double>(image_h) * usable_w / image_w);
    image_h = static_cast<int32_t>(scaled);
    if (!height_requested) out_h = LengthRecord{scaled, LU_PIXELS, 0, 0};
  } else if (!width_requested) {
    out_w = LengthRecord{static_cast<double>(image_w), LU_PIXELS, 0, 0};
  }
  // Capping the height leaves the width alone, so the proportions can change here. A usable size
  // of zero or less means no cap.
  if (usable_h > 0 && image_h > usable_h) {
    out_h = LengthRecord{usable_h, LU_PIXELS, 0, 0};
  } else if (!height_requested) {
    out_h = LengthRecord{static_cast<double>(image_h), LU_PIXELS, 0, 0};
  }

  // 4. The reference written and the type.
  std::string physical, split;
  char device[kFilerefNameLength];
  bool have_physical = false;
  std::string_view written = reference;
  // The path is looked up when it is needed: to write a named reference, or to find the type of an
  // assigned one. An assigned reference with a caller's type skips the lookup.
  if (call->named || (call->assigned && !caller_type)) {
    std::memset(device, ' ', kFilerefNameLength);
    TRY(fileref_path(call->ref, device, &physical));
    have_physical = true;
    // The comparison covers the whole blank-padded device field. A named reference on another
    // device is written as the caller gave it.
    if (call->named && std::memcmp(device, kDeviceDisk, kFilerefNameLength) == 0) {
      char first[kPathLimit];
      int32_t n = 0;
      TRY(host_path_split(physical.data(), static_cast<int32_t>(physical.size()), first, kPathLimit,
                          &n));
      split.assign(first, static_cast<size_t>(n));
      // This is a view into split, which is declared at function level so that the text lasts
      // until the event has been sent.
      written = split;
    }
  }
  std::string own_type;
  if (!caller_type) {
    // The extension comes from the first of these that exists: the split name, the physical path,
    // the reference before its query, the whole reference. "chart.png?v=1.5" is cut to "chart.png"
    // and gives "png"; uncut, the last dot would give "5".
    std::string_view source = reference;
    if (!split.empty()) {
      source = split;
    } else if (have_physical) {
      source = physical;
    } else if (query != std::string_view::npos && query > 0) {
      source = reference.substr(0, query);
    }
    own_type.assign(extension_of(source));
    type = own_type;
  }
  // Lowering happens in place and type views the same bytes, so it sees the result. With a
  // caller's type it is the caller's own argument text that changes.
  char* type_text = caller_type ? const_cast<char*>(type.data()) : own_type.data();
  if (!type.empty()) host_text_lower(type_text, static_cast<int32_t>(type.size()));

  // 5. and 6. The "image" event.
  const std::string_view basename = owner_basename(self);
  const std::string_view description = last_text(count, args, ARG_ALT_TEXT);
  // The records below point at colour, border, out_w and out_h, so these must live until
  // fire_array has returned and cannot move into the if blocks.
  MarkupColour colour{};
  LengthRecord border{};
  ArgRecord e[kMaxImageRecords];
  int32_t n = 0;
  e[n++] = arg_int(0, EV_IMAGE);
  e[n++] = one_call();
  e[n++] = arg_int(ARG_KEEP_SCOPE, 0);
  e[n++] = arg_int(ARG_ITEM_POSITION, last_int(count, args, ARG_ITEM_POSITION, 0));
  e[n++] = text_arg(ARG_STYLE_ELEMENT, last_text(count, args, ARG_STYLE_ELEMENT));
  e[n++] = text_arg(ARG_URL, written);
  e[n++] = text_arg(ARG_NAME, last_text(count, args, ARG_NAME));
  e[n++] = text_arg(ARG_BASENAME, basename);
  e[n++] = text_arg(ARG_REF_ID, last_text(count, args, ARG_MAP_TIP));
  e[n++] = text_arg(ARG_ALT_TEXT, description);
  e[n++] = text_arg(ARG_IMAGE_EXTRA, last_text(count, args, ARG_IMAGE_EXTRA));
  e[n++] = text_arg(ARG_IMAGE_TYPE, type);
  if (const ArgRecord* object = last_record(count, args, EVK_EXTRA_LIST)) {
    e[n++] = arg_object(EVK_EXTRA_LIST, object->as_ptr());
  }
  const ArgRecord* colour_record = last_record(count, args, ARG_BORDER_COLOUR);
  if (colour_record != nullptr && colour_record->as_ptr() != nullptr) {
    colour = *static_cast<const MarkupColour*>(colour_record->as_ptr());
    e[n++] = arg_pointer(ARG_BORDER_COLOUR, &colour);
  }
  if (last_record(count, args, ARG_BORDER_WIDTH) != nullptr) {
    border = LengthRecord{static_cast<double>(last_int(count, args, ARG_BORDER_WIDTH, 0)), LU_NONE,
                          0, 0};
    e[n++] = arg_pointer(ARG_BORDER_WIDTH, &border);
  }
  // A size of zero is left out, which happens for an unmeasured image without a requested size.
  if (out_w.value != 0) e[n++] = arg_pointer(ARG_OUTPUT_WIDTH, &out_w);
  if (out_h.value != 0) e[n++] = arg_pointer(ARG_OUTPUT_HEIGHT, &out_h);
  TRY(fire_array(self, e, n));

  // 7. The image file record, when the host asks for it.
  if (!image_records_wanted(self)) return ST_OK;
  // The record names the image file if one was given, otherwise the reference as the caller wrote
  // it, not the resolved path.
  const std::string_view name = !file_name.empty() ? file_name : reference;
  if (name.empty()) return ST_OK;
  return image_file_record_post(doc_generic(self)->allocator, name, type, description,
                                kImageFileRecordExtra);
}

// The pending source of a video or audio walk: its text, or the physical
// path of the reference it names.
Status source_text(std::string_view text, std::string* out) {
  char name[kFilerefNameLength];
  if (!fileref_named(text, name)) {
    out->assign(text);
    return ST_OK;
  }
  return fileref_path(name, nullptr, out);
}

Status fire_source(void* self, int32_t event, const std::string& source, bool has_type,
                   std::string_view type) {
  // Without a type the event carries no type record at all, rather than an empty one.
  if (!has_type) {
    return fire(self, event,
                {one_call(), arg_int(ARG_KEEP_SCOPE, 0), text_arg(ARG_MEDIA_SOURCE, source)});
  }
  return fire(self, event,
              {one_call(), arg_int(ARG_KEEP_SCOPE, 0), text_arg(ARG_MEDIA_SOURCE, source),
               text_arg(ARG_TYPE, type)});
}

// The shared body of video and audio.
Status media_body(void* self, int32_t count, ArgRecord* args, bool video) {
  const int32_t element = video ? EV_VIDEO : EV_AUDIO;
  const int32_t file_event = video ? EV_VIDEO_FILE : EV_AUDIO_FILE;
  GenericDocumentPart* g = doc_generic(self);
  std::string_view basename;
  if (g->owner != nullptr) TRY(owner_texts(g->owner, {ARG_BASENAME}, &basename));
  std::string media_file;
  if (video) {
    const std::string_view text = last_text(count, args, ARG_MEDIA_FILE);
    // "FILEREF" and any eighth character, then the reference's name.
    if (text.size() > kFilerefPrefix.size() && prefix_nocase(text, kFilerefPrefix.substr(0, 7))) {
      char name[kFilerefNameLength];
      const std::string_view rest = text.substr(kFilerefPrefix.size(), kFilerefNameLength);
      blank_pad_copy(rest.data(), static_cast<int32_t>(rest.size()), name, kFilerefNameLength);
      TRY(fileref_path(name, nullptr, &media_file));
    } else {
      media_file.assign(text);
    }
  }
  LengthRecord want_w{}, want_h{};
  ArgRecord e[kMaxImageRecords];
  int32_t n = 0;
  e[n++] = arg_int(0, element);
  e[n++] = arg_int(ARG_KEEP_SCOPE, 0);
  e[n++] = arg_int(ARG_ITEM_POSITION, last_int(count, args, ARG_ITEM_POSITION, 0));
  e[n++] = text_arg(ARG_STYLE_ELEMENT, last_text(count, args, ARG_STYLE_ELEMENT));
  e[n++] = text_arg(ARG_BASENAME, basename);
  e[n++] = text_arg(ARG_ALT_TEXT, last_text(count, args, ARG_ALT_TEXT));
  if (video) e[n++] = text_arg(ARG_MEDIA_FILE, media_file);
  e[n++] = text_arg(ARG_MEDIA_TEXT, last_text(count, args, ARG_MEDIA_TEXT));
  for (int16_t key : ARG_MEDIA_NUMBERS) {
    // The default of -1 stands for an absent key, so a caller that passes -1 gets no record
    // either.
    const int32_t v = last_int(count, args, key, -1);
    if (v != -1) e[n++] = arg_int(key, v);
  }
  if (const ArgRecord* object = last_record(count, args, EVK_EXTRA_LIST)) {
    e[n++] = arg_object(EVK_EXTRA_LIST, object->as_ptr());
  }
  if (video) {
    int32_t pixels = 0;
    // Requested video sizes are turned into pixels but, unlike an image's, are not capped to the
    // layout region.
    if (requested_length(last_record(count, args, EVK_WIDTH), &want_w) && want_w.value != 0) {
      TRY(length_pixels(self, want_w, 0, &pixels));
      e[n++] = arg_int(ARG_OUTPUT_WIDTH, pixels);
    }
    if (requested_length(last_record(count, args, ARG_IMAGE_HEIGHT), &want_h) &&
        want_h.value != 0) {
      TRY(length_pixels(self, want_h, -1, &pixels));
      e[n++] = arg_int(ARG_OUTPUT_HEIGHT, pixels);
    }
  }
  // The element opens before its sources and is finished after the last one, so the file events
  // fall inside it.
  TRY(fire_array(self, e, n));

  // The sources in the caller's order: a type belongs to the source before it.
  std::string pending;
  bool has_pending = false, seen = false;
  ArgScan scan(count, args);
  // For the arguments source a, type t, source b, source c, this sends a with t, then b without a
  // type when c arrives, and c after the loop.
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == ARG_MEDIA_SOURCE) {
      if (has_pending) TRY(fire_source(self, file_event, pending, false, {}));
      TRY(source_text(record_text_of(*r), &pending));
      has_pending = seen = true;
    } else if (r->key == ARG_TYPE && seen) {
      std::string_view type = record_text_of(*r);
      if (!type.empty())
        host_text_lower(const_cast<char*>(type.data()), static_cast<int32_t>(type.size()));
      TRY(fire_source(self, file_event, pending, true, type));
      has_pending = false;
    }
  }
  if (has_pending) TRY(fire_source(self, file_event, pending, false, {}));
  return fire(self, element, {}, Part::Finish);
}

}  // namespace

// 809: an image.
Status tagset_document_image(void* self, const BindingData*, int32_t, int32_t count,
                             ArgRecord* args) {
  ImageCall call;
  // The status is held so that an assigned reference is released on success and failure alike. A
  // reference the caller named is the caller's and is left assigned.
  const Status s = image_body(self, count, args, &call);
  if (call.assigned) host_fileref_free(call.ref);
  return s;
}

// 6281 and 6287: a video or an audio clip.
Status tagset_document_media(void* self, const BindingData*, int32_t number, int32_t count,
                             ArgRecord* args) {
  return media_body(self, count, args, number == MID_VIDEO);
}

}  // namespace qor::tagset
