/*
 * Runs a batch conversion for the window and passes each step to the next through queued calls.
 * `start` queues a selection while another batch runs. `begin` plans the batch, then asks for the
 * points and the save path. `convert` runs `runBatch` and `packBatch` on a `jthread` and posts
 * progress and the result back to this object's thread. `converted` joins the thread and queues
 * `writeArchive`, which hands the zip to the host; `end` then starts the next waiting selection.
 * Each queued step checks `running_` first, so results that arrive after `stop()` do nothing.
 */
#include "viewer/batch_run.h"

#include <QMetaObject>
#include <QPointer>

#include "viewer/qt_bytes.h"
#include "viewer/widgets.h"

namespace dl {
namespace {

// The chosen files read on the workers as their drawings come up; each file's bytes are
// held until its drawing is converted.
BatchFileReader readerOf(const QList<IncomingFile>& files) {
    // Captures `files` by value and reads a file only when its index is asked for. The
    // `shared_ptr` keeps the bytes alive as long as the returned view holds it. A failed read
    // yields no bytes, and its error text is dropped.
    return [files](std::size_t index) -> std::optional<BatchFileBytes> {
        QString error;
        std::optional<QByteArray> bytes = readIncoming(files[qsizetype(index)], error);
        if (!bytes) return std::nullopt;
        const auto held = std::make_shared<const QByteArray>(std::move(*bytes));
        return BatchFileBytes(asBytes(*held), held);
    };
}

}  // namespace

BatchRun::BatchRun(Viewer& viewer, ProgressStrip& strip, const DesktopHost& host, std::function<void()> refresh,
                   Question ask, QObject* parent)
    : QObject(parent), viewer_(viewer), strip_(strip), host_(host), refresh_(std::move(refresh)), ask_(std::move(ask)) {}

// Joining means the worker has finished before the members go away. Qt drops queued calls whose
// context object has been destroyed.
BatchRun::~BatchRun() {
    converter_.request_stop();
    if (converter_.joinable()) converter_.join();
}

void BatchRun::start(const QList<IncomingFile>& chosen) {
    if (chosen.isEmpty()) return;
    // A selection made while a batch runs waits here, and `end()` starts it later.
    if (running_) {
        waiting_.append(chosen);
        return;
    }
    begin(chosen);
}

void BatchRun::stop() {
    waiting_.clear();
    converter_.request_stop();
    if (converter_.joinable()) converter_.join();
    // The join runs even when idle; only a running batch is announced as cancelled and emits
    // `finished`.
    if (!running_) return;
    strip_.hide();
    viewer_.setMsg(QString::fromUtf8(kBatchCancelledText));
    running_ = false;
    result_ = BatchResult{};
    emit finished();
}

// An empty outer result means the question was dismissed; an engaged outer holding an empty inner
// means convert with no points.
std::optional<std::optional<CrdPoints>> BatchRun::choosePoints() {
    const ViewerState& s = viewer_.state;
    if (!s.crdPts) return std::optional<CrdPoints>();
    const QString& name = s.crdName;
    // Without a question callback the answer counts as 0, so the points in force are used.
    const std::optional<int> answer =
        ask_ ? ask_(QStringLiteral("The batch will resolve the drawings' point references with the %1 points of %2. "
                                   "Convert with these points, or with none?")
                        .arg(s.crdPts->size())
                        .arg(name),
                    {QStringLiteral("Use %1").arg(name), QStringLiteral("No points")})
             : std::optional<int>(0);
    if (!answer) return std::nullopt;
    // Answer 0 keeps `s.crdPts`, and any other index gives an empty inner value that is still
    // wrapped in an engaged outer.
    return *answer == 0 ? s.crdPts : std::nullopt;
}

// The points first, then the archive's name: both are settled before any drawing is read.
void BatchRun::begin(const QList<IncomingFile>& chosen) {
    std::vector<std::string> names;
    for (const IncomingFile& f : chosen) names.push_back(f.name.toStdString());
    std::vector<DrawingFiles> plan = planBatch(names);
    if (plan.empty()) {
        viewer_.setMsg(QString::fromUtf8(kBatchNoPl1Text));
        end();
        return;
    }
    // Set before asking, so a selection made while the question or dialog is open goes to
    // `waiting_`.
    running_ = true;
    const std::optional<std::optional<CrdPoints>> crd = choosePoints();
    // A host with no save dialog is handled as a cancelled batch.
    if (!crd || !host_.saveDialog) {
        viewer_.setMsg(QString::fromUtf8(kBatchCancelledText));
        end();
        return;
    }
    // The dialog may answer after this object is destroyed; the `QPointer` then reads null.
    QPointer<BatchRun> self(this);
    host_.saveDialog(QString::fromUtf8(kBatchZipName),
                     SaveFilter{QString::fromUtf8(kBatchZipFilter), {QString::fromUtf8(kBatchZipExtension)}},
                     [self, chosen, plan = std::move(plan), crd = *crd](const std::optional<QString>& path) mutable {
                         if (!self) return;
                         if (!path) {
                             self->viewer_.setMsg(QString::fromUtf8(kBatchCancelledText));
                             self->end();
                             return;
                         }
                         self->convert(chosen, std::move(plan), std::move(crd), *path);
                     });
}

// Everything the workers use is theirs: the plan, the files, the toggles and the points,
// all as they are now.
void BatchRun::convert(const QList<IncomingFile>& chosen, std::vector<DrawingFiles> plan, std::optional<CrdPoints> crd,
                       const QString& zipPath) {
    zipPath_ = zipPath;
    strip_.reset();
    strip_.show();
    // The worker owns copies of the plan, the reader and the points, plus the toggles as they are
    // now.
    converter_ = std::jthread([this, plan = std::move(plan), read = readerOf(chosen), crd = std::move(crd),
                               toggled = viewer_.state.toggles](std::stop_token stop) {
        const auto progress = [this](std::size_t i, std::size_t n, const std::string& stem) {
            QMetaObject::invokeMethod(this, [this, i, n, stem] { showProgress(i, n, stem); }, Qt::QueuedConnection);
        };
        auto c = std::make_shared<Converted>();
        try {
            c->result = runBatch(plan, read, crd ? &*crd : nullptr, toggled, progress, {0, {}, stop});
            // Once stopped, nothing is posted back, since `stop()` has already ended the batch.
            if (stop.stop_requested()) return;
            PackedBatch packed = packBatch(c->result);
            c->zip = toQByteArray(packed.zip);
            c->error = std::move(packed.error);
        } catch (const std::exception& e) {   // memory ran out
            c->error = std::string("batch: ") + e.what();
        }
        // The result travels as a `shared_ptr`, so the queued call carries a pointer and not the
        // archive bytes.
        QMetaObject::invokeMethod(this, [this, c] { converted(c); }, Qt::QueuedConnection);
    });
}

void BatchRun::showProgress(std::size_t i, std::size_t n, const std::string& stem) {
    if (!running_) return;
    strip_.setPercent(batchPercent(i, n));
    viewer_.setMsg(QString::fromStdString(batchProgressText(i, n, stem)));
}

// Every drawing has been converted (or the batch could not be packed).
void BatchRun::converted(const std::shared_ptr<Converted>& c) {
    // Posting this call was the worker's last act, so the join returns at once.
    if (converter_.joinable()) converter_.join();   // handing this over was its last work
    if (!running_) return;                           // stopped meanwhile
    if (!c->error.empty()) {
        strip_.hide();
        viewer_.setMsg(QString::fromStdString(c->error));
        end();
        return;
    }
    strip_.setPercent(100);
    if (refresh_) refresh_();
    // Queued, so the event loop gets a turn to show the full strip before the archive is written.
    QMetaObject::invokeMethod(this, [this, c] { writeArchive(c); }, Qt::QueuedConnection);
}

void BatchRun::writeArchive(const std::shared_ptr<Converted>& c) {
    if (!running_) return;
    // Kept so that `savedText` can report the batch after the host answers.
    result_ = std::move(c->result);
    const auto size = std::uint64_t(c->zip.size());
    QPointer<BatchRun> self(this);
    // `std::exchange` moves the zip out and leaves `c->zip` empty; `size` was read beforehand.
    deskWriteBytes(host_, zipPath_, std::exchange(c->zip, {}), [self, size](const SaveResult& r) {
        if (!self) return;
        self->strip_.hide();
        self->viewer_.setMsg(self->savedText(r, size));
        self->end();
    });
}

QString BatchRun::savedText(const SaveResult& r, std::uint64_t archiveBytes) const {
    switch (r.outcome) {
    case SaveResult::Saved: return QString::fromStdString(batchDoneText(result_, r.path.toStdString(), archiveBytes));
    case SaveResult::Failed: return msgNotSaved(r.path, r.error);
    case SaveResult::Cancelled: break;
    }
    return QString::fromUtf8(kBatchCancelledText);
}

void BatchRun::end() {
    running_ = false;
    result_ = BatchResult{};
    emit finished();
    if (!waiting_.isEmpty())
        QMetaObject::invokeMethod(this, [this] { if (!running_ && !waiting_.isEmpty()) begin(waiting_.takeFirst()); },
                                  Qt::QueuedConnection);
}

}  // namespace dl
