/*
 * Builds the small window and the settings that the row tests run on. The fixture hands out
 * pointers to its own members through sources(); the window passes them on to its list and later
 * reads the settings back from there. Filling the list selects the first row and then resizes list
 * and window to the row count, so results go in through showResults() for the height to match.
 */
#include "tests/panel/RowsTest.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include "main/panel/ResultsModel.h"
#include "main/ui/Theme.h"

namespace cratel::testing {

SearchResult made(const Made& m) {
    return SearchResult(Track::make(m.path, 0, 4'000'000, 0, m.tags, m.quality, m.bpm, m.key), 0, m.learned, m.pinned);
}

std::vector<SearchResult> made(const std::vector<Made>& rows) {
    std::vector<SearchResult> out;
    for (const Made& m : rows) out.push_back(made(m));
    return out;
}

// The sources move into the list, so fit() can read the row height only once the list exists.
RowsHost::RowsHost(RowSources sources) : field(new QLineEdit(this)), table(new ResultsListView(this, std::move(sources))) {
    setObjectName("host");
    field->setObjectName("field");
    field->setFrame(false);
    field->setGeometry(54, 14, Theme::width - 110, 32);
    table->setSearchField(field);
    setFixedWidth(Theme::width);
    fit();
}

void RowsHost::showResults(std::vector<SearchResult> results, std::vector<std::string> tokens) {
    table->setResults(std::move(results), std::move(tokens));
    if (!table->results().empty()) table->selectOnly(0);
    fit();
}

const Prefs& RowsHost::prefs() const { return *table->resultsModel().sources().prefs; }

void RowsHost::fit() {
    // Capped before narrowing to int. With no rows the list is hidden at height 0; otherwise 10
    // pixels are added once, so three rows take three row heights plus 10.
    const int rows = static_cast<int>(std::min<int64_t>(int64_t(table->results().size()), Theme::maxVisibleRows));
    const int list = rows == 0 ? 0 : rows * Theme::rowHeight(prefs()) + 10;
    table->setGeometry(0, Theme::topHeight, Theme::width, list);
    table->setVisible(rows > 0);
    setFixedHeight(Theme::topHeight + list + Theme::footerHeight);
}

void RowsHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), Theme::corner, Theme::corner);
    painter.fillPath(shape, palette().color(QPalette::Window));
    if (const auto tint = Theme::panelTint(prefs())) {
        QColor c = *tint;
        c.setAlphaF(0.88f);
        painter.fillPath(shape, c);
    }
    painter.fillRect(QRect(0, Theme::topHeight - 1, width(), 1), Theme::tertiaryLabel(palette()));
}

void RowsTest::SetUp() { Theme::install(*static_cast<QApplication*>(QCoreApplication::instance()), &desktopScheme); }

// The scheme is a member of the fixture, so it is taken out of the theme before the fixture is
// destroyed.
void RowsTest::TearDown() { Theme::install(*static_cast<QApplication*>(QCoreApplication::instance()), nullptr); }

RowSources RowsTest::sources() {
    // These are pointers into the fixture, so a host must not outlive it.
    return {
        .prefs = &prefs,
        .libraryTempo =
            [this](const std::string& path) {
                const auto it = library.find(path);
                return it == library.end() ? LibraryNames::Tempo{} : it->second;
            },
        .tempoFix = &tempoFix,
        .learning = &learning,
        .pins = &pins,
        .home = "/home/dj",
    };
}

}  // namespace cratel::testing
