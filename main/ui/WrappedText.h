#pragma once
// Room for the ends of right-to-left lines. Qt wraps a label's text by the advances of its
// glyphs but draws them a little wider, so a Hebrew line that fills its label spills up to a
// few pixels past the label's left edge, where the end of its last word is cut off. A label
// kept inside gets that much room on its left while its text reads right to left, sized to its
// font. Call it again after the label's text changes.
class QLabel;

namespace cratel::WrappedText {

void keepLinesInside(QLabel& label);

}  // namespace cratel::WrappedText
