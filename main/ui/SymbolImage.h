#pragma once
// A symbol as a picture in the colour and size of the text around it (the widget's font and
// foreground colour), or the text `fallback` where the symbol does not exist.
#include <QWidget>
#include <optional>

#include "main/ui/Symbol.h"

namespace cratel {

class SymbolImage : public QWidget {
public:
    SymbolImage(const QString& name, const QString& fallback, QWidget* parent = nullptr);

    bool showsSymbol() const { return symbol_.has_value(); }
    const QString& fallback() const { return fallback_; }
    // A colour of its own instead of the text colour around it (a "content tint").
    void setTint(std::optional<QColor> tint);
    // The symbol's square edge in logical pixels: from the font's size.
    int symbolEdge() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QColor color() const;

    std::optional<Symbol> symbol_;
    QString fallback_;
    std::optional<QColor> tint_;
};

}  // namespace cratel
