/*
 * Provides a searchable drop-down of output modes. OutputModeMenuEntries turns the catalogue into
 * ModeMenuEntry values; setEntries fills the combo box with them and disables those carrying a
 * refusal. showPopup replaces the usual list with a frame holding a search line, a notice label
 * and a tree of modes under family headings. Typing filters the tree with ModeMatchesQuery, sets
 * the notice from ModeMenuNotice, refits and places the frame, and moves the current row to the
 * best choosable mode; a click or Return goes to choose. The popup's widget pointers are valid
 * only between showPopup and hidePopup.
 */
#include "ui/mode_menu.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "records/output_modes.h"
#include "shell/mode_catalogue.h"

namespace {

// Item data role carrying the mode number on each mode row; heading rows carry none.
constexpr int kModeRole = Qt::UserRole + 1;
constexpr int kPopupMinimumWidth = 380;

// Number and name separated by two spaces; mode 12 named Cube gives "12  Cube".
QString Caption(const ModeMenuEntry& e) { return QString("%1  %2").arg(e.mode).arg(e.name); }

// An empty word does not count as all digits.
bool AllDigits(const QString& word) {
    return !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

// Mode rows are children of family headings; headings are top-level and have no parent.
bool IsMode(const QTreeWidgetItem* item) { return item && item->parent(); }

}  // namespace

std::vector<ModeMenuEntry> OutputModeMenuEntries() {
    std::vector<ModeMenuEntry> entries;
    for (const OutputMenuEntry& e : OutputMenuEntries()) {
        ModeMenuEntry m;
        m.mode = e.code;
        m.name = QString::fromStdString(e.description);
        m.about = QString::fromUtf8(e.about);
        m.synonym = QString::fromUtf8(VorneskOutputModeNameSynonym(e.code));
        m.family = QString::fromUtf8(ModeFamilyName(e.family));
        m.refusal = QString::fromStdString(e.refusal);
        entries.push_back(std::move(m));
    }
    return entries;
}

// Every word of the query must match. An all-digit word matches when the mode number starts with
// it; otherwise the word must occur in the lowercased name, synonym, about text and, only when
// byFamily, family name. Example: "4 sph" matches mode 42 named Sphere. An empty query matches
// every mode.
bool ModeMatchesQuery(const ModeMenuEntry& e, const QString& query, bool byFamily) {
    const QString words = (e.name + ' ' + e.synonym + ' ' + (byFamily ? e.family : QString()) + ' ' + e.about).toLower();
    const QString number = QString::number(e.mode);
    for (const QString& word : query.toLower().split(' ', Qt::SkipEmptyParts)) {
        if (AllDigits(word) && number.startsWith(word)) continue;
        if (!words.contains(word)) return false;
    }
    return true;
}

// Unlike ModeMatchesQuery this is exact: "1" names mode 1 but not 12, and a name must equal the
// whole whitespace-normalised query, ignoring case.
bool ModeIsNamedBy(const ModeMenuEntry& e, const QString& query) {
    const QString q = query.simplified();
    if (q.isEmpty()) return false;
    if (AllDigits(q)) return q == QString::number(e.mode);
    return q.compare(e.name.simplified(), Qt::CaseInsensitive) == 0;
}

// Empty as soon as any matching mode is choosable. Otherwise the refused match the query names
// exactly is reported, or else the first refused match.
QString ModeMenuNotice(const std::vector<ModeMenuEntry>& entries, const QString& query) {
    const ModeMenuEntry* greyed = nullptr;
    for (const ModeMenuEntry& e : entries) {
        if (!ModeMatchesQuery(e, query)) continue;
        if (e.refusal.isEmpty()) return QString();
        if (!greyed || (ModeIsNamedBy(e, query) && !ModeIsNamedBy(*greyed, query))) greyed = &e;
    }
    if (!greyed) return "no output mode matches";
    return QString("%1 cannot be chosen: %2").arg(Caption(*greyed), greyed->refusal);
}

ModeMenu::ModeMenu(QWidget* parent) : QComboBox(parent) {}

ModeMenu::~ModeMenu() { delete popup_; }

// Items are added in entry order, so row i of the standard model is entry i. A refused entry is
// disabled and shows its refusal as tooltip. With a model of another type only text and data are
// set.
void ModeMenu::setEntries(std::vector<ModeMenuEntry> entries) {
    entries_ = std::move(entries);
    clear();
    auto* model = qobject_cast<QStandardItemModel*>(this->model());
    for (size_t i = 0; i < entries_.size(); ++i) {
        const ModeMenuEntry& e = entries_[i];
        addItem(Caption(e), e.mode);
        QStandardItem* item = model ? model->item(int(i)) : nullptr;
        if (!item) continue;
        item->setEnabled(e.refusal.isEmpty());
        item->setToolTip(e.refusal.isEmpty() ? e.about : e.refusal);
    }
}

void ModeMenu::showPopup() {
    // A second call while the popup is open does nothing.
    if (popup_) return;
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setObjectName("output_menu");
    popup_->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(popup_);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    search_ = new QLineEdit(popup_);
    search_->setObjectName("output_search");
    search_->setPlaceholderText("type a name, a kind or a number");
    search_->setClearButtonEnabled(true);
    column->addWidget(search_);
    notice_ = new QLabel(popup_);
    notice_->setObjectName("output_notice");
    notice_->setWordWrap(true);
    notice_->hide();
    column->addWidget(notice_);
    list_ = new QTreeWidget(popup_);
    list_->setObjectName("output_list");
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setIndentation(12);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    column->addWidget(list_);

    // Families head the list in the order their first mode comes; every row
    // of one height, so that the list's height holds maxVisibleItems rows.
    const int row = std::max(list_->fontMetrics().height() + 6, 16);
    std::vector<std::pair<QString, QTreeWidgetItem*>> families;
    QTreeWidgetItem* current = nullptr;
    for (const ModeMenuEntry& e : entries_) {
        // The linear search keeps first-appearance order, so the entries of one family need not be
        // adjacent.
        auto family = std::find_if(families.begin(), families.end(), [&](const auto& f) { return f.first == e.family; });
        if (family == families.end()) {
            auto* heading = new QTreeWidgetItem(list_, QStringList{e.family});
            // Headings are enabled but not selectable; choose and the arrow-key loop both pass
            // over them.
            heading->setFlags(Qt::ItemIsEnabled);
            QFont bold = heading->font(0);
            bold.setBold(true);
            heading->setFont(0, bold);
            heading->setSizeHint(0, QSize(0, row));
            families.emplace_back(e.family, heading);
            family = families.end() - 1;
        }
        auto* item = new QTreeWidgetItem(family->second, QStringList{Caption(e)});
        item->setData(0, kModeRole, e.mode);
        item->setSizeHint(0, QSize(0, row));
        item->setFlags(e.refusal.isEmpty() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
        item->setToolTip(0, e.refusal.isEmpty() ? e.about : e.refusal);
        if (e.mode == currentData().toInt()) current = item;
    }
    list_->expandAll();

    rowHeight_ = row;
    fitToShownRows();

    // Both connections use the frame as context, so they end when hidePopup deletes it.
    connect(search_, &QLineEdit::textChanged, popup_, [this](const QString& text) { filter(text); });
    connect(list_, &QTreeWidget::itemClicked, popup_, [this](QTreeWidgetItem* item) { choose(item); });
    // On the search line the filter catches navigation keys; on the frame it notices the popup
    // being hidden.
    search_->installEventFilter(this);
    popup_->installEventFilter(this);
    popup_->show();
    // Focus stays in the search line, and the list takes no focus, so all keys pass through
    // eventFilter.
    search_->setFocus();
    if (current) {
        list_->setCurrentItem(current);
        list_->scrollToItem(current, QAbstractItemView::PositionAtCenter);
    }
}

// At most maxVisibleItems rows high, fewer when fewer are shown (never less
// than one), and never off the screen: below the menu, or above it when
// there is no room below.
void ModeMenu::fitToShownRows() {
    // Counts each visible heading plus its visible mode rows.
    int rows = 0;
    for (int f = 0; f < list_->topLevelItemCount(); ++f) {
        const QTreeWidgetItem* family = list_->topLevelItem(f);
        if (family->isHidden()) continue;
        ++rows;
        for (int i = 0; i < family->childCount(); ++i) rows += !family->child(i)->isHidden();
    }
    // No rows: no empty list, the notice says why.
    list_->setVisible(rows > 0);
    // The inner max covers a maxVisibleItems of 0 or less, which would otherwise give clamp an
    // empty range.
    rows = std::clamp(rows, 1, std::max(maxVisibleItems(), 1));
    list_->setFixedHeight(rows * rowHeight_ + 2 * list_->frameWidth());
    popup_->adjustSize();
    // The frame is at least as wide as the combo box, 380 pixels and its own size hint.
    const int width = std::max({this->width(), kPopupMinimumWidth, popup_->sizeHint().width()});
    popup_->resize(width, popup_->sizeHint().height());
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        // The frame flips above the combo box when it would pass the bottom of the available area,
        // and is moved left when it would pass the right edge.
        if (at.y() + popup_->height() > room.bottom()) at.setY(std::max(room.top(), mapToGlobal(QPoint(0, 0)).y() - popup_->height()));
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popup_->width())));
    }
    popup_->move(at);
}

void ModeMenu::hidePopup() {
    if (!popup_) return;
    // The pointers are nulled first, so the queued hidePopup from eventFilter, or any later call,
    // returns at once. The filter is removed before hiding, so this hide raises no new call.
    // deleteLater is used because this can run inside key handling on the search line, a child of
    // the frame.
    QFrame* popup = popup_;
    popup_ = nullptr;
    search_ = nullptr;
    notice_ = nullptr;
    list_ = nullptr;
    popup->removeEventFilter(this);
    popup->hide();
    popup->deleteLater();
}

void ModeMenu::filter(const QString& query) {
    if (!list_) return;
    for (int f = 0; f < list_->topLevelItemCount(); ++f) {
        QTreeWidgetItem* family = list_->topLevelItem(f);
        bool any = false;
        for (int i = 0; i < family->childCount(); ++i) {
            QTreeWidgetItem* item = family->child(i);
            const int32_t mode = item->data(0, kModeRole).toInt();
            // Rows are matched to entries by mode number, so duplicate numbers all resolve to the
            // first such entry.
            const auto e = std::find_if(entries_.begin(), entries_.end(), [mode](const auto& m) { return m.mode == mode; });
            const bool shown = e != entries_.end() && ModeMatchesQuery(*e, query);
            item->setHidden(!shown);
            any = any || shown;
        }
        family->setHidden(!any);
    }
    const QString notice = ModeMenuNotice(entries_, query);
    notice_->setText(notice);
    notice_->setVisible(!notice.isEmpty());
    fitToShownRows();
    selectFirstChoosable();
}

void ModeMenu::selectFirstChoosable() {
    // With an empty query, a current row that is a visible choosable mode under a visible heading
    // is kept; any typed query re-ranks from scratch.
    QTreeWidgetItem* current = list_->currentItem();
    if (IsMode(current) && !current->isHidden() && !current->parent()->isHidden() &&
        (current->flags() & Qt::ItemIsSelectable) && search_->text().isEmpty())
        return;
    // The mode the query names exactly, by number or by name, before the
    // first whose own words match, before the first of a family whose name
    // matches ("goldberg" is a Goldberg solid, not the family's first mode).
    QTreeWidgetItem *first = nullptr, *named = nullptr, *own = nullptr;
    for (int f = 0; f < list_->topLevelItemCount(); ++f) {
        QTreeWidgetItem* family = list_->topLevelItem(f);
        if (family->isHidden()) continue;
        for (int i = 0; i < family->childCount(); ++i) {
            QTreeWidgetItem* item = family->child(i);
            if (item->isHidden() || !(item->flags() & Qt::ItemIsSelectable)) continue;
            if (!first) first = item;
            const int32_t mode = item->data(0, kModeRole).toInt();
            const auto e = std::find_if(entries_.begin(), entries_.end(), [mode](const auto& m) { return m.mode == mode; });
            if (e == entries_.end()) continue;
            if (!named && ModeIsNamedBy(*e, search_->text())) named = item;
            if (!own && ModeMatchesQuery(*e, search_->text(), false)) own = item;
        }
    }
    // With nothing choosable, the current item is set to null and nothing is selected.
    QTreeWidgetItem* chosen = named ? named : own ? own : first;
    list_->setCurrentItem(chosen);
    if (chosen) list_->scrollToItem(chosen);
}

void ModeMenu::choose(QTreeWidgetItem* item) {
    if (!IsMode(item) || !(item->flags() & Qt::ItemIsSelectable)) return;
    // The combo index is looked up by mode number before the popup closes; a mode missing from the
    // combo only closes it.
    const int index = findData(item->data(0, kModeRole));
    hidePopup();
    if (index < 0) return;
    setCurrentIndex(index);
    emit activated(index);
}

bool ModeMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == popup_ && event->type() == QEvent::Hide) {
        // Closed by a click elsewhere.
        QMetaObject::invokeMethod(this, [this] { hidePopup(); }, Qt::QueuedConnection);
        return false;
    }
    if (watched != search_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Moves within the list, on over the headings and greyed modes.
            for (int step = 0; step < 64; ++step) {
                const QTreeWidgetItem* before = list_->currentItem();
                QApplication::sendEvent(list_, event);
                const QTreeWidgetItem* now = list_->currentItem();
                if (!now || now == before || (now->flags() & Qt::ItemIsSelectable)) break;
            }
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // On a heading, a greyed mode or no row, choose returns early and the popup stays
            // open.
            choose(list_->currentItem());
            return true;
        case Qt::Key_Escape:
            hidePopup();
            return true;
        default:
            return false;
    }
}
