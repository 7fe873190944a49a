#pragma once
// Files handed to other programs, by drag or through the clipboard, as file URLs. Paths are raw
// bytes: each URL is made from the path's bytes, never from a decoded copy, so a name that is
// not valid UTF-8 arrives intact.
#include <QUrl>
#include <string>
#include <vector>

class QMimeData;

namespace cratel::desktop::FileUrls {

// "file://" and the path with every byte percent-encoded except the characters a path segment
// may hold as they are (as file managers write them).
QUrl fileUrl(const std::string& path);

// A drag of the files: "text/uri-list" in the given order.
QMimeData* forDrag(const std::vector<std::string>& paths);

// The files on the clipboard: "text/uri-list", which file managers, DJ programs and Wine read,
// the copied-files list that GNOME-family file managers paste from ("copy", then one URL
// a line), and as plain text the paths one a line, in the form PathText gives them.
QMimeData* forClipboard(const std::vector<std::string>& paths);

}  // namespace cratel::desktop::FileUrls
