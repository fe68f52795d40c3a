/*
 * Finds the pixel size of an image, and for raster kinds its resolution, from its headers;
 * jpeg_decode_rgb alone goes on to the pixels. Two entry points choose a reader by the first
 * bytes: image_size_of_bytes knows PNG, JPEG, GIF and plain or gzipped SVG, while
 * image_facts_of_bytes knows PNG, JPEG, GIF and BMP. The readers put what they find through
 * size_ok, which holds the one range that sizes must meet. libpng and libjpeg report errors by
 * longjmp, so their readers release the library's objects after the jump and then return false
 * with a reason. Nothing is kept between calls.
 */
#include "host/media/image_size.h"

#include <libxml/xmlreader.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>
extern "C" {
#include <jpeglib.h>
}

#include "common/abi/media.h"

namespace qor::host {
namespace {

// The test is written as a negation so that a NaN, for which every comparison is false, is refused
// too. Fractions are cut off, not rounded: 99.9 becomes 99, and 0.5 is refused because it is below
// 1. The upper limit also makes the casts to int32_t fit. On failure `out` is left as it was.
bool size_ok(double w, double h, ImageSize* out, std::string* error) {
  if (!(w >= 1 && h >= 1) || w > kImageSizeLimit || h > kImageSizeLimit) {
    // Written as %g: an SVG may claim any number, far past a whole number's range.
    char size[64];
    std::snprintf(size, sizeof size, "%gx%g", w, h);
    *error = std::string("its size ") + size + " is not one an image can have";
    return false;
  }
  out->width = static_cast<int32_t>(w);
  out->height = static_cast<int32_t>(h);
  return true;
}

// --- PNG: the IHDR chunk through libpng, reading from memory.

struct PngInput {
  const uint8_t* data;
  size_t size;
  // How far reading has come; it never passes `size`, which png_read_memory relies on when it
  // subtracts the two.
  size_t at;
};

// libpng expects exactly `n` bytes and has no way to be given fewer, so a short input must end in
// png_error, which leaves through png_fail and does not return. Comparing with the bytes left,
// instead of adding `n` to `at`, cannot overflow.
void png_read_memory(png_structp png, png_bytep out, png_size_t n) {
  auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
  if (n > in->size - in->at) png_error(png, "the file ends inside a chunk");
  std::memcpy(out, in->data + in->at, n);
  in->at += n;
}

// Drops warnings; without a handler of its own libpng would print them to stderr.
void png_quiet(png_structp, png_const_charp) {}

// An error handler of libpng must not return. This one stores the message in the string given to
// png_create_read_struct (`reason` in png_size) and jumps back to the setjmp there.
void png_fail(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error != nullptr) *error = message != nullptr ? message : "a bad chunk";
  png_longjmp(png, 1);
}

bool png_size(const uint8_t* data, size_t size, ImageSize* out, std::string* error,
              ImageFacts* facts = nullptr) {
  std::string reason;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reason, png_fail, png_quiet);
  if (png == nullptr) {
    *error = "no memory to read it";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  PngInput in{data, size, 0};
  // Changed between setjmp and a possible longjmp, so they must be volatile: other locals changed
  // there have no certain value after the jump.
  volatile png_uint_32 w = 0, h = 0;
  volatile bool ok = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    // Set before png_read_info, so a header that claims more than the limit already fails inside
    // libpng and is reported as an unsound file instead of by size_ok.
    png_set_user_limits(png, kImageSizeLimit, kImageSizeLimit);
    png_set_read_fn(png, &in, png_read_memory);
    // Reads the chunks up to the first image data. A pHYs chunk has to come before that, so the
    // resolution is known by now.
    png_read_info(png, info);
    w = png_get_image_width(png, info);
    h = png_get_image_height(png, info);
    png_uint_32 x_per_unit = 0, y_per_unit = 0;
    int unit = 0;
    if (facts != nullptr &&
        png_get_pHYs(png, info, &x_per_unit, &y_per_unit, &unit) == PNG_INFO_pHYs &&
        unit == PNG_RESOLUTION_METER) {
      // pHYs counts pixels per metre and an inch is 0.0254 m: 3780 per metre gives about 96 dpi.
      // With an unknown unit the numbers only state a pixel shape, and the resolution stays 0.
      facts->x_dpi = x_per_unit * 0.0254;
      facts->y_dpi = y_per_unit * 0.0254;
    }
    ok = true;
  }
  // Reached both after success and after a jump from png_fail, so the structs are released once on
  // either path.
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  if (!ok) {
    *error = "it is not a sound PNG file (" + reason + ")";
    return false;
  }
  return size_ok(w, h, out, error);
}

// --- JPEG: the frame header through libjpeg-turbo.

struct JpegError {
  // Must stay the first member: libjpeg hands back a pointer to this manager, and jpeg_fail casts
  // it to the whole JpegError.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

// Takes the place of libjpeg's own error_exit, which would end the process. The text is formatted
// before the jump, while the error's details are still in `info`.
void jpeg_fail(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->text);
  std::longjmp(e->jump, 1);
}

// Warnings and trace messages are dropped, so damage that libjpeg can read past, such as image
// data that ends early, does not make a call fail.
void jpeg_quiet(j_common_ptr, int) {}

bool jpeg_size(const uint8_t* data, size_t size, ImageSize* out, std::string* error,
               ImageFacts* facts = nullptr) {
  jpeg_decompress_struct info{};
  JpegError e{};
  // The error manager has to be in place before jpeg_create_decompress, which can itself report an
  // error.
  info.err = jpeg_std_error(&e.mgr);
  e.mgr.error_exit = jpeg_fail;
  e.mgr.emit_message = jpeg_quiet;
  double w = 0, h = 0;
  bool ok = false;
  if (setjmp(e.jump) == 0) {
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    w = info.image_width;
    h = info.image_height;
    if (facts != nullptr) {
      facts->format = info.saw_JFIF_marker ? "JFIF" : "JPEG";
      // Density unit 1: dots per inch; 2: dots per centimetre.
      const double per_inch = info.density_unit == 1 ? 1.0 : info.density_unit == 2 ? 2.54 : 0.0;
      // 118 dots per centimetre give 118 * 2.54 = 299.72 dpi. Density unit 0 states only a pixel
      // shape and gives 0.
      facts->x_dpi = info.X_density * per_inch;
      facts->y_dpi = info.Y_density * per_inch;
    }
    // Set last, so it is true only if no call above jumped away.
    ok = true;
  }
  jpeg_destroy_decompress(&info);
  if (!ok) {
    *error = std::string("it is not a sound JPEG file (") + e.text + ")";
    return false;
  }
  return size_ok(w, h, out, error);
}

}  // namespace

// Decodes the whole image, three bytes a pixel, rows from the top and without padding. A libjpeg
// error at any step lands in the setjmp branch, which empties `rgb` so that no half-filled picture
// is handed out.
bool jpeg_decode_rgb(const uint8_t* data, size_t size, ImageSize* out, std::vector<uint8_t>* rgb,
                     std::string* error) {
  jpeg_decompress_struct info{};
  JpegError e{};
  info.err = jpeg_std_error(&e.mgr);
  e.mgr.error_exit = jpeg_fail;
  e.mgr.emit_message = jpeg_quiet;
  rgb->clear();
  if (setjmp(e.jump) != 0) {
    jpeg_destroy_decompress(&info);
    rgb->clear();
    *error = std::string("it is not a sound JPEG file (") + e.text + ")";
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // Checked before the pixel buffer is sized, because the header's numbers decide how much memory
  // is asked for.
  if (!size_ok(info.image_width, info.image_height, out, error)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Must come after jpeg_read_header, which sets a default, and before jpeg_start_decompress,
  // which picks the conversion. Grey and YCbCr files are converted; for CMYK libjpeg has no
  // conversion to RGB and reports an error.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const size_t row_bytes = static_cast<size_t>(info.output_width) * 3;
  rgb->resize(row_bytes * info.output_height);
  while (info.output_scanline < info.output_height) {
    // With a width of 4 a row takes 12 bytes, so row 2 starts at byte 24. jpeg_read_scanlines
    // moves output_scanline on, and a memory source never pauses, so the loop comes to its end.
    JSAMPROW row = rgb->data() + row_bytes * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  // Destroying the decompressor frees its memory pools but leaves the plain fields of the local
  // struct readable.
  out->width = static_cast<int32_t>(info.output_width);
  out->height = static_cast<int32_t>(info.output_height);
  return true;
}

namespace {

// --- GIF: the logical screen descriptor after the six-byte signature.

bool gif_size(const uint8_t* data, size_t size, ImageSize* out, std::string* error) {
  // Six bytes of signature and seven of screen descriptor.
  if (size < 13) {
    *error = "it is not a sound GIF file (it ends inside its screen descriptor)";
    return false;
  }
  // Low byte first: 0x40 0x01 is 64 + 256 = 320.
  const double w = data[6] | (data[7] << 8);
  const double h = data[8] | (data[9] << 8);
  return size_ok(w, h, out, error);
}

// --- SVG: the root element's width and height, else its viewBox.

bool svg_size(const uint8_t* data, size_t size, double region_width, double region_height,
              ImageSize* out, std::string* error) {
  // No network, no DTD loading and no entity substitution: the reader sees
  // the document's own text only.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlTextReaderPtr reader = xmlReaderForMemory(reinterpret_cast<const char*>(data),
                                               static_cast<int>(size), nullptr, nullptr, options);
  if (reader == nullptr) {
    *error = "it is not a sound SVG file";
    return false;
  }
  std::string width, height, view_box;
  bool root = false;
  int r;
  // Steps over the prolog, comments and document type to the first element, then stops; only the
  // root can give the size.
  while ((r = xmlTextReaderRead(reader)) == 1) {
    if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) continue;
    // The local name leaves out a prefix, so `svg:svg` counts as a root as well. The namespace
    // itself is not compared.
    const xmlChar* name = xmlTextReaderConstLocalName(reader);
    root = name != nullptr && std::strcmp(reinterpret_cast<const char*>(name), "svg") == 0;
    const auto attribute = [&](const char* n, std::string* v) {
      // Returns a copy that the caller has to free, or null when the attribute is absent, in which
      // case `*v` stays empty.
      xmlChar* a = xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(n));
      if (a != nullptr) *v = reinterpret_cast<const char*>(a);
      xmlFree(a);
    };
    if (root) {
      attribute("width", &width);
      attribute("height", &height);
      attribute("viewBox", &view_box);
    }
    break;
  }
  xmlFreeTextReader(reader);
  if (!root) {
    *error = "it is not a sound SVG file (no svg root element could be read)";
    return false;
  }
  double vb[4] = {0, 0, 0, 0};
  bool has_view_box = false;
  if (!view_box.empty()) {
    std::string t = view_box;
    // The numbers may be parted by commas or blanks: "0,0,24,12" becomes "0 0 24 12". With fewer
    // than four numbers the viewBox is ignored.
    for (char& c : t) {
      if (c == ',') c = ' ';
    }
    has_view_box = std::sscanf(t.c_str(), "%lf %lf %lf %lf", &vb[0], &vb[1], &vb[2], &vb[3]) == 4;
  }
  double w = 0, h = 0;
  // Width and height fall back to the viewBox separately, and no aspect ratio is applied. With
  // width "50%", a region 800 wide, no height and a viewBox of "0 0 24 12", the result is 400 by
  // 12. Without a viewBox the missing side stays 0, which size_ok refuses.
  if (width.empty() || !svg_length_pixels(width, region_width, &w)) {
    w = has_view_box ? vb[2] : 0;
  }
  if (height.empty() || !svg_length_pixels(height, region_height, &h)) {
    h = has_view_box ? vb[3] : 0;
  }
  return size_ok(w, h, out, error);
}

// A gzip-compressed SVG: inflated (to a bounded size) and read as SVG.
constexpr size_t kInflatedLimit = 4u << 20;
bool svgz_size(const uint8_t* data, size_t size, double region_width, double region_height,
               ImageSize* out, std::string* error) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip wrapper and no other.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
    *error = "no memory to read it";
    return false;
  }
  std::vector<uint8_t> text;
  uint8_t chunk[16384];
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  int r = Z_OK;
  // The limit is tested before each chunk, so the text can pass it by less than one chunk. A
  // stream that has not ended by then leaves `r` at Z_OK and is refused below, just like one cut
  // short.
  while (r == Z_OK && text.size() < kInflatedLimit) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    r = inflate(&z, Z_NO_FLUSH);
    text.insert(text.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    if (r == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  if (r != Z_STREAM_END) {
    *error = "it is not a sound compressed SVG file";
    return false;
  }
  return svg_size(text.data(), text.size(), region_width, region_height, out, error);
}

// The size is compared first, so short data is never read past its end. The signatures come from
// string literals, so one holding a zero byte would be cut off there.
bool starts_with(const uint8_t* data, size_t size, std::string_view sig) {
  return size >= sig.size() && std::memcmp(data, sig.data(), sig.size()) == 0;
}

// Text that begins, after blanks, with "<": taken for XML.
bool looks_xml(const uint8_t* data, size_t size) {
  size_t i = starts_with(data, size, "\xEF\xBB\xBF") ? 3 : 0;
  while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) {
    ++i;
  }
  return i < size && data[i] == '<';
}

}  // namespace

// Whole inches are the base: 36 points are 36 * 96 / 72 = 48 pixels. Em and ex use fixed sizes of
// 16 and 8 pixels, not a document's font. For an unknown unit `out` is not written.
bool length_to_pixels(double value, int32_t unit, double whole, double* out) {
  switch (unit) {
    case LU_NONE:
    case LU_PIXELS:
      *out = value;
      return true;
    case LU_POINTS:
      *out = value * kPixelsPerInch / 72.0;
      return true;
    case LU_INCHES:
      *out = value * kPixelsPerInch;
      return true;
    case LU_CENTIMETRES:
      *out = value * kPixelsPerInch / 2.54;
      return true;
    case LU_MILLIMETRES:
      *out = value * kPixelsPerInch / 25.4;
      return true;
    case LU_PICAS:
      *out = value * kPixelsPerInch / 6.0;
      return true;
    case LU_PERCENT:
      *out = value * whole / 100.0;
      return true;
    case LU_EM:
      *out = value * 16.0;
      return true;
    case LU_EX:
      *out = value * 8.0;
      return true;
    default:
      return false;
  }
}

// strtod takes the number and leaves the rest as the unit: "12.5cm" gives 12.5 and "cm", so 12.5 *
// 96 / 2.54 = 472.44. Blanks after the unit are dropped, and the unit must then match a table
// entry exactly, letter case included.
bool svg_length_pixels(const std::string& text, double whole, double* out) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (end == begin) return false;
  std::string suffix(end);
  while (!suffix.empty() && (suffix.back() == ' ' || suffix.back() == '\t')) suffix.pop_back();
  for (const LengthUnitName& u : kLengthUnitNames) {
    if (suffix == u.suffix) return length_to_pixels(value, u.unit, whole, out);
  }
  return false;
}

// The region's size matters to the SVG readers alone. XML has no fixed signature, so it is tried
// after the binary kinds.
bool image_size_of_bytes(const uint8_t* data, size_t size, double region_width,
                         double region_height, ImageSize* out, std::string* error) {
  if (data == nullptr || size == 0) {
    *error = "it is empty";
    return false;
  }
  if (starts_with(data, size, "\x89PNG\r\n\x1A\n")) return png_size(data, size, out, error);
  if (starts_with(data, size, "\xFF\xD8\xFF")) return jpeg_size(data, size, out, error);
  if (starts_with(data, size, "GIF87a") || starts_with(data, size, "GIF89a")) {
    return gif_size(data, size, out, error);
  }
  if (starts_with(data, size, "\x1F\x8B")) {
    return svgz_size(data, size, region_width, region_height, out, error);
  }
  if (looks_xml(data, size)) return svg_size(data, size, region_width, region_height, out, error);
  *error = "it is not a PNG, JPEG, GIF or SVG image";
  return false;
}

namespace {

uint32_t le32(const uint8_t* p) {
  // Each byte is widened to uint32_t before its shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

bool bmp_layout(const uint8_t* data, size_t size, BmpLayout* out, std::string* error) {
  *out = BmpLayout{};
  auto fail = [&](const char* why) {
    *error = std::string("it is not a BMP file that can be read (") + why + ")";
    return false;
  };
  // 54 is the 14-byte file header plus the smallest information header accepted, 40 bytes.
  if (size < 54 || data[0] != 'B' || data[1] != 'M') return fail("its headers are cut short");
  const uint32_t offset = le32(data + 10), header = le32(data + 14);
  if (header != 40 && header != 108 && header != 124) return fail("its header is of no known kind");
  if (14 + static_cast<size_t>(header) > size) return fail("its header is cut short");
  const auto width = static_cast<int32_t>(le32(data + 18));
  const auto height = static_cast<int32_t>(le32(data + 22));
  const uint32_t planes = uint32_t{data[26]} | uint32_t{data[27]} << 8;
  const uint32_t bits = uint32_t{data[28]} | uint32_t{data[29]} << 8;
  const uint32_t compression = le32(data + 30);
  if (planes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
    return fail("its pixels are of no known kind");
  }
  // Compression 3 (bit fields) only as the usual 32-bit red, green, blue.
  const bool fields = compression == 3 && bits == 32 && le32(data + 54) == 0x00FF0000u &&
                      le32(data + 58) == 0x0000FF00u && le32(data + 62) == 0x000000FFu;
  if (compression != 0 && !fields) return fail("it is compressed");
  if (width == INT32_MIN || height == INT32_MIN) return fail("its size is wrong");
  ImageSize pixels;
  // A negative height means rows stored from the top: -480 is checked as 480 and sets `top_down`.
  if (!size_ok(width, height < 0 ? -static_cast<double>(height) : height, &pixels, error)) {
    return false;
  }
  out->width = pixels.width;
  out->height = pixels.height;
  out->top_down = height < 0;
  out->bits = static_cast<int32_t>(bits);
  // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
  // = 4 words, so 16 bytes.
  out->stride = (static_cast<size_t>(bits) * static_cast<size_t>(out->width) + 31) / 32 * 4;
  out->pixels = offset;
  // The offset is tested first, so `size - offset` cannot wrap round.
  if (offset > size || out->stride * static_cast<size_t>(out->height) > size - offset) {
    return fail("its pixels are cut short");
  }
  if (bits <= 8) {
    // A palette after the headers (with compression 0 there are no fields).
    out->palette = 14 + static_cast<size_t>(header);
    const uint32_t used = le32(data + 46);
    // Zero stands for a full palette, and a count too large for the bit depth is cut to it: at 8
    // bits both give 256.
    out->colours = used == 0 || used > (1u << bits) ? 1u << bits : used;
    // The palette must end where the pixels start or before, and that offset is already known to
    // lie within the file. After a 40-byte header, 256 colours end at 54 + 1024 = 1078.
    if (out->palette + 4 * static_cast<size_t>(out->colours) > offset) {
      return fail("its palette is cut short");
    }
  }
  out->x_dpi = le32(data + 38) * 0.0254;
  out->y_dpi = le32(data + 42) * 0.0254;
  return true;
}

bool image_facts_of_bytes(const uint8_t* data, size_t size, ImageFacts* out, std::string* error) {
  *out = ImageFacts{};
  ImageSize pixels;
  bool ok = false;
  if (data == nullptr || size == 0) {
    *error = "it is empty";
    return false;
  }
  if (starts_with(data, size, "\x89PNG\r\n\x1A\n")) {
    out->format = "PNG";
    // Passing `out` as the facts lets the reader store the resolution; jpeg_size may also change
    // the format to "JFIF".
    ok = png_size(data, size, &pixels, error, out);
  } else if (starts_with(data, size, "\xFF\xD8\xFF")) {
    out->format = "JPEG";
    ok = jpeg_size(data, size, &pixels, error, out);
  } else if (starts_with(data, size, "GIF87a") || starts_with(data, size, "GIF89a")) {
    out->format = "GIF";
    ok = gif_size(data, size, &pixels, error);
  } else if (starts_with(data, size, "BM")) {
    out->format = "BMP";
    BmpLayout layout;
    ok = bmp_layout(data, size, &layout, error);
    pixels.width = layout.width;
    pixels.height = layout.height;
    out->x_dpi = layout.x_dpi;
    out->y_dpi = layout.y_dpi;
  } else {
    *error = "it is not a PNG, JPEG, GIF or BMP image";
  }
  if (!ok) {
    out->format.clear();
    return false;
  }
  out->width = pixels.width;
  out->height = pixels.height;
  if (!std::isfinite(out->x_dpi) || out->x_dpi < 0) out->x_dpi = 0;
  if (!std::isfinite(out->y_dpi) || out->y_dpi < 0) out->y_dpi = 0;
  return true;
}

bool image_size_of_file(const std::string& path, double region_width, double region_height,
                        ImageSize* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "it cannot be read";
    return false;
  }
  // The extra brackets round the first argument keep this from being parsed as the declaration of
  // a function. An empty file gives no bytes and is refused by image_size_of_bytes.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  return image_size_of_bytes(bytes.data(), bytes.size(), region_width, region_height, out, error);
}

}  // namespace qor::host
