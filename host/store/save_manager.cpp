// The save manager (RPX.SAVEMANAGER) that a template's save-to-store method
// receives, and the host's save and load of a whole template.
//
// Method 659 makes the object table of a save for a member of the item;
// method 660 writes that table into its member and releases it. A manager
// destroyed with tables still open releases them unwritten.
#include <algorithm>

#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"
#include "host/store/store.h"

namespace qor::host {
namespace {

// Saves a template object as a store item and loads it back, and defines the manager class that
// the template's own save works with. Saving opens the item, writes the class names and runs the
// object's save with a fresh manager, from which it can get string tables and hand them back for
// writing. Loading reads the class names and the strings first, since the new object needs both
// before its MID_LOAD can run. The manager's list owns the tables still open, and a save keeps the
// item only if the steps before the close succeeded.
struct SaveManagerPart {
  std::vector<ObjectTable*>* tables;
};

// Members an item holds beside the record stream.
constexpr std::string_view kDefMember = "_def_";
// Loading looks for the strings under this name only, while method 659 takes the member name from
// its caller, so a template's save has to pass the same one.
constexpr std::string_view kStringsMember = "_strings_";
constexpr std::string_view kClassMember = "_class_";

std::vector<ObjectTable*>& tables_of(void* object, const BindingData* data) {
  return *instance_part<SaveManagerPart>(object, data)->tables;
}

Status manager_create(void* first, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  void* object = nullptr;
  Status s = create_through_parent(first, data, count, args, &object);
  if (s < 0) return s;
  // The list is made only after the parent has created the object, because it is stored in the
  // object's own part.
  instance_part<SaveManagerPart>(object, data)->tables = new std::vector<ObjectTable*>();
  return s;
}

Status manager_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                       ArgRecord* args) {
  for (ObjectTable* t : tables_of(object, data)) object_table_free(t);
  delete instance_part<SaveManagerPart>(object, data)->tables;
  // The parent's destroy comes last, as the lines above still read the list through the object.
  return destroy_through_parent(object, data, count, args);
}

// 659: {0, handle, out}, {0, handle, the item}, {0, text, the member name},
// {0, integer, the table kind: 2, string values, the one kind the host keeps}.
// The out record receives the table.
Status manager_object_table(void* object, const BindingData* data, int32_t, int32_t count,
                            ArgRecord* args) {
  if (args == nullptr || count < 4 || args[1].type != AT_HANDLE || args[2].type != AT_TEXT ||
      args[2].address == nullptr) {
    host_message(990, 4, {std::to_string(MID_OBJECT_TABLE)});
    return ST_ARG_REJECTED;
  }
  const std::string_view member(args[2].text(), args[2].text_length());
  Status s = store_check_name(member, "member");
  if (s < 0) return s;
  ObjectTable* table = object_table_new(args[1].as_ptr(), member);
  // From here the manager owns the table; the caller gets a bare handle, valid until method 660 or
  // the manager's destroy frees it.
  tables_of(object, data).push_back(table);
  args[0] = arg_handle(args[0].key, table);
  return ST_OK;
}

// 660: {0, handle, the table}.
Status manager_finish(void* object, const BindingData* data, int32_t, int32_t count,
                      ArgRecord* args) {
  std::vector<ObjectTable*>& tables = tables_of(object, data);
  auto* table =
      args != nullptr && count >= 1 ? static_cast<ObjectTable*>(args[0].as_ptr()) : nullptr;
  auto it = std::find(tables.begin(), tables.end(), table);
  // The pointer is only compared with the list before this test, so a null, foreign or already
  // finished handle is rejected without being dereferenced.
  if (table == nullptr || it == tables.end()) return ST_ARG_REJECTED;
  const Status s = object_table_write(table);
  // The table leaves the list before it is freed, whether or not the write succeeded; otherwise
  // destroy would free it a second time. A failed write therefore can't be retried with the same
  // handle.
  tables.erase(it);
  object_table_free(table);
  return s;
}

constexpr HostMethod kManagerMethods[] = {
    {MID_CREATE, &manager_create},
    {MID_DESTROY, &manager_destroy},
    {MID_OBJECT_TABLE, &manager_object_table},
    {MID_SAVE_FINISH, &manager_finish},
};

Status open_member(void* entry, std::string_view name, int32_t access, void** out) {
  return hostimpl::host_store_open(entry, out, name.data(), static_cast<int32_t>(name.size()), 0,
                                   STORE_OPEN_MEMBER, access, nullptr);
}

// "_class_": "*c" the family, "*c" the class of the saved object.
Status write_class_member(void* entry, void* object) {
  const HostClass* cls = class_of(object_class(object));
  void* member = nullptr;
  Status s = open_member(entry, kClassMember, STORE_WRITE, &member);
  if (s < 0) return s;
  // Each "*c" takes a 32-bit count and then an address from the variable arguments, hence the
  // casts. A family of 3 characters and a class of 11 give a count at offset 0, characters at 4 to
  // 6, one pad byte, a count at 8 and characters at 12 to 22.
  s = host_store_write(member, "*c *c", static_cast<int32_t>(cls->family.size()),
                       cls->family.data(), static_cast<int32_t>(cls->name.size()),
                       cls->name.data());
  const Status closed =
      hostimpl::host_store_close(member, s >= 0 ? STORE_CLOSE_KEEP : STORE_CLOSE_DROP);
  return s < 0 ? s : closed;
}

Status read_class_member(void* entry, std::string* family, std::string* name) {
  void* member = nullptr;
  Status s = open_member(entry, kClassMember, STORE_READ, &member);
  if (s < 0) return s;
  StoreReader* r = store_handle_reader(member);
  s = reader_get_text(r, family);
  // The reader moves forward as it reads, so the class name can only be read after the family.
  if (s >= 0) s = reader_get_text(r, name);
  hostimpl::host_store_close(member, STORE_CLOSE_DROP);
  return s;
}

Status read_strings(void* entry, std::string_view item, LoadContext* context) {
  void* member = nullptr;
  Status s = open_member(entry, kStringsMember, STORE_READ, &member);
  if (s < 0) return s;
  s = load_context_read(store_handle_reader(member), item, kStringsMember, context);
  hostimpl::host_store_close(member, STORE_CLOSE_DROP);
  return s;
}

Status save_into(void* entry, void* object) {
  // The class goes in before the object's own save, because loading must know which class to
  // create before it can call any method.
  Status s = write_class_member(entry, object);
  if (s < 0) return s;
  void* manager = nullptr;
  s = object_new("RPX", "SAVEMANAGER", &manager);
  if (s < 0) return s;
  ArgRecord args[2] = {arg_handle(0, entry), arg_object(0, manager)};
  s = invoke_method(object, nullptr, MID_SAVE_TO_STORE, 2, args);
  // The manager lives for this one call, so the object's save must finish its tables before it
  // returns.
  object_destroy(manager);
  return s;
}

Status load_from(void* entry, std::string_view item, void** out) {
  std::string family, name;
  Status s = read_class_member(entry, &family, &name);
  if (s < 0) return s;
  // The context is local and reaches MID_LOAD by address, so the loaded object must not keep that
  // pointer after the call.
  LoadContext context;
  s = read_strings(entry, item, &context);
  if (s < 0) return s;
  void* def = nullptr;
  s = open_member(entry, kDefMember, STORE_READ, &def);
  if (s < 0) return s;
  // The loaded object gets a memory context of its own, released with it:
  // what its load allocates (arrays of a class's group) lives there.
  void* pool = hostimpl::host_heap_pool_create(1024, 1024, 2);
  if (pool == nullptr) {
    hostimpl::host_store_close(def, STORE_CLOSE_DROP);
    return ST_NO_MEMORY;
  }
  ArgRecord memory = arg_handle(ARG_MEMORY_CONTEXT, pool);
  void* object = nullptr;
  s = object_new(family, name, &object, 1, &memory);
  if (s >= 0) {
    // Attaching hands the pool to the object. Before this point a failure must destroy the pool
    // here; afterwards object_destroy is enough.
    heap_pool_attach(object, pool);
  } else {
    hostimpl::host_heap_pool_destroy(pool);
  }
  if (s >= 0) {
    ArgRecord args[2] = {arg_handle(0, def), arg_handle(0, &context)};
    s = invoke_method(object, nullptr, MID_LOAD, 2, args);
    if (s < 0) {
      object_destroy(object);
      // Cleared so that the caller doesn't receive a pointer to the destroyed object.
      object = nullptr;
    }
  }
  hostimpl::host_store_close(def, STORE_CLOSE_DROP);
  *out = object;
  return s;
}

}  // namespace

Status store_save_object(std::string_view name, void* object) {
  if (object == nullptr) return ST_ARG_REJECTED;
  void* entry = nullptr;
  Status s =
      hostimpl::host_store_open(nullptr, &entry, name.data(), static_cast<int32_t>(name.size()), 0,
                                STORE_OPEN_ENTRY, STORE_WRITE, nullptr);
  if (s < 0) return s;
  s = save_into(entry, object);
  const Status closed =
      hostimpl::host_store_close(entry, s >= 0 ? STORE_CLOSE_KEEP : STORE_CLOSE_DROP);
  // An earlier error wins over the close status, but a failed close alone still turns the save
  // into a failure.
  if (s >= 0 && closed < 0) s = closed;
  if (s < 0) host_message(990, 46, {name});
  return s;
}

Status store_load_object(std::string_view name, void** out) {
  *out = nullptr;
  void* entry = nullptr;
  Status s =
      hostimpl::host_store_open(nullptr, &entry, name.data(), static_cast<int32_t>(name.size()), 0,
                                STORE_OPEN_ENTRY, STORE_READ, nullptr);
  // A failed open returns here, before message 53, which covers failures inside an item that did
  // open.
  if (s < 0) return s;
  s = load_from(entry, name, out);
  hostimpl::host_store_close(entry, STORE_CLOSE_DROP);
  if (s < 0) host_message(990, 53, {name});
  return s;
}

// Must run before the first save, since save_into creates its manager by this family and class
// name.
void store_classes_start() {
  host_class_define({"RPX", "SAVEMANAGER", "RPX.RPX", sizeof(SaveManagerPart), kManagerMethods,
                     static_cast<uint32_t>(std::size(kManagerMethods))});
}

}  // namespace qor::host
