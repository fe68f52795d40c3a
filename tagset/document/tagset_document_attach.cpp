// Tagset attachment and the questions asked of the document's tagset:
// 3697 attaches the tagset anew, 5961 reads one setting for a caller, 925
// builds the character substitution map, 5042 gives a named variable's
// value; 4845 and 5165 pass calls to the parent class and the owner; 5110
// pushes onto the style value stack.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "tagset/document/event_names.h"
#include "tagset/document/tagset_document.h"

namespace qor::tagset {

namespace {

constexpr char kTagsetItem[] = "__RPX_TAGSET";
constexpr int32_t kTagsetItemSize = 1024;
constexpr char kDefaultTagset[] = "tagsets.default";
constexpr int32_t kReplacementMax = 20;
constexpr int32_t kVariableNameMax = 32;
// Appended after the characters of setting 2690 in every map. 925 pairs them with fixed texts by
// position: 0x01 with setting 3706, 0x02 with 3705 and 0x04 with 3704.
constexpr uint8_t kControlBytes[3] = {0x01, 0x02, 0x04};
// Set as the type of an empty record in 5042, which then reads the variable's own type from that
// record as an integer.
constexpr uint8_t AT_TYPE_QUERY = 2;

// Reports the method number and what it needed, then hands back the rejecting status so that a
// caller can return the result directly.
Status refuse(int32_t method, const char* what) {
  const std::string number = std::to_string(method);
  message_issue(990, 133,
                {{number.data(), static_cast<uint32_t>(number.size())},
                 {what, static_cast<uint32_t>(std::strlen(what))}});
  return ST_ARG_REJECTED;
}

// A block of the document's allocator, chained from the document so that
// destroy frees what 925 handed out.
struct MapBlock {
  MapBlock* next;
  // Bytes of the payload alone, without this header.
  uint64_t size;
};

// Allocates header and payload in one piece and returns the address just past the header, which is
// what the map's user sees. A failed allocation returns null and leaves the chain as it was.
void* map_block(void* document, uint64_t size) {
  TagsetDocumentPart* tp = doc_part(document);
  auto* b = static_cast<MapBlock*>(
      pool_alloc(doc_generic(document)->allocator, sizeof(MapBlock) + size, 0));
  if (b == nullptr) return nullptr;
  b->next = static_cast<MapBlock*>(tp->map_blocks);
  b->size = size;
  tp->map_blocks = b;
  return b + 1;
}

// Walks the chain through the address of each link, so the head and a later block are unlinked in
// the same way. A block that is not in the chain is left alone.
void map_block_free(void* document, void* block) {
  TagsetDocumentPart* tp = doc_part(document);
  HostAllocator* a = doc_generic(document)->allocator;
  MapBlock** link = reinterpret_cast<MapBlock**>(&tp->map_blocks);
  while (*link != nullptr) {
    // Callers hold the payload address, so the comparison steps over the header just as map_block
    // did when it returned b + 1.
    if (*link + 1 == block) {
      MapBlock* b = *link;
      *link = b->next;
      pool_free_unsized(a, b);
      return;
    }
    link = &(*link)->next;
  }
}

// Returns a view into the same bytes, so the text behind it must outlive the result. The limit
// counts bytes.
std::string_view cut(std::string_view text, size_t n) {
  return text.substr(0, std::min(text.size(), n));
}

// Stores at most 20 bytes: a text of 23 keeps its first 20 and gets length 20. The whole field is
// cleared first, so nothing from the fresh block remains behind a shorter text.
void entry_set(CharacterMapEntry* e, std::string_view text) {
  text = cut(text, kReplacementMax);
  std::memset(e->text, 0, sizeof e->text);
  // An empty view may carry a null pointer, which memcpy must not be given.
  if (!text.empty()) std::memcpy(e->text, text.data(), text.size());
  e->length = static_cast<int32_t>(text.size());
}

// The explicit arguments of 3697: template, pool and name, following
// continuations.
struct Attach {
  void* tagset = nullptr;
  void* pool = nullptr;
  std::string name;
  bool named = false;
};

}  // namespace

// Settles on a tagset, pool and name, from the arguments or else from the owner, then fills the
// fields that are still empty, loading a tagset by name if no object was given. A tagset already
// in the field is not replaced here. Event table, settings, style switch and default tagset name
// follow in that order, and the first failure ends the call.
Status tagset_document_attach_tagset(void* object, const BindingData*, int32_t, int32_t count,
                                     ArgRecord* args) {
  GenericDocumentPart* g = doc_generic(object);
  TagsetDocumentPart* tp = doc_part(object);
  Attach a;
  // The first record is not examined; the explicit arguments start at the second.
  if (args != nullptr && count > 1) {
    ArgScan scan(count - 1, args + 1);
    for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
      std::string_view text;
      if (r->key == ARG_TAGSET && r->type == AT_OBJECT) a.tagset = r->as_ptr();
      if (r->key == ARG_STRING_POOL && r->type == AT_OBJECT) a.pool = r->as_ptr();
      // An empty name does not count as given, so a call with nothing else still falls back to the
      // owner. When a key is repeated, the last match wins.
      if (r->key == 103 && r->type == AT_TEXT && r->text_length() > 0) {
        a.name.assign(r->text(), r->text_length());
        a.named = true;
      }
    }
  }
  Status s;
  if (a.tagset == nullptr && !a.named) {
    // The owner's tagset; a document without one has nothing to attach.
    if (g->owner == nullptr)
      return refuse(MID_ATTACH_TAGSET, "a tagset, a tagset name or an owner");
    ArgRecord recs[6] = {
        arg_text(ARG_TAGSET_NAME, nullptr, 0), arg_object(ARG_TAGSET, nullptr),
        arg_object(ARG_TAGSET_POOL, nullptr),  arg_empty(ARG_EVENT_TABLE, AT_POINTER),
        arg_empty(ARG_EVENT_COUNT, AT_INT),    arg_empty(ARG_TAGSET_ITEM_REF, AT_POINTER)};
    if ((s = object_get_attributes(g->owner, 6, recs)) < 0) return s;
    // The table is shared with the owner by address, and owns_event_table is not set for it.
    tp->event_table = static_cast<DocumentEventEntry*>(recs[3].as_ptr());
    tp->event_count = recs[4].as_int();
    if (recs[5].as_ptr() != nullptr)
      std::memcpy(&tp->tagset_item_ref, recs[5].as_ptr(), sizeof(ItemRef));
    if (recs[0].text() != nullptr) a.name.assign(recs[0].text(), recs[0].text_length());
    a.tagset = recs[1].as_ptr();
    a.pool = recs[2].as_ptr();
  }
  // A load that fails leaves the document as it was, its name included.
  const std::string previous_name(text_of(tp->tagset_name));
  if ((s = attr_set_text(object, ARG_TAGSET_NAME, a.name)) < 0) return s;
  // A pool the document already has takes precedence over the one passed in.
  if (tp->string_pool == nullptr && a.pool != nullptr) tp->string_pool = a.pool;
  if (tp->tagset == nullptr) {
    // A ready tagset object needs neither the host item nor the load call below.
    if (a.tagset != nullptr) {
      tp->tagset = a.tagset;
    } else {
      // The item is kept in the document, so a later load finds it and skips the creation.
      if (tp->tagset_item == nullptr) {
        if ((s = host_item_create(object, kTagsetItem, sizeof kTagsetItem - 1, kTagsetItemSize,
                                  &tp->tagset_item)) < 0 ||
            (s = host_item_open(tp->tagset_item, &tp->tagset_item_ref)) < 0) {
          return s;
        }
      }
      // Only a document with neither pool nor owner makes its own string manager; the flag records
      // that this pool is the document's own.
      if (tp->string_pool == nullptr && g->owner == nullptr) {
        ArgRecord recs[4] = {arg_text(ARG_FAMILY, "rpx"), arg_text(ARG_CLASS, "string_manager"),
                             arg_object(ARG_OUT_OBJECT, nullptr),
                             arg_handle(ARG_CONTEXT_HANDLE, tp->tagset_item)};
        if ((s = invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 4, recs)) < 0)
          return s;
        tp->string_pool = recs[2].as_ptr();
        tp->owns_string_pool = 1;
      }
      // The name can be empty here only when the owner supplied neither tagset nor name. The
      // default goes to the loader alone; the name attribute was already set from the empty text.
      const std::string_view name = a.name.empty() ? std::string_view(kDefaultTagset) : a.name;
      ArgRecord load[3] = {arg_text(0, name.data(), static_cast<uint32_t>(name.size())),
                           arg_handle(0, tp->tagset_item), arg_object(0, nullptr)};
      if ((s = invoke_method(object, nullptr, MID_HOOK_LOAD_TAGSET, 3, load)) < 0) {
        // The result is ignored on purpose: the caller needs the status of the failed load.
        attr_set_text(object, ARG_TAGSET_NAME, previous_name);
        return s;
      }
      tp->tagset = load[2].as_ptr();
    }
  }
  // Still empty when the tagset or name was explicit, since the owner was not asked then. An
  // owner's table is borrowed; without an owner the document builds one and marks it as owned.
  if (tp->event_table == nullptr) {
    if (g->owner != nullptr) {
      ArgRecord recs[2] = {arg_empty(ARG_EVENT_TABLE, AT_POINTER),
                           arg_empty(ARG_EVENT_COUNT, AT_INT)};
      if ((s = object_get_attributes(g->owner, 2, recs)) < 0) return s;
      tp->event_table = static_cast<DocumentEventEntry*>(recs[0].as_ptr());
      tp->event_count = recs[1].as_int();
    } else {
      tp->event_table = event_table_build(g->allocator);
      if (tp->event_table == nullptr) return ST_NO_MEMORY;
      tp->event_count = kEventNameCount;
      tp->owns_event_table = 1;
    }
  }
  if ((s = settings_into_fields(object, false)) < 0) return s;
  if ((s = style_switch_from_setting(object)) < 0) return s;
  if (g->default_tagset_name.length == 0) {
    std::string_view type;
    if ((s = setting_text(object, ARG_OUTPUT_TYPE, &type)) < 0) return s;
    // Copied before the attribute is set, because the view may point at pool text that a later
    // call reuses.
    const std::string copy(type);
    if ((s = attr_set_text(object, ARG_DEFAULT_TAGSET, copy)) < 0) return s;
  }
  return ST_OK;
}

Status tagset_document_tagset_setting(void* object, const BindingData*, int32_t, int32_t count,
                                      ArgRecord* args) {
  if (args == nullptr || count < 1) return refuse(MID_TAGSET_SETTING, "the setting asked for");
  // Reading into a copy keeps the caller's record unchanged when the read fails.
  ArgRecord copy = args[0];
  const Status s = tagset_setting_read(object, &copy);
  if (s >= 0) args[0] = copy;
  return s;
}

// Builds two parallel arrays in which entries[i] replaces characters[i]. The caller's map is
// written only after everything has succeeded, so a failed call leaves it untouched. Both arrays
// stay chained to the document, and each successful call adds two more blocks.
Status tagset_document_character_map(void* object, const BindingData*, int32_t, int32_t count,
                                     ArgRecord* args) {
  if (args == nullptr || count < 1 || args[0].type != AT_POINTER || args[0].as_ptr() == nullptr) {
    return refuse(MID_CHARACTER_MAP, "the address of a character map");
  }
  auto* map = static_cast<CharacterMap*>(args[0].as_ptr());
  const ArgRecord* blank_request = arg_find(count, args, ARG_BLANK_TEXT, 1);
  const bool want_blank = blank_request != nullptr && blank_request->as_int() != 0;
  // Copies: each setting read may reuse the pool's text.
  std::string fixed[4];  // 3704, 3705, 3706, 1780
  const int16_t fixed_keys[4] = {3704, 3705, 3706, ARG_BLANK_TEXT};
  Status s;
  for (int i = 0; i < 4; ++i) {
    std::string_view text;
    if ((s = setting_text(object, fixed_keys[i], &text)) < 0) return s;
    fixed[i] = std::string(cut(text, kReplacementMax));
  }
  std::string_view text;
  if ((s = setting_text(object, 2690, &text)) < 0) return s;
  const std::string chars(text);
  if ((s = setting_text(object, 2691, &text)) < 0) return s;
  const std::string list(text);
  // A blank gets an entry only if the caller asked for it and setting 1780 has text.
  const bool blank = want_blank && !fixed[3].empty();
  const int32_t n = static_cast<int32_t>(chars.size());
  // With three characters and a blank, total is 7: indexes 0 to 2 hold the characters, 3 to 5 the
  // control bytes and 6 the blank.
  const int32_t total = n + 3 + (blank ? 1 : 0);
  auto* characters = static_cast<uint8_t*>(map_block(object, static_cast<uint64_t>(total)));
  auto* entries = characters == nullptr
                      ? nullptr
                      : static_cast<CharacterMapEntry*>(map_block(
                            object, sizeof(CharacterMapEntry) * static_cast<uint64_t>(total)));
  // Covers both allocations, since entries is also null when the first one failed; only then is
  // there no character block to give back.
  if (entries == nullptr) {
    if (characters != nullptr) map_block_free(object, characters);
    return ST_NO_MEMORY;
  }
  std::memcpy(characters, chars.data(), chars.size());
  std::memcpy(characters + n, kControlBytes, 3);
  if (blank) characters[n + 3] = ' ';
  // The list's first character delimits its texts.
  int32_t given = 0;
  if (!list.empty()) {
    int32_t position = 1;
    const char* piece = nullptr;
    int32_t length = 0;
    // Stops at n texts, so surplus texts in the list are ignored. With no characters the loop
    // takes nothing and the check below passes.
    while (given < n && host_text_scan_next(list.data(), static_cast<int32_t>(list.size()),
                                            &position, list[0], &piece, &length) >= 0) {
      entry_set(&entries[given++], {piece, static_cast<size_t>(length)});
    }
  }
  if (given < n) {
    std::string shown(chars);
    shown.append(reinterpret_cast<const char*>(kControlBytes), 3);
    message_issue(580, 515,
                  {{shown.data(), static_cast<uint32_t>(shown.size())},
                   {list.data(), static_cast<uint32_t>(list.size())}});
    // The caller gets no map, and nothing it would have to free.
    map_block_free(object, entries);
    map_block_free(object, characters);
    return static_cast<Status>(0x8012213Fu);
  }
  // The order is reversed against fixed_keys, so it must stay in step with kControlBytes.
  entry_set(&entries[n], fixed[2]);
  entry_set(&entries[n + 1], fixed[1]);
  entry_set(&entries[n + 2], fixed[0]);
  if (blank) entry_set(&entries[n + 3], fixed[3]);
  map->count = total;
  map->characters = characters;
  map->entries = entries;
  return ST_OK;
}

// Frees every block still chained, which ends the life of all maps 925 handed out for this
// document. Clearing the head makes a second call harmless.
void character_map_blocks_free(void* document) {
  TagsetDocumentPart* tp = doc_part(document);
  HostAllocator* a = doc_generic(document)->allocator;
  auto* b = static_cast<MapBlock*>(tp->map_blocks);
  while (b != nullptr) {
    // The link lies inside the block, so it is read before the block is freed.
    MapBlock* next = b->next;
    pool_free_unsized(a, b);
    b = next;
  }
  tp->map_blocks = nullptr;
}

// Asks the dictionary if there is one, and the lookup function only when there is none. Numbers
// are returned as doubles and texts as texts.
Status tagset_document_variable_value(void* object, const BindingData*, int32_t, int32_t count,
                                      ArgRecord* args) {
  if (args == nullptr || count < 2 || args[0].type != AT_TEXT) {
    return refuse(MID_VARIABLE_VALUE, "a variable name and a record for its value");
  }
  TagsetDocumentPart* tp = doc_part(object);
  // Set first, so an unknown variable, one of another type, or a document with no source of
  // variables yields 0.0 with success.
  args[1] = arg_double(0, 0.0);
  if (tp->variable_dictionary != nullptr) {
    // The dictionary is asked with a lower-case copy of at most 32 bytes, leaving the caller's
    // text as it was. The copy must outlive both calls, because q and get point into it.
    std::string name(cut({args[0].text(), args[0].text_length()}, kVariableNameMax));
    host_text_lower(name.data(), static_cast<int32_t>(name.size()));
    ArgRecord q[2] = {arg_text(0, name.data(), static_cast<uint32_t>(name.size())),
                      arg_empty(0, AT_TYPE_QUERY)};
    Status s = invoke_method(tp->variable_dictionary, nullptr, MID_COUNT, 2, q);
    if (s < 0) return status_is(s, ST_NOT_FOUND) ? ST_OK : s;
    const int32_t type = q[1].as_int();
    if (type != AT_INT && type != AT_DOUBLE && type != AT_TEXT) return ST_OK;
    // The value is requested in the type just found, so the branches below can read it without
    // another check.
    ArgRecord get[2] = {q[0], arg_empty(0, static_cast<uint8_t>(type))};
    if ((s = invoke_method(tp->variable_dictionary, nullptr, MID_GET, 2, get)) < 0) return s;
    if (type == AT_TEXT) {
      args[1] = arg_text(0, get[1].text(), get[1].text_length());
    } else {
      // Integers are widened, so 5 comes back as 5.0.
      args[1] = arg_double(0, type == AT_INT ? get[1].as_int() : get[1].as_double());
    }
    return ST_OK;
  }
  if (tp->variable_lookup_fn != nullptr) {
    using Lookup = void (*)(void* context, const char* name, int32_t length, const char** out_text,
                            int32_t* out_length);
    const char* text = nullptr;
    int32_t length = 0;
    // Unlike the dictionary, the function receives the name in full and in the caller's case.
    reinterpret_cast<Lookup>(tp->variable_lookup_fn)(tp->variable_lookup_context, args[0].text(),
                                                     static_cast<int32_t>(args[0].text_length()),
                                                     &text, &length);
    // A negative length becomes 0 before the unsigned conversion, which would otherwise make it
    // huge. A function that sets nothing yields an empty text here, not 0.0.
    args[1] = arg_text(0, text, static_cast<uint32_t>(std::max(length, 0)));
  }
  return ST_OK;
}

Status tagset_document_pass_to_parent(void* object, const BindingData* data, int32_t, int32_t count,
                                      ArgRecord* args) {
  // Starting from the parent's binding sends the call on the same object to the parent class's
  // method.
  return invoke_method(object, data->parent, MID_PASS_TO_PARENT, count, args);
}

Status tagset_document_forward_to_owner(void* object, const BindingData*, int32_t, int32_t,
                                        ArgRecord*) {
  void* owner = doc_generic(object)->owner;
  if (owner == nullptr) return refuse(MID_OWNER_ANCHOR, "an owner");
  // The caller's arguments are dropped; the owner gets the bare call.
  return invoke_method(owner, nullptr, MID_OWNER_ANCHOR, 0, nullptr);
}

// 5110 {0: value}: onto the style value stack; a full stack keeps nothing,
// flushes the document and, when the flush worked, says so. The push itself
// always succeeds: its callers go on whatever the stack held.
Status tagset_document_push_value(void* object, const BindingData*, int32_t, int32_t count,
                                  ArgRecord* args) {
  if (args == nullptr || count < 1) return refuse(MID_PUSH_VALUE, "the value to push");
  TagsetDocumentPart* tp = doc_part(object);
  if (tp->value_count >= kValueStackSize) {
    // The value is lost; the push still succeeds.
    if (invoke_method(object, nullptr, MID_FLUSH, 0, nullptr) >= 0) message_issue(580, 523, {});
    return ST_OK;
  }
  // value_count is both the number of values held and the index of the next free slot; the check
  // above keeps that index inside the array.
  tp->value_stack[tp->value_count++] = args[0].as_int();
  return ST_OK;
}

}  // namespace qor::tagset
