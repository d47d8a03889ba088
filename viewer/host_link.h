// What the window asks of the desktop host, and the two routines built on it: asking
// for the files named on the command line, and saving bytes to a path the user picks.
//
// The host answers requests as later events on the window's thread; every answer here
// is delivered to a callback. A window without a host (tests of the bare window) runs
// without desktop mode: it requests nothing and cannot save.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "viewer/viewer.h"

namespace dl {

struct SaveFilter {
    QString name;             // shown in the dialog, e.g. "DXF drawing"
    QStringList extensions;   // without dots, e.g. {"dxf"}
};

struct DesktopHost {
    // A named request with JSON arguments; exactly one of the two callbacks is called later.
    std::function<void(const QString& command, const QJsonObject& args, std::function<void(const QJsonValue&)> resolve,
                       std::function<void(const QString&)> reject)>
        request;
    // The save dialog: calls `done` with the chosen path, or with none when cancelled.
    std::function<void(const QString& defaultName, const SaveFilter& filter,
                       std::function<void(const std::optional<QString>&)> done)>
        saveDialog;
    // Opens an address in the user's default application; nothing comes back.
    std::function<void(const QUrl& url)> openUrl;
    // The absolute paths of the files that `cli_files` hands over, in its order, so that
    // drawings opened from the command line can be reopened from the recent list.
    QStringList cliPaths;
    // The status line about drawing files named on the command line that were skipped
    // (not found, unreadable), or empty.
    QString cliNotice;
    // Where the window remembers its place, folders, toggles and recent drawings between
    // runs; none remembers nothing.
    std::shared_ptr<QSettings> settings;
};

struct SaveResult {
    enum Outcome { Saved, Cancelled, Failed } outcome = Cancelled;
    QString path;    // the chosen path (Saved, Failed)
    QString error;   // the host's message (Failed)
};

// "{file name}: not saved — {reason}", the status line after a failed save; the reason
// is the host's own message.
QString msgNotSaved(const QString& path, const QString& reason);

// Save dialog with the one filter, then `save_file` with the bytes in base64. A
// cancelled dialog sends nothing to the host.
void deskSaveBytes(const DesktopHost& host, const QString& defaultName, const QByteArray& bytes,
                   const QString& filterName, const QStringList& extensions,
                   std::function<void(const SaveResult&)> done);

// `save_file` with the bytes in base64 to a path already chosen; the host writes the
// whole file or leaves the path as it was.
void deskWriteBytes(const DesktopHost& host, const QString& path, const QByteArray& bytes,
                    std::function<void(const SaveResult&)> done);

// deskSaveBytes, with the outcome on the viewer's status line: "{path}: {what}, {n}
// bytes" after a save, msgNotSaved after a failed one, nothing after a cancelled dialog.
void saveWithNote(Viewer& viewer, const DesktopHost& host, const QString& defaultName, const QByteArray& bytes,
                  const SaveFilter& filter, const QString& what);

// Sends `cli_files` and hands the named files, in order and in one call, to `handOver`.
// An empty list, a rejected request or an answer that does not decode hands over nothing.
void requestCliFiles(const DesktopHost& host, std::function<void(const QList<IncomingFile>&)> handOver);

// The files of a `cli_files` answer, or none when any record is malformed.
std::optional<QList<IncomingFile>> filesFromCliAnswer(const QJsonValue& answer);

}  // namespace dl
