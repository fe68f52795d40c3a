/*
 * Turns the bytes of an image file into a cairo image surface, and a surface into PNG bytes, an
 * SVG document, a GIF file or a resized copy. raster_surface reads the facts in the file's header,
 * applies the pixel limit and hands the bytes to the reader for that format. The JPEG, GIF and BMP
 * readers write pixels straight into a surface from blank_surface and end with mark_dirty; cairo
 * decodes PNG by itself. A reader that fails returns null with a reason in error, which must point
 * at a string. The hex and base64 helpers at the end stand apart from the surfaces.
 */
#include "host/media/raster_image.h"

#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/media/image_size.h"

namespace qor::host {
namespace {

// A cursor over bytes that it does not own, used by the PNG and GIF callbacks. Both keep at no
// greater than size, so size - at does not wrap below zero.
struct ByteReader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

cairo_status_t png_read(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<ByteReader*>(closure);
  // Cairo asks for an exact count, so a request past the end fails whole instead of being filled
  // in part.
  if (length > r->size - r->at) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// An opaque RGB24 surface to fill pixel by pixel; null with the reason.
cairo_surface_t* blank_surface(int32_t width, int32_t height, std::string* error) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    *error = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Cairo must finish its own drawing before the pixel memory is written directly; the callers
  // call mark_dirty when they are done.
  cairo_surface_flush(surface);
  return surface;
}

// Rows lie stride bytes apart, which can be more than width * 4, so the step is made in bytes
// before the cast to pixels. y must lie from 0 to height - 1.
uint32_t* surface_row(cairo_surface_t* surface, int32_t y) {
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                     static_cast<size_t>(y) *
                                         cairo_image_surface_get_stride(surface));
}

// Packs channels of 0 to 255 into cairo's 32-bit pixel: rgb(255, 128, 0) gives 0xFFFF8000. A
// larger value would spill into the channel above it.
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// The JPEG's pixels, its own bytes attached as the image's JPEG data so
// that a PDF embeds them unchanged.
cairo_surface_t* jpeg_surface(const uint8_t* data, size_t size, std::string* error) {
  ImageSize pixels;
  std::vector<uint8_t> bytes;
  if (!jpeg_decode_rgb(data, size, &pixels, &bytes, error)) return nullptr;
  cairo_surface_t* surface = blank_surface(pixels.width, pixels.height, error);
  if (surface == nullptr) return nullptr;
  for (int32_t y = 0; y < pixels.height; ++y) {
    const uint8_t* in = bytes.data() + static_cast<size_t>(y) * pixels.width * 3;
    uint32_t* out = surface_row(surface, y);
    for (int32_t x = 0; x < pixels.width; ++x)
      out[x] = rgb(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
  }
  cairo_surface_mark_dirty(surface);
  // The surface may outlive the caller's data, so it gets a copy, which cairo releases through
  // std::free. If there is no memory for the copy, the pixels are still returned and just the
  // attached JPEG data is missing.
  auto* copy = static_cast<unsigned char*>(std::malloc(size));
  if (copy != nullptr) {
    std::memcpy(copy, data, size);
    cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_JPEG, copy, size, std::free, copy);
  }
  return surface;
}

cairo_surface_t* png_surface(const uint8_t* data, size_t size, std::string* error) {
  ByteReader reader{data, size, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(&png_read, &reader);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    *error = std::string("it is not a sound PNG file (") +
             cairo_status_to_string(cairo_surface_status(s)) + ")";
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

cairo_surface_t* bmp_surface(const uint8_t* data, size_t size, std::string* error) {
  BmpLayout b;
  if (!bmp_layout(data, size, &b, error)) return nullptr;
  cairo_surface_t* surface = blank_surface(b.width, b.height, error);
  if (surface == nullptr) return nullptr;
  for (int32_t y = 0; y < b.height; ++y) {
    // Unless top_down is set, the file holds its bottom row first: with a height of 10, y 0 is
    // read from stored row 9.
    const size_t stored = static_cast<size_t>(b.top_down ? y : b.height - 1 - y);
    const uint8_t* in = data + b.pixels + stored * b.stride;
    uint32_t* out = surface_row(surface, y);
    for (int32_t x = 0; x < b.width; ++x) {
      const auto ux = static_cast<size_t>(x);
      if (b.bits == 24 || b.bits == 32) {
        const uint8_t* p = in + ux * static_cast<size_t>(b.bits / 8);
        out[x] = rgb(p[2], p[1], p[0]);
        continue;
      }
      // Palette indexes, the leftmost pixel in the high bits of a byte.
      const size_t bit = ux * static_cast<size_t>(b.bits);
      // With 4 bits, pixel 3 starts at bit 12: byte 1, shift 8 - 4 - 4 = 0, mask 15, so the low
      // half of that byte. With 1 bit, pixel 10 is in byte 1 after a shift of 5.
      const uint32_t index =
          (in[bit / 8] >> (8 - b.bits - static_cast<int>(bit % 8))) & ((1u << b.bits) - 1);
      if (index >= b.colours) {
        out[x] = rgb(0, 0, 0);
        continue;
      }
      const uint8_t* c = data + b.palette + 4 * static_cast<size_t>(index);
      out[x] = rgb(c[2], c[1], c[0]);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// Hands giflib as many bytes as are left, down to 0 at the end; giflib takes a count below the one
// it asked for as a read error. A negative length counts as 0.
int gif_read(GifFileType* gif, GifByteType* out, int length) {
  auto* r = static_cast<ByteReader*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(std::max(length, 0)), r->size - r->at);
  std::memcpy(out, r->data + r->at, n);
  r->at += n;
  return static_cast<int>(n);
}

// The GIF's first image on its screen (white where the image does not
// cover it or is transparent).
cairo_surface_t* gif_surface(const uint8_t* data, size_t size, int64_t pixel_limit,
                             std::string* error) {
  ByteReader reader{data, size, 0};
  int status = 0;
  GifFileType* gif = DGifOpen(&reader, &gif_read, &status);
  if (gif == nullptr) {
    *error = "it is not a sound GIF file";
    return nullptr;
  }
  cairo_surface_t* surface = nullptr;
  // DGifOpen has read the screen size by now, so it can be held to the limit before DGifSlurp
  // decodes the images. The branches below all lead on to DGifCloseFile, which releases gif after
  // a failure as well.
  const int64_t screen = int64_t{gif->SWidth} * gif->SHeight;
  if (gif->SWidth < 1 || gif->SHeight < 1 || screen > pixel_limit) {
    *error = "its size is not one that can be drawn";
  } else if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    *error = "it is not a sound GIF file";
  } else if ((surface = blank_surface(gif->SWidth, gif->SHeight, error)) != nullptr) {
    const SavedImage& image = gif->SavedImages[0];
    const GifImageDesc& at = image.ImageDesc;
    const ColorMapObject* map = at.ColorMap != nullptr ? at.ColorMap : gif->SColorMap;
    GraphicsControlBlock control{};
    // This value matches no index, so an image without a graphics control block has no transparent
    // pixels.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, 0, &control);
    for (int32_t y = 0; y < gif->SHeight; ++y) {
      uint32_t* out = surface_row(surface, y);
      for (int32_t x = 0; x < gif->SWidth; ++x) {
        out[x] = rgb(255, 255, 255);
        const int32_t ix = x - at.Left, iy = y - at.Top;
        if (ix < 0 || iy < 0 || ix >= at.Width || iy >= at.Height || map == nullptr) continue;
        const int index = image.RasterBits[static_cast<size_t>(iy) * at.Width + ix];
        if (index == control.TransparentColor || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        out[x] = rgb(c.Red, c.Green, c.Blue);
      }
    }
    cairo_surface_mark_dirty(surface);
  }
  DGifCloseFile(gif, &status);
  return surface;
}

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

cairo_surface_t* raster_surface(const uint8_t* data, size_t size, int64_t pixel_limit,
                                std::string* error) {
  // The file's own signature decides; the size is checked before anything
  // is decoded.
  ImageFacts facts;
  if (!image_facts_of_bytes(data, size, &facts, error)) return nullptr;
  if (static_cast<int64_t>(facts.width) * facts.height > pixel_limit) {
    *error = "it has more pixels than may be drawn";
    return nullptr;
  }
  if (facts.format == "PNG") return png_surface(data, size, error);
  if (facts.format == "JPEG" || facts.format == "JFIF") return jpeg_surface(data, size, error);
  if (facts.format == "GIF") return gif_surface(data, size, pixel_limit, error);
  if (facts.format == "BMP") return bmp_surface(data, size, error);
  *error = "it is no raster image";
  return nullptr;
}

std::string raster_png_bytes(cairo_surface_t* surface) {
  std::string out;
  if (cairo_surface_write_to_png_stream(surface, &append_bytes, &out) != CAIRO_STATUS_SUCCESS) {
    out.clear();
  }
  return out;
}

std::string raster_svg(cairo_surface_t* surface) {
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  char head[400];
  std::snprintf(head, sizeof head,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "
                "xmlns=\"http://www.w3.org/2000/svg\" "
                "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"%d\" height=\"%d\" "
                "viewBox=\"0 0 %d %d\">\n<image x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" "
                "xlink:href=\"data:image/png;base64,",
                w, h, w, h, w, h);
  return head + base64_text(raster_png_bytes(surface)) + "\"/>\n</svg>\n";
}

bool raster_gif(cairo_surface_t* surface, const std::string& path, std::string* error) {
  cairo_surface_flush(surface);
  // A palette of 6 levels a channel (216 colours) and the nearest index.
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  // Entry r * 36 + g * 6 + b holds the levels r, g and b, 0 to 5, times 51: entry 215 is white (5
  // * 51 = 255). Entries 216 to 255 stay black and fill the map to 256, as giflib wants a power of
  // two.
  GifColorType colours[256] = {};
  for (int i = 0; i < 216; ++i) {
    colours[i].Red = static_cast<GifByteType>((i / 36) * 51);
    colours[i].Green = static_cast<GifByteType>(((i / 6) % 6) * 51);
    colours[i].Blue = static_cast<GifByteType>((i % 6) * 51);
  }
  int status = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &status);
  if (gif == nullptr) {
    *error = "the file " + path + " cannot be written";
    return false;
  }
  ColorMapObject* map = GifMakeMapObject(256, colours);
  bool ok = map != nullptr && EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(static_cast<size_t>(w));
  for (int y = 0; ok && y < h; ++y) {
    const uint32_t* line = surface_row(surface, y);
    for (int x = 0; x < w; ++x) {
      const uint32_t p = line[x];
      // Rounds a channel to the nearest of the six levels: 127 gives 762 / 255 = 2 and 128 gives
      // 767 / 255 = 3. 255 gives 5, so the index is at most 215.
      auto level = [](uint32_t c) { return static_cast<int>((c * 5 + 127) / 255); };
      row[static_cast<size_t>(x)] = static_cast<GifPixelType>(
          level((p >> 16) & 0xFF) * 36 + level((p >> 8) & 0xFF) * 6 + level(p & 0xFF));
    }
    ok = EGifPutLine(gif, row.data(), w) == GIF_OK;
  }
  if (map != nullptr) GifFreeMapObject(map);
  // Closing writes the end of the file, so it can fail too, and it must run even when a line
  // failed, to release gif.
  const bool closed = EGifCloseFile(gif, &status) == GIF_OK;
  if (!ok || !closed) {
    std::remove(path.c_str());
    *error = "the file " + path + " cannot be written";
    return false;
  }
  return true;
}

cairo_surface_t* raster_scaled(cairo_surface_t* surface, int32_t width, int32_t height) {
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(out);
    return nullptr;
  }
  cairo_t* cr = cairo_create(out);
  // The scale must be set before the source, since cairo fixes the source to the transformation in
  // force when it is set.
  cairo_scale(cr, static_cast<double>(width) / cairo_image_surface_get_width(surface),
              static_cast<double>(height) / cairo_image_surface_get_height(surface));
  cairo_set_source_surface(cr, surface, 0, 0);
  // Samples past the edge repeat the edge pixels; by default they would be transparent and darken
  // the border of the result.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(out);
  return out;
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool hex_decode_append(std::string_view hex, std::vector<uint8_t>* out) {
  if (hex.size() % 2 != 0) return false;
  // The length before the call is kept, so a bad digit found halfway can undo the bytes already
  // appended.
  const size_t start = out->size();
  out->reserve(start + hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = hex_digit_value(hex[i]);
    const int lo = hex_digit_value(hex[i + 1]);
    if (hi < 0 || lo < 0) {
      out->resize(start);
      return false;
    }
    out->push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

std::string base64_text(const std::string& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const auto b = [&](size_t k) {
      return k < bytes.size() ? static_cast<uint32_t>(static_cast<uint8_t>(bytes[k])) : 0u;
    };
    // Three bytes make 24 bits, read off as four 6-bit digits; bytes missing at the end count as
    // 0. A lone 0x4D gives the digits 19 and 16, then padding: TQ==.
    const uint32_t v = b(i) << 16 | b(i + 1) << 8 | b(i + 2);
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    out += i + 1 < bytes.size() ? kDigits[v >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

}  // namespace qor::host
