// The host's side of TEMPLATE.PACKAGE: its instance fields (paths, files,
// properties, publish kind), its switches CLEAR and NO_PUBLISHING_FRAMEWORK,
// the load of its frame, the release of what it holds, and its dump.
#include "host/template/package_template.h"

#include <cstring>
#include <string>

#include "common/abi/package_template.h"
#include "common/host.h"
#include "host/internal.h"
#include "host/services.h"
#include "host/template/frame_reader.h"
#include "host/template/template_instance.h"

namespace qor::host {
namespace {

// Restores a stored package into its instance fields, prints them and releases them. load_frame
// passes package_load one tag at a time, and the tag picks the reader for publish kind, properties
// or paths. Properties and paths are linked and counted before they are filled, so
// package_release, which walks by the counts, also reaches half-read ones after a failure. The
// fields sit behind the TemplatePart in the instance data, where load, destroy and dump find them
// through the same helper. At class start the two switches become yes/no attributes.
PackagePart* package_of(void* object) {
  return reinterpret_cast<PackagePart*>(static_cast<uint8_t*>(object) + kInstanceDataOffset +
                                        sizeof(TemplatePart));
}

// Null is allowed, so optional items need no test. Only the block itself goes; whatever it points
// to must be released before it.
void release(void* block) {
  if (block != nullptr) host_allocator()->free(host_allocator(), block, 0, FREE_UNSIZED);
}

// Gives a zeroed record or null. The readers depend on the zeros: null next pointers end the
// lists, a null slot means the item was not read yet, and file_count starts at 0.
template <class T>
T* new_record() {
  HostAllocator* a = host_allocator();
  auto* r = static_cast<T*>(a->allocate(a, sizeof(T), 2, 0));
  if (r != nullptr) std::memset(r, 0, sizeof(T));
  return r;
}

// The lists are walked by their counts, as the store and the source do.
void package_release(PackagePart* p) {
  PackagePath* path = p->path_list;
  for (int32_t i = 0; i < p->path_count && path != nullptr; ++i) {
    // Taken now because the path record is gone by the time the loop steps on.
    PackagePath* next = path->next;
    PackageItem* f = path->files;
    for (int32_t k = 0; k < path->file_count && f != nullptr; ++k) {
      PackageItem* n = f->next;
      release(f);
      f = n;
    }
    // Only the item records are released, not their texts, which came from the load context.
    release(path->path);
    release(path->filename);
    release(path->mimetypes);
    release(path->mimetype);
    release(path);
    path = next;
  }
  PackageProperty* q = p->property_list;
  for (int32_t i = 0; i < p->property_count && q != nullptr; ++i) {
    PackageProperty* next = q->next;
    release(q->name);
    release(q->value);
    release(q);
    q = next;
  }
  // With lists and counts reset, a further call finds nothing to do. That matters because
  // package_load releases before it reads and package_destroy releases again later.
  p->path_list = nullptr;
  p->path_count = 0;
  p->property_list = nullptr;
  p->property_count = 0;
}

// The package's own records go first, while the instance that points to them still exists.
Status package_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  package_release(package_of(object));
  return destroy_through_parent(object, data, count, args);
}

// "ii": the item's kind, which must be `kind` (or, for files, one of 1 to
// 7), and the index of its text.
Status read_item(const FrameReader& f, int32_t low, int32_t high, PackageItem** out) {
  int32_t kind = 0;
  HostString* text = nullptr;
  Status s = reader_get_i32(f.r, &kind);
  if (s >= 0) s = f.string(&text);
  if (s < 0) return s;
  // Checked before the record is allocated, so a refused item leaves nothing to free and *out
  // untouched.
  if (kind < low || kind > high || text == nullptr) return ST_STORE_DAMAGED;
  auto* item = new_record<PackageItem>();
  if (item == nullptr) return ST_NO_MEMORY;
  item->kind = kind;
  item->text = text;
  // Equal bounds mean an item of one fixed kind, whose value is its text. Files are read with a
  // range of kinds, and their value stays null.
  if (low == high) item->value = text;
  *out = item;
  return ST_OK;
}

// Reads a count, then a name and a value item for each property, in that order.
Status read_properties(const FrameReader& f, PackagePart* p) {
  int32_t n = 0;
  Status s = reader_get_i32(f.r, &n);
  // Refuses a count larger than the bytes left, since each entry takes at least one: with 10 bytes
  // left, 11 is refused before anything is allocated.
  if (s >= 0) s = f.count(n);
  // Starts from the present tail, so a second properties record in the same frame adds to the list
  // instead of replacing it.
  PackageProperty* last = p->property_list;
  while (last != nullptr && last->next != nullptr) last = last->next;
  for (int32_t i = 0; s >= 0 && i < n; ++i) {
    auto* q = new_record<PackageProperty>();
    if (q == nullptr) return ST_NO_MEMORY;
    (last != nullptr ? last->next : p->property_list) = q;
    last = q;
    // Counted before its items are read; otherwise a failure in read_item would leave a linked
    // property that package_release does not reach.
    ++p->property_count;
    s = read_item(f, PACKAGE_PROPERTY_NAME, PACKAGE_PROPERTY_NAME, &q->name);
    if (s >= 0) s = read_item(f, PACKAGE_PROPERTY_VALUE, PACKAGE_PROPERTY_VALUE, &q->value);
  }
  return s;
}

// The path text must come first. File name and MIME type items may follow in any order, each at
// most once, until the file list, which must be present and ends the path.
Status read_path(const FrameReader& f, PackagePath* path) {
  int16_t tag = 0;
  Status s = reader_get_i16(f.r, &tag);
  if (s >= 0 && tag != TAG_PATH) return ST_STORE_DAMAGED;
  if (s >= 0) s = read_item(f, PACKAGE_PATH_TEXT, PACKAGE_PATH_TEXT, &path->path);
  while (s >= 0) {
    s = reader_get_i16(f.r, &tag);
    if (s < 0) return s;
    PackageItem** slot = nullptr;
    int32_t kind = 0;
    switch (tag) {
      case TAG_PATH_FILENAME:
        slot = &path->filename;
        kind = PACKAGE_FILENAME;
        break;
      case TAG_PATH_MIMETYPES:
        slot = &path->mimetypes;
        kind = PACKAGE_MIMETYPES;
        break;
      case TAG_PATH_MIMETYPE:
        slot = &path->mimetype;
        kind = PACKAGE_MIMETYPE;
        break;
      case TAG_PATH_FILES:
        break;
      default:
        return ST_STORE_DAMAGED;
    }
    // The break inside the switch left only the switch; this one leaves the loop. It must stand
    // before the slot test, because slot is null for the file list.
    if (tag == TAG_PATH_FILES) break;
    // A repeated tag is damage; reading it would overwrite the pointer to the first item and lose
    // that record.
    if (*slot != nullptr) return ST_STORE_DAMAGED;
    s = read_item(f, kind, kind, slot);
  }
  int32_t n = 0;
  if (s >= 0) s = reader_get_i32(f.r, &n);
  if (s >= 0) s = f.count(n);
  PackageItem* last = nullptr;
  for (int32_t i = 0; s >= 0 && i < n; ++i) {
    PackageItem* file = nullptr;
    // Unlike paths and properties, a file is linked and counted after reading, as read_item
    // creates the record only once its data has passed.
    s = read_item(f, PACKAGE_FILE_BODY, PACKAGE_FILE_DATA, &file);
    if (s < 0) break;
    (last != nullptr ? last->next : path->files) = file;
    last = file;
    ++path->file_count;
  }
  return s;
}

// Appends like read_properties, with each path linked and counted before read_path fills it.
Status read_paths(const FrameReader& f, PackagePart* p) {
  int32_t n = 0;
  Status s = reader_get_i32(f.r, &n);
  if (s >= 0) s = f.count(n);
  PackagePath* last = p->path_list;
  while (last != nullptr && last->next != nullptr) last = last->next;
  for (int32_t i = 0; s >= 0 && i < n; ++i) {
    auto* path = new_record<PackagePath>();
    if (path == nullptr) return ST_NO_MEMORY;
    (last != nullptr ? last->next : p->path_list) = path;
    last = path;
    ++p->path_count;
    s = read_path(f, path);
  }
  return s;
}

// A load replaces what the instance held: the old lists are released before the parent's load and
// the frame are read. After a failure the instance keeps what was read so far, ready for
// package_release.
Status package_load(void* object, const BindingData* data, int32_t, int32_t count,
                    ArgRecord* args) {
  PackagePart* p = package_of(object);
  package_release(p);
  // Stays in force when the frame has no publish record.
  p->publish_kind = PUBLISH_NONE;
  // Set by the tag, not by the number of paths, so a stored count of 0 is accepted while a missing
  // record is not.
  bool paths_read = false;
  const Status s = load_frame(object, data, count, args, [&](const FrameReader& f, int16_t tag) {
    switch (tag) {
      case TAG_PUBLISH_KIND: {
        int32_t kind = 0;
        const Status r = reader_get_i32(f.r, &kind);
        if (r < 0) return r;
        if (kind < PUBLISH_ARCHIVE || kind > PUBLISH_SUBSCRIBERS) return ST_STORE_DAMAGED;
        p->publish_kind = kind;
        return ST_OK;
      }
      case TAG_PROPERTIES:
        return read_properties(f, p);
      case TAG_PATH_COUNT:
        paths_read = true;
        return read_paths(f, p);
      default:
        // Only the tag is known at this point, not the record's length, so an unknown record
        // cannot be skipped.
        return ST_LOAD_FAILED;
    }
  });
  if (s < 0) return s;
  // Every stored package has its path count.
  return paths_read ? s : ST_STORE_DAMAGED;
}

// Gives an empty string for a missing item or text, which lets the dump print half-read records.
std::string text_of(const PackageItem* item) {
  return item != nullptr && item->text != nullptr
             ? std::string(item->text->text, item->text->length)
             : std::string();
}

// Paired by index with kSwitchBits: CLEAR takes bit 4 and NO_PUBLISHING_FRAMEWORK bit 5. Both
// arrays must keep the same order and length.
constexpr const char* kSwitches[] = {"CLEAR", "NO_PUBLISHING_FRAMEWORK"};
// Bits of the package's switches, kept with stored templates.
constexpr int32_t kSwitchBits[] = {4, 5};

}  // namespace

// Prints the publish kind if there is one, then the properties, then one line per path, such as
// path "a" files body code filename "b". The word tables are indexed by distance from the first
// kind, so they must follow the order of the constants.
std::string package_dump(void* object, int depth) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  const PackagePart* p = package_of(object);
  static constexpr const char* kKinds[] = {"archive", "webdav", "queue", "email", "subscribers"};
  static constexpr const char* kFiles[] = {"body",       "contents", "pages", "frame",
                                           "stylesheet", "code",     "data"};
  std::string out;
  if (p->publish_kind >= PUBLISH_ARCHIVE && p->publish_kind <= PUBLISH_SUBSCRIBERS) {
    out += indent + "publish " + kKinds[p->publish_kind - PUBLISH_ARCHIVE] + "\n";
  }
  const PackageProperty* q = p->property_list;
  for (int32_t i = 0; i < p->property_count && q != nullptr; ++i, q = q->next) {
    out += indent + "property " + text_of(q->name) + " = \"" + text_of(q->value) + "\"\n";
  }
  const PackagePath* path = p->path_list;
  for (int32_t i = 0; i < p->path_count && path != nullptr; ++i, path = path->next) {
    out += indent + "path \"" + text_of(path->path) + "\" files";
    const PackageItem* f = path->files;
    for (int32_t k = 0; k < path->file_count && f != nullptr; ++k, f = f->next) {
      if (f->kind >= PACKAGE_FILE_BODY && f->kind <= PACKAGE_FILE_DATA) {
        out += std::string(" ") + kFiles[f->kind - PACKAGE_FILE_BODY];
      }
    }
    if (path->filename != nullptr) out += " filename \"" + text_of(path->filename) + "\"";
    if (path->mimetypes != nullptr) out += " mimetypes \"" + text_of(path->mimetypes) + "\"";
    if (path->mimetype != nullptr) out += " mimetype \"" + text_of(path->mimetype) + "\"";
    out += "\n";
  }
  return out;
}

// True only for an instance of exactly this class, not of one derived from it. The order of the
// tests matters: node is compared only after class_find succeeded.
bool is_package(void* object) {
  const ClassNode* node = nullptr;
  return object != nullptr && class_find("TEMPLATE", "PACKAGE", &node) >= 0 &&
         object_class(object) == node;
}

// Does nothing for a class of another name, so it can be called with any class.
void package_class_start(HostClass* cls) {
  if (cls->full != "TEMPLATE.PACKAGE") return;
  host_bind(cls, MID_LOAD, &package_load);
  host_bind(cls, MID_DESTROY, &package_destroy);
  for (size_t i = 0; i < std::size(kSwitches); ++i) {
    const int32_t id =
        hostimpl::host_id_lookup(kSwitches[i], static_cast<int32_t>(std::strlen(kSwitches[i])));
    AttrRow row = host_attr_row(id, -1, 0, AT_YESNO);
    // The row is made without its bit, which is set here before the row is added to the class.
    row.bit = kSwitchBits[i];
    cls->attributes.push_back(row);
  }
}

}  // namespace qor::host
