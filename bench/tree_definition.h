// A tree definition of attribute statements, the yardstick that the
// benchmarks of other definition kinds compile in the same run.
#pragma once
#include <string>

namespace qor {

inline std::string tree_definition(int statements) {
  static const char* const kStatements[] = {"LHS = 'x';", "CONNECTOR = 'y';", "JUST = c;",
                                            "CONTENTS = off;"};
  std::string text;
  for (int i = 0; i < statements; ++i) {
    text += kStatements[i % 4];
    text += '\n';
  }
  return text + "END;\n";
}

}  // namespace qor
