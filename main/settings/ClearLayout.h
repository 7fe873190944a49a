// Emptying a layout whose widgets are rebuilt when the state they show changes.
#pragma once

class QLayout;

namespace cratel {

// Hides at once and deletes later: a widget may be the one whose signal led here.
void clearLayout(QLayout& layout);

}  // namespace cratel
