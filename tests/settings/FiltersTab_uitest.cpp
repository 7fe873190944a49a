// The "Filters" tab: adding, de-duplicating and removing excluded words, the quick-add
// suggestions, and the small-file switch and slider.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "main/settings/FiltersTab.h"
#include "main/settings/WordChips.h"
#include "main/ui/RowToggle.h"
#include "tests/settings/SettingsTest.h"

namespace cratel {
namespace {

using testing::q;
using Words = std::vector<std::string>;

class Filters : public testing::SettingsTest {};

TEST_F(Filters, AddingTrimsRefusesBlanksAndDropsDuplicatesOfAnyCase) {
    struct Case {
        Words before;
        QString typed;
        std::optional<Words> after;
        bool cleared;
    };
    // No words in the result means there is nothing to store, and the flag then tells the two
    // reasons apart. "INSTRUMENTAL" next to "Instrumental" is a duplicate and clears the field,
    // while "   " is blank and leaves the field as typed.
    const std::vector<Case> cases = {
        {{}, "  Radio Edit \t", Words{"Radio Edit"}, true},
        {{"Intro"}, "clean", Words{"Intro", "clean"}, true},
        {{"Instrumental"}, "INSTRUMENTAL", std::nullopt, true},
        {{"Äpfel"}, "äPFEL", std::nullopt, true},  // letter case beyond ASCII
        {{}, "   ", std::nullopt, false},
        {{}, "\n", std::nullopt, false},
        {{}, "", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const FiltersTab::Adding result = FiltersTab::adding(c.before, c.typed);
        EXPECT_EQ(result.words, c.after) << c.typed.toStdString();
        EXPECT_EQ(result.clearField, c.cleared) << c.typed.toStdString();
    }
    // "Add" looks only for spaces and tabs: a line break enables it (and then adds nothing).
    const std::vector<std::pair<QString, bool>> enabled = {
        {"", false}, {"  \t ", false}, {QString::fromUtf8("\u00A0\u2003"), false}, {"\n", true}, {" x ", true}};
    // The no-break space and the em space count as spaces too, so a field holding only those keeps
    // the button off.
    for (const auto& [typed, on] : enabled) EXPECT_EQ(FiltersTab::canAdd(typed), on) << typed.toStdString();
}

TEST_F(Filters, SuggestionsLeaveOnceExcludedInAnyCaseAndRemovalIsExact) {
    EXPECT_EQ(FiltersTab::availableSuggestions({}), FiltersTab::suggestions());
    // Whole words are compared, without regard to case: "intro" and "RADIO EDIT" take out their
    // suggestions, but "Dirt" leaves "Dirty" in the list.
    EXPECT_EQ(FiltersTab::availableSuggestions({"intro", "RADIO EDIT", "Dirt"}),
              (Words{"Instrumental", "Acapella", "Acappella", "A Cappella", "Clean", "Dirty", "Snippet", "Preview"}));
    Words allInOddCase;
    for (const auto& s : FiltersTab::suggestions()) allInOddCase.push_back(q(s).toUpper().toStdString());
    EXPECT_TRUE(FiltersTab::availableSuggestions(allInOddCase).empty());

    // Adding ignores case but removing does not: both copies of "Intro" go at once and "intro"
    // stays.
    EXPECT_EQ(FiltersTab::removing({"Intro", "intro", "Intro"}, "Intro"), Words{"intro"});
}

TEST_F(Filters, TypedWordIsAddedOnReturnAndItsSuggestionDisappears) {
    FiltersTab tab(prefs);
    tab.show();
    // Counted before anything is typed, so that the check below can show that exactly one
    // suggestion left, whatever the length of the list.
    const auto before = tab.quickAddChips()->words().size();
    QTest::keyClicks(tab.wordField(), "  Radio Edit  ");
    EXPECT_TRUE(tab.addButton()->isEnabled());
    QTest::keyClick(tab.wordField(), Qt::Key_Return);
    EXPECT_EQ(prefs.excludedWords.get(), Words{"Radio Edit"});
    EXPECT_TRUE(tab.wordField()->text().isEmpty());
    // The setting and the field are checked straight after the key press. The chips are looked at
    // only after settling, once they have followed the setting.
    settle();
    EXPECT_EQ(tab.excludedChips()->words(), Words{"Radio Edit"});
    EXPECT_EQ(tab.quickAddChips()->words().size(), before - 1);
    EXPECT_FALSE(tab.emptyText()->isVisible());

    // A duplicate in capitals adds nothing and clears the field; blanks keep the button off.
    QTest::keyClicks(tab.wordField(), "RADIO EDIT");
    QTest::mouseClick(tab.addButton(), Qt::LeftButton);
    EXPECT_EQ(prefs.excludedWords.get(), Words{"Radio Edit"});
    EXPECT_TRUE(tab.wordField()->text().isEmpty());
    QTest::keyClicks(tab.wordField(), "   ");
    EXPECT_FALSE(tab.addButton()->isEnabled());
    // Return reaches the field even while the button is disabled, so the blank check has to hold
    // on this path too, and the typed spaces are kept.
    QTest::keyClick(tab.wordField(), Qt::Key_Return);
    EXPECT_EQ(tab.wordField()->text(), "   ");
}

TEST_F(Filters, ChipsRemoveTheirWordAndQuickAddAppendsTheSuggestion) {
    prefs.excludedWords = {"Intro", "intro", "Intro"};
    FiltersTab tab(prefs);
    tab.resize(600, 600);
    tab.show();
    // One click on the first chip removes both exact copies of "Intro", so the list goes from
    // three words to one.
    QTest::mouseClick(tab.excludedChips()->chips()[0], Qt::LeftButton);
    EXPECT_EQ(prefs.excludedWords.get(), Words{"intro"});
    settle();
    EXPECT_EQ(tab.quickAddChips()->words().front(), "Instrumental") << "\"Intro\" stays excluded as \"intro\"";
    QTest::mouseClick(tab.quickAddChips()->chips()[0], Qt::LeftButton);
    EXPECT_EQ(prefs.excludedWords.get(), (Words{"intro", "Instrumental"}));

    // With every suggestion excluded there is nothing left to offer, so the label must go along
    // with its chips. Emptying the list afterwards brings back both the label and the text for an
    // empty list.
    prefs.excludedWords = FiltersTab::suggestions();
    settle();
    EXPECT_FALSE(tab.quickAddLabel()->isVisible());
    prefs.excludedWords = {};
    settle();
    EXPECT_TRUE(tab.emptyText()->isVisible());
    EXPECT_TRUE(tab.quickAddLabel()->isVisible());
    EXPECT_TRUE(tab.excludedChips()->words().empty());
}

TEST_F(Filters, WordsThatFitAreNeverCut) {
    FiltersTab tab(prefs);
    tab.resize(600, 600);
    tab.show();
    settle();
    const WordChips& chips = *tab.quickAddChips();
    // A shorter list would let the loop below pass without looking at every word, so the count is
    // settled first.
    ASSERT_EQ(chips.words().size(), FiltersTab::suggestions().size());
    for (size_t i = 0; i < chips.words().size(); ++i) EXPECT_EQ(chips.shownText(i), q(chips.words()[i]));
}

TEST_F(Filters, SliderWritesTenthsAndNeverRewritesAStoredSizeItCannotShow) {
    struct Case {
        double stored;
        int position;
        const char* label;
    };
    // The position is the size in tenths, held between 2 and 50, while the label shows the stored
    // size itself. So 12.0 would be position 120 and stops at 50 under "12.0 MB", and 0.04 stops
    // at 2 under "0.0 MB".
    const std::vector<Case> cases = {
        {1.0, 10, "1.0 MB"}, {0.2, 2, "0.2 MB"}, {5.0, 50, "5.0 MB"}, {12.0, 50, "12.0 MB"}, {0.04, 2, "0.0 MB"}, {-3, 2, "-3.0 MB"},
    };
    FiltersTab tab(prefs);
    tab.show();
    for (const auto& c : cases) {
        prefs.minSizeMB = c.stored;
        settle();
        EXPECT_EQ(tab.slider()->value(), c.position) << c.stored;
        EXPECT_EQ(tab.sizeLabel()->text(), c.label) << c.stored;
        // Moving the slider from code must not count as the user moving it. Otherwise merely
        // showing a stored 12.0 would turn it into 5.0.
        EXPECT_EQ(prefs.minSizeMB.get(), c.stored) << "shown, not rewritten";
    }
    // 2.25 is exact in binary and lies halfway between two tenths; the tie goes to the even digit,
    // 2.2 and not 2.3.
    EXPECT_EQ(FiltersTab::sizeText(2.25), "2.2 MB");

    prefs.minSizeMB = 1.0;
    settle();
    tab.slider()->setFocus();
    // One key step is one tenth, from position 10 to 11. The comparison is exact, so the stored
    // value must be the very double that 1.1 denotes, with no rounding error left over.
    QTest::keyClick(tab.slider(), Qt::Key_Right);
    EXPECT_EQ(prefs.minSizeMB.get(), 1.1);
    QTest::keyClick(tab.slider(), Qt::Key_End);
    EXPECT_EQ(prefs.minSizeMB.get(), 5.0);
}

TEST_F(Filters, TheSizeRowFollowsTheSwitch) {
    FiltersTab tab(prefs);
    tab.show();
    EXPECT_TRUE(tab.sliderRow()->isEnabled());
    QTest::mouseClick(tab.hideSmallToggle(), Qt::LeftButton);
    EXPECT_FALSE(prefs.hideSmallFiles.get());
    settle();
    EXPECT_FALSE(tab.sliderRow()->isEnabled());
    EXPECT_NE(tab.sliderRow()->graphicsEffect(), nullptr) << "dimmed";
    EXPECT_EQ(tab.sizeLabel()->text(), "1.0 MB") << "the size is still shown";
    prefs.hideSmallFiles = true;
    settle();
    EXPECT_TRUE(tab.sliderRow()->isEnabled());
    // The effect has to be taken off again when the switch returns, not just left on an enabled
    // row, which would still look dimmed.
    EXPECT_EQ(tab.sliderRow()->graphicsEffect(), nullptr);
}

}  // namespace
}  // namespace cratel
