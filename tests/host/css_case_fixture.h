// A fixture for tables of stylesheet cases read by qor css: each case is
// one or more declarations in a rule "p" of its own, compared by the style
// attributes the rule stores (number and text, in store order) and the
// reader's messages.
#pragma once
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/host/store_fixture.h"

namespace qor::testing_store {

struct Case {
  const char* declarations;
  const char* stored;   // "ATTRIBUTE=TEXT" joined by blanks, in store order
  const char* message;  // a message the reader writes, or "" for none
};

class CssCaseTest : public StoreTest {
 protected:
  // Imports the sheet text as case.css into a fresh store "case" and runs
  // `command` (records, source) on it; the reader's messages go to
  // `messages`. Names resolved against the sheet's folder are shown without
  // it.
  std::string run_case(const std::string& sheet_text, const char* command, std::string* messages) {
    const std::filesystem::path sheet = dir_ / "case.css";
    std::ofstream(sheet, std::ios::binary) << sheet_text;
    const std::string store = (dir_ / "st").string();
    std::filesystem::remove_all(store);
    DriverRun run = run_qor("css " + sheet.string() + " --generic --diagnostics --store " + store);
    EXPECT_EQ(run.status, 0) << run.out;
    *messages = run.out;
    run = run_qor(std::string(command) + " case --store " + store);
    EXPECT_EQ(run.status, 0) << run.out;
    std::string out = run.out;
    const std::string folder = dir_.string() + "/";
    for (size_t at = out.find(folder); at != std::string::npos; at = out.find(folder)) {
      out.erase(at, folder.size());
    }
    return out;
  }

  // Reads "p { DECLARATIONS }" and returns the stored attributes of p.
  std::string read(const std::string& declarations, std::string* messages) {
    return settings(run_case("p { " + declarations + " }\n", "records", messages));
  }

  // The settings of the records, each as "ATTRIBUTE=TEXT" where TEXT is the
  // setting's string.
  static std::string settings(const std::string& records) {
    std::vector<std::string> strings;
    const size_t at = records.find("member _strings_");
    std::istringstream tail(records.substr(at == std::string::npos ? records.size() : at));
    std::string line;
    const std::regex string_line(R"re(^\s+\*c \d+ "(.*)"$)re");
    std::smatch m;
    while (std::getline(tail, line)) {
      if (std::regex_match(line, m, string_line)) strings.push_back(m[1]);
    }
    std::istringstream in(records.substr(0, at));
    const std::regex setting(R"(^\s+i(\w*) (\d+) (.*)$)");
    std::string out;
    bool after_cc = false;
    while (std::getline(in, line)) {
      if (after_cc && std::regex_match(line, m, setting)) {
        // The string index follows the attribute, after a decimal when
        // the type has one.
        std::istringstream fields(m[3].str());
        std::string field;
        fields >> field;
        if (m[1].str().rfind('d', 0) == 0) fields >> field;
        const size_t index = static_cast<size_t>(std::stoul(field));
        if (!out.empty()) out += ' ';
        out +=
            m[2].str() + "=" + (index >= 1 && index <= strings.size() ? strings[index - 1] : "?");
      }
      after_cc = line.find(" cc \"") != std::string::npos;
    }
    return out;
  }

  void check(const Case& c) {
    std::string messages;
    EXPECT_EQ(read(c.declarations, &messages), c.stored) << c.declarations << "\n" << messages;
    check_messages(c, messages);
  }

  // The case's message is among the messages, or there is none.
  static void check_messages(const Case& c, const std::string& messages) {
    if (*c.message != '\0') {
      EXPECT_NE(messages.find(c.message), std::string::npos) << c.declarations << "\n" << messages;
    } else {
      EXPECT_EQ(messages.find(" on line "), std::string::npos) << c.declarations << "\n"
                                                               << messages;
    }
  }
};

}  // namespace qor::testing_store
