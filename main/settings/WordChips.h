#pragma once
// Words as chips in a grid: as many columns of at least 110 pixels as the width allows, each
// chip at its column's leading edge, rows 6 apart. A chip is the word on one line (cut when
// too long) and a remove ("×") or add ("+") symbol on a capsule; a click anywhere on it runs
// the action with its word.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;

namespace cratel {

class WordChips : public QWidget {
public:
    WordChips(std::vector<std::string> words, bool removable, std::function<void(const std::string&)> action,
              QWidget* parent = nullptr);

    static constexpr int minColumnWidth = 110;
    static constexpr int rowSpacing = 6;
    static constexpr int columnSpacing = 8;
    // Columns that fit in `width`.
    static int columnsFor(int width);

    const std::vector<std::string>& words() const { return words_; }
    const std::vector<QAbstractButton*>& chips() const { return chips_; }
    // The word as its chip shows it: cut at its end only when the column is too narrow.
    QString shownText(size_t chip) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Chip;
    QAbstractButton* chip(const std::string& word);
    void place();

    std::vector<std::string> words_;
    bool removable_;
    std::function<void(const std::string&)> action_;
    std::vector<QAbstractButton*> chips_;
};

}  // namespace cratel
