// The window's side of batch conversion ("Batch → ZIP"): the drawings are converted and
// compressed on worker threads (the shared batch core, export/batch.h) while the window
// stays usable; the workers' progress comes back to the window's thread as queued calls,
// which show it on the progress strip and the status line. The archive is then offered
// through the save dialog.
//
// The toggles and CRD points are taken when a batch starts; changing them while it runs
// affects the next batch.
#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <QByteArray>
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
    // `refresh` lets the display show the full strip before the save dialog opens.
    BatchRun(Viewer& viewer, ProgressStrip& strip, const DesktopHost& host, std::function<void()> refresh,
             QObject* parent = nullptr);
    // A batch still converting is stopped: the drawings in progress are finished, the
    // rest left out, and nothing is offered for saving.
    ~BatchRun() override;

    // Starts a batch over the chosen files, in the order the chooser lists them. A
    // selection made while a batch runs starts when that batch has ended.
    void start(const QList<IncomingFile>& chosen);
    bool running() const { return running_; }

signals:
    void finished();

private:
    // What the workers hand back: the batch and its archive, or the error text.
    struct Converted {
        BatchResult result;
        QByteArray zip;
        std::string error;
    };

    void begin(const QList<IncomingFile>& chosen);
    void showProgress(std::size_t i, std::size_t n, const std::string& stem);
    void converted(const std::shared_ptr<Converted>& c);
    void saveArchive(const std::shared_ptr<Converted>& c);
    // The status line once the save dialog and the host have answered.
    QString savedText(const SaveResult& r, std::uint64_t archiveBytes) const;
    void end();

    Viewer& viewer_;
    ProgressStrip& strip_;
    const DesktopHost& host_;
    std::function<void()> refresh_;
    QList<QList<IncomingFile>> waiting_;
    bool running_ = false;
    BatchResult result_;   // of the batch being saved, for the status line
    std::jthread converter_;
};

}  // namespace dl
