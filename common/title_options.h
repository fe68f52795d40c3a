// The option stream of a title or footnote line: a run of 64-byte entries,
// byte 0 the code letter. "T" and "X" name a piece of the line's text (int
// offset at 4, int length at 8); "J" a justification (byte 1); "C" and "O"
// a colour name (bytes 1 to 16); "E" bold, "P" italic; "U" underline (int
// at 4); "H" a height (double at 8); "I" the height's unit letter (byte 3);
// "F" a font and "V" a link: an int length at 16 and the text from byte 24
// on, running on over as many further 64-byte blocks as it needs; "D" and
// "M" are followed by 24 further bytes. The walker checks every offset and
// length against the text and the stream; nothing outside them is read.
#pragma once
#include <cstdint>

namespace qor {

inline constexpr int32_t kTitleOptionEntrySize = 64;
inline constexpr int32_t kTitleOptionTextAt = 24;  // F and V texts
inline constexpr int32_t kTitleFieldLimit = 256;   // font names and link texts

struct TitleOption {
  char code;
  char letter;       // J: the justification; I: the unit letter
  char colour[16];   // C, O
  int32_t value;     // U
  double height;     // H
  int32_t offset;    // T, X: the piece of the line's text
  int32_t length;    // T, X; F, V: the text's length as given
  const char* text;  // F, V: the text in the stream (length cut to what the stream holds)
  int32_t text_length;
};

enum TitleOptionResult : int32_t {
  TITLE_OPTION_END = 0,
  TITLE_OPTION_OK = 1,
  TITLE_OPTION_OUTSIDE = -1,  // a text piece or a text that leaves the text or the stream
};

// Reads the entry at *position and moves past it. An entry cut short by
// the stream's end ends the walk.
int32_t title_option_next(const uint8_t* stream, int32_t length, int32_t* position,
                          int32_t text_length, TitleOption* out);

}  // namespace qor
