// Colour specifications: the small language in which graph styles and
// graphics options name colours, read into colour values through a per-task
// cache, and the resolution of a style colour for the graph views.
#pragma once
#include <cstdint>

#include "common/abi/colour.h"
#include "common/abi/status.h"

namespace qor {

// Reads a specification of `length` characters and returns its kind (0 to
// 12). When `value` is given, it receives the colour in the model that its
// `model` field names. 0 with nothing filled when the cache cannot be had.
int32_t colour_spec_parse(const char* text, int32_t length, ColourValue* value, int32_t extra);

// Resolves a 16-character style colour name (the buffer may be rewritten by a
// colour substitution) into `out`; returns the code of its kind.
int32_t graph_colour_resolve(char* name, ResolvedColour* out, int32_t length);

// The head block of the task's colour cache, created on first use.
ColourCacheBlock* colour_cache_get();
// The destructor of the cache's slot.
Status colour_cache_free(void* table, uint32_t id);

// Model conversions in place.
void rgb_to_cmy(ColourValue* value);
void hls_to_rgb(ColourValue* value);
void palette_index_to_rgb(int32_t row, ColourValue* value);

// A phrase of the colour-naming system in upper case; "-" and "_" in it are
// turned into blanks. Nonzero with the phrase's code when it is valid.
int32_t colour_phrase_parse(char* text, int32_t length, int32_t* out_code);

// A few words on a kind, for people.
const char* colour_kind_text(int32_t kind);

}  // namespace qor
