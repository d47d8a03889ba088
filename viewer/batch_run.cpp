#include "viewer/batch_run.h"

#include <deque>

#include <QMetaObject>
#include <QPointer>

#include "viewer/qt_bytes.h"
#include "viewer/widgets.h"

namespace dl {

BatchRun::BatchRun(Viewer& viewer, ProgressStrip& strip, const DesktopHost& host, std::function<void()> refresh,
                   QObject* parent)
    : QObject(parent), viewer_(viewer), strip_(strip), host_(host), refresh_(std::move(refresh)) {}

void BatchRun::start(const QList<IncomingFile>& chosen) {
    if (chosen.isEmpty()) return;
    if (running_) {
        waiting_.append(chosen);
        return;
    }
    begin(chosen);
}

void BatchRun::begin(const QList<IncomingFile>& chosen) {
    std::vector<std::string> names;
    for (const IncomingFile& f : chosen) names.push_back(f.name.toStdString());
    std::vector<DrawingFiles> plan = planBatch(names);
    if (plan.empty()) {
        viewer_.setMsg(QString::fromUtf8(kBatchNoPl1Text));
        end();
        return;
    }
    running_ = true;
    files_ = chosen;
    run_ = BatchStepper(std::move(plan));
    strip_.reset();
    strip_.show();
    convertNext();
}

// Shows which drawing comes next, lets the display refresh, then converts it.
void BatchRun::convertNext() {
    if (!run_.finished()) {
        strip_.setPercent(run_.percent());
        viewer_.setMsg(QString::fromStdString(run_.progressText()));
        afterRefresh(&BatchRun::convertCurrent);
        return;
    }
    if (run_.result().items.empty()) {
        strip_.hide();
        viewer_.setMsg(QString::fromUtf8(kBatchNothingConvertedText));
        end();
        return;
    }
    strip_.setPercent(100);
    afterRefresh(&BatchRun::saveArchive);
}

void BatchRun::convertCurrent() {
    // The drawing's files are read as the step asks for them and kept until it returns
    // (a deque: adding one leaves the others where they are).
    std::deque<QByteArray> held;
    const auto read = [&](std::size_t index) -> std::optional<Bytes> {
        QString error;
        std::optional<QByteArray> bytes = readIncoming(files_[qsizetype(index)], error);
        if (!bytes) return std::nullopt;
        return asBytes(held.emplace_back(std::move(*bytes)));
    };
    const ViewerState& s = viewer_.state;
    run_.step(read, s.crdPts ? &*s.crdPts : nullptr, toggles(s));
    convertNext();
}

void BatchRun::saveArchive() {
    const PackedBatch packed = packBatch(run_.result());
    // The DXF texts are in the archive now; only their number is still needed.
    for (ZipItem& item : run_.result().items) std::string().swap(item.data);
    if (!packed.error.empty()) {
        strip_.hide();
        viewer_.setMsg(QString::fromStdString(packed.error));
        end();
        return;
    }
    const auto size = std::uint64_t(packed.zip.size());
    QPointer<BatchRun> self(this);
    deskSaveBytes(host_, QString::fromUtf8(kBatchZipName), toQByteArray(packed.zip),
                  QString::fromUtf8(kBatchZipFilter), {QString::fromUtf8(kBatchZipExtension)},
                  [self, size](const SaveResult& r) {
                      if (!self) return;
                      self->strip_.hide();
                      self->viewer_.setMsg(self->savedText(r, size));
                      self->end();
                  });
}

QString BatchRun::savedText(const SaveResult& r, std::uint64_t archiveBytes) const {
    switch (r.outcome) {
    case SaveResult::Saved:
        return QString::fromStdString(batchDoneText(run_.result(), r.path.toStdString(), archiveBytes));
    case SaveResult::Failed: return msgNotSaved(r.path, r.error);
    case SaveResult::Cancelled: break;
    }
    return QString::fromUtf8(kBatchCancelledText);
}

void BatchRun::end() {
    running_ = false;
    files_.clear();
    run_ = BatchStepper{};
    emit finished();
    if (!waiting_.isEmpty())
        QMetaObject::invokeMethod(this, [this] { if (!running_ && !waiting_.isEmpty()) begin(waiting_.takeFirst()); },
                                  Qt::QueuedConnection);
}

void BatchRun::afterRefresh(void (BatchRun::*next)()) {
    if (refresh_) refresh_();
    QMetaObject::invokeMethod(this, [this, next] { (this->*next)(); }, Qt::QueuedConnection);
}

}  // namespace dl
