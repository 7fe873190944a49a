/*
 * Connects the settings window's callbacks to the running program. wiredTo() wraps each part in
 * small lambdas, so the tabs depend on functions and not on the parts themselves. The two choosers
 * are modal: they block until the user answers, and return nothing on cancel. The desktop shortcut
 * details are worked out once, while the services are being built, whereas the lambdas ask their
 * part again at each call.
 */
#include "main/settings/SettingsServices.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QListView>
#include <QTreeView>

#include "main/core/L.h"
#include "main/index/Indexer.h"
#include "main/input/DeckCalibration.h"
#include "main/input/DeckLoader.h"
#include "main/install/AppBundle.h"
#include "main/install/AppMover.h"
#include "main/search/Learning.h"
#include "platform/files/XdgPaths.h"
#include "platform/shortcuts/GnomeCustomShortcuts.h"
#include "platform/shortcuts/ShortcutText.h"
#include "platform/x11/XConnection.h"

namespace cratel {

namespace {

// Gives the chosen folders as paths, or nothing on cancel. DontUseNativeDialog has to come before
// the search for views below, because a native dialog has no Qt item views to find.
std::optional<std::vector<std::string>> runFolderChooser(QWidget* parent) {
    QFileDialog dialog(parent);
    // Qt's own dialog: the desktop's folder chooser takes one folder only.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Otherwise it opens in the program's working folder, which means nothing to the user.
    dialog.setDirectory(QString::fromStdString(files::homeFolder()));
    // Extended selection allows several folders at once. This must follow setFileMode(), which
    // puts the views back to single selection for the Directory mode.
    for (auto* view : dialog.findChildren<QAbstractItemView*>())
        if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(L("Choose")));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> paths;
    for (const QString& path : dialog.selectedFiles()) paths.push_back(path.toStdString());
    return paths;
}

// Gives the path of one existing file. The filter goes by the file's name only; its content is not
// looked at here, and isRekordboxXML is the separate member for that.
std::optional<std::string> runExportChooser(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("*.xml"));
    dialog.setDirectory(QString::fromStdString(files::homeFolder() + "/Music"));
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(L("Choose")));
    // The empty check protects front(), which must not be called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

DesktopShortcutControls desktopShortcutControls() {
    // Static, because the returned struct may carry a pointer to it that is used long after this
    // function returns.
    static shortcuts::GnomeCustomShortcuts gnome;
    // The custom pointer is null when GNOME's shortcut list is not available at this moment; a
    // later change is not picked up by services already built.
    return {.waylandSession = x11::XConnection::isWaylandSession(),
            .custom = gnome.available() ? &gnome : nullptr,
            .toggleCommand = shortcuts::commandLine({AppBundle::running().executable, "--toggle"})};
}

}  // namespace

// Each capture binds to the part itself and not to the Parts struct, so the struct may be a
// temporary, but the parts must live as long as any copy of the services.
SettingsServices SettingsServices::wiredTo(const Parts& p) {
    // Designated initializers must keep the order in which the structs declare their members.
    // librariesChanged spells out its return type because a lambda would otherwise return the
    // signal by value and not by reference.
    return {
        .rescan = [&indexer = p.indexer] { indexer.rescan(); },
        .rekordboxStatus = [&libraries = p.libraries] { return libraries.rekordboxStatus(); },
        .mixxxStatus = [&libraries = p.libraries] { return libraries.mixxxStatus(); },
        .refreshLibraries = [&libraries = p.libraries] { libraries.refresh(); },
        .librariesChanged = []() -> Signal<>& { return LibraryNames::changed(); },
        .isRekordboxXML = [](const std::string& path) { return LibraryNames::isRekordboxXML(path); },
        .chooseFolders = runFolderChooser,
        .chooseExport = runExportChooser,
        .decks = {.hasPermission = [&loader = p.deckLoader] { return loader.hasPermission(); },
                  .missingInput = [&loader = p.deckLoader] { return loader.missingInput(); },
                  .forgetPositions = [&loader = p.deckLoader] { loader.forgetPositions(); },
                  .startCalibration = [&calibration = p.calibration] { calibration.start(); }},
        .general = {.hotkeys = &p.hotkeys,
                    .updater = &p.updater,
                    .colorWheel = &p.colorWheel,
                    .learnedCount = [&learning = p.learning] { return learning.learnedCount(); },
                    .forgetLearning = [&learning = p.learning] { learning.reset(); },
                    .loginState = [] { return LoginItem::state(); },
                    .setLogin = [&store = p.store](bool on) { return LoginItem::set(store, on); },
                    .loginError = [] { return LoginItem::lastError(); },
                    .inApplications = [] { return LoginItem::inApplications(); },
                    .moveToApplications = [] { AppMover::moveNow(); },
                    .desktopShortcuts = desktopShortcutControls()},
    };
}

}  // namespace cratel
