/*
 * Shows Windows-1252 texts as list entries and keeps the original bytes in a parallel vector, so
 * an entry's row is also its index there. User selections reach the owner's callback by two ways:
 * the selection signal for a new entry, and the mouse handler for a click on the one already
 * selected. Changes by the program block the signal. A generation counter lets the mouse handler
 * notice that the callback rebuilt the list during a press.
 */
#include "app/desktop/CategoryListBox.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <algorithm>

#include "platform/Text1252.h"

namespace sarvello::desktop {

CategoryListBox::CategoryListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    // The signal also comes when a selection is removed; the second test keeps that case from
    // being told as a choice.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (onUserSelection && selectedCategory()) onUserSelection();
    });
}

void CategoryListBox::setCategories(const std::vector<std::string>& categories) {
    // clear() and clearSelection() can change the selection; with signals blocked, the rebuild
    // does not call the owner back.
    const QSignalBlocker quiet(this);
    const int scrolled = verticalScrollBar()->value();
    categories_ = categories;
    ++generation_;
    clear();
    for (const std::string& category : categories_)
        addItem(QString::fromStdString(toUtf8(category)));
    clearSelection();
    setCurrentRow(-1, QItemSelectionModel::NoUpdate);
    verticalScrollBar()->setValue(scrolled);
}

void CategoryListBox::setCurrentEntry(int row) {
    const QSignalBlocker quiet(this);
    setCurrentRow(row, QItemSelectionModel::NoUpdate);
}

// The pointer leads into categories_, so it holds only until the next setCategories; copy the text
// before rebuilding the list.
const std::string* CategoryListBox::selectedCategory() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty()) return nullptr;
    const int index = row(selected.front());
    if (index < 0 || static_cast<std::size_t>(index) >= categories_.size()) return nullptr;
    return &categories_[static_cast<std::size_t>(index)];
}

void CategoryListBox::mousePressEvent(QMouseEvent* event) {
    QListWidgetItem* pressed = itemAt(event->position().toPoint());
    // Read before the base handler runs, because that handler changes the selection. A newly
    // selected entry is told through the signal, and this flag keeps it from being told twice.
    const bool wasSelected = pressed && pressed->isSelected();
    const unsigned before = generation_;
    QListWidget::mousePressEvent(event);
    // A click on the selected entry changes no selection, yet it counts. (If
    // the press rebuilt the list, pressed is gone and the press has been told.)
    if (wasSelected && generation_ == before && pressed->isSelected() && onUserSelection)
        onUserSelection();
}

bool CategoryListBox::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QListWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid()) {
        // Cut when the text with its margins needs more than the row's width.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QRect row = visualRect(index);
        option.rect = row;
        // Takes the narrower of row and viewport: with a row of 150 pixels in a viewport of 120, a
        // text needing 130 is cut and gets its tooltip.
        if (itemDelegateForIndex(index)->sizeHint(option, index).width() >
            std::min(row.width(), viewport()->width())) {
            QToolTip::showText(help->globalPos(), index.data().toString(), viewport(), row);
            return true;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

void CategoryListBox::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    if (count() > 0 || !hasFocus()) return;
    QPainter painter(viewport());
    QStyleOptionFocusRect mark;
    mark.initFrom(this);
    mark.rect = viewport()->rect();
    mark.backgroundColor = palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &mark, &painter, this);
}

// Without entries no item is repainted when the focus changes, so the viewport is asked to repaint
// and the mark appears or goes.
void CategoryListBox::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    if (count() == 0) viewport()->update();
}

void CategoryListBox::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    if (count() == 0) viewport()->update();
}

}  // namespace sarvello::desktop
