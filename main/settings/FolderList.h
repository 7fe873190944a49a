#pragma once
// Folder paths, one row each: the folder's icon, the path with "~" for the home folder (cut
// in the middle when long), an orange "missing" mark when nothing exists there, and a remove
// button that removes every copy of that path. At most 110 pixels high, scrolling beyond;
// the empty text, centred and at least 36 high, stands in for an empty list.
#include <QWidget>
#include <string>
#include <vector>

#include "main/settings/Binding.h"

class QLabel;
class QScrollArea;

namespace cratel {

class FolderList : public QWidget {
public:
    FolderList(Binding<std::vector<std::string>> paths, const QString& emptyText, QWidget* parent = nullptr);

    static constexpr int maxHeight = 110;
    static constexpr int emptyMinHeight = 36;

    // `paths` without any entry equal to `path`, the rest in order.
    static std::vector<std::string> removing(const std::vector<std::string>& paths, const std::string& path);

    void setEmptyText(const QString& text);
    // Reads the binding again and checks every folder afresh.
    void refresh();

    struct Row {
        QWidget* row;
        QString shownPath;
        bool missing;
        QWidget* removeButton;
    };
    const std::vector<Row>& rows() const { return rows_; }
    QLabel* emptyLabel() const { return empty_; }
    QScrollArea* scrollArea() const { return scroll_; }

private:
    Row makeRow(const std::string& path);

    Binding<std::vector<std::string>> paths_;
    QLabel* empty_;
    QScrollArea* scroll_;
    std::vector<Row> rows_;
};

}  // namespace cratel
