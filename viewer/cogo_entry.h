// The report panel's entry line: coordinate geometry typed as one line of text (the entry
// survey/cogo.h reads), so that a chain needs no clicks: point numbers for their inverse,
// or a record traverse from a start with its closure. Enter shows its report in the panel,
// where it goes out through Copy, CSV…, TXT… and Print… as a clicked chain does.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "viewer/host_link.h"
#include "viewer/viewer.h"

namespace dl {

// The entry, the "adjust" switch (the traverse adjusted by the compass rule; switching it
// works the report shown again) and "PNEZD…", which saves the adjusted points; under them
// the message about an entry that could not be used, until the report changes.
class CogoLine : public QWidget {
    Q_OBJECT
public:
    CogoLine(Viewer& viewer, const DesktopHost& host, QWidget* parent = nullptr);

    QLineEdit* entry() const { return entry_; }
    QString errorText() const { return error_->text(); }

    void enter();   // the entry's report, or its message

private:
    void adjustSwitched();
    void report(const QString& text);   // the report of the text, or its message under the line
    void followReport();

    Viewer& viewer_;
    const DesktopHost& host_;
    QLineEdit* entry_;
    QCheckBox* adjust_;
    QPushButton* save_;
    QLabel* error_;
};

}  // namespace dl
