#pragma once
// File icons of the result rows, one per extension: the desktop icon theme's icon of the
// file's type when the theme has one, else the program's own audio or video picture
// (share/cratel/filetypes). The choice is made once per extension for the whole run.
// Main thread only.
#include <QPixmap>
#include <QString>

namespace cratel::FileIcons {

// The icon of files with the lower-case extension `ext`, `edge` logical pixels square.
QPixmap pixmap(const QString& ext, int edge, qreal devicePixelRatio);
// Whether the icon of `ext` comes from the desktop's icon theme.
bool fromIconTheme(const QString& ext);

}  // namespace cratel::FileIcons
