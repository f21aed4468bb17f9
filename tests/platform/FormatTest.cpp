// Numbers to text as the display shows them.

#include <gtest/gtest.h>

#include <climits>

#include <firmata-client/ofFormat.h>

// Checks conversion in both directions: ofToString for integers and for reals with a fixed number
// of decimals, and ofFromString for text that must be a whole number within given bounds. The
// cases are chosen at the limits, where rounding, overflow or stray characters would show.
TEST(Format, Integers) {
    EXPECT_EQ(ofToString(0), "0");
    EXPECT_EQ(ofToString(-1), "-1");
    EXPECT_EQ(ofToString(1023), "1023");
    EXPECT_EQ(ofToString(INT_MIN), "-2147483648");
    EXPECT_EQ(ofToString(INT_MAX), "2147483647");
}

TEST(Format, RealsWithPrecision7) {
    // Ten steps of 0.1 in single precision, as the servo sweep accumulates.
    float angle = 0.0f;
    // 0.1 has no exact binary form and each addition rounds again, so the sum ends one float step
    // above 1, about 1.00000012, which seven decimals make visible.
    for (int i = 0; i < 10; ++i) angle += 0.1f;
    EXPECT_EQ(ofToString(double(angle), 7), "1.0000001");
    EXPECT_EQ(ofToString(double(0.1f), 7), "0.1000000");
    EXPECT_EQ(ofToString(0.0, 7), "0.0000000");
    EXPECT_EQ(ofToString(-5.0, 7), "-5.0000000");
    EXPECT_EQ(ofToString(500.0, 7), "500.0000000");
    EXPECT_EQ(ofToString(0.12345678, 7), "0.1234568");   // rounds up
    EXPECT_EQ(ofToString(0.12345674, 7), "0.1234567");   // rounds down
    EXPECT_EQ(ofToString(179.99999999, 7), "180.0000000");  // carries into the integer part
    EXPECT_EQ(ofToString(3.7, 0), "4");
}

TEST(Format, TextToANumberInRangeTakesTheWholeTextOnly) {
    struct Case {
        const char* text;
        // Both bounds are inclusive: 1 and 4000000 pass, 0 and 4000001 fail.
        int min, max;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"57600", 1, 4000000, true, 57600},
        {"1", 1, 4000000, true, 1},
        {"4000000", 1, 4000000, true, 4000000},
        {"-5", -10, 10, true, -5},
        {"+7", -10, 10, true, 7},
        {"0", 1, 4000000, false, 0},
        {"4000001", 1, 4000000, false, 0},
        {"-11", -10, 10, false, 0},
        {"", 1, 4000000, false, 0},
        {"9600x", 1, 4000000, false, 0},
        {" 9600", 1, 4000000, false, 0},
        {"96 00", 1, 4000000, false, 0},
        {"fast", 1, 4000000, false, 0},
        {"99999999999999999999", 1, 4000000, false, 0},
    };
    for (const Case& c : cases) {
        // A value found in no row, so it shows that a failed conversion leaves out untouched.
        int out = 12345;
        EXPECT_EQ(ofFromString(c.text, c.min, c.max, out), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(out, c.ok ? c.value : 12345) << '"' << c.text << '"';
    }
}
