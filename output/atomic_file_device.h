#pragma once
// A write-only QIODevice over an AtomicFileWriter, for Qt's image writers.

#include <QIODevice>
#include <QString>

#include "files/atomic_file.h"

namespace morvi {

// Every write is passed on; after the first failure the rest is swallowed, so an encoder
// runs to its end rather than down its error path (Qt's PNG writer leaks its row table when
// libpng aborts). The writer's result() then says why, and the file is not committed.
class AtomicFileDevice final : public QIODevice {
 public:
  explicit AtomicFileDevice(AtomicFileWriter& file) : file_(file) { open(QIODevice::WriteOnly); }
  bool failed() const { return !file_.result().ok; }
  QString failure() const { return QString::fromStdString(file_.result().reason); }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    file_.Write(data, static_cast<std::size_t>(size));
    return size;
  }

 private:
  AtomicFileWriter& file_;
};

}  // namespace morvi
