#pragma once
// A single-selection list that tells its owner whenever the user selects an
// entry: a new selection by mouse or keyboard, or a click on the entry that
// is already selected. Changes made by the program itself tell nothing.

#include <QListWidget>
#include <functional>
#include <string>
#include <vector>

namespace sarvello::desktop {

class CategoryListBox : public QListWidget {
  public:
    explicit CategoryListBox(QWidget* parent);

    std::function<void()> onUserSelection;

    // Replaces the entries with these Windows-1252 texts, shown as given,
    // with no entry selected; the scroll position stays.
    void setCategories(const std::vector<std::string>& categories);
    // Puts the keyboard's place on the entry at row, selecting nothing, so
    // that Space or a move goes on from there.
    void setCurrentEntry(int row);
    // The Windows-1252 text of the selected entry, if one is selected.
    const std::string* selectedCategory() const;
    // The entries' Windows-1252 texts, in the order shown.
    const std::vector<std::string>& categories() const { return categories_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    // A name cut short with "…" shows whole as the entry's tooltip.
    bool viewportEvent(QEvent* event) override;
    // An empty list with the focus shows the focus mark all the same.
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    std::vector<std::string> categories_;
    unsigned generation_ = 0;  // counts rebuilds
};

}  // namespace sarvello::desktop
