#pragma once
// The text looks of the settings window: the platform's text styles (body, callout, caption,
// headline, in logical pixels), the label tones (secondary, orange, green) that follow the
// window's look, and the rows built from them (texts that wrap, warning rows).
#include <QString>
#include <string>

class QLabel;
class QWidget;

namespace cratel {

class IconLabel;

namespace SettingsText {

enum class Style { body, callout, caption, headline };
enum class Tone { primary, secondary, orange, green, purple };

void setTextStyle(QWidget& widget, Style style, bool semibold = false);
// Colours the widget's text in `tone`, worked out from its surroundings' text colour now and
// whenever the look changes.
void setTone(QWidget& widget, Tone tone);

QString q(const std::string& text);
// A text in a style and tone; `wraps`: grows to as many lines as it needs, never truncated.
QLabel* text(const std::string& text, Style style, Tone tone = Tone::primary, bool wraps = true);
// An orange "exclamationmark.triangle.fill" row in the callout style.
IconLabel* warning(const std::string& text);
// A symbol and a text in a tone, callout style.
IconLabel* status(const std::string& text, const QString& symbol, Tone tone);

}  // namespace SettingsText
}  // namespace cratel
