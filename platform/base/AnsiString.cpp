/*
 * Formats an integer with std::to_chars, which ignores the locale and adds no terminator.
 */
#include "AnsiString.h"

#include <charconv>

AnsiString::AnsiString(int value)
{
    char digits[16];  // "-2147483648" is 11 characters
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text_.assign(digits, end);
}
