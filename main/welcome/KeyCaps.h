#pragma once
// The shortcut drawn as one key cap holding its display text ("Ctrl+Alt+K").
#include <QString>
#include <QWidget>
#include <string>

namespace cratel {

class KeyCaps : public QWidget {
public:
    explicit KeyCaps(const std::string& display, QWidget* parent = nullptr);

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
