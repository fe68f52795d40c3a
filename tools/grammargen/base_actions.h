// The 48 semantic actions that every template grammar starts its action
// tables with: they belong to the base template. A class's own actions follow
// from action 49.
#pragma once
#include <cstdint>

namespace qor::grammargen {

// Holds the actions and token names that grammargen puts at the front of each grammar.
// read_grammar copies both arrays before it reads the grammar's own entries, so position alone
// sets the numbers, which count from 1. Inserting or reordering an entry therefore renumbers what
// follows in the generated tables.
struct BaseAction {
  int16_t operation;
  // Tells real operands from padding: actions 6 and 7 both store 2, 1, 0, but only action 7, with
  // a count of 3, has the zero as an operand.
  int16_t count;
  int16_t operands[3];
};

// Rules name an action by its content: <4 2 8> matches the entry numbered 18 and goes into the
// right side as -18. Listing one of these again among a grammar's own actions is an error.
inline constexpr BaseAction kBaseActions[] = {
    {2, 0, {}},        {3, 0, {}},                                                 // 1, 2
    {4, 1, {1}},       {4, 3, {2, 1, 99}}, {4, 3, {2, 1, 98}}, {4, 2, {2, 1}},     // 3-6
    {4, 3, {2, 1, 0}}, {4, 3, {2, 2, 0}},  {4, 3, {2, 2, 1}},  {4, 3, {2, 3, 0}},  // 7-10
    {4, 3, {2, 3, 1}}, {4, 2, {2, 4}},     {4, 2, {2, 5}},     {4, 3, {2, 5, 1}},  // 11-14
    {4, 3, {2, 5, 0}}, {4, 2, {2, 6}},     {4, 2, {2, 7}},     {4, 2, {2, 8}},     // 15-18
    {4, 2, {2, 9}},    {4, 2, {2, 13}},    {4, 2, {2, 14}},                        // 19-21
    {5, 1, {1}},       {5, 1, {2}},                                                // 22, 23
    {6, 1, {1}},       {7, 1, {1}},                                                // 24, 25
    {8, 2, {1, 1}},    {8, 2, {1, 5}},     {8, 2, {1, 4}},     {8, 2, {1, 2}},     // 26-29
    {8, 2, {1, 3}},                                                                // 30
    {9, 1, {0}},       {9, 1, {2}},        {9, 1, {1}},        {9, 1, {4}},        // 31-34
    {9, 1, {3}},                                                                   // 35
    {10, 1, {1}},      {10, 1, {2}},       {10, 1, {3}},                           // 36-38
    {11, 0, {}},                                                                   // 39
    {12, 1, {2}},      {12, 1, {4}},       {12, 1, {5}},       {12, 2, {3, 1}},    // 40-43
    {12, 2, {0, 1}},   {12, 2, {1, 1}},    {12, 2, {3, 2}},    {12, 2, {0, 2}},    // 44-47
    {12, 2, {1, 2}},                                                               // 48
};
static_assert(sizeof(kBaseActions) / sizeof(kBaseActions[0]) == 48);

// The lexical classes at the head of every grammar's tokens, in order.
inline constexpr const char* kLexicalClasses[] = {
    "endjb",   "namex",    "qs",      "int",   "nbr", "compound", "fmt", "date", "time", "datetime",
    "missing", "vliteral", "catname", "qords", "r1",  "r2",       "r3",  "r4",   "r5"};
// A grammar's own tokens thus start at number 20; the byte-order check in read_grammar relies on
// the same 19.
static_assert(sizeof(kLexicalClasses) / sizeof(kLexicalClasses[0]) == 19);

}  // namespace qor::grammargen
