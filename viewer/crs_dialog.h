// "Coordinate system…": the drawing's system picked from PROJ's database, searched by
// name or code, each entry with its unit; systems not in feet are listed but cannot be
// picked. "Use" takes the system for the open drawing (remembered in the settings, never
// written into the drawing's folder), "Write .prj" also writes it as NAME.prj beside the
// PL1 file. A system the drawing does not lie in is refused with the command line's
// message, in the dialog's line.
#pragma once

#include <QDialog>

#include "gis/crs_catalog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace dl {

class GisPlace;

class CrsDialog : public QDialog {
    Q_OBJECT
public:
    CrsDialog(GisPlace& place, QWidget* parent);

    // Fills the list with what the search field finds (it runs by itself shortly after
    // typing stops).
    void search();
    // Selects the entry with the code ("EPSG:2239"; empty: local coordinates); false
    // when it is not listed or cannot be picked.
    bool select(const QString& code);
    // "Use" and "Write .prj": false when the selected system was refused.
    bool useSelected();
    bool writePrjOfSelected();
    QString line() const;

private:
    const gis::CrsEntry* selected() const;
    void showNow();

    GisPlace& place_;
    std::vector<gis::CrsEntry> found_;
    QLineEdit* query_;
    QTreeWidget* list_;
    QLabel* line_;
    QPushButton* use_;
    QPushButton* writePrj_;
    QTimer* typing_;
};

}  // namespace dl
