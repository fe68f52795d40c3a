/*
 * Builds the objects and the folder that the store tests work on, and runs the driver as a child
 * process for them. A node from node_new is saved through its MID_SAVE_TO_STORE method, which
 * opens member "_def_" and calls MID_SAVE on the same object; a child is written inside its
 * parent's frame, and node_load reads the same tags back. StoreTest points the store root at a new
 * folder before a test and expects no open store handle after it. run_qor uses none of this
 * in-process state, so tests name the store folder in its arguments.
 */
#include "tests/host/store_fixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"

namespace qor::testing_store {
namespace {

// The record listing test spells these numbers out, so a change here changes its expected text.
// They are written as "s" records and must differ from the frame tags, because node_load tells
// them apart in one switch.
constexpr int16_t kTagValue = 100;
constexpr int16_t kTagChild = 101;
constexpr int16_t kTagLabel = 102;

NodePart* part(void* object, const BindingData* data) {
  return instance_part<NodePart>(object, data);
}

Status node_destroy(void* object, const BindingData* data, int32_t, int32_t count,
                    ArgRecord* args) {
  // A node owns its child, so a child must not be shared by two nodes or destroyed by the caller
  // as well. It goes before the parent class's destroy, while this part can still be read.
  destroy_object(part(object, data)->child);
  return destroy_through_parent(object, data, count, args);
}

// Frame: "sl" 613 version+1; "si" 100 value; ["s" 102, the label as a typed
// value]; ["s" extra tag]; "s" 101 and the child object; "s" 614.
Status node_save(void* object, const BindingData* data, int32_t, int32_t, ArgRecord* args) {
  NodePart* p = part(object, data);
  void* w = args[0].as_ptr();
  void* table = args[1].as_ptr();
  if (host_store_write(w, "sl si", TAG_FRAME_BEGIN, host_store_version() + 1, kTagValue, p->value) <
      0) {
    return ST_STORE_FAILED;
  }
  // The check follows the first write, so a failing save leaves a half-written frame behind, which
  // the store must then discard.
  if (p->fail_save != 0) return ST_STORE_FAILED;
  if (p->label != nullptr) {
    const ArgRecord label = arg_string(ARG_NAME, p->label);
    if (host_store_write(w, "s", kTagLabel) < 0 || host_store_write_value(w, &label, table) < 0) {
      return ST_STORE_FAILED;
    }
  }
  if (p->extra_tag != 0 && host_store_write(w, "s", p->extra_tag) < 0) return ST_STORE_FAILED;
  // A node without a child still writes tag 101, followed by an empty object, so the tag is
  // present in every complete frame.
  if (host_store_write(w, "s", kTagChild) < 0 || host_store_write_object(w, p->child, table) < 0 ||
      host_store_write(w, "s", TAG_FRAME_END) < 0) {
    return ST_STORE_FAILED;
  }
  return ST_OK;
}

Status node_load(void* object, const BindingData* data, int32_t, int32_t, ArgRecord* args) {
  NodePart* p = part(object, data);
  StoreReader* r = host::store_handle_reader(args[0].as_ptr());
  const auto* context = static_cast<const host::LoadContext*>(args[1].as_ptr());
  std::deque<std::vector<ArgRecord>> arena;
  // Each tag decides what is read next, until the end tag of this node's own frame; a child's end
  // tag is consumed while the child is read.
  while (true) {
    int16_t tag = 0;
    int32_t version = 0;
    Status s = host_store_read(r, "s", &tag);
    if (s < 0) return s;
    switch (tag) {
      case TAG_FRAME_BEGIN:
        s = host_store_read(r, "l", &version);
        break;
      case kTagValue:
        s = host_store_read(r, "i", &p->value);
        break;
      case kTagLabel: {
        ArgRecord label{};
        s = host::reader_get_value(r, *context, &arena, &label);
        p->label = static_cast<HostString*>(label.as_ptr());
        break;
      }
      case kTagChild:
        s = host::reader_get_object(r, *context, &p->child);
        break;
      case TAG_FRAME_END:
        return ST_OK;
      default:
        // A tag carries no length, so an unknown one cannot be stepped over.
        return ST_LOAD_FAILED;
    }
    if (s < 0) return s;
  }
}

// The whole-template save: an identifier, the object table, member "_def_"
// with the node's frames, the table written at the end.
Status node_save_to_store(void* object, const BindingData*, int32_t, int32_t, ArgRecord* args) {
  void* entry = args[0].as_ptr();
  void* manager = args[1].as_ptr();
  uint8_t uuid[16];
  char text[kUuidTextLength];
  if (host_uuid_generate(uuid) < 0 || host_uuid_format(uuid, text, sizeof text) < 0) {
    return ST_STORE_FAILED;
  }
  // Slot 0 receives the result, here the table that the save shares for strings and objects.
  ArgRecord get[4] = {arg_handle(0, nullptr), arg_handle(0, entry), arg_text(0, "_strings_"),
                      arg_int(0, 2)};
  if (invoke_method(manager, nullptr, MID_OBJECT_TABLE, 4, get) < 0) return ST_STORE_FAILED;
  void* table = get[0].as_ptr();
  void* member = nullptr;
  if (host_store_open(entry, &member, "_def_", 5, 0, STORE_OPEN_MEMBER, STORE_WRITE, nullptr) < 0) {
    return ST_STORE_FAILED;
  }
  ArgRecord save[2] = {arg_handle(0, member), arg_handle(0, table)};
  const Status saved = invoke_method(object, nullptr, MID_SAVE, 2, save);
  // The member is closed and the table finished even when the save failed, so no handle stays
  // open; the failure is kept in saved and reported last. The table comes after the save because
  // the save fills it.
  host_store_close(member, STORE_CLOSE_KEEP);
  ArgRecord finish[1] = {arg_handle(0, table)};
  const Status finished = invoke_method(manager, nullptr, MID_SAVE_FINISH, 1, finish);
  return saved < 0 || finished < 0 ? ST_STORE_FAILED : finished;
}

void define_classes() {
  static bool defined = false;
  if (defined) return;
  defined = true;
  // Static, so the table outlives this call. The count 4 given below must match its rows.
  static constexpr host::HostMethod kNode[] = {
      {MID_DESTROY, &node_destroy},
      {MID_SAVE, &node_save},
      {MID_LOAD, &node_load},
      {MID_SAVE_TO_STORE, &node_save_to_store},
  };
  host::host_class_define({"TEST", "NODE", "RPX.RPX", sizeof(NodePart), kNode, 4});
  host::host_class_define({"TEST", "PLAIN", "RPX.RPX", 8, nullptr, 0});
}

}  // namespace

void* node_new(int32_t value, const char* label, void* child) {
  define_classes();
  void* node = nullptr;
  // EXPECT is used because ASSERT needs a function that returns void.
  EXPECT_EQ(host::object_new("TEST", "NODE", &node), ST_OK);
  NodePart* p = node_part(node);
  p->value = value;
  p->label = label != nullptr
                 ? host_string_intern(nullptr, label, static_cast<uint32_t>(std::strlen(label)))
                 : nullptr;
  p->child = child;
  return node;
}

NodePart* node_part(void* node) {
  return reinterpret_cast<NodePart*>(static_cast<uint8_t*>(node) + kInstanceDataOffset);
}

void* plain_object_new() {
  define_classes();
  void* object = nullptr;
  EXPECT_EQ(host::object_new("TEST", "PLAIN", &object), ST_OK);
  return object;
}

void StoreTest::SetUp() {
  host::host_start();
  // A string of its own, since mkdtemp writes the chosen name over the six X in place.
  std::string templ = (std::filesystem::temp_directory_path() / "qor-store-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  dir_ = templ;
  host::store_set_root(dir_);
  // Cleared last, so message() finds nothing that was recorded before the test body.
  host::host_records_clear();
}

void StoreTest::TearDown() {
  EXPECT_EQ(host::store_open_handle_count(), 0u);
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

const host::Recorded* StoreTest::message(int32_t group, int32_t number) const {
  for (const host::Recorded& r : host::host_records()) {
    if (r.kind == host::RecordKind::Message && r.group == group && r.number == number) return &r;
  }
  return nullptr;
}

std::filesystem::path StoreTest::item_file(std::string_view item) const {
  std::filesystem::path p;
  EXPECT_EQ(host::store_item_path(item, &p), ST_OK);
  return p;
}

std::string StoreTest::file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> StoreTest::file_bytes(std::string_view item) const {
  std::ifstream in(item_file(item), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

host::StoreMember StoreTest::member(std::string_view item, std::string_view name) const {
  host::StoreItem it;
  EXPECT_EQ(host::store_item_read(item, &it), ST_OK);
  const host::StoreMember* m = it.find(name);
  EXPECT_NE(m, nullptr) << name;
  // A copy is returned because the item read here ends with the call.
  return m != nullptr ? *m : host::StoreMember{};
}

DriverRun run_qor(const std::string& arguments, const std::filesystem::path& folder) {
  // The quotes allow spaces in the folder name, but the name must not hold a single quote itself.
  // The arguments reach the shell unquoted.
  const std::string in_folder = folder.empty() ? "" : "cd '" + folder.string() + "' && ";
  const std::string command = in_folder + std::string(QOR_BINARY) + " " + arguments + " 2>&1";
  DriverRun run{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int raw = pclose(pipe);
  // A run ended by a signal has no exit code and gives -1, the same as a shell that could not be
  // started.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

}  // namespace qor::testing_store
