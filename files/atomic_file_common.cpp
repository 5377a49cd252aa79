/*
 * Buffers the bytes of an atomic write and keeps its outcome, alike on every platform. Small
 * writes gather in buffer_ and reach the file through WriteOut; a failure lands in result_ and
 * makes later writes do nothing. WriteFileAtomically runs the whole sequence of open, write and
 * commit.
 */
#include <utility>

#include "files/atomic_file.h"
#include "files/atomic_file_parts.h"

namespace morvi {

namespace fs = std::filesystem;

AtomicFileWriter::AtomicFileWriter(fs::path file) : file_(std::move(file)) {}

AtomicFileWriter::~AtomicFileWriter() { Cancel(); }

bool AtomicFileWriter::Fail(FileWriteError error, std::string reason, SystemFailure system) {
  // Only the first failure is recorded, so a later one cannot hide the cause.
  if (result_.ok) result_ = {false, std::move(reason), error, std::move(system)};
  Cancel();
  return false;
}

std::string AtomicFileWriter::Named() const {
  if (target_.empty() || !linked_) return PathText(file_);
  return PathText(target_) + " (named by the link " + PathText(file_) + ")";
}

bool AtomicFileWriter::Flush() {
  if (!WriteOut(buffer_.data(), buffer_.size())) return false;
  buffer_.clear();
  return true;
}

bool AtomicFileWriter::Write(const void* data, std::size_t size) {
  if (!result_.ok) return false;
  if (fd_ < 0)
    return Fail(FileWriteError::Failed, "cannot write " + PathText(file_) + ": not open");
  const char* bytes = static_cast<const char*>(data);
  // Flushing first keeps the bytes in order, also when a large block bypasses the buffer. With 200
  // KiB held, a 100 KiB write empties the buffer and is then stored in it.
  if (buffer_.size() + size > kAtomicWriteBuffer && !Flush()) return false;
  if (size >= kAtomicWriteBuffer) return WriteOut(bytes, size);
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  return true;
}

WriteResult WriteFileAtomically(const fs::path& file, std::string_view bytes) {
  AtomicFileWriter writer(file);
  if (const WriteResult opened = writer.Open(); !opened.ok) return opened;
  // The return value can be ignored: a failure stays in result_, and Commit() gives it back.
  writer.Write(bytes.data(), bytes.size());
  return writer.Commit();
}

}  // namespace morvi
