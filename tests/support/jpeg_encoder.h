// JPEG files for tests and benchmarks, encoded from memory with libjpeg.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace mirelight::testing {

// How EncodeJpeg codes a picture beyond its quality.
struct JpegCoding {
  bool progressive = false;       // libjpeg's standard script of 10 scans
  unsigned restart_interval = 0;  // MCUs between restart markers, 0 for none
  bool arithmetic = false;
};

// A width x height JPEG of 0x00RRGGBB words at `quality`, sequential, or
// progressive with libjpeg's standard script of 10 scans.
inline std::vector<std::uint8_t> EncodeJpeg(const std::vector<std::uint32_t>& pixels, int width,
                                            int height, int quality, JpegCoding coding) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (coding.progressive) jpeg_simple_progression(&cinfo);
  cinfo.restart_interval = coding.restart_interval;
  cinfo.arith_code = coding.arithmetic;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint32_t* in = pixels.data() + std::size_t{cinfo.next_scanline} * width;
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<JSAMPLE>(in[x] >> 16);
      row[3 * x + 1] = static_cast<JSAMPLE>(in[x] >> 8);
      row[3 * x + 2] = static_cast<JSAMPLE>(in[x]);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> file(out, out + size);
  std::free(out);
  return file;
}

inline std::vector<std::uint8_t> EncodeJpeg(const std::vector<std::uint32_t>& pixels, int width,
                                            int height, int quality, bool progressive) {
  return EncodeJpeg(pixels, width, height, quality, JpegCoding{.progressive = progressive});
}

}  // namespace mirelight::testing
