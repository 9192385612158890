#include "app/desktop/CategoryListBox.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include "platform/Text1252.h"

namespace sarvello::desktop {

CategoryListBox::CategoryListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (onUserSelection && selectedCategory()) onUserSelection();
    });
}

void CategoryListBox::setCategories(const std::vector<std::string>& categories) {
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

const std::string* CategoryListBox::selectedCategory() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty()) return nullptr;
    const int index = row(selected.front());
    if (index < 0 || static_cast<std::size_t>(index) >= categories_.size()) return nullptr;
    return &categories_[static_cast<std::size_t>(index)];
}

void CategoryListBox::mousePressEvent(QMouseEvent* event) {
    QListWidgetItem* pressed = itemAt(event->position().toPoint());
    const bool wasSelected = pressed && pressed->isSelected();
    const unsigned before = generation_;
    QListWidget::mousePressEvent(event);
    // A click on the selected entry changes no selection, yet it counts. (If
    // the press rebuilt the list, pressed is gone and the press has been told.)
    if (wasSelected && generation_ == before && pressed->isSelected() && onUserSelection)
        onUserSelection();
}

}  // namespace sarvello::desktop
