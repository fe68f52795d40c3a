// The print procedure played through a destination: the host's output
// object drives the destination's output driver with the listing's
// procedure, by-groups, views, titles, footnotes and contents.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "common/abi/status.h"
#include "host/output/listing.h"

namespace qor::host {

enum class PlayView { Print, Table, Batch };

struct PlayOptions {
  std::string tagset;  // the stored tagset's name
  std::string out;     // the folder the body file is written to
  PlayView view = PlayView::Print;
  std::string trace;                 // a file for the call log; empty: none
  std::string family = "TAGSET";     // the driver's family
  std::string output_type = "html";  // the body file's extension
  std::string body_file;             // the body file; empty: OUT/index.TYPE
};

// Plays the listing; `written` gets the files the destination wrote.
Status play_listing(const Listing& listing, const PlayOptions& options,
                    std::vector<std::string>* written);

}  // namespace qor::host
