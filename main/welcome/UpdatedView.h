#pragma once
// The what's-new window's content: the icon with a check badge, "Cratel updated to version
// X" and a note that everything stayed as it was, the new version's lines in a box (left out
// when there are none), and "Great", the default button.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QPushButton;

namespace cratel {

class UpdatedView : public QWidget {
public:
    static constexpr int width = 460;

    UpdatedView(const std::string& version, const std::vector<std::string>& notes, std::function<void()> close,
                QWidget* parent = nullptr);

    QPushButton* greatButton() const { return great_; }

private:
    QWidget* header(const std::string& version);
    QWidget* notesBox(const std::vector<std::string>& notes);

    QPushButton* great_ = nullptr;
};

}  // namespace cratel
