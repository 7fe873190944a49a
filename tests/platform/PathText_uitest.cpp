// Paths given as text: plain ones as they are, odd ones quoted so that a shell reads back
// exactly the path's bytes and a line feed in a name never runs as a second command.
#include <gtest/gtest.h>

#include <QProcess>

#include "platform/desktop/PathText.h"

namespace cratel::desktop {
namespace {

// What bash makes of the text pasted after `printf %s `.
std::string pastedIntoShell(const std::string& text) {
    QProcess shell;
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("printf %s ") + QString::fromStdString(text)});
    if (!shell.waitForFinished(10'000)) return "(bash did not finish)";
    const QByteArray out = shell.readAllStandardOutput();
    return std::string(out.constData(), static_cast<size_t>(out.size()));
}

TEST(PathText, OddNamesAreQuotedToTheirExactBytes) {
    struct Case {
        std::string path, text;
    } cases[] = {
        {"/m/one\ntwo.mp3", "$'/m/one\\ntwo.mp3'"},
        {"/m/a\rb\tc.mp3", "$'/m/a\\rb\\tc.mp3'"},
        {"/m/caf\xe9.mp3", "$'/m/caf\\xE9.mp3'"},
        {"/m/\xe9\xff\xc3.mp3", "$'/m/\\xE9\\xFF\\xC3.mp3'"},
        {"/m/evil\u202Egpj.mp3", "$'/m/evil\\xE2\\x80\\xAEgpj.mp3'"},
        {"/m/it's \\ a\n.mp3", "$'/m/it\\'s \\\\ a\\n.mp3'"},
        {"/m/שיר\x01.mp3", "$'/m/שיר\\x01.mp3'"},
        {"/m/$(touch x)`y`\n.mp3", "$'/m/$(touch x)`y`\\n.mp3'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathText::pastable(c.path), c.text);
        EXPECT_EQ(pastedIntoShell(PathText::pastable(c.path)), c.path) << c.text;
    }
}

TEST(PathText, PrintableNamesStayAsTheyAre) {
    for (const std::string path :
         {"/m/plain.mp3", "/m/Track One (feat. Ø) 100% שיר.mp3", "/m/it's a \"quote\".mp3", "/m/\uFFFD.mp3"})
        EXPECT_EQ(PathText::pastable(path), path);
    EXPECT_EQ(PathText::pastable(std::vector<std::string>{"/m/a.mp3", "/m/b\nc.mp3", "/m/d.mp3"}),
              "/m/a.mp3\n$'/m/b\\nc.mp3'\n/m/d.mp3");
}

}  // namespace
}  // namespace cratel::desktop
