// The desktop host of the window tests, and whole-file helpers for their temporary folders.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "host/bridge.h"
#include "viewer/host_link.h"

namespace dl::test {

// The desktop host with the real request bridge and host commands, a save dialog that
// answers with `chosen` (none: cancelled) and records what it was offered, and what the
// program would pass at start: a settings store, the command-line paths and notice.
struct TestDesk {
    RequestBridge bridge;
    std::optional<QString> chosen;
    QStringList dialogNames;
    QList<SaveFilter> dialogFilters;
    QStringList commands;
    QList<QUrl> opened;
    std::shared_ptr<QSettings> settings;
    QStringList cliPaths;
    QString cliNotice;

    explicit TestDesk(std::vector<std::string> cliArgs = {}) : bridge(std::move(cliArgs)) {}

    DesktopHost host() {
        DesktopHost h;
        h.request = [this](const QString& command, const QJsonObject& args, std::function<void(const QJsonValue&)> ok,
                           std::function<void(const QString&)> fail) {
            commands << command;
            bridge.request(command, args, std::move(ok), std::move(fail));
        };
        h.saveDialog = [this](const QString& name, const SaveFilter& filter,
                              std::function<void(const std::optional<QString>&)> done) {
            dialogNames << name;
            dialogFilters << filter;
            done(chosen);
        };
        h.openUrl = [this](const QUrl& url) { opened << url; };
        h.settings = settings;
        h.cliPaths = cliPaths;
        h.cliNotice = cliNotice;
        return h;
    }
};

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The whole file, or `whenMissing` when it cannot be read.
inline QByteArray readFile(const QString& path, const QByteArray& whenMissing = QByteArray()) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : whenMissing;
}

#ifdef DL_SAMPLES_DIR
// The sample drawing's files as the window's intake takes them from disk, CRD first.
inline QList<IncomingFile> sampleFiles() {
    QList<IncomingFile> files;
    for (const char* ext : {"CRD", "PL1", "PL2"}) {
        const QString name = QStringLiteral("SITEPLAN.") + QLatin1String(ext);
        files.append(IncomingFile{name, QStringLiteral(DL_SAMPLES_DIR "/") + name, std::nullopt});
    }
    return files;
}
#endif

}  // namespace dl::test
