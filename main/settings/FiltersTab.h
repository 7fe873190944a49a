#pragma once
// The "Filters" tab: the words that hide files from the results (typed, or added from ten
// suggestions) and the switch and slider that hide small files.
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "main/core/Prefs.h"
#include "main/settings/Redraw.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace cratel {

class RowToggle;
class SectionBox;
class WordChips;

class FiltersTab : public QWidget {
public:
    explicit FiltersTab(Prefs& prefs, QWidget* parent = nullptr);

    static const std::vector<std::string>& suggestions();
    // The suggestions no excluded word equals, letter case aside, in their order.
    static std::vector<std::string> availableSuggestions(const std::vector<std::string>& excluded);
    // "Add" is enabled: the typed text holds more than spaces and tabs.
    static bool canAdd(const QString& typed);
    // What adding the typed text does: the new list (none when nothing is added) and whether
    // the field is cleared.
    struct Adding {
        std::optional<std::vector<std::string>> words;
        bool clearField = false;
    };
    static Adding adding(const std::vector<std::string>& excluded, const QString& typed);
    // Every entry equal to `word` (letter case counts) removed.
    static std::vector<std::string> removing(const std::vector<std::string>& excluded, const std::string& word);
    // The slider's label for a stored size, one decimal and a full stop in any locale.
    static QString sizeText(double megabytes);
    // The slider runs from 0.2 to 5.0 MB in tenths.
    static constexpr int sliderMin = 2;
    static constexpr int sliderMax = 50;

    void refresh();

    QLineEdit* wordField() const { return field_; }
    QPushButton* addButton() const { return addButton_; }
    WordChips* excludedChips() const { return excludedChips_; }
    WordChips* quickAddChips() const { return quickChips_; }
    QLabel* quickAddLabel() const { return quickLabel_; }
    QLabel* emptyText() const { return emptyText_; }
    RowToggle* hideSmallToggle() const { return hideSmall_; }
    QSlider* slider() const { return slider_; }
    QLabel* sizeLabel() const { return sizeLabel_; }
    QWidget* sliderRow() const { return sliderRow_; }

private:
    void add();
    void replaceChips();
    void sliderChanged(int tenths);

    Prefs& prefs_;
    SectionBox* words_ = nullptr;
    QLineEdit* field_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QWidget* wordsHolder_ = nullptr;  // keep the chips' places while they are made anew
    QWidget* quickHolder_ = nullptr;
    WordChips* excludedChips_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QLabel* quickLabel_ = nullptr;
    WordChips* quickChips_ = nullptr;
    RowToggle* hideSmall_ = nullptr;
    QWidget* sliderRow_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    bool syncing_ = false;
    Redraw redraw_;
};

}  // namespace cratel
