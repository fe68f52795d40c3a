// TAGSET.DOCUMENT over the host's generic document: set-up with and without
// an owner, tagset attachment and queries, the character map, destroy, and
// the generic document's streams and event hooks.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/internal.h"
#include "host/store/store.h"
#include "tagset/document/event_names.h"
#include "tests/modules/document_fixture.h"
#include "tests/modules/fake_owner.h"

namespace qor::testing {
namespace {

namespace fs = std::filesystem;

// Adds nothing to DocumentFixture beyond a suite name. A test that destroys a document itself
// calls forget on it afterwards, and the release tests compare the live counts with the fixture's
// objects_ and blocks_.
class TagsetDocumentTest : public DocumentFixture {};

// --- registration

TEST_F(TagsetDocumentTest, RegisteredWithItsRowsAndTheChainsSize) {
  // The class is looked up here in lower case and below in upper case, so both spellings must lead
  // to a registration.
  const ClassNode* node = nullptr;
  ASSERT_EQ(host::class_find("tagset", "document", &node), ST_OK);
  host::ClassInfo info;
  ASSERT_TRUE(host::class_info("TAGSET.DOCUMENT", &info));
  EXPECT_EQ(info.parent, "ZODIR.DOCUMENT");
  EXPECT_EQ(info.module_text, "QORMKUP ");
  // An instance has to hold the generic part and the tagset part, so a field added to either
  // struct moves this size along with it. The counts below are fixed numbers and must be changed
  // by hand when a row is added.
  EXPECT_EQ(info.descriptor.instance_size,
            sizeof(GenericDocumentPart) + sizeof(TagsetDocumentPart));
  EXPECT_EQ(info.descriptor.flags, 0x801u);
  EXPECT_EQ(info.descriptor.attribute_count, 34u);
  EXPECT_EQ(info.descriptor.owned_count, 19u);
  EXPECT_EQ(info.descriptor.create_flag + info.descriptor.method_count, 69u);
  // The methods of this work are bound; the others fall to the generic document.
  for (int32_t number : {3, 4, 5099, 1896, 5045, 4845, 5165, 5042, 3697, 925, 5961, 5110}) {
    EXPECT_NE(std::find(info.bound.begin(), info.bound.end(), number), info.bound.end()) << number;
  }
  EXPECT_NE(std::find(info.bound.begin(), info.bound.end(), 708), info.bound.end());
  EXPECT_NE(std::find(info.bound.begin(), info.bound.end(), 809), info.bound.end());
  EXPECT_NE(std::find(info.bound.begin(), info.bound.end(), 1786), info.bound.end());
}

// --- set-up

TEST_F(TagsetDocumentTest, FreeStandingDocumentLoadsItsTagsetAndBuildsItsTable) {
  void* d = named_document();
  ASSERT_NE(d, nullptr);
  const TagsetDocumentPart* tp = tagset_document_part(d);
  ASSERT_NE(tp->tagset, nullptr);
  EXPECT_NE(tp->string_pool, nullptr);
  EXPECT_NE(tp->text_builder, nullptr);
  EXPECT_NE(tp->option_collection, nullptr);
  EXPECT_NE(tp->options_array, nullptr);
  // The item is held through a weak reference, so resolving it shows that it is still alive after
  // set-up and not just that a pointer was stored.
  EXPECT_NE(host_weakref_resolve(&tp->tagset_item_ref), nullptr);
  // With 332 events the valid numbers run from 0 to 331, which is why the list below ends with
  // entry 331.
  ASSERT_EQ(tp->event_count, 332);
  struct Entry {
    int32_t number;
    const char* name;
  };
  for (const Entry& e :
       {Entry{0, "Contents"}, Entry{60, "rpxtag-object"}, Entry{34, "doc_body"},
        Entry{221, "sub_header_stacked_colspec_entry"}, Entry{331, "hidden_space"}}) {
    SCOPED_TRACE(e.number);
    const DocumentEventEntry& entry = tp->event_table[e.number];
    // Names are compared by their stored length, not by a closing zero. The event pointer beside
    // each name is still null, because it is filled in only when the event is first resolved.
    EXPECT_EQ(std::string(entry.name, static_cast<size_t>(entry.length)), e.name);
    EXPECT_EQ(entry.event, nullptr);
  }
  EXPECT_EQ(tp->event_table[221].length, 32);
  // The options array is held by the collection under "options".
  ArgRecord get[2] = {arg_text(0, "options"), arg_object(0, nullptr)};
  ASSERT_EQ(invoke_method(tp->option_collection, nullptr, MID_GET, 2, get), ST_OK);
  // Comparing the pointers shows that the collection holds the very same array and not a copy.
  EXPECT_EQ(get[1].as_ptr(), tp->options_array);
  // Settings copied at set-up.
  EXPECT_EQ(text_attr(d, 1780), "&nbsp;");
  EXPECT_EQ(text_attr(d, 396), "<br>");
  EXPECT_EQ(int_attr(generic_document_part(d)->style_object, ARG_STYLE_OFF), 1);
  // The text after the arrows is evaluated only when the check fails, that is when there is a
  // message, so an empty list is never indexed.
  EXPECT_TRUE(messages().empty()) << messages()[0].text;
}

// Two ways to do without a tagset name. With no arguments the document needs tagsets.default in
// the store, so that is stored first. With ARG_DEFAULT_TAGSET given, that name is loaded and then
// reported as the document's own tagset name.
TEST_F(TagsetDocumentTest, NamelessDocumentLoadsTheDefaultTagsetByTheGenericName) {
  store_tagset("tagsets.default", "DEFINE EVENT doc; put 'x'; END;");
  void* nameless = document({});
  ASSERT_NE(nameless, nullptr);
  EXPECT_NE(tagset_document_part(nameless)->tagset, nullptr);
  void* by_default_name = document({arg_text(ARG_DEFAULT_TAGSET, "tagsets.doc_test")});
  ASSERT_NE(by_default_name, nullptr);
  EXPECT_EQ(text_attr(by_default_name, ARG_TAGSET_NAME), "tagsets.doc_test");
}

TEST_F(TagsetDocumentTest, MissingOrDamagedTagsetFailsNamingIt) {
  // Spoils the stored file directly. The part of the name before the dot is the folder and the
  // rest is the file, so tagsets.bad is read from tagsets/bad.qit.
  std::ofstream(dir_ + "/store/tagsets/bad.qit") << "garbage";
  for (const char* name : {"tagsets.nosuch", "tagsets.bad"}) {
    SCOPED_TRACE(name);
    // Cleared for each name, so a message about the first tagset cannot satisfy the check for the
    // second.
    host::host_records_clear();
    Status s = ST_OK;
    void* d = document({arg_text(ARG_TAGSET_NAME, name)}, &s);
    EXPECT_LT(s, 0);
    EXPECT_EQ(d, nullptr);
    bool named = false;
    for (const host::Recorded& m : messages()) {
      if (m.group == 990 && m.number == 132 && m.inserts.at(0) == name) named = true;
    }
    EXPECT_TRUE(named);
  }
  // Nothing of the failed documents is left behind.
  EXPECT_EQ(host::live_object_count(), objects_);
}

// With the generic option in force the run's date, time and identifying texts are replaced by
// fixed patterns, which keeps output the same from run to run. The pattern for 2739 has 18
// characters, the length the next test expects of the real text.
TEST_F(TagsetDocumentTest, GenericTextsAndTheRunStamp) {
  void* d = named_document();
  EXPECT_EQ(text_attr(d, 1338), "YYYY-MM-DD");
  EXPECT_EQ(text_attr(d, 2738), "HH:MM:SS");
  EXPECT_EQ(text_attr(d, 613), "X");
  EXPECT_EQ(text_attr(d, 2739), "X.XX.XXLXDXXXXXXXX");
  EXPECT_EQ(text_attr(d, 3637), "");
  EXPECT_EQ(text_attr(d, 3638), "");
  EXPECT_EQ(text_attr(d, 653), "");
}

// With the option emptied, the texts come from the clock, which is fixed here to make them
// predictable. The zone only adds a suffix and does not shift the time: -5.5 * 3600 seconds gives
// -05:30 behind an unchanged 09:05:03, and 0 gives +00:00.
TEST_F(TagsetDocumentTest, RunDateTimeAndZoneWithoutGeneric) {
  host::option_set(OPT_GENERIC, "");
  host::clock_set({2026, 5, 4, 9, 5, 3});
  struct Case {
    double zone;
    const char* stamp;
  };
  for (const Case& c : {Case{-5.5 * 3600, "09:05:03-05:30"}, Case{3600, "09:05:03+01:00"},
                        Case{0, "09:05:03+00:00"}}) {
    SCOPED_TRACE(c.stamp);
    host::zone_offset_set(c.zone);
    // Each zone gets a new document, made after the zone is set, so its texts are built with that
    // zone.
    void* d = named_document();
    EXPECT_EQ(text_attr(d, 1338), "2026-05-04");
    EXPECT_EQ(text_attr(d, 2738), "09:05:03");
    EXPECT_EQ(text_attr(d, 3637), "2026-05-04");
    EXPECT_EQ(text_attr(d, 3638), c.stamp);
    EXPECT_EQ(text_attr(d, 2739).size(), 18u);
    EXPECT_FALSE(text_attr(d, 613).empty());
  }
  // The clock and the zone belong to the host and not to the document, so they go back to the
  // system's before other tests run.
  host::zone_offset_use_system();
  host::clock_use_system();
}

// The mode names match in any letter case, as Single_Class and MULTI show. An empty mode gives 0,
// the same value as MULTI, and the result is read from the style object of the generic part.
TEST_F(TagsetDocumentTest, StyleModesByName) {
  struct Case {
    const char* mode;
    int32_t value;
  };
  const Case cases[] = {{"multi_class_w_inline", 10},
                        {"MULTI", 0},
                        {"inline", 2},
                        {"Single_Class", 4},
                        {"single_class_w_inline", 5},
                        {"multi_class", 8},
                        {"MULTI_CLASS_W_MEASURE", 11},
                        {"", 0}};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Each case stores its tagset under a new name, so no case can pick up the one stored before
    // it.
    const std::string name = "tagsets.mode" + std::to_string(i++);
    store_tagset(name, std::string("ENV_MODE = '") + c.mode + "';");
    void* d = named_document(name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(int_attr(generic_document_part(d)->style_object, ARG_STYLE_MODE), c.value);
  }
}

// The owner gets the first format of the list in capitals, cut to 8 characters, so abcdefghi
// becomes ABCDEFGH. A comma in the first place does not end an empty item: ",png" is taken whole
// as ",PNG". An empty list falls back to PNG, and a format the owner already has, like JPEG, is
// kept.
TEST_F(TagsetDocumentTest, OwnerImageFormatFromTheList) {
  struct Case {
    const char* formats;
    const char* owner_had;
    const char* expect;
  };
  const Case cases[] = {{"gif,png", "", "GIF"},
                        {",png", "", ",PNG"},
                        {"abcdefghi,png", "", "ABCDEFGH"},
                        {"", "", "PNG"},
                        {"gif", "JPEG", "JPEG"}};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formats);
    const std::string name = "tagsets.images" + std::to_string(i++);
    store_tagset(name, std::string("IMAGE_FORMATS = '") + c.formats + "';");
    Owner o = make_owner();
    set_text(o.object, ARG_IMAGE_FORMAT, c.owner_had);
    // The owner's tagset is the one this case stored.
    host::object_destroy(o.tagset);
    ASSERT_EQ(host::store_load_object(name, &o.tagset), ST_OK);
    ArgRecord t = arg_object(ARG_TAGSET, o.tagset);
    object_set_attributes(o.object, 1, &t);
    void* d = document({arg_object(ARG_OWNER, o.object)});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(text_attr(o.object, ARG_IMAGE_FORMAT), c.expect);
    // The document goes before its owner, because it works with the owner's tagset and table.
    host::object_destroy(d);
    forget(d);
    free_owner(o);
  }
}

// Owned documents use the owner's tagset, event table, options and item by pointer instead of
// making their own. What one of them writes into the table is therefore seen by the others, and
// destroying a document must leave all of it alone.
TEST_F(TagsetDocumentTest, OwnedDocumentsShareTheOwnersTableAndTagset) {
  Owner o = make_owner();
  void* a = document({arg_object(ARG_OWNER, o.object)});
  void* b = document({arg_object(ARG_OWNER, o.object)});
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  TagsetDocumentPart* pa = tagset_document_part(a);
  TagsetDocumentPart* pb = tagset_document_part(b);
  EXPECT_EQ(pa->event_table, o.table);
  EXPECT_EQ(pb->event_table, o.table);
  EXPECT_EQ(pa->tagset, o.tagset);
  EXPECT_EQ(pa->option_collection, o.collection);
  EXPECT_EQ(pa->options_array, o.options);
  EXPECT_EQ(host_weakref_resolve(&pa->tagset_item_ref), o.item);
  // A reference cached through one document is seen by the other.
  ArgRecord r[4] = {arg_int(0, 33), arg_empty(0), arg_empty(0), arg_empty(0)};
  ASSERT_EQ(invoke_method(a, nullptr, MID_HOOK_RESOLVE, 4, r), ST_OK);
  ASSERT_NE(r[1].as_ptr(), nullptr);
  EXPECT_EQ(pb->event_table[33].event, r[1].as_ptr());
  // UPI 0 becomes 1 on the owner.
  ArgRecord upi = arg_double(ARG_UPI, 0);
  object_get_attributes(o.object, 1, &upi);
  EXPECT_DOUBLE_EQ(upi.as_double(), 1.0);
  // Destroying them releases nothing of the owner's.
  const uint64_t before = host::live_object_count();
  host::object_destroy(a);
  host::object_destroy(b);
  forget(a);
  forget(b);
  // Each: itself, pool, style, style sheet, builder.
  EXPECT_EQ(before - host::live_object_count(), 2u * 5u);
  // Reading the name length of entry 33 (doc, 3 characters) shows that the table is still there
  // for the owner after both documents are gone.
  EXPECT_EQ(o.table[33].length, 3);
  free_owner(o);
}

TEST_F(TagsetDocumentTest, KeyEventTableMeansNoTableUntilTheTagsetIsAttached) {
  // Only the address of marker is passed, under the table's key. The document does not take it for
  // a table: the field stays null until the attach call builds the full table of 332 events.
  int marker = 0;
  void* d = document(
      {arg_text(ARG_TAGSET_NAME, "tagsets.doc_test"), arg_pointer(ARG_EVENT_TABLE, &marker)});
  ASSERT_NE(d, nullptr);
  TagsetDocumentPart* tp = tagset_document_part(d);
  EXPECT_EQ(tp->event_table, nullptr);
  ArgRecord attach[2] = {arg_empty(0), arg_object(ARG_TAGSET, tp->tagset)};
  ASSERT_EQ(invoke_method(d, nullptr, MID_ATTACH_TAGSET, 2, attach), ST_OK);
  ASSERT_NE(tp->event_table, nullptr);
  EXPECT_EQ(tp->event_count, 332);
}

TEST_F(TagsetDocumentTest, NamedOutputObjectSharesItsTagset) {
  Owner o = make_owner();
  void* found = fake_owner_new();
  ArgRecord link[2] = {arg_object(ARG_OWNER, o.object), arg_object(ARG_FOUND_SHARED, o.options)};
  ASSERT_EQ(object_set_attributes(found, 2, link), ST_OK);
  // Registered in capitals and asked for below in lower case, so output objects are found whatever
  // the case of the name.
  host::output_object_register("SHARED", found);
  // Making the objects may already have added calls, so the list is emptied before the document is
  // created.
  fake_owner_calls().clear();
  void* d = document(
      {arg_text(ARG_TAGSET_NAME, "tagsets.doc_test"), arg_text(ARG_SHARE_OUTPUT, "shared")});
  ASSERT_NE(d, nullptr);
  // The tagset is reached in two steps, from the found object to its owner and from there to the
  // owner's tagset, and it takes the place of one loaded by name.
  EXPECT_EQ(tagset_document_part(d)->tagset, o.tagset);
  EXPECT_EQ(generic_document_part(d)->shared_output_mark, 1);
  EXPECT_EQ(generic_document_part(d)->shared_output_value, o.options);
  // The found object was flushed.
  EXPECT_EQ(fake_owner_calls().back(), 850);
  // A name no output object has: nothing shared, no failure.
  void* e = document(
      {arg_text(ARG_TAGSET_NAME, "tagsets.doc_test"), arg_text(ARG_SHARE_OUTPUT, "other")});
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(generic_document_part(e)->shared_output_mark, 0);
  // The register is emptied before the found object is destroyed, so it does not keep a pointer to
  // an object that is gone.
  host::output_objects_clear();
  fake_owner_destroy(found);
  free_owner(o);
}

// --- queries

TEST_F(TagsetDocumentTest, CharacterMapTable) {
  struct Case {
    const char* mapsub;
    bool blank;
    const char* blank_text;
    Status status;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"/&lt;/&gt;/&amp;/",
       false,
       "&nbsp;",
       ST_OK,
       {"&lt;", "&gt;", "&amp;", "(c)", "(r)", "(tm)"}},
      {"/&lt;/&gt;/&amp;/&quot;/",
       false,
       "&nbsp;",
       ST_OK,
       {"&lt;", "&gt;", "&amp;", "(c)", "(r)", "(tm)"}},
      {"|a|b", false, "&nbsp;", static_cast<Status>(0x8012213Fu), {}},
      {"/&lt;/&gt;/&amp;/",
       true,
       "&nbsp;",
       ST_OK,
       {"&lt;", "&gt;", "&amp;", "(c)", "(r)", "(tm)", "&nbsp;"}},
      {"/&lt;/&gt;/&amp;/", true, "", ST_OK, {"&lt;", "&gt;", "&amp;", "(c)", "(r)", "(tm)"}},
      {"/123456789012345678901234/x/y",
       false,
       "",
       ST_OK,
       {"12345678901234567890", "x", "y", "(c)", "(r)", "(tm)"}},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mapsub);
    const std::string name = "tagsets.map" + std::to_string(i++);
    // NOBREAKSPACE is left out of the tagset altogether when the case has no blank text. The call
    // then adds no entry for the blank even though the caller asks for one.
    store_tagset(
        name,
        std::string("MAP = '<>&'; MAPSUB = '") + c.mapsub +
            "'; TRADEMARK = '(tm)'; REGISTERED_TM = '(r)'; COPYRIGHT = '(c)';" +
            (*c.blank_text != 0 ? std::string(" NOBREAKSPACE = '") + c.blank_text + "';" : ""));
    void* d = named_document(name);
    ASSERT_NE(d, nullptr);
    host::host_records_clear();
    CharacterMap map{};
    ArgRecord args[2] = {arg_pointer(0, &map), arg_int(ARG_BLANK_TEXT, c.blank ? 1 : 0)};
    EXPECT_EQ(invoke_method(d, nullptr, MID_CHARACTER_MAP, 2, args), c.status);
    // A failed call issues a single message naming both strings, leaves the caller's map at count
    // 0 and attaches no block to the document. The first insert already includes the three added
    // characters.
    if (c.status < 0) {
      const auto m = messages();
      ASSERT_EQ(m.size(), 1u);
      EXPECT_EQ(m[0].group, 580);
      EXPECT_EQ(m[0].number, 515);
      EXPECT_EQ(m[0].inserts.at(0), std::string("<>&\x01\x02\x04"));
      EXPECT_EQ(m[0].inserts.at(1), c.mapsub);
      EXPECT_EQ(map.count, 0);
      EXPECT_EQ(tagset_document_part(d)->map_blocks, nullptr);
      continue;
    }
    ASSERT_EQ(map.count, static_cast<int32_t>(c.entries.size()));
    const std::string chars(reinterpret_cast<const char*>(map.characters),
                            static_cast<size_t>(map.count));
    // Seven entries mean that the blank was added, always in last place. The characters and the
    // entries run in parallel, so index k means the same pair in both.
    EXPECT_EQ(chars, std::string("<>&\x01\x02\x04") + (c.entries.size() == 7 ? " " : ""));
    for (size_t k = 0; k < c.entries.size(); ++k) {
      EXPECT_EQ(std::string(map.entries[k].text, static_cast<size_t>(map.entries[k].length)),
                c.entries[k]);
    }
  }
}

TEST_F(TagsetDocumentTest, SettingForACaller) {
  void* d = named_document();
  // The record is both question and answer: its key selects the setting and its type the form in
  // which the value comes back.
  ArgRecord r = arg_int(954, 0);
  ASSERT_EQ(invoke_method(d, nullptr, MID_TAGSET_SETTING, 1, &r), ST_OK);
  EXPECT_EQ(r.as_int(), 2);
  r = arg_text(396, nullptr, 0);
  ASSERT_EQ(invoke_method(d, nullptr, MID_TAGSET_SETTING, 1, &r), ST_OK);
  EXPECT_EQ(std::string(r.text(), r.text_length()), "<br>");
  // Starts as yes, so the no below has to come from the call. A setting answered with no here
  // issues no message either.
  r = arg_yesno(5083, true);
  host::host_records_clear();
  ASSERT_EQ(invoke_method(d, nullptr, MID_TAGSET_SETTING, 1, &r), ST_OK);
  EXPECT_FALSE(r.as_yes());
  EXPECT_TRUE(messages().empty());
}

// Stands in for a caller's lookup. It keeps the name it was asked for in the string passed as
// context, and answers with a literal, which stays valid after the return. The length of 9 must
// match that text.
void lookup_fn(void* context, const char* name, int32_t length, const char** out,
               int32_t* out_length) {
  auto* seen = static_cast<std::string*>(context);
  seen->assign(name, static_cast<size_t>(length));
  *out = "looked up";
  *out_length = 9;
}

TEST_F(TagsetDocumentTest, VariableValueThreeWays) {
  void* d = named_document();
  TagsetDocumentPart* tp = tagset_document_part(d);
  // The answer slot starts as the integer 77, so a call that leaves it untouched is caught by the
  // type check as well as by the value.
  auto value = [&](const char* name, Status* s) {
    ArgRecord args[2] = {arg_text(0, name), arg_int(0, 77)};
    *s = invoke_method(d, nullptr, MID_VARIABLE_VALUE, 2, args);
    return args[1];
  };
  Status s = ST_OK;
  // Neither dictionary nor lookup: 0.0.
  ArgRecord v = value("anything", &s);
  EXPECT_EQ(s, ST_OK);
  EXPECT_EQ(v.type, AT_DOUBLE);
  EXPECT_DOUBLE_EQ(v.as_double(), 0.0);
  // A dictionary, asked in lower case.
  void* dict = nullptr;
  ASSERT_EQ(host::object_new("collection", "associativeArray", &dict), ST_OK);
  ArgRecord puts[3][2] = {{arg_text(0, "count"), arg_int(0, 7)},
                          {arg_text(0, "ratio"), arg_double(0, 2.5)},
                          {arg_text(0, "title"), arg_text(0, "Sales")}};
  for (auto& p : puts) ASSERT_EQ(invoke_method(dict, nullptr, MID_PUT, 2, p), ST_OK);
  // The document only borrows the dictionary. The test sets the field and clears it again before
  // destroying the dictionary, so the document is not left with a dead pointer.
  tp->variable_dictionary = dict;
  // The dictionary's keys are in lower case and the name is lowered before it is looked up, so
  // COUNT finds count. The integer 7 comes back as a double, as numbers do here, while a text
  // stays a text.
  v = value("COUNT", &s);
  EXPECT_DOUBLE_EQ(v.as_double(), 7.0);
  v = value("Ratio", &s);
  EXPECT_DOUBLE_EQ(v.as_double(), 2.5);
  v = value("title", &s);
  ASSERT_EQ(v.type, AT_TEXT);
  EXPECT_EQ(std::string(v.text(), v.text_length()), "Sales");
  // A name the dictionary does not hold is not an error: the status is OK and the value is 0.0,
  // the same as with no dictionary at all.
  v = value("missing", &s);
  EXPECT_EQ(s, ST_OK);
  EXPECT_DOUBLE_EQ(v.as_double(), 0.0);
  tp->variable_dictionary = nullptr;
  host::object_destroy(dict);
  // A lookup callback gets the name as given.
  std::string seen;
  // The field is an untyped pointer, so the compiler cannot check the signature. lookup_fn has to
  // match exactly what the document calls.
  tp->variable_lookup_fn = reinterpret_cast<void*>(&lookup_fn);
  tp->variable_lookup_context = &seen;
  v = value("MixedCase", &s);
  EXPECT_EQ(seen, "MixedCase");
  ASSERT_EQ(v.type, AT_TEXT);
  EXPECT_EQ(std::string(v.text(), v.text_length()), "looked up");
  tp->variable_lookup_fn = nullptr;
}

TEST_F(TagsetDocumentTest, AttachAndForwardRefuseWithoutWhatTheyNeed) {
  void* d = named_document();
  host::host_records_clear();
  // Copies the whole part, so the pointer from before the refused calls can be compared with the
  // one after them.
  const TagsetDocumentPart before = *tagset_document_part(d);
  ArgRecord none = arg_empty(0);
  // An attach with neither name nor tagset is refused, and so is a forward without an owner. Each
  // refusal issues message 133 with the refused method's number as text, 3697 and then 5165, and
  // the tagset and its name stay as they were.
  EXPECT_EQ(invoke_method(d, nullptr, MID_ATTACH_TAGSET, 1, &none), ST_ARG_REJECTED);
  EXPECT_EQ(invoke_method(d, nullptr, MID_OWNER_ANCHOR, 0, nullptr), ST_ARG_REJECTED);
  const auto m = messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].number, 133);
  EXPECT_EQ(m[0].inserts.at(0), "3697");
  EXPECT_EQ(m[1].inserts.at(0), "5165");
  EXPECT_EQ(tagset_document_part(d)->tagset, before.tagset);
  EXPECT_EQ(text_attr(d, ARG_TAGSET_NAME), "tagsets.doc_test");
}

TEST_F(TagsetDocumentTest, AttachWithOnlyATemplateLeavesTheNameEmpty) {
  int marker = 0;
  // No table and a template given later: the document built at set-up
  // first loads its own; a second document starts from that template.
  void* first = named_document();
  void* tagset = tagset_document_part(first)->tagset;
  Owner o = make_owner();
  // The marker under the table's key holds back the owner's table at set-up, so the attach below
  // is the step that brings it in.
  void* d = document({arg_object(ARG_OWNER, o.object), arg_pointer(ARG_EVENT_TABLE, &marker)});
  ASSERT_NE(d, nullptr);
  TagsetDocumentPart* tp = tagset_document_part(d);
  // Emptied so that the attach has to take the tagset it is given. That tagset still belongs to
  // the first document.
  tp->tagset = nullptr;
  ArgRecord attach[2] = {arg_empty(0), arg_object(ARG_TAGSET, tagset)};
  ASSERT_EQ(invoke_method(d, nullptr, MID_ATTACH_TAGSET, 2, attach), ST_OK);
  EXPECT_EQ(tp->tagset, tagset);
  EXPECT_EQ(text_attr(d, ARG_TAGSET_NAME), "");
  EXPECT_EQ(tp->event_table, o.table);
  // Nameless: the generic default name becomes the output type.
  EXPECT_EQ(text_attr(d, ARG_DEFAULT_TAGSET), "html");
  host::object_destroy(d);
  forget(d);
  free_owner(o);
}

// Follows the attach by name through success and failure, then destroys the document and checks
// that both live counts are back at their starting values. A pool or tagset that nobody released
// would show there.
TEST_F(TagsetDocumentTest, AttachByNameMakesAPoolAndLoadsTheTagset) {
  void* d = named_document();
  TagsetDocumentPart* tp = tagset_document_part(d);
  // A document that lost its tagset and pool attaches one by name: it makes
  // a pool of its own and loads the tagset through its item; destroy frees
  // both.
  host::object_destroy(tp->tagset);
  tp->tagset = nullptr;
  tp->string_pool = nullptr;
  ArgRecord attach[2] = {arg_empty(0), arg_text(103, "tagsets.doc_test")};
  ASSERT_EQ(invoke_method(d, nullptr, MID_ATTACH_TAGSET, 2, attach), ST_OK);
  EXPECT_NE(tp->tagset, nullptr);
  EXPECT_NE(tp->string_pool, nullptr);
  // This mark is what tells the document that the pool is its own to free, unlike a pool it was
  // handed.
  EXPECT_EQ(tp->owns_string_pool, 1);
  EXPECT_EQ(text_attr(d, ARG_TAGSET_NAME), "tagsets.doc_test");
  // A name the store does not hold fails and keeps what the document had.
  void* kept = tp->tagset;
  // The tagset is set aside to make the next attach try a load. It is put back before the destroy,
  // since otherwise the document would lose track of it and the final counts would not match.
  tp->tagset = nullptr;
  attach[1] = arg_text(103, "tagsets.nosuch");
  EXPECT_LT(invoke_method(d, nullptr, MID_ATTACH_TAGSET, 2, attach), 0);
  EXPECT_EQ(tp->tagset, nullptr);
  EXPECT_EQ(text_attr(d, ARG_TAGSET_NAME), "tagsets.doc_test");
  tp->tagset = kept;
  host::object_destroy(d);
  forget(d);
  EXPECT_EQ(host::live_object_count(), objects_);
  EXPECT_EQ(host::live_block_count(), blocks_);
}

TEST_F(TagsetDocumentTest, ForwardToOwner) {
  Owner o = make_owner();
  void* d = document({arg_object(ARG_OWNER, o.object)});
  // Emptied after the set-up so that the comparison sees just the forwarded call, which reaches
  // the owner under the same number, 5165.
  fake_owner_calls().clear();
  ASSERT_EQ(invoke_method(d, nullptr, MID_OWNER_ANCHOR, 0, nullptr), ST_OK);
  EXPECT_EQ(fake_owner_calls(), std::vector<int32_t>{5165});
  host::object_destroy(d);
  forget(d);
  free_owner(o);
}

// --- destroy

TEST_F(TagsetDocumentTest, FreeStandingDocumentReleasesEverythingItMade) {
  // Fills the document with everything it must release by itself: two character maps, an object
  // among the options and an object attribute. The test destroys none of them, so any that is left
  // over shows in the final counts.
  void* d = named_document();
  CharacterMap map{};
  ArgRecord args[1] = {arg_pointer(0, &map)};
  ASSERT_EQ(invoke_method(d, nullptr, MID_CHARACTER_MAP, 1, args), ST_OK);
  // Asking a second time builds the map again, and the blocks of both calls have to be freed, not
  // just the latest.
  ASSERT_EQ(invoke_method(d, nullptr, MID_CHARACTER_MAP, 1, args), ST_OK);
  // An object among the options is destroyed with them; a text is not an object.
  void* extra = nullptr;
  host::object_new("collection", "list", &extra);
  ArgRecord put[2] = {arg_text(0, "extra"), arg_object(0, extra)};
  invoke_method(tagset_document_part(d)->option_collection, nullptr, MID_PUT, 2, put);
  ArgRecord put_text[2] = {arg_text(0, "label"), arg_text(0, "a text")};
  invoke_method(tagset_document_part(d)->option_collection, nullptr, MID_PUT, 2, put_text);
  void* kept = nullptr;
  host::object_new("collection", "list", &kept);
  ArgRecord k = arg_object(6797, kept);
  object_set_attributes(d, 1, &k);
  EXPECT_EQ(host::object_destroy(d), ST_OK);
  forget(d);
  EXPECT_EQ(host::live_object_count(), objects_);
  EXPECT_EQ(host::live_block_count(), blocks_);
}

TEST_F(TagsetDocumentTest, DocumentWhoseItemIsGoneStillFreesWhatItMade) {
  void* d = named_document();
  TagsetDocumentPart* tp = tagset_document_part(d);
  // Saved now because the part cannot be read once the document is destroyed, and the test has to
  // release the tagset itself at the end.
  void* tagset = tp->tagset;
  CharacterMap map{};
  ArgRecord args[1] = {arg_pointer(0, &map)};
  ASSERT_EQ(invoke_method(d, nullptr, MID_CHARACTER_MAP, 1, args), ST_OK);
  // The item goes elsewhere; its template is then the caller's to release.
  ASSERT_EQ(host_item_free(tp->tagset_item), ST_OK);
  EXPECT_EQ(host::object_destroy(d), ST_OK);
  forget(d);
  host::object_destroy(tagset);
  EXPECT_EQ(host::live_object_count(), objects_);
  EXPECT_EQ(host::live_block_count(), blocks_);
}

// --- the generic document

TEST_F(TagsetDocumentTest, StreamsAreFilesNamedByStreamAndOutputType) {
  void* d = named_document();
  // Written without choosing a stream, so it goes to the body.
  ASSERT_EQ(host::document_write(d, "<p>", 3), ST_OK);
  ArgRecord change = arg_int(ARG_FILE_KIND, STREAM_CONTENTS);
  ASSERT_EQ(invoke_method(d, nullptr, MID_STREAM_CHANGE, 1, &change), ST_OK);
  ASSERT_EQ(host::document_write(d, "toc\n", 4), ST_OK);
  // The last text on this stream ended with a newline, so the document is at a line start. After
  // the write of "</p>" below it no longer is.
  EXPECT_TRUE(host::document_at_line_start(d));
  change = arg_int(ARG_FILE_KIND, STREAM_BODY);
  invoke_method(d, nullptr, MID_STREAM_CHANGE, 1, &change);
  // Coming back to the body continues its file: the result is "<p></p>", with the earlier text
  // kept and nothing of the contents stream in between.
  ASSERT_EQ(host::document_write(d, "</p>", 4), ST_OK);
  EXPECT_FALSE(host::document_at_line_start(d));
  // The files are compared only after a flush, since written text may still be held back until
  // then.
  ASSERT_EQ(invoke_method(d, nullptr, MID_FLUSH, 0, nullptr), ST_OK);
  EXPECT_EQ(file(dir_ + "/out/body.html"), "<p></p>");
  EXPECT_EQ(file(dir_ + "/out/contents.html"), "toc\n");
  // A stream code out of range is refused.
  change = arg_int(ARG_FILE_KIND, 8);
  EXPECT_EQ(invoke_method(d, nullptr, MID_STREAM_CHANGE, 1, &change), ST_ARG_REJECTED);
  // 708 opens the document's own file; without an output type the extension
  // is txt. A companion file without an owner is refused before it opens.
  store_tagset("tagsets.plain", "NOTES 'plain';");
  void* plain =
      document({arg_text(ARG_TAGSET_NAME, "tagsets.plain"), arg_int(ARG_FILE_KIND, STREAM_DATA)});
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(invoke_method(plain, nullptr, MID_OPEN_FILE, 0, nullptr), ST_ARG_REJECTED);
  EXPECT_FALSE(fs::exists(dir_ + "/out/data.txt"));
  EXPECT_TRUE(
      std::any_of(host::host_records().begin(), host::host_records().end(),
                  [](const host::Recorded& r) { return r.group == 990 && r.number == 365; }));
  void* plain_body = document({arg_text(ARG_TAGSET_NAME, "tagsets.plain")});
  ASSERT_EQ(invoke_method(plain_body, nullptr, MID_OPEN_FILE, 0, nullptr), ST_OK);
  EXPECT_TRUE(fs::exists(dir_ + "/out/body.txt"));
  // The refused open leaves the document on the data stream it was created with.
  EXPECT_EQ(generic_document_part(plain)->current_stream, STREAM_DATA);
}

// The child tagset defines only row and inherits the rest, so the test can tell an event found
// through the parent (doc, number 33) from the child's own (row, number 66).
TEST_F(TagsetDocumentTest, ResolveHookFindsEventsByNumberAndName) {
  store_tagset("tagsets.child", "PARENT = tagsets.doc_test; DEFINE EVENT row; put 'child'; END;");
  void* d = named_document("tagsets.child");
  ASSERT_NE(d, nullptr);
  TagsetDocumentPart* tp = tagset_document_part(d);
  // The first record asks by number or by name, the second receives the event and the third its
  // name. The text is tested for null because a string must not be built from a null pointer.
  auto resolve = [&](ArgRecord first) {
    ArgRecord r[4] = {first, arg_empty(0), arg_empty(0), arg_empty(0)};
    EXPECT_EQ(invoke_method(d, nullptr, MID_HOOK_RESOLVE, 4, r), ST_OK);
    return std::pair<void*, std::string>(
        r[1].as_ptr(),
        r[2].text() != nullptr ? std::string(r[2].text(), r[2].text_length()) : std::string());
  };
  // doc comes from the parent; row is the child's own (its name in any case).
  auto doc = resolve(arg_int(0, 33));
  EXPECT_NE(doc.first, nullptr);
  EXPECT_EQ(doc.second, "doc");
  // The first resolve stores the event in the table, and asking again gives the same pointer.
  EXPECT_EQ(tp->event_table[33].event, doc.first);
  EXPECT_EQ(resolve(arg_int(0, 33)).first, doc.first);
  auto row = resolve(arg_int(0, 66));
  auto row_named = resolve(arg_text(0, "ROW"));
  EXPECT_EQ(row.first, row_named.first);
  // Asked by name, the hook gives the name back as it was written, here in capitals, although the
  // event it finds is the one stored as row.
  EXPECT_EQ(row_named.second, "ROW");
  EXPECT_EQ(row.first, host::tagset_event_find(tp->tagset, "row"));
  // Not finding an event still counts as success and gives a null pointer. The numbers cover one
  // past the end (332), a negative one, and 79, which is in range but has no event in this tagset.
  for (ArgRecord none : {arg_int(0, 332), arg_int(0, -1), arg_int(0, 79), arg_text(0, "nosuch")}) {
    EXPECT_EQ(resolve(none).first, nullptr);
  }
  EXPECT_EQ(resolve(arg_int(0, 331)).second, "hidden_space");
}

TEST_F(TagsetDocumentTest, PrepareStartAndValueStack) {
  void* d = named_document();
  TagsetDocumentPart* tp = tagset_document_part(d);
  // The flag in the third record starts as yes and the next two start at 0, so each value checked
  // below was changed by the call.
  ArgRecord p[8] = {arg_object(0, nullptr),  arg_int(0, 0), arg_yesno(0, true),
                    arg_int(0, 0),           arg_int(0, 0), arg_pointer(0, nullptr),
                    arg_pointer(0, nullptr), arg_int(0, 0)};
  ASSERT_EQ(invoke_method(d, nullptr, MID_HOOK_PREPARE, 8, p), ST_OK);
  EXPECT_FALSE(p[2].as_yes());
  EXPECT_EQ(p[3].as_int(), 1);
  EXPECT_EQ(p[4].as_int(), 1);
  auto start = [&](int32_t part, const char* style) {
    ArgRecord r[10] = {arg_int(0, part),         arg_yesno(0, false),  arg_object(543, nullptr),
                       arg_object(865, nullptr), arg_text(380, style), arg_int(2724, 0),
                       arg_int(2761, 0),         arg_int(2541, 0),     arg_text(153, ""),
                       arg_ref(0, nullptr)};
    return invoke_method(d, nullptr, MID_HOOK_START, 10, r);
  };
  ASSERT_EQ(start(1, "Body"), ST_OK);
  ASSERT_EQ(start(1, ""), ST_OK);
  ASSERT_EQ(start(0, "Body"), ST_OK);
  // Three starts leave only two values, 1 and then 0, so one of the two calls with part 1 pushes
  // nothing. The style scope has been entered just once.
  ASSERT_EQ(tp->value_count, 2);
  EXPECT_EQ(tp->value_stack[0], 1);
  EXPECT_EQ(tp->value_stack[1], 0);
  EXPECT_EQ(generic_document_part(d)->style_scope_depth, 1);
  // A full stack keeps nothing more and says so.
  tp->value_count = kValueStackSize;
  host::host_records_clear();
  ArgRecord push = arg_int(0, 1);
  EXPECT_EQ(invoke_method(d, nullptr, MID_PUSH_VALUE, 1, &push), ST_OK);
  EXPECT_EQ(tp->value_count, kValueStackSize);
  const auto m = messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].number, 523);
}

TEST_F(TagsetDocumentTest, NumberAndYesNoForms) {
  void* d = named_document();
  // A whole number, a numeric text and a null object all end as doubles. A text that is not a
  // plain number stays a text, and that includes "inf", which the C library's own conversion would
  // accept as a number.
  struct Case {
    ArgRecord in;
    uint8_t type;
    double number;
    const char* text;
  };
  const Case cases[] = {{arg_int(843, 3), AT_DOUBLE, 3, nullptr},
                        {arg_text(843, "2.5"), AT_DOUBLE, 2.5, nullptr},
                        {arg_text(843, "wide"), AT_TEXT, 0, "wide"},
                        {arg_double(843, -1.25), AT_DOUBLE, -1.25, nullptr},
                        {arg_text(843, "inf"), AT_TEXT, 0, "inf"},
                        {arg_object(843, nullptr), AT_DOUBLE, 0, nullptr}};
  for (const Case& c : cases) {
    // The case is copied because the hook gets references to records it may write to. The slot
    // starts with key 0, so finding 843 there shows that the key is carried over with the value.
    ArgRecord in = c.in, slot = arg_empty(0);
    ArgRecord refs[2] = {arg_ref(0, &in, 1), arg_ref(0, &slot, 1)};
    ASSERT_EQ(invoke_method(d, nullptr, MID_HOOK_NUMBER, 2, refs), ST_OK);
    EXPECT_EQ(slot.key, 843);
    ASSERT_EQ(slot.type, c.type);
    if (c.type == AT_DOUBLE) EXPECT_DOUBLE_EQ(slot.as_double(), c.number);
    if (c.text != nullptr) EXPECT_EQ(std::string(slot.text(), slot.text_length()), c.text);
  }
  for (const ArgRecord& in_case : {arg_yesno(2541, true), arg_int(2541, 5), arg_int(2541, 0)}) {
    ArgRecord in = in_case, slot = arg_empty(0);
    ArgRecord refs[2] = {arg_ref(0, &in, 1), arg_ref(0, &slot, 1)};
    ASSERT_EQ(invoke_method(d, nullptr, MID_HOOK_YESNO, 2, refs), ST_OK);
    EXPECT_EQ(slot.type, AT_YESNO);
    // The one yes/no input is a yes, so the first half settles that case, and as_int is read only
    // from the integer records: 5 becomes yes and 0 becomes no.
    EXPECT_EQ(slot.as_yes(), in_case.type == AT_YESNO || in_case.as_int() != 0);
  }
}

}  // namespace
}  // namespace qor::testing
