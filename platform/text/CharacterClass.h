#pragma once
// Character properties beyond Unicode.h, on ICU.
namespace cratel::text {

// The Unicode Alphabetic property: letters, letter numbers and alphabetic marks such as
// Hebrew vowel points (wider than the L* categories of isLetter).
bool isAlphabetic(char32_t cp);
// True when the code point has any Unicode numeric type (decimal, digit or numeric).
bool hasNumericType(char32_t cp);

}  // namespace cratel::text
