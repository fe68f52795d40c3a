// The transcoding copy of a text stream into a document: a real flat-file
// stream read in records of a chosen size, a real tagset document whose
// put_value event brackets each piece it is handed, and the host's
// current encoding (UTF-8 or Latin-1) through its ENCODING option.
#include "graph/views/transcoding_copy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/abi/script_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "tests/modules/document_fixture.h"

namespace qor::testing {
namespace {

// U+20AC (three bytes), U+00E9 and U+00FC (two), U+1F600 (four).
#define EURO "\xE2\x82\xAC"
#define E_ACUTE "\xC3\xA9"
#define U_UML "\xC3\xBC"
#define GRIN "\xF0\x9F\x98\x80"

class TranscodingCopyTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    store_tagset("tagsets.pieces",
                 "OUTPUT_TYPE = 'txt';\n"
                 "DEFINE EVENT put_value; put '[' VALUE ']'; END;\n");
  }
  void TearDown() override {
    for (void* s : streams_) host::object_destroy(s);
    host::option_set(OPT_ENCODING, "");
    DocumentFixture::TearDown();
  }
  // A flat-file stream over a file holding `bytes`, opened for input.
  void* stream(const std::string& bytes, int32_t record_size, bool open = true) {
    const std::string path = dir_ + "/in" + std::to_string(streams_.size()) + ".map";
    std::ofstream(path, std::ios::binary) << bytes;
    void* s = nullptr;
    ArgRecord create = arg_text(ARG_FILE_PATH, path.c_str());
    EXPECT_EQ(host::object_new("rpx", "stream_flatfile", &s, 1, &create), ST_OK);
    if (s == nullptr) return nullptr;
    streams_.push_back(s);
    ArgRecord size = arg_int(ARG_RECORD_SIZE, record_size);
    EXPECT_EQ(object_set_attributes(s, 1, &size), ST_OK);
    if (open) {
      ArgRecord mode = arg_flag(0, static_cast<uint8_t>(kStreamInput));
      EXPECT_EQ(invoke_method(s, nullptr, MID_STREAM_OPEN, 1, &mode), ST_OK);
    }
    return s;
  }
  // Copies into a fresh document; the document's text after a flush.
  std::string copy(void* from, int32_t* answer) {
    void* d = named_document("tagsets.pieces");
    *answer = graph::transcoding_stream_copy(from, d, host::host_allocator());
    invoke_method(d, nullptr, MID_FLUSH, 0, nullptr);
    return file(dir_ + "/out/body.txt");
  }
  static bool logged_drop() {
    for (const host::Recorded& r : host::host_records()) {
      if (r.kind == host::RecordKind::Log && r.text.find("inside a character") != std::string::npos)
        return true;
    }
    return false;
  }
  std::vector<void*> streams_;
};

TEST_F(TranscodingCopyTest, PiecesNeverSplitACharacterAndFollowTheHostEncoding) {
  struct Case {
    const char* what;
    std::string bytes;
    int32_t record_size;
    const char* encoding;
    std::string written;
    bool dropped;
  };
  const Case cases[] = {
      {"a chunk ends inside a three-byte character", "abcd" EURO "x", 6, "", "[abcd][" EURO "x]",
       false},
      {"the character opens the next piece", "abcde" GRIN "zz", 6, "", "[abcde][" GRIN "zz]",
       false},
      {"the stream ends inside a character", "ab\xE2\x82", 8, "", "[ab]", true},
      {"an empty stream", "", 8, "", "", false},
      {"UTF-8 is written unchanged in one piece", "caf" E_ACUTE " " EURO, 64, "utf-8",
       "[caf" E_ACUTE " " EURO "]", false},
      {"a record smaller than one character", GRIN GRIN, 2, "", "[" GRIN "][" GRIN "]", false},
      // Latin-1 takes what it can hold; others become "?".
      {"a Latin-1 host", "caf" E_ACUTE " " U_UML EURO, 64, "latin1", "[caf\xE9 \xFC?]", false},
      {"Latin-1 pieces cut at characters", "abcde" E_ACUTE "f" EURO, 6, "LATIN1",
       "[abcde][\xE9"
       "f?]",
       false},
      // A run of bytes that can never finish a character does not pile up.
      {"stray continuation bytes", "a\x80\x80\x80\x80\x80\x80\x80\x80z", 6, "",
       "[a][\x80\x80\x80\x80\x80\x80][\x80\x80z]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::option_set(OPT_ENCODING, c.encoding);
    host::host_records_clear();
    std::filesystem::remove(dir_ + "/out/body.txt");
    int32_t answer = -1;
    const std::string written = copy(stream(c.bytes, c.record_size), &answer);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(logged_drop(), c.dropped);
  }
}

TEST_F(TranscodingCopyTest, AStreamThatCannotBeReadCopiesNothing) {
  int32_t answer = -1;
  // No record size to read: an object that is no stream.
  void* not_a_stream = nullptr;
  ASSERT_EQ(host::object_new("collection", "associativeArray", &not_a_stream), ST_OK);
  EXPECT_EQ(copy(not_a_stream, &answer), "");
  EXPECT_EQ(answer, 0);
  host::object_destroy(not_a_stream);
  // A stream never opened fails its first read.
  EXPECT_EQ(copy(stream("abc", 8, false), &answer), "");
  EXPECT_EQ(answer, 0);
}

TEST(Utf8CompleteEnd, FindsTheEndOfTheLastWholeCharacter) {
  struct Case {
    std::string bytes;
    int32_t end;
  };
  const Case cases[] = {
      {"abc", 3},
      {"ab" EURO, 5},
      {"ab\xE2\x82", 2},
      {"\x82\xAC\x80", 0},  // only continuation bytes
      {"\xF0", 0},          // only the start of a character
      {"\xF0\x9F\x98", 0},
      {"x\xFC\x80\x80\x80\x80", 1},  // a six-byte lead, one byte short
      {"x\xFC\x80\x80\x80\x80\x80", 7},
      {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(graph::utf8_complete_end(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                       static_cast<int32_t>(c.bytes.size())),
              c.end)
        << c.bytes;
  }
}

}  // namespace
}  // namespace qor::testing
