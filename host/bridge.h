// The request bridge between the interface and the host. A request is a command name
// and a JSON object of arguments; the host runs it to completion as a later event on
// the event thread and then resolves or rejects it. Arguments and answers cross the
// bridge as JSON text, as they would between two separate halves.
#pragma once

#include <string>
#include <vector>

#include <QObject>
#include <QWidget>

#include "viewer/host_link.h"

namespace dl {

class RequestBridge : public QObject {
    Q_OBJECT
public:
    // `cliArgs`: the program's arguments after its own path, as raw bytes.
    explicit RequestBridge(std::vector<std::string> cliArgs, QObject* parent = nullptr);

    void request(const QString& command, const QJsonObject& args, std::function<void(const QJsonValue&)> resolve,
                 std::function<void(const QString&)> reject);

private:
    std::vector<std::string> cliArgs_;
};

// The system's save dialog: one filter, the default name preselected, the first
// extension added to a name typed without one, and a question before overwriting.
void systemSaveDialog(QWidget* parent, const QString& defaultName, const SaveFilter& filter,
                      const std::function<void(const std::optional<QString>&)>& done);

// The facilities of the desktop program: requests over `bridge`, the system's save
// dialog over the window that `dialogParent` gives at the time, links through the
// system's opener.
DesktopHost desktopHost(RequestBridge& bridge, std::function<QWidget*()> dialogParent);

}  // namespace dl
