// The window's side of batch conversion ("Batch → ZIP"): one drawing at a time, with
// the progress strip and a status message before each and a display refresh in between,
// so that the window stays usable; the archive is then offered through the save dialog.
// The conversion itself is the shared batch core (export/batch.h), stepped one drawing
// per event.
#pragma once

#include <functional>
#include <vector>

#include <QList>
#include <QObject>

#include "core/drawing_files.h"
#include "export/batch.h"
#include "viewer/host_link.h"
#include "viewer/viewer.h"

namespace dl {

class ProgressStrip;

class BatchRun : public QObject {
    Q_OBJECT
public:
    // `refresh` lets the display show the latest message and progress before a drawing.
    BatchRun(Viewer& viewer, ProgressStrip& strip, const DesktopHost& host, std::function<void()> refresh,
             QObject* parent = nullptr);

    // Starts a batch over the chosen files, in the order the chooser lists them. A
    // selection made while a batch runs starts when that batch has ended.
    void start(const QList<IncomingFile>& chosen);
    bool running() const { return running_; }

signals:
    void finished();

private:
    void begin(const QList<IncomingFile>& chosen);
    void convertNext();
    void convertCurrent();
    void saveArchive();
    // The status line once the save dialog and the host have answered.
    QString savedText(const SaveResult& r, std::uint64_t archiveBytes) const;
    void end();
    void afterRefresh(void (BatchRun::*next)());

    Viewer& viewer_;
    ProgressStrip& strip_;
    const DesktopHost& host_;
    std::function<void()> refresh_;
    QList<QList<IncomingFile>> waiting_;
    bool running_ = false;
    QList<IncomingFile> files_;
    BatchStepper run_;
};

}  // namespace dl
