#pragma once
// Fits the search panel to its results. The window keeps the height of a full list, so its
// backing store is allocated once per row height; the panel's shape shows the part in use. A
// panel that grows is painted first and uncovered after, its grown part put on the screen at
// once, so no frame shows that part black or showing what lies behind.
#include <functional>

namespace cratel {

class SearchPanel;

namespace PanelSizer {

// `placeViews` moves the panel's views for a panel `height` high.
void fit(SearchPanel& panel, int height, int rowHeight, const std::function<void()>& placeViews);

// The window's height: the panel with every row it can show.
int windowHeight(int rowHeight);

}  // namespace PanelSizer

}  // namespace cratel
