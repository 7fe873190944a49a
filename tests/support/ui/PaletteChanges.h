#pragma once
// Counts the palette changes a widget receives: each re-themes or re-tints what listens for them.
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace cratel::testing {

class PaletteChanges : public QObject {
public:
    explicit PaletteChanges(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) ++count;
        return false;
    }
};

}  // namespace cratel::testing
