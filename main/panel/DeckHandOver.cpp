#include "main/panel/DeckHandOver.h"

#include <QCursor>
#include <QDrag>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <algorithm>

#include "main/core/AppLanguage.h"
#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/input/DeckLoader.h"
#include "main/input/InputProblems.h"
#include "main/panel/PanelVisibility.h"
#include "main/panel/QueuedStep.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/SearchPanel.h"
#include "main/search/Learning.h"
#include "main/ui/PlainText.h"
#include "main/ui/Theme.h"
#include "platform/desktop/FileUrls.h"
#include "platform/text/VisibleText.h"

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

DeckHandOver::DeckHandOver(Views views, PanelVisibility& visibility, Prefs& prefs, Learning& learning, Decks decks,
                           Reactions reactions)
    : views_(views),
      visibility_(visibility),
      prefs_(prefs),
      learning_(learning),
      decks_(std::move(decks)),
      reactions_(std::move(reactions)) {}

void DeckHandOver::recordPick(const std::vector<std::string>& paths) {
    if (prefs_.learningEnabled.get() && !paths.empty()) learning_.record(paths);
}

void DeckHandOver::handedOver(const std::vector<std::string>& paths) {
    recordPick(paths);
    reactions_.played(paths);
}

// Dragging rows out

void DeckHandOver::dragRows(const std::vector<int>& rows) {
    dragBegan(rows);
    if (draggedPaths_.empty()) return dragEnded(QCursor::pos(), false);
    ResultsListView& list = views_.list;
    auto* drag = new QDrag(&list);
    drag->setMimeData(desktop::FileUrls::forDrag(draggedPaths_));
    const QModelIndex first = list.model()->index(rows.front(), 0);
    const QRect rect = list.visualRect(first);
    drag->setPixmap(list.viewport()->grab(rect));
    drag->setHotSpot(list.viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft());
    QPointer<DeckHandOver> self(this);
    const Qt::DropAction action = drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (self) dragEnded(QCursor::pos(), action != Qt::IgnoreAction);
}

void DeckHandOver::dragBegan(const std::vector<int>& rows) {
    visibility_.setDragging(true);
    visibility_.setUserInteracted(true);
    draggedPaths_.clear();
    const std::vector<SearchResult>& results = views_.list.results();
    for (const int row : rows)
        if (row >= 0 && static_cast<size_t>(row) < results.size())
            draggedPaths_.emplace_back(results[static_cast<size_t>(row)].track()->path());
}

// A drag that nobody took and that ended over the panel was dropped back: it counts for
// nothing. Anywhere else it counts as used, taken or not.
void DeckHandOver::dragEnded(QPoint at, bool dropped) {
    visibility_.setDragging(false);
    const bool cancelled = !dropped && views_.panel.shownFrame().contains(at);
    const std::vector<std::string> paths = std::exchange(draggedPaths_, {});
    if (!cancelled) handedOver(paths);
    const int afterLoad = static_cast<int>(prefs_.afterLoad.get());
    if (!paths.empty() && !cancelled && afterLoad != 0) return visibility_.hide(afterLoad == 1, false);
    // The focus comes back to the field a few times while the other program settles.
    visibility_.holdFocus({0.2, 0.6, 1.2});
}

// Deck loads

void DeckHandOver::loadToDeck(int side) {
    const std::vector<TrackPtr> selected = views_.list.selectedTracks();
    const std::vector<SearchResult>& results = views_.list.results();
    const TrackPtr track = !selected.empty() ? selected.front() : results.empty() ? nullptr : results.front().track();
    if (!decks_.loader) return;
    DeckLoader& loader = decks_.loader();
    // A second load while one runs would be ignored by the loader, leaving the panel off the
    // screen with no completion to bring it back.
    if (!track || loader.busy()) return;
    const DeckLoader::Check check = loader.check(side == 0 ? DeckLoader::Side::left : DeckLoader::Side::right);
    switch (check.kind) {
        case DeckLoader::Check::Kind::ready: {
            const std::string path(track->path());
            handedOver({path});
            const int afterLoad = static_cast<int>(prefs_.afterLoad.get());
            const QPointer<DeckHandOver> self(this);
            if (afterLoad != 0) {
                visibility_.hide(afterLoad == 1, false);
                // A load given up says why, on the panel it closed.
                return loader.load(path, *check.target, check.point, [self](DeckLoader::Outcome outcome) {
                    if (!self || outcome == DeckLoader::Outcome::finished) return;
                    self->visibility_.show();
                    self->reactions_.flash(QString::fromStdString(DeckLoader::message(outcome)));
                });
            }
            // Off the screen while the drag runs, so it cannot cover the deck.
            visibility_.stepAsideForDeckLoad();
            loader.load(path, *check.target, check.point, [self](DeckLoader::Outcome outcome) {
                if (!self) return;
                self->visibility_.returnAfterDeckLoad();
                if (outcome != DeckLoader::Outcome::finished)
                    self->reactions_.flash(QString::fromStdString(DeckLoader::message(outcome)));
            });
            return;
        }
        case DeckLoader::Check::Kind::needsCalibration:
            visibility_.hide(false, true);
            if (decks_.startCalibration) decks_.startCalibration();
            return;
        case DeckLoader::Check::Kind::needsPermission:
            reactions_.flash(QString::fromStdString(InputProblems::deckLoadingBrief(loader.missingInput())));
            return;
        case DeckLoader::Check::Kind::noDJApp:
            reactions_.flash(localized("Open Mixxx, Serato, Traktor or rekordbox to load to a deck"));
            return;
    }
}

// Repairing reversed Hebrew

QMessageBox* DeckHandOver::repairDialog() const { return repairDialog_.data(); }

void DeckHandOver::fixReversedTags(const TrackPtr& track) {
    if (!track || repairDialog_) return;
    const std::string path(track->path());
    std::vector<TagFixer::Change> changes = TagFixer::plan(path);
    if (changes.empty()) return showRepairFailure();
    const QString details = repairDetails(changes);
    showRepairDialog(localized("The Hebrew in this file's tags is stored backwards. Fix it?"), details, true,
                     [path, changes = std::move(changes)](DeckHandOver& h, bool fix) {
                         if (!fix) return h.visibility_.reclaimFocus(true);
                         if (!TagFixer::apply(path, changes)) {
                             // The question has gone by then: one dialog at a time.
                             queued::later<DeckHandOver>(h, [](auto& h) { h.showRepairFailure(); });
                             return;
                         }
                         if (h.decks_.retag) h.decks_.retag(path);
                         h.visibility_.reclaimFocus(true);
                     });
}

void DeckHandOver::showRepairFailure() {
    showRepairDialog(localized("Couldn't fix this file"), QString(), false,
                     [](DeckHandOver& h, bool) { h.visibility_.reclaimFocus(true); });
}

// A dialog on the panel: modal to it alone, above it, in the interface language's direction.
// While it shows the panel neither closes on losing the keyboard nor takes it back.
void DeckHandOver::showRepairDialog(const QString& message, const QString& details, bool ask,
                                    std::function<void(DeckHandOver&, bool fix)> finished) {
    auto* box = new QMessageBox(&views_.panel);
    box->setObjectName(QStringLiteral("repairDialog"));
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setLayoutDirection(AppLanguage::current().rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // A window of its own: it does not take the panel's palette by itself.
    Theme::follow(*box, Theme::Surface::panel, prefs_);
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
