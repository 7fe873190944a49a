#pragma once
// The welcome window's drawing of a desktop's top bar with Cratel's icon, its ring pulsing
// every 1.4 s, and its menu open below it. The bar reads left to right in every language; the
// menu takes the interface language's direction.
#include <QVariantAnimation>
#include <QWidget>
#include <optional>
#include <string>

#include "main/ui/Symbol.h"

namespace cratel {

// The program's icon as the tray shows it, in the colour of the text around it.
class StatusIcon : public QWidget {
public:
    explicit StatusIcon(QWidget* parent = nullptr);
    static std::optional<Symbol> symbol();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Symbol> symbol_;
};

class TopBarPicture : public QWidget {
public:
    static constexpr int width = 480, height = 170;
    static constexpr int pulseMs = 1400;

    explicit TopBarPicture(const std::string& hotKey, QWidget* parent = nullptr);

    void setHotKey(const std::string& hotKey);
    // The shortcut drawn beside "Open Search"; empty draws none.
    QString hotKey() const { return hotKey_; }
    // 0 when the ring starts growing, 1 when it has faded out.
    double pulse() const { return pulse_; }
    bool pulsing() const { return animation_.state() == QAbstractAnimation::Running; }
    // Where the open menu lies in the picture.
    QRect menuRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void paintStrip(QPainter& p);
    void paintStatusItem(QPainter& p, const QRectF& box);
    void paintMenu(QPainter& p);
    int paintGlyph(QPainter& p, const QStringList& names, const QString& fallback, int x, bool fromRight);

    QString hotKey_;
    QVariantAnimation animation_;
    double pulse_ = 0;
};

}  // namespace cratel
