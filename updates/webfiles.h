#pragma once
// The update folder on the program's web host ("Web" of the settings' hosts) and the small
// helpers both HTTP clients share: addresses, bounded text fetches, the release notes' text.

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

Q_DECLARE_LOGGING_CATEGORY(lcUpdates)

namespace updates {

inline constexpr char kVersionPath[] = "/update/version.txt";
inline constexpr char kNotesPath[] = "/update/opisanie.txt";
inline constexpr char kPortablePath[] = "/update/portable.zip";
inline constexpr char kSetupPath[] = "/update/setup.exe";
// The installer's SHA-256, published beside it: hexadecimal, optionally followed by the file
// name as sha256sum writes it.
inline constexpr char kSetupChecksumPath[] = "/update/setup.exe.sha256";

// "http://" + host + path; the host may carry a port ("example.org:8080").
QUrl webFile(const QString& host, const char* path);

// A GET of a small text file (version, notes, checksum). Its body is kept in memory, so a
// reply that grows beyond a bound is aborted and ends with an error.
QNetworkReply* getText(QNetworkAccessManager& client, const QNetworkRequest& request);

// The release notes as shown: with a byte-order mark in the encoding it names; without one
// UTF-8 when the bytes are valid UTF-8, else Windows-1251 (the rule of the program's files
// written on the original platform). Line ends of any kind become "\n"; a final line break
// ends the last line rather than adding an empty one.
QString decodeNotes(const QByteArray& bytes);

}  // namespace updates
