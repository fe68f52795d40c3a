// qor events TAGSET --store DIR --describe [--generic]: makes a free-standing
// tagset document for a stored tagset and prints what it holds: its
// attributes ("attr N VALUE"; objects as their class name, none as "-"),
// its event table ("event N NAME") and its character map with the blank
// entry ("map XX TEXT", XX the byte in lower-case hex); then destroys it.
//
// qor events TAGSET --store DIR --script FILE --out DIR [--generic]
// [--trace-hooks] [--owner] [--mvar NAME=VALUE]... [--option NAME=VALUE]...
// [--system-option NAME=VALUE]... (host options) [--settings FILE] (the
// host's settings store):
// makes a body document writing DIR/body.EXT (with --owner, all the run's
// documents have a fake output driver as their owner), runs the script's
// lines on it and on the documents it makes (docs/events.md, "Event
// scripts"), then destroys them, closing their files. A bad line or a
// failing call stops the script with a message naming the line; what was
// written so far is kept. With --doc script the documents are script
// documents whose events a Lua tagset runs (a stored one, or a FILE.lua,
// which needs no --store); `ask` lines print what their call left.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/media.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/document/document_scopes.h"
#include "host/document/event_script.h"
#include "host/document/event_trace.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/media/graph_render.h"
#include "host/output/output.h"
#include "host/output/trace.h"
#include "host/store/store.h"
#include "tests/modules/fake_owner.h"
#include "tools/qor/commands.h"

namespace qor::cli {

namespace {

// Gives the class as FAMILY.NAME, "-" for no object and "?" when the host cannot name the class.
// Both parts are built from the lengths the host returns, not from a terminator.
std::string object_text(void* object) {
  if (object == nullptr) return "-";
  const char *family = nullptr, *name = nullptr;
  int32_t family_length = 0, name_length = 0;
  if (host_object_class_name(object, &family, &family_length, &name, &name_length) < 0) return "?";
  return std::string(family, static_cast<size_t>(family_length)) + "." +
         std::string(name, static_cast<size_t>(name_length));
}

// Puts a record in the form that describe and the answer lines print. Empty texts and null
// pointers become "-", and a handle prints as a bare word because its address means nothing
// outside the process. Types without a case here, such as doubles and flags, print as "-" too.
std::string value_text(const ArgRecord& r) {
  switch (r.type) {
    case AT_INT:
      return std::to_string(r.as_int());
    case AT_TEXT:
      return r.text_length() == 0 ? "-" : std::string(r.text(), r.text_length());
    case AT_OBJECT:
      return object_text(r.as_ptr());
    case AT_HANDLE:
      return r.as_ptr() == nullptr ? "-" : "handle";
    default:
      return "-";
  }
}

// Walks the class's attribute table, then the document's event table, then asks the document for
// its character map. A failure returns 1 at once, and the lines printed before it stand.
int describe(void* document) {
  const ClassNode* node = object_class(document);
  for (const AttrRow& row : host::class_of(node)->attributes) {
    // The record must carry the number and type of its row before the call, which fills in the
    // value; value_text then picks the form by that type.
    ArgRecord r = arg_empty(static_cast<int16_t>(row.number), static_cast<uint8_t>(row.type));
    if (object_get_attributes(document, 1, &r) < 0) return 1;
    std::printf("attr %d %s\n", row.number, value_text(r).c_str());
  }
  const TagsetDocumentPart* tp = tagset_document_part(document);
  // The number printed is the position in the table, and entries without a name are passed over,
  // so gaps in the numbers are normal. A document with no event table prints no event lines.
  for (int32_t i = 0; tp->event_table != nullptr && i < tp->event_count; ++i) {
    const DocumentEventEntry& e = tp->event_table[i];
    if (e.length > 0) std::printf("event %d %.*s\n", i, e.length, e.name);
  }
  CharacterMap map{};
  // The call fills the map through the pointer in the first record; the second asks for the blank
  // entry as well.
  ArgRecord args[2] = {arg_pointer(0, &map), arg_int(ARG_BLANK_TEXT, 1)};
  const Status s = invoke_method(document, nullptr, MID_CHARACTER_MAP, 2, args);
  if (s < 0) {
    std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
    return 1;
  }
  // The two arrays run in parallel: the byte at an index is replaced by the text at the same
  // index.
  for (int32_t i = 0; i < map.count; ++i) {
    std::printf("map %02x %.*s\n", map.characters[i], map.entries[i].length, map.entries[i].text);
  }
  return 0;
}

// Shared between run_script, which stores the number of the line it is on, and print_trace, which
// reads it through the context pointer. It must stay alive while the trace hook is set.
struct TraceLine {
  int line = 0;
};

void print_trace(void* context, void*, std::string_view event_name, int32_t part,
                 const std::vector<int32_t>& methods) {
  const auto* t = static_cast<const TraceLine*>(context);
  std::printf("%d %.*s %s:", t->line, static_cast<int>(event_name.size()), event_name.data(),
              part != 0 ? "finish" : "start");
  for (int32_t m : methods) std::printf(" %d", m);
  std::printf("\n");
}

std::string line_text(int line) {
  return std::to_string(line);
}

// The documents of a scripted run: the body made at the start, the others
// made by `document` lines; with an owner, the document that holds the
// tagset the owner shares.
struct Run {
  std::string tagset;
  const char* family = "tagset";  // of the documents: "tagset" or "script"
  // Null unless the run has an owner. Once set, make passes it to the documents it creates, except
  // where the caller asks for an unowned one.
  void* owner = nullptr;
  void* shared = nullptr;
  // Indexed directly by file kind, with kStreamCount itself a valid index. A slot stays null until
  // its document is made, so loops over the array must allow for nulls.
  void* documents[kStreamCount + 1] = {};
  // Borrowed from the array above and not destroyed on its own; events, calls and most settings of
  // the script go to this document.
  void* target = nullptr;

  // Kept for the whole run, so that a document made after a style line gets the same styles as
  // those that existed when the line ran.
  std::vector<host::ScriptCall> styles;  // every document has the styles described
  bool image_records = false;            // print the records posted
  // The options objects and clients of `object` lines, by name, with the
  // parameter lists and texts their attributes point to.
  std::map<std::string, void*> objects;
  // These three are lists because adding to a list leaves the existing elements where they are. A
  // parameter list points at its pairs and the pairs point at the characters of the texts; in a
  // growing vector those addresses would go stale.
  std::list<std::vector<ParameterPair>> pair_lists;
  std::list<ParameterList> lists;
  std::list<std::string> texts;

  // A parameter list from "N1=V1|N2=V2".
  const ParameterList* parameter_list(const std::string& text) {
    // Splits on the bars, then on the first equals sign of an item. "A=1|B" gives the pairs A with
    // 1 and B with an empty value. An empty text gives no pairs, while a bar at the end adds a
    // pair with an empty name.
    std::vector<ParameterPair> pairs;
    size_t at = 0;
    while (at <= text.size() && !text.empty()) {
      const size_t bar = text.find('|', at);
      // When no bar is left, npos serves as the count and takes the rest of the text.
      const std::string item = text.substr(at, bar == std::string::npos ? bar : bar - at);
      const size_t eq = item.find('=');
      const std::string& name = texts.emplace_back(item.substr(0, eq));
      const std::string& value =
          texts.emplace_back(eq == std::string::npos ? std::string() : item.substr(eq + 1));
      pairs.push_back({{0, name.size(), name.c_str()}, {0, value.size(), value.c_str()}});
      if (bar == std::string::npos) break;
      at = bar + 1;
    }
    // The pairs move into the run before their address is taken, so the list does not point at the
    // local vector. The count is in single texts, two to a pair: two pairs give 4.
    std::vector<ParameterPair>& kept = pair_lists.emplace_back(std::move(pairs));
    return &lists.emplace_back(
        ParameterList{static_cast<int32_t>(kept.size() * 2), 0, kept.data()});
  }
  // `@name` for an object of the run.
  void* object_named(const host::ScriptValue& v) {
    // Null means either that the value is no reference or that no object has the name. Callers
    // then keep the plain value, so an unknown @name goes on as an ordinary text.
    if (v.kind != host::ScriptValue::Kind::Text || v.text.size() < 2 || v.text[0] != '@') {
      return nullptr;
    }
    auto it = objects.find(v.text.substr(1));
    return it == objects.end() ? nullptr : it->second;
  }

  // Passes the tagset name, the file kind and, if wanted, the owner as creation attributes. The
  // owner is left out for the document whose tagset the owner is going to share, since it has none
  // to offer yet.
  Status make(int32_t kind, void** out, bool owned = true) {
    std::vector<ArgRecord> extra = {
        arg_text(ARG_TAGSET_NAME, tagset.data(), static_cast<uint32_t>(tagset.size())),
        arg_int(ARG_FILE_KIND, kind)};
    if (owned && owner != nullptr) extra.push_back(arg_object(ARG_OWNER, owner));
    const Status s =
        host::object_new(family, "document", out, static_cast<int32_t>(extra.size()), extra.data());
    // Replays the styles described so far. If creation left the pointer null, describe_style
    // returns without doing anything, and the status still tells the caller.
    for (const host::ScriptCall& style : styles) describe_style(*out, style);
    return s;
  }
  // Accepts null so that callers can run it over the documents array with its empty slots.
  static void describe_style(void* document, const host::ScriptCall& call) {
    if (document == nullptr) return;
    std::vector<std::pair<int32_t, ArgRecord>> entries;
    for (const host::ScriptArgument& a : call.arguments) {
      entries.emplace_back(a.key, host::event_script_value_record(a.key, a.value));
    }
    host::document_style_describe(document, call.name, entries);
  }
  // The order matters: the documents go before the owner they were given, and the document holding
  // the shared tagset goes last, after the owner that shares it. The target is one of the
  // documents and needs no step of its own.
  ~Run() {
    for (auto& [name, object] : objects) testing::fake_owner_destroy(object);
    for (void* d : documents) {
      if (d != nullptr) host::object_destroy(d);
    }
    if (owner != nullptr) testing::fake_owner_destroy(owner);
    if (shared != nullptr) host::object_destroy(shared);
  }
};

Status attr_int(void* object, int16_t key, int32_t value) {
  ArgRecord r = arg_int(key, value);
  return object_set_attributes(object, 1, &r);
}

// `set region=WxH` makes a layout region current with that usable size;
// `set region=none` leaves none current.
bool region_set(GenericDocumentPart* g, const std::string& text) {
  if (text == "none") {
    g->layout_region = -1;
    g->layout_width = g->layout_height = 0;
    return true;
  }
  unsigned w = 0, h = 0;
  char rest = 0;
  // Exactly two conversions must succeed. "800x600" gives 2, while "800x600px" also fills the
  // third and is refused. A minus sign wraps round, -1 to 4294967295 for instance, and then fails
  // the limit of 100000.
  if (std::sscanf(text.c_str(), "%ux%u%c", &w, &h, &rest) != 2 || w > 100000 || h > 100000) {
    return false;
  }
  g->layout_region = 0;
  g->layout_width = w;
  g->layout_height = h;
  return true;
}

// The records the host was posted since the last call, as hex bytes.
void print_posted(int line) {
  for (const std::vector<uint8_t>& record : host::posted_records_take()) {
    std::printf("%d record", line);
    // A space goes before every fourth byte, starting with the first, so the bytes 01 02 03 04 05
    // print as "01020304 05".
    for (size_t i = 0; i < record.size(); ++i)
      std::printf("%s%02x", i % 4 == 0 ? " " : "", record[i]);
    std::printf("\n");
  }
}

// The attributes of an `owner` or `object` line: `@name` is an object of
// the run, a text under 621 or 1893 a parameter list.
bool set_attributes(Run* run, void* object, const std::string& what, const host::ScriptCall& call,
                    std::string* error) {
  // The attributes are set one at a time in the order written, so when one is refused those before
  // it stay set. The caller stops the script in that case.
  for (const host::ScriptArgument& a : call.arguments) {
    ArgRecord r = host::event_script_value_record(a.key, a.value);
    // The reference is tried first, so @name gives an object even under the two keys that
    // otherwise take a parameter list.
    if (void* other = run->object_named(a.value)) {
      r = arg_object(a.key, other);
    } else if ((a.key == ARG_APPLET_ATTRIBUTES || a.key == ARG_APPLET_PARAMETERS) &&
               a.value.kind == host::ScriptValue::Kind::Text) {
      // The object receives a bare pointer. The list belongs to the run, so it stays valid after
      // this line until the run itself ends.
      r = arg_pointer(a.key, const_cast<ParameterList*>(run->parameter_list(a.value.text)));
    }
    if (object_set_attributes(object, 1, &r) < 0) {
      *error = what + " has no attribute " + std::to_string(a.key) + " of that type";
      return false;
    }
  }
  return true;
}

// What a line that is not a call or an event does; false with the reason
// in `error` when it cannot.
bool run_directive(Run* run, const host::ScriptCall& call, std::string* error) {
  // Event and call lines, and lines with nothing to do, are sorted out by run_script before this
  // point. On false the script stops, so a directive that fails half way does not undo what it has
  // already set.
  switch (call.kind) {
    case host::ScriptCall::Kind::Owner: {
      if (run->owner == nullptr) {
        *error = "no owner (run with --owner)";
        return false;
      }
      return set_attributes(run, run->owner, "the owner", call, error);
    }
    case host::ScriptCall::Kind::Document: {
      // A reference into the array, so that make fills the slot itself. A second line for the same
      // kind finds its document there and only switches the target, without opening the file
      // again. The body made by run_events is found the same way.
      void*& d = run->documents[call.file_kind];
      if (d == nullptr) {
        if (run->make(call.file_kind, &d) < 0) {
          *error = "the document could not be made";
          return false;
        }
        if (invoke_method(d, nullptr, MID_OPEN_FILE, 0, nullptr) < 0) {
          *error = "its file could not be opened";
          return false;
        }
      }
      run->target = d;
      return true;
    }
    case host::ScriptCall::Kind::Object: {
      // Looking the name up adds an empty entry when it is new. A later line with the same name
      // finds the object made then and sets further attributes on it.
      void*& object = run->objects[call.name];
      if (object == nullptr) object = testing::fake_owner_new();
      if (object == nullptr) {
        *error = "the object could not be made";
        return false;
      }
      return set_attributes(run, object, "the object", call, error);
    }
    case host::ScriptCall::Kind::Source: {
      // The next table the target document starts takes this source record.
      host::TableSource source;
      for (const host::ScriptArgument& a : call.arguments) {
        switch (static_cast<host::SourceField>(a.key)) {
          case host::SourceField::Label:
            source.label = a.value.text;
            break;
          case host::SourceField::NoteBefore:
          case host::SourceField::TextBefore:
          case host::SourceField::TextAfter:
          case host::SourceField::NoteAfter:
            // The index is the distance from NoteBefore, which itself lands in slot 0. Renumbering
            // these enumerators would move the texts to other slots.
            source.notes[a.key - static_cast<int16_t>(host::SourceField::NoteBefore)] =
                a.value.text;
            break;
          case host::SourceField::Just:
            // The first character alone counts, here and for the band; an empty text gives a null
            // character.
            source.just = a.value.text[0];
            break;
          case host::SourceField::Band:
            source.band = a.value.text[0];
            break;
          case host::SourceField::Width:
            // The flag keeps a width of 0 apart from no width given.
            source.has_width = true;
            source.width = a.value.integer;
            break;
        }
      }
      host::document_table_source_set(run->target, std::move(source));
      return true;
    }
    case host::ScriptCall::Kind::Setting: {
      // Settings that no tagset keyword sets, put on the run's tagset.
      TagsetDocumentPart* tp = tagset_document_part(run->target);
      for (const host::ScriptArgument& a : call.arguments) {
        if (a.value.kind != host::ScriptValue::Kind::Text || tp->tagset == nullptr) {
          *error = "a setting takes a text";
          return false;
        }
        // The text is copied into a host string made with the target document's pool. A string
        // that cannot be made and an attribute the tagset refuses end in the same message below.
        HostString* value = host_string_new(tp->string_pool, a.value.text.data(),
                                            static_cast<uint32_t>(a.value.text.size()));
        ArgRecord r = arg_string(a.key, value);
        if (value == nullptr || object_set_attributes(tp->tagset, 1, &r) < 0) {
          *error = "the tagset takes no setting " + std::to_string(a.key);
          return false;
        }
      }
      return true;
    }
    case host::ScriptCall::Kind::Graph: {
      host::GraphDescription graph;
      graph.title = call.text;
      graph.border = call.border;
      for (const auto& [label, value] : call.bars) graph.bars.push_back({label, value});
      // A graph with a name is stored under it, apart from any document. One without a name
      // becomes the pending graph of the target, and the flag set with it marks the document as
      // having one waiting.
      if (!call.name.empty()) {
        host::graph_stored_set(call.name, graph);
      } else {
        host::graph_pending_set(run->target, graph);
        generic_document_part(run->target)->graph_pending = 1;
      }
      return true;
    }
    case host::ScriptCall::Kind::Fileref:
      host::fileref_set(call.name, call.text);
      return true;
    case host::ScriptCall::Kind::Style:
      run->styles.push_back(call);
      // Covers the documents that already exist; make takes care of the later ones from the stored
      // styles.
      for (void* d : run->documents) Run::describe_style(d, call);
      return true;
    case host::ScriptCall::Kind::Set: {
      GenericDocumentPart* g = generic_document_part(run->target);
      for (const host::ScriptArgument& a : call.arguments) {
        const host::ScriptValue& v = a.value;
        const bool number =
            v.kind == host::ScriptValue::Kind::Integer || v.kind == host::ScriptValue::Kind::YesNo;
        const auto field = static_cast<host::ScriptField>(a.key);
        // Mode and region come before the check for a number because they take texts. A mode that
        // is not a text sets an empty mode.
        if (field == host::ScriptField::Mode) {
          host::context_step_mode_set(v.kind == host::ScriptValue::Kind::Text ? v.text : "");
          continue;
        }
        if (field == host::ScriptField::Region) {
          if (!region_set(g, v.text)) {
            *error = "a region is WxH in whole pixels, or none";
            return false;
          }
          continue;
        }
        // Yes and no pass this check as well, and the cases below read them through the same
        // integer member.
        if (!number) {
          *error = "the field takes a whole number";
          return false;
        }
        switch (field) {
          case host::ScriptField::NoTop:
            g->no_top_matter = v.integer;
            break;
          case host::ScriptField::NoBottom:
            g->no_bottom_matter = v.integer;
            break;
          case host::ScriptField::Dynamic:
            g->dynamic = v.integer;
            break;
          case host::ScriptField::StreamNotice:
            g->stream_change_notice = v.integer;
            break;
          case host::ScriptField::Association:
            g->association_flag = static_cast<uint8_t>(v.integer != 0);
            break;
          case host::ScriptField::Generic:
            if (v.integer != 0 && v.integer != 1) {
              *error = "generic is 0 (tables stream) or 1 (tables collect)";
              return false;
            }
            g->setting_5083 = v.integer;
            break;
          case host::ScriptField::Layouts:
            if (v.integer < 0) {
              *error = "a negative number of layouts";
              return false;
            }
            // The field holds one less than the number written: layouts=3 stores 2, and layouts=0
            // stores -1.
            g->open_layout_count = v.integer - 1;
            break;
          case host::ScriptField::ImageRecords:
            // The owner stands for the output object that asks for the
            // records of image files.
            if (run->owner == nullptr) {
              *error = "no owner (run with --owner)";
              return false;
            }
            // Three things switch together: the flag bit, the output object, which is borrowed
            // from the run's owner, and the owner's own attribute. Turning the records off clears
            // the bit, the pointer and the attribute again.
            g->flags = v.integer != 0 ? g->flags | kDocumentImageRecordsFlag
                                      : g->flags & ~kDocumentImageRecordsFlag;
            g->output_object = v.integer != 0 ? run->owner : nullptr;
            if (attr_int(run->owner, ARG_OUTPUT_OBJECT, v.integer != 0 ? 1 : 0) < 0) {
              *error = "the owner has no attribute 4975";
              return false;
            }
            // Set last, once the owner has accepted the attribute; from then on run_script prints
            // the posted records after an event or call.
            run->image_records = v.integer != 0;
            break;
          case host::ScriptField::TableFormat:
            if (host::document_table_format_set(run->target, v.integer) < 0) {
              *error = "no container table is current";
              return false;
            }
            break;
          default:
            break;
        }
      }
      return true;
    }
    default:
      return true;
  }
}

// A record's value in the script's value forms: a text quoted (a quote
// doubled), numbers as written (doubles %.15g, the missing value "."),
// yes/no, an object as @FAMILY.CLASS, anything else "-".
std::string ask_value(const ArgRecord& r) {
  char buffer[64];
  switch (r.type) {
    case AT_TEXT: {
      std::string t = "'";
      // Quotes are doubled, so it's becomes 'it''s'. A record without an address prints as an
      // empty quoted text.
      for (uint32_t i = 0; r.address != nullptr && i < r.text_length(); ++i) {
        if (r.text()[i] == '\'') t += '\'';
        t += r.text()[i];
      }
      return t + "'";
    }
    case AT_INT:
      return std::to_string(r.as_int());
    case AT_FLAG:
      return std::to_string(r.value.flag);
    case AT_DOUBLE:
      // The missing value is told by its exact bit pattern, before the number would be formatted.
      if (r.value.bits == kMissingValueBits) return ".";
      std::snprintf(buffer, sizeof buffer, "%.15g", r.as_double());
      return buffer;
    case AT_YESNO:
      return r.as_yes() ? "yes" : "no";
    case AT_OBJECT:
      return r.as_ptr() == nullptr ? "-" : "@" + object_text(r.as_ptr());
    default:
      return "-";
  }
}

// Follows references to further records and prints those in place, in order, with nothing to mark
// the nesting. The depth limit ends a chain that leads back to itself; a reference at the limit,
// or one to nothing, prints as its key with "-".
void ask_records(std::string* line, const ArgRecord* records, int64_t count, int depth) {
  constexpr int kMaxDepth = 16;
  for (int64_t i = 0; i < count; ++i) {
    const ArgRecord& r = records[i];
    if (r.type == AT_REF && depth < kMaxDepth && r.address != nullptr) {
      // A length of 0 on a reference stands for a single record.
      ask_records(line, static_cast<const ArgRecord*>(r.address),
                  r.length > 0 ? static_cast<int64_t>(r.length) : 1, depth + 1);
      continue;
    }
    *line += " " + std::to_string(r.key) + "=" + ask_value(r);
  }
}

// `ask`: the status, then each record as the call left it.
void print_ask(int line_number, Status status, const std::vector<ArgRecord>& records) {
  // A line reads like "12 ask 0 5=7 6='a'": the script line, the status, then key and value pairs.
  std::string line = std::to_string(line_number) + " ask " + std::to_string(status);
  ask_records(&line, records.data(), static_cast<int64_t>(records.size()), 0);
  std::printf("%s\n", line.c_str());
}

// Runs the script's lines in order; 0, or 1 after the message of the first
// line that is wrong or fails.
int run_script(Run* run, const std::string& file, const std::string& text, TraceLine* trace) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // Stored before the line runs, so that the events it sets off are traced under its number.
    trace->line = number;
    host::ScriptCall call;
    std::string error;
    if (!host::event_script_line(line, &call, &error)) {
      host::host_message(990, 243, {file, line_text(number), error});
      return 1;
    }
    // Lines with nothing to do are passed over here but have been counted, so the numbers in
    // messages match the file.
    if (call.kind == host::ScriptCall::Kind::None) continue;
    if (call.kind != host::ScriptCall::Kind::Event && call.kind != host::ScriptCall::Kind::Call) {
      if (!run_directive(run, call, &error)) {
        host::host_message(990, 243, {file, line_text(number), error});
        return 1;
      }
      continue;
    }
    std::vector<ArgRecord> records = host::event_script_records(call);
    for (size_t i = 0; i < call.arguments.size(); ++i) {
      // The script's arguments stand at the end of the records, after any that
      // event_script_records puts first. With 5 records and 3 arguments, argument 0 is record 2.
      // The object replaces the value under the same key.
      ArgRecord& r = records[records.size() - call.arguments.size() + i];
      if (void* object = run->object_named(call.arguments[i].value)) r = arg_object(r.key, object);
    }
    // An event goes through the one event method, so what tells events apart is in its records; a
    // call line gives the method number itself.
    const int32_t method = call.kind == host::ScriptCall::Kind::Event ? MID_EVENT : call.number;
    const Status s =
        invoke_method(run->target, nullptr, method, static_cast<int32_t>(records.size()),
                      records.empty() ? nullptr : records.data());
    if (s < 0) {
      // A failing line also shows what it posted before it failed, ahead of the message.
      if (run->image_records) print_posted(number);
      // Names the step as the script wrote it: an event by number or name, a call by name or, when
      // it has none, by number.
      const std::string what = (call.kind == host::ScriptCall::Kind::Event ? "event " : "call ") +
                               (call.by_number && call.kind == host::ScriptCall::Kind::Event
                                    ? std::to_string(call.number)
                                : call.kind == host::ScriptCall::Kind::Event ? call.name
                                : call.name.empty() ? std::to_string(call.number)
                                                    : call.name);
      host::host_message(990, 244, {file, line_text(number), what});
      std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
      return 1;
    }
    if (call.ask) print_ask(number, s, records);
    // What a call answered in the records it was given: `is_markup` and the
    // marker texts print their answer.
    if (call.kind == host::ScriptCall::Kind::Call &&
        (call.number == MID_IS_MARKUP || call.number == MID_SPLIT_TEXT ||
         call.number == MID_BLANK_TEXT)) {
      // The markup question answers in its second record, the text calls in their first.
      const ArgRecord& answer = records[call.number == MID_IS_MARKUP ? 1 : 0];
      std::printf("%d answer %s\n", number, value_text(answer).c_str());
    }
    if (run->image_records) print_posted(number);
  }
  return 0;
}

// Splits at the first equals sign: "A=b=c" gives A and "b=c", and "A=" gives an empty value.
// Without a sign, or with nothing before it, the result is false and the outputs are left alone.
// The views point into the given text, which must outlive them.
bool split_setting(std::string_view text, std::string_view* name, std::string_view* value) {
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  *name = text.substr(0, eq);
  *value = text.substr(eq + 1);
  return true;
}

// Puts the pair into the options array of the document, the name under key 0. A document without
// such an array answers not found.
Status set_option(void* document, std::string_view name, std::string_view value) {
  void* options = tagset_document_part(document)->options_array;
  if (options == nullptr) return ST_NOT_FOUND;
  ArgRecord put[2] = {arg_text(0, name.data(), static_cast<uint32_t>(name.size())),
                      arg_text(ARG_VALUE, value.data(), static_cast<uint32_t>(value.size()))};
  return invoke_method(options, nullptr, MID_PUT, 2, put);
}

constexpr char kUsage[] =
    "usage: qor events TAGSET --store DIR --describe [--generic]\n"
    "       qor events TAGSET --store DIR --script FILE --out DIR [--doc tagset|script]\n"
    "       qor events FILE.lua --script FILE --out DIR --doc script\n"
    "                  [--generic] [--trace-hooks] [--trace FILE] [--escape C]\n"
    "                  [--owner] [--mvar NAME=VALUE]... [--option NAME=VALUE]...\n"
    "                  [--system-option NAME=VALUE]... [--settings FILE]\n";

}  // namespace

// Checks the whole command line first, then reads the script and makes the output folder, and only
// then loads the modules and applies the session's settings. Returns 2 for wrong usage or an
// unknown system option, and 1 for other failures.
int run_events(const Args& args) {
  std::string_view name, store, script, out, doc = "tagset";
  std::vector<std::string_view> mvars, options, system_options;
  std::string_view settings_file, call_trace;
  bool describe_it = false, generic = false, trace_hooks = false, usage_error = false;
  bool with_owner = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // An option that needs a value but stands last matches none of its branches. It begins with
    // two dashes, so it cannot be the tagset name either and ends as a usage error.
    const bool more = i + 1 < args.size();
    if (args[i] == "--store" && more) {
      store = args[++i];
    } else if (args[i] == "--describe") {
      describe_it = true;
    } else if (args[i] == "--generic") {
      generic = true;
    } else if (args[i] == "--script" && more) {
      script = args[++i];
    } else if (args[i] == "--out" && more) {
      out = args[++i];
    } else if (args[i] == "--doc" && more) {
      doc = args[++i];
    } else if (args[i] == "--owner") {
      with_owner = true;
    } else if (args[i] == "--escape" && more && args[i + 1].size() == 1) {
      // The session's inline escape character.
      host::inline_escape_set(args[++i][0]);
    } else if (args[i] == "--trace-hooks") {
      trace_hooks = true;
    } else if (args[i] == "--trace" && more) {
      call_trace = args[++i];
    } else if (args[i] == "--mvar" && more) {
      mvars.push_back(args[++i]);
    } else if (args[i] == "--option" && more) {
      options.push_back(args[++i]);
    } else if (args[i] == "--system-option" && more) {
      system_options.push_back(args[++i]);
    } else if (args[i] == "--settings" && more) {
      settings_file = args[++i];
    } else if (name.empty() && args[i].substr(0, 2) != "--") {
      name = args[i];
    } else {
      usage_error = true;
    }
  }
  const bool scripted = !script.empty() && !out.empty();
  std::string_view setting_name, setting_value;
  // The parts are thrown away here; this pass only finds badly formed settings. The later loops
  // rely on it and split the same texts again without looking at the result.
  for (std::string_view m : mvars) usage_error |= !split_setting(m, &setting_name, &setting_value);
  for (std::string_view o : options)
    usage_error |= !split_setting(o, &setting_name, &setting_value);
  for (std::string_view o : system_options)
    usage_error |= !split_setting(o, &setting_name, &setting_value);
  // A Lua tagset kept as a file needs no store.
  const bool lua_file = doc == "script" && name.size() > 4 &&
                        std::string_view(name).substr(name.size() - 4) == ".lua";
  // The equality refuses both modes at once as well as neither. The last part catches a half given
  // script: --describe with --script but no --out does not count as scripted, so the equality
  // alone would let it through.
  if (usage_error || name.empty() || (store.empty() && !lua_file) || describe_it == scripted ||
      (describe_it && (!script.empty() || !out.empty() || with_owner))) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  if (doc != "tagset" && doc != "script") {
    std::fprintf(stderr, "qor: --doc takes tagset or script, not %.*s\n",
                 static_cast<int>(doc.size()), doc.data());
    return 1;
  }
  std::string script_text;
  if (scripted) {
    std::ifstream in{std::string(script), std::ios::binary};
    if (!in) {
      std::fprintf(stderr, "qor: the script %.*s cannot be read\n", static_cast<int>(script.size()),
                   script.data());
      return 1;
    }
    std::ostringstream all;
    all << in.rdbuf();
    script_text = all.str();
    std::error_code ec;
    // The function's own result is false for a folder that already exists, so the error code and
    // the folder test decide instead.
    std::filesystem::create_directories(std::string(out), ec);
    if (ec || !std::filesystem::is_directory(std::string(out))) {
      std::fprintf(stderr, "qor: the output folder %.*s cannot be made\n",
                   static_cast<int>(out.size()), out.data());
      return 1;
    }
    host::document_output_folder_set(out);
  }
  if (host::modules_load_default() < 0) return 1;
  if (!store.empty()) host::store_set_root(std::string(store));
  if (generic) host::option_set(OPT_GENERIC, "1");
  for (std::string_view o : system_options) {
    split_setting(o, &setting_name, &setting_value);
    if (host::option_set_by_name(setting_name, setting_value) < 0) {
      std::fprintf(stderr, "qor: %.*s is not a system option\n",
                   static_cast<int>(setting_name.size()), setting_name.data());
      return 2;
    }
  }
  if (!settings_file.empty()) {
    std::string error;
    if (!host::settings_load_file(std::string(settings_file), &error)) {
      std::fprintf(stderr, "qor: the settings cannot be read: %s\n", error.c_str());
      return 1;
    }
  }
  for (std::string_view m : mvars) {
    split_setting(m, &setting_name, &setting_value);
    host::macro_variable_set(setting_name, setting_value);
  }
  if (describe_it) {
    void* document = nullptr;
    ArgRecord extra = arg_text(ARG_TAGSET_NAME, name.data(), static_cast<uint32_t>(name.size()));
    Status s = host::object_new("tagset", "document", &document, 1, &extra);
    if (s < 0) {
      std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
      return 1;
    }
    const int rc = describe(document);
    host::object_destroy(document);
    return rc;
  }
  // From here on a return destroys the documents and the owner through the destructor, including
  // the early return when the body cannot be made.
  Run run;
  run.tagset.assign(name);
  run.family = doc == "script" ? "script" : "tagset";
  Status s = ST_OK;
  if (with_owner) {
    // The owner shares the tagset of a document made for that alone, as an
    // output driver shares its own.
    run.owner = testing::fake_owner_new();
    // The owner is already set at this point, so the last argument has to keep it out of this
    // document, whose tagset it is about to share.
    s = run.owner != nullptr ? run.make(STREAM_BODY, &run.shared, false) : ST_CREATE_FAILED;
    if (s >= 0) s = testing::fake_owner_share(run.owner, run.shared);
  }
  // With an owner, the body is made after the sharing is in place, because make hands the owner
  // over at creation.
  if (s >= 0) s = run.make(STREAM_BODY, &run.documents[STREAM_BODY]);
  if (s < 0) {
    std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
    return 1;
  }
  run.target = run.documents[STREAM_BODY];
  int rc = 0;
  for (std::string_view o : options) {
    split_setting(o, &setting_name, &setting_value);
    // The remaining options are still tried after one fails, so their errors are all printed, but
    // the script then does not run.
    if ((s = set_option(run.target, setting_name, setting_value)) < 0) {
      std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
      rc = 1;
    }
  }
  TraceLine trace;
  if (trace_hooks) host::event_trace_set(&print_trace, &trace);
  // The call log of the run's tables, rows and cells (and of its
  // documents): a line per method invoked on them.
  std::FILE* calls = nullptr;
  if (rc == 0 && !call_trace.empty()) {
    calls = std::fopen(std::string(call_trace).c_str(), "w");
    if (calls == nullptr) {
      host::host_message(990, 230, {std::string(call_trace)});
      std::fprintf(stderr, "qor: cannot write %.*s\n", static_cast<int>(call_trace.size()),
                   call_trace.data());
      rc = 1;
    } else {
      host::call_log_start(
          calls, {"SCRIPT.TABLE", "SCRIPT.TROW", "SCRIPT.TCELL", "TAGSET.TABLE", "TAGSET.TROW",
                  "TAGSET.TCELL", "ZODIR.TABLE", "ZODIR.TROW", "ZODIR.TCELL"});
    }
  }
  if (rc == 0) rc = run_script(&run, std::string(script), script_text, &trace);
  if (calls != nullptr) {
    // The log has to stop before its file is closed. The documents are destroyed later, when the
    // run goes out of scope, so the calls made by that are not in it.
    host::call_log_stop();
    std::fclose(calls);
  }
  // The trace line is declared after the run and so is gone before the run's destructor works. The
  // hook must be off by then, or an event raised while the documents are destroyed would read it
  // through a dead pointer.
  host::event_trace_set(nullptr, nullptr);
  host::temporary_filerefs_clear();
  host::graphs_clear();
  return rc;
}

}  // namespace qor::cli
