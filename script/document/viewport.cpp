// SCRIPT.VIEWPORT, the stack of layout rectangles of a script document, and
// SCRIPT.VIEWPORTINSTANCE, one frame of it. A push derives a frame from the
// one below it; a pop merges the frame's extent (and, asked, its vertical
// progress) into the one below. Attribute reads and writes on the stack
// reach the addressed frame, writes filtered by the driver's extent mode.
#include "script/document/viewport.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "common/abi/event_record.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "script/script_classes.h"

namespace qor::script {

namespace {

// One row of the frame's attribute table. A row's position decides where the value is stored, so
// rows may not be reordered without the record's cells changing too.
struct FrameAttribute {
  int16_t id;
  uint8_t type;
};
// In field order; the frame keeps each in an 8-byte cell.
constexpr FrameAttribute kFrameAttributes[kFrameAttributeCount] = {
    {1050, AT_INT},    {1051, AT_INT},    {5145, AT_INT},    {5146, AT_INT},    {5147, AT_INT},
    {5148, AT_INT},    {2174, AT_INT},    {924, AT_INT},     {278, AT_INT},     {1589, AT_INT},
    {5149, AT_INT},    {5150, AT_INT},    {5151, AT_DOUBLE}, {196, AT_YESNO},   {5152, AT_YESNO},
    {4496, AT_YESNO},  {5153, AT_YESNO},  {5154, AT_YESNO},  {5254, AT_INT},    {5255, AT_INT},
    {5258, AT_INT},    {5259, AT_INT},    {5256, AT_INT},    {5257, AT_INT},    {5664, AT_INT},
    {5262, AT_INT},    {5263, AT_INT},    {5260, AT_INT},    {5261, AT_INT},    {5665, AT_INT},
    {5666, AT_INT},    {5667, AT_INT},    {5668, AT_INT},    {4947, AT_DOUBLE}, {4948, AT_DOUBLE},
    {2633, AT_INT},    {5215, AT_DOUBLE}, {5216, AT_DOUBLE}, {5700, AT_INT},    {5701, AT_INT},
    {5021, AT_INT},    {5022, AT_INT},    {5651, AT_INT},    {5731, AT_INT},    {5730, AT_INT},
    {5752, AT_YESNO},  {785, AT_INT},     {280, AT_INT},     {5911, AT_INT},    {5912, AT_INT},
    {195, AT_POINTER}, {5913, AT_INT},    {1320, AT_INT}};

// The six ids listed here are declared with flag 0x100 on the frame; every other frame attribute
// is plain.
constexpr int32_t frame_flags(int16_t id) {
  return id == 5262 || id == 5263 || id == 5260 || id == 5261 || id == 4947 || id == 4948
             ? 0x100
             : ATTR_PLAIN;
}

template <size_t... I>
constexpr std::array<AttrSpec, sizeof...(I)> frame_rows(std::index_sequence<I...>) {
  return {AttrSpec{kFrameAttributes[I].id,
                   static_cast<int32_t>(offsetof(ViewportFrameRecord, cells) + I * 8),
                   frame_flags(kFrameAttributes[I].id), kFrameAttributes[I].type}...};
}
// Has static storage, so the pointer to its rows that the class spec holds stays valid.
constexpr auto kFrameRows = frame_rows(std::make_index_sequence<kFrameAttributeCount>());

using Frames = std::vector<void*>;  // bottom first, top last

ViewportStackRecord* stack_of(void* object, const BindingData* data) {
  return instance_part<ViewportStackRecord>(object, data);
}

// The record holds the vector as an untyped pointer. It is null once `stack_destroy` has cleared
// it.
Frames* frames_of(void* object, const BindingData* data) {
  return static_cast<Frames*>(stack_of(object, data)->frames);
}

// Reads several integer attributes in one call and writes them to `out` in the order of `ids`, so
// callers index the result by position in their list. At most 16 ids fit in `recs`, and `out`
// needs room for as many. `out` is filled on failure too; the status tells whether the values mean
// anything.
Status get_ints(void* frame, std::initializer_list<int16_t> ids, int32_t* out) {
  ArgRecord recs[16];
  int32_t n = 0;
  for (int16_t id : ids) recs[n++] = arg_int(id, 0);
  const Status s = object_get_attributes(frame, n, recs);
  for (int32_t i = 0; i < n; ++i) out[i] = recs[i].as_int();
  return s;
}

// --- frames

Status frame_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  // The parent must build the object first, since the frame's record lives inside it. The frame
  // then gets its own associative array, which holds the items that `frame_item` looks up by key.
  void* object = nullptr;
  Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  ArgRecord items[3] = {arg_text(ARG_FAMILY, "Collection"), arg_text(ARG_CLASS, "AssociativeArray"),
                        arg_object(ARG_OUT_OBJECT, nullptr)};
  if ((s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 3, items)) < 0) return s;
  instance_part<ViewportFrameRecord>(object, data)->items = items[2].as_ptr();
  // Attribute 280 starts at 100 on each new frame; `stack_push` doesn't write it, so the value
  // isn't inherited from the frame below.
  ArgRecord scale = arg_int(280, 100);
  return object_set_attributes(object, 1, &scale);
}

Status frame_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                     ArgRecord* args) {
  ViewportFrameRecord* f = instance_part<ViewportFrameRecord>(object, data);
  // The frame owns its item collection, which has to go before the parent tears down the object
  // that holds the pointer.
  if (f->items != nullptr) destroy_object(f->items);
  f->items = nullptr;
  return destroy_through_parent(object, data, count, args);
}

// 5155 to 5159 {0: key}, ...: the frame's item of that key.
Status frame_item(void* object, const BindingData* data, int32_t method, int32_t count,
                  ArgRecord* args) {
  // Serves five methods that differ only by id. Has and take are finished here; get, set and call
  // are passed on to the item found. args[0] holds the item's key in each case, so a call without
  // it is rejected.
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  void* items = instance_part<ViewportFrameRecord>(object, data)->items;
  if (items == nullptr) return ST_ARG_REJECTED;
  ArgRecord key[2] = {arg_int(ARG_ENTRY_NAME, args[0].as_int()), arg_empty(EVK_VALUE)};
  if (method == MID_FRAME_ITEM_HAS) {
    // The presence test answers through the second record, which is preset to 0. The caller's
    // args[1] keeps its own key and receives the yes or no; with only one argument the answer is
    // dropped and just the status comes back. A missing item is no error here.
    key[1] = arg_int(0, 0);
    const Status s = invoke_method(items, nullptr, MID_ITEM_PRESENT, 2, key);
    if (s >= 0 && count > 1) args[1] = arg_yesno(args[1].key, key[1].as_int() != 0);
    return s;
  }
  // Take removes the item from the collection, while the other methods only look it up.
  const int32_t fetch = method == MID_FRAME_ITEM_TAKE ? MID_ITEM_REMOVE : MID_GET;
  Status s = invoke_method(items, nullptr, fetch, 2, key);
  // A lookup that succeeds but yields no object is reported as not found, which keeps the calls
  // below from being made on null.
  if (s < 0 || key[1].as_ptr() == nullptr) return s < 0 ? s : ST_NOT_FOUND;
  // The removed item is told to release itself, as the collection no longer holds it.
  if (method == MID_FRAME_ITEM_TAKE) {
    return invoke_method(key[1].as_ptr(), nullptr, MID_ITEM_RELEASE, 0, nullptr);
  }
  // The item receives the same method id, with the key stripped: a call with {key, a, b} reaches
  // it as {a, b} with count 2.
  return invoke_method(key[1].as_ptr(), nullptr, method, count - 1, args + 1);
}

// The five item ids share one handler, which tells them apart by its `method` argument.
constexpr MethodSpec kFrameMethods[] = {
    {MID_CREATE, &frame_create},        {MID_FRAME_ITEM_TAKE, &frame_item},
    {MID_FRAME_ITEM_CALL, &frame_item}, {MID_FRAME_ITEM_HAS, &frame_item},
    {MID_FRAME_ITEM_GET, &frame_item},  {MID_FRAME_ITEM_SET, &frame_item},
    {MID_DESTROY, &frame_destroy},
};

// --- the stack

Status new_frame(void** out) {
  // Frames are made through the class manager by family and class name, so `frame_create` runs for
  // each. On failure `out` is set to null.
  ArgRecord recs[3] = {arg_text(ARG_FAMILY, "Script"), arg_text(ARG_CLASS, "ViewportInstance"),
                       arg_object(ARG_OUT_OBJECT, nullptr)};
  const Status s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 3, recs);
  *out = s >= 0 ? recs[2].as_ptr() : nullptr;
  return s;
}

// The addressed frame: the one at position `selected_index` (1 the top),
// or the top.
void* addressed(const ViewportStackRecord* v, const Frames& frames) {
  // Positions count from the top, while the vector is stored bottom first. With three frames,
  // index 0 or 1 gives frames[2], 2 gives frames[1] and 3 gives frames[0]. Pops don't adjust the
  // index, so it can point past a shrunken stack; the result is then null and callers must check
  // it.
  if (frames.empty()) return nullptr;
  const size_t position = v->selected_index == 0 ? 1 : v->selected_index;
  return position <= frames.size() ? frames[frames.size() - position] : nullptr;
}

// Builds the stack with its bottom frame already in place. `stack_push` relies on this when it
// takes the top without checking for an empty vector, and `pop_one` keeps it true by refusing to
// remove the last frame.
Status stack_create(void* first, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  void* object = nullptr;
  Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  ViewportStackRecord* v = stack_of(object, data);
  auto* frames = new (std::nothrow) Frames();
  if (frames == nullptr) return ST_NO_MEMORY;
  v->frames = frames;
  void* frame = nullptr;
  if ((s = new_frame(&frame)) < 0) return s;
  frames->push_back(frame);
  // The extent mode comes from the owner of the document given in the arguments. A missing
  // document, a missing owner or a failed read isn't an error; the mode then stays as it was in
  // the record.
  const ArgRecord* owning = arg_find(count, args, ARG_FOR_DOCUMENT, 1);
  void* document = owning != nullptr && owning->type == AT_OBJECT ? owning->as_ptr() : nullptr;
  if (document != nullptr) {
    ArgRecord owner = arg_object(ARG_OWNER, nullptr);
    if (object_get_attributes(document, 1, &owner) >= 0 && owner.as_ptr() != nullptr) {
      ArgRecord mode = arg_int(ARG_EXTENT_MODE, 0);
      if (object_get_attributes(owner.as_ptr(), 1, &mode) >= 0) {
        v->extent_mode = static_cast<uint32_t>(mode.as_int());
      }
    }
  }
  // A size or margin the caller left out counts as 0.
  const auto given = [&](int16_t key) {
    const ArgRecord* r = arg_find(count, args, key, 1);
    return r != nullptr ? r->as_int() : 0;
  };
  int32_t h = given(5254), w = given(5255);
  // The mode overrides the caller's sizes: unbounded frees both directions, the two printable
  // modes only the height, leaving the width as given.
  if (v->extent_mode == EXTENT_UNBOUNDED) h = w = kUnboundedSize;
  if (v->extent_mode == EXTENT_PRINTABLE || v->extent_mode == EXTENT_PANELPRINTABLE) {
    h = kUnboundedSize;
  }
  // The height goes to 924, 5149, 5254 and 5700, the width to 278, 5255 and 5701. They are written
  // straight to the frame, because `stack_attribute` would drop some of them in modes other than
  // actual.
  ArgRecord first_frame[11] = {arg_int(924, h),
                               arg_int(5149, h),
                               arg_int(278, w),
                               arg_int(5254, h),
                               arg_int(5255, w),
                               arg_int(5258, given(5258)),
                               arg_int(5259, given(5259)),
                               arg_int(5256, given(5256)),
                               arg_int(5257, given(5257)),
                               arg_int(5701, w),
                               arg_int(5700, h)};
  // The document keeps the stack it asked for (its 5144).
  return object_set_attributes(frame, 11, first_frame);
}

Status stack_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                     ArgRecord* args) {
  // The stack owns its frames, so each is destroyed before the vector. The vector may be null if
  // creation stopped before it was stored.
  Frames* frames = frames_of(object, data);
  if (frames != nullptr) {
    for (void* f : *frames) destroy_object(f);
    delete frames;
  }
  stack_of(object, data)->frames = nullptr;
  return destroy_through_parent(object, data, count, args);
}

// 218: [0] dx, [1] dy, [2] w, [3] h, then {196: reuse}, {144: out frame}.
Status stack_push(void* object, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  // Works in three steps: choose the target and the frame below it, turn the four arguments into a
  // rectangle, then write that to the target. Nothing is put on the stack until the last step has
  // succeeded.
  if (args == nullptr || count < 4) return ST_ARG_REJECTED;
  ViewportStackRecord* v = stack_of(object, data);
  Frames& frames = *frames_of(object, data);
  const ArgRecord* reuse_rec = arg_find(count, args, ARG_FRAME_REUSE, 4);
  // The flag is accepted either as a yes/no value or as a nonzero number.
  const bool reuse = reuse_rec != nullptr && (reuse_rec->as_yes() || reuse_rec->as_int() != 0);
  void* target = nullptr;
  void* below = nullptr;
  Status s;
  // Reuse refills the addressed frame where it stands, so the depth doesn't change. The frame
  // below is read through the stack's own attribute, which follows the same selection.
  if (reuse) {
    target = addressed(v, frames);
    ArgRecord b = arg_object(ARG_FRAME_BELOW, nullptr);
    if ((s = object_get_attributes(object, 1, &b)) < 0) return s;
    below = b.as_ptr();
    if (target == nullptr || below == nullptr) return ST_SCRIPT_FAILED;
  } else {
    // A new frame is derived from the top of the stack, whatever frame is selected.
    below = frames.back();
    if ((s = new_frame(&target)) < 0) return s;
  }
  // The lists below fix the meaning of each index: p[5] and p[6] are 1050 and 1051 of the frame
  // below, p[7] and p[8] its 924 and 278. In `t`, 278 comes before 924. Changing a list means
  // renumbering its uses.
  int32_t p[15], t[4];
  if ((s = get_ints(
           below,
           {5021, 1589, 5730, 5731, 5022, 1050, 1051, 924, 278, 5254, 5255, 5258, 5259, 5256, 5257},
           p)) < 0 ||
      (s = get_ints(target, {1050, 1051, 278, 924}, t)) < 0) {
    // A new frame isn't on the stack yet, so nothing else would destroy it. A reused one still
    // belongs to the stack and must be left alone.
    if (!reuse) destroy_object(target);
    return s;
  }
  int32_t dx = args[0].as_int(), dy = args[1].as_int(), w = args[2].as_int(), h = args[3].as_int();
  // An ordinary offset is added to the position of the frame below, and -2 stands for no offset:
  // with 1050 at 100 below, dx 20 gives 120 and dx -2 gives 100.
  const int32_t x = dx == -1 ? t[0] - p[5] : p[5] + (dx == -2 ? 0 : dx);
  const int32_t y = dy == -1 ? t[1] - p[6] : p[6] + (dy == -2 ? 0 : dy);
  // The marker has to become 0 before the sizes are worked out. With a width of 500 below and both
  // dx and w at -2, the result is 500; the raw marker would make it 502.
  if (dx == -2) dx = 0;
  if (dy == -2) dy = 0;
  // For sizes, -1 keeps the target's present value and -2 takes what the frame below has left
  // after the offset.
  if (w == -1) w = t[2];
  if (w == -2) w = p[8] - dx;
  if (h == -1) h = t[3];
  // The height below is its 1589 if that is positive, otherwise its 924. With 1589 at 0, 924 at
  // 800 and dy 50, h becomes 750.
  if (h == -2) h = (p[1] > 0 ? p[1] : p[7]) - dy;
  int32_t outer_h = p[9], outer_w = p[10];
  // Applied after the markers are resolved, so the extent mode wins over any size asked for.
  if (v->extent_mode == EXTENT_UNBOUNDED) h = w = outer_h = outer_w = kUnboundedSize;
  if (v->extent_mode == EXTENT_PRINTABLE || v->extent_mode == EXTENT_PANELPRINTABLE) {
    h = outer_h = kUnboundedSize;
  }
  // 2174 starts at 0 and 5149 at the full height; a merging pop later moves the two by equal and
  // opposite amounts. The extent, 5145 to 5148, isn't among the values written, while 5021, 5022
  // and 5256 to 5259 are carried over from the frame below.
  ArgRecord fill[17] = {arg_int(2174, 0),       arg_int(5021, p[0]),  arg_int(1589, h),
                        arg_int(5022, p[4]),    arg_int(5730, 0),     arg_int(5731, 0),
                        arg_int(1050, x),       arg_int(1051, y),     arg_int(924, h),
                        arg_int(5149, h),       arg_int(278, w),      arg_int(5254, outer_h),
                        arg_int(5255, outer_w), arg_int(5258, p[11]), arg_int(5259, p[12]),
                        arg_int(5256, p[13]),   arg_int(5257, p[14])};
  if (reuse) {
    ArgRecord refilled = arg_yesno(ARG_FRAME_REUSE, true);
    // The status isn't looked at, so a failure to set this mark doesn't stop the refill.
    object_set_attributes(target, 1, &refilled);
  }
  if ((s = object_set_attributes(target, 17, fill)) < 0) {
    if (!reuse) destroy_object(target);
    return s;
  }
  // Pushed only once filled, so a failed push leaves the stack as it was.
  if (!reuse) frames.push_back(target);
  // The first four records are positional, so the search for a place to return the frame starts
  // after them.
  for (int32_t i = 4; i < count; ++i) {
    if (args[i].key == ARG_OUT_OBJECT) args[i] = arg_object(ARG_OUT_OBJECT, target);
  }
  return ST_OK;
}

// Pops the top frame into the one below: union of the extents, and with
// `merge` the used part of the frame below grown to where the top's ends.
Status pop_one(Frames& frames, bool keep, bool merge) {
  // The bottom frame can't be popped. Otherwise the top is taken off first, merged into the new
  // last frame, and then destroyed or put back. That last step runs even if the merge failed, so
  // an error status doesn't mean the frame is still there.
  if (frames.size() < 2) return ST_SCRIPT_FAILED;
  void* top = frames.back();
  frames.pop_back();
  void* next = frames.back();
  int32_t a[4], b[4];
  Status s = get_ints(top, {5145, 5146, 5147, 5148}, a);
  if (s >= 0) s = get_ints(next, {5145, 5146, 5147, 5148}, b);
  if (s >= 0) {
    // The smaller of each pair for 5145 and 5146, the larger for 5147 and 5148: {10, 20, 110, 60}
    // and {0, 30, 90, 80} give {0, 20, 110, 80}.
    ArgRecord u[4] = {
        arg_int(5145, a[0] < b[0] ? a[0] : b[0]), arg_int(5146, a[1] < b[1] ? a[1] : b[1]),
        arg_int(5147, a[2] > b[2] ? a[2] : b[2]), arg_int(5148, a[3] > b[3] ? a[3] : b[3])};
    s = object_set_attributes(next, 4, u);
  }
  if (s >= 0 && merge) {
    int32_t n[3], f[2];
    s = get_ints(next, {1051, 2174, 5149}, n);
    if (s >= 0) s = get_ints(top, {1051, 2174}, f);
    // Each frame ends at 1051 plus 2174. If the lower frame has 1051 at 100 and 2174 at 50, and
    // the top 150 and 80, the ends are 150 and 230, so 2174 grows by 80 to 130 and 5149 shrinks by
    // 80. The sums are 64-bit so that they can't overflow, and a top that ends no further down
    // changes nothing.
    const int64_t grow = static_cast<int64_t>(f[0]) + f[1] - (static_cast<int64_t>(n[0]) + n[1]);
    if (s >= 0 && grow > 0) {
      ArgRecord g[2] = {arg_int(2174, static_cast<int32_t>(n[1] + grow)),
                        arg_int(5149, static_cast<int32_t>(n[2] - grow))};
      s = object_set_attributes(next, 2, g);
    }
  }
  // With `keep` the frame returns to the top: its extent and progress are merged but the depth
  // stays the same.
  if (keep) {
    frames.push_back(top);
  } else {
    destroy_object(top);
  }
  return s;
}

Status stack_pop(void* object, const BindingData* data, int32_t, int32_t count, ArgRecord* args) {
  const ArgRecord* keep = arg_find(count, args, ARG_FRAME_REUSE);
  const ArgRecord* merge = arg_find(count, args, ARG_FRAME_MERGE);
  // Either flag may come as yes/no or as a number; an absent one counts as off.
  const auto on = [](const ArgRecord* r) {
    return r != nullptr && (r->type == AT_YESNO ? r->as_yes() : r->as_int() != 0);
  };
  return pop_one(*frames_of(object, data), on(keep), on(merge));
}

Status stack_pop_all(void* object, const BindingData* data, int32_t, int32_t, ArgRecord*) {
  Frames& frames = *frames_of(object, data);
  Status s = ST_OK;
  // Each pop merges progress and destroys its frame, so the bottom frame ends up with the combined
  // extent. The loop stops at one frame or at the first failure, whose status is returned.
  while (frames.size() > 1 && (s = pop_one(frames, false, true)) >= 0) {
  }
  return s;
}

Status stack_forward(void* object, const BindingData* data, int32_t method, int32_t count,
                     ArgRecord* args) {
  // Method id and arguments pass unchanged to the addressed frame, where `frame_item` handles
  // them.
  void* frame = addressed(stack_of(object, data), *frames_of(object, data));
  if (frame == nullptr) return ST_SCRIPT_FAILED;
  return invoke_method(frame, nullptr, method, count, args);
}

// One attribute of the stack: its own (233, 3260, 5160, 158, 209) or the
// addressed frame's, a write filtered by the extent mode.
Status stack_attribute(void* object, const BindingData* data, int32_t op, int32_t,
                       ArgRecord* record) {
  ViewportStackRecord* v = stack_of(object, data);
  const Frames& frames = *frames_of(object, data);
  const int16_t key = record->key;
  const size_t n = frames.size();
  // Handled before the addressed frame is looked up, so a selection left past the end by pops can
  // still be corrected. 0 returns to the top; with three frames, 3 selects the bottom one and 4 is
  // rejected.
  if (op == OP_SET_ATTRIBUTES && key == ARG_FRAME_SELECT) {
    const int32_t position = record->as_int();
    if (position < 0 || static_cast<size_t>(position) > n) return ST_ARG_REJECTED;
    v->selected_index = static_cast<uint32_t>(position);
    return ST_OK;
  }
  if (op == OP_GET_ATTRIBUTES) {
    switch (key) {
      case ARG_FRAME_BELOW: {
        // One position further down than the addressed frame, held at the bottom. With three
        // frames and no selection this is frames[1]; with a single frame it is that frame itself.
        size_t position = v->selected_index == 0 ? 2 : v->selected_index + 1;
        if (position > n) position = n;
        *record = arg_object(key, n == 0 ? nullptr : frames[n - position]);
        return ST_OK;
      }
      case ARG_FRAME_BOTTOM:
        *record = arg_object(key, n == 0 ? nullptr : frames.front());
        return ST_OK;
      case ARG_FRAME_NESTED:
        *record = arg_yesno(key, n > 1);
        return ST_OK;
      case ATTR_ITEM_COUNT:
        *record = arg_int(key, static_cast<int32_t>(n));
        return ST_OK;
      case ARG_FRAME_SELECT:
        *record = arg_int(key, static_cast<int32_t>(v->selected_index));
        return ST_OK;
      default:
        break;
    }
  }
  void* frame = addressed(v, frames);
  if (frame == nullptr) return ST_SCRIPT_FAILED;
  if (op == OP_GET_ATTRIBUTES) return object_get_attributes(frame, 1, record);
  // Outside the actual mode, height writes are dropped but reported as successful, so callers
  // needn't know the mode. Width writes are dropped only when unbounded. Push and pop write to
  // frames directly and so bypass this filter.
  if (v->extent_mode != EXTENT_ACTUAL) {
    const bool height = key == 5149 || key == 5254 || key == 924 || key == 1589;
    const bool width = key == 5255 || key == 278;
    if (height) return ST_OK;
    if (width && v->extent_mode == EXTENT_UNBOUNDED) return ST_OK;
  }
  return object_set_attributes(frame, 1, record);
}

// The item methods are all forwarded to the addressed frame; only creation, push, the pops and
// destruction act on the stack itself.
constexpr MethodSpec kStackMethods[] = {
    {MID_CREATE, &stack_create},
    {MID_VIEWPORT_PUSH, &stack_push},
    {MID_VIEWPORT_POP, &stack_pop},
    {MID_FRAME_ITEM_GET, &stack_forward},
    {MID_FRAME_ITEM_SET, &stack_forward},
    {MID_FRAME_ITEM_CALL, &stack_forward},
    {MID_FRAME_ITEM_HAS, &stack_forward},
    {MID_FRAME_ITEM_TAKE, &stack_forward},
    {MID_VIEWPORT_POP_ALL, &stack_pop_all},
    {MID_DESTROY, &stack_destroy, MethodKind::BoundNoRow},
};

// The stack answers the frames' attributes and its own through one accessor.
template <size_t... I>
constexpr std::array<AttrSpec, sizeof...(I) + 5> stack_rows(std::index_sequence<I...>) {
  // Five rows for the stack itself, then one for each frame attribute, so a row added to the frame
  // table shows up here too. None has a cell offset; each goes through `stack_attribute`, which
  // sorts them by key.
  return {AttrSpec{ARG_FRAME_BELOW, -1, ATTR_PLAIN, AT_OBJECT, 0, &stack_attribute},
          AttrSpec{ARG_FRAME_BOTTOM, -1, ATTR_PLAIN, AT_OBJECT, 0, &stack_attribute},
          AttrSpec{ARG_FRAME_NESTED, -1, ATTR_PLAIN, AT_INT, 0, &stack_attribute},
          AttrSpec{ATTR_ITEM_COUNT, -1, ATTR_PLAIN, AT_INT, 0, &stack_attribute},
          AttrSpec{ARG_FRAME_SELECT, -1, ATTR_PLAIN, AT_INT, 0, &stack_attribute},
          AttrSpec{kFrameAttributes[I].id, -1, ATTR_PLAIN, kFrameAttributes[I].type, 0,
                   &stack_attribute}...};
}
constexpr auto kStackRows = stack_rows(std::make_index_sequence<kFrameAttributeCount>());

}  // namespace

// The spec and the tables it points to are static, so they outlive this call.
Status script_viewport_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "VIEWPORT",
                                      .parent = "BASE.OBJECT",
                                      .module_text = kModuleText,
                                      .methods = kStackMethods,
                                      .method_count = row_count(kStackMethods),
                                      .attributes = kStackRows.data(),
                                      .attribute_count = kStackRows.size(),
                                      .instance_size = sizeof(ViewportStackRecord)};
  return class_define(request, kSpec);
}

// Unlike the stack, the frame class has no accessor: its attribute rows point straight at the
// cells of its record.
Status script_viewportinstance_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "SCRIPT",
                                      .class_name = "VIEWPORTINSTANCE",
                                      .parent = "BASE.OBJECT",
                                      .module_text = kModuleText,
                                      .methods = kFrameMethods,
                                      .method_count = row_count(kFrameMethods),
                                      .attributes = kFrameRows.data(),
                                      .attribute_count = kFrameRows.size(),
                                      .instance_size = sizeof(ViewportFrameRecord)};
  return class_define(request, kSpec);
}

}  // namespace qor::script
