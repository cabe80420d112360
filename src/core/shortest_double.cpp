#include "core/shortest_double.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tabulome {

namespace {

// Powers of ten that a double holds exactly.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kDigits = 15;  // below 16, one text of that many digits at most reads back as the value
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
constexpr std::int64_t kLow = 100000000000000, kHigh = 1000000000000000;  // 10^14, 10^15

// A guess of the decimal exponent of `magnitude` from its binary one: floor(e2
// log10 2), which is the exponent or one below it.
int exponent_guess(double magnitude) {
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int e2 = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    return (e2 * 78913) >> 18;  // 78913 / 2^18 is log10 2 to seven digits
}

// The 15 digits of `magnitude` rounded, as an integer of [10^14, 10^15),
// with the power of ten they are scaled by; false beyond the exact powers.
bool fifteen_digits(double magnitude, int& e, std::int64_t& n, int& scale) {
    e = exponent_guess(magnitude);
    for (int attempt = 0; attempt < 2; ++attempt) {
        scale = kDigits - 1 - e;
        if (scale < 0 || scale > 22) return false;
        n = static_cast<std::int64_t>(magnitude * kPow10[scale] + 0.5);
        if (n < kHigh) return n >= kLow;
        ++e;  // the guess was one below
    }
    return false;
}

// The library's text, its point written as `point`.
char* library_text(char* p, double value, char point) {
    char* const end = std::to_chars(p, p + kShortestDoubleRoom, value).ptr;
    if (point != '.') std::replace(p, end, '.', point);
    return end;
}

}  // namespace

char* put_shortest_double(char* p, double value) {
    bool plain_digits;
    return put_shortest_double(p, value, '.', plain_digits);
}

char* put_shortest_double(char* p, double value, char point, bool& plain_digits) {
    plain_digits = false;
    const double magnitude = std::fabs(value);
    // Outside this range (and zero, infinities, NaN) the exponent form may be
    // the shorter, or more than 15 digits may be needed: the library decides.
    if (!(magnitude >= 1e-8 && magnitude < 1e15)) return library_text(p, value, point);
    int e = 0, scale = 0;
    std::int64_t n = 0;
    // n / 10^scale divides two exact doubles, so it is rounded as reading the
    // text back rounds: equal, the 15 digits are the value's, and (being the
    // only such text of 15 digits) its shortest one with zeros appended.
    if (!fifteen_digits(magnitude, e, n, scale) || static_cast<double>(n) / kPow10[scale] != magnitude)
        return library_text(p, value, point);
    // The zeros at the end dropped (halving the count to look at), then the
    // d digits left two at a time, 8 and 8 of them in 32 bits, right-aligned.
    int d = kDigits;
    constexpr std::int64_t kPowers[] = {100000000, 10000, 100, 10};
    constexpr int kZeros[] = {8, 4, 2, 1};
    for (int k = 0; k < 4; ++k)
        if (n % kPowers[k] == 0) n /= kPowers[k], d -= kZeros[k];
    char digits[16];
    auto eight = [](char* at, std::uint32_t v) {
        // Two halves of four digits, each two pairs: no pair waits on another.
        const std::uint32_t high = v / 10000, low = v % 10000;
        std::memcpy(at, kPairs + 2 * (high / 100), 2);
        std::memcpy(at + 2, kPairs + 2 * (high % 100), 2);
        std::memcpy(at + 4, kPairs + 2 * (low / 100), 2);
        std::memcpy(at + 6, kPairs + 2 * (low % 100), 2);
    };
    if (d > 8) eight(digits, static_cast<std::uint32_t>(n / 100000000));
    eight(digits + 8, static_cast<std::uint32_t>(n % 100000000));
    const char* const first = digits + 16 - d;
    // Plain form: e + 1 digits before the point; the exponent form takes
    // d digits, a point after the first of several, and "e+XX".
    const int before = e + 1;
    const int plain = before >= d ? before : before > 0 ? d + 1 : 2 - before + d;
    const int exponent_form = d + (d > 1 ? 1 : 0) + 4;
    if (plain > exponent_form) return library_text(p, value, point);  // to_chars takes the shorter
    // At most 15 digits, or "0." with at most three zeros before 15 (plain
    // then takes no more than the exponent form's 20 bytes): 19 digits.
    plain_digits = true;
    if (value < 0) *p++ = '-';
    if (before >= d) {
        std::memcpy(p, first, static_cast<std::size_t>(d));
        std::memset(p + d, '0', static_cast<std::size_t>(before - d));
        p += before;
    } else if (before > 0) {
        std::memcpy(p, first, static_cast<std::size_t>(before));
        p[before] = point;
        std::memcpy(p + before + 1, first + before, static_cast<std::size_t>(d - before));
        p += d + 1;
    } else {
        p[0] = '0';
        p[1] = point;
        std::memset(p + 2, '0', static_cast<std::size_t>(-before));
        std::memcpy(p + 2 - before, first, static_cast<std::size_t>(d));
        p += 2 - before + d;
    }
    return p;
}

}  // namespace tabulome
