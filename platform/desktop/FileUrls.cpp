/*
 * Makes file URLs from paths and packs them into clipboard or drag data. forClipboard() extends
 * the object forDrag() returns, and the caller receives it without an owner.
 */
#include "platform/desktop/FileUrls.h"

#include <QMimeData>

#include "platform/desktop/PathText.h"

namespace cratel::desktop::FileUrls {

QUrl fileUrl(const std::string& path) {
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/!$&'()*+,;=:@"), QUrl::StrictMode);
}

namespace {

QList<QUrl> urls(const std::vector<std::string>& paths) {
    QList<QUrl> out;
    for (const std::string& path : paths) out.push_back(fileUrl(path));
    return out;
}

}  // namespace

QMimeData* forDrag(const std::vector<std::string>& paths) {
    auto* mime = new QMimeData;
    mime->setUrls(urls(paths));
    return mime;
}

QMimeData* forClipboard(const std::vector<std::string>& paths) {
    QMimeData* mime = forDrag(paths);
    QByteArray copied("copy");
    // The newline goes before each URL, so the list ends without one: "copy", newline, first URL.
    for (const QUrl& url : mime->urls()) copied += '\n' + url.toEncoded();
    mime->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    // Without a text of its own, Qt would offer the URLs half-decoded as the plain text.
    mime->setText(QString::fromStdString(PathText::pastable(paths)));
    return mime;
}

}  // namespace cratel::desktop::FileUrls
