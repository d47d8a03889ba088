/*
 * Builds saving and the command line's file hand-over on the DesktopHost callbacks: saveDialog
 * picks a path, and request sends a named command with JSON arguments, answered through resolve or
 * reject. deskSaveBytes chains the dialog into deskWriteBytes, which sends the bytes in base64 as
 * save_file. saveWithNote turns the resulting SaveResult into the viewer's status line.
 * requestCliFiles sends cli_files and decodes the answer with filesFromCliAnswer, taking every
 * file or none.
 */
#include "viewer/host_link.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>

#include "core/base64.h"
#include "viewer/qt_bytes.h"

namespace dl {

QString msgNotSaved(const QString& path, const QString& reason) {
    return QStringLiteral("%1: not saved \u2014 %2").arg(QFileInfo(path).fileName(), reason);
}

void deskWriteBytes(const DesktopHost& host, const QString& path, const QByteArray& bytes,
                    std::function<void(const SaveResult&)> done) {
    if (!host.request) {
        // Without a request channel, done is called at once, before this returns, with a failure
        // for the path.
        done(SaveResult{SaveResult::Failed, path, QStringLiteral("saving files needs the desktop program")});
        return;
    }
    const std::string b64 = b64FromBytes(asBytes(bytes));
    // Base64 text is plain ASCII, so reading it as Latin-1 keeps every character.
    const QJsonObject args{{QStringLiteral("path"), path}, {QStringLiteral("dataB64"), QString::fromLatin1(b64)}};
    host.request(
        QStringLiteral("save_file"), args,
        [done, path](const QJsonValue&) { done(SaveResult{SaveResult::Saved, path, {}}); },
        [done, path](const QString& error) { done(SaveResult{SaveResult::Failed, path, error}); });
}

void deskSaveBytes(const DesktopHost& host, const QString& defaultName, const QByteArray& bytes,
                   const QString& filterName, const QStringList& extensions,
                   std::function<void(const SaveResult&)> done) {
    if (!host.saveDialog || !host.request) {
        // A default SaveResult is Cancelled with an empty path, so saveWithNote says nothing when
        // the host lacks a dialog or a request channel.
        done(SaveResult{});
        return;
    }
    host.saveDialog(defaultName, SaveFilter{filterName, extensions},
                    [host, bytes, done](const std::optional<QString>& path) {
                        if (!path) done(SaveResult{});
                        else deskWriteBytes(host, *path, bytes, done);
                    });
}

void saveWithNote(Viewer& viewer, const DesktopHost& host, const QString& defaultName, const QByteArray& bytes,
                  const SaveFilter& filter, const QString& what) {
    // The viewer may be gone when the host answers, and the QPointer then turns the callback into
    // nothing.
    QPointer<Viewer> v(&viewer);
    const qsizetype size = bytes.size();
    deskSaveBytes(host, defaultName, bytes, filter.name, filter.extensions, [v, what, size](const SaveResult& r) {
        if (!v || r.outcome == SaveResult::Cancelled) return;
        // A failure names the file alone through msgNotSaved, while a save names the whole chosen
        // path.
        if (r.outcome == SaveResult::Failed) v->setMsg(msgNotSaved(r.path, r.error));
        else v->setMsg(QStringLiteral("%1: %2, %3 bytes").arg(r.path, what).arg(size));
    });
}

std::optional<QList<IncomingFile>> filesFromCliAnswer(const QJsonValue& answer) {
    if (!answer.isArray()) return std::nullopt;
    QList<IncomingFile> files;
    for (const QJsonValue& v : answer.toArray()) {
        const QJsonValue name = v.toObject().value(QStringLiteral("name"));
        const QJsonValue data = v.toObject().value(QStringLiteral("data"));
        // One malformed record rejects the whole answer, so
        // [{"name":"a.pl1","data":"…"},{"name":"b"}] hands over nothing.
        if (!name.isString() || !data.isString()) return std::nullopt;
        const std::optional<std::vector<std::uint8_t>> bytes = bytesFromB64(data.toString().toStdString());
        if (!bytes) return std::nullopt;
        IncomingFile f;
        f.name = name.toString();
        f.data = toQByteArray(*bytes);
        files.append(std::move(f));
    }
    return files;
}

void requestCliFiles(const DesktopHost& host, std::function<void(const QList<IncomingFile>&)> handOver) {
    if (!host.request) return;
    host.request(
        QStringLiteral("cli_files"), QJsonObject(),
        [handOver](const QJsonValue& answer) {
            const std::optional<QList<IncomingFile>> files = filesFromCliAnswer(answer);
            // An empty list and an answer that does not decode both end here with no call. A
            // rejected request is ignored.
            if (files && !files->isEmpty()) handOver(*files);
        },
        [](const QString&) {});
}

}  // namespace dl
