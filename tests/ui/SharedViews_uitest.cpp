/*
 * Drives the shared widgets in a real, active window: the column grid, the toggle row, symbol
 * labels and images, the spinner and the default button key. Most tests build children of the
 * fixture's window, lay them out, and only then call showWindow(), because positions, focus and
 * key presses mean something only once the window is active. Geometry and grabbed pixels are then
 * compared, often again after the layout direction is switched to right to left.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "main/ui/ColumnsGrid.h"
#include "main/ui/IconLabel.h"
#include "main/ui/RowToggle.h"
#include "main/ui/Spinner.h"
#include "main/ui/SymbolImage.h"
#include "main/ui/ViewModifiers.h"
#include "support/ui/UiTest.h"
#include "tests/ui/LookTest.h"

namespace cratel {
namespace {

using testing::waitFor;

class SharedViews : public testing::LookTest {
protected:
    // The base installs the look first. The window is then held to the light appearance, so that
    // colours read from its palette or its pixels do not hang on the desktop scheme.
    void SetUp() override {
        LookTest::SetUp();
        Theme::apply(window, Appearance::light);
        window.setFixedWidth(420);
    }
    void showWindow() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
};

// Odd cells get a long text and even ones a short text, so equal column widths cannot come from
// equal contents. The object name carries the index, which lets a test tell which cell landed
// where.
QLabel* cellLabel(int i) {
    auto* label = new QLabel(i % 2 ? QString("cell %1 with a much longer text").arg(i) : QString("c%1").arg(i));
    label->setObjectName(QString("cell %1").arg(i));
    return label;
}

TEST_F(SharedViews, ColumnsGridFillsRowByRowAndKeepsColumnsEqual) {
    struct Case {
        int count, columns, rows;
    };
    // Rows are the count divided by the columns, rounded up: 13 cells in 2 columns need 7 rows,
    // and no cells need none. Zero columns count as one, so 3 cells then take 3 rows.
    for (const Case c : {Case{5, 2, 3}, Case{0, 4, 0}, Case{4, 4, 1}, Case{1, 3, 1}, Case{13, 2, 7}, Case{3, 0, 3}}) {
        ColumnsGrid grid(c.count, c.columns, 6, cellLabel);
        const int columns = std::max(c.columns, 1);
        ASSERT_EQ(grid.rows(), c.rows) << c.count << " in " << c.columns;
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < columns; ++col) {
                // With 5 cells in 2 columns, row 2 column 0 is cell 4, while row 2 column 1 would
                // be cell 5, which does not exist and has to be reported as null.
                const int i = r * columns + col;
                QWidget* cell = grid.cellAt(r, col);
                if (i < c.count) {
                    ASSERT_NE(cell, nullptr) << i;
                    EXPECT_EQ(cell->objectName(), QString("cell %1").arg(i));
                } else {
                    EXPECT_EQ(cell, nullptr) << "spacer at " << i;
                }
            }
    }

    // Three cells in two columns leave the last row with a single cell, which must not stretch
    // over the free place beside it.
    auto* grid = new ColumnsGrid(3, 2, 9, cellLabel, &window);
    (new QVBoxLayout(&window))->addWidget(grid);
    showWindow();
    QWidget *a = grid->cellAt(0, 0), *b = grid->cellAt(0, 1), *c = grid->cellAt(1, 0);
    EXPECT_EQ(a->width(), b->width());  // "c0" and a long text get the same share
    EXPECT_EQ(c->width(), a->width());  // the short last row keeps the column width
    // QRect::right() is the last column inside the rectangle, so one is added to reach the outer
    // edge. The gap between columns is 8, while the gap between rows is the 9 given to the
    // constructor.
    EXPECT_EQ(b->x(), a->geometry().right() + 1 + 8);
    EXPECT_EQ(c->y(), a->geometry().bottom() + 1 + 9);
    EXPECT_EQ(c->x(), a->x());

    window.setLayoutDirection(Qt::RightToLeft);
    // The new direction takes effect when the layout runs again, so the positions are polled
    // rather than read at once.
    EXPECT_TRUE(waitFor([&] { return a->x() > b->x(); }));
    EXPECT_EQ(c->x(), a->x());
}

TEST_F(SharedViews, RowToggleTogglesFromAnywhereInTheRow) {
    auto* row = new RowToggle("Show the file path under each result", &window);
    (new QVBoxLayout(&window))->addWidget(row);
    showWindow();
    QSignalSpy toggled(row, &QAbstractButton::toggled);
    // One point on the box, one on the label and one near the right edge of the row, beyond both
    // when the text is short.
    const QPoint places[] = {row->boxGeometry().center(), row->label()->geometry().center(),
                             QPoint(row->width() - 2, row->height() / 2)};
    bool expected = false;
    for (const QPoint& at : places) {
        QTest::mouseClick(row, Qt::LeftButton, {}, at);
        expected = !expected;
        EXPECT_EQ(row->isChecked(), expected) << at.x() << "," << at.y();
    }
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Space);
    // Three clicks leave the row checked, and the space key turns it off again, which makes four
    // toggles in all.
    EXPECT_EQ(row->isChecked(), !expected);
    EXPECT_EQ(toggled.count(), 4);

    // A "&" in a label is text, never a keyboard mnemonic (here it would be Alt+Space).
    row->setText("Privacy & Security");
    QTest::keyClick(&window, Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(toggled.count(), 4);
    EXPECT_EQ(row->label()->text(), "Privacy & Security");
}

TEST_F(SharedViews, DisabledRowIgnoresClicksAndFades) {
    auto* layout = new QVBoxLayout(&window);
    auto* enabled = new RowToggle("Prefer higher quality", &window);
    auto* disabled = new RowToggle("Prefer higher quality", &window);
    layout->addWidget(enabled);
    layout->addWidget(disabled);
    enabled->setChecked(true);
    disabled->setChecked(true);
    disabled->setEnabled(false);
    showWindow();
    for (const QPoint& at : {disabled->boxGeometry().center(), disabled->label()->geometry().center()})
        QTest::mouseClick(disabled, Qt::LeftButton, {}, at);
    // The key event is sent straight to the row, so it is the disabled state that has to stop it,
    // not a lack of focus.
    QTest::keyClick(disabled, Qt::Key_Space);
    EXPECT_TRUE(disabled->isChecked());

    // The disabled box shows the same accent at 0.45 opacity over the window.
    const QImage shot = window.grab().toImage();
    const QColor accent = window.palette().color(QPalette::Active, QPalette::Highlight);
    const QColor back = window.palette().color(QPalette::Window);
    // The point lies 7 right and 2 down from the corner of the box. The exact match with the
    // accent below shows that it falls on plain fill, so the faded sample at the same place
    // measures the opacity alone. Widget positions serve as pixel positions here, which needs a
    // pixel ratio of 1.
    const QColor on = shot.pixelColor(enabled->mapTo(&window, enabled->boxGeometry().topLeft() + QPoint(7, 2)));
    const QColor faded = shot.pixelColor(disabled->mapTo(&window, disabled->boxGeometry().topLeft() + QPoint(7, 2)));
    EXPECT_EQ(on, accent);
    // Each channel is a mix of accent and background: an accent value of 0 over a background of
    // 240 would give 0.55 * 240 = 132. The margin of 3 allows for rounding.
    EXPECT_NEAR(faded.red(), 0.45 * accent.red() + 0.55 * back.red(), 3);
    EXPECT_NEAR(faded.blue(), 0.45 * accent.blue() + 0.55 * back.blue(), 3);

    // Shows that the same click does work once the row is enabled, so the clicks above did reach a
    // place that toggles.
    disabled->setEnabled(true);
    QTest::mouseClick(disabled, Qt::LeftButton, {}, disabled->boxGeometry().center());
    EXPECT_FALSE(disabled->isChecked());
}

TEST_F(SharedViews, RowToggleIsAButtonWithValueOneOrZero) {
    RowToggle row("Learn from my drags");
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&row);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name), "Learn from my drags");
    EXPECT_EQ(face->text(QAccessible::Value), "0");
    ASSERT_NE(face->actionInterface(), nullptr);
    // Takes the path of an assistive tool, without mouse or keyboard, and has to change the same
    // checked state that a click does.
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(row.isChecked());
    EXPECT_EQ(face->text(QAccessible::Value), "1");
    EXPECT_TRUE(face->state().checked);
}

TEST_F(SharedViews, RowToggleBoxSitsOnTheBaselineAndIsNeverMirrored) {
    auto* layout = new QVBoxLayout(&window);
    auto* row = new RowToggle("Hide files smaller than 1 MB, such as samples, loops and short sound effects "
                              "that clutter the results",
                              &window);
    row->setChecked(true);
    layout->addWidget(row);
    window.setFixedWidth(260);
    showWindow();
    // The label's top plus the font's ascent is the baseline of its first line, so the box stays
    // with that line however many lines the text wraps to.
    const int baseline = row->label()->y() + row->label()->fontMetrics().ascent();
    EXPECT_EQ(row->boxGeometry().bottom() + 1, baseline + 3);
    EXPECT_GT(row->label()->height(), 2 * row->label()->fontMetrics().lineSpacing());  // wrapped, not cut
    EXPECT_LT(row->boxGeometry().x(), row->label()->x());
    // Taken before the direction changes, to show below that the box moves to the other side but
    // keeps its picture; a mirrored tick would differ.
    const QImage leftToRight = row->grab(row->boxGeometry()).toImage();

    window.setLayoutDirection(Qt::RightToLeft);
    EXPECT_TRUE(waitFor([&] { return row->boxGeometry().x() > row->label()->x(); }));
    EXPECT_EQ(row->boxGeometry().right(), row->width() - 1);
    EXPECT_EQ(row->grab(row->boxGeometry()).toImage(), leftToRight);
}

TEST_F(SharedViews, SymbolViewsFallBackToText) {
    const IconLabel withSymbol("General", "gearshape");
    const IconLabel without("General", "no.such.symbol");
    EXPECT_NE(withSymbol.symbol(), nullptr);
    EXPECT_EQ(without.symbol(), nullptr);
    EXPECT_EQ(without.text(), "General");

    const SymbolImage chip("xmark.circle.fill", QStringLiteral("×"));
    const SymbolImage plain("no.such.symbol", QStringLiteral("×"));
    EXPECT_TRUE(chip.showsSymbol());
    EXPECT_FALSE(plain.showsSymbol());
    // Without a symbol the size is that of the text alone, so no room is kept for a missing
    // picture.
    EXPECT_EQ(plain.sizeHint(), plain.fontMetrics().size(Qt::TextSingleLine, QStringLiteral("×")));
    EXPECT_EQ(plain.accessibleName(), QStringLiteral("×"));
}

TEST_F(SharedViews, IconLabelColourAndDirectionApplyToBoth) {
    auto* warning = new IconLabel("Could not register the shortcut", "exclamationmark.triangle.fill", &window);
    (new QVBoxLayout(&window))->addWidget(warning);
    QPalette orange = warning->palette();
    orange.setColor(QPalette::WindowText, QColor(0xFF, 0x95, 0x00));
    warning->setPalette(orange);
    showWindow();
    ASSERT_NE(warning->symbol(), nullptr);
    const QImage icon = warning->symbol()->grab().toImage();
    int orangePixels = 0;
    // Counts only exact matches. Pixels softened at the edges differ in colour or alpha and drop
    // out, so the limit below is far under the area of the icon.
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) orangePixels += icon.pixelColor(x, y) == QColor(0xFF, 0x95, 0x00);
    EXPECT_GT(orangePixels, 20);
    EXPECT_LT(warning->symbol()->x(), warning->label()->x());
    window.setLayoutDirection(Qt::RightToLeft);
    EXPECT_TRUE(waitFor([&] { return warning->symbol()->x() > warning->label()->x(); }));
}

TEST_F(SharedViews, SpinnerTurnsOnlyWhileShown) {
    auto* spinner = new Spinner(&window);
    (new QVBoxLayout(&window))->addWidget(spinner);
    // The spinner already sits in the layout here, but its window is not shown yet, so it has to
    // be still.
    EXPECT_FALSE(spinner->isSpinning());
    showWindow();
    EXPECT_TRUE(spinner->isSpinning());
    const QImage first = spinner->grab().toImage();
    EXPECT_TRUE(waitFor([&] { return spinner->grab().toImage() != first; }));
    spinner->hide();
    EXPECT_FALSE(spinner->isSpinning());
}

TEST_F(SharedViews, DefaultActionKeyPressesTheButtonFromTheWindow) {
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* notes = new QPlainTextEdit(&window);
    auto* gotIt = new QPushButton("Got it", &window);
    auto* tryIt = new QPushButton("Try it now", &window);
    for (QWidget* w : std::initializer_list<QWidget*>{field, notes, gotIt, tryIt}) layout->addWidget(w);
    // Measured before largeControl() changes the button, as the height to compare with. A regular
    // height of 24 would ask for at least 32.
    const int regular = gotIt->sizeHint().height();
    largeControl(*gotIt);
    largeControl(*tryIt);
    defaultActionKey(*tryIt);
    QSignalSpy clicks(tryIt, &QPushButton::clicked);
    showWindow();
    EXPECT_GE(tryIt->height(), regular * 4 / 3);

    // The keys go to the text field and not to the button, so a click shows that the whole window
    // listens for them. Return and the keypad's Enter are separate keys in Qt, and both have to
    // work.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter);
    EXPECT_EQ(clicks.count(), 2);
    notes->setFocus();
    QTest::keyClick(notes, Qt::Key_Return);  // a multi-line text keeps its line breaks
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(notes->toPlainText(), "\n");
    // The key must not get round a disabled button, so the count stays at 2.
    tryIt->setEnabled(false);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 2);
}

}  // namespace
}  // namespace cratel
