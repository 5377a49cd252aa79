#include "pictures/jpeg_row_reader.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
#include <jpegint.h>  // the coefficient arrays of a buffered decode, to fill a split decode's
// clang-format on

#include <algorithm>
#include <atomic>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "pictures/jpeg_structure.h"
#include "pixels/pixel_memory.h"
#include "threads/atomic_wait.h"
#include "threads/usable_cpus.h"

namespace morvi {
namespace {

// Scans a file may have for each to be read by a thread of its own (libjpeg's own progression
// has 10); a file with more is read in two halves.
constexpr int kMaxPipelinedScans = 16;
// Rows of blocks of a single-scan file held at once: enough for the rows' decoder to be a few
// behind the scan's (16 rows of a 4:2:0 photo 6000 wide are 4.6 MB).
constexpr int kRingRows = 16;
// CPUs the process may use before a one-scan file's scan gets a thread of its own: on two it
// takes a core from the resampler's workers and gained nothing measurable (a 24-megapixel
// photo placed at 1920 x 1080 or 3840 x 2160: -4 to +6 %, within the noise of 31 runs).
constexpr unsigned kRingCpus = 3;
static_assert(kRingRows >= 3, "a piece of rows must fit the ring past the rows of blocks held");

// libjpeg reports through callbacks that must not return after an error: they jump back to
// the phase that started the work. Only plain data live between setjmp and longjmp.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool damaged;  // a warning that tells of lost picture data
  bool acWithoutDc;
  bool scanAlone;  // a decoder of one scan, which cannot judge the order of the scans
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
  // The half of a split file with a component's AC scans lacks that component's DC scans,
  // which libjpeg warns of; the other half has them.
  if (cinfo->err->msg_code == JWRN_BOGUS_PROGRESSION &&
      (err->scanAlone || (err->acWithoutDc && cinfo->err->msg_parm.i[1] == 0)))
    return;
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  // Bytes skipped before a marker are harmless between segments; within a scan (at a restart
  // marker) they are data the decoder lost its place in, however whole the picture looks: a
  // restart interval the scan does not keep leaves it grey.
  if (cinfo->err->msg_code == JWRN_EXTRANEOUS_DATA) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (cinfo->global_state == DSTATE_INHEADER || d->input_iMCU_row >= d->total_iMCU_rows) return;
  } else if (JpegWarningIsFormality(text)) {
    return;
  }
  std::memcpy(err->message, text, sizeof text);
  err->damaged = true;
  std::longjmp(err->jump, 1);
}

// Work done by a reader's decoders, counted so that a stalled decode can be told from a slow
// one: libjpeg's progress callback, and every row of blocks our own loops read.
struct ProgressCount {
  jpeg_progress_mgr base{};
  std::atomic<std::uint64_t>* ticks = nullptr;
  static void Monitor(j_common_ptr cinfo) {
    reinterpret_cast<ProgressCount*>(cinfo->progress)->Tick();
  }
  void Tick() {
    if (ticks) ticks->fetch_add(1, std::memory_order_relaxed);
  }
};

// Raises `value` to `to` (never lowers it) and wakes its waiters.
void Raise(std::atomic<int>& value, int to) {
  for (int seen = value.load(); seen < to && !value.compare_exchange_weak(seen, to);) {
  }
  AtomicNotifyAll(value);
}

struct Decompressor {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  ProgressCount progress;  // counted into `progress.ticks` when set before the header
  void CountInto(std::atomic<std::uint64_t>& ticks) {
    progress.ticks = &ticks;
    progress.base.progress_monitor = ProgressCount::Monitor;
  }
  Decompressor() {
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
    err.message[0] = '\0';
    err.damaged = false;
    err.acWithoutDc = false;
    err.scanAlone = false;
  }
  ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
};

// A source of bytes lying in pieces of one buffer: half of a split file, without a copy.
struct RangeSource {
  jpeg_source_mgr pub{};
  const unsigned char* data = nullptr;
  std::vector<JpegByteRange> ranges;
  std::size_t next = 0;    // the range being read
  std::size_t offset = 0;  // how far into it
  // Set from another thread to end the reading: the decoder then finds the file cut short.
  // It is looked at every kPiece bytes.
  std::atomic<bool> cancelled = false;
  static constexpr std::size_t kPiece = 64 << 10;
  bool atEnd = false;  // past the last range

  // How far into the file the decoder has read, give or take what it holds.
  std::size_t Position() const {
    if (atEnd) return SIZE_MAX;
    return pub.next_input_byte ? static_cast<std::size_t>(pub.next_input_byte - data) : 0;
  }

  static void Init(j_decompress_ptr) {}
  static void Term(j_decompress_ptr) {}
  static boolean Fill(j_decompress_ptr cinfo) {
    auto* self = reinterpret_cast<RangeSource*>(cinfo->src);
    while (self->next < self->ranges.size() && !self->cancelled.load(std::memory_order_relaxed)) {
      const JpegByteRange& range = self->ranges[self->next];
      const std::size_t left = range.end - range.begin - self->offset;
      if (left == 0) {
        ++self->next;
        self->offset = 0;
        continue;
      }
      const std::size_t piece = std::min(left, kPiece);
      self->pub.next_input_byte = self->data + range.begin + self->offset;
      self->pub.bytes_in_buffer = piece;
      self->offset += piece;
      return TRUE;
    }
    static const JOCTET kEoi[2] = {0xFF, JPEG_EOI};  // as libjpeg's memory source ends
    self->atEnd = true;
    WARNMS(cinfo, JWRN_JPEG_EOF);
    self->pub.next_input_byte = kEoi;
    self->pub.bytes_in_buffer = 2;
    return TRUE;
  }
  static void Skip(j_decompress_ptr cinfo, long count) {
    auto* self = reinterpret_cast<RangeSource*>(cinfo->src);
    while (count > 0) {
      if (self->pub.bytes_in_buffer == 0) Fill(cinfo);
      const auto step = std::min(static_cast<std::size_t>(count), self->pub.bytes_in_buffer);
      self->pub.next_input_byte += step;
      self->pub.bytes_in_buffer -= step;
      count -= static_cast<long>(step);
    }
  }
  RangeSource(const unsigned char* bytes, std::vector<JpegByteRange> pieces)
      : data(bytes), ranges(std::move(pieces)) {
    SetUp();
  }
  RangeSource(const RangeSource&) = delete;
  RangeSource& operator=(const RangeSource&) = delete;

 private:
  void SetUp() {
    pub.init_source = Init;
    pub.fill_input_buffer = Fill;
    pub.skip_input_data = Skip;
    pub.resync_to_restart = jpeg_resync_to_restart;
    pub.term_source = Term;
  }
};

// Header and output size, from `data` or, when given, from `pieces` of it. False with the
// message in `d.err` on failure.
bool ReadHeader(Decompressor& d, const unsigned char* data, std::size_t size, int denom,
                RangeSource* pieces = nullptr) {
  if (setjmp(d.err.jump)) return false;
  jpeg_create_decompress(&d.cinfo);
  if (d.progress.ticks) d.cinfo.progress = &d.progress.base;
  // Beyond the coefficients a multi-scan decode may hold, libjpeg takes little; its buffers
  // for a progressive file are refused past this instead of growing without bound.
  d.cinfo.mem->max_memory_to_use = static_cast<long>(kMaxJpegCoefficientBytes + (64 << 20));
  if (pieces) {
    d.cinfo.src = &pieces->pub;
  } else {
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
  }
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
  result.image = Rgb32Image::New(static_cast<std::int32_t>(d.cinfo.output_width),
                                 static_cast<std::int32_t>(d.cinfo.output_height));
  if (result.image.IsNull()) {
    result.error = PictureError::OutOfMemory;
    result.reason = "JPEG pixels";
    return result;
  }
  if (!ReadRows(d, result.image.Bits(), static_cast<std::size_t>(result.image.Stride()))) {
    const bool memory =
        d.err.base.msg_code == JERR_OUT_OF_MEMORY || d.err.base.msg_code == JERR_NO_BACKING_STORE;
    result.error = memory ? PictureError::OutOfMemory : PictureError::Corrupt;
    result.reason = d.err.message;
    result.image = Rgb32Image();
  }
  return result;
}

namespace {

// The first component's AC scans of a progressive file, decoded into coefficients on a
// thread of their own while the main decoder reads the other scans.
struct SideDecode {
  SideDecode(const unsigned char* data, std::vector<JpegByteRange> pieces)
      : source(data, std::move(pieces)) {}
  RangeSource source;
  Decompressor d;
  jvirt_barray_ptr* coefficients = nullptr;
  bool ok = false;
  bool ran = false;
  std::thread thread;

  void Run() {
    ran = true;
    d.err.acWithoutDc = true;
    if (!ReadHeader(d, nullptr, 0, 1, &source)) return;
    if (setjmp(d.err.jump)) return;
    coefficients = jpeg_read_coefficients(&d.cinfo);
    ok = coefficients != nullptr;
  }
  // Begun as soon as the file is opened; run here instead when no thread can be had.
  void Begin() {
    try {
      thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
    }
  }
  void Join() {
    if (thread.joinable()) {
      thread.join();
    } else if (!ran) {
      Run();
    }
  }
  // A reader let go before its rows (the placement went another way) stops the side's work.
  ~SideDecode() {
    source.cancelled = true;
    if (thread.joinable()) thread.join();
  }
};

// Puts the first component's AC coefficients of `side` into `main`'s, whose DC coefficients
// came from the main file's DC scans. Both hold the whole picture's coefficients.
void MergeFirstComponentAc(jpeg_decompress_struct& main, SideDecode& side) {
  jpeg_component_info& component = main.comp_info[0];
  jvirt_barray_ptr into = main.coef->coef_arrays[0];
  jvirt_barray_ptr from = side.coefficients[0];
  const JDIMENSION rows = component.height_in_blocks;
  const JDIMENSION width = component.width_in_blocks;
  const auto step = static_cast<JDIMENSION>(component.v_samp_factor);
  for (JDIMENSION row = 0; row < rows; row += step) {
    const JDIMENSION count = std::min(step, rows - row);
    JBLOCKARRAY out = (*main.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&main), into,
                                                      row, count, TRUE);
    JBLOCKARRAY in = (*side.d.cinfo.mem->access_virt_barray)(
        reinterpret_cast<j_common_ptr>(&side.d.cinfo), from, row, count, FALSE);
    for (JDIMENSION r = 0; r < count; ++r)
      for (JDIMENSION b = 0; b < width; ++b)
        std::memcpy(out[r][b] + 1, in[r][b] + 1, sizeof(JCOEF) * (DCTSIZE2 - 1));
  }
}

// jpeg_start_decompress; a buffered decode then reads every scan.
bool StartDecompress(Decompressor& d, bool buffered) {
  if (setjmp(d.err.jump)) return false;
  jpeg_start_decompress(&d.cinfo);
  while (buffered && jpeg_consume_input(&d.cinfo) != JPEG_REACHED_EOI) d.progress.Tick();
  return true;
}

// The side's failure as the main decoder's, for JpegRowReader::Fail.
void TakeFailure(Decompressor& d, const SideDecode& side) {
  d.err.base.msg_code = side.d.err.base.msg_code;
  std::memcpy(d.err.message, side.d.err.message, sizeof d.err.message);
}

// A split decode once both halves are read: the coefficients together, and the rows begun.
bool StartSplitOutput(Decompressor& d, SideDecode& side) {
  if (setjmp(d.err.jump)) return false;
  if (setjmp(side.d.err.jump)) {
    TakeFailure(d, side);
    return false;
  }
  MergeFirstComponentAc(d.cinfo, side);
  jpeg_start_output(&d.cinfo, d.cinfo.input_scan_number);
  return true;
}

// The coefficients that the decoders of a file's scans fill at once, and its rows are made of:
// rows of blocks for each component, as libjpeg lays out its own.
struct SharedCoefficients {
  ZeroedMemory memory;
  std::vector<JBLOCKROW> rows[MAX_COMPONENTS];
  std::size_t widths[MAX_COMPONENTS] = {};  // blocks of a row
  int components = 0;
  // A file of one scan, whose rows are made as it is read, needs only a few rows of blocks
  // at a time: `ring` rows of blocks (of the frame) then take turns; 0 holds them all.
  int ring = 0;

  bool Make(const jpeg_decompress_struct& c, int ringRows) {
    std::size_t heights[MAX_COMPONENTS] = {}, held[MAX_COMPONENTS] = {}, blocks = 0;
    for (int ci = 0; ci < c.num_components; ++ci) {
      const jpeg_component_info& comp = c.comp_info[ci];
      const auto h = static_cast<std::size_t>(comp.h_samp_factor);
      const auto v = static_cast<std::size_t>(comp.v_samp_factor);
      widths[ci] = (comp.width_in_blocks + h - 1) / h * h;
      heights[ci] = (comp.height_in_blocks + v - 1) / v * v;
      held[ci] = ringRows > 0 ? std::min(heights[ci], static_cast<std::size_t>(ringRows) * v)
                              : heights[ci];
      blocks += widths[ci] * held[ci];
    }
    memory = ZeroedMemory(blocks * sizeof(JBLOCK));
    if (!memory.Data()) return false;
    auto* block = static_cast<JBLOCK*>(memory.Data());
    for (int ci = 0; ci < c.num_components; ++ci) {
      rows[ci].resize(heights[ci]);
      for (std::size_t r = 0; r < heights[ci]; ++r)
        rows[ci][r] = block + (r % held[ci]) * widths[ci];
      block += held[ci] * widths[ci];
    }
    components = c.num_components;
    ring = ringRows;
    return true;
  }
  // Clears a row of blocks of the frame before its turn in the ring: a scan writes only the
  // coefficients it codes.
  void Clear(const jpeg_decompress_struct& c, int row) {
    for (int ci = 0; ci < components; ++ci) {
      const auto v = static_cast<std::size_t>(c.comp_info[ci].v_samp_factor);
      for (std::size_t r = static_cast<std::size_t>(row) * v;
           r < std::min(rows[ci].size(), (static_cast<std::size_t>(row) + 1) * v); ++r)
        std::memset(rows[ci][r], 0, widths[ci] * sizeof(JBLOCK));
    }
  }
};

// For a decoder whose coefficient arrays stand for others: they are never given memory (for
// a 24-megapixel photo 72 MB each, which a system that counts what it promises may refuse).
void RealizeNothing(j_common_ptr) {}

// A decoder's coefficient arrays, which libjpeg makes but which are never touched, stand for
// the shared ones: its memory manager's access to them is turned there.
struct SharedView {
  SharedCoefficients* shared = nullptr;
  jvirt_barray_ptr own[MAX_COMPONENTS] = {};
  JBLOCKARRAY (*access)(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean) = nullptr;

  static JBLOCKARRAY Access(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION first,
                            JDIMENSION count, boolean writable) {
    auto* view = static_cast<SharedView*>(cinfo->client_data);
    for (int ci = 0; ci < view->shared->components; ++ci) {
      if (view->own[ci] != array) continue;
      std::vector<JBLOCKROW>& rows = view->shared->rows[ci];
      if (std::size_t{first} + count > rows.size()) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
      return rows.data() + first;
    }
    return view->access(cinfo, array, first, count, writable);
  }
  // Once jpeg_start_decompress has made the arrays.
  void Attach(jpeg_decompress_struct& c, SharedCoefficients& coefficients) {
    shared = &coefficients;
    for (int ci = 0; ci < c.num_components; ++ci) own[ci] = c.coef->coef_arrays[ci];
    access = c.mem->access_virt_barray;
    c.client_data = this;
    c.mem->access_virt_barray = Access;
  }
};

// Every scan of a progressive file decoded at once, each by a decoder of its own on a thread
// of its own, a row of blocks at a time once the scans before it that work on the same
// coefficients are done with that row. Entropy decoding cannot be cut into pieces within a
// scan, but this way the whole takes about as long as the slowest scan (about a third of a
// photo's) instead of all of them one after another.
struct ScanPipeline {
  struct Scan {
    Scan(const unsigned char* data, const JpegScanPart& part)
        : source(data, part.bytes), after(part.after) {}
    RangeSource source;
    Decompressor d;
    SharedView view;
    std::vector<int> after;
    std::atomic<int> rows = 0;   // rows of blocks done; kStopped once it will do no more
    std::atomic<int> ready = 0;  // 1 once its tables are read (or it stopped before)
    bool failed = false;
    bool ran = false;
    std::thread thread;
  };
  static constexpr int kStopped = INT_MAX;
  SharedCoefficients coefficients;
  std::vector<std::unique_ptr<Scan>> scans;
  // Scans after this one in the file stop: the earliest that failed, -1 when all stop. The
  // scans before a failed one run on, so that the failure is the one a decoder reading the
  // scans in turn meets first, however the threads ran.
  std::atomic<int> stopAfter = INT_MAX;
  bool threaded = false;  // every scan on a thread of its own
  // In a ring: rows of blocks the rows' decoder is done with (it never waits for them).
  std::atomic<int> consumed = 0;
  std::mutex joining;
  bool joined = false;
  const Scan* failure = nullptr;

  // Starts each scan's decoder, its work counted into `ticks`; false when memory is short.
  bool Begin(const unsigned char* data, const std::vector<JpegScanPart>& parts,
             const jpeg_decompress_struct& frame, int ring, std::atomic<std::uint64_t>& ticks) {
    if (!coefficients.Make(frame, ring)) return false;
    try {
      for (const JpegScanPart& part : parts) {
        scans.push_back(std::make_unique<Scan>(data, part));
        scans.back()->d.CountInto(ticks);
      }
    } catch (const std::bad_alloc&) {
      return false;
    }
    threaded = true;
    for (std::size_t j = 0; j < scans.size(); ++j) {
      try {
        scans[j]->thread = std::thread([this, j] { Run(j); });
      } catch (const std::system_error&) {
        threaded = false;  // the rest run in Join, in order, after the scans they need
        break;
      }
    }
    return true;
  }

  void Stop(Scan& scan) {
    Raise(scan.rows, kStopped);
    Ready(scan);
  }
  static void Ready(Scan& scan) {
    scan.ready = 1;
    AtomicNotifyAll(scan.ready);
  }

  bool Stopping(std::size_t j) const { return static_cast<int>(j) > stopAfter.load(); }

  // Until every scan has read its tables; false when one stopped. Each scan's thread reads
  // its header from memory without waiting for anything, then is ready, or stops.
  bool AwaitTables() {
    for (const std::unique_ptr<Scan>& scan : scans) AtomicWait(scan->ready, 0);
    return stopAfter.load() == INT_MAX;
  }
  // Until every scan is done with `rows` rows of blocks; false when one stopped first. A scan
  // waits only for scans before it in the file (the first for none) and, in a ring, for rows
  // the caller has handed back, and never for more than the ring holds past them (see
  // RingPiece), so each row of blocks asked for comes or the scan stops. Cancel ends it too.
  bool AwaitRows(int rows) {
    for (const std::unique_ptr<Scan>& scan : scans) {
      for (int seen; (seen = scan->rows.load()) < rows;) AtomicWait(scan->rows, seen);
      if (scan->rows.load() == kStopped) return false;
    }
    return true;
  }
  // From any thread: every scan stops within a row of blocks or a piece of its input, and
  // every wait on them ends.
  void Cancel() {
    stopAfter = -1;
    Raise(consumed, INT_MAX);
    for (const std::unique_ptr<Scan>& scan : scans) {
      scan->source.cancelled = true;
      Stop(*scan);
    }
  }

  void Run(std::size_t j) {
    Scan& scan = *scans[j];
    scan.ran = true;
    Decompressor& d = scan.d;
    d.err.scanAlone = true;
    if (!ReadHeader(d, nullptr, 0, 1, &scan.source)) return Fail(j);
    if (setjmp(d.err.jump)) return Fail(j);
    d.cinfo.buffered_image = TRUE;  // its one scan is read a row of blocks at a time
    d.cinfo.do_block_smoothing = FALSE;
    d.cinfo.mem->realize_virt_arrays = RealizeNothing;
    jpeg_start_decompress(&d.cinfo);
    scan.view.Attach(d.cinfo, coefficients);
    Ready(scan);
    const auto total = static_cast<int>(d.cinfo.total_iMCU_rows);
    for (int row = 0; row < total; ++row) {
      // An earlier scan makes its row or stops (raising its count past every row).
      for (const int k : scan.after) {
        std::atomic<int>& done = scans[static_cast<std::size_t>(k)]->rows;
        for (int seen; !Stopping(j) && (seen = done.load()) <= row;) AtomicWait(done, seen);
      }
      if (coefficients.ring > 0) {
        // The row whose turn in the ring this was must be done with. The rows' decoder hands
        // it back before it asks for this one (RingPiece); a reader let go or cancelled
        // hands back every row.
        for (int seen; !Stopping(j) && (seen = consumed.load()) <= row - coefficients.ring;)
          AtomicWait(consumed, seen);
        if (!Stopping(j)) coefficients.Clear(d.cinfo, row);
      }
      if (Stopping(j)) return Stop(scan);
      const int status = jpeg_consume_input(&d.cinfo);
      if (status != JPEG_ROW_COMPLETED && status != JPEG_SCAN_COMPLETED) {
        std::snprintf(d.err.message, sizeof d.err.message, "JPEG scan cut short");
        d.err.base.msg_code = 0;
        return Fail(j);
      }
      d.progress.Tick();
      Raise(scan.rows, row + 1);
    }
    // Past its scan the source gives the rest of the file and then EOI for ever.
    while (jpeg_consume_input(&d.cinfo) != JPEG_REACHED_EOI) d.progress.Tick();
  }

  void Fail(std::size_t j) {
    scans[j]->failed = true;
    for (int after = stopAfter.load(); static_cast<int>(j) < after;)
      if (stopAfter.compare_exchange_weak(after, static_cast<int>(j))) break;
    Stop(*scans[j]);
  }
  // The rows' decoder has made every row of rows of blocks before `rows`.
  void Consumed(int rows) {
    if (rows > consumed.load()) Raise(consumed, rows);
  }

  // Waits for every scan; the first in the file's order that failed, if any. Any thread. Called
  // once every row is made (or with every row handed back), when each scan has only the end
  // of its input left, or to run the scans in turn when they have no threads (never a ring's).
  const Scan* Join() {
    const std::lock_guard lock(joining);
    if (joined) return failure;
    for (const std::unique_ptr<Scan>& scan : scans) {
      if (scan->thread.joinable()) {
        scan->thread.join();
      } else if (!scan->ran) {
        Run(static_cast<std::size_t>(&scan - scans.data()));
      }
    }
    joined = true;
    for (const std::unique_ptr<Scan>& scan : scans)
      if (scan->failed) return failure = scan.get();
    return nullptr;
  }

  // A reader let go before its rows stops every scan within a piece of its input.
  ~ScanPipeline() {
    Cancel();
    for (const std::unique_ptr<Scan>& scan : scans)
      if (scan->thread.joinable()) scan->thread.join();
  }
};

// The rows of a pipelined file, once every scan has read its tables: `main`, which read the
// header alone, makes them from the shared coefficients with each component's quantization
// table as the first scan of it found it, each row once every scan is done with it.
bool StartPipelinedOutput(Decompressor& main, ScanPipeline& pipeline, SharedView& view) {
  if (setjmp(main.err.jump)) return false;
  jpeg_decompress_struct& c = main.cinfo;
  c.mem->realize_virt_arrays = RealizeNothing;
  jpeg_start_decompress(&c);  // buffered: reads no scan
  view.Attach(c, pipeline.coefficients);
  for (int ci = 0; ci < c.num_components; ++ci) {
    for (const std::unique_ptr<ScanPipeline::Scan>& scan : pipeline.scans) {
      const JQUANT_TBL* table = scan->d.cinfo.comp_info[ci].quant_table;
      if (!table) continue;
      auto* own = static_cast<JQUANT_TBL*>(
          (*c.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, sizeof *table));
      std::memcpy(own, table, sizeof *table);
      c.comp_info[ci].quant_table = own;
      break;
    }
  }
  c.inputctl->eoi_reached = TRUE;
  c.input_scan_number = 1;
  c.input_iMCU_row = c.total_iMCU_rows;  // all in: the output never waits for input
  jpeg_start_output(&c, 1);
  return true;
}

// Rows first .. first + count - 1 of a started decode, whose next row is at most `first`.
// False with the message in `d.err` on failure.
bool ReadRowsAt(Decompressor& d, unsigned char* rows, std::size_t stride, int first, int count) {
  jpeg_decompress_struct& c = d.cinfo;
  auto refuse = [&d](const char* why) {
    d.err.base.msg_code = 0;
    std::snprintf(d.err.message, sizeof d.err.message, "%s", why);
    return false;
  };
  if (count < 0 || first < 0 ||
      static_cast<JDIMENSION>(first) + static_cast<unsigned>(count) > c.output_height)
    return refuse("JPEG rows beyond the picture");
  if (static_cast<JDIMENSION>(first) < c.output_scanline) return refuse("JPEG rows read twice");
  JSAMPROW pointers[64];
  if (setjmp(d.err.jump)) return false;
  // Every coefficient is held: skipping whole rows of blocks costs nothing.
  if (static_cast<JDIMENSION>(first) > c.output_scanline)
    jpeg_skip_scanlines(&c, static_cast<JDIMENSION>(first) - c.output_scanline);
  for (int done = 0; done < count;) {
    const int ask = std::min(count - done, 64);
    for (int i = 0; i < ask; ++i) pointers[i] = rows + stride * static_cast<std::size_t>(done + i);
    const auto got =
        static_cast<int>(jpeg_read_scanlines(&c, pointers, static_cast<JDIMENSION>(ask)));
    if (got < 1) return refuse("JPEG rows missing");
    done += got;
  }
  return true;
}

// A second decoder of the same file that reads no scan: it turns the first decoder's
// coefficients into rows of its own. Set up (header, buffers) before those are ready.
bool SetUpRowMaker(Decompressor& h, const unsigned char* data, std::size_t size, int denom) {
  if (!ReadHeader(h, data, size, denom)) return false;
  if (setjmp(h.err.jump)) return false;
  h.cinfo.buffered_image = TRUE;  // started without reading the scans
  h.cinfo.do_block_smoothing = FALSE;
  h.cinfo.mem->realize_virt_arrays = RealizeNothing;  // it reads the first decoder's
  jpeg_start_decompress(&h.cinfo);
  return true;
}

// Once `main` holds every coefficient: `h` reads them in place of its own (never touched, so
// never in memory) with main's quantization tables, as if it had read every scan itself.
bool LinkRowMaker(Decompressor& h, jpeg_decompress_struct& main) {
  if (setjmp(h.err.jump)) return false;
  jpeg_decompress_struct& c = h.cinfo;
  for (int ci = 0; ci < c.num_components; ++ci) {
    c.coef->coef_arrays[ci] = main.coef->coef_arrays[ci];
    c.comp_info[ci].quant_table = main.comp_info[ci].quant_table;
  }
  // Main's arrays may stand for shared ones: then so do they here.
  c.mem->access_virt_barray = main.mem->access_virt_barray;
  c.client_data = main.client_data;
  c.inputctl->eoi_reached = TRUE;
  c.input_scan_number = 1;
  c.input_iMCU_row = c.total_iMCU_rows;  // all in: the output never waits for input
  jpeg_start_output(&c, 1);
  return true;
}

}  // namespace

struct JpegRowReader::Helper {
  Decompressor d;
  bool set = false;  // header read and buffers made
  bool linked = false;
};

struct JpegRowReader::State {
  std::optional<RangeSource> mainSource;  // a split file's other scans, read by `d`
  Decompressor d;
  std::unique_ptr<SideDecode> side;  // until its coefficients are merged
  bool Split() const { return mainSource.has_value(); }
  std::unique_ptr<ScanPipeline> pipeline;  // every scan at once, when the file allows
  SharedView view;                         // main's view of the pipeline's coefficients
  bool opened = false;
  std::atomic<bool> failed = false;
  std::atomic<bool> cancelled = false;
  std::atomic<std::uint64_t> ticks = 0;  // the work of every decoder
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  int denom = 1;
  bool scansComplete = false;
  // Readers beyond the first: reader r's decoder is helpers[r - 1], made by reader r.
  std::vector<std::unique_ptr<Helper>> helpers;
  std::mutex starting;
  std::atomic<int> started = 0;  // 1 once started, -1 when that failed
  std::mutex failing;

  // Rows of a pipelined file are made as the scans finish them: until they have, and all of
  // them before. False once a scan failed, which is then the reader's failure.
  static bool AwaitRows(JpegRowReader& reader, int first, int count) {
    State& s = *reader.state_;
    if (!s.pipeline || count < 1) return true;
    const jpeg_decompress_struct& c = s.d.cinfo;
    // Up to the row of blocks after the last: chroma is upsampled with the rows next to it.
    const int perRow = c.max_v_samp_factor * c.min_DCT_scaled_size;
    const int rows =
        std::min(static_cast<int>(c.total_iMCU_rows), (first + count - 1) / perRow + 2);
    return s.pipeline->AwaitRows(rows) || PipelineFailed(reader);
  }
  static bool PipelineFailed(JpegRowReader& reader) {
    if (reader.state_->cancelled)
      return Fail(reader, PictureError::Corrupt, "JPEG decode cancelled");
    if (const ScanPipeline::Scan* failed = reader.state_->pipeline->Join())
      return Fail(reader, failed->d);
    return Fail(reader, PictureError::Corrupt, "JPEG scans stopped");
  }

  // The first failure of any decoder is the reader's.
  static bool Fail(JpegRowReader& reader, const Decompressor& d) {
    const bool memory =
        d.err.base.msg_code == JERR_OUT_OF_MEMORY || d.err.base.msg_code == JERR_NO_BACKING_STORE;
    return Fail(reader, memory ? PictureError::OutOfMemory : PictureError::Corrupt, d.err.message);
  }
  static bool Fail(JpegRowReader& reader, PictureError error, const char* reason) {
    const std::lock_guard lock(reader.state_->failing);
    if (!reader.state_->failed) {
      reader.error = error;
      reader.reason = reason;
      reader.state_->failed = true;
    }
    return false;
  }

  // Rows of the first decoder, once the scans are done with them; a ring's rows it is done
  // with are handed back to the scan.
  static bool ReadMain(JpegRowReader& reader, unsigned char* rows, std::size_t stride, int first,
                       int count) {
    State& s = *reader.state_;
    const int piece = RingPiece(s);
    for (int done = 0; done < count;) {
      const int n = std::min(count - done, piece);
      if (!AwaitRows(reader, first + done, n)) return false;
      if (s.cancelled) return Fail(reader, PictureError::Corrupt, "JPEG decode cancelled");
      if (!ReadRowsAt(s.d, rows + stride * static_cast<std::size_t>(done), stride, first + done, n))
        return Fail(reader, s.d);
      if (s.pipeline) s.pipeline->Consumed(static_cast<int>(s.d.cinfo.output_iMCU_row));
      done += n;
    }
    return true;
  }
  // Rows made at a time from a ring of `ring` rows of blocks, p rows each: the scan may run
  // up to `ring` rows of blocks past the `consumed` ones, so a piece must need no more. Once
  // rows 0 .. f - 1 are made, consumed >= ceil(f / p); a piece f .. f + n - 1 needs the rows
  // of blocks up to (f + n - 1) / p + 1, for n = p (ring - 2) at most ceil(f / p) + ring - 1.
  // So every piece's rows of blocks come, whatever the caller's band (32 rows of a 1/8 decode
  // reach 33 rows of blocks).
  static int RingPiece(const State& s) {
    const int ring = s.pipeline ? s.pipeline->coefficients.ring : 0;
    if (ring == 0) return INT_MAX;
    const jpeg_decompress_struct& c = s.d.cinfo;
    return c.max_v_samp_factor * c.min_DCT_scaled_size * (ring - 2);
  }
};

JpegRowReader::JpegRowReader() : state_(std::make_unique<State>()) {}
JpegRowReader::~JpegRowReader() = default;

bool JpegRowReader::Fail() { return State::Fail(*this, state_->d); }

bool JpegRowReader::Open(const unsigned char* data, std::size_t size, int denom,
                         const JpegStructure& structure, unsigned threads) {
  // A progressive file's entropy decoding is the slow part of it and cannot be cut into
  // bands within a scan: its scans are decoded side by side, each by a decoder of its own, or
  // (a file of more scans than that takes) in two halves, the first component's AC scans on
  // a second decoder. Every coefficient is there before its row is made, so block smoothing,
  // which a whole decode would not use either, stays off.
  // On one CPU the decoders could only take turns: one decoder reads the file.
  const unsigned cpus = threads > 0 ? threads + 1 : UsableCpus();
  std::optional<std::vector<JpegScanPart>> parts;
  if (cpus > 1) parts = ScanParts(size, structure, kMaxPipelinedScans);
  // A file of one scan is read on a thread of its own too, into a ring of coefficients, while
  // its rows are made from them here: entropy decoding and the rest, half each, side by side.
  int ring = 0;
  if (!parts && cpus >= kRingCpus && !structure.progressive && !structure.arithmetic &&
      structure.scansComplete && structure.scanList.size() == 1 &&
      structure.scanList[0].components == structure.components &&
      structure.scanList[0].end <= size) {
    parts.emplace(1);
    parts->front().bytes.push_back({0, size});
    ring = kRingRows;
  }
  std::optional<JpegScanSplit> split;
  if (!parts && cpus > 1) split = SplitFirstComponentAc(size, structure);
  if (split) state_->mainSource.emplace(data, std::move(split->main));
  state_->data = data;
  state_->size = size;
  state_->denom = denom;
  state_->scansComplete = structure.scansComplete;
  state_->d.CountInto(state_->ticks);
  if (!ReadHeader(state_->d, data, size, denom, state_->Split() ? &*state_->mainSource : nullptr))
    return Fail();
  state_->opened = true;
  jpeg_decompress_struct& c = state_->d.cinfo;
  if (c.output_components != 4 || c.output_width < 1 || c.output_height < 1) {
    error = PictureError::Corrupt;
    reason = "JPEG without pixels";
    state_->failed = true;
    return false;
  }
  if (parts || split) {
    c.buffered_image = TRUE;
    c.do_block_smoothing = FALSE;
  }
  if (parts) {
    try {
      state_->pipeline = std::make_unique<ScanPipeline>();
    } catch (const std::bad_alloc&) {
    }
    const bool begun =
        state_->pipeline && state_->pipeline->Begin(data, *parts, c, ring, state_->ticks);
    // A ring's scan waits for its rows to be made, so it cannot run in turn on the thread that
    // makes them: without a thread of its own (or memory for the ring) the file is decoded
    // plainly, by one decoder.
    if (ring > 0 && !(begun && state_->pipeline->threaded)) {
      state_->pipeline.reset();
      c.buffered_image = FALSE;
    } else if (!begun) {
      state_->pipeline.reset();
      return State::Fail(*this, PictureError::OutOfMemory, "JPEG coefficients");
    }
  }
  if (split) {
    state_->side = std::make_unique<SideDecode>(data, std::move(split->side));
    state_->side->d.CountInto(state_->ticks);
    state_->side->Begin();
  }
  return true;
}

std::uint64_t JpegRowReader::Progress() const { return state_->ticks.load(); }

void JpegRowReader::Cancel() {
  state_->cancelled = true;
  // Set in Open and kept until the reader goes.
  if (state_->pipeline) state_->pipeline->Cancel();
}

bool JpegRowReader::Cmyk() const { return state_->d.cinfo.out_color_space == JCS_CMYK; }
int JpegRowReader::Width() const { return static_cast<int>(state_->d.cinfo.output_width); }
int JpegRowReader::Height() const { return static_cast<int>(state_->d.cinfo.output_height); }

bool JpegRowReader::Start() {
  if (state_->failed || !state_->opened) return false;
  if (ScanPipeline* pipeline = state_->pipeline.get()) {
    // Scans left to run in turn, without threads of their own, are all run first.
    if (!pipeline->threaded || !pipeline->AwaitTables()) {
      if (pipeline->Join()) return State::PipelineFailed(*this);
    }
    return StartPipelinedOutput(state_->d, *pipeline, state_->view) || Fail();
  }
  SideDecode* side = state_->side.get();
  const bool started = StartDecompress(state_->d, state_->Split());
  if (!side) return started || Fail();
  side->Join();
  // When both halves fail, the failure met first in the file's order is the file's, as for a
  // decoder reading the scans in turn.
  if (!started && (side->ok || state_->mainSource->Position() <= side->source.Position()))
    return Fail();
  if (!side->ok) {
    TakeFailure(state_->d, *side);
    return Fail();
  }
  const bool merged = StartSplitOutput(state_->d, *side);
  state_->side.reset();
  return merged || Fail();
}

bool JpegRowReader::Read(unsigned char* rows, std::size_t stride, int count) {
  if (state_->failed) return false;
  return State::ReadMain(*this, rows, stride, static_cast<int>(state_->d.cinfo.output_scanline),
                         count);
}

unsigned JpegRowReader::Readers(unsigned wanted) {
  State& s = *state_;
  // A file with scans missing is smoothed where coefficients lack, which only the decoder
  // that read the scans knows.
  if (!s.opened || s.failed || wanted < 2 || !s.scansComplete ||
      !s.d.cinfo.inputctl->has_multiple_scans)
    return 1;
  try {
    s.helpers.resize(wanted - 1);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return wanted;
}

bool JpegRowReader::StartOnce() {
  State& s = *state_;
  if (s.started.load() == 0) {
    const std::lock_guard lock(s.starting);
    if (s.started.load() == 0) s.started = Start() ? 1 : -1;
  }
  return s.started.load() == 1;
}

bool JpegRowReader::ReadAt(unsigned reader, unsigned char* rows, std::size_t stride, int first,
                           int count) {
  State& s = *state_;
  if (reader == 0) return StartOnce() && State::ReadMain(*this, rows, stride, first, count);
  if (reader > s.helpers.size() || s.failed) return false;
  std::unique_ptr<Helper>& helper = s.helpers[reader - 1];
  if (!helper) {
    try {
      helper = std::make_unique<Helper>();
      helper->d.CountInto(s.ticks);
    } catch (const std::bad_alloc&) {
      return State::Fail(*this, PictureError::OutOfMemory, "JPEG rows");
    }
  }
  Decompressor& h = helper->d;
  // Made while the first decoder still reads the scans.
  if (!helper->set && !(helper->set = SetUpRowMaker(h, s.data, s.size, s.denom)))
    return State::Fail(*this, h);
  if (!StartOnce()) return false;
  if (!helper->linked && !(helper->linked = LinkRowMaker(h, s.d.cinfo)))
    return State::Fail(*this, h);
  if (!State::AwaitRows(*this, first, count)) return false;
  return ReadRowsAt(h, rows, stride, first, count) || State::Fail(*this, h);
}

bool JpegRowReader::Finish() {
  if (state_->failed) return false;
  state_->helpers.clear();
  // The scans' last work, the end of the file, and any damage there. A ring's rows not made
  // are not waited for: they are passed over.
  if (state_->pipeline) state_->pipeline->Consumed(INT_MAX);
  if (state_->pipeline && state_->pipeline->Join()) return State::PipelineFailed(*this);
  jpeg_decompress_struct& c = state_->d.cinfo;
  if (setjmp(state_->d.err.jump)) return Fail();
  // Rows other readers made are passed over.
  if (c.output_scanline < c.output_height)
    jpeg_skip_scanlines(&c, c.output_height - c.output_scanline);
  if (c.buffered_image) jpeg_finish_output(&c);
  jpeg_finish_decompress(&state_->d.cinfo);
  return true;
}

}  // namespace morvi
