#include <gtest/gtest.h>

#include "console/decimal.h"

TEST(ReadDecimal, TakesTheRunOfDigitsAtTheFront) {
    const struct {
        const char* text;
        int most;
        int value;
        std::size_t digits;
    } cases[] = {
        {"", 100, 0, 0},
        {"x12", 100, 0, 0},
        {"-5", 100, 0, 0},
        {"+5", 100, 0, 0},
        {" 5", 100, 0, 0},
        {"0", 100, 0, 1},
        {"42", 100, 42, 2},
        {"0042", 100, 42, 4},
        {"12;34", 100, 12, 2},
        {"7h", 100, 7, 1},
        {"100", 100, 100, 3},
        {"101", 100, 100, 3},
        {"99999999999999999999", 10000, 10000, 20},
        {"000000000000000000001", 10000, 1, 21},
        {"214748364", 214748364, 214748364, 9},
    };
    for (const auto& c : cases) {
        const DecimalRead read = readDecimal(c.text, c.most);
        EXPECT_EQ(read.value, c.value) << c.text;
        EXPECT_EQ(read.digits, c.digits) << c.text;
    }
}
