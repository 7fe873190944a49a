/*
 * Picks one icon per file extension and turns it into pixels at the asked size. pixmap() looks
 * among the icons already drawn and, on a miss, has render() draw what choiceFor() decided.
 * fromIconTheme() reads the same stored choice, so the two agree.
 */
#include "main/panel/FileIcons.h"

#include <QFile>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QSvgRenderer>
#include <map>
#include <tuple>

#include "main/core/AppResources.h"

namespace cratel::FileIcons {

namespace {

struct Choice {
    QIcon themed;      // null: our own picture
    QByteArray svg;
};

QByteArray ownPicture(const QString& name) {
    QFile file(QFile::decodeName(AppResources::file("filetypes/" + name.toStdString() + ".svg").c_str()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An extension the type database does not know is taken for audio, like every indexed file.
Choice choose(const QString& ext) {
    // Only the extension of a made-up name such as x.mp3 is matched, so no file is opened.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
    const bool known = type.isValid() && !type.isDefault();
    const QStringList names = known ? QStringList{type.iconName(), type.genericIconName()}
                                    : QStringList{QStringLiteral("audio-x-generic")};
    // The exact icon goes before the generic one: for mp3, audio-mpeg and then audio-x-generic.
    for (const QString& name : names)
        if (!name.isEmpty() && QIcon::hasThemeIcon(name)) return {QIcon::fromTheme(name), {}};
    const bool video = known && type.name().startsWith(QStringLiteral("video/"));
    return {{}, ownPicture(video ? QStringLiteral("video") : QStringLiteral("audio"))};
}

// The reference stays valid while other extensions are added, because a std::map does not move its
// entries.
const Choice& choiceFor(const QString& ext) {
    static std::map<QString, Choice> choices;
    auto it = choices.find(ext);
    if (it == choices.end()) it = choices.emplace(ext, choose(ext)).first;
    return it->second;
}

QPixmap render(const Choice& choice, int edge, qreal dpr) {
    if (!choice.themed.isNull()) return choice.themed.pixmap(QSize(edge, edge), dpr);
    QImage image(QSize(edge, edge) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer svg(choice.svg);
    // A picture that could not be read gives empty bytes and an invalid renderer; the image then
    // stays transparent and is kept like any other.
    if (svg.isValid()) {
        QPainter painter(&image);
        svg.render(&painter);
    }
    // With edge 16 and ratio 2 the drawing filled 32 by 32 device pixels; the ratio makes them
    // count as 16 by 16.
    image.setDevicePixelRatio(dpr);
    return QPixmap::fromImage(image);
}

}  // namespace

QPixmap pixmap(const QString& ext, int edge, qreal devicePixelRatio) {
    static std::map<std::tuple<QString, int, qreal>, QPixmap> drawn;
    const auto key = std::make_tuple(ext, edge, devicePixelRatio);
    auto it = drawn.find(key);
    if (it == drawn.end()) it = drawn.emplace(key, render(choiceFor(ext), edge, devicePixelRatio)).first;
    return it->second;
}

bool fromIconTheme(const QString& ext) { return !choiceFor(ext).themed.isNull(); }

}  // namespace cratel::FileIcons
