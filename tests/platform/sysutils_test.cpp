#include "platform/SysUtils.h"

#include <gtest/gtest.h>

using namespace pemtrix;

TEST(Format, Conversions) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {Format("%d", 42), "42"},
        {Format("%d", -42), "-42"},
        {Format("%5d|%-5d|", 42, 42), "   42|42   |"},
        {Format("%.4d", -7), "-0007"},
        {Format("%2.2d", 5), "05"},
        {Format("%d", int64_t(-9000000000)), "-9000000000"},
        {Format("%u", -1), "4294967295"},
        {Format("%u", int64_t(-1)), "18446744073709551615"},
        {Format("%x", 255), "FF"},
        {Format("%.8x", 0xABCD), "0000ABCD"},
        {Format("%x", -1), "FFFFFFFF"},
        {Format("%x", int64_t(-1)), "FFFFFFFFFFFFFFFF"},
        {Format("%s and %s", "a", std::string("b")), "a and b"},
        {Format("[%6s][%-6s]", "ab", "ab"), "[    ab][ab    ]"},
        {Format("%.2s", "abcdef"), "ab"},
        {Format("[%4s]", "日本"), "[  日本]"},
        {Format("%.1s", "日本"), "日"},
        {Format("%f", 1.0), "1.00"},
        {Format("%.3f", 3.14159), "3.142"},
        {Format("%.0f", 0.5), "1"},
        {Format("%.0f", 2.5), "3"},
        {Format("%.2f", 2.675), "2.67"},  // 2.67499999999999982 in binary
        {Format("%.2f", -0.001), "0.00"},
        {Format("%8.2f", -3.5), "   -3.50"},
        {Format("%e", 1.5), "1.50000000000000E+000"},
        {Format("%.3e", -12345.678), "-1.23E+004"},
        {Format("%g", 0.1), "0.1"},
        {Format("%g", 1e20), "1E020"},
        {Format("%g", 123456.0), "123456"},
        {Format("%g", 0.0001), "0.0001"},
        {Format("%g", 0.00001), "1E-005"},
        {Format("%n", 1234567.891), "1,234,567.89"},
        {Format("%.0n", 999.5), "1,000"},
        {Format("%m", 1234.0), "\xC2\xA5" "1,234"},
        {Format("%m", -5.0), "-\xC2\xA5" "5"},
        {Format("100%%"), "100%"},
        {Format("%1:s %0:s %s", "a", "b"), "b a b"},
        {Format("%*d", 4, 7), "   7"},
        {Format("%-*d|", 4, 7), "7   |"},
        {Format("%.*f", 1, 2.25), "2.3"},  // exact halves round away from zero
        {Format("%D %S", 3, "x"), "3 x"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, BadFormatsAndArgumentsRaise) {
    EXPECT_THROW(Format("%d"), EConvertError);
    EXPECT_THROW(Format("%d", "text"), EConvertError);
    EXPECT_THROW(Format("%s", 5), EConvertError);
    EXPECT_THROW(Format("%q", 5), EConvertError);
    EXPECT_THROW(Format("%", 5), EConvertError);
    EXPECT_THROW(Format("%5:d", 1), EConvertError);
    try {
        Format("%d %d", 1);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "No argument for format '%d %d'");
    }
}
