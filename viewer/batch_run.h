// The window's side of batch conversion ("Batch → ZIP"): the drawings are converted and
// compressed on worker threads (the shared batch core, export/batch.h) while the window
// stays usable; the workers' progress comes back to the window's thread as queued calls,
// which show it on the progress strip and the status line.
//
// Before any work the user settles what the batch makes: with CRD points in force, whose
// points it uses (those, or none), and then the archive's name in the save dialog. The
// archive is written there once every drawing is converted; a question or dialog
// cancelled converts nothing and writes nothing.
//
// The toggles and CRD points are taken when a batch starts; changing them while it runs
// affects the next batch.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

#include "core/drawing_files.h"
#include "export/batch.h"
#include "viewer/host_link.h"
#include "viewer/viewer.h"

namespace dl {

class ProgressStrip;

class BatchRun : public QObject {
    Q_OBJECT
public:
    // Asks the user `text` with the answers offered; the index of the one chosen, or
    // none when the question was dismissed.
    using Question = std::function<std::optional<int>(const QString& text, const QStringList& answers)>;

    // `refresh` lets the display show the full strip before the archive is written.
    BatchRun(Viewer& viewer, ProgressStrip& strip, const DesktopHost& host, std::function<void()> refresh,
             Question ask, QObject* parent = nullptr);
    // A batch still converting is stopped: the drawings in progress are finished, the
    // rest left out, and nothing is offered for saving.
    ~BatchRun() override;

    // Starts a batch over the chosen files, in the order the chooser lists them. A
    // selection made while a batch runs starts when that batch has ended.
    void start(const QList<IncomingFile>& chosen);
    bool running() const { return running_; }
    // Stops a batch as closing the window does: the drawings in progress are finished,
    // the rest and the batches waiting left out, and nothing is written.
    void stop();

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
    // The points the batch is to use: those in force, none, or no batch at all (the
    // question dismissed).
    std::optional<std::optional<CrdPoints>> choosePoints();
    void convert(const QList<IncomingFile>& chosen, std::vector<DrawingFiles> plan, std::optional<CrdPoints> crd,
                 const QString& zipPath);
    void showProgress(std::size_t i, std::size_t n, const std::string& stem);
    void converted(const std::shared_ptr<Converted>& c);
    void writeArchive(const std::shared_ptr<Converted>& c);
    // The status line once the save dialog and the host have answered.
    QString savedText(const SaveResult& r, std::uint64_t archiveBytes) const;
    void end();

    Viewer& viewer_;
    ProgressStrip& strip_;
    const DesktopHost& host_;
    std::function<void()> refresh_;
    Question ask_;
    QList<QList<IncomingFile>> waiting_;
    QString zipPath_;      // where the archive of the batch converting goes
    bool running_ = false;
    BatchResult result_;   // of the batch being saved, for the status line
    std::jthread converter_;
};

}  // namespace dl
