// The Plot dialog: paper, orientation, scale and content of a plot of the open drawing,
// a line that says what the layout makes of them, and the ways out: preview, printer,
// PDF, PNG and SVG. The layout and the painting are plot/'s; the dialog only gathers the
// choices, shows the outcome and hands the bytes to the desktop host's save dialog.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <thread>

#include <QDialog>
#include <QSizeF>
#include <QString>

#include "plot/layout.h"
#include "plot/render.h"
#include "viewer/host_link.h"
#include "viewer/remembered.h"
#include "render/style.h"
#include "viewer/viewer.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPrinter;
class QPushButton;
class QSpinBox;

namespace dl {

// The scale a choice names: "fit", "sheet", feet per inch ("50", "12.5", "50'") or the
// way the scale list shows it ("1\" = 50'"); none for anything else or for no length.
std::optional<PlotScale> scaleOfChoice(const QString& text);

// The request the choices make; none, with `error` saying why, when the scale is not
// understood.
std::optional<PlotRequest> plotRequestOf(const PlotChoices& c, QString& error);

// The dialog's line about a layout: its error; or the paper as it stands, the scale and
// the pages ("ARCH-D landscape, 1\" = 40', 1 page", "A3 portrait, 1\" = 20', 6 pages (2 × 3)"),
// and the empty tiles left out; or, when the content does not fit and is not split, the
// note and what one page shows.
QString layoutLine(const PlotLayout& l);

class PlotDialog : public QDialog {
    Q_OBJECT
public:
    // `stageSize` gives the stage's size in pixels now, for plotting the current view.
    // The choices start as `remembered` last kept them, and every change is kept there.
    // A host that cannot save (none given to the window) leaves the save buttons disabled.
    PlotDialog(Viewer& viewer, const DesktopHost& host, Remembered& remembered, std::function<QSizeF()> stageSize,
               QWidget* parent = nullptr);

    PlotChoices choices() const;
    void setChoices(const PlotChoices& c);
    void applyPalette(const Palette& p);

    // Lays the plot out again for the drawing as it stands and updates the line, the
    // buttons and the title. The dialog does this whenever a choice changes, when it is
    // shown, when the drawing is repainted and before every action.
    void refresh();
    const PlotLayout& layout() const { return layout_; }
    QString lineText() const;

    // The actions of the buttons. The printer paths paint every page on the printer,
    // each page set to its own paper, full page.
    bool printOn(QPrinter& printer);
    void preview();
    void print();
    void savePdf();
    void savePng();
    void saveSvg();

    // Print and the saves ask for the printer or the file first; the dialog then closes
    // and the pages are painted on a worker thread from a copy of the drawing as it was
    // shown, telling renderProgress as they go. A file is written only once all of it is
    // painted; cancelRender stops the painting and writes nothing. The status line says
    // what became of it: saved or sent, cancelled, or not saved and why.
    bool rendering() const { return rendering_; }
    void cancelRender();
    ~PlotDialog() override;

signals:
    void renderProgress(int percent);   // 0 when the painting starts
    void renderEnded();                 // painted, failed or cancelled: the strip can go

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool ready() const;   // a drawing and a layout with pages
    bool canSave() const;
    PlotJob job() const;
    PlotLook look() const;
    void choicesChanged();
    // Paints a file or a printer's pages from the copy: the bytes (empty for a printer),
    // or none with the reason. `progress` takes the percent done and is false once the
    // painting is to stop.
    using Render = std::function<std::optional<QByteArray>(const PlotJob& job, const std::function<bool(int)>& progress,
                                                            QString& error)>;
    // What to do with the bytes painted, on the window's thread.
    using Finish = std::function<void(const QByteArray& bytes)>;
    using Failed = std::function<void(const QString& error)>;
    void saveRendered(const QString& extension, const QString& filterName, const QString& what, Render render);
    void startRender(const QString& target, Render render, Finish finish, Failed failed);
    void rendered(std::optional<QByteArray> bytes, const QString& error, bool stopped, const Finish& finish,
                  const Failed& failed);

    Viewer& viewer_;
    const DesktopHost& host_;
    Remembered& remembered_;
    std::function<QSizeF()> stageSize_;
    PlotLayout layout_;
    bool restoring_ = false;
    bool rendering_ = false;
    bool cancelled_ = false;   // Cancel pressed while painting
    std::jthread renderer_;

    QComboBox* paper_ = nullptr;
    QComboBox* orientation_ = nullptr;
    QComboBox* scale_ = nullptr;
    QComboBox* content_ = nullptr;
    QCheckBox* color_ = nullptr;
    QCheckBox* tile_ = nullptr;
    QSpinBox* dpi_ = nullptr;
    std::array<QDoubleSpinBox*, kPens> pens_{};   // mm by pen
    QLabel* line_ = nullptr;
    QPushButton* preview_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* pdf_ = nullptr;
    QPushButton* png_ = nullptr;
    QPushButton* svg_ = nullptr;
};

}  // namespace dl
