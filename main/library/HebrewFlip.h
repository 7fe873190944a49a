#pragma once
// Hebrew stored backwards (in visual order): a guess from where the final-form letters
// stand, and the turn back into reading order that keeps Latin words and numbers readable.
// Pure functions on UTF-8 text (ill-formed bytes read as U+FFFD); safe on any thread.
// Text is handled as user-perceived characters (extended grapheme clusters); a character's
// class is that of its first code point.
#include <string>
#include <string_view>

namespace cratel::HebrewFlip {

// One character (a grapheme cluster): true when its first code point is a Hebrew letter,
// alef to tav, final forms included. Hebrew punctuation and lone marks are not letters.
bool isHebrewLetter(std::string_view character);

// True when the text looks as if its Hebrew is stored in visual order: words (runs of
// Hebrew letters) begin with final forms more often than they end with them, or, with no
// final form at any word end, at least two words end with a letter that has a final form.
bool isReversed(std::string_view text);

// True when some word of three or more letters holds a final form neither first nor last
// (two words written together, say); such text is left alone by the tag repair.
bool hasFinalInsideWord(std::string_view text);

// The text turned around Hebrew letter by Hebrew letter. A run of other letters and
// numbers (with the spaces and punctuation between them) keeps its own order; a lone
// bracket is replaced by its partner so it still points the right way.
std::string flip(std::string_view text);

}  // namespace cratel::HebrewFlip
