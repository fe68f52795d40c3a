// The source printer: a template's source token list, words and layout
// markers, printed as indented definition text.
//   -1 ends a statement (";" and a new line)   -2 starts a new line, unless
//                                               the statement has only its keyword
//   -3 indents the lines that follow           -4 takes one indentation back
//   -5 joins the next word without a blank     -6 ends a statement with no END to follow
// Lines that continue a statement are indented one step further. A label
// ("start:", "finish:") is a line of its own at the level of the statements.
#include <string>
#include <string_view>
#include <vector>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/services.h"

namespace qor::host {
namespace {

constexpr int kIndentStep = 3;

class Printer {
 public:
  void word(std::string_view w) {
    if (after_label_) new_line();
    if (line_start_) {
      out_.append(static_cast<size_t>(kIndentStep * (depth_ + (in_statement_ ? 1 : 0))), ' ');
    } else if (!join_) {
      out_ += ' ';
    }
    out_ += w;
    line_start_ = false;
    join_ = false;
    in_statement_ = true;
    if (statement_words_ == 0 && w.size() > 1 && w.back() == ':') {
      // The line ends at the next word or marker, or takes a ";" of its own.
      after_label_ = true;
      in_statement_ = false;
      return;
    }
    ++statement_words_;
  }
  void marker(int32_t m) {
    switch (m) {
      case -1:
      case -6:
        after_label_ = false;
        out_ += ";\n";
        line_start_ = true;
        in_statement_ = false;
        statement_words_ = 0;
        break;
      case -2:
        // Not straight after a statement's keyword: "dynamic b 'label'".
        if (statement_words_ == 1) break;
        new_line();
        break;
      case -3:
        ++depth_;
        break;
      case -4:
        if (depth_ > 0) --depth_;
        break;
      case -5:
        join_ = true;
        break;
      default:
        break;
    }
  }
  std::string take() {
    new_line();
    return std::move(out_);
  }

 private:
  void new_line() {
    if (!line_start_) out_ += '\n';
    line_start_ = true;
    after_label_ = false;
  }

  std::string out_;
  int depth_ = 0;
  bool line_start_ = true;
  bool join_ = false;
  bool in_statement_ = false;
  bool after_label_ = false;
  int statement_words_ = 0;
};

Status put(void* list, ArgRecord r) {
  return invoke_method(list, nullptr, MID_PUT, 1, &r);
}

}  // namespace

Status source_print(void* token_list, std::string* out) {
  ArgRecord count = arg_int(0, 0);
  Status s = invoke_method(token_list, nullptr, MID_COUNT, 1, &count);
  if (s < 0) return s;
  Printer p;
  for (int32_t i = 1; i <= count.as_int(); ++i) {
    ArgRecord get[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM)};
    s = invoke_method(token_list, nullptr, MID_GET, 2, get);
    if (s < 0) return s;
    if (get[1].type == AT_INT) {
      p.marker(get[1].as_int());
    } else if (get[1].type == AT_TEXT) {
      p.word(std::string_view(get[1].text(), get[1].text_length()));
    }
  }
  *out = p.take();
  return ST_OK;
}

Status template_source(void* object, std::string_view kind, std::string_view name,
                       std::string* out) {
  void* list = nullptr;
  Status s = object_new("collection", "list", &list);
  if (s < 0) return s;
  std::string lower_kind(kind);
  hostimpl::host_text_lower(lower_kind.data(), static_cast<int32_t>(lower_kind.size()));
  s = put(list, arg_text(0, "define", 6));
  if (s >= 0)
    s = put(list, arg_text(0, lower_kind.data(), static_cast<uint32_t>(lower_kind.size())));
  if (s >= 0) s = put(list, arg_text(0, name.data(), static_cast<uint32_t>(name.size())));
  if (s >= 0) s = put(list, arg_int(0, -1));
  if (s >= 0) s = put(list, arg_int(0, -3));
  for (int32_t part : {596, 0}) {
    ArgRecord args[3] = {arg_object(0, list), arg_int(0, 0), arg_int(0, part)};
    if (s >= 0) s = invoke_method(object, nullptr, MID_WRITE_SOURCE, 3, args);
  }
  if (s >= 0) s = put(list, arg_int(0, -4));
  if (s >= 0) s = put(list, arg_text(0, "end", 3));
  if (s >= 0) s = put(list, arg_int(0, -1));
  if (s >= 0) s = source_print(list, out);
  object_destroy(list);
  return s;
}

Status script_source(void* object, std::string* out) {
  void* list = nullptr;
  Status s = object_new("collection", "list", &list);
  if (s < 0) return s;
  ArgRecord args[3] = {arg_object(0, list), arg_int(0, 0), arg_int(0, 0)};
  s = invoke_method(object, nullptr, MID_WRITE_SOURCE, 3, args);
  // A compiled script lists nothing and answers ST_END_OF_DATA.
  const Status listed = s;
  ArgRecord count = arg_int(0, 0);
  if (s >= 0) s = invoke_method(list, nullptr, MID_COUNT, 1, &count);
  out->clear();
  // The lines first, then the text in one piece: a script of several MB is
  // not copied again at every growth of the text.
  std::vector<std::string_view> lines;
  size_t size = 0;
  for (int32_t i = 1; s >= 0 && i <= count.as_int(); ++i) {
    ArgRecord get[2] = {arg_int(ARG_INDEX, i), arg_empty(ARG_ITEM)};
    s = invoke_method(list, nullptr, MID_GET, 2, get);
    if (s >= 0 && get[1].type == AT_TEXT) {
      lines.emplace_back(get[1].text(), get[1].text_length());
      size += lines.back().size() + 1;
    }
  }
  out->reserve(size);
  for (std::string_view line : lines) {
    out->append(line);
    out->push_back('\n');
  }
  object_destroy(list);
  return s < 0 ? s : listed;
}

}  // namespace qor::host
