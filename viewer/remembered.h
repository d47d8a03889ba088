// What the desktop program remembers from one run to the next: the window's place and
// size, the folder each file dialog was last used in, the stitch and sheet toggles, and
// the drawings opened recently. Kept in the user's settings store (QSettings); a window
// given no store remembers nothing, which is how the tests of the bare window run.
#pragma once

#include <memory>

#include <QByteArray>
#include <QList>
#include <QSettings>
#include <QString>
#include <QStringList>

namespace dl {

// The files of one drawing opened from disk: its PL1, and the PL2 and CRD files that
// were in force with it (empty when there were none).
struct RecentDrawing {
    QString pl1, pl2, crd;
    bool operator==(const RecentDrawing&) const = default;
    // The paths to hand over when reopening, CRD first so that the first build already
    // resolves point references, then PL1 and PL2; absent files left out.
    QStringList files() const;
};

inline constexpr int kRecentMax = 8;

// `list` with `d` in front; an older entry of the same PL1 file is dropped, and the list
// is cut to kRecentMax entries.
QList<RecentDrawing> withRecent(QList<RecentDrawing> list, const RecentDrawing& d);

// The menu label of an entry: the drawing's stem, and "+ CRD" when points go with it.
QString recentLabel(const RecentDrawing& d);

// The file dialogs whose folders are remembered, one each.
enum class DialogFolder { Open, Batch, ExportDxf, SaveZip };

class Remembered {
public:
    explicit Remembered(std::shared_ptr<QSettings> store = nullptr) : store_(std::move(store)) {}
    bool active() const { return store_ != nullptr; }

    QByteArray windowGeometry() const;
    void setWindowGeometry(const QByteArray& g);

    // The folder last used by the dialog, or empty.
    QString folder(DialogFolder d) const;
    // Remembers the folder that holds `filePath`.
    void setFolderOf(DialogFolder d, const QString& filePath);

    bool stitch() const;
    bool sheet() const;
    void setStitch(bool on);
    void setSheet(bool on);

    QList<RecentDrawing> recent() const;
    void addRecent(const RecentDrawing& d);

private:
    std::shared_ptr<QSettings> store_;
};

}  // namespace dl
