// The driver's commands: one function per command, one row in main.cpp.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/status.h"

namespace qor::host {
struct Listing;
}

namespace qor::cli {

using Args = std::vector<std::string_view>;

int run_host(const Args& args);
int run_compile(const Args& args);
int run_info(const Args& args);
int run_records(const Args& args);
int run_source(const Args& args);
int run_colour(const Args& args);
int run_events(const Args& args);
int run_graph_template(const Args& args);
int run_graph_convert(const Args& args);
int run_graph(const Args& args);
int run_graph_image(const Args& args);

// The description of a graph template over a CSV's listing, written to
// `file` by a generic-document graph view on a client device with the
// tagset named, in writes of at most `batch` rows (qor graph describe).
Status graph_describe(void* root, const host::Listing& listing, const std::string& file,
                      int32_t batch, std::string_view tagset);
// The stored graph template NAME of the store; the build's store of the
// examples serves when the store lacks the tagset. A stored item that is
// no template is refused (990/1102).
Status graph_template_load(const std::string& name, const std::string& store,
                           const std::string& tagset, void** root);
Status graph_data_object(const host::Listing& listing, void** out);
int run_graph_run(const Args& args);
int run_run(const Args& args);
int run_measure(const Args& args);
int run_inline(const Args& args);
int run_css(const Args& args);

// Makes a named template of a kind with a string pool of its own, as a
// definition is made before its compile.
Status definition_new(const std::string& kind, const std::string& name, void** out_pool,
                      void** out_object);

// Compiles every definition of a text, storing each that compiles when
// `stored` is given (its name added there); the number that failed.
int compile_text(const std::string& text, int* compiled, std::vector<std::string>* stored);

}  // namespace qor::cli
