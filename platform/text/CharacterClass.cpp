/*
 * Answers two questions about a code point by looking up its properties in ICU.
 */
#include "platform/text/CharacterClass.h"

#include <unicode/uchar.h>

namespace cratel::text {

bool isAlphabetic(char32_t cp) { return u_isUAlphabetic(static_cast<UChar32>(cp)); }

bool hasNumericType(char32_t cp) {
    return u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace cratel::text
