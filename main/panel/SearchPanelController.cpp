#include "main/panel/SearchPanelController.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QRawFont>
#include <QToolButton>

#include "main/core/AppLanguage.h"
#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/index/IndexStatus.h"
#include "main/index/Indexer.h"
#include "main/library/LibraryNames.h"
#include "main/panel/PanelBackgroundView.h"
#include "main/panel/PanelLayout.h"
#include "main/panel/PanelMenus.h"
#include "main/panel/PanelSizer.h"
#include "main/panel/PanelText.h"
#include "main/panel/PassThroughImageView.h"
#include "main/panel/PassThroughLabel.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/SearchPanel.h"
#include "main/panel/SearchPanelDockingHost.h"
#include "main/search/SearchEngine.h"
#include "main/ui/PlainText.h"
#include "main/ui/Symbol.h"
#include "main/ui/Theme.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/qtdispatch/ChangeDelivery.h"
#include "platform/x11/Keymap.h"
#include "platform/x11/ButtonPresses.h"

namespace cratel {

namespace {

// The thin line under the search area, in the panel's separator colour.
class SeparatorLine final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QColor c = palette().color(QPalette::WindowText);
        c.setAlphaF(Theme::isDark(palette()) ? 0.12f : 0.1f);
        QPainter(this).fillRect(rect(), c);
    }
};

QFont systemFont(int pixelSize, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// The field's light face, unless that face lacks letters of `text` that the regular face has
// (some families ship a light style with fewer scripts, and Qt does not fall back within one).
QFont fieldFont(const QString& text) {
    const QFont light = systemFont(24, QFont::Light);
    const QFont regular = systemFont(24, QFont::Normal);
    const QRawFont lightFace = QRawFont::fromFont(light), regularFace = QRawFont::fromFont(regular);
    for (const QChar c : text)
        if (!lightFace.supportsCharacter(c) && regularFace.supportsCharacter(c)) return regular;
    return light;
}

QPixmap symbolPixmap(const std::optional<Symbol>& symbol, int edge, qreal dpr, const QColor& tint) {
    if (!symbol) return {};
    QPixmap pixmap = QPixmap::fromImage(symbol->render(edge, dpr, tint));
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

}  // namespace

// What the controller owns when the environment leaves it to the controller.
struct SearchPanelController::Owned {
    std::unique_ptr<SearchEngine> engine;
    // After the engine, so it goes first: a scan still running finishes before the engine it uses goes.
    std::unique_ptr<dispatch::SerialQueue> searchQueue;
};

SearchPanelController::SearchPanelController(Environment env)
    : owned_(std::make_unique<Owned>()),
      indexer_(env.indexer),
      status_(*env.status),
      learning_(*env.learning),
      pins_(*env.pins),
      tempoFix_(*env.tempoFix),
      engine_(env.engine),
      presses_(env.presses),
      availableVersion_(*env.availableVersion),
      currentVersion_(std::move(env.currentVersion)),
      workspace_(*env.workspace),
      deckLoader_(std::move(env.deckLoader)),
      startCalibration_(std::move(env.startCalibration)),
      retag_(std::move(env.retag)),
      shortcutWorks_(std::move(env.shortcutWorks)) {
    if (!retag_ && indexer_) retag_ = [indexer = indexer_](const std::string& path) { indexer->retag(path); };
    if (!engine_) {
        owned_->searchQueue = std::make_unique<dispatch::SerialQueue>("cratel.search", dispatch::Priority::UserInitiated);
        owned_->engine = std::make_unique<SearchEngine>([indexer = indexer_] { return indexer->snapshot(); },
                                                        *owned_->searchQueue);
        engine_ = owned_->engine.get();
    }
    build();
}

SearchPanelController::~SearchPanelController() {
    removeClickMonitor();
    presses_->onPress = nullptr;
    if (indexer_) indexer_->onChange = nullptr;
    bag_.clear();
    docking_.reset();
    delete panel_;
}

QLabel& SearchPanelController::footer() const { return *footer_; }

const std::vector<SearchResult>& SearchPanelController::results() const { return list_->results(); }

void SearchPanelController::build() {
    panel_ = new SearchPanel;
    connect(panel_, &SearchPanel::deactivated, this, &SearchPanelController::onDeactivated);
    connect(panel_, &SearchPanel::paletteChanged, this, &SearchPanelController::retheme);
    connect(panel_, &SearchPanel::escapePressed, this, &SearchPanelController::clearTextOrHide);
    background_ = new PanelBackgroundView(panel_);
    background_->setGeometry(panel_->rect());
    QPointer<SearchPanelController> self(this);
    background_->onDragEnded = [self](QPoint at) {
        if (self) self->panelDropped(at);
    };
    background_->onMouseEntered = [self] {
        if (self) self->pointerEnteredPanel();
    };
    background_->onMouseExited = [self] {
        if (self) self->pointerLeftPanel();
    };

    searchIcon_ = new PassThroughImageView(background_);
    searchIcon_->setObjectName(QStringLiteral("searchIcon"));
    field_ = new SearchFieldEditor(background_);
    connect(field_, &SearchFieldEditor::keyOffered, this, [this](QKeyEvent* event) {
        if (fieldCommand(*event)) event->accept();
    });
    gear_ = new QToolButton(background_);
    updateBadge_ = new QLabel(QStringLiteral("1"), background_);
    separator_ = new SeparatorLine(background_);
    list_ = new ResultsListView(background_);
    footer_ = new PassThroughLabel(background_);
    styleViews();
    makeMenus();

    Theme::follow(*panel_, Theme::Surface::panel);
    applyLanguage();
    layoutPanel();
    docking_ = std::make_unique<SearchPanelDockingHost>(*this);

    if (indexer_)
        indexer_->onChange = [self] {
            if (!self) return;
            if (self->panel_->isVisible() && !self->field_->text().isEmpty()) self->runSearch();
            else self->updateFooter();
        };
    subscribe();
    presses_->onPress = [self](int) {
        if (self) self->pressedElsewhere();
    };
}

void SearchPanelController::styleViews() {
    connect(field_, &QLineEdit::textEdited, this, [this] { textEdited(); });
    connect(field_, &QLineEdit::textChanged, this, [this] { updateFieldDirection(); });

    gear_->setObjectName(QStringLiteral("gear"));
    gear_->setAutoRaise(true);
    gear_->setFocusPolicy(Qt::NoFocus);
    gear_->setIconSize(QSize(Symbol::edgeFor(15), Symbol::edgeFor(15)));
    gear_->setAccessibleName(QStringLiteral("Settings"));
    connect(gear_, &QToolButton::clicked, this, [this] { openSettings(); });

    updateBadge_->setObjectName(QStringLiteral("updateBadge"));
    updateBadge_->setFont(systemFont(9, QFont::Bold));
    updateBadge_->setAlignment(Qt::AlignCenter);
    updateBadge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    updateBadge_->hide();

    separator_->setObjectName(QStringLiteral("separator"));
    list_->setSearchField(field_);
    list_->onMousePress = [this] { userInteracted_ = true; };
    list_->onDoubleClickRow = [this](int) { revealSelected(); };
    list_->onReveal = [this] { revealSelected(); };
    list_->onOpen = [this] { openSelected(); };
    list_->onLoadToDeck = [this](ResultsListView::Deck side) { loadToDeck(static_cast<int>(side)); };
    list_->onFix = [this](const TrackPtr& track) { fixReversedTags(track); };
    list_->onStartDrag = [this](const std::vector<int>& rows) { dragRows(rows); };

    footer_->setObjectName(QStringLiteral("footer"));
    footer_->setFont(systemFont(11, QFont::Normal));
    footer_->setTextFormat(Qt::PlainText);
    retheme();
}

void SearchPanelController::makeMenus() {
    auto command = [this](void (SearchPanelController::*run)()) { return [this, run] { (this->*run)(); }; };
    menus_ = std::make_unique<PanelMenus>(
        PanelMenus::Views{*panel_, *background_, *field_, *list_},
        PanelMenus::Marks{learning_, pins_, tempoFix_, Prefs::shared(),
                          [this](const Track& track) { return baseTempo(track); }},
        PanelMenus::Commands{
            .reveal = command(&SearchPanelController::revealSelected),
            .open = command(&SearchPanelController::openSelected),
            .copyFiles = command(&SearchPanelController::copyFiles),
            .copyPaths = command(&SearchPanelController::copyPaths),
            .doubleTime = command(&SearchPanelController::doubleTime),
            .halfTime = command(&SearchPanelController::halfTime),
            .originalTime = command(&SearchPanelController::originalTime),
            .star = command(&SearchPanelController::starSelected),
            .forget = command(&SearchPanelController::forgetSelected),
            .pin = command(&SearchPanelController::pinSelected),
            .unpin = command(&SearchPanelController::unpinSelected),
            .toggleAlwaysOnTop = command(&SearchPanelController::toggleAlwaysOnTop),
        });
}

// Settings are read when they change, already stored; the library notification and the
// update version are the exceptions.
void SearchPanelController::subscribe() {
    Prefs& prefs = Prefs::shared();
    auto onChange = [this](auto& setting, std::function<void(SearchPanelController&)> step) {
        ChangeDelivery::connect(setting, *this, [this, step](const auto&) { step(*this); });
    };
    onChange(prefs.language, [](auto& c) { c.applyLanguage(); });
    qApp->installEventFilter(this);
    onChange(prefs.preferQuality, [](auto& c) {
        if (!c.field_->text().isEmpty()) c.runSearch();
    });
    onChange(prefs.showQuality, [](auto& c) { c.reloadList(); });
    onChange(prefs.showBPM, [](auto& c) { c.reloadList(); });
    onChange(prefs.showKey, [](auto& c) { c.reloadList(); });
    bag_.push_back(LibraryNames::changed().connect([this] {
        if (panel_->isVisible()) reloadList();
    }));
    onChange(prefs.showPaths, [](auto& c) {
        c.reloadList();
        c.layoutPanel();
    });
    onChange(status_.scanning, [](auto& c) { c.updateFooter(); });
    // Acts on the value it carries: turning Always on Top on opens the panel.
    bag_.push_back(prefs.alwaysOnTop.subscribeChanges([this](bool on) {
        if (on) later([](auto& c) { c.show(); });
    }));
    bag_.push_back(availableVersion_.subscribe([this](const std::optional<std::string>& version) {
        later([version](auto& c) { c.showUpdateBadge(version); });
    }));
}

void SearchPanelController::later(std::function<void(SearchPanelController&)> step) {
    dispatch::mainQueue().async([self = QPointer<SearchPanelController>(this), step = std::move(step)] {
        if (self) step(*self);
    });
}

dispatch::WorkItem SearchPanelController::after(double seconds, std::function<void(SearchPanelController&)> step) {
    return dispatch::mainQueue().asyncAfter(dispatch::seconds(seconds),
                                            [self = QPointer<SearchPanelController>(this), step = std::move(step)] {
                                                if (self) step(*self);
                                            });
}

dispatch::TimePoint SearchPanelController::now() const { return dispatch::mainQueue().clock().now(); }

void SearchPanelController::layoutPanel() {
    const int rowHeight = Theme::rowHeight();
    const PanelLayout l = PanelLayout::compute(results().size(), rowHeight);
    PanelSizer::fit(*panel_, l.height, rowHeight, [&] {
        auto place = [](QWidget* view, const PanelRect& r) { view->setGeometry(r.x, r.y, r.width, r.height); };
        place(background_, l.background);
        place(searchIcon_, l.searchIcon);
        place(field_, l.field);
        place(gear_, l.gear);
        place(updateBadge_, l.updateBadge);
        place(separator_, l.separator);
        place(list_, l.list);
        place(footer_, l.footer);
        separator_->setVisible(l.listShown);
        list_->setVisible(l.listShown);
        updateBadge_->raise();
    });
}

void SearchPanelController::updateFooter() {
    // A flashed message stays readable for its whole time; its restore writes the line again.
    if (footerAccent_) return;
    PanelText::FooterFacts facts;
    facts.resultCount = results().size();
    facts.query = field_->text().toStdString();
    facts.trackCount = QLocale().toString(static_cast<qlonglong>(status_.count.get())).toStdString();
    facts.scanning = status_.scanning.get();
    if (!shortcutWorks_ || shortcutWorks_()) facts.hotKey = Prefs::shared().hotKey.get().display();
    facts.version = currentVersion_();
    footer_->setText(QString::fromStdString(PanelText::footer(facts)));
}

void SearchPanelController::flashFooter(const QString& text) {
    footer_->setText(text);
    footerAccent_ = true;
    styleFooter();
    // Each flash restores on its own clock: a later flash does not put this one off.
    after(1.8, [](auto& c) {
        c.footerAccent_ = false;
        c.styleFooter();
        c.updateFooter();
    });
}

void SearchPanelController::styleFooter() {
    QPalette p = footer_->palette();
    const QPalette& look = panel_->palette();
    p.setColor(QPalette::WindowText, footerAccent_ ? Theme::accentText(look) : Theme::tertiaryLabel(look));
    footer_->setPalette(p);
}

void SearchPanelController::applyLanguage() {
    field_->setPlaceholderText(QString::fromStdString(L("Search your tracks…")));
    const bool rtl = AppLanguage::current().rtl;
    footer_->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // Leading edge: Qt mirrors it in a right-to-left label.
    footer_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    updateFieldDirection();
    showUpdateBadge(availableVersion_.get());
    reloadList();
    updateFooter();
}

// The text reads in its own direction; an empty field reads in the interface language's.
void SearchPanelController::updateFieldDirection() {
    const QString text = field_->text();
    const bool rtl = text.isEmpty() ? AppLanguage::current().rtl : text.isRightToLeft();
    field_->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // An empty line takes the keyboard's input direction, not the widget's: the caret would sit
    // on the left of a right-aligned placeholder. The side is given absolutely instead.
    field_->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft));
    const QFont font = fieldFont(text + field_->placeholderText());
    if (font != field_->font()) field_->setFont(font);
}

void SearchPanelController::showUpdateBadge(const std::optional<std::string>& version) {
    updateBadge_->setVisible(version.has_value());
    // The version is the feed's.
    gear_->setToolTip(PlainText::toolTip(QString::fromStdString(
        version ? L("New version %@ is out – open Settings to download it", *version)
                : L("Settings (%@)", HotKeyCombo::keys(HotKeyCombo::control, ",")))));
}

// The palette itself follows the settings through Theme::follow, and its change brings the panel
// here once; the colours drawn from it are taken again. The background re-tints on the same change.
void SearchPanelController::retheme() {
    const QPalette& look = panel_->palette();
    const qreal dpr = panel_->devicePixelRatioF();
    const int iconEdge = Symbol::edgeFor(20);
    searchIcon_->setPixmap(symbolPixmap(
        Symbol::image({QStringLiteral("waveform.and.magnifyingglass"), QStringLiteral("magnifyingglass")},
                      QStringLiteral("edit-find"), 20, QFont::Medium),
        iconEdge, dpr, Theme::accentText(look)));
    if (const auto gear = Symbol::image({QStringLiteral("gearshape.fill")}, QStringLiteral("emblem-system"), 15,
                                        QFont::Normal, QStringLiteral("Settings")))
        gear_->setIcon(gear->icon(Theme::secondaryLabel(look)));
    styleFooter();
    styleUpdateBadge();
    reloadList();
}

void SearchPanelController::styleUpdateBadge() {
    QString style = QStringLiteral("color: white; background: %1; border-radius: 7px;").arg(Theme::badgeRed().name());
    if (const auto ring = Theme::badgeRing(panel_->palette())) style += QStringLiteral(" border: 1px solid %1;").arg(ring->name());
    // Setting a style sheet changes the badge's palette, not the panel's: no loop back here.
    if (updateBadge_->styleSheet() != style) updateBadge_->setStyleSheet(style);
}

void SearchPanelController::reloadList() { list_->reload(); }

}  // namespace cratel
