// A mark stamped from the cache looks as the same text drawn straight into the row would, at
// each pixel ratio, and a changed colour, font, size or ratio never stamps a stale picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "main/ui/SystemFont.h"
#include "main/ui/TextPixmapCache.h"

namespace cratel {
namespace {

QImage canvas(qreal ratio) {
    QImage image(QSize(60, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
    // Lets painters work in the same 60 by 40 units at each ratio, while at ratio 2 the image
    // holds 120 by 80 pixels.
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(30, 30, 30));
    return image;
}

// Counts the pixels that differ by more than antialiasing noise.
int differing(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            // The differences of the three channels are added up: 8 in each gives 24 and passes as
            // noise, 9 in each gives 27 and counts.
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 24)
                ++count;
        }
    return count;
}

TEST(TextPixmapCache, StampsWhatDrawingTheTextWould) {
    const QRect area(17, 9, 22, 19);
    for (const QString& text : {QStringLiteral("★"), QStringLiteral("⇄"), QStringLiteral("📌")})
        for (const qreal ratio : {1.0, 2.0}) {
            const QFont font = SystemFont::regular(13);
            QImage direct = canvas(ratio), stamped = canvas(ratio);
            {
                // The painter lives in its own block so that it has finished with the image before
                // the pixels are compared.
                QPainter painter(&direct);
                painter.setFont(font);
                painter.setPen(QColor(255, 214, 10));
                painter.drawText(area, Qt::AlignCenter, text);
            }
            // A new cache for each text and ratio, so no picture from an earlier round can be
            // stamped.
            TextPixmapCache cache;
            {
                QPainter painter(&stamped);
                cache.drawCentred(painter, text, font, area, QColor(255, 214, 10));
            }
            // Counted in real pixels: 2400 at ratio 1 and 9600 at ratio 2, so fewer than 24 or 96
            // may differ.
            const int total = direct.width() * direct.height();
            EXPECT_LT(differing(direct, stamped), total / 100) << text.toStdString() << " at " << ratio;
            // A mark is small, so drawing nothing might pass the limit above; the comparison with
            // an empty canvas rules that out.
            EXPECT_NE(stamped, canvas(ratio)) << "something was drawn: " << text.toStdString();
        }
}

TEST(TextPixmapCache, RendersOncePerKey) {
    TextPixmapCache cache;
    const QFont font = SystemFont::regular(13);
    const QString star = QStringLiteral("★");
    // The key names the picture's contents, so an equal key means that the picture was not
    // rendered again. The number is kept rather than the returned reference, as later calls may
    // change the cache.
    const qint64 first = cache.pixmap(star, font, {20, 18}, Qt::yellow, 1).cacheKey();
    EXPECT_EQ(cache.pixmap(star, font, {20, 18}, Qt::yellow, 1).cacheKey(), first) << "a repaint reuses it";
    struct Case {
        const char* what;
        QFont font;
        QSize size;
        QColor color;
        qreal ratio;
    };
    // Each case differs from the first request in one part only, so a part left out of the key
    // shows up by name.
    const Case changed[] = {{"colour", font, {20, 18}, Qt::red, 1},
                            {"font", SystemFont::regular(15), {20, 18}, Qt::yellow, 1},
                            {"size", font, {22, 18}, Qt::yellow, 1},
                            {"pixel ratio", font, {20, 18}, Qt::yellow, 2}};
    for (const Case& c : changed) {
        const QPixmap& pixmap = cache.pixmap(star, c.font, c.size, c.color, c.ratio);
        EXPECT_NE(pixmap.cacheKey(), first) << c.what;
        // The size is compared in layout units: at ratio 2 a picture of 40 by 36 pixels still
        // measures 20 by 18.
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), c.size) << c.what;
    }
}

}  // namespace
}  // namespace cratel
