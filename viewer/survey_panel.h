// The survey panels beside the stage: the report of what the measuring tool picked (the
// inverse of the chain with its closure, or the data of a curve) and the list of the
// surveyed points of the CRD file in force.
#pragma once

#include <initializer_list>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QWidget>

#include "viewer/host_link.h"
#include "survey/survey.h"
#include "viewer/viewer.h"

class QSortFilterProxyModel;
class QStandardItemModel;

namespace dl {

class PointFilter;

// What the survey panels share: a row of small buttons with the panels' margins, left
// aligned; a table in the panels' dress (monospace, whole rows selected, no editing); and
// each column as wide as its cells and its heading.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> widgets);
void dressTable(QAbstractItemView* t, const char* name);
void fitColumns(QTableView* t);

// The report: the entry line for typed coordinate geometry (cogo_entry.h), a title, the
// table (rows can be selected; Ctrl+C copies the selected rows, or all when none is, as
// tab-separated text), and its commands: close the figure, check the closure, read a
// curve reversed, copy, save as CSV or text, print. It follows the viewer's reportChanged
// signal.
class ReportPanel : public QWidget {
    Q_OBJECT
public:
    ReportPanel(Viewer& viewer, const DesktopHost& host, QWidget* parent = nullptr);

    void refresh();                  // the table from shownReport
    const ReportTable& report() const { return shown_; }
    QTableWidget* table() const { return table_; }
    QString copyText() const;        // the selected rows, or all, as tab-separated text
    void copy();                     // copyText to the clipboard
    void print();                    // the system's print dialog, then printReport

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Viewer& viewer_;
    const DesktopHost& host_;
    ReportTable shown_;
    QLabel* title_;
    QLabel* hint_;
    QTableWidget* table_;
    QPushButton* close_;
    QPushButton* check_;
    QCheckBox* reverse_;
};

// The points: a search field (a point number, or text of the descriptions), the table of
// number, northing, easting, elevation and description, sortable by any column, the
// switch that shows them on the stage, and "Export PNEZD…". Activating a row (double-
// click, Enter) asks for the view to be centred on its point.
class PointPanel : public QWidget {
    Q_OBJECT
public:
    PointPanel(Viewer& viewer, const DesktopHost& host, QWidget* parent = nullptr);

    void rebuild();   // the rows from state.crdList
    QLineEdit* search() const { return search_; }
    QTableView* table() const { return table_; }
    QCheckBox* showPoints() const { return show_; }
    QString countText() const { return count_->text(); }
    // The point of a row as the table shows it now (sorted and filtered).
    const SurveyPoint* pointAtRow(int row) const;

signals:
    void pointActivated(Pt p);

private:
    void updateCount();

    Viewer& viewer_;
    const DesktopHost& host_;
    QLineEdit* search_;
    QStandardItemModel* model_;
    PointFilter* filter_;
    QTableView* table_;
    QLabel* count_;
    QCheckBox* show_;
    QPushButton* export_;
};

}  // namespace dl
