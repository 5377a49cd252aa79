#include "compose/jpeg_full_decode.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string_view>

#include "compose/board_memory.h"
#include "compose/jpeg_structure.h"

namespace morvi {
namespace {

// libjpeg reports through callbacks that must not return after an error: they jump back to
// the phase that started the work. Only plain data live between setjmp and longjmp.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool damaged;  // a warning that tells of lost picture data
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// The first warning that is not a formality stops the decode, as TJFLAG_STOPONWARNING does.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  if (JpegWarningIsFormality(text)) return;
  std::memcpy(err->message, text, sizeof text);
  err->damaged = true;
  std::longjmp(err->jump, 1);
}

struct Decompressor {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  Decompressor() {
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
    err.message[0] = '\0';
    err.damaged = false;
  }
  ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
};

// Header and output size. False with the message in `d.err` on failure.
bool ReadHeader(Decompressor& d, const unsigned char* data, std::size_t size, int denom) {
  if (setjmp(d.err.jump)) return false;
  jpeg_create_decompress(&d.cinfo);
  // Beyond the coefficients a multi-scan decode may hold, libjpeg takes little; its buffers
  // for a progressive file are refused past this instead of growing without bound.
  d.cinfo.mem->max_memory_to_use = static_cast<long>(kMaxJpegCoefficientBytes + (64 << 20));
  jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&d.cinfo, TRUE);
  const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
  d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  d.cinfo.scale_num = 1;
  d.cinfo.scale_denom = static_cast<unsigned int>(denom);
  jpeg_calc_output_dimensions(&d.cinfo);
  return true;
}

// Decodes every row into `bits` (`stride` bytes apart). False with the message on failure.
bool ReadRows(Decompressor& d, unsigned char* bits, std::size_t stride) {
  if (setjmp(d.err.jump)) return false;
  jpeg_start_decompress(&d.cinfo);
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    JSAMPROW row = bits + stride * d.cinfo.output_scanline;
    jpeg_read_scanlines(&d.cinfo, &row, 1);
  }
  jpeg_finish_decompress(&d.cinfo);
  return true;
}

}  // namespace

bool JpegWarningIsFormality(const char* message) {
  const std::string_view text = message;
  for (std::string_view formality :
       {"extraneous bytes before marker", "Warning: unknown JFIF revision",
        "Unknown Adobe color transform", "Invalid SOS parameters for sequential JPEG",
        "bad ICC marker"})
    if (text.find(formality) != std::string_view::npos) return true;
  return false;
}

JpegFullDecode DecodeJpegFull(const unsigned char* data, std::size_t size, int denom) {
  JpegFullDecode result;
  Decompressor d;
  if (!ReadHeader(d, data, size, denom)) {
    result.error = PictureError::Corrupt;
    result.reason = d.err.message;
    return result;
  }
  result.cmyk = d.cinfo.out_color_space == JCS_CMYK;
  if (d.cinfo.output_components != 4 || d.cinfo.output_width < 1 || d.cinfo.output_height < 1) {
    result.error = PictureError::Corrupt;
    result.reason = "JPEG without pixels";
    return result;
  }
  result.image = NewRgb32Image(static_cast<int>(d.cinfo.output_width),
                               static_cast<int>(d.cinfo.output_height));
  if (result.image.isNull()) {
    result.error = PictureError::OutOfMemory;
    result.reason = "JPEG pixels";
    return result;
  }
  if (!ReadRows(d, result.image.bits(), static_cast<std::size_t>(result.image.bytesPerLine()))) {
    const bool memory =
        d.err.base.msg_code == JERR_OUT_OF_MEMORY || d.err.base.msg_code == JERR_NO_BACKING_STORE;
    result.error = memory ? PictureError::OutOfMemory : PictureError::Corrupt;
    result.reason = d.err.message;
    result.image = QImage();
  }
  return result;
}

struct JpegRowReader::State {
  Decompressor d;
  bool opened = false;
  bool failed = false;
};

JpegRowReader::JpegRowReader() : state_(std::make_unique<State>()) {}
JpegRowReader::~JpegRowReader() = default;

bool JpegRowReader::Fail() {
  Decompressor& d = state_->d;
  const bool memory =
      d.err.base.msg_code == JERR_OUT_OF_MEMORY || d.err.base.msg_code == JERR_NO_BACKING_STORE;
  error = memory ? PictureError::OutOfMemory : PictureError::Corrupt;
  reason = d.err.message;
  state_->failed = true;
  return false;
}

bool JpegRowReader::Open(const unsigned char* data, std::size_t size, int denom) {
  if (!ReadHeader(state_->d, data, size, denom)) return Fail();
  state_->opened = true;
  const jpeg_decompress_struct& c = state_->d.cinfo;
  if (c.output_components != 4 || c.output_width < 1 || c.output_height < 1) {
    error = PictureError::Corrupt;
    reason = "JPEG without pixels";
    state_->failed = true;
    return false;
  }
  return true;
}

bool JpegRowReader::Cmyk() const { return state_->d.cinfo.out_color_space == JCS_CMYK; }
int JpegRowReader::Width() const { return static_cast<int>(state_->d.cinfo.output_width); }
int JpegRowReader::Height() const { return static_cast<int>(state_->d.cinfo.output_height); }

bool JpegRowReader::Start() {
  if (state_->failed || !state_->opened) return false;
  if (setjmp(state_->d.err.jump)) return Fail();
  jpeg_start_decompress(&state_->d.cinfo);
  return true;
}

bool JpegRowReader::Read(unsigned char* rows, std::size_t stride, int count) {
  if (state_->failed) return false;
  jpeg_decompress_struct& c = state_->d.cinfo;
  if (count < 0 || c.output_scanline + static_cast<unsigned>(count) > c.output_height) {
    error = PictureError::Corrupt;
    reason = "JPEG rows beyond the picture";
    state_->failed = true;
    return false;
  }
  JSAMPROW pointers[64];
  if (setjmp(state_->d.err.jump)) return Fail();
  for (int done = 0; done < count;) {
    const int ask = std::min(count - done, 64);
    for (int i = 0; i < ask; ++i) pointers[i] = rows + stride * static_cast<std::size_t>(done + i);
    const auto got =
        static_cast<int>(jpeg_read_scanlines(&c, pointers, static_cast<JDIMENSION>(ask)));
    if (got < 1) {
      error = PictureError::Corrupt;
      reason = "JPEG rows missing";
      state_->failed = true;
      return false;
    }
    done += got;
  }
  return true;
}

bool JpegRowReader::Finish() {
  if (state_->failed) return false;
  if (setjmp(state_->d.err.jump)) return Fail();
  jpeg_finish_decompress(&state_->d.cinfo);
  return true;
}

}  // namespace morvi
