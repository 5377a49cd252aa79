#pragma once
// Where paths meet Qt. A path is bytes; a QString is Unicode, and Qt 6 decodes file names as
// UTF-8 in every locale, so a name that is not UTF-8 (Shift_JIS from a Windows zip) turns into
// U+FFFD on the way in and names another file on the way out. Paths therefore cross here only:
// text for the user goes through ToQString, files are opened by their bytes, and file URLs are
// made from the bytes.

#include <QFile>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <string>

namespace morvi {

// QFile::decodeName and QFile::encodeName: exact for UTF-8 names.
QString ToQString(const std::filesystem::path& path);
std::filesystem::path ToPath(const QString& path);

// Opens `path` by its bytes; empty on success, otherwise the system's reason.
std::string OpenFileByBytes(QFile& file, const std::filesystem::path& path,
                            QIODevice::OpenMode mode);

// A file:// URL for an absolute path. A UTF-8 name gives QUrl::fromLocalFile's URL; any other
// keeps its bytes percent-encoded, so the URL still names the file.
QUrl FileUrl(const std::filesystem::path& absolutePath);
// The file a local file URL names, as the bytes it holds: toLocalFile() would decode them as
// UTF-8 and turn a Shift_JIS name into U+FFFD. A URL with a host gives "//host/share/...".
std::filesystem::path PathOfFileUrl(const QUrl& url);

}  // namespace morvi
