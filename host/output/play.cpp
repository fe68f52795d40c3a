#include "host/output/play.h"

#include "host/internal.h"

namespace qor::host {

Status play_listing(const Listing& listing, const PlayOptions& options,
                    std::vector<std::string>* written) {
  host_message(990, 229, {options.tagset});
  return ST_ARG_REJECTED;
}

}  // namespace qor::host
