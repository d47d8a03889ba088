/*
 * Builds the one-line coordinate geometry entry under the report panel and passes each entered
 * line, with the state of the adjust switch, to Viewer::enterCogo. The viewer's reportChanged
 * signal drives followReport, which hides the message and sets the PNEZD button from the typed
 * report the viewer now holds. report only ever shows a message, and only when enterCogo returns a
 * non-empty one. The switch works again the text stored with the typed report, not what the line
 * holds now.
 */
#include "viewer/cogo_entry.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "render/style.h"
#include "viewer/survey_commands.h"
#include "viewer/widgets.h"

namespace dl {

CogoLine::CogoLine(Viewer& viewer, const DesktopHost& host, QWidget* parent)
    : QWidget(parent), viewer_(viewer), host_(host) {
    setObjectName(QStringLiteral("cogoLine"));
    entry_ = new QLineEdit(this);
    entry_->setObjectName(QStringLiteral("cogoEntry"));
    entry_->setFont(monoFont(12));
    entry_->setClearButtonEnabled(true);
    entry_->setPlaceholderText(QStringLiteral("1 3 4 2 1, or 1; N 86 58 48 W 512.39; \u2026"));
    entry_->setToolTip(QStringLiteral(
        "Enter reports without clicks:\n"
        "  1 3 4 2 1                     the inverse of CRD points by number\n"
        "  START; COURSE; COURSE \u2026      a record traverse and its closure\n"
        "START is a CRD point number or N,E (5000.00,5000.00). A course is a\n"
        "bearing and distance, N 86 58 48 W 512.39 or S 4\u00b010' E 100.5, or a\n"
        "curve, C R 1000 D 16 38 00 L (radius, delta, left or right; CB bearing\n"
        "for its chord bearing)."));
    // Its state is read at every Enter by report, and toggling it reworks only the typed report
    // already shown (adjustSwitched).
    adjust_ = switchBox(QStringLiteral("adjust"), "chkCogoAdjust",
                        QStringLiteral("adjust the typed traverse by the compass rule: each course's correction, "
                                       "the adjusted coordinates and the adjusted area"),
                        this);
    save_ = smallButton(QStringLiteral("PNEZD\u2026"), "btnCogoPnezd",
                        QStringLiteral("save the adjusted points of the typed traverse as a PNEZD file"), this);
    // Hidden until an entry cannot be used; word wrap lets a long message run over several lines
    // under the row.
    error_ = plainLabel(QString(), "cogoError", this);
    error_->setFont(monoFont(11));
    error_->setWordWrap(true);
    error_->hide();

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(entry_, 1);
    row->addWidget(adjust_);
    row->addWidget(save_);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 0, 12, 6);
    v->setSpacing(4);
    v->addLayout(row);
    v->addWidget(error_);

    connect(entry_, &QLineEdit::returnPressed, this, &CogoLine::enter);
    connect(adjust_, &QCheckBox::toggled, this, &CogoLine::adjustSwitched);
    // The button's enabled state is kept by followReport, so a click always has adjusted points to
    // save.
    connect(save_, &QPushButton::clicked, this, [this] { exportAdjustedPnezd(viewer_, host_); });
    connect(&viewer_, &Viewer::reportChanged, this, &CogoLine::followReport);
    // Called once here so the message starts hidden and the button matches any typed report the
    // viewer already holds.
    followReport();
}

void CogoLine::enter() { report(entry_->text()); }

// The typed report shown is worked again with or without the adjustment, from the entry
// that made it (the line may have been edited since).
void CogoLine::adjustSwitched() {
    if (viewer_.state.typed) report(viewer_.state.typed->text);
}

void CogoLine::report(const QString& text) {
    const QString error = viewer_.enterCogo(text, adjust_->isChecked());
    if (error.isEmpty()) return;   // the new report clears any message (followReport)
    error_->setText(error);
    error_->show();
}

void CogoLine::followReport() {
    error_->clear();
    error_->hide();
    // On only when there is a typed report and its adjusted list has points; a report with no
    // adjusted points leaves it off.
    save_->setEnabled(viewer_.state.typed && !viewer_.state.typed->adjusted.empty());
}

}  // namespace dl
