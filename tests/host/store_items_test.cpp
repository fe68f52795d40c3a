// Items of the template store on disk: names that must stay inside the store,
// whole templates saved and loaded back, the atomic replacement of an item,
// damaged items, and the record listing of `qor records`.
#include <signal.h>
#include <sys/resource.h>

#include <fstream>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "tests/host/store_fixture.h"

namespace qor::testing_store {
namespace {

// Items are made by saving small node trees through the store itself; tests of damage then change
// the file's bytes or its decoded members and check what the store reports.
class StoreItemsTest : public StoreTest {
 protected:
  // A node tree: 7 labelled "top" with a child 8 labelled "top" too.
  void* tree() { return node_new(7, "top", node_new(8, "top")); }

  // Returns void because ASSERT_EQ needs it. A failed save ends just this helper, not the test
  // that called it, and the tree stays the helper's to destroy, child included.
  void save_tree(std::string_view name) {
    void* t = tree();
    ASSERT_EQ(host::store_save_object(name, t), ST_OK);
    host::object_destroy(t);
  }

  // Goes around the store, so the bytes may be damaged in whatever way a case needs. The folder of
  // a dotted item name has to exist already.
  void write_file(std::string_view item, const std::vector<uint8_t>& bytes) {
    std::ofstream out(item_file(item), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  // Lists one level, folders included, so a leftover temporary file shows up. The sort is needed
  // because a directory is iterated in no fixed order.
  std::vector<std::string> files_in(const std::filesystem::path& folder) const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

// --- names

TEST_F(StoreItemsTest, NamesThatClimbOutOfTheStoreAreRefused) {
  // Besides paths that climb, the list holds separators of both kinds and dots that would leave an
  // empty folder or file name: "lib." has nothing after its dot, ".lib" nothing before it.
  const char* items[] = {"..", ".", "", "../x", "a/b", "a\\b", "a..b", "lib.", ".lib", "x/../../y"};
  for (const char* name : items) {
    SCOPED_TRACE(name);
    host::host_records_clear();
    void* entry = nullptr;
    EXPECT_EQ(host_store_open(nullptr, &entry, name, static_cast<int32_t>(std::strlen(name)), 0,
                              STORE_OPEN_ENTRY, STORE_WRITE, nullptr),
              ST_STORE_NAME);
    // A refused open leaves the caller's handle null, so there is nothing to close.
    EXPECT_EQ(entry, nullptr);
    const host::Recorded* m = message(990, 40);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->inserts, (std::vector<std::string>{"item", name}));
  }
  void* entry = nullptr;
  ASSERT_EQ(host_store_open(nullptr, &entry, "ok", 2, 0, STORE_OPEN_ENTRY, STORE_WRITE, nullptr),
            ST_OK);
  // Member names follow the same rule even though they are stored inside the item's file and not
  // as files. The first insert of the message tells the two cases apart.
  for (const char* name : {"..", "a/b", "..\\x", ""}) {
    SCOPED_TRACE(name);
    host::host_records_clear();
    void* member = nullptr;
    EXPECT_EQ(host_store_open(entry, &member, name, static_cast<int32_t>(std::strlen(name)), 0,
                              STORE_OPEN_MEMBER, STORE_WRITE, nullptr),
              ST_STORE_NAME);
    ASSERT_NE(message(990, 40), nullptr);
    EXPECT_EQ(message(990, 40)->inserts[0], "member");
  }
  EXPECT_EQ(host_store_close(entry, STORE_CLOSE_KEEP), ST_OK);
  // Nothing was written beside or above the store directory.
  EXPECT_EQ(files_in(dir_), std::vector<std::string>{"ok.qit"});
  EXPECT_FALSE(std::filesystem::exists(dir_.parent_path() / "x.qit"));
}

TEST_F(StoreItemsTest, DottedNamesAreFoldersAndCaseDoesNotMatter) {
  // The dot becomes a folder and both parts are lower-cased, giving tagsets/mine.qit; the load
  // below uses a third spelling and must arrive at the same file.
  save_tree("Tagsets.Mine");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "tagsets" / "mine.qit"));
  void* back = nullptr;
  ASSERT_EQ(host::store_load_object("TAGSETS.MINE", &back), ST_OK);
  EXPECT_EQ(node_part(back)->value, 7);
  host::object_destroy(back);
}

// --- whole templates

TEST_F(StoreItemsTest, SavedTreeLoadsBackInAnotherObject) {
  save_tree("tree");
  void* back = nullptr;
  ASSERT_EQ(host::store_load_object("tree", &back), ST_OK);
  NodePart* top = node_part(back);
  EXPECT_EQ(top->value, 7);
  ASSERT_NE(top->label, nullptr);
  EXPECT_EQ(std::string(top->label->text, top->label->length), "top");
  ASSERT_NE(top->child, nullptr);
  EXPECT_EQ(node_part(top->child)->value, 8);
  // Compares pointers, not text: both nodes must end up with the one string object.
  EXPECT_EQ(node_part(top->child)->label, top->label);
  EXPECT_EQ(node_part(top->child)->child, nullptr);
  host::object_destroy(back);
  // The label written twice in one save has one index and one stored text.
  const host::StoreMember strings = member("tree", "_strings_");
  // 4 bytes for the integer 1, 4 for the length 3 and 3 for "top" make 11. A second copy of the
  // text would make the member longer.
  EXPECT_EQ(strings.data.size(), 4u + 4u + 3u);
}

TEST_F(StoreItemsTest, RecordsListEveryMemberOneRecordALine) {
  save_tree("lib.tree");
  std::string text;
  ASSERT_EQ(host::store_records_text("lib.tree", &text), ST_OK);
  // The indentation follows the nesting: the child's frame lies between "object TEST.NODE" and its
  // "end object". A "*c" record is a 4-byte length and its characters, so the two names in _class_
  // take 8 bytes each, 16 in all. The 2 after tag 613 is host_store_version() + 1, so a new store
  // version changes this text.
  EXPECT_EQ(text,
            "item lib.tree\n"
            "member _class_ (16 bytes)\n"
            "    *c 4 \"TEST\"\n"
            "    *c 4 \"NODE\"\n"
            "member _def_ (92 bytes)\n"
            "  613 l 2\n"
            "    100 i 7\n"
            "    102\n"
            "      value 138 string #1 \"top\"\n"
            "    101\n"
            "      object TEST.NODE\n"
            "        613 l 2\n"
            "          100 i 8\n"
            "          102\n"
            "            value 138 string #1 \"top\"\n"
            "          101\n"
            "            object none\n"
            "            end object\n"
            "        614\n"
            "      end object\n"
            "  614\n"
            "member _strings_ (11 bytes)\n"
            "    i 1\n"
            "    *c 3 \"top\"\n");
}

TEST_F(StoreItemsTest, UnknownTagFailsTheLoad) {
  void* t = tree();
  // Only the top node gets the tag. The save succeeds, because the writer does not check tags; it
  // is node_load that meets 4321 in its default case and gives up.
  node_part(t)->extra_tag = 4321;
  ASSERT_EQ(host::store_save_object("odd", t), ST_OK);
  host::object_destroy(t);
  void* back = nullptr;
  EXPECT_EQ(host::store_load_object("odd", &back), ST_LOAD_FAILED);
  // The half-loaded node is not handed to the caller.
  EXPECT_EQ(back, nullptr);
  ASSERT_NE(message(990, 53), nullptr);
  EXPECT_EQ(message(990, 53)->inserts[0], "odd");
}

// --- a failed save leaves the item as it was

TEST_F(StoreItemsTest, FailedSaveLeavesThePreviousItemByteIdentical) {
  save_tree("keep");
  const std::vector<uint8_t> before = file_bytes("keep");
  // The value 99 and the label "new" differ from the kept tree, so the bytes could not match by
  // chance if the failed save had got through. With fail_save set, node_save stops after writing
  // its version and value.
  void* t = node_new(99, "new");
  node_part(t)->fail_save = 1;
  EXPECT_EQ(host::store_save_object("keep", t), ST_STORE_FAILED);
  host::object_destroy(t);
  EXPECT_EQ(file_bytes("keep"), before);
  ASSERT_NE(message(990, 46), nullptr);
  EXPECT_EQ(message(990, 46)->inserts[0], "keep");
  EXPECT_EQ(files_in(dir_), std::vector<std::string>{"keep.qit"});
}

TEST_F(StoreItemsTest, WriteFailureOnDiskLeavesThePreviousItemByteIdentical) {
  save_tree("keep");
  const std::vector<uint8_t> before = file_bytes("keep");
  // Files may grow to 32 bytes only: the new item's temporary file cannot be
  // completed.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with an error that the store can report.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
  // again afterwards.
  small.rlim_cur = 32;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  void* t = node_new(1234, "a longer label than before, so the item grows");
  const Status s = host::store_save_object("keep", t);
  // The limit holds for the whole process, so it is lifted before anything else is written, and
  // the status is checked only after that. An early return between the two would leave later tests
  // with 32-byte files.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);
  host::object_destroy(t);
  // A failure of the disk gives ST_STORE_IO, while a failure in the object's own save, as in the
  // test above, gives ST_STORE_FAILED.
  EXPECT_EQ(s, ST_STORE_IO);
  ASSERT_NE(message(990, 43), nullptr);
  EXPECT_EQ(message(990, 43)->inserts[0], "keep");
  EXPECT_EQ(file_bytes("keep"), before);
  EXPECT_EQ(files_in(dir_), std::vector<std::string>{"keep.qit"});  // no temporary file left
}

TEST_F(StoreItemsTest, UnusableStoreDirectoryIsReported) {
  const std::filesystem::path file = dir_ / "not-a-folder";
  std::ofstream(file) << "x";
  // The root is now a plain file, so the folder "lib" cannot be made below it. The next SetUp sets
  // a new root. Two messages are expected: 41 names the path that failed, 46 comes as for other
  // failed saves.
  host::store_set_root(file);
  void* t = tree();
  EXPECT_EQ(host::store_save_object("lib.tree", t), ST_STORE_IO);
  host::object_destroy(t);
  ASSERT_NE(message(990, 41), nullptr);
  EXPECT_NE(message(990, 41)->inserts[0].find("not-a-folder"), std::string::npos);
  ASSERT_NE(message(990, 46), nullptr);
}

// --- damaged items

TEST_F(StoreItemsTest, TruncatedOrCorruptedItemsAreReportedByName) {
  save_tree("good");
  const std::vector<uint8_t> bytes = file_bytes("good");
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> flipped = bytes;
  // One bit in the middle leaves the length as it was, so the file cannot be told from a good one
  // by its size; a CRC-32 changes with any single changed bit.
  flipped[bytes.size() / 2] ^= 0x10;
  // The cases run from no bytes at all to one too many. The magic is 8 bytes long, so the second
  // case has a valid start and nothing behind it. A surplus byte counts as damage too, even though
  // all the real content is there.
  const Case cases[] = {
      {"empty", {}},
      {"cut after the magic", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8)},
      {"cut in half", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)},
      {"last byte missing", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)},
      {"one bit changed", flipped},
      {"bytes after the end",
       [&] {
         std::vector<uint8_t> b = bytes;
         b.push_back(0);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::host_records_clear();
    write_file("bad", c.bytes);
    void* back = nullptr;
    EXPECT_EQ(host::store_load_object("bad", &back), ST_STORE_DAMAGED);
    EXPECT_EQ(back, nullptr);
    const host::Recorded* m = message(990, 42);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->inserts[0], "bad");
    std::string text;
    EXPECT_EQ(host::store_records_text("bad", &text), ST_STORE_DAMAGED);
    // A damaged item is not silently replaced by a new one either.
    void* entry = nullptr;
    EXPECT_EQ(host_store_open(nullptr, &entry, "bad", 3, 0, STORE_OPEN_ENTRY, STORE_WRITE, nullptr),
              ST_STORE_DAMAGED);
  }
}

TEST_F(StoreItemsTest, RecordStreamEndingInsideAValueFailsTheLoad) {
  save_tree("cut");
  host::StoreItem item;
  ASSERT_EQ(host::store_item_read("cut", &item), ST_OK);
  host::StoreMember* def = item.find("_def_");
  ASSERT_NE(def, nullptr);
  // The outer frame's end tag is the last record and takes 2 bytes, so taking away 3 also cuts
  // into what stands before it. Writing the item again gives it a matching checksum, which moves
  // the damage from the file to the record stream.
  def->data.resize(def->data.size() - 3);  // the file is whole, its records are not
  ASSERT_EQ(host::store_item_write("cut", item), ST_OK);
  void* back = nullptr;
  // The load passes on the status of the read that ran out of bytes, whereas the listing below
  // reports the same item as ST_STORE_DAMAGED and names the member.
  EXPECT_EQ(host::store_load_object("cut", &back), ST_READ_PAST_END);
  EXPECT_EQ(back, nullptr);
  EXPECT_NE(message(990, 53), nullptr);
  std::string text;
  EXPECT_EQ(host::store_records_text("cut", &text), ST_STORE_DAMAGED);
  const host::Recorded* m = message(990, 52);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->inserts[0], "cut");
  EXPECT_EQ(m->inserts[1], "_def_");
}

TEST_F(StoreItemsTest, MissingItemsAndMembersAreReported) {
  void* back = nullptr;
  EXPECT_EQ(host::store_load_object("nothing", &back), ST_NOT_FOUND);
  ASSERT_NE(message(990, 44), nullptr);
  EXPECT_EQ(message(990, 44)->inserts[0], "nothing");

  save_tree("t");
  void* entry = nullptr;
  void* member = nullptr;
  ASSERT_EQ(host_store_open(nullptr, &entry, "t", 1, 0, STORE_OPEN_ENTRY, STORE_READ, nullptr),
            ST_OK);
  EXPECT_EQ(host_store_open(entry, &member, "__T__", 5, 0, STORE_OPEN_MEMBER, STORE_READ, nullptr),
            ST_NOT_FOUND);
  EXPECT_EQ(message(990, 45)->inserts, (std::vector<std::string>{"t", "__T__"}));
  // The number 2 stands where the other calls pass an entry, member or path constant, and is
  // refused as an argument, not looked up as a name.
  EXPECT_EQ(host_store_open(entry, &member, "p", 1, 0, 2, STORE_READ, nullptr), ST_ARG_REJECTED);
  EXPECT_NE(message(990, 51), nullptr);
  // A member path names its members "PATH.NAME"; a path inside a path or a
  // member is refused.
  void* path = nullptr;
  // Opening a path succeeds although the item holds nothing under "p"; the absence shows only when
  // a member below it is opened, and the message then gives the joined name "p.q".
  ASSERT_EQ(host_store_open(entry, &path, "p", 1, 0, STORE_OPEN_PATH, STORE_READ, nullptr), ST_OK);
  host::host_records_clear();
  EXPECT_EQ(host_store_open(path, &member, "q", 1, 0, STORE_OPEN_MEMBER, STORE_READ, nullptr),
            ST_NOT_FOUND);
  EXPECT_EQ(message(990, 45)->inserts, (std::vector<std::string>{"t", "p.q"}));
  EXPECT_EQ(host_store_open(path, &member, "r", 1, 0, STORE_OPEN_PATH, STORE_READ, nullptr),
            ST_ARG_REJECTED);
  // The entry and the path were opened for reading, and a member cannot be opened for update
  // through them.
  EXPECT_EQ(host_store_open(path, &member, "_def_", 5, 0, STORE_OPEN_MEMBER, STORE_UPDATE, nullptr),
            ST_ARG_REJECTED);
  // A member left open ends with its item.
  ASSERT_EQ(host_store_open(entry, &member, "_def_", 5, 0, STORE_OPEN_MEMBER, STORE_READ, nullptr),
            ST_OK);
  EXPECT_EQ(host_store_close(entry, STORE_CLOSE_DROP), ST_OK);
  // Closing the entry ended this handle, so a second close is refused with a status. The path was
  // left open as well and must be gone too, or the handle count in TearDown fails.
  EXPECT_EQ(host_store_close(member, STORE_CLOSE_DROP), ST_ARG_REJECTED);
}

TEST_F(StoreItemsTest, OtherMembersOfAnItemSurviveASave) {
  save_tree("t");
  void* entry = nullptr;
  void* script = nullptr;
  // STORE_UPDATE keeps the members that the tree's save has already written while "__T__" is added
  // beside them.
  ASSERT_EQ(host_store_open(nullptr, &entry, "t", 1, 0, STORE_OPEN_ENTRY, STORE_UPDATE, nullptr),
            ST_OK);
  ASSERT_EQ(
      host_store_open(entry, &script, "__T__", 5, 0, STORE_OPEN_MEMBER, STORE_UPDATE, nullptr),
      ST_OK);
  ASSERT_EQ(host_store_write(script, "*c", 5, "print"), ST_OK);
  EXPECT_EQ(host_store_close(script, STORE_CLOSE_KEEP), ST_OK);
  EXPECT_EQ(host_store_close(entry, STORE_CLOSE_KEEP), ST_OK);
  save_tree("t");
  // The "*c" record takes 4 bytes for the length and 5 for "print". The second save replaces _def_
  // and has to carry this member over from the old file.
  EXPECT_EQ(member("t", "__T__").data.size(), 9u);
  EXPECT_EQ(member("t", "_def_").data.size(), 92u);
}

// --- the file form: stored items must read back in every later release

// CRC-32 one bit at a time, as the checksum is defined: stored items carry
// it, so a faster computation must give the same value for every length and
// alignment.
uint32_t crc_by_bits(const uint8_t* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    c ^= data[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

TEST(StoreChecksumTest, KnownValuesAndEveryLengthAndAlignment) {
  const struct {
    std::string text;
    uint32_t crc;
  } known[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const auto& k : known) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(host::store_crc32(reinterpret_cast<const uint8_t*>(k.text.data()), k.text.size()),
              k.crc);
  }
  std::vector<uint8_t> bytes(5000);
  uint32_t seed = 12345;
  // A fixed seed gives the same bytes in every run, so a failure can be repeated. The unsigned
  // arithmetic wraps by definition, and the byte is taken from bits 16 to 23 because the low bits
  // of such a generator repeat quickly.
  for (uint8_t& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  for (size_t offset = 0; offset < 16; ++offset) {
    // The sum is held to 600, so offset 0 covers the sizes 0 to 600 and offset 15 the sizes 0 to
    // 585. Size 0 is included at each offset.
    for (size_t size = 0; size + offset <= 600; ++size) {
      ASSERT_EQ(host::store_crc32(bytes.data() + offset, size),
                crc_by_bits(bytes.data() + offset, size))
          << "offset " << offset << " size " << size;
    }
  }
  // Sizes on and around powers of two, read from an odd address. The largest, 4999 from offset 1,
  // ends exactly at the end of the 5000 bytes.
  for (size_t size : {1023u, 1024u, 1025u, 4096u, 4097u, 4999u}) {
    EXPECT_EQ(host::store_crc32(bytes.data() + 1, size), crc_by_bits(bytes.data() + 1, size))
        << size;
  }
}

// An item written through the handles, byte for byte: magic, member count,
// each member's name, flags, data and layout, then the checksum.
TEST_F(StoreItemsTest, ItemFileFormIsByteExact) {
  void* entry = nullptr;
  ASSERT_EQ(host_store_open(nullptr, &entry, "gold", 4, 0, STORE_OPEN_ENTRY, STORE_WRITE, nullptr),
            ST_OK);
  void* member = nullptr;
  ASSERT_EQ(host_store_open(entry, &member, "m", 1, 0, STORE_OPEN_MEMBER, STORE_WRITE, nullptr),
            ST_OK);
  // The "s" takes 2 bytes and the "i" starts at the next multiple of 4, so this call fills bytes 0
  // to 7 and the next record begins at 8, as the layout text "w 8 *c" records.
  ASSERT_EQ(host_store_write(member, "si", 7, 0x01020304), ST_OK);
  ASSERT_EQ(host_store_write(member, "*c", 2, "hi"), ST_OK);
  ASSERT_EQ(host_store_close(member, STORE_CLOSE_KEEP), ST_OK);
  ASSERT_EQ(host_store_open(entry, &member, "b", 1, 0, STORE_OPEN_MEMBER, STORE_WRITE, nullptr),
            ST_OK);
  const int32_t one = 1;
  // The attribute adds no data: member "b" is stored with flags 1 and two zero lengths. The size
  // leaves out the literal's closing null.
  ASSERT_EQ(host_store_attach(member, kStoreBinaryMarker,
                              static_cast<int32_t>(sizeof kStoreBinaryMarker - 1), 0,
                              STORE_ATTACH_FLAG, 1, &one),
            ST_OK);
  ASSERT_EQ(host_store_close(member, STORE_CLOSE_KEEP), ST_OK);
  ASSERT_EQ(host_store_close(entry, STORE_CLOSE_KEEP), ST_OK);
  // Numbers are stored low byte first. Member "m" has 14 (0x0e) bytes of data, 8 for "si", 4 for
  // the length and 2 for "hi", and by chance 14 bytes of layout text as well. The literal is split
  // into pieces so that no hex escape runs on into the characters after it.
  static constexpr char kBody[] =
      "QORITEM\x01"
      "\x02\0\0\0"
      "\x01\0\0\0m"
      "\0\0\0\0"
      "\x0e\0\0\0"
      "\x07\0\0\0\x04\x03\x02\x01\x02\0\0\0hi"
      "\x0e\0\0\0w 0 si\nw 8 *c\n"
      "\x01\0\0\0b"
      "\x01\0\0\0"
      "\0\0\0\0"
      "\0\0\0\0";
  // The length is given because the body holds null bytes, at which a plain conversion from char*
  // would stop.
  const std::string expected_body(kBody, sizeof kBody - 1);
  const std::vector<uint8_t> bytes = file_bytes("gold");
  ASSERT_EQ(bytes.size(), expected_body.size() + 4);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end() - 4), expected_body);
  // The checksum covers everything before it, magic included, and its 4 bytes follow low byte
  // first.
  const uint32_t crc = crc_by_bits(bytes.data(), bytes.size() - 4);
  EXPECT_EQ(
      std::vector<uint8_t>(bytes.end() - 4, bytes.end()),
      (std::vector<uint8_t>{static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                            static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)}));
}

// A large member and a small one, written, replaced in part and read back:
// the checksum over a long file, members kept from the old file beside new
// ones, in their first order.
TEST_F(StoreItemsTest, LargeMembersKeepTheirBytesAndOrderAcrossUpdates) {
  std::string big(300001, '\0');
  // A step of 7 through 26 letters gives a, h, o, v, c and so on, and visits every letter before
  // it repeats, so bytes moved by a few places do not compare equal.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7) % 26);
  auto write_member = [](void* entry, const char* name, const std::string& text) {
    void* member = nullptr;
    ASSERT_EQ(host_store_open(entry, &member, name, static_cast<int32_t>(std::strlen(name)), 0,
                              STORE_OPEN_MEMBER, STORE_WRITE, nullptr),
              ST_OK);
    ASSERT_EQ(host_store_write(member, "*c", static_cast<int32_t>(text.size()), text.data()),
              ST_OK);
    ASSERT_EQ(host_store_close(member, STORE_CLOSE_KEEP), ST_OK);
  };
  void* entry = nullptr;
  ASSERT_EQ(host_store_open(nullptr, &entry, "big", 3, 0, STORE_OPEN_ENTRY, STORE_WRITE, nullptr),
            ST_OK);
  write_member(entry, "first", big);
  write_member(entry, "second", "small");
  write_member(entry, "third", big.substr(0, 70000));
  ASSERT_EQ(host_store_close(entry, STORE_CLOSE_KEEP), ST_OK);
  // The second member is replaced; the others come from the old file.
  ASSERT_EQ(host_store_open(nullptr, &entry, "big", 3, 0, STORE_OPEN_ENTRY, STORE_UPDATE, nullptr),
            ST_OK);
  // Opened before "second" is replaced and read after it: the replacement must not disturb a
  // reader that stands on a member from the old file. This handle is not closed by itself but ends
  // with the entry.
  void* reader = nullptr;
  ASSERT_EQ(host_store_open(entry, &reader, "first", 5, 0, STORE_OPEN_MEMBER, STORE_READ, nullptr),
            ST_OK);
  // The new text is longer than "small", so "third" has to move within the file while keeping its
  // bytes and its place in the order.
  write_member(entry, "second", big.substr(5, 1000));
  int32_t n = 0;
  ASSERT_EQ(host_store_read(reader, "i", &n), ST_OK);
  ASSERT_EQ(n, 300001);
  std::string back(static_cast<size_t>(n), '\0');
  ASSERT_EQ(host_store_read(reader, "*c", n, back.data()), ST_OK);
  EXPECT_EQ(back, big);
  ASSERT_EQ(host_store_close(entry, STORE_CLOSE_KEEP), ST_OK);
  const std::vector<uint8_t> bytes = file_bytes("big");
  ASSERT_GT(bytes.size(), 4u);
  const uint32_t crc = crc_by_bits(bytes.data(), bytes.size() - 4);
  // The last byte is widened before its shift, since a value of 128 or more shifted by 24 does not
  // fit a signed int.
  EXPECT_EQ(bytes[bytes.size() - 4] | bytes[bytes.size() - 3] << 8 | bytes[bytes.size() - 2] << 16 |
                static_cast<uint32_t>(bytes[bytes.size() - 1]) << 24,
            crc);
  host::StoreItem item;
  ASSERT_EQ(host::store_item_read("big", &item), ST_OK);
  ASSERT_EQ(item.members.size(), 3u);
  const char* names[] = {"first", "second", "third"};
  const std::string texts[] = {big, big.substr(5, 1000), big.substr(0, 70000)};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(item.members[i].name, names[i]);
    // The 4 extra bytes are the length that "*c" writes before the text.
    ASSERT_EQ(item.members[i].data.size(), texts[i].size() + 4);
    EXPECT_EQ(std::string(item.members[i].data.begin() + 4, item.members[i].data.end()), texts[i]);
    EXPECT_EQ(item.members[i].layout, "w 0 *c\n");
  }
  // Encoding the decoded item gives the file again, so reading loses nothing that the file holds,
  // checksum included.
  EXPECT_EQ(host::store_item_encode(item), bytes);
}

}  // namespace
}  // namespace qor::testing_store
