#include "main/panel/PanelSearch.h"

#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QToolButton>

#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/index/IndexStatus.h"
#include "main/panel/PanelText.h"
#include "main/panel/QueuedStep.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/search/SearchEngine.h"
#include "main/ui/PlainText.h"
#include "main/ui/Theme.h"
#include "platform/qtdispatch/ChangeDelivery.h"

namespace cratel {

PanelSearch::PanelSearch(Views views, Sources sources) : views_(views), sources_(std::move(sources)) { subscribe(); }

// The scan count is read when it changes, already stored; the update version arrives on the
// updater's turn and is shown on the panel's.
void PanelSearch::subscribe() {
    connect(&views_.field, &QLineEdit::textEdited, this, &PanelSearch::textEdited);
    ChangeDelivery::connect(sources_.prefs.preferQuality, *this, [this](bool) {
        if (!views_.field.text().isEmpty()) runSearch();
    });
    ChangeDelivery::connect(sources_.status.scanning, *this, [this](bool) { updateFooter(); });
    bag_.push_back(sources_.availableVersion.subscribe([this](const std::optional<std::string>& version) {
        queued::later<PanelSearch>(*this, [version](auto& s) { s.showUpdateBadge(version); });
    }));
}

const std::vector<SearchResult>& PanelSearch::results() const { return views_.list.results(); }

void PanelSearch::runSearch() {
    const std::string text = views_.field.text().toStdString();
    displayTokens_ = PanelText::displayTokens(text);
    sources_.engine.search(text, [self = QPointer<PanelSearch>(this)](std::vector<SearchResult> results) {
        if (self) self->searchCompleted(std::move(results));
    });
}

void PanelSearch::textEdited() {
    Q_EMIT edited();
    runSearch();
}

// The engine only answers the newest search, so what arrives here is never stale.
void PanelSearch::searchCompleted(std::vector<SearchResult> found) {
    views_.list.setResults(std::move(found), displayTokens_);
    if (!results().empty()) views_.list.selectOnly(0);
    Q_EMIT resultsShown();
    updateFooter();
}

void PanelSearch::indexChanged() {
    if (views_.panel.isVisible() && !views_.field.text().isEmpty()) runSearch();
    else updateFooter();
}

void PanelSearch::updateFooter() {
    // A flashed message stays readable for its whole time; its restore writes the line again.
    if (footerAccent_) return;
    PanelText::FooterFacts facts;
    facts.resultCount = results().size();
    facts.query = views_.field.text().toStdString();
    facts.trackCount = QLocale().toString(static_cast<qlonglong>(sources_.status.count.get())).toStdString();
    facts.scanning = sources_.status.scanning.get();
    if (!sources_.shortcutWorks || sources_.shortcutWorks()) facts.hotKey = sources_.prefs.hotKey.get().display();
    facts.version = sources_.currentVersion();
    views_.footer.setText(QString::fromStdString(PanelText::footer(facts)));
}

void PanelSearch::flashFooter(const QString& text) {
    views_.footer.setText(text);
    footerAccent_ = true;
    styleFooter();
    // Each flash restores on its own clock: a later flash does not put this one off.
    queued::after<PanelSearch>(*this, 1.8, [](auto& s) {
        s.footerAccent_ = false;
        s.styleFooter();
        s.updateFooter();
    });
}

void PanelSearch::restyle() {
    styleFooter();
    styleUpdateBadge();
}

void PanelSearch::applyLanguage() {
    showUpdateBadge(sources_.availableVersion.get());
    updateFooter();
}

void PanelSearch::styleFooter() {
    QPalette p = views_.footer.palette();
    const QPalette& look = views_.panel.palette();
    p.setColor(QPalette::WindowText, footerAccent_ ? Theme::accentText(look) : Theme::tertiaryLabel(look));
    views_.footer.setPalette(p);
}

void PanelSearch::showUpdateBadge(const std::optional<std::string>& version) {
    views_.updateBadge.setVisible(version.has_value());
    // The version is the feed's.
    views_.gear.setToolTip(PlainText::toolTip(QString::fromStdString(
        version ? L("New version %@ is out – open Settings to download it", *version)
                : L("Settings (%@)", HotKeyCombo::keys(HotKeyCombo::control, ",")))));
}

void PanelSearch::styleUpdateBadge() {
    QString style = QStringLiteral("color: white; background: %1; border-radius: 7px;").arg(Theme::badgeRed().name());
    if (const auto ring = Theme::badgeRing(views_.panel.palette()))
        style += QStringLiteral(" border: 1px solid %1;").arg(ring->name());
    // Setting a style sheet changes the badge's palette, not the panel's: no loop back here.
    if (views_.updateBadge.styleSheet() != style) views_.updateBadge.setStyleSheet(style);
}

}  // namespace cratel
