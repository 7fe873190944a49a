#include "main/panel/PanelSizer.h"

#include <QBackingStore>
#include <QRegion>

#include "main/panel/PanelLayout.h"
#include "main/panel/SearchPanel.h"
#include "main/ui/Theme.h"
#include "platform/x11/ServerGrab.h"

namespace cratel::PanelSizer {

namespace {

void uncover(SearchPanel& panel, int height) {
    const QRect grown(0, panel.shownHeight(), panel.width(), height - panel.shownHeight());
    QBackingStore* store = panel.isVisible() && panel.windowHandle() ? panel.backingStore() : nullptr;
    if (!store) {
        panel.setShownHeight(height);
        return;
    }
    // The X server drops drawing outside a window's shape and fills a part the shape uncovers
    // with the window's background (black): the grown part is put again together with the
    // shape's change, so no one sees the shape grown before its pixels.
    const x11::ServerGrab together;
    panel.setShownHeight(height);
    store->flush(QRegion(grown), panel.windowHandle());
}

}  // namespace

int windowHeight(int rowHeight) {
    return PanelLayout::compute(static_cast<size_t>(Theme::maxVisibleRows), rowHeight).height;
}

void fit(SearchPanel& panel, int height, int rowHeight, const std::function<void()>& placeViews) {
    const int full = windowHeight(rowHeight);
    if (panel.height() != full || panel.width() != Theme::width) panel.resize(Theme::width, full);
    if (height <= panel.shownHeight()) {
        panel.setShownHeight(height);
        placeViews();
        return;
    }
    placeViews();
    if (panel.isVisible()) panel.repaint(0, 0, panel.width(), height);
    uncover(panel, height);
}

}  // namespace cratel::PanelSizer
