/*
 * Lets the user search the coordinate system catalogue and apply one system to the drawing's
 * place. Typing restarts a single-shot timer, so search runs once the field has been still for the
 * pause. search refills the tree and found_ in the same order, and selected relies on that to map
 * the current row back to its entry. useSelected passes the choice through GisPlace's refusal
 * check before applying it, or clears the system for local coordinates, and writePrjOfSelected
 * applies the system before asking GisPlace to write the file. The line under the list shows the
 * current system, a refusal, or the outcome of a write.
 */
#include "viewer/crs_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "viewer/gis_command.h"

namespace dl {
namespace {

constexpr int kTypingPauseMs = 200;
// Passed to the catalogue search as its limit on the entries it returns.
constexpr std::size_t kListed = 300;

// Read once, on the first opening of the dialog.
const gis::CrsCatalog& catalog() {
    // A function-local static, built on the first call and then shared by every dialog opened
    // later.
    static const gis::CrsCatalog c;
    return c;
}

QString codeOf(const gis::CrsEntry& e) { return QString::fromStdString(e.code); }

}  // namespace

CrsDialog::CrsDialog(GisPlace& place, QWidget* parent) : QDialog(parent), place_(place) {
    setObjectName(QStringLiteral("crsDialog"));
    setWindowTitle(QStringLiteral("Coordinate system"));
    query_ = new QLineEdit(this);
    query_->setObjectName(QStringLiteral("crsSearch"));
    query_->setPlaceholderText(QStringLiteral("name or code: 2239, Georgia East, UTM zone 17N, local"));
    query_->setClearButtonEnabled(true);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("crsList"));
    list_->setHeaderLabels({QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("unit")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    list_->header()->setStretchLastSection(false);
    line_ = new QLabel(this);
    line_->setObjectName(QStringLiteral("crsLine"));
    line_->setWordWrap(true);
    line_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    use_ = new QPushButton(QStringLiteral("Use"), this);
    use_->setObjectName(QStringLiteral("btnUseCrs"));
    use_->setDefault(true);
    writePrj_ = new QPushButton(QStringLiteral("Write .prj"), this);
    writePrj_->setObjectName(QStringLiteral("btnWritePrj"));
    writePrj_->setToolTip(QStringLiteral("use the system and write it as NAME.prj beside the drawing's PL1 file"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnCloseCrs"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(writePrj_);
    buttons->addWidget(use_);
    buttons->addWidget(close);
    auto* v = new QVBoxLayout(this);
    v->addWidget(query_);
    v->addWidget(list_, 1);
    v->addWidget(line_);
    v->addLayout(buttons);
    resize(640, 420);

    typing_ = new QTimer(this);
    typing_->setSingleShot(true);
    typing_->setInterval(kTypingPauseMs);
    // Each keystroke restarts the timer, so a burst of typing gives one search 200 ms after the
    // last key.
    connect(query_, &QLineEdit::textChanged, typing_, qOverload<>(&QTimer::start));
    connect(typing_, &QTimer::timeout, this, &CrsDialog::search);
    connect(use_, &QPushButton::clicked, this, [this] {
        if (useSelected()) accept();
    });
    connect(writePrj_, &QPushButton::clicked, this, &CrsDialog::writePrjOfSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (useSelected()) accept();
    });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
        use_->setEnabled(selected() != nullptr);
        // Write .prj stays off for the local entry, which has no system to write.
        writePrj_->setEnabled(selected() && !selected()->local());
    });
    // The first search fills the list from the empty query before the dialog is shown.
    search();
    showNow();
}

void CrsDialog::showNow() {
    const auto& c = place_.crs();
    line_->setText(QStringLiteral("now: ") + (c ? QString::fromStdString(c->label())
                                                : QStringLiteral("local (assumed) coordinates, no system")));
}

void CrsDialog::search() {
    // A direct call replaces any timed search still pending for the same text.
    typing_->stop();
    found_ = catalog().search(query_->text().toStdString(), kListed);
    // Clearing and refilling in the order of found_ keeps row i of the tree describing found_[i],
    // which selected() depends on.
    list_->clear();
    for (const gis::CrsEntry& e : found_) {
        auto* item = new QTreeWidgetItem(list_, {codeOf(e), QString::fromStdString(e.name),
                                                 QString::fromStdString(gis::unitLabel(e))});
        item->setToolTip(1, QString::fromStdString(e.area));
        if (!e.usableForDrawing()) {
            // Such a row is listed but cannot be clicked, reached by keys or chosen by select().
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            item->setToolTip(2, QStringLiteral("a drawing is in feet: pick a system in US survey feet or international feet"));
        }
    }
    list_->resizeColumnToContents(0);
    list_->resizeColumnToContents(2);
    // A refilled list has no current item, so both buttons stay off until currentItemChanged turns
    // them on.
    use_->setEnabled(false);
    writePrj_->setEnabled(false);
}

bool CrsDialog::select(const QString& code) {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        // Matches the code column exactly; a row made unselectable in search is skipped, so select
        // returns false for it even though it is listed.
        if (item->text(0) == code && (item->flags() & Qt::ItemIsSelectable)) {
            list_->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

const gis::CrsEntry* CrsDialog::selected() const {
    const int row = list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : -1;
    // Bounds the row and checks usability on found_ itself rather than on the row flags, so no
    // row, or an unusable one, gives null.
    return row >= 0 && row < int(found_.size()) && found_[std::size_t(row)].usableForDrawing() ? &found_[std::size_t(row)]
                                                                                               : nullptr;
}

bool CrsDialog::useSelected() {
    const gis::CrsEntry* e = selected();
    if (!e) return false;
    if (e->local()) {
        // Local coordinates clear the system with an empty code, with no refusal check.
        place_.choose(std::nullopt, QString());
        showNow();
        return true;
    }
    std::string err;
    const auto c = gis::parseCrs(e->code, err);
    // Holds either the parser's error text or GisPlace's refusal; an empty refusal means the
    // system is accepted.
    QString why = c ? place_.refusal(*c) : QString::fromStdString(err);
    if (!why.isEmpty()) {
        line_->setText(why);
        return false;
    }
    place_.choose(c, codeOf(*e));
    showNow();
    return true;
}

bool CrsDialog::writePrjOfSelected() {
    // The system is applied first; a refusal leaves its message in the line and nothing is
    // written.
    if (!selected() || selected()->local() || !useSelected()) return false;
    QString error;
    const auto path = place_.writePrj(error);
    // Shows the written path on success, or GisPlace's error text when nothing was written.
    line_->setText(path ? QStringLiteral("written: %1").arg(*path) : QStringLiteral("not written \u2014 %1").arg(error));
    return path.has_value();
}

QString CrsDialog::line() const { return line_->text(); }

}  // namespace dl
