// The markup graph view's hooks for report tagsets: the device switch
// (6185), the map file (6164) and the map's name (6169), called on a
// markup graph view of the graph module whose output document names its
// tagset.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/abi/graph_view.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "tests/modules/graph_recorder.h"

namespace qor::testing {
namespace {

// Drives three hooks of a markup graph view and checks what they leave in the view's fields and
// argument records. Each case calls markup_view, which makes a new view, ties it to the fixture's
// output object and document, and writes the tagset and its length into that document. The test
// then sets the field the hook starts from, such as the device class or the eight-byte file
// reference, and invokes the hook by number. The view must be linked to the document before a hook
// runs, since the tagset is held there and not in the view.
class MarkupGraphViewTest : public GraphViewFixture {
 protected:
  GraphViewInstance* markup_view(const char* tagset) {
    view_ = make("MARKUP", "graph_view");
    GraphViewInstance* v = graph_view_instance(view_);
    GraphViewHostFields* h = graph_view_host(v);
    // The flags pointer refers to a word in the same host fields, so it stays valid as long as
    // they do.
    h->trace_flags = &h->trace_word;
    h->output_object = output_;
    v->gendoc.output_document = document_;
    part<FakeDocument>(document_)->tagset = tagset;
    part<FakeDocument>(document_)->tagset_length = std::strlen(tagset);
    return v;
  }
};

// The tagset matches in either case, bare or with the prefix TAGSETS, but not under another
// library. A client control becomes a server helper when the image control's file exists and a
// server application otherwise; a client applet becomes a server application both times.
TEST_F(MarkupGraphViewTest, TheReportTagsetTurnsControlDevicesIntoImageDevices) {
  struct Case {
    const char* tagset;
    int32_t device, with_image_control, without_image_control;
  };
  const Case cases[] = {
      {"tagsets.radidedud_html", kDeviceClientControl, kDeviceServerHelper,
       kDeviceServerApplication},
      {"RADIDEDUD_HTML", kDeviceClientControl, kDeviceServerHelper, kDeviceServerApplication},
      {"Tagsets.Radidedud_Html", kDeviceClientApplet, kDeviceServerApplication,
       kDeviceServerApplication},
      {"RADIDEDUD_HTML", kDeviceServerHelper, kDeviceServerHelper, kDeviceServerHelper},
      {"MYLIB.RADIDEDUD_HTML", kDeviceClientControl, kDeviceClientControl, kDeviceClientControl},
      {"tagsets.html", kDeviceClientApplet, kDeviceClientApplet, kDeviceClientApplet},
  };
  const std::filesystem::path image_control = root_ / "gdevice0" / "devices" / "actximg.dev";
  // The pass without the file must come first, because the file stays in place once written.
  for (bool with : {false, true}) {
    if (with) std::ofstream(image_control) << "class = 7201\n";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.tagset) + (with ? " with ACTXIMG" : " without ACTXIMG"));
      GraphViewInstance* v = markup_view(c.tagset);
      v->base.device_class = c.device;
      ASSERT_EQ(call(view_, MID_GV_DEVICE_HOOK, {}), ST_OK);
      EXPECT_EQ(v->base.device_class, with ? c.with_image_control : c.without_image_control);
    }
  }
}

// A name without a number counts as high enough, 12 and 13 pass and 11 does not. Four digits or
// the _HTML ending give no map, yet the hook still succeeds. Unlike the device hook, this one
// accepts the name under MYLIB.
TEST_F(MarkupGraphViewTest, ReportTagsetsOfLevelTwelveAndMoreGetAMapFile) {
  struct Case {
    const char* tagset;
    bool map;
  };
  const Case cases[] = {
      {"RADIDEDUD", true},       {"TAGSETS.RADIDEDUD", true}, {"radidedud12", true},
      {"RADIDEDUD13", true},     {"RADIDEDUD11", false},      {"RADIDEDUD_HTML", false},
      {"RADIDEDUD1234", false},  {"tagsets.html", false},     {"", false},
      {"MYLIB.RADIDEDUD", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tagset);
    GraphViewInstance* v = markup_view(c.tagset);
    // Eight blanks stand for no reference, so the check after a refused tagset can tell that none
    // was assigned.
    std::memcpy(v->gendoc.aux_fileref, "        ", 8);
    ArgRecord path = arg_empty(ARG_MAIN, AT_STRING);
    ASSERT_EQ(invoke_method(view_, nullptr, MID_GV_MAP_PATH, 1, &path), ST_OK);
    const auto* value = static_cast<const HostString*>(path.as_ptr());
    if (!c.map) {
      EXPECT_EQ(value, nullptr);
      EXPECT_EQ(std::string(v->gendoc.aux_fileref, 8), "        ");
      continue;
    }
    ASSERT_NE(value, nullptr);
    const std::string text(value->text, value->length);
    EXPECT_EQ(text.substr(text.size() - 4), ".MAP") << text;
    // The reference is the view's, freed with it.
    char name[9] = {};
    // The reference is eight bytes without a terminator; the ninth byte of the zeroed buffer ends
    // the string.
    std::memcpy(name, v->gendoc.aux_fileref, 8);
    EXPECT_EQ(host_fileref_check(name), ST_OK) << name;
  }
  // A level that is no number fails the hook with the conversion's result.
  markup_view("RADIDEDUDX1");
  ArgRecord path = arg_empty(ARG_MAIN, AT_STRING);
  EXPECT_LT(invoke_method(view_, nullptr, MID_GV_MAP_PATH, 1, &path), 0);
}

TEST_F(MarkupGraphViewTest, AMapReferenceWithAHashIsNamedWithoutIt) {
  struct Case {
    const char* reference;
    const char* named;
    int32_t length;
  };
  const Case cases[] = {{"#LN00004", "LN00004 ", 7}, {"MAPREF01", "MAPREF01", 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    GraphViewInstance* v = markup_view("tagsets.html");
    // The hook edits this field in place: "#LN00004" loses its first character, moves left and is
    // filled with one blank, and the length record goes from 8 to 7.
    std::memcpy(v->gendoc.aux_fileref, c.reference, 8);
    ArgRecord length = arg_int(ARG_MAIN, 8);
    ASSERT_EQ(invoke_method(view_, nullptr, MID_GV_MAP_NAME_LENGTH, 1, &length), ST_OK);
    EXPECT_EQ(length.as_int(), c.length);
    EXPECT_EQ(std::string(v->gendoc.aux_fileref, 8), c.named);
  }
}

}  // namespace
}  // namespace qor::testing
