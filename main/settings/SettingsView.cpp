/*
 * Assembles the settings window's content: five tabs, a version footer and the link between the
 * shown tab and the shared navigation state. build() creates the whole widget tree, and a language
 * change makes rebuild() replace it, so that texts and layout direction are produced afresh. The
 * chosen tab lives in nav_, outside that tree, and so survives the swap. The building_ flag keeps
 * tab changes during construction from being written to nav_.
 */
#include "main/settings/SettingsView.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "main/core/AppLanguage.h"
#include "main/core/L.h"
#include "main/install/AppVersion.h"
#include "main/settings/FiltersTab.h"
#include "main/settings/FoldersTab.h"
#include "main/settings/FormatsTab.h"
#include "main/settings/GeneralTab.h"
#include "main/settings/RekordboxTab.h"
#include "main/settings/SettingsText.h"
#include "main/ui/Symbol.h"
#include "platform/dispatch/Queue.h"
#include "platform/qtdispatch/ChangeDelivery.h"


namespace cratel {

using namespace SettingsText;

namespace {

struct TabLook {
    const char* title;
    const char* symbol;
    bool translated;
};
// Entries are matched to tabs by position, so their order must follow the addTab() calls in
// build() and the values of SettingsNav::Tab. A new tab needs an entry here, or the loops over the
// tabs read past the end.
const TabLook kTabs[] = {
    {"General", "gearshape", true},
    {"File Types", "music.note.list", true},
    {"Filters", "line.3.horizontal.decrease.circle", true},
    {"Where to Search", "internaldrive", true},
    {"rekordbox", "opticaldisc", false},
};

}  // namespace

std::string SettingsView::version() { return AppVersion::currentVersion(); }

SettingsView::SettingsView(Prefs& prefs, SettingsNav& nav, SettingsServices services, IndexStatus& status, QWidget* parent)
    : QWidget(parent), prefs_(prefs), nav_(nav), services_(std::move(services)), status_(status) {
    setFixedSize(width, height);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
    // The rebuild deletes the language picker whose change brought it: it runs on a later turn.
    languageChanges_ = prefs_.language.subscribeChanges([view = QPointer(this)](const std::string&) {
        // By the time this runs the view may be gone; the QPointer is then null and nothing
        // happens.
        dispatch::mainQueue().async([view] {
            if (view) view->rebuild();
        });
    });
    // The other direction, from nav_ to the tab widget. The comparison ends the round trip: a
    // user's tab change sets nav_.tab, and when that comes back the index already matches.
    ChangeDelivery::connect(nav_.tab, *this, [this](int tab) {
        if (tabs_ && tabs_->currentIndex() != tab) tabs_->setCurrentIndex(tab);
    });
}

void SettingsView::build() {
    building_ = true;
    const bool rtl = AppLanguage::forId(prefs_.language).rtl;
    // Child widgets inherit this direction, and it is set again at each build since the new
    // language may run the other way.
    setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    content_ = new QWidget;
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(6);
    tabs_ = new QTabWidget;
    tabs_->setDocumentMode(false);
    tabs_->tabBar()->setExpanding(false);
    // services_ is passed without being moved from, because a later rebuild needs it again.
    tabs_->addTab(new GeneralTab(prefs_, services_), {});
    tabs_->addTab(new FormatsTab(prefs_, status_), {});
    tabs_->addTab(new FiltersTab(prefs_), {});
    tabs_->addTab(new FoldersTab(prefs_, status_, services_), {});
    tabs_->addTab(new RekordboxTab(prefs_, services_), {});
    for (int i = 0; i < tabs_->count(); ++i)
        tabs_->setTabText(i, kTabs[i].translated ? q(L(kTabs[i].title)) : QString::fromUtf8(kTabs[i].title));
    stack->addWidget(tabs_, 1);
    footer_ = text(L("Version %@", version()), Style::caption, Tone::secondary, false);
    footer_->setAlignment(Qt::AlignCenter);
    stack->addWidget(footer_);
    layout()->addWidget(content_);
    // Clamped to the tabs that exist: with five tabs a stored 7 opens index 4. The handler is
    // connected only afterwards, so this call does not write the clamped index back to nav_.
    tabs_->setCurrentIndex(std::clamp(nav_.tab.get(), 0, tabs_->count() - 1));
    // The index is -1 when a tab widget has no current tab, and that must not reach nav_.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (!building_ && index >= 0) nav_.tab = index;
    });
    tintTabIcons();
    building_ = false;
}

void SettingsView::rebuild() {
    if (content_) {
        // The old tree may be running the click that changed the language.
        // Its tab widget must not report tab changes while it goes.
        QObject::disconnect(tabs_, nullptr, this, nullptr);
        // deleteLater() keeps the old tree alive until control is back in the event loop, so it is
        // hidden and taken out of the layout now; otherwise it would share the window with the new
        // one.
        content_->hide();
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    build();
}

// The colour is drawn into the icons, so they have to be made again for each new palette. A symbol
// that is not found leaves the tab with its title only.
void SettingsView::tintTabIcons() {
    if (!tabs_) return;
    const QColor tint = palette().color(QPalette::WindowText);
    for (int i = 0; i < tabs_->count(); ++i) {
        const auto symbol = Symbol::named(QString::fromUtf8(kTabs[i].symbol));
        tabs_->setTabIcon(i, symbol ? symbol->icon(tint) : QIcon());
    }
}

void SettingsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) tintTabIcons();
}

}  // namespace cratel
