// The measured style's fonts as the driver chooses them, and `qor measure
// --pdf`: texts sent through a measured document into a PDF.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/abi/status.h"
#include "host/fonts/fonts.h"

namespace qor::host::measured {

struct FontChoice {
  std::string name;         // empty: the style's data font
  int32_t deci_points = 0;  // 0: the style's data font size
  bool bold = false;
  bool italic = false;
};

// The measuring font of a choice; a name that resolves to nothing gives the
// default face (and message 990/380).
fonts::MeasuringFont* font_choose(const FontChoice& choice);

// Sends each text, one a line, through a measured document drawn in the
// chosen font into the PDF file.
Status measure_pdf(const std::string& file, const FontChoice& choice,
                   const std::vector<std::string>& texts);

}  // namespace qor::host::measured
