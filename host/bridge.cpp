/*
 * Hands each request to the event loop of the bridge's thread, where the host command runs and its
 * JSON answer text is parsed back into a value for `resolve`, or a message goes to `reject`.
 * `desktopHost` bundles these requests with the save dialog and the link opener. The request
 * function holds the bridge weakly, so it can outlive the bridge.
 */
#include "host/bridge.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QPointer>

#include "host/commands.h"

namespace dl {
namespace {

// Any JSON value from its text; QJsonDocument reads only arrays and objects, so the
// value is read as the one element of an array.
std::optional<QJsonValue> parseJsonValue(const QByteArray& text) {
    // Bracketing makes any value an array: "null" becomes [null], one element. Text of two values,
    // "1,2", gives two elements, and empty text gives [], so both are refused by the size check.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]");
    if (!doc.isArray() || doc.array().size() != 1) return std::nullopt;
    return doc.array().at(0);
}

}  // namespace

RequestBridge::RequestBridge(std::vector<std::string> cliArgs, QObject* parent)
    : QObject(parent), cliArgs_(std::move(cliArgs)) {}

void RequestBridge::request(const QString& command, const QJsonObject& args,
                            std::function<void(const QJsonValue&)> resolve, std::function<void(const QString&)> reject) {
    const QByteArray argsJson = QJsonDocument(args).toJson(QJsonDocument::Compact);
    // Queued, so `request` always returns before the command runs, and `resolve` or `reject` is
    // called later and never inside it. The arguments travel as compact JSON text copied into the
    // call.
    QMetaObject::invokeMethod(
        this,
        [this, command, argsJson, resolve, reject] {
            const HostAnswer answer = runHostCommand(command, argsJson, cliArgs_);
            if (!answer.ok) {
                reject(answer.error);
                return;
            }
            const std::optional<QJsonValue> value = parseJsonValue(answer.json);
            if (value) resolve(*value);
            else reject(QStringLiteral("%1: the answer is not valid JSON").arg(command));
        },
        Qt::QueuedConnection);
}

void systemSaveDialog(QWidget* parent, const QString& defaultName, const SaveFilter& filter,
                      const std::function<void(const std::optional<QString>&)>& done) {
    QStringList patterns;
    for (const QString& ext : filter.extensions) patterns << QStringLiteral("*.") + ext;
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("%1 (%2)").arg(filter.name, patterns.join(QLatin1Char(' '))));
    // With no extensions there is no default suffix, and the filter reads "name ()".
    if (!filter.extensions.isEmpty()) dialog.setDefaultSuffix(filter.extensions.first());
    dialog.selectFile(defaultName);
    // `exec` blocks in a nested event loop until the dialog closes. Cancelling, or accepting with
    // no file, reports none.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        done(std::nullopt);
        return;
    }
    done(dialog.selectedFiles().first());
}

DesktopHost desktopHost(RequestBridge& bridge, std::function<QWidget*()> dialogParent) {
    DesktopHost host;
    host.saveDialog = [dialogParent](const QString& defaultName, const SaveFilter& filter,
                                     std::function<void(const std::optional<QString>&)> done) {
        systemSaveDialog(dialogParent ? dialogParent() : nullptr, defaultName, filter, done);
    };
    host.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // If the bridge is destroyed, later requests do nothing, and neither `resolve` nor `reject` is
    // ever called.
    QPointer<RequestBridge> b(&bridge);
    host.request = [b](const QString& command, const QJsonObject& args, std::function<void(const QJsonValue&)> resolve,
                       std::function<void(const QString&)> reject) {
        if (b) b->request(command, args, std::move(resolve), std::move(reject));
    };
    return host;
}

}  // namespace dl
