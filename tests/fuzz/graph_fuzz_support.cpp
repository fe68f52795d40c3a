/*
 * Prepares and checks graph descriptions for fuzz targets. The start-up function must run first,
 * since it selects the store and compiles the tagset that later descriptions name. The listing is
 * built from a CSV in the folder it returns, and each graph is then described against that
 * listing. A failed step ends the process through abort, which a fuzzer reports as a crash.
 */
#include "tests/fuzz/graph_fuzz_support.h"

#include <libxml/parser.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "host/host.h"
#include "host/store/store.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/qor/commands.h"

namespace qor::fuzz {

namespace {

namespace fs = std::filesystem;

fs::path g_dir;

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "graph fuzz set-up: %s\n", what);
    std::abort();
  }
}

}  // namespace

fs::path graph_tagset_start(const std::string& target) {
  start(true);
  host::option_set(OPT_GENERIC, "1");
  require(std::freopen("/dev/null", "w", stdout) != nullptr, "standard output stays open");
  // The process id keeps targets running in parallel out of each other's folders.
  g_dir =
      fresh_store().parent_path() / (target + "_" + std::to_string(static_cast<long>(getpid())));
  fs::create_directories(g_dir / "store");
  host::store_set_root(g_dir / "store");
  std::ifstream in(std::string(QOR_TEST_DATA) + "/../../examples/graph_xml.tpl");
  std::ostringstream text;
  text << in.rdbuf();
  int compiled = 0;
  std::vector<std::string> stored;
  require(cli::compile_text(text.str(), &compiled, &stored) == 0 && !stored.empty(),
          "the graph tagset does not compile");
  std::atexit([] { fs::remove_all(g_dir); });
  return g_dir;
}

void graph_listing_build(const fs::path& dir, const std::string& csv, host::Listing* listing) {
  const fs::path file = dir / "data.csv";
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // listing reads it.
  std::ofstream(file) << csv;
  require(host::listing_build(file.string(), "", {}, {}, listing) >= 0, "the CSV");
}

void graph_describe_checked(void* root, const host::Listing& listing, const fs::path& dir,
                            uint64_t objects) {
  const fs::path xml = dir / "graph.xml";
  // Without this, a description that wrote nothing could pass on the previous input's XML.
  fs::remove(xml);
  const Status s = cli::graph_describe(root, listing, xml.string(), 1000, "tagsets.graph_xml");
  // Destroyed before the status is checked, and before the live objects are counted below.
  host::object_destroy(root);
  require(s >= 0, "the description failed");
  xmlDocPtr doc = xmlReadFile(xml.string().c_str(), nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  require(doc != nullptr, "the description is not well-formed XML");
  xmlFreeDoc(doc);
  if (host::live_object_count() != objects) {
    std::fprintf(stderr, "fuzz: %llu objects left behind\n",
                 static_cast<unsigned long long>(host::live_object_count() - objects));
    std::abort();
  }
}

}  // namespace qor::fuzz
