// The token track: a scanner over one definition text with a queue of tokens
// read ahead or put back. The parse engine and the token services share it.
#pragma once
#include <bitset>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/parse.h"

namespace qor::host {

struct GrammarIndex;

struct TokenTrack {
  uint64_t magic = kMagic;
  std::string text;  // the definition text, owned so that raw texts stay valid
  size_t position = 0;
  int32_t line = 1;
  int32_t column = 1;
  std::deque<Token> pending;  // read ahead or put back, delivered first
  Token current{};            // the token delivered last
  bool have_current = false;
  bool skipped = false;        // a statement was skipped since the engine last looked
  bool closed_by_end = false;  // the last parse on the track stopped at an END statement
  uint64_t delivered = 0;      // tokens delivered so far
  std::bitset<128> options;
  size_t peeked = 0;                      // tokens looked at ahead while option 14 is on
  const GrammarIndex* grammar = nullptr;  // operators of the running parse
  ParseContext* active = nullptr;         // the innermost parse running on the track
  std::deque<std::string> arena;          // resolved texts too long for a token

  static constexpr uint64_t kMagic = 0x4B43'4152'544E'4B54ull;
};

TokenTrack* track_of(void* handle);

// Copies a token so that texts held inside the source point into the copy.
void token_copy(Token* to, const Token& from);

// Option 14: each host_tokens_peek looks one token further ahead (the
// first peek after a delivery gives the next token), so that a reader can
// look at a run of tokens and then take them with host_tokens_next.
inline constexpr int kOptionLookFurther = 14;

// True for the special character ";" that ends a statement.
bool token_is_semicolon(const Token& t);

}  // namespace qor::host
