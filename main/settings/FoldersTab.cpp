/*
 * Builds the settings page that decides where the search looks and reports on the index. User
 * actions write to `prefs_`, whose change signal brings the page back through `refresh()`, so the
 * widgets follow the settings and not the other way round. The index has its own signal and its
 * own `Redraw`, which touches the status row alone. The folder lists work on bindings to the
 * settings, while the add buttons go through `pickFolders()`. File choosing and rescanning are
 * callbacks in `services_` and may be absent.
 */
#include "main/settings/FoldersTab.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "main/core/L.h"
#include "main/settings/FolderList.h"
#include "main/settings/SectionBox.h"
#include "main/settings/SettingsPage.h"
#include "main/settings/SettingsText.h"
#include "main/ui/RowToggle.h"
#include "main/ui/Spinner.h"

namespace cratel {

using namespace SettingsText;

// A running scan wins over everything else, even when an earlier scan has a date. The date only
// selects the long form and is not itself shown. The count is formatted first, so with an English
// locale 12345 reads "12,345" in each of the three texts.
std::string FoldersTab::statusText(int64_t count, bool scanning, double lastScanSeconds,
                                   std::optional<IndexStatus::Date> lastScanDate) {
    const std::string n = QLocale().toString(qlonglong(count)).toStdString();
    if (scanning) return L("%@ tracks · updating…", n);
    if (lastScanDate)
        return L("%@ tracks indexed · last full scan took %.1fs · new files appear automatically", n, lastScanSeconds);
    return L("%@ tracks indexed", n);
}

// Works on a copy and leaves `list` as it was. With {a, b} held and {b, c} chosen, b is found and
// passed over, giving {a, b, c}.
std::vector<std::string> FoldersTab::appending(const std::vector<std::string>& list, const std::vector<std::string>& chosen) {
    std::vector<std::string> longer = list;
    for (const auto& path : chosen)
        if (std::find(list.begin(), list.end(), path) == list.end()) longer.push_back(path);
    return longer;
}

FoldersTab::FoldersTab(Prefs& prefs, IndexStatus& status, SettingsServices services, QWidget* parent)
    : QWidget(parent), prefs_(prefs), status_(status), services_(std::move(services)),
      redraw_(*this, [this] { refresh(); }), statusRedraw_(*this, [this] { refreshStatus(); }) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage(false, 14);
    outer->addWidget(page);

    auto* where = new SectionBox(q(L("Where to Search")));
    wholeDisk_ = new RowToggle(q(L("Search the whole computer (/)")));
    setTextStyle(*wholeDisk_, Style::body, true);
    // `setChecked()` emits `toggled` as well when the state changes, so `syncing_` separates a
    // user's click from `refresh()` copying the setting into the switch. Without the test, a
    // redraw would write back to the settings that caused it.
    connect(wholeDisk_, &QAbstractButton::toggled, this, [this](bool on) {
        if (!syncing_) prefs_.searchWholeMac = on;
    });
    auto* wholeDiskCell = new QWidget;
    auto* cell = new QVBoxLayout(wholeDiskCell);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->setSpacing(2);
    cell->addWidget(wholeDisk_);
    auto* note = new QHBoxLayout;
    note->addSpacing(wholeDisk_->boxGeometry().width() + 6);  // under the label, not the box
    note->addWidget(text(L("System folders and hidden folders are skipped automatically."), Style::caption, Tone::secondary), 1);
    cell->addLayout(note);
    where->addRow(wholeDiskCell);
    external_ = new RowToggle(q(L("Also search external drives (USB / SSD)")));
    connect(external_, &QAbstractButton::toggled, this, [this](bool on) {
        if (!syncing_) prefs_.includeExternalDrives = on;
    });
    where->addRow(external_);
    page->add(where);

    folderSection_ = new SectionBox({});
    // The empty text starts blank because it depends on the whole-disk switch; `refresh()`
    // supplies it.
    folders_ = new FolderList(bind(prefs_.folders), {});
    folderSection_->addRow(folders_);
    addFolder_ = new QPushButton(q(L("Add Folder…")));
    connect(addFolder_, &QPushButton::clicked, this, [this] { pickFolders(prefs_.folders); });
    folderSection_->addRow(addFolder_, true);
    page->add(folderSection_);

    auto* never = new SectionBox(q(L("Never search in")));
    excluded_ = new FolderList(bind(prefs_.excluded), q(L("Nothing excluded.")));
    never->addRow(excluded_);
    excludeFolder_ = new QPushButton(q(L("Exclude Folder…")));
    connect(excludeFolder_, &QPushButton::clicked, this, [this] { pickFolders(prefs_.excluded); });
    never->addRow(excludeFolder_, true);
    page->add(never);

    spinner_ = new Spinner;
    statusLine_ = text({}, Style::callout, Tone::secondary);
    rescan_ = new QPushButton(q(L("Rescan Now")));
    connect(rescan_, &QPushButton::clicked, this, [this] {
        if (services_.rescan) services_.rescan();
    });
    auto* statusRow = rowOf({spinner_}, -1, false);
    // `rowOf()` hands back a plain widget, so its layout is cast to reach the stretch argument:
    // the status text takes the spare width and pushes the button to the far end.
    auto* statusLayout = static_cast<QBoxLayout*>(statusRow->layout());
    statusLayout->addWidget(statusLine_, 1);
    statusLayout->addWidget(rescan_);
    page->add(statusRow);

    redraw_.observe(prefs_.objectWillChange);
    // Kept apart from the settings' redraw: a scan may report often, and a full `refresh()` would
    // check every listed folder on disk each time.
    statusRedraw_.observe(status_.objectWillChange);
    refresh();
}

void FoldersTab::pickFolders(Setting<std::vector<std::string>>& list) {
    if (!services_.chooseFolders) return;
    // An empty optional means nothing was chosen and leaves the setting untouched. Otherwise the
    // list is assigned once as a whole, however many folders were picked.
    const auto chosen = services_.chooseFolders(window());
    if (!chosen) return;
    list = appending(list.get(), *chosen);
}

void FoldersTab::refresh() {
    const bool wholeDisk = prefs_.searchWholeMac;
    // The flag must surround both `setChecked()` calls, since each handler tests it.
    syncing_ = true;
    wholeDisk_->setChecked(wholeDisk);
    external_->setChecked(prefs_.includeExternalDrives);
    syncing_ = false;
    // The same list changes its meaning with the switch: additions to a whole-disk search, or the
    // only places searched. Title and empty text have to change together.
    folderSection_->setTitle(q(wholeDisk ? L("Extra folders") : L("Search only in these folders")));
    folders_->setEmptyText(q(wholeDisk ? L("No extra folders.") : L("No folders — add your music folder.")));
    folders_->refresh();
    excluded_->refresh();
    refreshStatus();
}

void FoldersTab::refreshStatus() {
    spinner_->setVisible(status_.scanning);
    statusLine_->setText(q(statusText(status_.count, status_.scanning, status_.lastScanSeconds, status_.lastScanDate.get())));
}

}  // namespace cratel
