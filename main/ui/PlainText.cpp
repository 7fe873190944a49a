#include "main/ui/PlainText.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

namespace cratel::PlainText {

QString toolTip(const QString& text) {
    if (text.isEmpty()) return text;
    // Escaped inside a paragraph that is markup itself, so the escapes are read back as text.
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

void setTexts(QMessageBox& box, const QString& text, const QString& informative) {
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    if (informative.isEmpty()) return box.setInformativeText(informative);
    // The informative label is made by the first text that is not empty (and dropped by an
    // empty one) as automatic, opening links by itself: it is made plain before it gets ours.
    box.setInformativeText(QStringLiteral(" "));
    for (QLabel* label : box.findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
    box.setInformativeText(informative);
}

}  // namespace cratel::PlainText
