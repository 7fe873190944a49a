#pragma once
// The shortcut drawn as one key cap: its modifier symbols spaced apart, then the key.
#include <QString>
#include <QWidget>
#include <string>

namespace cratel {

class KeyCaps : public QWidget {
public:
    explicit KeyCaps(const std::string& display, QWidget* parent = nullptr);

    // "⌥Space" → "⌥ Space", "⌃⌥" → "⌃ ⌥": each leading modifier symbol followed by a space,
    // then the rest unchanged, trimmed of spaces and tabs at both ends.
    static std::string spaced(const std::string& display);

    void setDisplay(const std::string& display);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace cratel
