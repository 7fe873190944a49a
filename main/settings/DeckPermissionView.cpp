/*
 * Shows one of two labels, depending on whether loading to decks is permitted, and keeps the
 * choice current by polling. showEvent() starts a chain in which tick() schedules one delayed
 * refresh() and then itself again; next_ holds the pending link, so hiding or destroying the view
 * can cancel it.
 */
#include "main/settings/DeckPermissionView.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/core/L.h"
#include "main/input/InputProblems.h"
#include "main/settings/SectionBox.h"
#include "main/settings/SettingsText.h"
#include "main/ui/IconLabel.h"
#include "platform/dispatch/Queue.h"

namespace cratel {

using namespace SettingsText;

DeckPermissionView::DeckPermissionView(DeckControls decks, QWidget* parent) : QWidget(parent), decks_(std::move(decks)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    allowed_ = status(L("Allowed to load to decks"), "checkmark.circle.fill", Tone::green);
    warning_ = warning({});
    stack->addWidget(allowed_);
    stack->addWidget(warning_);
    refresh();
}

DeckPermissionView::~DeckPermissionView() { next_.cancel(); }

void DeckPermissionView::refresh() {
    // Without a closure to ask, the permission counts as absent.
    permission_ = decks_.hasPermission && decks_.hasPermission();
    allowed_->setVisible(permission_);
    warning_->setVisible(!permission_);
    if (!permission_) {
        const x11::Missing missing = decks_.missingInput ? decks_.missingInput() : x11::Missing::xTest;
        // A warning needs something to name, so "nothing missing" falls back to the xTest text.
        warning_->setText(q(InputProblems::deckLoading(missing == x11::Missing::nothing ? x11::Missing::xTest : missing)));
    }
}

void DeckPermissionView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
    // Drops a pending tick first, else a repeated show event would leave two chains polling.
    next_.cancel();
    tick();
}

void DeckPermissionView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    next_.cancel();
}

void DeckPermissionView::tick() {
    next_ = dispatch::mainQueue().asyncAfter(dispatch::seconds(refreshSeconds), [view = QPointer(this)] {
        // The queued closure does not own the view and may outlive it.
        if (!view) return;
        view->refresh();
        view->tick();
    });
}

QWidget* deckButtons(const DeckControls& decks) {
    auto* calibrate = new QPushButton(q(L("Show Cratel where the decks are…")));
    // The closure is copied into the connection, so the button does not need `decks` to live on.
    QObject::connect(calibrate, &QPushButton::clicked, calibrate, [start = decks.startCalibration] {
        if (start) start();
    });
    auto* reset = new QPushButton(q(L("Reset")));
    QObject::connect(reset, &QPushButton::clicked, reset, [forget = decks.forgetPositions] {
        if (forget) forget();
    });
    return rowOf({calibrate, reset}, 12);
}

}  // namespace cratel
