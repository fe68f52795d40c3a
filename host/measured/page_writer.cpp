#include "host/measured/page_writer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "common/abi/output.h"
#include "common/abi/vocabulary.h"
#include "host/internal.h"
#include "host/measured/measure_pdf.h"
#include "host/services.h"

namespace qor::host::measured {
namespace {

constexpr double kTwipsPerPoint = 20.0;
constexpr double kPngDpi = 96.0;

// Keys of the events the writer reads.
constexpr int16_t kRed = 3891, kGreen = 3892, kBlue = 3893;
constexpr int16_t kFontNumber = 3889;
constexpr int16_t kFamilyModule = 296;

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
};
struct DrawRule {
  double x0, y0, x1, y1, width;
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
  int32_t x = 0, y = 0;  // twips from the page's top left
  std::vector<Rgb> colours;
  std::map<int64_t, std::string> declared_fonts;  // number -> name
  fonts::MeasuringFont* text_font = nullptr;
  bool in_table = false;
  int32_t table_kind = 0;
  std::vector<TableCell> cells;
  std::vector<std::string> written;

  const PageStyle& style() const { return options.style; }
  int32_t body_left() const { return style().margin_left; }
  int32_t body_right() const { return style().page_width - style().margin_right; }
  int32_t body_top() const { return style().margin_top; }
  int32_t body_bottom() const { return style().page_height - style().margin_bottom; }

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
    const double w = style().page_width / kTwipsPerPoint;
    const double h = style().page_height / kTwipsPerPoint;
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

  // The glyphs of a text at the measured advances, one call a text, with
  // its UTF-8 and clusters so that readers get the characters back.
  void draw_text(cairo_t* c, const DrawText& t) {
    fonts::Glyphs g;
    fonts::text_glyphs(t.font, t.text.data(), t.text.size(), &g);
    if (g.index.empty()) return;
    const double size = t.font->deci_points / 10.0;
    const double scale = size / fonts::units_per_em(t.font->face);
    std::vector<cairo_glyph_t> glyphs(g.index.size());
    std::vector<cairo_text_cluster_t> clusters(g.index.size());
    double at = t.x;
    for (size_t i = 0; i < g.index.size(); ++i) {
      glyphs[i] = cairo_glyph_t{g.index[i], at, t.y};
      at += g.advance[i] * scale;
      clusters[i] = cairo_text_cluster_t{g.cluster_bytes[i], 1};
    }
    cairo_set_font_face(c, cairo_face(t.font->face));
    cairo_set_font_size(c, size);
    cairo_set_font_options(c, font_options);
    cairo_set_source_rgb(c, t.colour.r, t.colour.g, t.colour.b);
    cairo_show_text_glyphs(c, t.text.data(), static_cast<int>(t.text.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(),
                           static_cast<int>(clusters.size()),
                           static_cast<cairo_text_cluster_flags_t>(0));
  }

  void draw_page(cairo_t* c) {
    cairo_set_source_rgb(c, 0, 0, 0);
    for (const DrawRule& r : rules) {
      cairo_set_line_width(c, r.width);
      cairo_move_to(c, r.x0, r.y0);
      cairo_line_to(c, r.x1, r.y1);
      cairo_stroke(c);
    }
    for (const DrawText& t : texts) draw_text(c, t);
  }

  void page_begin() {
    if (page_open) return;
    page_open = true;
    ++page_count;
    x = body_left();
    y = body_top();
  }

  // Draws the page on the PDF and, when asked, on a PNG image, and lets
  // its content go.
  Status page_end() {
    if (!page_open) return failure;
    page_open = false;
    if (failure == ST_OK && cr != nullptr) {
      draw_page(cr);
      cairo_show_page(cr);
      if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) fail(cairo_status_to_string(cairo_status(cr)));
    }
    if (failure == ST_OK && !options.png_base.empty()) {
      const double k = kPngDpi / 72.0;
      const int w = static_cast<int>(std::ceil(style().page_width / kTwipsPerPoint * k));
      const int h = static_cast<int>(std::ceil(style().page_height / kTwipsPerPoint * k));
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
    return failure;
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
    const int32_t ix = style().cell_inset_x, iy = style().cell_inset_y;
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
    std::vector<int32_t> widths(static_cast<size_t>(columns), 2 * ix);
    for (const TableCell& c : cells) {
      fonts::MeasuringFont* f = cell_font(c);
      const size_t col = static_cast<size_t>(std::max(c.column, 1) - 1);
      widths[col] =
          std::max(widths[col], fonts::text_width(f, c.text.data(), c.text.size()) + 2 * ix);
    }
    int32_t table_width = 0;
    for (int32_t w : widths) table_width += w;
    const int32_t left = body_left();
    auto row_height = [&](const Row& row) {
      int32_t h = 0;
      for (const TableCell* c : row.cells) h = std::max(h, line_height(cell_font(*c)));
      return h + 2 * iy;
    };
    auto draw_row = [&](const Row& row) {
      const int32_t h = row_height(row);
      for (const TableCell* c : row.cells) {
        fonts::MeasuringFont* f = cell_font(*c);
        const size_t col = static_cast<size_t>(std::max(c->column, 1) - 1);
        int32_t cx = left;
        for (size_t k = 0; k < col; ++k) cx += widths[k];
        const int32_t w = fonts::text_width(f, c->text.data(), c->text.size());
        const int32_t tx = c->numeric ? cx + widths[col] - ix - w : cx + ix;
        text_at(f, tx, y + iy, c->text);
      }
      y += h;
      if (row.head) rule(left, y, left + table_width, y);
    };
    std::vector<const Row*> head;
    for (const Row& row : rows) {
      if (row.head) head.push_back(&row);
    }
    room_for(row_height(rows.front()));
    rule(left, y, left + table_width, y);
    for (const Row& row : rows) {
      const int32_t h = row_height(row);
      if (y + h > body_bottom() && y > body_top()) {
        rule(left, y, left + table_width, y);
        page_end();
        page_begin();
        rule(left, y, left + table_width, y);
        if (!row.head) {
          for (const Row* r : head) draw_row(*r);
        }
      }
      page_begin();
      draw_row(row);
    }
    rule(left, y, left + table_width, y);
    y += line_height(body_font());
  }

  Status on_event(const PageEvent& e) {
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
      page_end();
    } else if (n == "table" && e.part == EventPart::Start) {
      in_table = true;
      table_kind = static_cast<int32_t>(e.integer(ARG_TABLE_KIND, 0));
      cells.clear();
    } else if (n == "table" && e.part == EventPart::Finish) {
      table_draw();
      in_table = false;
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
