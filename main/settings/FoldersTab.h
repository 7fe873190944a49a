#pragma once
// The "Where to Search" tab: the whole-disk and external-drive switches, the extra (or only)
// folders, the folders never searched, and the index's status with "Rescan Now".
#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "main/core/Prefs.h"
#include "main/index/IndexStatus.h"
#include "main/settings/Redraw.h"
#include "main/settings/SettingsServices.h"

class QLabel;
class QPushButton;

namespace cratel {

class FolderList;
class RowToggle;
class SectionBox;
class Spinner;

class FoldersTab : public QWidget {
public:
    FoldersTab(Prefs& prefs, IndexStatus& status, SettingsServices services, QWidget* parent = nullptr);

    // The status line: updating while a walk runs, the long form once a full scan completed,
    // else the short one. The count uses the locale's grouping.
    static std::string statusText(int64_t count, bool scanning, double lastScanSeconds,
                                  std::optional<IndexStatus::Date> lastScanDate);
    // `list` with the chosen paths it does not hold yet appended, in the order chosen.
    static std::vector<std::string> appending(const std::vector<std::string>& list, const std::vector<std::string>& chosen);

    void refresh();

    RowToggle* wholeDiskToggle() const { return wholeDisk_; }
    RowToggle* externalToggle() const { return external_; }
    SectionBox* folderSection() const { return folderSection_; }
    FolderList* folderList() const { return folders_; }
    FolderList* excludedList() const { return excluded_; }
    QPushButton* addFolderButton() const { return addFolder_; }
    QPushButton* excludeFolderButton() const { return excludeFolder_; }
    Spinner* spinner() const { return spinner_; }
    QLabel* statusLine() const { return statusLine_; }
    QPushButton* rescanButton() const { return rescan_; }

private:
    void refreshStatus();
    void pickFolders(Setting<std::vector<std::string>>& list);

    Prefs& prefs_;
    IndexStatus& status_;
    SettingsServices services_;
    RowToggle* wholeDisk_ = nullptr;
    RowToggle* external_ = nullptr;
    SectionBox* folderSection_ = nullptr;
    FolderList* folders_ = nullptr;
    FolderList* excluded_ = nullptr;
    QPushButton* addFolder_ = nullptr;
    QPushButton* excludeFolder_ = nullptr;
    Spinner* spinner_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QPushButton* rescan_ = nullptr;
    bool syncing_ = false;
    Redraw redraw_;        // the settings
    Redraw statusRedraw_;  // the index's status
};

}  // namespace cratel
