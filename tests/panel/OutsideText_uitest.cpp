// Every text the program shows from outside (file names and folders, tags, a DJ library's
// key, an update feed's version and a server's answer, a search text from the bus) through
// every widget that shows it, against a table of hostile texts: markup is never read as markup
// (no image loads, no link opens), and names keep their control characters visible.
#include <QApplication>
#include <QHelpEvent>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include "main/core/L.h"
#include "main/install/AppBundle.h"
#include "main/install/AppMover.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/ResultsModel.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/TrackCellDelegate.h"
#include "main/settings/ElidedLabel.h"
#include "main/settings/FolderList.h"
#include "main/update/UpdateDialog.h"
#include "platform/text/VisibleText.h"
#include "support/ui/UiTest.h"
#include "tests/panel/PanelTest.h"

namespace cratel {
namespace {

using testing::Shown;
using testing::shown;

// Feeds one table of hostile texts to the widgets that show outside text and checks what a user
// would read, load or open. Each test loops over the table, puts the text where it would arrive (a
// track, a version, a query, a folder, an update outcome, the program's own path) and passes tool
// tips and labels to expectPlain(). Names, paths and versions are expected in the form
// text::visibleText() gives them, while the search field and the server's answer keep the raw
// text. Language, running program and mover hooks are global, so tests that set them put them
// back.
const std::vector<std::string> kHostile = {
    "<img src=/dev/zero>",                     // an image read without end
    "<img src=\"file:///usr/share/pixmaps/debian-logo.png\" width=900>",
    "<a href=\"file:///bin/sh\">open me</a>",  // a link past the https-only rule
    "<b>bold</b> &amp; <qt><h1>big</h1></qt>",
    "evil\u202Egpj",                            // reads backwards from here on
    "two\nlines\r\ttab",
    "caf\xe9",                                  // not UTF-8
};

// Shown as the plain text `expected`, with nothing loaded or opened.
void expectPlain(const Shown& s, const std::string& expected, const std::string& where) {
    // Text read as markup would arrive here without its tags, so the bold entry would come out as
    // bare words and fail.
    EXPECT_EQ(s.text, QString::fromStdString(expected)) << where;
    EXPECT_TRUE(s.images.isEmpty()) << where << ": would load " << s.images.join(' ').toStdString();
    EXPECT_TRUE(s.links.isEmpty()) << where << ": would open " << s.links.join(' ').toStdString();
}

class OutsideText : public testing::PanelTest {
protected:
    QString shownToolTipOfRow(int row) {
        QWidget* viewport = panel().list().viewport();
        const QPoint at = panel().list().visualRect(panel().list().model()->index(row, 0)).center();
        // A help event sent to the viewport takes the tip the same way as a resting pointer would.
        // The result is read from QToolTip, which has one text for the whole program.
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &help);
        return QToolTip::text();
    }
};

TEST_F(OutsideText, NamesAndTagsInTheRows) {
    panel().show(QString("song"));
    for (const std::string& hostile : kHostile) {
        SCOPED_TRACE(text::visibleText(hostile));
        // The word song keeps the query matching in every pass. A slash inside the hostile text
        // splits the path further, which is why name and folder are cut at the last slash below:
        // the first entry's name is just "zero> song.mp3".
        const std::string path = "/m/" + hostile + " song.mp3";
        const TrackPtr track = Track::make(path, Formats::formatForExt("mp3").value_or(0), 5'000'000, 0,
                                           std::string_view(""), 0, 1280, hostile);
        // The snapshot is replaced, not changed, and its version goes up by one to set it apart
        // from the last pass's.
        snapshot = std::make_shared<IndexSnapshot>(std::vector<TrackPtr>{track}, snapshot->version() + 1);
        home.prefs().showPaths = true;
        panel().show(QString("song"));
        settle();
        ASSERT_EQ(panel().results().size(), 1u);
        const ResultsModel::Row& row = panel().list().resultsModel().row(0);
        const std::string name = path.substr(path.rfind('/') + 1), folder = path.substr(0, path.rfind('/'));
        EXPECT_EQ(row.title.toStdString(), text::visibleText(name.substr(0, name.size() - 4)));
        EXPECT_EQ(row.folder.toStdString(), text::visibleText(folder));
        EXPECT_EQ(row.musicKey.toStdString(), text::visibleText(hostile)) << "the tag's key";
        expectPlain(shown(shownToolTipOfRow(0)), text::visibleText(path), "row tool tip");
        const QRect cell = panel().list().visualRect(panel().list().model()->index(0, 0));
        // The tempo cell is asked through the delegate, at the cell's own centre. The track's 1280
        // is the tempo in tenths, hence BPM 128 in the expected tip.
        const QPoint tempo = panel().list().cellDelegate().layout(0, cell, Qt::LeftToRight).tempo.center();
        EXPECT_EQ(panel().list().cellDelegate().toolTipAt(0, cell, Qt::LeftToRight, tempo).toStdString(),
                  "BPM 128 · Key " + text::visibleText(hostile));
        // The tip's text is shared by all passes, so it is taken down before the next row is
        // asked.
        QToolTip::hideText();
    }
}

TEST_F(OutsideText, AFeedsVersionOnTheGearAndABusSearchInTheField) {
    for (const std::string& hostile : kHostile) {
        SCOPED_TRACE(text::visibleText(hostile));
        // As the feed's reader hands it on.
        const std::string shownVersion = text::visibleText(hostile);
        version = std::optional<std::string>(shownVersion);
        settle();
        expectPlain(shown(panel().gear().toolTip()),
                    L("New version %@ is out – open Settings to download it", shownVersion), "gear tool tip");
        // The field gets the raw text, unlike the tool tip: it must hold the search exactly as
        // sent.
        panel().show(QString::fromStdString(hostile));
        settle();
        EXPECT_EQ(panel().field().text(), QString::fromStdString(hostile)) << "the field is plain text itself";
    }
}

TEST_F(OutsideText, FoldersInTheSettingsWindow) {
    for (const std::string& hostile : kHostile) {
        SCOPED_TRACE(text::visibleText(hostile));
        const std::string path = "/m/" + hostile;
        // The list reads its folders through the first function; the second takes changes and does
        // nothing here.
        FolderList list({[&] { return std::vector<std::string>{path}; }, [](const auto&) {}}, QString());
        ASSERT_EQ(list.rows().size(), 1u);
        const ElidedLabel* label = nullptr;  // no meta-object of its own: findChild cannot tell it
        for (const QWidget* w : list.findChildren<QWidget*>())
            if (auto* l = dynamic_cast<const ElidedLabel*>(w)) label = l;
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text().toStdString(), text::visibleText(path));
        expectPlain(shown(label->toolTip()), text::visibleText(path), "folder tool tip");
        // Each label is compared with its own text, so what counts here is that none holds an
        // image or a link.
        for (const Shown& s : testing::shownByLabels(list)) expectPlain(s, s.text.toStdString(), "folder row label");
    }
}

TEST_F(OutsideText, AnUpdateFeedsVersionAndAServersAnswerInTheUpdateWindow) {
    setLanguageProvider([] { return std::string("en"); });
    for (const std::string& hostile : kHostile) {
        SCOPED_TRACE(text::visibleText(hostile));
        UpdateDialog dialog{home.prefs()};
        std::vector<std::string> opened;
        // Records pages instead of opening them, so the test can show that merely displaying a
        // text opens none.
        dialog.openPage = [&](const QUrl& url) { opened.push_back(url.toString().toStdString()); };
        dialog.begin([] {});
        const std::string shownVersion = text::visibleText(hostile);  // as the feed's reader hands it on
        // The parsed number is a plain 2.0; just the version text meant for display is hostile.
        update::CheckOutcome newer{update::CheckOutcome::Kind::newer, "1.0",
                                   update::Release{*update::VersionNumber::parse("2.0"), shownVersion, ""},
                                   "https://cratel.app/download", ""};
        dialog.show(newer);
        const std::vector<Shown> newerTexts = testing::shownByLabels(*dialog.window());
        ASSERT_GE(newerTexts.size(), 1u);
        expectPlain(newerTexts[0], L("Cratel %@ is available", shownVersion), "update found");
        // The answer is passed raw and expected raw, control characters included, in the second
        // label.
        dialog.show({update::CheckOutcome::Kind::failed, "1.0", std::nullopt, "", "server replied: " + hostile});
        const std::vector<Shown> failedTexts = testing::shownByLabels(*dialog.window());
        ASSERT_GE(failedTexts.size(), 2u);
        expectPlain(failedTexts[1], L("The update feed could not be read. (%@)", "server replied: " + hostile),
                    "check failed");
        EXPECT_TRUE(opened.empty());
        if (hostile.starts_with("<a ")) testing::saveScreenshot(*dialog.window(), "update-failed-outside-text");
        dialog.window()->close();
    }
    setLanguageProvider(nullptr);
}

TEST_F(OutsideText, APathInTheMoveFailure) {
    const AppMover::Hooks saved = AppMover::hooks();
    for (const std::string& hostile : kHostile) {
        SCOPED_TRACE(text::visibleText(hostile));
        const std::string program = home.dir().file(hostile + "/cratel");
        // A copy of the shared kind is not a folder of its own, so moveNow() refuses and shows the
        // alert whose text is checked.
        AppBundle::setRunningForTesting(AppBundle{program, home.dir().file(hostile), AppBundle::Kind::shared});
        std::vector<Shown> texts;
        // The alert waits for an answer: read it, then close it.
        QTimer::singleShot(0, [&] {
            // Queued before moveNow(), whose alert runs an event loop of its own, so this fires
            // inside it. With no alert open it returns, and the size check below fails.
            QWidget* box = QApplication::activeModalWidget();
            if (!box) return;
            texts = testing::shownByLabels(*box);
            box->close();
        });
        EXPECT_FALSE(AppMover::moveNow());
        ASSERT_GE(texts.size(), 2u);
        const std::string error = "This copy of Cratel is not a folder of its own (" + text::visibleText(home.dir().file(hostile)) + ")";
        expectPlain(texts[1], L("Drag Cratel into the Applications folder yourself, then open it from there. (%@)", error),
                    "move failure");
    }
    AppBundle::setRunningForTesting(std::nullopt);
    AppMover::hooks() = saved;
}

}  // namespace
}  // namespace cratel
