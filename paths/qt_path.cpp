/*
 * Converts between filesystem paths and Qt's strings, open files and URLs, with opening and URL
 * making working from the path's native bytes.
 */
#include "paths/qt_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/text_encoding.h"

namespace morvi {

QString ToQString(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::filesystem::path ToPath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

std::string OpenFileByBytes(QFile& file, const std::filesystem::path& path,
                            QIODevice::OpenMode mode) {
  // Without O_CREAT, a missing file is an error even when writing.
  int flags = O_CLOEXEC;
  // ReadWrite holds both bits, so it is tested first: the WriteOnly test would match it too.
  if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
    flags |= O_RDWR;
  else if (mode & QIODevice::WriteOnly)
    flags |= O_WRONLY;
  else
    flags |= O_RDONLY;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return std::strerror(errno);
  // On success the QFile owns the descriptor; on failure it must be closed here.
  if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return file.errorString().toStdString();
  }
  return {};
}

QUrl FileUrl(const std::filesystem::path& absolutePath) {
  const std::string& bytes = absolutePath.native();
  if (IsValidUtf8(bytes)) return QUrl::fromLocalFile(QString::fromStdString(bytes));
  // Byte 0x83 becomes %83, and a literal '%' becomes %25.
  return QUrl::fromEncoded(
      "file://" + QByteArray::fromStdString(bytes).toPercentEncoding("/!$&'()*+,;=:@-._~[]"),
      QUrl::StrictMode);
}

std::filesystem::path PathOfFileUrl(const QUrl& url) {
  const QString host = url.host();
  if (!host.isEmpty() && host != QLatin1String("localhost")) return ToPath(url.toLocalFile());
  // The fully encoded path is ASCII, so toLatin1 loses nothing and %83 returns as byte 0x83.
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

}  // namespace morvi
