// TEMPLATE.PACKAGE: the host's class, completed here with the compile of a
// package definition (PUBLISH, PATH and their clauses), its store in the
// template record stream and its source.
#include "template/compile/template_package.h"

#include <cstring>
#include <string>

#include "common/abi/package_template.h"
#include "common/abi/store.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "package_grammar.h"
#include "template/compile/template_completion.h"
#include "template/compile/template_family.h"
#include "template/compile/template_pool.h"
#include "template/compile/template_shared.h"

namespace qor::tmpl {

namespace {

// The package's own fields lie directly behind the TemplatePart of the same instance, so the byte
// address of the part plus sizeof(TemplatePart) reaches them. A change to that layout must be
// followed here.
PackagePart* package_part(void* instance, const BindingData* data) {
  return reinterpret_cast<PackagePart*>(instance_part<uint8_t>(instance, data) +
                                        sizeof(TemplatePart));
}

// The words of the publish kinds (16 to 20) and of the files (1 to 7).
constexpr const char* kPublishWords[] = {"archive", "webdav", "queue", "email", "subscribers"};
// put_files indexes this table with the kind minus PACKAGE_FILE_BODY, so kind 1 gives "body" and
// kind 3 gives "pages". The words must stay in the order of the kinds' numbers.
constexpr const char* kFileWords[] = {"body",       "contents", "pages", "frame",
                                      "stylesheet", "code",     "data"};
// The assertions compare only the number of words with the range of kinds; two swapped words would
// still compile and put the wrong word in the source.
static_assert(std::size(kPublishWords) == PUBLISH_SUBSCRIBERS - PUBLISH_ARCHIVE + 1);
static_assert(std::size(kFileWords) == PACKAGE_FILE_DATA - PACKAGE_FILE_BODY + 1);

// The compile state; a new one takes up the instance's lists where they
// end, so that a recompile appends to them and the counts stay right.
PackageBuildState* build_state(TemplatePart* part, PackagePart* p) {
  auto* st = static_cast<PackageBuildState*>(template_scratch(part));
  // The scratch record starts zero-filled, so a set path_link marks a state that is already taken
  // up. It is returned as it stands, which keeps the list tails from one action to the next.
  if (st == nullptr || st->path_link != nullptr) return st;
  st->path_link = &p->path_list;
  st->last_path = nullptr;
  for (PackagePath* path = p->path_list; path != nullptr; path = path->next) st->last_path = path;
  st->last_file = nullptr;
  // Only the last path's files are walked, because a new file can join that path alone.
  if (st->last_path != nullptr) {
    for (PackageItem* f = st->last_path->files; f != nullptr; f = f->next) st->last_file = f;
  }
  st->last_property = nullptr;
  for (PackageProperty* q = p->property_list; q != nullptr; q = q->next) st->last_property = q;
  return st;
}

template <class T>
T* new_record(TemplatePart* part) {
  // The zero fill is what ends the lists: next pointers, clause slots and counts are null or 0
  // until an action sets them, and the walks in save and source rely on that.
  auto* r = static_cast<T*>(template_alloc(part, sizeof(T), ALLOC_RECORD));
  if (r != nullptr) std::memset(r, 0, sizeof(T));
  return r;
}

// An item takes its place in the package; a later statement for the same
// place (FILENAME twice, say) replaces the earlier item, which is freed.
void place_item(TemplatePart* part, PackageItem** slot, PackageItem* item) {
  // Only the item record is freed. Its text is a string of the instance's pool, which the file
  // items of a path may share. The second test keeps an item placed twice from being freed while
  // in use.
  if (*slot != nullptr && *slot != item) template_free(part, *slot);
  *slot = item;
}

// Applies one of the package's own operations to its lists. Operations 14, 17, 18 and the text
// form of 16 need an item, which is made before the switch; from there each branch either links it
// into the package or frees it, so a new branch must do one of the two.
Status package_action(const GrammarCall& a, PackagePart* p, PackageBuildState* st) {
  PackageItem* item = nullptr;
  if (a.op == 14 || a.op == 17 || a.op == 18 || (a.op == 16 && a.a1 == PACKAGE_PATH_TEXT)) {
    item = new_record<PackageItem>(a.part);
    if (item == nullptr) return ST_NO_MEMORY;
    // Operation 17 brings a file word whose kind is already in a1, so no token text is read; the
    // item takes its text from the path further down.
    if (a.op != 17) {
      HostString* text = token_value(a);
      if (text == nullptr) return ST_NO_MEMORY;
      item->text = item->value = text;
      item->kind = a.a1;
    }
  }
  switch (a.op) {
    case 13:
      p->publish_kind = a.a1;
      return ST_OK;
    case 14:
      // A name opens a property and a value goes to the property opened last. Name, value, name
      // thus leaves two properties, the second with a null value; a value with no property to take
      // it is dropped.
      if (a.a1 == PACKAGE_PROPERTY_NAME) {
        auto* q = new_record<PackageProperty>(a.part);
        if (q == nullptr) {
          template_free(a.part, item);
          return ST_NO_MEMORY;
        }
        q->name = item;
        if (st->last_property != nullptr) {
          st->last_property->next = q;
        } else {
          p->property_list = q;
        }
        st->last_property = q;
        ++p->property_count;
      } else if (st->last_property != nullptr) {
        place_item(a.part, &st->last_property->value, item);
      } else {
        template_free(a.part, item);
      }
      return ST_OK;
    case 16:
      // A path takes two actions: a1 of 0 links an empty record and counts it, then
      // PACKAGE_PATH_TEXT fills the path item of that record. The count therefore matches the list
      // even when no text follows.
      if (a.a1 == 0) {
        auto* path = new_record<PackagePath>(a.part);
        if (path == nullptr) return ST_NO_MEMORY;
        if (st->last_path != nullptr) {
          st->last_path->next = path;
        } else {
          *st->path_link = path;
        }
        st->last_path = path;
        ++p->path_count;
        // Without this reset the new path's first file would be chained behind the previous path's
        // last file, and the new path's own list would stay empty.
        st->last_file = nullptr;
      } else if (st->last_path != nullptr) {
        place_item(a.part, &st->last_path->path, item);
        // Kept for operation 17, which gives this text to the files that follow, so the path text
        // has to be handled before the path's files.
        st->current_path_text = item->text;
      } else {
        template_free(a.part, item);
      }
      return ST_OK;
    case 17:
      if (st->last_path == nullptr) {
        template_free(a.part, item);
        return ST_OK;
      }
      // The file shares the path's string, and save writes that string's index next to the file's
      // kind. The word body after the path "a.htm" is thus stored as kind 1 with the index of
      // "a.htm".
      item->text = st->current_path_text;
      item->kind = a.a1;
      if (st->last_file != nullptr) {
        st->last_file->next = item;
      } else {
        st->last_path->files = item;
      }
      st->last_file = item;
      ++st->last_path->file_count;
      return ST_OK;
    case 18:
      if (st->last_path == nullptr) {
        template_free(a.part, item);
      } else if (a.a1 == PACKAGE_FILENAME) {
        place_item(a.part, &st->last_path->filename, item);
      } else if (a.a1 == PACKAGE_MIMETYPES) {
        place_item(a.part, &st->last_path->mimetypes, item);
      } else if (a.a1 == PACKAGE_MIMETYPE) {
        place_item(a.part, &st->last_path->mimetype, item);
      } else {
        template_free(a.part, item);
      }
      return ST_OK;
    default:
      return ST_OK;
  }
}

Status template_package_grammar_action(void* instance, const BindingData* data, int32_t,
                                       int32_t count, ArgRecord* args) {
  GrammarCall a;
  Status s = grammar_call_read(instance, data, count, args, &a);
  if (s < 0) return s;
  if (a.mode == PARSE_MODE_NONE) return ST_OK;
  // Only operation 9 passes in this mode, and being below 13 it goes on to the parent; the
  // package's own lists are not changed.
  if (a.mode == PARSE_MODE_NESTED_ONLY && a.op != 9) return ST_OK;
  const TemplateTraceScope scope(instance);
  PackagePart* p = package_part(instance, data);
  PackageBuildState* st = build_state(a.part, p);
  if (st == nullptr) return action_failed(a, ST_NO_MEMORY);
  // Operations 13, 14, 16, 17 and 18 are handled here, the others by the parent with the arguments
  // unchanged. The parent is called even when the context already holds an error; the check below
  // holds back only the package's own operations.
  if (a.op < 13 || a.op == 15 || a.op > 18) {
    s = invoke_method(instance, data->parent, MID_GRAMMAR_ACTION, count, args);
    return s < 0 ? action_failed(a, s) : s;
  }
  if (a.context->error != 0) return ST_OK;
  s = package_action(a, p, st);
  return s < 0 ? action_failed(a, s) : ST_OK;
}

Status template_package_compile(void* instance, const BindingData* data, int32_t, int32_t count,
                                ArgRecord* args) {
  auto* part = instance_part<TemplatePart>(instance, data);
  const TemplateTraceScope scope(instance);
  const ArgRecord* recompile = nullptr;
  // Argument 0 is not looked at, and when the key is repeated the last record counts.
  for (int32_t i = 1; i < count; ++i) {
    if (args[i].key == ARG_RECOMPILE) recompile = &args[i];
  }
  if (recompile != nullptr && recompile->as_int() != 0 && part->scratch != nullptr) {
    template_free(part, part->scratch);
    // template_scratch makes a record only when the instance has none, so the freed pointer must
    // be cleared here; build_state then finds the list tails afresh.
    part->scratch = nullptr;
  }
  return compile_with_setting_off(instance, data,
                                  reinterpret_cast<void*>(&template_package_grammar), count, args);
}

// --- store

Status write_item(void* writer, void* objects, const PackageItem* item, int32_t kind) {
  // A null item still writes its pair, with the index answered for a null text, so a property
  // without a value takes two pairs like the others.
  int32_t index = 0;
  Status s = host_store_object_index(objects, item != nullptr ? item->text : nullptr, &index, 0);
  if (s >= 0) s = host_store_write(writer, "ii", kind, index);
  return s;
}

Status template_package_save(void* instance, const BindingData* data, int32_t, int32_t count,
                             ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  void* writer = nullptr;
  void* objects = nullptr;
  Status s =
      save_frame_begin(instance, data, count, args, host_store_version() + 1, &writer, &objects);
  const PackagePart* p = package_part(instance, data);
  // A publish kind of 0 and an empty property list leave out their tags altogether, whereas the
  // path count below is written even when it is 0.
  if (s >= 0 && p->publish_kind != 0) {
    s = host_store_write(writer, "si", TAG_PUBLISH_KIND, p->publish_kind);
  }
  if (s >= 0 && p->property_count != 0) {
    s = host_store_write(writer, "s", TAG_PROPERTIES);
    if (s >= 0) s = host_store_write(writer, "i", p->property_count);
    const PackageProperty* q = p->property_list;
    // The count goes out ahead of the records, so it must equal the length of the list: two
    // properties give the tag, 2 and four pairs. package_action keeps this by raising the count
    // with each link.
    for (int32_t i = 0; s >= 0 && i < p->property_count && q != nullptr; ++i, q = q->next) {
      s = write_item(writer, objects, q->name, PACKAGE_PROPERTY_NAME);
      if (s >= 0) s = write_item(writer, objects, q->value, PACKAGE_PROPERTY_VALUE);
    }
  }
  if (s >= 0) s = host_store_write(writer, "si", TAG_PATH_COUNT, p->path_count);
  const PackagePath* path = p->path_list;
  for (int32_t i = 0; s >= 0 && i < p->path_count && path != nullptr; ++i, path = path->next) {
    s = host_store_write(writer, "s", TAG_PATH);
    if (s >= 0) s = write_item(writer, objects, path->path, PACKAGE_PATH_TEXT);
    const struct {
      int16_t tag;
      const PackageItem* item;
      int32_t kind;
    } clauses[] = {{TAG_PATH_FILENAME, path->filename, PACKAGE_FILENAME},
                   {TAG_PATH_MIMETYPES, path->mimetypes, PACKAGE_MIMETYPES},
                   {TAG_PATH_MIMETYPE, path->mimetype, PACKAGE_MIMETYPE}};
    // An absent clause leaves out its tag as well. A path with only a filename gives the path tag
    // and pair, the filename tag and pair, then the files tag and count.
    for (const auto& c : clauses) {
      if (s < 0 || c.item == nullptr) continue;
      s = host_store_write(writer, "s", c.tag);
      if (s >= 0) s = write_item(writer, objects, c.item, c.kind);
    }
    if (s >= 0) s = host_store_write(writer, "s", TAG_PATH_FILES);
    if (s >= 0) s = host_store_write(writer, "i", path->file_count);
    const PackageItem* f = path->files;
    for (int32_t k = 0; s >= 0 && k < path->file_count && f != nullptr; ++k, f = f->next) {
      s = write_item(writer, objects, f, f->kind);
    }
  }
  if (s >= 0) s = host_store_write(writer, "s", TAG_FRAME_END);
  // Every write counts: a stream that lost a record must not be kept.
  return s < 0 ? ST_STORE_FAILED : ST_OK;
}

// --- source

std::string item_text(const PackageItem* item) {
  return item != nullptr ? string_text(item->text) : std::string();
}

Status put_clause(void* list, const char* word, const PackageItem* item) {
  if (item == nullptr) return ST_OK;
  Status s = put_mark(list, MARK_BLOCK);
  if (s >= 0) s = put_word(list, word, std::strlen(word));
  if (s >= 0) s = put_word(list, quoted_text(item_text(item), QUOTE_DOUBLE));
  return s;
}

// The files of a path. A clause takes its words in their fixed order only,
// so a word that comes earlier than the one before it starts a new clause.
Status put_files(void* list, const PackagePath* path) {
  Status s = ST_OK;
  // Starting above the highest kind makes the first file open a clause. Kinds 1, 3, 2 give "Files
  // =" body pages, then "Files =" contents, because 2 is not above 3; a repeated word also opens a
  // new clause.
  int32_t previous = PACKAGE_FILE_DATA + 1;
  for (const PackageItem* f = path->files; s >= 0 && f != nullptr; f = f->next) {
    // Keeps the table index in range; a skipped file leaves the previous kind as it was.
    if (f->kind < PACKAGE_FILE_BODY || f->kind > PACKAGE_FILE_DATA) continue;
    if (f->kind <= previous) {
      s = put_mark(list, MARK_BLOCK);
      if (s >= 0) s = put_word(list, "Files =", 7);
      if (s >= 0) s = put_mark(list, 0);
    }
    if (s >= 0) s = put_word(list, kFileWords[f->kind - PACKAGE_FILE_BODY]);
    if (s >= 0) s = put_mark(list, 0);
    previous = f->kind;
  }
  return s;
}

Status put_publish(void* list, const PackagePart* p) {
  if (p->publish_kind == 0 && p->property_count == 0) return ST_OK;
  Status s = put_word(list, "Publish =", 9);
  if (s >= 0) s = put_mark(list, 0);
  // With properties but no publish kind the value is 0, so no word is written and the properties
  // follow "Publish =" directly.
  if (s >= 0 && p->publish_kind >= PUBLISH_ARCHIVE && p->publish_kind <= PUBLISH_SUBSCRIBERS) {
    s = put_word(list, kPublishWords[p->publish_kind - PUBLISH_ARCHIVE]);
    if (s >= 0) s = put_mark(list, 0);
  }
  if (s >= 0 && p->property_count != 0) {
    s = put_word(list, "properties (", 12);
    if (s >= 0) s = put_mark(list, 0);
    const PackageProperty* q = p->property_list;
    for (int32_t i = 0; s >= 0 && i < p->property_count && q != nullptr; ++i, q = q->next) {
      // The name goes out as it stands and the value in double quotes, with a join mark on each
      // side of the equals sign.
      s = put_word(list, item_text(q->name));
      if (s >= 0) s = put_mark(list, MARK_JOIN);
      if (s >= 0) s = put_word(list, "=", 1);
      if (s >= 0) s = put_mark(list, MARK_JOIN);
      if (s >= 0) s = put_word(list, quoted_text(item_text(q->value), QUOTE_DOUBLE));
    }
    if (s >= 0) s = put_word(list, ")", 1);
  }
  if (s >= 0) s = put_mark(list, MARK_END_STATEMENT);
  return s;
}

Status template_package_write_source(void* instance, const BindingData* data, int32_t,
                                     int32_t count, ArgRecord* args) {
  const TemplateTraceScope scope(instance);
  SourceArgs a;
  bool done = false;
  Status s = source_begin(instance, data, count, args, &a, &done);
  if (done) return s;
  const PackagePart* p = package_part(instance, data);
  // The package's statements go into the list first, and the parent's writer adds its own at the
  // end with the same arguments. A failure before that point keeps the parent from running.
  s = put_publish(a.list, p);
  const PackagePath* path = p->path_list;
  for (int32_t i = 0; s >= 0 && i < p->path_count && path != nullptr; ++i, path = path->next) {
    s = put_mark(a.list, MARK_BLOCK);
    if (s >= 0) s = put_word(a.list, "Path", 4);
    if (s >= 0) s = put_word(a.list, quoted_text(item_text(path->path), QUOTE_DOUBLE));
    if (s >= 0 && path->file_count != 0) s = put_files(a.list, path);
    if (s >= 0) s = put_clause(a.list, "Filename =", path->filename);
    if (s >= 0) s = put_clause(a.list, "Mimetypes =", path->mimetypes);
    if (s >= 0) s = put_clause(a.list, "Mimetype =", path->mimetype);
    if (s >= 0) s = put_mark(a.list, MARK_END_STATEMENT);
    if (s >= 0) s = put_mark(a.list, MARK_BLOCK);
  }
  if (s < 0) return s;
  return invoke_method(instance, data->parent, MID_WRITE_SOURCE, count, args);
}

// Each of these methods also reaches the parent's method of the same id: the grammar action for
// operations it does not handle, save at its start, source at its end and compile through
// compile_with_setting_off.
constexpr MethodSpec kMethods[] = {
    {MID_COMPILE, &template_package_compile},
    {MID_GRAMMAR_ACTION, &template_package_grammar_action},
    {MID_SAVE, &template_package_save},
    {MID_WRITE_SOURCE, &template_package_write_source},
};

}  // namespace

Status template_package_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = host_template_completion(kMethods);
  return class_define(request, kSpec);
}

}  // namespace qor::tmpl
