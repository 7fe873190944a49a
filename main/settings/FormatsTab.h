#pragma once
// The "File Types" tab: one switch per audio format with its count of indexed tracks and its
// extensions, and the two preset buttons. A change applies at the next search.
#include <QString>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include "main/core/Formats.h"
#include "main/core/Prefs.h"
#include "main/index/IndexStatus.h"
#include "main/settings/Redraw.h"

class QLabel;
class QPushButton;

namespace cratel {

class RowToggle;

class FormatsTab : public QWidget {
public:
    FormatsTab(Prefs& prefs, IndexStatus& status, QWidget* parent = nullptr);

    // ".aiff .aif .aifc", then " — " and the translated note.
    static std::string extensions(const AudioFormat& format);
    static std::string caption(const AudioFormat& format);
    // The count as plain digits; empty when the counts have no entry for the format.
    static QString badge(const std::vector<int64_t>& counts, size_t format);
    // The set with the format's id switched on or off.
    static std::set<std::string> switching(std::set<std::string> enabled, const std::string& id, bool on);
    static std::set<std::string> allIds();

    void refresh();

    RowToggle* formatToggle(size_t format) const { return toggles_.at(format); }
    QLabel* countBadge(size_t format) const { return badges_.at(format); }
    QPushButton* commonButton() const { return common_; }
    QPushButton* allButton() const { return all_; }

private:
    QWidget* formatCell(size_t format);

    Prefs& prefs_;
    IndexStatus& status_;
    std::vector<RowToggle*> toggles_;
    std::vector<QLabel*> badges_;
    QPushButton* common_ = nullptr;
    QPushButton* all_ = nullptr;
    bool syncing_ = false;
    Redraw redraw_;
};

}  // namespace cratel
