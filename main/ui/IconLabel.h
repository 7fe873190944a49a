#pragma once
// A text with a symbol in front of it (on the leading side); the text alone where the symbol
// does not exist. Font and foreground colour set on the label apply to both; long texts wrap,
// the symbol staying beside the first line.
#include <QWidget>

class QLabel;

namespace cratel {

class SymbolImage;

class IconLabel : public QWidget {
public:
    IconLabel(const QString& title, const QString& systemImage, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& title);
    // The symbol beside the text, or nullptr where it does not exist.
    SymbolImage* symbol() const { return symbol_; }
    QLabel* label() const { return label_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitToFont();

    SymbolImage* symbol_ = nullptr;
    QLabel* label_ = nullptr;
};

}  // namespace cratel
