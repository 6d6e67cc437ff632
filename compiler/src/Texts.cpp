/*
 * Fills placeholders from left to right: each %s, %d or %u takes the next argument's text
 * verbatim, with no number formatting or type check.
 */
#include "Texts.h"

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    // The extra 64 bytes leave room for argument text, so a short fill usually needs no second
    // allocation.
    out.reserve(pattern.size() + 64);
    auto arg = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Once the arguments run out, a placeholder is copied as it stands: "%s and %s" with {"a"}
        // gives "a and %s". A '%' before any other character, or at the very end, is copied too,
        // and surplus arguments are ignored.
        const bool placeholder = pattern[i] == '%' && i + 1 < pattern.size() &&
                                 (pattern[i + 1] == 's' || pattern[i + 1] == 'd' ||
                                  pattern[i + 1] == 'u');
        if (placeholder && arg != args.end()) {
            out += *arg++;
            // Skips the placeholder's letter, which is consumed together with the '%'.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}
