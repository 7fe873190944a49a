// Texts that mix Hebrew with Latin words, numbers, key names and punctuation, as the program
// composes them, read in order: laid out by ICU's bidi algorithm and by Qt's own text layout, each
// part (a Hebrew phrase, a key name, a number, a path) stays whole and in its own direction, and
// the parts follow each other from right to left.
#include <gtest/gtest.h>
#include <unicode/ubidi.h>

#include <QMenu>
#include <QTextLayout>
#include <algorithm>
#include <memory>
#include <optional>

#include "main/core/HotKeyCombo.h"
#include "main/core/L.h"
#include "main/panel/PanelText.h"
#include "tests/app/ShellTest_ui.h"

namespace cratel {
namespace {

using K = HotKeyCombo;

struct Reading {
    QString text;
    Qt::LayoutDirection paragraph;
    std::vector<QString> parts;  // in the order a Hebrew reader meets them
};

// Where each character of `text` lands, left to right, as [from, to): an empty range for one
// that takes no room (a directional mark or isolate).
using Places = std::vector<std::pair<double, double>>;

Places placesByIcu(const QString& text, Qt::LayoutDirection paragraph) {
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), ubidi_close);
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                  paragraph == Qt::RightToLeft ? 1 : 0, nullptr, &error);
    EXPECT_TRUE(U_SUCCESS(error));
    Places places;
    for (int i = 0; i < text.size(); ++i) {
        const int32_t at = ubidi_getVisualIndex(bidi.get(), i, &error);
        const bool control = text[i].category() == QChar::Other_Format;
        places.push_back(control ? std::pair<double, double>{at, at} : std::pair<double, double>{at, at + 1});
    }
    return places;
}

Places placesByQt(const QString& text, Qt::LayoutDirection paragraph) {
    QTextLayout layout(text, QFont());
    QTextOption option;
    option.setTextDirection(paragraph);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    Places places;
    for (int i = 0; i < text.size(); ++i) {
        const double lead = line.cursorToX(i, QTextLine::Leading), trail = line.cursorToX(i, QTextLine::Trailing);
        places.push_back({std::min(lead, trail), std::max(lead, trail)});
    }
    return places;
}

// What is out of order; empty when every part is whole, in its own direction, and the parts
// run from right to left.
std::string disorder(const Reading& r, const Places& places) {
    struct Span {
        double from, to;
    };
    std::vector<Span> spans;
    int searchFrom = 0;
    for (const QString& part : r.parts) {
        const int start = r.text.indexOf(part, searchFrom);
        if (start < 0) return "no part \"" + part.toStdString() + "\"";
        searchFrom = start + int(part.size());
        const bool leftToRight = !part.isRightToLeft();
        Span span{1e18, -1e18};
        std::optional<double> previous;
        for (int i = start; i < start + part.size(); ++i) {
            const auto [from, to] = places[size_t(i)];
            if (from == to || r.text[i].isSpace()) continue;
            span = {std::min(span.from, from), std::max(span.to, to)};
            // A left-to-right part goes rightwards, signs and all; a Hebrew part leftwards.
            if (previous && (leftToRight ? from < *previous : from > *previous))
                return "\"" + part.toStdString() + "\" does not read in its own direction";
            previous = from;
        }
        spans.push_back(span);
    }
    for (size_t i = 0; i < spans.size(); ++i) {
        for (size_t j = 0; j < spans.size(); ++j) {
            if (i != j && spans[j].from < spans[i].to && spans[i].from < spans[j].to)
                return "\"" + r.parts[i].toStdString() + "\" and \"" + r.parts[j].toStdString() + "\" overlap";
        }
        if (i > 0 && spans[i].to > spans[i - 1].from)
            return "\"" + r.parts[i].toStdString() + "\" is not left of \"" + r.parts[i - 1].toStdString() + "\"";
    }
    return {};
}

void expectReadsInOrder(const Reading& r) {
    EXPECT_EQ(disorder(r, placesByIcu(r.text, r.paragraph)), "") << "ICU: " << r.text.toStdString();
    EXPECT_EQ(disorder(r, placesByQt(r.text, r.paragraph)), "") << "Qt: " << r.text.toStdString();
}

QString q(const std::string& s) { return QString::fromStdString(s); }

class ReadingOrder : public testing::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        prefs.language = "he";
    }
};

// The tray menu keeps its left-to-right frame; each title still reads right to left.
TEST_F(ReadingOrder, TrayMenuTitles) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    launch();
    status.count.set(2031);
    delegate->refreshMenu();
    std::vector<QString> rows;
    for (const QAction* a : delegate->menu()->actions()) rows.push_back(a->text());
    ASSERT_EQ(rows.size(), 11u);
    const Qt::LayoutDirection frame = Qt::LeftToRight;
    const Reading cases[] = {
        {rows[0], frame, {"פתח חיפוש", "Alt+Space"}},
        {rows[5], frame, {"איך משתמשים ב־", "Cratel"}},
        {rows[7], frame, {"2,031", "שירים במנוע"}},
        {rows[8], frame, {"גרסה", "2.3"}},
        {rows[10], frame, {"צא מ־", "Cratel"}},
    };
    for (const Reading& r : cases) expectReadsInOrder(r);
}

TEST_F(ReadingOrder, PanelTextsWithKeyNames) {
    const PanelText::FooterFacts results{12, "house", "2,031", false, "Alt+Space", "2.3"};
    const PanelText::FooterFacts empty{0, "", "2,031", false, "Ctrl+Alt+K", "2.3"};
    const Qt::LayoutDirection rtl = Qt::RightToLeft;
    const Reading cases[] = {
        {q(PanelText::footer(results)),
         rtl,
         {"12", "תוצאות", "גרירה = העתקה", "Shift+←", "Shift+→", "טען לדק", "↩", "Ctrl+R", "הצג במנהל הקבצים",
          "Ctrl+↩", "פתח"}},
        {q(PanelText::footer(empty)), rtl, {"2,031", "שירים במנוע", "Ctrl+Alt+K", "לפתיחה/סגירה", "Cratel 2.3"}},
        {q(L("Settings (%@)", K::keys(K::control, ","))), rtl, {"הגדרות", "Ctrl+,"}},
        {q(L("Done! %@ and %@ now load to the decks of %@.", K::keys(K::shift, "←"), K::keys(K::shift, "→"),
             std::string("Traktor"))),
         rtl,
         {"מוכן!", "Shift+←", "ו־", "Shift+→", "טוענים עכשיו לדקים של", "Traktor"}},
    };
    for (const Reading& r : cases) expectReadsInOrder(r);
}

TEST_F(ReadingOrder, SettingsAndWelcomeTexts) {
    const Qt::LayoutDirection rtl = Qt::RightToLeft;
    const Reading cases[] = {
        {q(L("Reset to %@", K::defaultCombo().display())), rtl, {"אפס ל־", "Alt+Space"}},
        {q(L("Click the button, then press the keys you want (for example %@, %@ or %@), tap one modifier key twice "
             "quickly (%@ or %@), or press modifier keys together and let go (%@). Press the same shortcut again to "
             "close the search.",
             K::keys(K::control, "Space"), K::keys(K::command | K::shift, "F"), K::keys(0, "F13"),
             K(0, K::option, "", true, false).display(), K(0, K::command, "", true, false).display(),
             K::keys(K::option | K::shift, ""))),
         rtl,
         {"למשל", "Ctrl+Space", "Super+Shift+F", "או", "F13", "Alt, Alt", "או", "Super, Super", "Alt+Shift"}},
        {q(L("%@ is already taken by the desktop or another program. Click the shortcut button and press another one.",
             std::string("Ctrl+Alt+K"))),
         rtl,
         {"Ctrl+Alt+K", "כבר תפוס"}},
        {q(L("The search bar stays open above all your apps and doesn't close by itself. Your shortcut or %@ still "
             "closes it. Also in the right-click menu of the search bar.",
             K::keys(K::control, "W"))),
         rtl,
         {"הקיצור שלך או", "Ctrl+W", "עדיין סוגרים אותה"}},
        {q(L("Could not write the autostart entry %@: %@", std::string("/home/dj/.config/autostart/com.cratel.app.desktop"),
             std::string("Permission denied"))),
         rtl,
         {"לא ניתן לכתוב", "/home/dj/.config/autostart/com.cratel.app.desktop", "Permission denied"}},
        {q(L("Cratel can't open at login: %@",
             L("Could not write the autostart entry %@: %@", std::string("/home/dj/.config/autostart/x.desktop"),
               std::string("Permission denied")))),
         rtl,
         {"Cratel", "לא יכול להיפתח בהתחברות", "לא ניתן לכתוב", "/home/dj/.config/autostart/x.desktop",
          "Permission denied"}},
        {q(L("Show the quality under the file type (320, 24-bit…)")), rtl, {"להציג את האיכות", "320, 24-bit…"}},
        {q("\u200f\u2014 " + L("Windows Media")), rtl, {"\u2014", "Windows Media"}},
        {q(L("In any app (Serato, Rekordbox, the file manager…) press the shortcut, type two words, and drag the "
             "track to your deck. Press it again to close.")),
         rtl,
         {"בכל אפליקציה", "Serato, Rekordbox", "מנהל הקבצים…", "הקש את הקיצור"}},
    };
    for (const Reading& r : cases) expectReadsInOrder(r);
}

// The rows a Wayland session shows: the keys the desktop granted or GNOME now holds, and the
// command its shortcut runs.
TEST_F(ReadingOrder, WaylandShortcutTexts) {
    const Qt::LayoutDirection rtl = Qt::RightToLeft;
    const std::string keys = K::keys(K::control | K::option, "K");
    const Reading cases[] = {
        {q(L("The desktop opens the search with %@, whichever window has the keyboard.", std::string("Ctrl+Alt+K"))),
         rtl,
         {"פותח את החיפוש", "Ctrl+Alt+K", "בכל חלון"}},
        {q(L("In GNOME's keyboard shortcuts, %@ now runs “cratel --toggle”, which opens and closes the search from "
             "anywhere.",
             keys)),
         rtl,
         {"בקיצורי המקלדת של", "GNOME", "Ctrl+Alt+K", "מריץ עכשיו את", "“cratel --toggle”", "שפותח וסוגר"}},
        {q(L("To open the search from anywhere, add a keyboard shortcut in your desktop's settings that runs the "
             "command “cratel --toggle”.")),
         rtl,
         {"שמריץ את הפקודה", "“cratel --toggle”"}},
    };
    for (const Reading& r : cases) expectReadsInOrder(r);
}

// The check itself: a right-to-left title in a left-to-right frame without an isolate reads out
// of order, and a key name whose neutral end is not isolated breaks apart.
TEST_F(ReadingOrder, TheCheckSeesTheFaults) {
    EXPECT_NE(disorder({"צא מ־Cratel", Qt::LeftToRight, {"צא מ־", "Cratel"}},
                       placesByIcu("צא מ־Cratel", Qt::LeftToRight)),
              "");
    EXPECT_NE(disorder({"Ctrl+↩ פתח", Qt::RightToLeft, {"Ctrl+↩", "פתח"}}, placesByQt("Ctrl+↩ פתח", Qt::RightToLeft)),
              "");
    const QString isolated = QString::fromUtf8("\u2066Ctrl+↩\u2069 פתח");
    EXPECT_EQ(disorder({isolated, Qt::RightToLeft, {"Ctrl+↩", "פתח"}}, placesByQt(isolated, Qt::RightToLeft)), "");
}

}  // namespace
}  // namespace cratel
