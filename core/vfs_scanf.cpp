/*
 * Parses text from a vfs_file against a scanf-style format, byte by byte through vfs_getc.
 * vfs_vscanf walks the format and hands numbers to scan_integer and scan_float and sets to
 * parse_scan_set, while strings, characters and %n are handled in its own switch. The scanners
 * look one byte ahead and put a byte that doesn't belong into the stream's pushback, so the next
 * conversion starts exactly there. They answer 1, 0 or -1, which vfs_vscanf turns into going on,
 * returning the count so far, or returning -1 if nothing was stored yet.
 */
#include "core/vfs_scanf.h"

#include <cassert>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Strings without a width may be as long as this (suppressed ones only).
const int default_string_width = 1000000;
// Exponents beyond this give 0 or infinity anyway; holding them here keeps
// long digit strings from overflowing the count.
const int exponent_limit = 100000;

// Letters count on from 10 in either case, so 'f' is 15 and 'z' 35. The 99 lies above any base
// that can be asked for, so the caller's "less than base" test also ends the number.
int digit_value(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

// A negative c stands for no byte: -1 is the end of input, and -2 in the scanners means the width
// ran out before another byte was read.
void give_back(vfs_file* stream, int c)
{
    if (c >= 0)
        vfs_push_back(stream, c);
}

// Characters this call has consumed: bytes taken from the source, less one
// for a byte waiting in pushback.
uint32_t consumed_mark(const vfs_file* stream)
{
    // Reading a pushed-back byte doesn't advance position, so the byte was counted once, when it
    // came from the source. With position 5 and a byte waiting, 4 have been consumed.
    return stream->position - (stream->pushback >= 0 ? 1u : 0u);
}

enum float_size { size_float, size_double, size_long_double };

// 10^|exponent| as a product of 10^4096 for each full 4096 and the powers of
// the remainder's bits, in extended precision.
long double power_of_ten(int exponent)
{
    // Entry i is 10 to the power 2^i, so exponent 5 (binary 101) takes 1e1 and 1e4. The three cast
    // entries carry double precision; where long double is wider, replacing them with long double
    // literals changes the last bits of results.
    static const long double bit_powers[12] = {
        1e1L, 1e2L, 1e4L, 1e8L, 1e16L, (long double)1e32, (long double)1e64, (long double)1e128,
        1e256L, 1e512L, 1e1024L, 1e2048L,
    };
    // The exponent must not be negative; scan_float passes its magnitude and divides instead. 4100
    // becomes 1e4096 times 1e4, and a large enough one overflows to infinity.
    long double scale = 1.0L;
    for (; exponent >= 4096; exponent -= 4096)
        scale *= 1e4096L;
    for (int bit = 0; bit < 12; ++bit)
        if (exponent & (1 << bit))
            scale *= bit_powers[bit];
    return scale;
}

// %f: 1 stored (or converted), 0 no number, -1 end of input.
int scan_float(vfs_file* stream, void* destination, int width, int size, bool suppress)
{
    int c = skip_white_space(stream);
    if (c < 0)
        return -1;
    // skip_white_space left this byte in pushback, so the read can't meet the end of input.
    c = vfs_getc(stream);
    const int none = -2;
    // Because used starts at 1, %5f reads "12345" as 1234 and leaves the 5, and "-1234" as -1234.
    // A width of 1 leaves no room for a digit and converts nothing.
    int limit = width > 0 ? width : INT_MAX;
    // The sign's place counts toward the width whether or not there is one.
    int used = 1;
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = used < limit ? vfs_getc(stream) : none;
    }
    // Moves to the next character. Once the width is used up nothing is read, and c becomes none
    // so that there is nothing to give back.
    auto accept = [&] {
        ++used;
        c = used < limit ? vfs_getc(stream) : none;
    };
    long double mantissa = 0.0L;
    bool digits = false, point = false;
    int fraction_digits = 0;
    while (c >= 0 && used < limit) {
        if (c >= '0' && c <= '9') {
            // Digits on both sides of the point build one whole number, and fraction_digits
            // remembers how far to shift it. "12.5e1" gives 125 with one fraction digit and
            // exponent 1, which cancel to 125.
            mantissa = mantissa * 10.0L + (c - '0');
            digits = true;
            if (point && fraction_digits < exponent_limit)
                ++fraction_digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        accept();
    }
    // A lone point passes this test and converts as 0. When it fails, a sign already read stays
    // consumed, since only the byte after it goes back.
    if (!digits && !point) {
        give_back(stream, c);
        return 0;
    }
    int exponent = 0;
    // The letter is consumed even if no digits follow: "1ex" gives 1 and leaves the x, because one
    // byte of pushback can't restore both.
    if ((c == 'e' || c == 'E') && used < limit) {
        accept();
        bool exponent_negative = false;
        if ((c == '+' || c == '-') && used < limit) {
            exponent_negative = c == '-';
            accept();
        }
        while (c >= '0' && c <= '9' && used < limit) {
            // The test comes before the multiplication, so the exponent can reach 999999 (99999 *
            // 10 + 9) but can't overflow an int.
            if (exponent < exponent_limit)
                exponent = exponent * 10 + (c - '0');
            accept();
        }
        if (exponent_negative)
            exponent = -exponent;
    }
    give_back(stream, c);
    // "1.25" has mantissa 125 and two fraction digits, so the exponent becomes -2 and the value
    // 125 / 100.
    exponent -= fraction_digits;
    if (exponent < -exponent_limit)
        exponent = -exponent_limit;
    // Negative exponents divide by a positive power: 100 is exact in binary while 0.01 is not, so
    // dividing adds less rounding error.
    long double value = mantissa;
    // 0 stays 0 whatever the exponent (an overflowing scale would make NaN).
    if (mantissa != 0.0L && exponent != 0)
        value = exponent < 0 ? mantissa / power_of_ten(-exponent) : mantissa * power_of_ten(exponent);
    if (negative)
        value = -value;
    if (!suppress) {
        // Values that would round past the destination's largest number become
        // infinities, as the hardware conversion gives (the language leaves
        // them undefined).
        static const long double float_overflow = ldexpl(2.0L - ldexpl(1.0L, -24), 127);
        // Both limits lie halfway between the largest finite number and the next power of two; for
        // float that is 2^128 - 2^103. A tie rounds to even, which is upward here, hence the >= in
        // the tests.
        static const long double double_overflow = ldexpl(2.0L - ldexpl(1.0L, -53), 1023);
        if (size == size_float)
            *(float*)destination = fabsl(value) >= float_overflow ? (negative ? -HUGE_VALF : HUGE_VALF) : (float)value;
        else if (size == size_double)
            *(double*)destination = fabsl(value) >= double_overflow ? (negative ? -HUGE_VAL : HUGE_VAL) : (double)value;
        else
            *(long double*)destination = value;
    }
    return 1;
}

// %[ set: fills `members` from the format after '[' and returns the format
// position after the closing ']', or NULL when there is none.
const char* parse_scan_set(const char* f, bool members[256])
{
    bool invert = false;
    if (*f == '^') {
        invert = true;
        ++f;
    }
    bool in_set[256] = {};
    // The character a following '-' would start a range from; -1 means there is none, and the '-'
    // then stands for itself.
    int previous = -1;
    bool first = true;
    for (;; first = false) {
        int c = (unsigned char)*f;
        if (c == 0)
            return nullptr;
        // A ']' in first place, also right after '^', is a member of the set and doesn't close it.
        if (c == ']' && !first)
            break;
        // In "a-z]" the 'a' is already in previous and f[1] is 'z'. A '-' just before the closing
        // ']' is an ordinary member.
        if (c == '-' && previous >= 0 && f[1] && f[1] != ']') {
            int last = (unsigned char)f[1];
            // For a reversed range such as "z-a" this loop does nothing, so just the two end
            // characters are in the set.
            for (int x = previous; x <= last; ++x)
                in_set[x] = true;
            in_set[last] = true;
            // A finished range can't start another, so in "a-c-e" the second '-' is a literal.
            previous = -1;
            f += 2;
            continue;
        }
        in_set[c] = true;
        previous = c;
        ++f;
    }
    // The comparison flips each entry when the set began with '^' and copies it otherwise.
    for (int i = 0; i < 256; ++i)
        members[i] = in_set[i] != invert;
    return f + 1;
}

} // namespace

int skip_white_space(vfs_file* stream)
{
    int c;
    do {
        // vfs_getc gives 0 to 255 or a negative value, so once the sign is checked c is in the
        // range isspace accepts.
        c = vfs_getc(stream);
    } while (c >= 0 && isspace(c));
    give_back(stream, c);
    return c;
}

int scan_integer(vfs_file* stream, void* destination, int base, int width, int flags)
{
    const int none = -2;
    int limit = width > 0 ? width : INT_MAX;
    // Unlike in scan_float the count starts at 0, so a sign takes a place in the width only when
    // it is there.
    int used = 0;
    int c = vfs_getc(stream);
    if (c < 0)
        return -1;
    auto next = [&] {
        ++used;
        c = used < limit ? vfs_getc(stream) : none;
    };
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        next();
    }
    // Unsigned, so too many digits wrap modulo 2^32 instead of being undefined: "4294967295" is
    // stored as -1.
    uint32_t value = 0;
    bool digits = false;
    // Prefixes are recognised for base 0 alone. "0x1F" gives 31 and "017" gives 15, but with base
    // 16 "0x1F" gives 0 and stops at the x. The leading 0 already counts as a digit, so "0x" with
    // nothing after it reads as 0.
    if (base == 0) {
        base = 10;
        if (c == '0') {
            digits = true;
            base = 8;
            next();
            if (c == 'x' || c == 'X') {
                base = 16;
                next();
            }
        }
    }
    while (c >= 0 && digit_value(c) < base) {
        value = value * (uint32_t)base + (uint32_t)digit_value(c);
        digits = true;
        next();
    }
    give_back(stream, c);
    if (!digits)
        return 0;
    if (negative)
        value = 0u - value;
    // With scan_short the low 16 bits are kept, so 70000 is stored as 4464.
    if (!(flags & scan_suppress)) {
        if (flags & scan_short)
            *(int16_t*)destination = (int16_t)value;
        else
            *(int32_t*)destination = (int32_t)value;
    }
    return 1;
}

int vfs_scanf(vfs_file* stream, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int result = vfs_vscanf(stream, format, arguments);
    va_end(arguments);
    return result;
}

int vfs_vscanf(vfs_file* stream, const char* format, va_list arguments)
{
    // A byte pushed back before the call counts as unread, so %n includes it once this call takes
    // it.
    const uint32_t start_mark = consumed_mark(stream);
    int count = 0;
    // A conversion that met the end of input before its first character.
    auto at_end = [&] { return count > 0 ? count : -1; };

    for (const char* f = format; *f;) {
        // White space in the format matches a run of any length, none included.
        if (isspace((unsigned char)*f)) {
            skip_white_space(stream);
            ++f;
            continue;
        }
        if (*f != '%') {
            // At the end of input c is negative and equals no format byte, so that also ends the
            // call with -1.
            int c = vfs_getc(stream);
            if (c != (unsigned char)*f) {
                give_back(stream, c);
                return -1;
            }
            ++f;
            continue;
        }
        ++f;
        bool suppress = false;
        if (*f == '*') {
            suppress = true;
            ++f;
        }
        int width = 0;
        while (*f >= '0' && *f <= '9') {
            // Stops the width from growing without bound; at most it becomes 9999999, well inside
            // an int.
            if (width < default_string_width)
                width = width * 10 + (*f - '0');
            ++f;
        }
        int longs = 0;
        bool is_short = false, long_double = false;
        for (;; ++f) {
            if (*f == 'h')
                is_short = true;
            else if (*f == 'l')
                ++longs;
            else if (*f == 'L' || *f == 'q')
                long_double = true;
            else
                break;
        }
        const char conversion = *f;
        // The format ended inside a conversion, so the call stops with what it has.
        if (!conversion)
            return count;
        ++f;
        const int flags = (suppress ? scan_suppress : 0) | (is_short ? scan_short : 0);

        switch (conversion) {
        case '%': {
            int c = vfs_getc(stream);
            if (c != '%') {
                give_back(stream, c);
                return -1;
            }
            break;
        }
        case 'd':
        case 'i':
        case 'o':
        case 'x':
        case 'X': {
            // Base 0, which lets the number's own prefix decide, is used by %i alone.
            int base = conversion == 'd' ? 10 : conversion == 'i' ? 0 : conversion == 'o' ? 8 : 16;
            void* destination = suppress ? nullptr : va_arg(arguments, void*);
            if (skip_white_space(stream) < 0)
                return at_end();
            int got = scan_integer(stream, destination, base, width, flags);
            if (got < 0)
                return at_end();
            if (got == 0)
                return count;
            if (!suppress)
                ++count;
            break;
        }
        case 'f': {
            // %f stores a float, %lf a double, and %llf, %Lf or %qf a long double. The pointer
            // passed must match, as nothing can check it.
            int size = long_double || longs >= 2 ? size_long_double : longs == 1 ? size_double : size_float;
            void* destination = suppress ? nullptr : va_arg(arguments, void*);
            int got = scan_float(stream, destination, width, size, suppress);
            if (got < 0)
                return at_end();
            if (got == 0)
                return count;
            if (!suppress)
                ++count;
            break;
        }
        case 's': {
            char* destination = suppress ? nullptr : va_arg(arguments, char*);
            assert((suppress || width > 0) && "%s into a buffer needs a width");
            if (!suppress && width <= 0)
                return count;
            int limit = width > 0 ? width : default_string_width;
            if (skip_white_space(stream) < 0)
                return at_end();
            int stored = 0;
            int c = vfs_getc(stream);
            while (c >= 0 && !isspace(c) && stored < limit) {
                if (destination)
                    destination[stored] = (char)c;
                ++stored;
                // At the limit no further byte is read: %3s on "abcdef" stores "abc" and a NUL,
                // four bytes, and leaves the d in the stream.
                c = stored < limit ? vfs_getc(stream) : -2;
            }
            give_back(stream, c);
            if (destination) {
                destination[stored] = 0;
                ++count;
            }
            break;
        }
        case 'c': {
            char* destination = suppress ? nullptr : va_arg(arguments, char*);
            int limit = width > 0 ? width : 1;
            // %c skips no white space and adds no NUL. When the input ends partway the bytes
            // stored so far stay in the destination, but the conversion isn't counted.
            for (int i = 0; i < limit; ++i) {
                int c = vfs_getc(stream);
                if (c < 0)
                    return at_end();
                if (destination)
                    destination[i] = (char)c;
            }
            if (destination)
                ++count;
            break;
        }
        case '[': {
            bool members[256];
            const char* after = parse_scan_set(f, members);
            if (!after)
                return count;
            // The set is parsed before an argument is taken, and the walk resumes after its
            // closing ']'.
            f = after;
            char* destination = suppress ? nullptr : va_arg(arguments, char*);
            assert((suppress || width > 0) && "%[ into a buffer needs a width");
            if (!suppress && width <= 0)
                return count;
            int limit = width > 0 ? width : default_string_width;
            int stored = 0;
            int c = vfs_getc(stream);
            if (c < 0)
                return at_end();
            while (c >= 0 && members[c] && stored < limit) {
                if (destination)
                    destination[stored] = (char)c;
                ++stored;
                c = stored < limit ? vfs_getc(stream) : -2;
            }
            give_back(stream, c);
            // A set must match at least one byte. Otherwise the call ends with the byte given back
            // and the destination untouched.
            if (stored == 0)
                return count;
            if (destination) {
                destination[stored] = 0;
                ++count;
            }
            break;
        }
        case 'n': {
            // Needs no input and isn't added to count, though it takes an argument unless
            // suppressed.
            uint32_t consumed = consumed_mark(stream) - start_mark;
            if (!suppress) {
                void* destination = va_arg(arguments, void*);
                if (is_short)
                    *(int16_t*)destination = (int16_t)consumed;
                else
                    *(int32_t*)destination = (int32_t)consumed;
            }
            break;
        }
        default:
            return count;
        }
    }
    return count;
}
