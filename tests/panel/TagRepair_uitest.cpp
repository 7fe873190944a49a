// Repairing Hebrew stored backwards from a result row: the question on the panel, the real
// MP3 file read back by mutagen afterwards, its backup line, and the failures.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "main/core/AppPaths.h"
#include "main/core/Prefs.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/SearchPanel.h"
#include "main/ui/Theme.h"
#include "platform/text/Base64.h"
#include "support/TempDir.h"
#include "support/ui/UiTest.h"
#include "tests/panel/PanelTest.h"

namespace cratel {
namespace {

std::string slurp(const std::string& path) { return testing::fileBytes(path); }

// The title as an independent reader sees it.
std::string mutagenTitle(const std::string& path) {
    const std::string command = "/usr/bin/python3 -c \"import sys; from mutagen.id3 import ID3; "
                                "sys.stdout.write(str(ID3(sys.argv[1])['TIT2'].text[0]))\" '" + path + "'";
    // If the command cannot run or finds no title, the result stays empty and the comparison with
    // the expected title fails.
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// A test puts one fixture file in place, clicks the row's mark through ask() and answers through
// press(). The bytes in original are the measure for whether the file was touched.
class TagRepair : public testing::PanelTest {
protected:
    // A copy of a fixture made by make-tagfix.sh, as the only track of the index.
    void useFixture(const std::string& name) {
        original = slurp(std::string(CRATEL_FIXTURES_DIR) + "/tagfix/" + name);
        ASSERT_FALSE(original.empty()) << "missing fixture " << name << " (made by make-tagfix.sh)";
        path = home.dir().write("song.mp3", original);
        track = testing::audioTrack(path);
        // The snapshot holds this one track, so the query "song", taken from the file's name, must
        // give exactly one row.
        snapshot = std::make_shared<IndexSnapshot>(std::vector<TrackPtr>{track}, 2);
        panel().show(QString("song"));
        settle();
        ASSERT_EQ(panel().results().size(), 1u);
    }
    // The row's repair mark was clicked.
    QMessageBox* ask() {
        // The list's handler is called directly, so no pointer has to find the mark.
        panel().list().onFix(track);
        settle();
        // The same call gives the question or the failure message, whichever is open, and null
        // when there is none.
        return panel().handOver().repairDialog();
    }
    void press(QMessageBox* box, const QString& button) {
        // Buttons are found by the text they show, so the caller must pass the label in the
        // language now set.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button) {
                // The click can end the dialog, so the loop returns right after it and does not
                // look at the box's buttons again.
                b->click();
                settle();
                return;
            }
        ADD_FAILURE() << "no button " << button.toStdString();
    }

    std::string original, path;
    TrackPtr track;
};

TEST_F(TagRepair, TheQuestionShowsEachChangeAndFixingLeavesTheTagsInReadingOrder) {
    // A failed ASSERT in the helper would only end the helper, so this wrapper ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(useFixture("v23-utf16.mp3"));
    QMessageBox* box = ask();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->parentWidget(), &panel().panel());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), "The Hebrew in this file's tags is stored backwards. Fix it?");
    // Each line opens with a left-to-right mark, which keeps the label and the ✗ or ✓ on the left
    // although Hebrew follows.
    EXPECT_EQ(box->informativeText().toStdString(),
              "\u200eTitle:\n\u200e✗  םלוע םולש\n\u200e✓  שלום עולם\n\n"
              "\u200eArtist:\n\u200e✗  feat. Noa ןפג ביבא\n\u200e✓  אביב גפן feat. Noa\n\n"
              "Only the tags inside the file change (not its name or place). The original tags are backed up. In "
              "Serato, use \"Rescan ID3 Tags\" to see the change.");
    EXPECT_EQ(box->defaultButton()->text(), "Fix");
    EXPECT_TRUE(QFile::exists(testing::saveScreenshot(*box, "repair-dialog-en")));

    // This plays the loss of the keyboard that an opening dialog causes, which would otherwise be
    // a reason to close the panel.
    panel().visibility().deactivated();
    wait(0.1);
    EXPECT_TRUE(panel().panel().isVisible()) << "losing the keyboard to the dialog closes nothing";

    press(box, "Cancel");
    // Cancelling must leave every byte as it was and must not have the index read the file again.
    EXPECT_EQ(slurp(path), original);
    EXPECT_TRUE(retagged.empty());
    EXPECT_FALSE(panel().handOver().repairDialog());

    // The first dialog is gone after Cancel, so the mark is clicked again for a new question.
    press(ask(), "Fix");
    EXPECT_EQ(mutagenTitle(path), "שלום עולם");
    EXPECT_EQ(retagged, std::vector<std::string>{path}) << "the index reads the file again";
    EXPECT_TRUE(panel().panel().isVisible());

    // The backup line holds the original bytes of every patched place.
    std::istringstream lines(slurp(AppPaths::supportFile("tag-backups.jsonl")));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const nlohmann::json backup = nlohmann::json::parse(line);
    EXPECT_EQ(backup.at("path"), path);
    std::string restored = slurp(path);
    // This guards the check at the end: had the repair changed nothing, putting the old bytes back
    // would prove nothing.
    EXPECT_NE(restored, original);
    // Each change holds an offset and the old bytes in base64. As many bytes are replaced as are
    // put in, so the length stays the same and the offsets of later changes still fit.
    for (const nlohmann::json& c : backup.at("changes")) {
        const auto bytes = text::base64Decode(c.at("original").get<std::string>());
        ASSERT_TRUE(bytes);
        restored.replace(c.at("offset").get<size_t>(), bytes->size(), *bytes);
    }
    EXPECT_EQ(restored, original);
}

TEST_F(TagRepair, TheQuestionReadsRightToLeftInHebrew) {
    ASSERT_NO_FATAL_FAILURE(useFixture("v24-utf8.mp3"));
    // The language and the look change with the panel already open, so the dialog has to follow
    // the settings of the moment it is made.
    home.prefs().language = "he";
    home.prefs().appearance = "dark";
    settle();
    QMessageBox* box = ask();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(Theme::isDark(box->palette())) << "the Night look";
    EXPECT_EQ(box->text(), "העברית בתגיות של הקובץ הזה שמורה הפוך. לתקן?");
    // In Hebrew the lines open with a right-to-left mark instead, which puts the label and the
    // sign on the right.
    EXPECT_TRUE(box->informativeText().contains("\u200fשם השיר:\n\u200f✗  ")) << box->informativeText().toStdString();
    EXPECT_TRUE(QFile::exists(testing::saveScreenshot(*box, "repair-dialog-he")));
    press(box, "ביטול");
    EXPECT_EQ(slurp(path), original);
}

TEST_F(TagRepair, AFileThatCannotBeFixedSaysSo) {
    ASSERT_NO_FATAL_FAILURE(useFixture("plain.mp3"));
    QMessageBox* box = ask();
    ASSERT_TRUE(box) << "nothing to plan: no question, the failure at once";
    EXPECT_EQ(box->text(), "Couldn't fix this file");
    // With a single button there is nothing to choose: the message can only be acknowledged.
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons()[0]->text(), "OK");
    EXPECT_TRUE(QFile::exists(testing::saveScreenshot(*box, "repair-failed-en")));
    press(box, "OK");
    EXPECT_FALSE(panel().handOver().repairDialog());
    EXPECT_EQ(slurp(path), original);
}

TEST_F(TagRepair, AFileChangedAfterTheQuestionIsLeftAloneAndTheFailureFollows) {
    ASSERT_NO_FATAL_FAILURE(useFixture("v23-cp1255.mp3"));
    QMessageBox* box = ask();
    ASSERT_TRUE(box);
    const std::string changed = slurp(std::string(CRATEL_FIXTURES_DIR) + "/tagfix/plain.mp3");  // retagged elsewhere
    // The stream is a temporary that closes at the end of this statement, so the new bytes are on
    // disk before Fix is pressed.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << changed;
    press(box, "Fix");
    // The dialog is fetched again because the failure message takes the place of the question, and
    // the old pointer may no longer be valid.
    QMessageBox* failure = panel().handOver().repairDialog();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text(), "Couldn't fix this file");
    // The file keeps the bytes written in between, and as no repair took place the index is not
    // told to read it.
    EXPECT_EQ(slurp(path), changed);
    EXPECT_TRUE(retagged.empty());
}

}  // namespace
}  // namespace cratel
