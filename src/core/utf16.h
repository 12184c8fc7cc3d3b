// UTF-8 and UTF-16: text is UTF-8 everywhere outside the text subsystem and
// UTF-16 inside it, where a character above U+FFFF is two units.
#pragma once

#include <string>
#include <string_view>

// Converts UTF-8 into UTF-16 units. Invalid UTF-8 (a stray continuation
// byte, a cut-off sequence, an overlong form, an encoded surrogate, a code
// above U+10FFFF) ends the conversion: `out` keeps what came before the bad
// byte and the result is false.
bool utf8_to_utf16(std::string_view text, std::u16string& out);
// The same returning the units; text after a bad byte is dropped.
std::u16string to_utf16(std::string_view text);
// The same, but each byte that begins no valid sequence becomes U+FFFD and
// the conversion goes on after it: nothing after a bad byte is lost.
std::u16string to_utf16_replacing(std::string_view text);
// Decodes from byte `at` on, appending to `out` until at least `units` more
// units are there (a character above U+FFFF may add one past that), the text
// ends or a byte begins no valid sequence; `at` moves past what was decoded.
// False when a bad byte stopped it: the text ends there, as above.
bool decode_utf8_units(std::string_view text, size_t& at, std::u16string& out, size_t units);
// The units the text converts to, counted no further than `limit`.
size_t count_utf16_units(std::string_view text, size_t limit);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::u16string_view text);
