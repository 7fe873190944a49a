/*
 * Empties a layout from the front until takeAt(0) returns null, deleting each layout item at once.
 */
#include "main/settings/ClearLayout.h"

#include <QLayout>
#include <QWidget>

namespace cratel {

void clearLayout(QLayout& layout) {
    while (QLayoutItem* item = layout.takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
}

}  // namespace cratel
