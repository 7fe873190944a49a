// File icons: the desktop theme's icon of the file's type when the theme has one, else ours.
#include <gtest/gtest.h>

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <map>

#include "main/panel/FileIcons.h"
#include "support/TempDir.h"

namespace cratel {
namespace {

// A one-folder icon theme in a temporary folder, holding a plain square of a colour per name.
class IconTheme {
public:
    explicit IconTheme(const std::map<QString, QColor>& icons)
        : oldPaths_(QIcon::themeSearchPaths()), oldName_(QIcon::themeName()) {
        const QString root = QString::fromStdString(dir.path()) + "/icons/rowstest";
        QDir().mkpath(root + "/32x32/mimetypes");
        dir.write("icons/rowstest/index.theme",
                  "[Icon Theme]\nName=rowstest\nDirectories=32x32/mimetypes\n\n"
                  "[32x32/mimetypes]\nSize=32\nType=Fixed\nContext=MimeTypes\n");
        for (const auto& [name, color] : icons) {
            QImage square(32, 32, QImage::Format_ARGB32);
            square.fill(color);
            square.save(root + "/32x32/mimetypes/" + name + ".png");
        }
        QIcon::setThemeSearchPaths({QString::fromStdString(dir.path()) + "/icons"});
        QIcon::setThemeName("rowstest");
    }
    ~IconTheme() {
        QIcon::setThemeSearchPaths(oldPaths_);
        QIcon::setThemeName(oldName_);
    }

private:
    QStringList oldPaths_;
    QString oldName_;
    testing::TempDir dir;
};

QColor centre(const QPixmap& p) { return p.toImage().pixelColor(p.width() / 2, p.height() / 2); }

QString iconOf(const QString& ext, bool generic) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile("x." + ext, QMimeDatabase::MatchExtension);
    return generic ? type.genericIconName() : type.iconName();
}

// Each test uses extensions of its own: the choice is kept for the whole run.
TEST(FileIcons, ThemeIconOfTheTypeThenOfItsKindThenOfAudio) {
    IconTheme theme({{iconOf("wv", false), Qt::red}, {"audio-x-generic", Qt::green}});
    ASSERT_NE(iconOf("wv", false), iconOf("opus", false));
    struct Case {
        QString ext;
        QColor color;
    };
    for (const Case& c : {Case{"wv", Qt::red}, Case{"opus", Qt::green}, Case{"qqq", Qt::green}}) {
        EXPECT_TRUE(FileIcons::fromIconTheme(c.ext)) << qPrintable(c.ext);
        EXPECT_EQ(centre(FileIcons::pixmap(c.ext, 28, 1)), c.color) << qPrintable(c.ext);
    }
}

TEST(FileIcons, OwnAudioOrVideoPictureWithoutATheme) {
    IconTheme empty({});
    const QPixmap audio = FileIcons::pixmap("aif", 28, 2), video = FileIcons::pixmap("m4v", 28, 2);
    EXPECT_FALSE(FileIcons::fromIconTheme("aif"));
    EXPECT_FALSE(FileIcons::fromIconTheme("m4v"));
    EXPECT_EQ(audio.size(), QSize(56, 56));
    EXPECT_EQ(audio.devicePixelRatio(), 2);
    EXPECT_NE(centre(audio).alpha(), 0);
    EXPECT_NE(audio.toImage(), video.toImage());
    EXPECT_EQ(FileIcons::pixmap("aif", 28, 2).cacheKey(), audio.cacheKey());  // drawn once
}

}  // namespace
}  // namespace cratel
