// Termination of a tagset document (method 4): it releases what it made for
// itself, then the generic document destroys the rest. A document made by
// an output driver shares the driver's tagset, options and event table and
// releases none of them.
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "tagset/document/tagset_document.h"

namespace qor::tagset {

namespace {

constexpr uint8_t AT_TYPE_QUERY = 2;

// Destroys the objects among the collection's entries, then the collection.
Status release_options(TagsetDocumentPart* tp, void** iterator) {
  ArgRecord make = arg_object(0, nullptr);
  Status s = invoke_method(tp->option_collection, nullptr, MID_ITERATOR, 1, &make);
  if (s < 0) return s;
  *iterator = make.as_ptr();
  for (;;) {
    ArgRecord at_end = arg_int(0, 0);
    if ((s = invoke_method(*iterator, nullptr, MID_ITER_AT_END, 1, &at_end)) < 0) return s;
    if (at_end.type == AT_YESNO ? at_end.as_yes() : at_end.as_int() != 0) break;
    ArgRecord name = arg_text(0, nullptr, 0);
    if ((s = invoke_method(*iterator, nullptr, MID_ITER_NAME, 1, &name)) < 0) return s;
    ArgRecord type[2] = {arg_text(0, name.text(), name.text_length()), arg_empty(0, AT_TYPE_QUERY)};
    if ((s = invoke_method(tp->option_collection, nullptr, MID_COUNT, 2, type)) < 0) return s;
    if (type[1].as_int() == AT_OBJECT) {
      ArgRecord get[2] = {type[0], arg_object(0, nullptr)};
      if ((s = invoke_method(tp->option_collection, nullptr, MID_GET, 2, get)) < 0) return s;
      if (get[1].as_ptr() != nullptr && (s = destroy_object(get[1].as_ptr())) < 0) return s;
    }
    if ((s = invoke_method(*iterator, nullptr, MID_ITERATOR_NEXT, 0, nullptr)) < 0) return s;
  }
  s = destroy_object(tp->option_collection);
  if (s >= 0) tp->option_collection = tp->options_array = nullptr;
  return s;
}

}  // namespace

Status tagset_document_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                               ArgRecord* args) {
  GenericDocumentPart* g = doc_generic(object);
  TagsetDocumentPart* tp = doc_part(object);
  Status result = ST_OK;
  void* iterator = nullptr;
  // What came with the tagset item goes only while the item lives: when it
  // was freed elsewhere, the template went with it.
  if (g->owner == nullptr && host_weakref_resolve(&tp->tagset_item_ref) != nullptr) {
    Status s = ST_OK;
    if (tp->option_collection != nullptr && tp->owns_options != 0) {
      s = release_options(tp, &iterator);
    }
    if (s >= 0 && tp->tagset != nullptr) {
      s = destroy_object(tp->tagset);
      if (s >= 0) tp->tagset = nullptr;
    }
    if (s >= 0 && tp->tagset_item != nullptr) {
      s = host_item_close(tp->tagset_item);
      if (s >= 0) s = host_item_free(tp->tagset_item);
      if (s >= 0) tp->tagset_item = nullptr;
    }
    result = s;
  }
  if (result >= 0 && tp->object_6797 != nullptr) {
    const Status s = destroy_object(tp->object_6797);
    if (s < 0) {
      result = s;
    } else {
      tp->object_6797 = nullptr;
    }
  }
  if (iterator != nullptr) destroy_object(iterator);
  // What the document made itself is its own to free, whoever owns the
  // tagset and whether or not the item still lives.
  if (tp->owns_options != 0 && tp->option_collection != nullptr) {
    destroy_object(tp->option_collection);
    if (tp->options_array != nullptr) destroy_object(tp->options_array);
    tp->option_collection = tp->options_array = nullptr;
  }
  if (tp->owns_event_table != 0 && tp->event_table != nullptr) {
    pool_free_unsized(g->allocator, tp->event_table);
  }
  tp->event_table = nullptr;
  if (tp->text_builder != nullptr) destroy_object(tp->text_builder);
  tp->text_builder = nullptr;
  if (tp->owns_string_pool != 0 && tp->string_pool != nullptr) destroy_object(tp->string_pool);
  tp->string_pool = nullptr;
  character_map_blocks_free(object);
  destroy_through_parent(object, data, count, args);
  return result;
}

}  // namespace qor::tagset
