// Cheap looks at a file's bytes before an expensive decode. A few bytes of
// some formats can demand work or memory out of all proportion to the file
// (thousands of progressive JPEG scans, a GIF of thousands of frames, a
// metafile of absurd record counts); these walks find that in time
// proportional to the file, so that the file loader and the picture reader
// refuse it for the same limits before any library decodes it.
//
// Threads: any; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelight::platform {

// Records a metafile may have, the end-of-file record included.
inline constexpr std::int64_t kMaxWmfRecords = 100000;

// The length of a GIF file's bytes up to the end of its first image's data:
// what a reader of the first frame needs, however many frames follow. The
// whole size when the file ends before that.
std::size_t GifFirstImageLength(const std::uint8_t* data, std::size_t size);

// The first frame of a GIF file: where its image lies on the logical screen,
// and the length of the file up to the end of its data.
struct GifFrame {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::size_t descriptor = 0;  // where its image descriptor starts, after the separator
  std::size_t length = 0;
};

// False when the GIF's blocks run past the end of the bytes before the first
// image's data end, or there is no image; else `frame` describes it.
bool FindGifFirstFrame(const std::uint8_t* data, std::size_t size, GifFrame* frame);

// The size of a GIF's logical screen (`data` holds at least its first 10
// bytes).
void GifScreenSize(const std::uint8_t* data, std::int32_t* width, std::int32_t* height);

// Bytes of the GIF holding the first frame alone (a reader composites every
// frame onto the whole logical screen, however little of it the frame
// covers): frame.length + 1 bytes.
std::size_t GifOfFirstFrameLength(const GifFrame& frame);

// Writes that GIF into `out`: the file up to the end of the first image's
// data, the logical screen set to the frame's size and the frame moved to its
// top-left corner, then the trailer.
void WriteGifOfFirstFrame(const std::uint8_t* data, const GifFrame& frame, std::uint8_t* out);

// False unless the records of a Windows metafile (`data` starts at its
// 18-byte header) are at least 3 words long, lie within the bytes and end
// with the end-of-file record after at most kMaxWmfRecords records, and the
// point counts of the polyline, polygon and polypolygon records fit within
// their records.
bool WmfRecordsWithinLimits(const std::uint8_t* data, std::size_t size);

// The largest canvas a metafile is drawn on, in pixels: every renderer
// clears and converts all of it, whatever the file holds.
inline constexpr std::int64_t kMaxMetafileCanvasPixels = std::int64_t{1} << 24;

// True when a metafile's canvas of width x height pixels (at least 1 each)
// may be drawn.
bool MetafileCanvasAllowed(std::int64_t width, std::int64_t height);

// The drawing a metafile may demand, in pixels touched: kMetafileCanvasesOfWork
// canvases, and kMetafileWorkPerByte for every byte of the file.
inline constexpr std::int64_t kMetafileCanvasesOfWork = 16;
inline constexpr std::int64_t kMetafileWorkPerByte = 8;

// The pixels a renderer touches to play a placeable metafile (`data` starts
// at its 22-byte placeable header, CheckPictureFile took it) on a canvas of
// width x height pixels: the areas that fills cover and blits write, clipped
// to the canvas (a flood fill or a region covers all of it); for a filled
// polygon every point on every row of its bounding box, as the scan looks at
// every edge on every row; a pixel for every step of a line; and
// for text the square of its font's height on the canvas for every letter.
// Positions follow the window's extent as the records set it, at the largest
// scale so far; once a record changes the viewport, every drawing counts as
// the whole canvas.
std::int64_t WmfDrawingWork(const std::uint8_t* data, std::size_t size, std::int64_t width,
                            std::int64_t height);

// Records an enhanced metafile may have, its header and end-of-file included.
inline constexpr std::int64_t kMaxEmfRecords = 100000;

// False unless the records of an enhanced metafile (`data` starts at its
// header record) are whole 4-byte units of at least 8 bytes, lie within the
// bytes and end with the end-of-file record after at most kMaxEmfRecords
// records, and the point counts of the poly-records fit within them.
bool EmfRecordsWithinLimits(const std::uint8_t* data, std::size_t size);

// The picture formats that the system picture readers hand to a decoder.
enum class PictureFormat { kNone, kGif, kBmp, kIco, kJpeg, kWmf, kEmf };

// The format of a whole picture file, once the checks of that format pass;
// kNone for any other file and for one the checks refuse. Refused are: a GIF
// screen or first frame, a BMP or JPEG frame, or any image of an icon file,
// of a size the image store cannot hold; a GIF whose blocks run past its end
// before its first image's data end (FindGifFirstFrame); an icon beyond
// IconEntriesWithinFile; a BMP whose info header, pixel offset, palette or
// uncompressed rows lie past the file's end, or whose run-length data are
// too short to reach its top row (a delta, 4 bytes, moves up 255 rows at
// most); a JPEG beyond JpegWithinLimits or JpegDataHoldsTheFrame;
// a placeable metafile (WMF) whose key or checksum is wrong, whose metafile
// header or largest record runs past the file, whose records fail
// WmfRecordsWithinLimits or whose bounding box is empty; an enhanced metafile
// (EMF) whose header is not one, whose frame is empty or whose records fail
// EmfRecordsWithinLimits. A GIF is checked for its first frame, the only one
// a reader may decode.
PictureFormat CheckPictureFile(const std::uint8_t* data, std::size_t size);

// The same for an enhanced metafile (`data` starts at its header record,
// CheckPictureFile took it): blits count their destination, and positions
// follow the frame, the mapping mode, the window and viewport extents and
// the world transform as the records set them, at the largest scale so far.
std::int64_t EmfDrawingWork(const std::uint8_t* data, std::size_t size, std::int64_t width,
                            std::int64_t height);

// True when a metafile that CheckPictureFile took as `format` may be drawn on
// a canvas of width x height pixels: the canvas is allowed and its drawing
// work (WmfDrawingWork, EmfDrawingWork) stays within kMetafileCanvasesOfWork
// canvases and kMetafileWorkPerByte for every byte of the file.
bool MetafileDrawingAllowed(const std::uint8_t* data, std::size_t size, PictureFormat format,
                            std::int64_t width, std::int64_t height);

// A GIF frame's place and size on a target of width x height pixels that the
// whole screen_width x screen_height logical screen is scaled to, each side
// at least 1 pixel.
GifFrame ScaleGifFrame(const GifFrame& frame, std::int32_t screen_width, std::int32_t screen_height,
                       std::int32_t width, std::int32_t height);

// The natural size of a placeable metafile that CheckPictureFile took: its
// bounding box at its units per inch, in HIMETRIC rounded to nearest.
void PlaceableWmfHimetricSize(const std::uint8_t* data, std::int32_t* width, std::int32_t* height);

}  // namespace mirelight::platform
