// The shared views side by side, saved as pictures to look at: English and Hebrew (right to
// left), light and dark.
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTest>
#include <QVBoxLayout>

#include "main/core/AppResources.h"
#include "main/core/Formats.h"
#include "main/core/L.h"
#include "main/ui/ColumnsGrid.h"
#include "main/ui/IconLabel.h"
#include "main/ui/RowToggle.h"
#include "main/ui/Spinner.h"
#include "main/ui/Symbol.h"
#include "main/ui/SymbolImage.h"
#include "main/ui/ViewModifiers.h"
#include "support/ui/Picture.h"
#include "support/ui/UiTest.h"
#include "tests/ui/LookTest.h"

namespace cratel {
namespace {

// Decodes the text as UTF-8, which the Hebrew texts and signs such as ▸ and … need.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Changes the text colour alone, on a copy of the widget's palette, and returns the same widget so
// that the call can be nested in a row.
QWidget* tinted(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    w->setPalette(p);
    return w;
}

// The layout makes the box the parent of the widgets, so they are deleted with it. Without margins
// a row lines up with the widgets that stand alone in the column, and the stretch at the end
// pushes its content to the side reading starts from: left in English, right in Hebrew.
QWidget* row(const std::vector<QWidget*>& widgets) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets) layout->addWidget(w);
    layout->addStretch();
    return box;
}

QWidget* swatch(const QColor& from, const QColor& to) {
    auto* label = new QLabel;
    // A new pixmap has undefined content; the gradient fill below covers all of it.
    QPixmap pixmap(120, 18);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 120, 0);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(pixmap.rect(), gradient);
    label->setPixmap(pixmap);
    return label;
}

QWidget* symbolPicture(const Symbol& symbol, const QColor& tint) {
    auto* label = new QLabel;
    label->setPixmap(QPixmap::fromImage(symbol.render(symbol.edge(20), 1, tint)));
    return label;
}

QWidget* appIcon() {
    auto* label = new QLabel;
    QPixmap pixmap(48, 48);
    // The drawing need not cover the whole square, and a new pixmap is undefined, so what stays
    // unpainted has to be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QSvgRenderer(QString::fromStdString(AppResources::file("icons/cratel.svg"))).render(&painter);
    label->setPixmap(pixmap);
    return label;
}

// Fills the window with one column of views. Texts are translated and tints are read from the
// palette while it is built, so the language and the look have to be set before the call; a later
// change would not recolour the labels tinted here.
QWidget* gallery(QWidget& window) {
    auto* layout = new QVBoxLayout(&window);
    const QPalette& palette = window.palette();
    const QColor secondary = Theme::secondaryLabel(palette);

    layout->addWidget(row({new IconLabel(q(L("General")), "gearshape"), new IconLabel(q(L("File Types")), "music.note.list"),
                           new IconLabel(q(L("Filters")), "line.3.horizontal.decrease.circle"),
                           new IconLabel(q(L("Where to Search")), "internaldrive"),
                           new IconLabel("rekordbox", "opticaldisc")}));

    // This text is too long for one line of the 640 pixel window, so the picture shows how an icon
    // label copes with that.
    auto* warning = new IconLabel(q(L("A shortcut of modifier keys only needs permission: in System Settings ▸ Privacy & "
                                      "Security ▸ Input Monitoring, turn on Cratel.")),
                                  "exclamationmark.triangle.fill");
    layout->addWidget(tinted(warning, QColor(0xFF, 0x95, 0x00)));
    layout->addWidget(tinted(new IconLabel(q(L("Allowed to load to decks")), "checkmark.circle.fill"), QColor(0x28, 0xCD, 0x41)));
    auto* notConnected = new IconLabel(q(L("Not connected")), "circle.dashed");
    // The test finds this label by its name to measure which side it keeps to.
    notConnected->setObjectName("notConnected");
    layout->addWidget(tinted(notConnected, secondary));
    auto* reading = new IconLabel(q(L("Reading the file…")), "clock");
    layout->addWidget(row({tinted(reading, secondary), new Spinner}));
    auto* heading = new IconLabel(q(L("Search your Comments column")), "number");
    // Starts from the label's own font, so that only the weight differs.
    QFont bold = heading->font();
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    layout->addWidget(heading);

    const QColor accentText = Theme::accentText(palette);
    auto* accentLabel = new QLabel(q(L("Search your tracks…")));
    // The last symbol has a name that does not exist, so the picture also shows what is drawn for
    // an unknown one.
    layout->addWidget(row({swatch(Theme::accent(), Theme::accent2()), tinted(accentLabel, accentText),
                           new SymbolImage("xmark.circle.fill", QStringLiteral("×")),
                           new SymbolImage("plus.circle", QStringLiteral("+")),
                           tinted(new SymbolImage("minus.circle.fill", QStringLiteral("−")), secondary),
                           new SymbolImage("no.such.symbol", QStringLiteral("×"))}));

    const auto& formats = Formats::all();
    // The grid asks for its cells by index, which is the index into the list of formats.
    auto* grid = new ColumnsGrid(int(formats.size()), 2, 9, [&](int i) {
        auto* toggle = new RowToggle(q(formats[i].label));
        toggle->setChecked(formats[i].defaultOn);
        // One toggle is disabled, so that the picture holds that state next to the enabled ones.
        toggle->setEnabled(i != 3);
        return toggle;
    });
    layout->addWidget(grid);
    auto* paths = new RowToggle(q(L("Show the file path under each result")) + " — " +
                                q(L("Up to 3 learned versions of a track stay on top. The one you last dragged that many "
                                    "times comes first. To skip the drags, right-click a result › Add Star. Right-click a "
                                    "starred result › Remove Star to take it off.")));
    paths->setChecked(true);
    layout->addWidget(paths);

    std::vector<QWidget*> pictures{appIcon()};
    // With no symbol names given, these pictures depend on the fallback name alone. The result is
    // dereferenced at once, so each name must yield a symbol in every look, with or without an
    // icon theme.
    for (const char* fallback : {"edit-find", "user-available", "object-select", "emblem-system"})
        pictures.push_back(symbolPicture(*Symbol::image({}, fallback), palette.color(QPalette::WindowText)));
    const auto status = Symbol::image({"waveform.and.magnifyingglass", "magnifyingglass"}, "edit-find", 20,
                                      QFont::Medium);
    pictures.push_back(symbolPicture(*status, accentText));
    // The symbol is a temporary that ends with this statement; that is enough, as symbolPicture()
    // draws it into a pixmap and keeps no reference.
    pictures.push_back(symbolPicture(*Symbol::image({"gearshape.fill"}, "emblem-system", 15), secondary));
    layout->addWidget(row(pictures));

    auto* gotIt = new QPushButton(q(L("Got it")));
    auto* tryIt = new QPushButton(q(L("Try it now")));
    largeControl(*gotIt);
    largeControl(*tryIt);
    defaultActionKey(*tryIt);
    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    // Here the stretch comes first, so the buttons sit at the end of the line: right in English,
    // left in Hebrew.
    buttonRow->addStretch();
    buttonRow->addWidget(gotIt);
    buttonRow->addWidget(tryIt);
    layout->addWidget(buttons);
    return &window;
}

// One combination to draw. Its name serves as the test's suffix and as part of the picture's file
// name, so it has to be unique and made of letters and digits only, as GoogleTest demands:
// "heDark" or "enLightAdwaita".
struct GalleryLook {
    const char* language;
    Appearance look;
    const char* iconTheme;  // empty: our own pictures only
    std::string name() const {
        return std::string(language) + (look == Appearance::dark ? "Dark" : "Light") + iconTheme;
    }
};
// GoogleTest finds this through the argument's type, so it has to stay in the same namespace as
// GalleryLook. Without it a failure would print the raw bytes of the struct.
void PrintTo(const GalleryLook& look, std::ostream* out) { *out << look.name(); }

class Gallery : public testing::LookTest, public ::testing::WithParamInterface<GalleryLook> {
protected:
    // The language provider and the icon theme belong to the whole process, so they are put back
    // for the tests that follow, before the base class cleans up.
    void TearDown() override {
        setLanguageProvider(nullptr);
        QIcon::setThemeSearchPaths(oldPaths);
        QIcon::setThemeName(oldTheme);
        LookTest::TearDown();
    }
    // Both are read when the fixture is constructed, which is before the test body changes them.
    QString oldTheme = QIcon::themeName();
    QStringList oldPaths = QIcon::themeSearchPaths();
};

TEST_P(Gallery, SharedViewsPicture) {
    const GalleryLook& look = GetParam();
    // Static because the provider below captures nothing and stays installed after the body
    // returns, until TearDown removes it.
    static std::string current;
    current = look.language;
    setLanguageProvider([] { return current; });
    // Qt's offscreen platform looks for icon themes nowhere; show the desktop's where asked.
    if (*look.iconTheme) QIcon::setThemeSearchPaths(oldPaths + QStringList{"/usr/share/icons"});
    QIcon::setThemeName(look.iconTheme);
    QWidget window;
    window.setFixedWidth(640);
    // The look has to be applied before gallery() runs, which takes its colours from this window's
    // palette.
    Theme::apply(window, look.look);
    window.setLayoutDirection(current == "he" ? Qt::RightToLeft : Qt::LeftToRight);
    gallery(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const testing::Picture picture(window, QString::fromStdString("shared-views-" + look.name()));
    ASSERT_TRUE(picture.whole());
    // This point lies in the layout's outer margin, where no view is drawn, so it shows the
    // window's bare background.
    EXPECT_EQ(picture.darkAt({2, 2}), look.look == Appearance::dark);
    // A short line keeps to the side its language reads from, its symbol included.
    EXPECT_EQ(picture.inkSide(*window.findChild<IconLabel*>("notConnected")), testing::startOf(current));
}

// Each language is drawn in both looks with our own pictures; the installed icon theme is added in
// English only, since it changes the icons and not the direction. The last argument names each
// test after its look.
INSTANTIATE_TEST_SUITE_P(Looks, Gallery,
                         ::testing::Values(GalleryLook{"en", Appearance::light, ""}, GalleryLook{"en", Appearance::dark, ""},
                                           GalleryLook{"he", Appearance::light, ""}, GalleryLook{"he", Appearance::dark, ""},
                                           GalleryLook{"en", Appearance::light, "Adwaita"},
                                           GalleryLook{"en", Appearance::dark, "Adwaita"}),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace cratel
