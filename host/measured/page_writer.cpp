#include "host/measured/page_writer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <tuple>

#include "common/abi/output.h"
#include "common/abi/tagset_table.h"
#include "common/abi/vocabulary.h"
#include "common/cell_wrap.h"
#include "host/internal.h"
#include "host/measured/markup_document.h"
#include "host/measured/measure_pdf.h"
#include "host/measured/page_images.h"
#include "host/output/output.h"
#include "host/services.h"

namespace qor::host::measured {
namespace {

constexpr double kTwipsPerPoint = 20.0;
constexpr double kPngDpi = 96.0;

// Keys of the events the writer reads.
constexpr int16_t kRed = 3891, kGreen = 3892, kBlue = 3893;
constexpr int16_t kFontNumber = 3889;
constexpr int16_t kFamilyModule = 296;  // also a picture's type and its hexadecimal text

struct Rgb {
  double r = 0, g = 0, b = 0;
};

// What a page holds until it ends: its texts and rules, drawn on each
// surface as the page is finished.
struct DrawText {
  const fonts::MeasuringFont* font;
  double x, y;  // baseline start, points
  std::string text;
  Rgb colour;
  std::string link;  // a link around the text (PDF only)
};
struct DrawRule {
  double x0, y0, x1, y1, width;
};
// A picture placed on the page (points) and a picture kept by name.
struct DrawImage {
  cairo_surface_t* surface;
  double x, y, width, height;
};
struct Picture {
  cairo_surface_t* surface = nullptr;
  int32_t width = 0, height = 0;  // twips
};
// The picture whose events are arriving.
struct IncomingPicture {
  bool open = false;
  bool watermark = false;
  bool bad = false;
  std::string name, type;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bytes;
};

// A run of a title line's cell: its text and what the segment set.
struct TitleRun {
  std::string text;
  std::string font;   // 3409; empty: the slot's font
  int bold = -1;      // 3411: 5 bold, 0 not; -1 the slot's
  int italic = -1;    // 3412
  double points = 0;  // 3410
  bool colour_set = false;
  Rgb colour;
  bool underline = false;
  std::string link;
};
struct TitleCell {
  std::vector<TitleRun> runs;
  int32_t width_percent = 0;  // 675; 0: the spanned columns' width
  int32_t span = 1;
  char just = 'C';
  bool empty = false;
};
struct TitleRow {
  std::vector<TitleCell> cells;
};
// A laid-out line of furniture: texts relative to the line's top.
struct PlacedRun {
  const fonts::MeasuringFont* font;
  int32_t x;  // twips from the body's left edge; -1: against the right edge
  std::string text;
  Rgb colour;
  bool underline;
  std::string link;
};
struct FurnitureLine {
  int32_t height = 0;
  int32_t ascent = 0;
  std::vector<PlacedRun> runs;
};
using Furniture = std::vector<FurnitureLine>;

// A cell of a table the destination's classes lay out, as its "data"
// event gave it.
struct LaidCell {
  const fonts::MeasuringFont* font;
  int32_t column;  // from 1
  int32_t span;
  std::string text;
  char justify;  // 'l', 'r', 'c'
  bool decimal;  // stands on its column's right edge
  int32_t inset_top, inset_bottom, inset_left, inset_right;
  int32_t right_edge;  // from the row's left, as the cell measured; -1: none
};
struct LaidRow {
  std::vector<LaidCell> cells;
  bool head = false;
};

struct TableCell {
  int32_t row;
  int32_t column;
  std::string text;
  bool header;
  bool numeric;
  std::string style;
};

}  // namespace

struct PageWriter::Impl {
  PageWriterOptions options;
  cairo_surface_t* pdf = nullptr;
  cairo_t* cr = nullptr;
  cairo_font_options_t* font_options = nullptr;
  std::map<const fonts::Face*, cairo_font_face_t*> cairo_faces;
  Status failure = ST_OK;
  int32_t page_count = 0;
  bool page_open = false;
  std::vector<DrawText> texts;
  std::vector<DrawRule> rules;
  std::vector<DrawImage> images;
  std::map<std::string, Picture> pictures;
  Picture watermark;
  IncomingPicture incoming;
  int32_t x = 0, y = 0;  // twips from the page's top left
  std::vector<Rgb> colours;
  std::map<int64_t, std::string> declared_fonts;  // number -> name
  fonts::MeasuringFont* text_font = nullptr;
  bool in_table = false;
  int32_t table_kind = 0;
  // A table the destination's classes lay out: the open panel's column
  // positions (by column number), the row being collected and the panel's
  // head rows, shown again when the writer itself begins a page.
  bool laid_table = false;
  std::vector<std::pair<int32_t, int32_t>> panel_columns;  // left, width
  int32_t panel_width = 0;
  LaidRow laid_row;
  std::vector<LaidRow> panel_heads;
  bool heads_done = false;
  // Panels across pages: the head section ends outside any panel, every
  // body row is a frame of its own holding the row once per panel, and a
  // cell's place is its right edge (the frame's colspecs name one panel).
  bool panel_open = false;
  bool across = false;
  // A furniture table laid out by the classes (a byline, user text, a
  // procedure title: a table with a style element): its texts are lines
  // across the body, as a collected furniture table's.
  std::string table_style;  // the table's style element
  bool in_byline = false;
  bool laid_furniture = false;
  int32_t frame_width = 0;  // the widest row of the open frame
  // The head rows last shown for a panel, by its first column: shown again
  // for a panel whose own head rows the table dropped ("NULL").
  std::map<int32_t, std::vector<LaidRow>> heads_shown;
  std::deque<TableCell> cells;  // no copies as it grows
  std::vector<std::string> written;
  MeasuredDocState* doc_state = nullptr;
  // The page's geometry ("pagebreak" sets it for the pages that follow).
  int32_t page_w = 0, page_h = 0, m_top = 0, m_bottom = 0, m_left = 0, m_right = 0;
  int32_t page_number = 0;    // of the open page
  int32_t next_number = 1;    // of the next page begun
  bool number_given = false;  // "pagebreak" gave it
  bool body_content = false;  // the open page holds body content
  bool titles_seen = false;   // a page set-up has made titles
  // Furniture slots: what a "make_..." pair encloses.
  std::string capturing;  // the open slot's name; empty: none
  std::vector<std::string> slot_texts;
  // The slot's table was laid out by the destination's table classes,
  // whose rows add their heights to the page layout state themselves.
  bool slot_measured = false;
  std::vector<int32_t> spec_widths;  // the container's column widths, percent
  std::vector<TitleRow> rows;
  bool cell_open = false;
  Furniture footnotes, footnotes_new;  // the footer; the one being made
  Furniture pending_titles;            // the titles of the current page set-up
  std::string date_text, page_text;
  // The header of pages from the last "titles" on; the footer of every page.
  Furniture header, page_header;
  int32_t header_height = 0, page_header_height = 0;

  const PageStyle& style() const { return options.style; }
  int32_t body_left() const { return m_left; }
  int32_t body_right() const { return page_w - m_right; }
  int32_t body_top() const { return m_top + page_header_height; }
  int32_t footer_height() const {
    int32_t h = 0;
    for (const FurnitureLine& l : footnotes) h += l.height;
    return h;
  }
  int32_t body_bottom() const { return page_h - m_bottom - footer_height(); }
  PageLayoutState* layout() const { return doc_state != nullptr ? doc_state->layout : nullptr; }

  fonts::MeasuringFont* font_of(const StyleFont& f) {
    FontChoice choice{f.name, f.deci_points, f.bold, f.italic};
    return font_choose(choice);
  }

  Status fail(const std::string& why) {
    if (failure == ST_OK) {
      host_message(990, 382, {options.pdf, why});
      failure = ST_ARG_REJECTED;
    }
    return failure;
  }

  Status open() {
    page_w = style().page_width;
    page_h = style().page_height;
    m_top = style().margin_top;
    m_bottom = style().margin_bottom;
    m_left = style().margin_left;
    m_right = style().margin_right;
    const double w = page_w / kTwipsPerPoint;
    const double h = page_h / kTwipsPerPoint;
    pdf = cairo_pdf_surface_create(options.pdf.c_str(), w, h);
    if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
      return fail(cairo_status_to_string(cairo_surface_status(pdf)));
    }
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATOR, "qor");
    // Under GENERIC the file does not depend on the clock.
    if (hostimpl::host_option_get_flag("GENERIC", 0) != 0) {
      cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATE_DATE, "2000-01-01T00:00:00");
    }
    cr = cairo_create(pdf);
    font_options = cairo_font_options_create();
    cairo_font_options_set_hint_style(font_options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(font_options, CAIRO_HINT_METRICS_OFF);
    return ST_OK;
  }

  cairo_font_face_t* cairo_face(const fonts::Face* face) {
    auto& slot = cairo_faces[face];
    if (slot == nullptr) {
      slot = cairo_ft_font_face_create_for_ft_face(fonts::face_handle(face), 0);
    }
    return slot;
  }

  // The glyphs of texts that share a font, a colour and a baseline, at
  // the measured advances, in one call, with their UTF-8 and clusters so
  // that readers get the characters back.
  struct GlyphRun {
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string utf8;
    bool plain = true;  // every character ASCII and in the font
    fonts::Glyphs g;    // scratch
  };
  GlyphRun run;

  void glyphs_append(const DrawText& t) {
    fonts::text_glyphs(t.font, t.text.data(), t.text.size(), &run.g);
    const double scale = t.font->deci_points / 10.0 / fonts::units_per_em(t.font->face);
    double at = t.x;
    size_t byte = 0;
    for (size_t i = 0; i < run.g.index.size(); ++i) {
      run.glyphs.push_back(cairo_glyph_t{run.g.index[i], at, t.y});
      at += run.g.advance[i] * scale;
      run.clusters.push_back(cairo_text_cluster_t{run.g.cluster_bytes[i], 1});
      run.plain = run.plain && run.g.index[i] != 0 && run.g.cluster_bytes[i] == 1 &&
                  static_cast<unsigned char>(t.text[byte]) >= 0x20 &&
                  static_cast<unsigned char>(t.text[byte]) < 0x7F;
      byte += static_cast<size_t>(run.g.cluster_bytes[i]);
    }
    run.utf8.append(t.text, 0, byte);
  }

  // Texts on one line in one font and colour (no links) drawn together.
  void draw_texts(cairo_t* c) {
    std::vector<const DrawText*> order;
    order.reserve(texts.size());
    for (const DrawText& t : texts) order.push_back(&t);
    auto key = [](const DrawText* t) {
      return std::make_tuple(t->y, t->font, t->colour.r, t->colour.g, t->colour.b, t->x);
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](const DrawText* a, const DrawText* b) { return key(a) < key(b); });
    for (size_t i = 0; i < order.size();) {
      const DrawText& first = *order[i];
      run.glyphs.clear();
      run.clusters.clear();
      run.utf8.clear();
      run.plain = true;
      size_t j = i;
      do {
        glyphs_append(*order[j]);
        ++j;
      } while (first.link.empty() && j < order.size() && order[j]->link.empty() &&
               order[j]->y == first.y && order[j]->font == first.font &&
               order[j]->colour.r == first.colour.r && order[j]->colour.g == first.colour.g &&
               order[j]->colour.b == first.colour.b);
      draw_run(c, first);
      i = j;
    }
  }

  void draw_run(cairo_t* c, const DrawText& t) {
    if (run.glyphs.empty()) return;
    const double size = t.font->deci_points / 10.0;
    cairo_set_font_face(c, cairo_face(t.font->face));
    cairo_set_font_size(c, size);
    cairo_set_font_options(c, font_options);
    cairo_set_source_rgb(c, t.colour.r, t.colour.g, t.colour.b);
    const bool link = !t.link.empty() && c == cr;
    if (link) {
      std::string attributes = "uri='";
      for (char ch : t.link) {
        if (ch == '\'' || ch == '\\') attributes.push_back('\\');
        attributes.push_back(ch);
      }
      attributes += "'";
      cairo_tag_begin(c, CAIRO_TAG_LINK, attributes.c_str());
    }
    if (run.plain) {
      cairo_show_glyphs(c, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
    } else {
      cairo_show_text_glyphs(c, run.utf8.data(), static_cast<int>(run.utf8.size()),
                             run.glyphs.data(), static_cast<int>(run.glyphs.size()),
                             run.clusters.data(), static_cast<int>(run.clusters.size()),
                             static_cast<cairo_text_cluster_flags_t>(0));
    }
    if (link) cairo_tag_end(c, CAIRO_TAG_LINK);
  }

  void draw_image(cairo_t* c, cairo_surface_t* surface, double x0, double y0, double w, double h) {
    const int pw = cairo_image_surface_get_width(surface);
    const int ph = cairo_image_surface_get_height(surface);
    if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0) return;
    cairo_save(c);
    cairo_translate(c, x0, y0);
    cairo_scale(c, w / pw, h / ph);
    cairo_set_source_surface(c, surface, 0, 0);
    cairo_paint(c);
    cairo_restore(c);
  }

  void draw_page(cairo_t* c) {
    // The watermark lies behind everything, centred on the page at its size.
    if (watermark.surface != nullptr) {
      const double w = watermark.width / kTwipsPerPoint;
      const double h = watermark.height / kTwipsPerPoint;
      draw_image(c, watermark.surface, (page_w / kTwipsPerPoint - w) / 2,
                 (page_h / kTwipsPerPoint - h) / 2, w, h);
    }
    for (const DrawImage& i : images) draw_image(c, i.surface, i.x, i.y, i.width, i.height);
    cairo_set_source_rgb(c, 0, 0, 0);
    for (const DrawRule& r : rules) {
      cairo_set_line_width(c, r.width);
      cairo_move_to(c, r.x0, r.y0);
      cairo_line_to(c, r.x1, r.y1);
      cairo_stroke(c);
    }
    draw_texts(c);
  }

  void page_begin() {
    if (page_open) return;
    page_open = true;
    ++page_count;
    page_number = number_given ? next_number : page_number + 1;
    number_given = false;
    body_content = false;
    page_header = header;
    page_header_height = header_height;
    x = body_left();
    y = body_top();
  }

  // Furniture lines placed from `top` down, with the page number put in.
  void furniture_draw(const Furniture& lines, int32_t top) {
    const std::string number = std::to_string(page_number);
    for (const FurnitureLine& line : lines) {
      for (const PlacedRun& r : line.runs) {
        std::string text = r.text;
        for (size_t at = text.find(kPageNumberField); at != std::string::npos;
             at = text.find(kPageNumberField, at + number.size())) {
          text.replace(at, kPageNumberField.size(), number);
        }
        if (text.empty()) continue;
        const int32_t left =
            r.x >= 0 ? body_left() + r.x
                     : body_right() - fonts::text_width(r.font, text.data(), text.size());
        const double baseline = (top + line.ascent) / kTwipsPerPoint;
        texts.push_back(DrawText{r.font, left / kTwipsPerPoint, baseline, text, r.colour, r.link});
        if (r.underline) {
          const int32_t w = fonts::text_width(r.font, text.data(), text.size());
          const int32_t under = top + line.ascent + 40;
          rule(left, under, left + w, under);
        }
      }
      top += line.height;
    }
  }

  // Draws the page on the PDF and, when asked, on a PNG image, and lets
  // its content go.
  Status page_end() {
    if (!page_open) return failure;
    furniture_draw(page_header, m_top);
    furniture_draw(footnotes, page_h - m_bottom - footer_height());
    page_open = false;
    if (failure == ST_OK && pdf != nullptr) {
      cairo_pdf_surface_set_size(pdf, page_w / kTwipsPerPoint, page_h / kTwipsPerPoint);
    }
    if (failure == ST_OK && cr != nullptr) {
      draw_page(cr);
      cairo_show_page(cr);
      if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) fail(cairo_status_to_string(cairo_status(cr)));
    }
    if (failure == ST_OK && !options.png_base.empty()) {
      const double k = kPngDpi / 72.0;
      const int w = static_cast<int>(std::ceil(page_w / kTwipsPerPoint * k));
      const int h = static_cast<int>(std::ceil(page_h / kTwipsPerPoint * k));
      cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
      cairo_t* c = cairo_create(image);
      cairo_set_source_rgb(c, 1, 1, 1);
      cairo_paint(c);
      cairo_scale(c, k, k);
      draw_page(c);
      cairo_destroy(c);
      char suffix[32];
      std::snprintf(suffix, sizeof suffix, "-%03d.png", page_count);
      const std::string file = options.png_base + suffix;
      if (cairo_surface_write_to_png(image, file.c_str()) != CAIRO_STATUS_SUCCESS) {
        fail("the page image " + file + " cannot be written");
      } else {
        written.push_back(file);
      }
      cairo_surface_destroy(image);
    }
    texts.clear();
    rules.clear();
    images.clear();
    return failure;
  }

  // --- pictures: "new_image_start" or "watermark", "image_write", the finish

  void picture_start(const PageEvent& e, bool is_watermark) {
    incoming = IncomingPicture{};
    incoming.open = true;
    incoming.watermark = is_watermark;
    incoming.name = std::string(e.text(ARG_VALUE));
    incoming.type = std::string(e.text(kFamilyModule));
    auto size = [&](int16_t key) {
      const EventArg* a = e.find(key);
      if (a == nullptr) return 0;
      const double v = a->kind == 'i' ? static_cast<double>(a->integer) : a->number;
      return std::isfinite(v) && v > 0 && v < 1e8 ? static_cast<int32_t>(v) : 0;
    };
    incoming.width = size(ARG_PAGE_WIDTH);
    incoming.height = size(ARG_PAGE_HEIGHT);
  }

  void picture_bytes(const PageEvent& e) {
    if (!incoming.open || incoming.bad) return;
    if (!hex_decode_append(e.text(kFamilyModule), &incoming.bytes)) {
      incoming.bad = true;
      host_message(990, 742, {incoming.name});
    }
  }

  void picture_finish() {
    if (!incoming.open) return;
    IncomingPicture done = std::move(incoming);
    incoming = IncomingPicture{};
    if (done.bad) return;
    std::string error;
    cairo_surface_t* surface = picture_surface(done.type, done.bytes, &error);
    if (surface == nullptr) {
      host_message(990, 743, {done.name, error});
      return;
    }
    Picture& slot = done.watermark ? watermark : pictures[done.name];
    // A picture of the same name replaces the one kept; a page that shows
    // the old one still holds a reference to it.
    if (slot.surface != nullptr) release_surface(slot.surface);
    slot = Picture{surface, done.width, done.height};
  }

  std::vector<cairo_surface_t*> retired;  // replaced pictures, freed with the writer
  void release_surface(cairo_surface_t* s) { retired.push_back(s); }

  // "graph": the picture at the body position in its size, on a new page
  // first when the document asks for one or when it does not fit.
  void graph(const PageEvent& e) {
    auto it = pictures.find(std::string(e.text(ARG_PLACED_IMAGE)));
    if (it == pictures.end()) return;
    const Picture& p = it->second;
    if (e.text(ARG_VALUE).find("*PAGEBREAK*") != std::string_view::npos && page_open &&
        body_content) {
      page_end();
    }
    room_for(p.height);
    images.push_back(DrawImage{p.surface, body_left() / kTwipsPerPoint, y / kTwipsPerPoint,
                               p.width / kTwipsPerPoint, p.height / kTwipsPerPoint});
    body_content = true;
    y += p.height;
    x = body_left();
  }

  fonts::MeasuringFont* body_font() {
    if (text_font == nullptr)
      text_font = options.text_font != nullptr ? options.text_font : font_of(style().data_font);
    return text_font;
  }

  int32_t line_height(const fonts::MeasuringFont* f) const {
    return std::max<int32_t>(1, fonts::font_facts(f).line_height);
  }

  // Room for `height` below the current position, on a new page when the
  // current one is full (a page always takes its first line).
  void room_for(int32_t height) {
    page_begin();
    if (y + height > body_bottom() && y > body_top()) {
      page_end();
      page_begin();
    }
  }

  void text_at(const fonts::MeasuringFont* f, int32_t left, int32_t top, std::string_view text) {
    if (text.empty()) return;
    body_content = true;
    const double baseline = (top + fonts::font_facts(f).ascent) / kTwipsPerPoint;
    texts.push_back(DrawText{f, left / kTwipsPerPoint, baseline, std::string(text), Rgb{}});
  }

  void newline() {
    const int32_t h = line_height(body_font());
    page_begin();
    x = body_left();
    y += h;
    if (y + h > body_bottom()) {
      page_end();
      page_begin();
    }
  }

  void body_text(std::string_view text) {
    fonts::MeasuringFont* f = body_font();
    room_for(line_height(f));
    text_at(f, x, y, text);
    x += fonts::text_width(f, text.data(), text.size());
  }

  fonts::MeasuringFont* cell_font(const TableCell& c) {
    if (table_kind == TABLE_KIND_TITLES || c.style.find("Title") != std::string::npos) {
      return font_of(style().title_font);
    }
    if (table_kind == TABLE_KIND_FOOTNOTES || c.style.find("Foot") != std::string::npos) {
      return font_of(style().footnote_font);
    }
    return c.header ? font_of(style().header_font) : font_of(style().data_font);
  }

  void rule(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    rules.push_back(DrawRule{x0 / kTwipsPerPoint, y0 / kTwipsPerPoint, x1 / kTwipsPerPoint,
                             y1 / kTwipsPerPoint, style().border_width / kTwipsPerPoint});
  }

  // A table the document played: its cells, rows in order. Titles and
  // footnotes are centred lines; other tables are columns as wide as their
  // widest cell with the insets, head rows repeated on each new page.
  void table_draw() {
    if (cells.empty()) return;
    struct Row {
      std::vector<const TableCell*> cells;
      bool head = true;
    };
    std::vector<Row> rows;
    int32_t last_row = -1;
    int32_t columns = 0;
    for (const TableCell& c : cells) {
      if (rows.empty() || c.row != last_row) rows.emplace_back();
      last_row = c.row;
      rows.back().cells.push_back(&c);
      rows.back().head = rows.back().head && c.header;
      columns = std::max(columns, std::max(c.column, 1));
    }
    const bool centred = table_kind == TABLE_KIND_TITLES || table_kind == TABLE_KIND_FOOTNOTES ||
                         cells.front().style.find("Title") != std::string::npos ||
                         cells.front().style.find("Foot") != std::string::npos;
    if (centred) {
      for (const Row& row : rows) {
        for (const TableCell* c : row.cells) {
          fonts::MeasuringFont* f = cell_font(*c);
          const int32_t h = line_height(f);
          room_for(h);
          const int32_t w = fonts::text_width(f, c->text.data(), c->text.size());
          text_at(f, body_left() + (body_right() - body_left() - w) / 2, y, c->text);
          y += h;
        }
      }
      y += line_height(body_font()) / 2;
      return;
    }
    grid_draw(rows, columns);
  }

  // The width of a number's fraction: from its decimal point on.
  static int32_t fraction_width(const fonts::MeasuringFont* f, std::string_view number) {
    const size_t dot = number.find('.');
    if (dot == std::string_view::npos) return 0;
    return fonts::text_width(f, number.data() + dot, number.size() - dot);
  }
  static std::string line_text(const CellLine& line) {
    std::string s;
    for (const CellRun& run : line) s += run.text;
    return s;
  }

  // A grid table: columns as wide as their cells' natural width (at least the
  // longest word, at most a cap and the body width), grouped into panels that
  // fit the body width. Cell texts wrap by the cells' own line rule; each page
  // begins with the head rows of the panel it shows; no row runs off a page.
  template <typename Row>
  void grid_draw(const std::vector<Row>& rows, int32_t columns) {
    const int32_t ix = style().cell_inset_x, iy = style().cell_inset_y;
    const int32_t body_width = std::max<int32_t>(2 * ix + 1, body_right() - body_left());
    const int32_t cap = std::min(body_width, std::max<int32_t>(2 * ix + 1, kColumnCap));
    std::vector<int32_t> widths(static_cast<size_t>(columns), 2 * ix + 1);
    std::vector<int32_t> fractions(widths.size(), 0), integers(widths.size(), 0);
    for (const Row& row : rows) {
      for (const TableCell* c : row.cells) {
        fonts::MeasuringFont* f = cell_font(*c);
        const size_t col = static_cast<size_t>(std::max(c->column, 1) - 1);
        const std::string plain = cell_plain_text(c->text);
        const int32_t natural = fonts::text_width(f, plain.data(), plain.size()) + 2 * ix;
        widths[col] = std::max(widths[col], std::min(natural, cap));
        if (c->numeric) {
          const int32_t fraction = fraction_width(f, plain);
          fractions[col] = std::max(fractions[col], fraction);
          integers[col] = std::max(integers[col], natural - 2 * ix - fraction);
        }
      }
    }
    // Numbers stand on their decimal point: a column holds its widest
    // integer part beside its widest fraction.
    for (size_t col = 0; col < widths.size(); ++col) {
      widths[col] = std::max(widths[col], std::min(cap, integers[col] + fractions[col] + 2 * ix));
    }
    // Panels: consecutive columns that fit the body width, one at least.
    const std::vector<std::pair<int32_t, int32_t>> panels = table_panels_split(widths, body_width);
    // Each cell's lines, wrapped once.
    struct Laid {
      const TableCell* cell;
      fonts::MeasuringFont* font;
      std::vector<CellLine> lines;
    };
    std::vector<std::vector<Laid>> laid(rows.size());
    // Each row's line height: its tallest font's.
    std::vector<int32_t> row_lh(rows.size(), line_height(body_font()));
    for (size_t r = 0; r < rows.size(); ++r) {
      for (const TableCell* c : rows[r].cells) {
        fonts::MeasuringFont* f = cell_font(*c);
        const size_t col = static_cast<size_t>(std::max(c->column, 1) - 1);
        laid[r].push_back(
            Laid{c, f, cell_wrap(c->text, widths[col] - 2 * ix, [f](std::string_view t) {
                   return fonts::text_width(f, t.data(), t.size());
                 })});
        row_lh[r] = std::max(row_lh[r], line_height(f));
      }
    }
    auto in_panel = [&](const TableCell* c, size_t p) {
      const int32_t col = std::max(c->column, 1) - 1;
      return col >= panels[p].first && col < panels[p].second;
    };
    auto panel_width = [&](size_t p) {
      int32_t w = 0;
      for (int32_t c = panels[p].first; c < panels[p].second; ++c)
        w += widths[static_cast<size_t>(c)];
      return w;
    };
    auto row_lines = [&](size_t r, size_t p) {
      size_t n = 1;
      for (const Laid& l : laid[r]) {
        if (in_panel(l.cell, p)) n = std::max(n, l.lines.size());
      }
      return n;
    };
    auto row_line_height = [&](size_t r) { return row_lh[r]; };
    auto row_height = [&](size_t r, size_t p) {
      return static_cast<int32_t>(row_lines(r, p)) * row_line_height(r) + 2 * iy;
    };
    const int32_t left = body_left();
    // Draws lines [from, to) of row r in panel p at the current position.
    auto draw_part = [&](size_t r, size_t p, size_t from, size_t to, bool last_part) {
      const int32_t lh = row_line_height(r);
      const int32_t top = y;
      const int32_t width = panel_width(p);
      for (const Laid& l : laid[r]) {
        if (!in_panel(l.cell, p)) continue;
        fonts::MeasuringFont* f = l.font;
        const int32_t col = std::max(l.cell->column, 1) - 1;
        int32_t cx = left;
        for (int32_t k = panels[p].first; k < col; ++k) cx += widths[static_cast<size_t>(k)];
        const int32_t cw = widths[static_cast<size_t>(col)];
        for (size_t i = from; i < to && i < l.lines.size(); ++i) {
          int32_t w = 0;
          for (const CellRun& run : l.lines[i]) {
            w += fonts::text_width(f, run.text.data(), run.text.size());
          }
          int32_t tx = cx + ix;
          if (l.cell->numeric && l.lines.size() == 1) {
            const std::string one = line_text(l.lines[i]);
            const int32_t fraction = fraction_width(f, one);
            tx = std::max(cx + ix,
                          cx + cw - ix - fractions[static_cast<size_t>(col)] - (w - fraction));
          } else if (l.cell->numeric) {
            tx = cx + cw - ix - w;
          }
          const int32_t ty = top + iy + static_cast<int32_t>(i - from) * lh;
          for (const CellRun& run : l.lines[i]) {
            text_at(f, tx, ty - run.shift * lh / 3, run.text);
            tx += fonts::text_width(f, run.text.data(), run.text.size());
          }
        }
      }
      y = top + static_cast<int32_t>(to - from) * lh + (last_part ? 2 * iy : iy);
      if (rows[r].head && last_part) rule(left, y, left + width, y);
      (void)width;
    };
    const size_t head_count = static_cast<size_t>(
        std::find_if(rows.begin(), rows.end(), [](const Row& row) { return !row.head; }) -
        rows.begin());
    const int32_t per_page = options.rows_per_page;
    int32_t body_on_page = 0;
    std::vector<size_t> shown_panels;  // the panels whose heads the page shows
    auto page_width = [&]() {
      int32_t w = 0;
      for (size_t p : shown_panels) w = std::max(w, panel_width(p));
      return w;
    };
    auto heads = [&](size_t p) {
      for (size_t h = 0; h < head_count; ++h) {
        if (y == body_top()) rule(left, y, left + panel_width(p), y);
        draw_part(h, p, 0, row_lines(h, p), true);
      }
    };
    auto new_page = [&]() {
      rule(left, y, left + page_width(), y);
      page_end();
      page_begin();
      body_on_page = 0;
      const std::vector<size_t> again = shown_panels;
      for (size_t p : again) heads(p);
    };
    // A body row (in each panel of `group`, stacked) placed at the current
    // position, on a new page when it does not fit the body left.
    auto body_row = [&](size_t r, const std::vector<size_t>& group) {
      int32_t h = 0;
      for (size_t p : group) h += row_height(r, p);
      if ((per_page > 0 && body_on_page >= per_page) ||
          (y + h > body_bottom() && body_on_page > 0)) {
        new_page();
      }
      for (size_t p : group) {
        const size_t lines = row_lines(r, p);
        const int32_t lh = row_line_height(r);
        size_t from = 0;
        // Only a row taller than a whole page continues on the next one.
        while (y + static_cast<int32_t>(lines - from) * lh + 2 * iy > body_bottom()) {
          const int32_t room = (body_bottom() - y - 2 * iy) / std::max(1, lh);
          if (room <= 0) {
            new_page();
            if ((body_bottom() - y - 2 * iy) / std::max(1, lh) <= 0) break;
            continue;
          }
          draw_part(r, p, from, from + static_cast<size_t>(room), false);
          from += static_cast<size_t>(room);
          new_page();
        }
        draw_part(r, p, from, lines, true);
      }
      ++body_on_page;
    };
    auto start_panels = [&](const std::vector<size_t>& group, bool fresh) {
      page_begin();
      if (fresh && (body_content || y > body_top())) {
        page_end();
        page_begin();
      }
      shown_panels = group;
      body_on_page = 0;
      room_for(row_height(0, group.front()));
      rule(left, y, left + page_width(), y);
      for (size_t p : group) heads(p);
    };
    if (panels.size() > 1 && options.panels_across) {
      std::vector<size_t> all;
      for (size_t p = 0; p < panels.size(); ++p) all.push_back(p);
      start_panels(all, false);
      for (size_t r = head_count; r < rows.size(); ++r) body_row(r, all);
    } else if (panels.size() > 1) {
      // A page of body rows is shown in every panel before the next page.
      size_t done = head_count;
      bool first = true;
      while (done < rows.size() || first) {
        size_t end = done;
        for (size_t p = 0; p < panels.size(); ++p) {
          start_panels({p}, !first || p > 0);
          if (p == 0) {
            while (end < rows.size()) {
              if (end > done && ((per_page > 0 && body_on_page >= per_page) ||
                                 y + row_height(end, p) > body_bottom())) {
                break;
              }
              body_row(end, {p});
              ++end;
            }
          } else {
            for (size_t r = done; r < end; ++r) body_row(r, {p});
          }
        }
        first = false;
        done = end;
      }
    } else {
      start_panels({0}, false);
      for (size_t r = head_count; r < rows.size(); ++r) body_row(r, {0});
    }
    rule(left, y, left + page_width(), y);
    y += line_height(body_font());
  }

  // --- furniture

  fonts::MeasuringFont* run_font(bool footnote, const TitleRun& r) {
    StyleFont f = footnote ? style().footnote_font : style().title_font;
    if (!r.font.empty()) f.name = r.font;
    if (r.bold >= 0) f.bold = r.bold == 5;
    if (r.italic >= 0) f.italic = r.italic == 1;
    if (r.points > 0 && r.points <= 1000) f.deci_points = static_cast<int32_t>(r.points * 10);
    return font_of(f);
  }

  static Rgb colour_of(std::string_view record) {
    // The colour value: 8 zero bytes, then red, green and blue.
    if (record.size() < 11) return Rgb{};
    auto byte = [&](size_t i) { return static_cast<uint8_t>(record[i]) / 255.0; };
    return Rgb{byte(8), byte(9), byte(10)};
  }

  TitleRun run_of(const PageEvent& e) {
    TitleRun r;
    r.text = std::string(e.text(ARG_VALUE));
    r.font = std::string(e.text(ARG_FONT_FACE));
    r.bold = static_cast<int>(e.integer(ARG_FONT_WEIGHT, -1));
    r.italic = static_cast<int>(e.integer(ARG_FONT_STYLE, -1));
    if (const EventArg* h = e.find(ARG_FONT_HEIGHT); h != nullptr && h->kind == 'u') {
      // Points (1) and twips (0) as the document converts lengths.
      r.points = h->unit == 1 ? h->number : h->unit == 0 ? h->number / 20.0 : h->number;
    }
    if (const EventArg* c = e.find(ARG_COLOUR); c != nullptr && c->kind == 't') {
      r.colour_set = true;
      r.colour = colour_of(c->text);
    }
    r.underline = e.find(ARG_TEXT_DECORATION) != nullptr;
    r.link = std::string(e.text(ARG_URL));
    return r;
  }

  // The rows of a title container as lines across the body.
  Furniture container_layout(bool footnote) {
    Furniture lines;
    const int32_t body = body_right() - body_left();
    std::vector<int32_t> specs = spec_widths;
    if (specs.empty()) specs.push_back(100);
    for (const TitleRow& row : rows) {
      FurnitureLine line;
      size_t column = 0;
      for (const TitleCell& cell : row.cells) {
        int32_t left_percent = 0, span_percent = 0;
        for (size_t k = 0; k < column && k < specs.size(); ++k) left_percent += specs[k];
        for (size_t k = column;
             k < column + static_cast<size_t>(std::max(1, cell.span)) && k < specs.size(); ++k) {
          span_percent += specs[k];
        }
        column += static_cast<size_t>(std::max(1, cell.span));
        const int32_t width_percent = cell.width_percent > 0 ? cell.width_percent : span_percent;
        const int32_t left = body * left_percent / 100;
        const int32_t width = body * std::clamp(width_percent, 0, 100) / 100;
        int32_t text_width = 0;
        std::vector<std::pair<fonts::MeasuringFont*, int32_t>> measured;
        for (const TitleRun& r : cell.runs) {
          fonts::MeasuringFont* f = run_font(footnote, r);
          const int32_t w = fonts::text_width(f, r.text.data(), r.text.size());
          measured.emplace_back(f, w);
          text_width += w;
          const fonts::FontFacts facts = fonts::font_facts(f);
          line.height = std::max(line.height, std::max<int32_t>(1, facts.line_height));
          line.ascent = std::max(line.ascent, facts.ascent);
        }
        const char j = static_cast<char>(std::toupper(static_cast<unsigned char>(cell.just)));
        int32_t at = j == 'L'   ? left
                     : j == 'R' ? left + width - text_width
                                : left + (width - text_width) / 2;
        at = std::max(0, at);
        for (size_t i = 0; i < cell.runs.size(); ++i) {
          const TitleRun& r = cell.runs[i];
          line.runs.push_back(PlacedRun{measured[i].first, at, r.text,
                                        r.colour_set ? r.colour : Rgb{}, r.underline, r.link});
          at += measured[i].second;
        }
      }
      if (line.height == 0) {
        const fonts::FontFacts facts = fonts::font_facts(run_font(footnote, TitleRun{}));
        line.height = std::max<int32_t>(1, facts.line_height);
        line.ascent = facts.ascent;
      }
      lines.push_back(std::move(line));
    }
    return lines;
  }

  static int32_t height_of(const Furniture& lines) {
    int32_t h = 0;
    for (const FurnitureLine& l : lines) h += l.height;
    return h;
  }

  // The header of the pages from now on: the date and page-number line,
  // then the titles.
  void header_set() {
    header.clear();
    if (!date_text.empty() || !page_text.empty()) {
      fonts::MeasuringFont* f = body_font();
      const fonts::FontFacts facts = fonts::font_facts(f);
      FurnitureLine line;
      line.height = std::max<int32_t>(1, facts.line_height);
      line.ascent = facts.ascent;
      std::string text = date_text;
      if (!date_text.empty() && !page_text.empty()) text += "  ";
      text += page_text;
      line.runs.push_back(PlacedRun{f, -1, text, Rgb{}, false, {}});
      header.push_back(std::move(line));
      header.push_back(FurnitureLine{line_height(f) / 2, 0, {}});
    }
    header.insert(header.end(), pending_titles.begin(), pending_titles.end());
    if (!pending_titles.empty())
      header.push_back(FurnitureLine{line_height(body_font()) / 2, 0, {}});
    header_height = height_of(header);
  }

  void title_event(const PageEvent& e, bool footnote) {
    const int32_t n = e.number;
    const bool finish = e.part == EventPart::Finish;
    if (n == EVM_TITLE_CONTAINER || n == EVM_TITLE_SETUP_CONTAINER) {
      if (!finish) {
        rows.clear();
        spec_widths.clear();
        return;
      }
      Furniture lines = container_layout(footnote);
      const int32_t h = height_of(lines);
      if (PageLayoutState* l = layout(); l != nullptr) {
        if (l->furniture_kind == FURNITURE_TITLES) l->titles_height += h;
        if (l->furniture_kind == FURNITURE_FOOTNOTES) l->footnotes_height += h;
      }
      Furniture& target = footnote ? footnotes_new : pending_titles;
      target.insert(target.end(), lines.begin(), lines.end());
      rows.clear();
    } else if (n == EVM_TITLE_CONTAINER_SPEC || n == EVM_TITLE_SETUP_CONTAINER_SPEC) {
      spec_widths.push_back(std::atoi(std::string(e.text(ARG_COLUMN_WIDTH_TEXT)).c_str()));
    } else if ((n == EVM_TITLE_CONTAINER_ROW || n == EVM_TITLE_SETUP_CONTAINER_ROW) && !finish) {
      rows.emplace_back();
    } else if ((n == EVM_SYSTEM_TITLE || n == EVM_SYSTEM_FOOTER || n == EVM_SYSTEM_TITLE_SETUP ||
                n == EVM_SYSTEM_FOOTER_SETUP) &&
               !finish && !rows.empty()) {
      TitleCell cell;
      cell.span = static_cast<int32_t>(e.integer(ARG_SPAN_COLUMNS, 1));
      if (const EventArg* w = e.find(ARG_CELL_WIDTH); w != nullptr && w->kind == 'u') {
        cell.width_percent = static_cast<int32_t>(w->number);
      }
      const std::string_view j = e.text(ARG_JUST);
      cell.just = j.empty() ? 'C' : j[0];
      if (e.part != EventPart::One) cell.runs.push_back(run_of(e));
      rows.back().cells.push_back(std::move(cell));
    } else if ((n == EVM_TITLE_FORMAT_SECTION || n == EVM_TITLE_SETUP_FORMAT_SECTION) &&
               !rows.empty() && !rows.back().cells.empty()) {
      rows.back().cells.back().runs.push_back(run_of(e));
    }
  }

  void capture_finish(const std::string& slot) {
    std::string joined;
    for (const std::string& t : slot_texts) joined += t;
    const int32_t one_line = line_height(body_font());
    PageLayoutState* l = layout();
    if (slot_measured) l = nullptr;
    if (slot == "make_bodydate") {
      date_text = joined;
      if (l != nullptr && !joined.empty()) l->header_height += one_line;
    } else if (slot == "make_pageno") {
      page_text = joined;
      if (l != nullptr && !joined.empty() && date_text.empty()) l->header_height += one_line;
    } else if (slot == "make_footnotes") {
      footnotes = footnotes_new;
    } else if (slot == "make_parskip") {
      if (l != nullptr) l->parskip_height = one_line;
    } else if (slot == "continue") {
      if (l != nullptr) l->continued_height = one_line;
    }
  }

  // An event between the parts of a "make_..." pair; true when it was the
  // slot's.
  bool captured(const PageEvent& e) {
    const std::string& n = e.name;
    if (capturing.empty()) {
      if (e.part == EventPart::Start &&
          (n == "make_titles" || n == "make_footnotes" || n == "make_bodydate" ||
           n == "make_pageno" || n == "make_parskip" || n == "make_contents_title" ||
           n == "continue")) {
        capturing = n;
        slot_texts.clear();
        slot_measured = false;
        if (n == "make_titles") pending_titles.clear();
        if (n == "make_footnotes") footnotes_new.clear();
        return true;
      }
      return false;
    }
    if (n == capturing && e.part == EventPart::Finish) {
      capture_finish(capturing);
      capturing.clear();
      return true;
    }
    if (n == "panel_start") slot_measured = true;
    if (capturing == "make_titles" || capturing == "make_footnotes") {
      if (n == "pagebreak") return false;  // the page set-up's pagebreak may sit inside
      title_event(e, capturing == "make_footnotes");
      return true;
    }
    if ((n == "data" || e.number == EVENT_DATA_CELL) && e.part != EventPart::Finish) {
      slot_texts.emplace_back(e.text(ARG_VALUE));
    }
    return true;
  }

  void pagebreak(const PageEvent& e) {
    auto twips = [&](int16_t key, int32_t fallback) {
      const EventArg* a = e.find(key);
      if (a == nullptr || a->kind != 'u' || !std::isfinite(a->number)) return fallback;
      return static_cast<int32_t>(std::lround(std::clamp(a->number, 0.0, 200.0) * 1440.0));
    };
    page_w = std::max<int32_t>(1440, twips(ARG_PAGE_WIDTH, page_w));
    page_h = std::max<int32_t>(1440, twips(ARG_PAGE_HEIGHT, page_h));
    m_top = twips(ARG_MARGIN_TOP, m_top);
    m_bottom = twips(ARG_MARGIN_BOTTOM, m_bottom);
    m_left = twips(ARG_MARGIN_LEFT, m_left);
    m_right = twips(ARG_MARGIN_RIGHT, m_right);
    const int64_t number = e.integer(ARG_PAGE_NUMBER, -1);
    if (number >= 0 && number < 100000000) {
      next_number = static_cast<int32_t>(number);
      number_given = true;
    }
  }

  // "titles": a new page when the open one holds body content; the header
  // of this page and every later one.
  void titles_event() {
    // What the procedure wrote before its first titles (user text) stays on
    // the first page, below the header.
    const bool first = !titles_seen;
    titles_seen = true;
    if (page_open && body_content && !first) page_end();
    header_set();
    if (page_open) {
      const int32_t shift = header_height - page_header_height;
      page_header = header;
      page_header_height = header_height;
      if (body_content) {
        for (DrawText& t : texts) t.y += shift / kTwipsPerPoint;
        for (DrawRule& r : rules) {
          r.y0 += shift / kTwipsPerPoint;
          r.y1 += shift / kTwipsPerPoint;
        }
        y += shift;
      } else {
        y = body_top();
        x = body_left();
      }
    }
  }

  void parskip() {
    const PageLayoutState* l = layout();
    const int32_t h =
        l != nullptr && l->parskip_height > 0 ? l->parskip_height : line_height(body_font());
    page_begin();
    y += h;
  }

  // A one-cell furniture table in the body (bylines, procedure titles,
  // user text, banners): its texts as lines.
  void furniture_lines_draw() {
    for (const TableCell& c : cells) {
      fonts::MeasuringFont* f = c.style == "ByLine" || c.style.rfind("ProcTitle", 0) == 0
                                    ? font_of(style().title_font)
                                    : body_font();
      const int32_t h = line_height(f);
      room_for(h);
      const int32_t w = fonts::text_width(f, c.text.data(), c.text.size());
      const bool centre = c.style == "ByLine" || c.style.rfind("ProcTitle", 0) == 0;
      text_at(f, centre ? body_left() + (body_right() - body_left() - w) / 2 : body_left(), y,
              c.text);
      if (!c.text.empty()) y += h;
    }
  }

  // --- tables the destination's classes lay out

  void panel_start() {
    if (!laid_table) {
      heads_shown.clear();
      across = false;
    }
    laid_table = true;
    panel_open = true;
    panel_columns.clear();
    panel_width = 0;
    frame_width = 0;
    if (!across) {
      panel_heads.clear();
      heads_done = false;
    }
    page_begin();
  }

  // The panel closes with a rule. The paragraph skips the table sends
  // separate its panels (and across pages its rows), as it measured them;
  // a line of space follows the whole table.
  void panel_end() {
    const bool head_frame = !heads_done && !panel_heads.empty();
    rule(body_left(), y, body_left() + (across || head_frame ? frame_width : panel_width), y);
    panel_open = false;
  }

  void colspec(const PageEvent& e) {
    const int64_t number = e.integer(ARG_COLUMN_NUMBER, 0);
    if (number < 1 || number > 100000) return;
    if (panel_columns.size() < static_cast<size_t>(number)) {
      panel_columns.resize(static_cast<size_t>(number), {0, 0});
    }
    const auto width = static_cast<int32_t>(
        std::clamp<int64_t>(e.integer(ARG_COLUMN_WIDTH, 0), 0, body_right() - body_left()));
    panel_columns[static_cast<size_t>(number - 1)] = {panel_width, width};
    panel_width += width;
  }

  void laid_cell(const PageEvent& e) {
    LaidCell c{body_font(),
               static_cast<int32_t>(e.integer(ARG_COLUMN_NUMBER, 1)),
               static_cast<int32_t>(std::max<int64_t>(1, e.integer(ARG_SPAN_COLUMNS, 1))),
               std::string(e.text(ARG_VALUE)),
               'l',
               e.integer(ARG_DECIMAL_OFFSET, 0) != 0,
               style().cell_inset_y,
               style().cell_inset_y,
               style().cell_inset_x,
               style().cell_inset_x,
               -1};
    // The style record the cell measured with: its font, justification and
    // insets as the cell left them for its event.
    const EventArg* record = e.find(ARG_STYLE_RECORD);
    const auto* style_record =
        record != nullptr && record->kind == 'o'
            ? reinterpret_cast<const ArgRecord*>(static_cast<intptr_t>(record->integer))
            : nullptr;
    if (style_record != nullptr) {
      const ArgRecord& f = style_record[kStyleFontRecord];
      if (f.type == AT_POINTER && f.as_ptr() != nullptr) {
        const auto* font_record = static_cast<const CellFontRecord*>(f.as_ptr());
        if (font_record->font != nullptr) {
          c.font = static_cast<const fonts::MeasuringFont*>(font_record->font);
        }
      }
      const ArgRecord& j = style_record[kStyleJustify];
      if (j.type == AT_FLAG || j.type == AT_INT) {
        c.justify = static_cast<char>(std::tolower(j.as_int() & 0xff));
      }
      const ArgRecord& edge = style_record[kSlotRightEdge.position];
      if (edge.type == AT_DIMENSION && std::isfinite(edge.as_double())) {
        c.right_edge = static_cast<int32_t>(std::clamp(edge.as_double(), 0.0, 1e7));
      }
      int32_t* sides[4] = {&c.inset_top, &c.inset_bottom, &c.inset_left, &c.inset_right};
      for (int i = 0; i < 4; ++i) {
        const ArgRecord& s = style_record[kSlotInsets[i].position];
        if (s.type == AT_INT) *sides[i] = std::clamp(s.as_int(), 0, 1440);
      }
    }
    laid_row.cells.push_back(std::move(c));
  }

  // Draws a row at the current position, on a new page (with the panel's
  // head rows first) when it does not fit the body left; only a row taller
  // than a whole page runs on past the page's foot.
  void laid_row_draw(const LaidRow& row, bool repeat_heads) {
    struct Placed {
      const LaidCell* cell;
      int32_t left, width;
      std::vector<CellLine> lines;
    };
    std::vector<Placed> placed;
    int32_t lh = line_height(body_font());
    int32_t height = 0;
    int32_t row_width = 0;
    int32_t previous_edge = 0;
    for (const LaidCell& c : row.cells) {
      const auto first = static_cast<size_t>(std::max(1, c.column) - 1);
      int32_t left = 0, width = 0;
      for (size_t k = first; k < first + static_cast<size_t>(c.span); ++k) {
        if (k >= panel_columns.size()) break;
        if (k == first) left = panel_columns[k].first;
        width += panel_columns[k].second;
      }
      // A column the open panel does not list (a later panel's row across
      // pages) reaches from the cell before it to its own right edge.
      if (width == 0 && c.right_edge > previous_edge) {
        left = previous_edge;
        width = c.right_edge - previous_edge;
      }
      previous_edge = left + width;
      row_width = std::max(row_width, previous_edge);
      const fonts::MeasuringFont* f = c.font;
      const int32_t room = std::max(1, width - c.inset_left - c.inset_right);
      placed.push_back(Placed{&c, left, width, cell_wrap(c.text, room, [f](std::string_view t) {
                                return fonts::text_width(f, t.data(), t.size());
                              })});
      lh = std::max(lh, line_height(f));
    }
    for (const Placed& p : placed) {
      const auto lines = static_cast<int32_t>(std::max<size_t>(1, p.lines.size()));
      height = std::max(height, lines * lh + p.cell->inset_top + p.cell->inset_bottom);
    }
    page_begin();
    if (y + height > body_bottom() && y > body_top()) {
      page_end();
      page_begin();
      if (repeat_heads) heads_repeat();
    }
    const int32_t left = body_left();
    const int32_t top = y;
    for (const Placed& p : placed) {
      const LaidCell& c = *p.cell;
      for (size_t i = 0; i < p.lines.size(); ++i) {
        int32_t w = 0;
        for (const CellRun& run : p.lines[i]) {
          w += fonts::text_width(c.font, run.text.data(), run.text.size());
        }
        const int32_t inner_left = left + p.left + c.inset_left;
        const int32_t inner_right = left + p.left + p.width - c.inset_right;
        int32_t tx = inner_left;
        if (c.decimal || c.justify == 'r') tx = std::max(inner_left, inner_right - w);
        if (c.justify == 'c') tx = inner_left + std::max(0, (inner_right - inner_left - w) / 2);
        const int32_t ty = top + c.inset_top + static_cast<int32_t>(i) * lh;
        for (const CellRun& run : p.lines[i]) {
          text_at(c.font, tx, ty - run.shift * lh / 3, run.text);
          tx += fonts::text_width(c.font, run.text.data(), run.text.size());
        }
      }
    }
    y = top + height;
    frame_width = std::max(frame_width, row_width);
    if (row.head) rule(left, y, left + (across ? row_width : panel_width), y);
  }

  // The panel's head rows again at the top of a page.
  void heads_repeat() {
    const std::vector<LaidRow> heads = panel_heads;
    if (!heads.empty() && y == body_top()) {
      rule(body_left(), y, body_left() + (across ? frame_width : panel_width), y);
    }
    for (const LaidRow& h : heads) laid_row_draw(h, false);
  }

  void laid_row_finish(const PageEvent& e) {
    LaidRow row = std::move(laid_row);
    laid_row = LaidRow{};
    // "NULL": the row did not fit; the table sends it again.
    if (e.text(ARG_VALUE) == "NULL") return;
    // Across pages the head rows of every panel come again after a break
    // inside the body: the row's section tells them.
    row.head = across ? e.text(ARG_SECTION) != "BODY" : !heads_done;
    if (row.head && y == body_top()) rule(body_left(), y, body_left() + panel_width, y);
    laid_row_draw(row, !row.head);
    if (!heads_done) panel_heads.push_back(std::move(row));
  }

  // The head section of a panel ends: its head rows are kept for its
  // columns; a panel whose head rows were all dropped shows the ones last
  // shown for its columns.
  void heads_end() {
    if (!panel_open) {
      // Across pages: the head frame has closed; its rows are the heads of
      // every body frame that follows.
      across = true;
      heads_done = true;
      return;
    }
    heads_done = true;
    int32_t first = 0;
    for (size_t k = 0; k < panel_columns.size() && first == 0; ++k) {
      if (panel_columns[k].second > 0) first = static_cast<int32_t>(k) + 1;
    }
    if (!panel_heads.empty()) {
      heads_shown[first] = panel_heads;
      return;
    }
    auto kept = heads_shown.find(first);
    if (kept == heads_shown.end()) return;
    panel_heads = kept->second;
    page_begin();
    if (y == body_top()) rule(body_left(), y, body_left() + panel_width, y);
    const std::vector<LaidRow> heads = panel_heads;
    for (const LaidRow& h : heads) laid_row_draw(h, false);
  }

  // Events of a table the destination's classes lay out; true when taken.
  bool laid_table_event(const PageEvent& e) {
    const std::string& n = e.name;
    if (laid_furniture || (n == "panel_start" && (in_byline || !table_style.empty()))) {
      return laid_furniture_event(e);
    }
    if (n == "panel_start") {
      panel_start();
    } else if (!laid_table) {
      return false;
    } else if (n == "colspec_entry") {
      colspec(e);
    } else if (n == "colspecs") {
    } else if (n == "row" && e.part == EventPart::Start) {
      laid_row = LaidRow{};
    } else if (n == "row") {
      laid_row_finish(e);
    } else if (n == "data" || e.number == EVENT_DATA_CELL) {
      if (e.part != EventPart::Finish) laid_cell(e);
    } else if (n == "end_head_section") {
      heads_end();
    } else if (n == "implicit_pagebreak") {
      page_end();
      page_begin();
    } else if (n == "panel_end") {
      panel_end();
    } else if (n == "table" && e.part == EventPart::Finish) {
      y += line_height(body_font());
      laid_table = false;
      across = false;
      panel_open = false;
      return false;
    } else {
      return false;
    }
    return true;
  }

  static bool n_is_byline(const PageEvent& e) { return e.name == "make_byline"; }

  // Events of a furniture table the classes lay out: the texts of its cells
  // are kept and drawn as lines when the table finishes.
  bool laid_furniture_event(const PageEvent& e) {
    const std::string& n = e.name;
    if (n == "table" && e.part == EventPart::Finish) {
      laid_furniture = false;
      return false;
    }
    laid_furniture = true;
    if ((n == "data" || e.number == EVENT_DATA_CELL) && e.part != EventPart::Finish) {
      cells.push_back(TableCell{static_cast<int32_t>(cells.size()), 1,
                                std::string(e.text(ARG_VALUE)), false, false,
                                in_byline ? std::string("ByLine") : table_style});
    }
    return true;
  }

  Status on_event(const PageEvent& e) {
    if (n_is_byline(e)) in_byline = e.part != EventPart::Finish;
    if (captured(e)) return failure;
    if (laid_table_event(e)) return failure;
    const std::string& n = e.name;
    if (n == "addcolor") {
      colours.push_back(Rgb{e.integer(kRed, 0) / 255.0, e.integer(kGreen, 0) / 255.0,
                            e.integer(kBlue, 0) / 255.0});
    } else if (n == "addfont") {
      declared_fonts[e.integer(kFontNumber, 0)] =
          std::string(e.text(kFamilyModule)) + "\\" + std::string(e.text(ARG_VALUE));
    } else if (n == "newline") {
      newline();
    } else if (n == "bodytbl") {
      body_text(e.text(ARG_VALUE));
    } else if (n == "pagebreak" && e.part != EventPart::Finish) {
      pagebreak(e);
    } else if (n == "titles") {
      titles_event();
    } else if (n == "parskip") {
      parskip();
    } else if (n == "new_image_start" || n == "watermark") {
      if (e.part == EventPart::Finish) {
        picture_finish();
      } else {
        picture_start(e, n == "watermark");
      }
    } else if (n == "image_write") {
      picture_bytes(e);
    } else if (n == "graph") {
      graph(e);
    } else if (n == "table" && e.part == EventPart::Start) {
      in_table = true;
      table_kind = static_cast<int32_t>(e.integer(ARG_TABLE_KIND, 0));
      // The table classes' own start event follows the document's and
      // names no style.
      if (e.find(ARG_TABLE_KIND) != nullptr) table_style = std::string(e.text(ARG_STYLE_ELEMENT));
      cells.clear();
    } else if (n == "table" && e.part == EventPart::Finish) {
      if (!cells.empty() && table_kind == 0 && !cells.front().style.empty()) {
        furniture_lines_draw();
      } else {
        table_draw();
      }
      in_table = false;
      table_style.clear();
      cells.clear();
    } else if ((e.number == EVENT_DATA_CELL || e.number == EVENT_HEADER_CELL || n == "data" ||
                n == "header") &&
               e.part != EventPart::Finish && in_table) {
      const EventArg* type = e.find(ARG_TYPE);
      cells.push_back(TableCell{static_cast<int32_t>(e.integer(ARG_ROW_NUMBER, 0)),
                                static_cast<int32_t>(e.integer(ARG_COLUMN_NUMBER, 1)),
                                std::string(e.text(ARG_VALUE)),
                                e.number == EVENT_HEADER_CELL || n == "header",
                                type != nullptr && type->kind == 'i' && type->integer == AT_DOUBLE,
                                std::string(e.text(ARG_STYLE_ELEMENT))});
    }
    return failure;
  }

  ~Impl() {
    for (auto& [name, p] : pictures) cairo_surface_destroy(p.surface);
    if (watermark.surface != nullptr) cairo_surface_destroy(watermark.surface);
    for (cairo_surface_t* s : retired) cairo_surface_destroy(s);
    for (auto& [face, cf] : cairo_faces) cairo_font_face_destroy(cf);
    if (font_options != nullptr) cairo_font_options_destroy(font_options);
    if (cr != nullptr) cairo_destroy(cr);
    if (pdf != nullptr) cairo_surface_destroy(pdf);
  }
};

PageWriter::PageWriter(PageWriterOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->open();
}

PageWriter::~PageWriter() = default;

Status PageWriter::event(const PageEvent& event) {
  if (impl_->failure != ST_OK) return impl_->failure;
  return impl_->on_event(event);
}

void PageWriter::attach_state(MeasuredDocState* state) {
  impl_->doc_state = state;
}

int32_t PageWriter::pages() const {
  return impl_->page_count;
}

Status PageWriter::finish(std::vector<std::string>* written) {
  Impl& m = *impl_;
  if (m.page_count == 0) m.page_begin();  // a document has at least one page
  m.page_end();
  if (m.cr != nullptr) {
    cairo_destroy(m.cr);
    m.cr = nullptr;
  }
  if (m.pdf != nullptr) {
    cairo_surface_finish(m.pdf);
    if (cairo_surface_status(m.pdf) != CAIRO_STATUS_SUCCESS && m.failure == ST_OK) {
      m.fail(cairo_status_to_string(cairo_surface_status(m.pdf)));
    }
    cairo_surface_destroy(m.pdf);
    m.pdf = nullptr;
  }
  if (m.failure == ST_OK) m.written.insert(m.written.begin(), m.options.pdf);
  if (written != nullptr) *written = m.written;
  return m.failure;
}

}  // namespace qor::host::measured
