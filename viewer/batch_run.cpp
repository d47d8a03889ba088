#include "viewer/batch_run.h"

#include <QMetaObject>
#include <QPointer>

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
    plan_ = planBatch(names);
    if (plan_.empty()) {
        viewer_.setMsg(QString::fromUtf8(kBatchNoPl1Text));
        end();
        return;
    }
    running_ = true;
    files_ = chosen;
    next_ = 0;
    result_ = BatchResult{};
    strip_.reset();
    strip_.show();
    convertNext();
}

// Shows which drawing comes next, lets the display refresh, then converts it.
void BatchRun::convertNext() {
    const std::size_t n = plan_.size();
    if (next_ < n) {
        strip_.setPercent(batchPercent(next_, n));
        viewer_.setMsg(QString::fromStdString(batchProgressText(next_, n, plan_[next_].stem)));
        afterRefresh(&BatchRun::convertCurrent);
        return;
    }
    if (result_.items.empty()) {
        strip_.hide();
        viewer_.setMsg(QString::fromUtf8(kBatchNothingConvertedText));
        end();
        return;
    }
    strip_.setPercent(100);
    afterRefresh(&BatchRun::saveArchive);
}

void BatchRun::convertCurrent() {
    const DrawingFiles& d = plan_[next_];
    QString error;
    const std::optional<QByteArray> pl1 = readIncoming(files_[qsizetype(*d.pl1)], error);
    const std::optional<QByteArray> pl2 = d.pl2 ? readIncoming(files_[qsizetype(*d.pl2)], error) : QByteArray();
    const ViewerState& s = viewer_.state;
    auto bytes = [](const QByteArray& a) {
        return Bytes(reinterpret_cast<const std::uint8_t*>(a.constData()), std::size_t(a.size()));
    };
    addOutcome(result_, pl1 && pl2 ? dl::convertDrawing(d.stem, bytes(*pl1), bytes(*pl2),
                                                        s.crdPts ? &*s.crdPts : nullptr, toggles(s))
                                   : unreadableDrawing(d.stem));
    ++next_;
    convertNext();
}

void BatchRun::saveArchive() {
    const PackedBatch packed = packBatch(result_);
    // The DXF texts are in the archive now; only their number is still needed.
    for (ZipItem& item : result_.items) std::string().swap(item.data);
    if (!packed.error.empty()) {
        strip_.hide();
        viewer_.setMsg(QString::fromStdString(packed.error));
        end();
        return;
    }
    const auto size = std::uint64_t(packed.zip.size());
    QPointer<BatchRun> self(this);
    deskSaveBytes(host_, QString::fromUtf8(kBatchZipName),
                  QByteArray(reinterpret_cast<const char*>(packed.zip.data()), qsizetype(packed.zip.size())),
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
    case SaveResult::Saved: return QString::fromStdString(batchDoneText(result_, r.path.toStdString(), archiveBytes));
    case SaveResult::Failed: return msgNotSaved(r.path, r.error);
    case SaveResult::Cancelled: break;
    }
    return QString::fromUtf8(kBatchCancelledText);
}

void BatchRun::end() {
    running_ = false;
    files_.clear();
    plan_.clear();
    result_ = BatchResult{};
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
