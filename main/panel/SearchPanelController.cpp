/*
 * Builds the search panel and wires its parts together. The constructor makes the views, then the
 * parts that act on them (search, visibility, commands, deck hand-over, menus, keys), and last
 * styles, connects and lays everything out before making the docking. Views report through signals
 * and callbacks, which are passed to the part concerned, while the parts reach each other through
 * small sets of lambdas. Changes of settings, palette or result count come back here to reload the
 * list, tint the icons again or lay out the panel. The order of construction matters, since later
 * steps use what earlier ones made.
 */
#include "main/panel/SearchPanelController.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QToolButton>

#include "main/core/AppLanguage.h"
#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/index/Indexer.h"
#include "main/library/LibraryNames.h"
#include "main/panel/DeckHandOver.h"
#include "main/panel/PanelBackgroundView.h"
#include "main/panel/PanelKeys.h"
#include "main/panel/PanelLayout.h"
#include "main/panel/PanelMenus.h"
#include "main/panel/PanelSearch.h"
#include "main/panel/PanelSizer.h"
#include "main/panel/PanelVisibility.h"
#include "main/panel/PassThroughImageView.h"
#include "main/panel/PassThroughLabel.h"
#include "main/panel/ResultCommands.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/SearchPanel.h"
#include "main/panel/SearchPanelDockingHost.h"
#include "main/search/SearchEngine.h"
#include "main/ui/Symbol.h"
#include "main/ui/Theme.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/files/XdgPaths.h"
#include "platform/qtdispatch/ChangeDelivery.h"
#include "platform/x11/Keymap.h"
#include "platform/x11/X11Keyboard.h"

namespace cratel {

namespace {

// The thin line under the search area, in the panel's separator colour.
class SeparatorLine final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QColor c = palette().color(QPalette::WindowText);
        // The colour is taken from the palette at each paint, so the line needs no step in
        // retheme. On a light theme, black text colour at 0.1 over white gives a grey of about
        // 230.
        c.setAlphaF(Theme::isDark(palette()) ? 0.12f : 0.1f);
        QPainter(this).fillRect(rect(), c);
    }
};

QFont systemFont(int pixelSize, QFont::Weight weight) {
    QFont font = QApplication::font();
    // A pixel size replaces the point size of the application font, so the text keeps its height
    // whatever size the desktop sets; only the family and style carry over.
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
    // One letter that only the regular face has switches the whole text to it. A letter that
    // neither face has changes nothing, since the regular face would not help.
    for (const QChar c : text)
        if (!lightFace.supportsCharacter(c) && regularFace.supportsCharacter(c)) return regular;
    return light;
}

LibraryNames::Tempo noLibraryTempo(const std::string&) { return {}; }

// Without a symbol the pixmap is null, which leaves a label empty. The ratio set on the pixmap
// makes it paint at its logical size: 40 pixels at a ratio of 2 cover 20 units.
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

// The environment must bring prefs, learning, pins and the other pointers that are dereferenced
// without a check. The indexer may be null, but only when an engine is given, because the engine
// made here calls the indexer for its snapshot.
SearchPanelController::SearchPanelController(Environment env)
    : owned_(std::make_unique<Owned>()), prefs_(*env.prefs), indexer_(env.indexer) {
    // A retag function given by the environment wins; with neither that nor an indexer it stays
    // empty. This has to come before makeParts, where makeHandOver moves it out of env.
    if (!env.retag && indexer_) env.retag = [indexer = indexer_](const std::string& path) { indexer->retag(path); };
    if (!env.engine) {
        owned_->searchQueue = std::make_unique<dispatch::SerialQueue>("cratel.search", dispatch::Priority::UserInitiated);
        // The engine gets a function rather than a snapshot, so it can ask for the index as it
        // stands at the time of the call.
        owned_->engine = std::make_unique<SearchEngine>([indexer = indexer_] { return indexer->snapshot(); },
                                                        SearchEngine::Inputs{*env.prefs, *env.learning, *env.pins},
                                                        *owned_->searchQueue);
        // From here on the parts see one engine pointer and need not know who owns it.
        env.engine = owned_->engine.get();
    }
    buildViews(env);
    makeParts(env);
    build();
}

// The indexer belongs to the environment and may live on, so its callback goes first. The docking
// holds references to the panel and the visibility and is released while both exist. The panel has
// no parent widget, so it is deleted by hand, and its child views go with it.
SearchPanelController::~SearchPanelController() {
    if (indexer_) indexer_->onChange = nullptr;
    bag_.clear();
    docking_.reset();
    delete panel_;
}

QLabel& SearchPanelController::footer() const { return *footer_; }

const std::vector<SearchResult>& SearchPanelController::results() const { return list_->results(); }

// The views are plain pointers owned through Qt's parent chain, from the panel to the background
// to the rest; only the panel is deleted by hand. This runs before makeParts because the parts
// take references to these views.
void SearchPanelController::buildViews(const Environment& env) {
    panel_ = new SearchPanel;
    background_ = new PanelBackgroundView(prefs_, panel_);
    // A first size only; layoutPanel places the background and the other views properly.
    background_->setGeometry(panel_->rect());
    searchIcon_ = new PassThroughImageView(background_);
    searchIcon_->setObjectName(QStringLiteral("searchIcon"));
    field_ = new SearchFieldEditor(background_);
    gear_ = new QToolButton(background_);
    updateBadge_ = new QLabel(QStringLiteral("1"), background_);
    separator_ = new SeparatorLine(background_);
    // A missing library tempo function is replaced by one that returns an empty tempo, so the rows
    // have something to call in either case.
    list_ = new ResultsListView(background_, {.prefs = env.prefs,
                                              .libraryTempo = env.libraryTempo ? env.libraryTempo : noLibraryTempo,
                                              .tempoFix = env.tempoFix,
                                              .learning = env.learning,
                                              .pins = env.pins,
                                              .home = files::homeFolder()});
    footer_ = new PassThroughLabel(background_);
}

// Each part takes references to ones made before it: visibility needs search, commands need both,
// the hand-over also needs the commands, and the menus and keys come last. The lambdas hold the
// parts themselves rather than the pointers to them, so replacing a part later would leave the
// others with dangling references.
void SearchPanelController::makeParts(Environment& env) {
    makeSearch(env);
    makeVisibility(env);
    makeCommands(env);
    makeHandOver(env);
    makeMenus(env);
    makeKeys();
}

void SearchPanelController::makeSearch(Environment& env) {
    search_ = std::make_unique<PanelSearch>(
        PanelSearch::Views{*panel_, *field_, *list_, *footer_, *updateBadge_, *gear_},
        PanelSearch::Sources{*env.engine, *env.status, prefs_, *env.availableVersion, std::move(env.currentVersion),
                             std::move(env.shortcutWorks)});
    // The panel's height depends on the number of results, so new results need a new layout.
    connect(search_.get(), &PanelSearch::resultsShown, this, [this] { layoutPanel(); });
}

// The docking is made after the visibility it works with; its moments arrive through it.
void SearchPanelController::makeVisibility(Environment& env) {
    // Search already exists and is captured directly. docking_ is still null here, so its steps
    // capture this and look it up when called; the panel must not be shown or hidden before build
    // has made it.
    PanelSearch& search = *search_;
    visibility_ = std::make_unique<PanelVisibility>(
        PanelVisibility::Views{*panel_, *field_}, *env.presses, prefs_,
        PanelVisibility::Steps{
            .placeForOpening = [this] { docking_->docking.placeForOpening(); },
            .presenting = [this] { docking_->docking.panelPresented(); },
            .layout = [this] { layoutPanel(); },
            .searchAgain = [&search] { search.runSearch(); },
            .updateFooter = [&search] { search.updateFooter(); },
            .hiding = [this] { docking_->docking.cancelCollapse(); },
            .hidden = [this] { docking_->docking.showTabIfDocked(); },
            .flash = [&search](const QString& message) { search.flashFooter(message); },
        });
    // Editing the query counts as the user's interaction, as a click in the list does in
    // connectViews.
    connect(search_.get(), &PanelSearch::edited, visibility_.get(), [this] { visibility_->setUserInteracted(true); });
}

// The commands know neither the search nor the visibility; they ask for a new search, a footer
// message or the closing of the panel through these reactions.
void SearchPanelController::makeCommands(Environment& env) {
    PanelSearch& search = *search_;
    PanelVisibility& visibility = *visibility_;
    commands_ = std::make_unique<ResultCommands>(
        ResultCommands::Views{*list_, *field_}, ResultCommands::Marks{*env.learning, *env.pins, *env.tempoFix},
        *env.workspace,
        ResultCommands::Reactions{
            .searchAgain = [&search] { search.runSearch(); },
            .flash = [&search](const QString& message) { search.flashFooter(message); },
            .close = [&visibility] { visibility.hide(false, false); },
        });
}

// The deck functions are moved out of env, so nothing after this may use them. Tracks that were
// played are reported back to the commands.
void SearchPanelController::makeHandOver(Environment& env) {
    PanelSearch& search = *search_;
    ResultCommands& commands = *commands_;
    handOver_ = std::make_unique<DeckHandOver>(
        DeckHandOver::Views{*panel_, *list_}, *visibility_, prefs_, *env.learning,
        DeckHandOver::Decks{std::move(env.deckLoader), std::move(env.startCalibration), std::move(env.retag)},
        DeckHandOver::Reactions{
            .flash = [&search](const QString& message) { search.flashFooter(message); },
            .played = [&commands](const std::vector<std::string>& paths) { commands.played(paths); },
        });
}

// The menus run the same command objects as the keys and the list, so an action behaves alike from
// each. The base tempo also comes from the commands, which keeps the menus from working it out on
// their own.
void SearchPanelController::makeMenus(Environment& env) {
    ResultCommands& c = *commands_;
    PanelVisibility& v = *visibility_;
    menus_ = std::make_unique<PanelMenus>(
        PanelMenus::Views{*panel_, *background_, *field_, *list_},
        PanelMenus::Marks{*env.learning, *env.pins, *env.tempoFix, prefs_,
                          [&c](const Track& track) { return c.baseTempo(track); }},
        PanelMenus::Commands{
            .reveal = [&c] { c.reveal(); },
            .open = [&c] { c.open(); },
            .copyFiles = [&c] { c.copyFiles(); },
            .copyPaths = [&c] { c.copyPaths(); },
            .doubleTime = [&c] { c.doubleTime(); },
            .halfTime = [&c] { c.halfTime(); },
            .originalTime = [&c] { c.originalTime(); },
            .star = [&c] { c.star(); },
            .forget = [&c] { c.forget(); },
            .pin = [&c] { c.pin(); },
            .unpin = [&c] { c.unpin(); },
            .toggleAlwaysOnTop = [&v] { v.toggleAlwaysOnTop(); },
        });
}

// Comes after the menus because openMenu refers to them. The close here passes true as the second
// argument of hide, unlike the commands and openSettings, which pass false.
void SearchPanelController::makeKeys() {
    ResultCommands& c = *commands_;
    PanelVisibility& v = *visibility_;
    DeckHandOver& h = *handOver_;
    PanelMenus& m = *menus_;
    keys_ = std::make_unique<PanelKeys>(PanelKeys::Views{*panel_, *field_, *list_},
                                        PanelKeys::Actions{
                                            .reveal = [&c] { c.reveal(); },
                                            .open = [&c] { c.open(); },
                                            .copyFiles = [&c] { c.copyFiles(); },
                                            .loadToDeck = [&h](int side) { h.loadToDeck(side); },
                                            .openMenu = [&m] { m.openFromKeyboard(); },
                                            .escape = [&v] { v.clearTextOrHide(); },
                                            .close = [&v] { v.hide(false, true); },
                                            .openSettings = [this] { openSettings(); },
                                            .takeKeyboardBack = [&v] { v.reclaimFocus(false); },
                                        },
                                        x11::X11Keyboard::applicationKeymap);
}

// The views are connected before Theme::follow, so a palette change it makes reaches retheme. The
// docking comes after the first layout. The indexer's callback and the settings are hooked up
// last, when everything they lead to exists.
void SearchPanelController::build() {
    styleViews();
    connectViews();
    Theme::follow(*panel_, Theme::Surface::panel, prefs_);
    applyLanguage();
    layoutPanel();
    docking_ = std::make_unique<SearchPanelDockingHost>(*panel_, *visibility_, prefs_);
    // The callback checks a QPointer, so a call that comes after the search part is gone does
    // nothing. Assigning it replaces whatever callback the indexer had.
    if (indexer_)
        indexer_->onChange = [search = QPointer<PanelSearch>(search_.get())] {
            if (search) search->indexChanged();
        };
    subscribe();
}

void SearchPanelController::styleViews() {
    gear_->setObjectName(QStringLiteral("gear"));
    gear_->setAutoRaise(true);
    // A click on the gear leaves the keyboard where it was, normally in the field.
    gear_->setFocusPolicy(Qt::NoFocus);
    // The 15 has to match the size retheme asks for when it makes the gear's symbol.
    gear_->setIconSize(QSize(Symbol::edgeFor(15), Symbol::edgeFor(15)));
    gear_->setAccessibleName(QStringLiteral("Settings"));

    updateBadge_->setObjectName(QStringLiteral("updateBadge"));
    updateBadge_->setFont(systemFont(9, QFont::Bold));
    updateBadge_->setAlignment(Qt::AlignCenter);
    // The badge can lie over the gear without swallowing clicks meant for it.
    updateBadge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    updateBadge_->hide();

    separator_->setObjectName(QStringLiteral("separator"));
    list_->setSearchField(field_);

    footer_->setObjectName(QStringLiteral("footer"));
    footer_->setFont(systemFont(11, QFont::Normal));
    // Messages are shown literally; a name with something like <b> in it would otherwise be read
    // as markup.
    footer_->setTextFormat(Qt::PlainText);
    // Called directly because paletteChanged is not connected yet; without it the icons would stay
    // empty until the palette first changed. It needs search_, which makeParts has already made.
    retheme();
}

// What the views report goes to the part it concerns; the views' callbacks may outlive it.
void SearchPanelController::connectViews() {
    PanelVisibility* visibility = visibility_.get();
    connect(panel_, &SearchPanel::deactivated, visibility, &PanelVisibility::deactivated);
    connect(panel_, &SearchPanel::paletteChanged, this, &SearchPanelController::retheme);
    connect(panel_, &SearchPanel::escapePressed, visibility, &PanelVisibility::clearTextOrHide);
    QPointer<SearchPanelController> self(this);
    // The drop point is converted to the docking's own coordinates before it is handed over.
    background_->onDragEnded = [self](QPoint at) {
        if (self) self->docking().panelDropped(QtDockScreens::toDock(at));
    };
    background_->onMouseEntered = [self] {
        if (self) self->docking().pointerEnteredPanel();
    };
    background_->onMouseExited = [self] {
        if (self) self->docking().pointerLeftPanel();
    };
    // textChanged also fires when code sets the text, which textEdited would not, so the direction
    // is right for a query passed in by show as well.
    connect(field_, &QLineEdit::textChanged, this, [this] { updateFieldDirection(); });
    connect(gear_, &QToolButton::clicked, this, [this] { openSettings(); });
    list_->onMousePress = [self] {
        if (self) self->visibility_->setUserInteracted(true);
    };
    // The row number is dropped because reveal takes none; a double click runs the same command as
    // Return.
    list_->onDoubleClickRow = [self](int) {
        if (self) self->commands_->reveal();
    };
    list_->onReveal = [self] {
        if (self) self->commands_->reveal();
    };
    list_->onOpen = [self] {
        if (self) self->commands_->open();
    };
    // The enum's values are the deck numbers the hand-over expects, left 0 and right 1, so they
    // must not be reordered.
    list_->onLoadToDeck = [self](ResultsListView::Deck side) {
        if (self) self->handOver_->loadToDeck(static_cast<int>(side));
    };
    list_->onFix = [self](const TrackPtr& track) {
        if (self) self->handOver_->fixReversedTags(track);
    };
    list_->onStartDrag = [self](const std::vector<int>& rows) {
        if (self) self->handOver_->dragRows(rows);
    };
}

// Settings are read when they change, already stored; the library notification is the exception.
void SearchPanelController::subscribe() {
    // Wraps a step so that it is handed the controller and the new value is ignored. Taking the
    // setting as auto lets settings of different types share it.
    auto onChange = [this](auto& setting, std::function<void(SearchPanelController&)> step) {
        ChangeDelivery::connect(setting, *this, [this, step](const auto&) { step(*this); });
    };
    onChange(prefs_.language, [](auto& c) { c.applyLanguage(); });
    onChange(prefs_.showQuality, [](auto& c) { c.reloadList(); });
    onChange(prefs_.showBPM, [](auto& c) { c.reloadList(); });
    onChange(prefs_.showKey, [](auto& c) { c.reloadList(); });
    // This connection is kept in bag_, which the destructor clears, since the lambda uses the
    // controller. While the panel is hidden the rows are left as they are.
    bag_.push_back(LibraryNames::changed().connect([this] {
        if (panel_->isVisible()) reloadList();
    }));
    // This one also needs a layout, because the row height is read from the settings again there.
    onChange(prefs_.showPaths, [](auto& c) {
        c.reloadList();
        c.layoutPanel();
    });
}

// Works out all the rectangles from the result count and row height, then lets PanelSizer decide
// how the window takes the new height. The placing lambda refers to locals of this call, so it
// must not be kept after fit returns.
void SearchPanelController::layoutPanel() {
    const int rowHeight = Theme::rowHeight(prefs_);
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
        // The line and the list appear and disappear together, so no line is left under a panel
        // without a list.
        separator_->setVisible(l.listShown);
        list_->setVisible(l.listShown);
        // Keeps the badge above its sibling views wherever their rectangles overlap.
        updateBadge_->raise();
    });
}

void SearchPanelController::toggle() { visibility_->toggle(); }

void SearchPanelController::show(const std::optional<QString>& query) { visibility_->show(query); }

QAction* SearchPanelController::alwaysOnTopItem(QObject* parent) { return menus_->alwaysOnTopItem(parent); }

// Hiding is asked for before the signal goes out, so a listener that opens a window does so after
// the panel was told to leave.
void SearchPanelController::openSettings() {
    visibility_->hide(false, false);
    Q_EMIT settingsRequested();
}

// The placeholder is set before updateFieldDirection, which picks the field's font from the
// placeholder's letters as well as the text's. build calls this once for the starting language,
// and later changes come through subscribe.
void SearchPanelController::applyLanguage() {
    field_->setPlaceholderText(QString::fromStdString(L("Search your tracks…")));
    const bool rtl = AppLanguage::current().rtl;
    footer_->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // Leading edge: Qt mirrors it in a right-to-left label.
    footer_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    updateFieldDirection();
    reloadList();
    search_->applyLanguage();
}

// The text reads in its own direction; an empty field reads in the interface language's.
void SearchPanelController::updateFieldDirection() {
    const QString text = field_->text();
    // With an Arabic interface an empty field reads from the right, and typing "house" turns it to
    // the left; clearing it turns it back.
    const bool rtl = text.isEmpty() ? AppLanguage::current().rtl : text.isRightToLeft();
    field_->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // An empty line takes the keyboard's input direction, not the widget's: the caret would sit
    // on the left of a right-aligned placeholder. The side is given absolutely instead.
    field_->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft));
    const QFont font = fieldFont(text + field_->placeholderText());
    // Runs at each change of the text, so the font is set only when it differs, which spares the
    // field a needless font change.
    if (font != field_->font()) field_->setFont(font);
}

// The palette itself follows the settings through Theme::follow, and its change brings the panel
// here once; the colours drawn from it are taken again. The background re-tints on the same change.
void SearchPanelController::retheme() {
    // The scale is read anew each time, so the search icon is rendered for the screen the panel is
    // on at that moment.
    const QPalette& look = panel_->palette();
    const qreal dpr = panel_->devicePixelRatioF();
    const int iconEdge = Symbol::edgeFor(20);
    searchIcon_->setPixmap(symbolPixmap(
        Symbol::image({QStringLiteral("waveform.and.magnifyingglass"), QStringLiteral("magnifyingglass")},
                      QStringLiteral("edit-find"), 20, QFont::Medium),
        iconEdge, dpr, Theme::accentText(look)));
    // If no symbol is found the gear keeps the icon it had.
    if (const auto gear = Symbol::image({QStringLiteral("gearshape.fill")}, QStringLiteral("emblem-system"), 15,
                                        QFont::Normal, QStringLiteral("Settings")))
        gear_->setIcon(gear->icon(Theme::secondaryLabel(look)));
    // The footer and the rows take their colours again too; the rows are also worked out afresh by
    // the reload.
    search_->restyle();
    reloadList();
}

void SearchPanelController::reloadList() { list_->reload(); }

// These three accessors follow docking_ without a check, so they are valid only once build has
// made it.
PanelDocking& SearchPanelController::docking() const { return docking_->docking; }
EdgeTabWindow& SearchPanelController::edgeTab() const { return docking_->tab; }
bool SearchPanelController::openedFromTab() const { return docking_->docking.openedFromTab(); }

}  // namespace cratel
