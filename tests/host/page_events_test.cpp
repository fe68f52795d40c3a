// The event log's reading of an event method's records: the name (numbered
// events by the fixed list), the part, continuations followed, and the
// forms of the values.
#include "host/measured/page_events.h"

#include <gtest/gtest.h>

#include "common/abi/document.h"
#include "common/abi/vocabulary.h"

namespace qor::host::measured {
namespace {

std::string line_of(std::vector<ArgRecord> records) {
  PageEvent e;
  EXPECT_TRUE(page_event_read(static_cast<int32_t>(records.size()), records.data(), &e));
  return page_event_line(e);
}

TEST(PageEvents, LinesNameThePartAndEachArgument) {
  ArgRecord more[] = {arg_int(3892, 7), arg_text(287, "a\"b\\c\n\t\x01"), arg_int(ARG_FINISH, 1)};
  struct Case {
    std::vector<ArgRecord> records;
    std::string line;
  };
  const Case cases[] = {
      {{arg_text(ARG_MAIN, "addcolor"), arg_int(ARG_ONE_CALL, 1), arg_int(3891, 255)},
       "addcolor one 3891=255"},
      {{arg_int(ARG_MAIN, 63)}, "pagebreak start"},
      {{arg_int(ARG_MAIN, 117), arg_int(ARG_FINISH, 1)}, "data_head finish"},
      {{arg_int(ARG_MAIN, 9999)}, "#9999 start"},
      {{arg_text(ARG_MAIN, "x"), arg_dimension(3410, 3.0, 1), arg_double(5, 0.25)},
       "x start 3410=3/1 5=0.25"},
      // Continuations are followed; later key-0 records are passed over.
      {{arg_text(ARG_MAIN, "y"), arg_int(ARG_MAIN, 5), arg_ref(ARG_MORE, more, 3)},
       "y finish 3892=7 287=\"a\\\"b\\\\c\\n\\t\\x01\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(line_of(c.records), c.line);
  }
}

TEST(PageEvents, ARecordWithoutANameIsRefused) {
  PageEvent e;
  ArgRecord none = arg_double(ARG_MAIN, 1.0);
  EXPECT_FALSE(page_event_read(1, &none, &e));
  EXPECT_FALSE(page_event_read(0, nullptr, &e));
}

TEST(PageEvents, AContinuationThatRefersToItselfEnds) {
  ArgRecord loop[2] = {arg_int(3891, 1), arg_empty(ARG_MORE)};
  loop[1] = arg_ref(ARG_MORE, loop, 2);
  ArgRecord head[] = {arg_text(ARG_MAIN, "z"), arg_ref(ARG_MORE, loop, 2)};
  PageEvent e;
  ASSERT_TRUE(page_event_read(2, head, &e));
  EXPECT_LE(e.args.size(), 17u);
}

}  // namespace
}  // namespace qor::host::measured
