// Handing a result on: rows dragged out of the list as files, a track dropped onto a deck of
// the running DJ program (Shift-Left, Shift-Right), and the repair of Hebrew stored backwards
// in a file's tags. After a drag or a deck load the pick is learned, a pinned track leaves the
// pin list, and the panel stays or closes as the after-load setting says.
#include <QCursor>
#include <QDrag>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

#include "main/core/AppLanguage.h"
#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/input/DeckLoader.h"
#include "main/input/InputProblems.h"
#include "main/library/TagFixer.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/ResultsModel.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/SearchPanel.h"
#include "main/panel/SearchPanelController.h"
#include "main/search/Learning.h"
#include "main/ui/PlainText.h"
#include "main/ui/Theme.h"
#include "platform/desktop/FileUrls.h"
#include "platform/text/VisibleText.h"
#include "platform/x11/WindowHints.h"

namespace cratel {

namespace {

QString localized(const std::string& english) { return QString::fromStdString(L(english)); }

// The question's details: each change as the field, the text now and the text after the
// repair, a repeated block once; then what the repair touches. Every line starts with the
// interface's direction mark: a line would otherwise take the direction of its first letter,
// and the lines of one block would sit on opposite sides.
QString repairDetails(const std::vector<TagFixer::Change>& changes) {
    const std::string mark = AppLanguage::current().rtl ? "\u200f" : "\u200e";
    std::vector<std::string> blocks;
    for (const TagFixer::Change& c : changes) {
        const std::string block =
            mark + L(c.field) + ":\n" + mark + "✗  " + text::visibleText(c.before) + "\n" + mark + "✓  " + text::visibleText(c.after);
        if (std::find(blocks.begin(), blocks.end(), block) == blocks.end()) blocks.push_back(block);
    }
    std::string text;
    for (const std::string& block : blocks) text += (text.empty() ? "" : "\n\n") + block;
    text += "\n\n" + L("Only the tags inside the file change (not its name or place). The original tags are backed up. "
                       "In Serato, use \"Rescan ID3 Tags\" to see the change.");
    return QString::fromStdString(text);
}

}  // namespace

void SearchPanelController::recordPick(const std::vector<std::string>& paths) {
    if (Prefs::shared().learningEnabled.get() && !paths.empty()) learning_.record(paths);
}

// The focus comes back to the field a few times while the other program settles: it may take
// the keyboard a moment after the drop.
void SearchPanelController::reclaimFocusLater(std::initializer_list<double> delays) {
    for (const double delay : delays)
        after(delay, [](auto& c) {
            if (c.panel_->isVisible() && !c.isDragging_ && !c.panel_->isActiveWindow()) c.reclaimFocus(true);
        });
}

// Dragging rows out

void SearchPanelController::dragRows(const std::vector<int>& rows) {
    dragBegan(rows);
    if (draggedPaths_.empty()) return dragEnded(QCursor::pos(), false);
    auto* drag = new QDrag(list_);
    drag->setMimeData(desktop::FileUrls::forDrag(draggedPaths_));
    const QModelIndex first = list_->model()->index(rows.front(), 0);
    const QRect rect = list_->visualRect(first);
    drag->setPixmap(list_->viewport()->grab(rect));
    drag->setHotSpot(list_->viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft());
    QPointer<SearchPanelController> self(this);
    const Qt::DropAction action = drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (self) dragEnded(QCursor::pos(), action != Qt::IgnoreAction);
}

void SearchPanelController::dragBegan(const std::vector<int>& rows) {
    isDragging_ = true;
    userInteracted_ = true;
    draggedPaths_.clear();
    for (const int row : rows)
        if (row >= 0 && static_cast<size_t>(row) < results().size())
            draggedPaths_.emplace_back(results()[static_cast<size_t>(row)].track()->path());
}

// A drag that nobody took and that ended over the panel was dropped back: it counts for
// nothing. Anywhere else it counts as used, taken or not.
void SearchPanelController::dragEnded(QPoint at, bool dropped) {
    isDragging_ = false;
    const bool cancelled = !dropped && panel_->frameGeometry().contains(at);
    const std::vector<std::string> paths = std::exchange(draggedPaths_, {});
    if (!cancelled) {
        recordPick(paths);
        notePlayed(paths);
    }
    const int afterLoad = Prefs::shared().afterLoad.get();
    if (!paths.empty() && !cancelled && afterLoad != 0) return hide(afterLoad == 1, false);
    keepFocusUntil_ = now() + dispatch::seconds(1.5);
    reclaimFocus(true);
    reclaimFocusLater({0.2, 0.6, 1.2});
}

// Deck loads

void SearchPanelController::loadToDeck(int side) {
    const std::vector<TrackPtr> selected = selectedTracks();
    const TrackPtr track = !selected.empty() ? selected.front() : results().empty() ? nullptr : results().front().track();
    if (!deckLoader_) return;
    DeckLoader& loader = deckLoader_();
    // A second load while one runs would be ignored by the loader, leaving the panel off the
    // screen with no completion to bring it back.
    if (!track || loader.busy()) return;
    const DeckLoader::Check check = loader.check(side == 0 ? DeckLoader::Side::left : DeckLoader::Side::right);
    switch (check.kind) {
        case DeckLoader::Check::Kind::ready: {
            const std::string path(track->path());
            recordPick({path});
            notePlayed({path});
            const int afterLoad = Prefs::shared().afterLoad.get();
            const QPointer<SearchPanelController> self(this);
            if (afterLoad != 0) {
                hide(afterLoad == 1, false);
                // A load given up says why, on the panel it closed.
                return loader.load(path, *check.target, check.point, [self](DeckLoader::Outcome outcome) {
                    if (!self || outcome == DeckLoader::Outcome::finished) return;
                    self->show();
                    self->flashFooter(QString::fromStdString(DeckLoader::message(outcome)));
                });
            }
            // Off the screen while the drag runs, so it cannot cover the deck; the text, the
            // results and the docking stay as they are.
            isDeckLoading_ = true;
            panel_->hide();
            loader.load(path, *check.target, check.point, [self](DeckLoader::Outcome outcome) {
                if (!self) return;
                self->deckLoadDone();
                if (outcome != DeckLoader::Outcome::finished)
                    self->flashFooter(QString::fromStdString(DeckLoader::message(outcome)));
            });
            return;
        }
        case DeckLoader::Check::Kind::needsCalibration:
            hide(false, true);
            if (startCalibration_) startCalibration_();
            return;
        case DeckLoader::Check::Kind::needsPermission:
            flashFooter(QString::fromStdString(InputProblems::deckLoadingBrief(loader.missingInput())));
            return;
        case DeckLoader::Check::Kind::noDJApp:
            flashFooter(localized("Open Mixxx, Serato, Traktor or rekordbox to load to a deck"));
            return;
    }
}

void SearchPanelController::deckLoadDone(int waits) {
    // As when opening: the window manager must be done with the hidden window first.
    if (!panel_->isVisible() && waits < 40 && x11::stillManaged(panel_->winId())) {
        after(0.005, [waits](auto& c) { c.deckLoadDone(waits + 1); });
        return;
    }
    panel_->show();
    panel_->raise();
    isDeckLoading_ = false;
    keepFocusUntil_ = now() + dispatch::seconds(1.5);
    reclaimFocus(true);
    reclaimFocusLater({0.2, 0.6});
}

// Repairing reversed Hebrew

QMessageBox* SearchPanelController::repairDialog() const { return repairDialog_.data(); }

void SearchPanelController::fixReversedTags(const TrackPtr& track) {
    if (!track || repairDialog_) return;
    const std::string path(track->path());
    std::vector<TagFixer::Change> changes = TagFixer::plan(path);
    if (changes.empty()) return showRepairFailure();
    const QString details = repairDetails(changes);
    showRepairDialog(localized("The Hebrew in this file's tags is stored backwards. Fix it?"), details, true,
                    [path, changes = std::move(changes)](SearchPanelController& c, bool fix) {
                        if (!fix) return c.reclaimFocus(true);
                        if (!TagFixer::apply(path, changes)) {
                            // The question has gone by then: one dialog at a time.
                            c.later([](auto& c) { c.showRepairFailure(); });
                            return;
                        }
                        if (c.retag_) c.retag_(path);
                        c.reclaimFocus(true);
                    });
}

void SearchPanelController::showRepairFailure() {
    showRepairDialog(localized("Couldn't fix this file"), QString(), false,
                    [](SearchPanelController& c, bool) { c.reclaimFocus(true); });
}

// A dialog on the panel: modal to it alone, above it, in the interface language's direction.
// While it shows the panel neither closes on losing the keyboard nor takes it back.
void SearchPanelController::showRepairDialog(const QString& message, const QString& details, bool ask,
                                            std::function<void(SearchPanelController&, bool fix)> finished) {
    auto* box = new QMessageBox(panel_);
    box->setObjectName(QStringLiteral("repairDialog"));
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setLayoutDirection(AppLanguage::current().rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // A window of its own: it does not take the panel's palette by itself.
    Theme::follow(*box, Theme::Surface::panel);
    box->setIcon(ask ? QMessageBox::Question : QMessageBox::Warning);
    PlainText::setTexts(*box, message, details);  // the details hold the file's tags
    QPushButton* fix = nullptr;
    if (ask) {
        fix = box->addButton(localized("Fix"), QMessageBox::AcceptRole);
        box->addButton(localized("Cancel"), QMessageBox::RejectRole);
        box->setDefaultButton(fix);
    } else {
        box->setDefaultButton(box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    }
    repairDialog_ = box;
    QObject::connect(box, &QDialog::finished, this, [this, box, fix, finished = std::move(finished)] {
        const bool chosen = fix && box->clickedButton() == fix;
        finished(*this, chosen);
    });
    box->open();
}

}  // namespace cratel
