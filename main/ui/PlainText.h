#pragma once
// Texts from outside (file names, tags, a feed's version, a server's answer) shown as they
// are. Qt takes any text that looks like markup for rich text where a widget's format is
// automatic: a tool tip, a message box's texts. There an image tag in a file name loads the
// image (<img src=/dev/zero> reads without end) and a link tag becomes a link that opens.
#include <QString>

class QMessageBox;

namespace cratel::PlainText {

// A tool tip's text that shows `text` literally, spaces and all.
QString toolTip(const QString& text);

// Sets the box's text and informative text, both shown as they are, with no links to open.
void setTexts(QMessageBox& box, const QString& text, const QString& informative);

}  // namespace cratel::PlainText
