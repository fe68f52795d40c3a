// The print procedure played through a destination: the host's output
// object drives the destination's output driver with the listing's
// procedure, by-groups, views, titles, footnotes and contents.
#pragma once
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/abi/arg_record.h"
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
  // Further options of the output request (525), after the host's own;
  // their texts must outlive the play.
  std::vector<ArgRecord> request_options;
  // Destination options: the new-file interval (559: 0 none, 1 proc,
  // 2 table, 3 page, 5 bygroup; -1 not given), name/value pairs the
  // tagset sees (288/287) and a style (380).
  int32_t new_file = -1;
  std::vector<std::pair<std::string, std::string>> option_pairs;
  std::string style;
  // The output's target (the driver's target_name); empty: none.
  std::string target;
  // After each table a stand-in statistical graph of the listing's first
  // numeric column; in archive mode each graph is packed into an archive
  // in the output folder.
  bool graph = false;
  bool archive = false;
  // Pictures placed after each table, in order, through the driver's
  // document (809).
  std::vector<std::string> images;
  // A stored graph played instead of the listing's tables: its template,
  // its data object and the device its images are made for. The driver
  // starts the output (422); the host plays the driver's family's graph
  // view (MARKUP for tagsets) with the output item; the driver ends it
  // (428).
  void* graph_template = nullptr;
  void* graph_data = nullptr;
  std::string graph_device;
};

// The listing's first numeric column, or null.
const ListingColumn* listing_graph_column(const Listing& listing);

// Plays the listing; `written` gets the files the destination wrote.
Status play_listing(const Listing& listing, const PlayOptions& options,
                    std::vector<std::string>* written);

}  // namespace qor::host
