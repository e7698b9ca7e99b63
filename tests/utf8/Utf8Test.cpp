// UTF-8 as every layer reads and writes it.

#include "utf8/Utf8.h"

#include <gtest/gtest.h>

namespace dialdeck::utf8 {
namespace {

TEST(Utf8Test, SplitsIntoCharactersAndFindsTheFirstBadByte) {
    const auto good = split("a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80");
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(good));
    EXPECT_EQ(std::get<std::vector<std::string>>(good),
              (std::vector<std::string>{"a", "\xc3\xa4", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}));
    EXPECT_TRUE(isValid("a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80"));

    struct Case {
        const char* text;
        std::size_t position;
        unsigned char byte;
    };
    const Case bad[] = {
        {"ab\x80", 2, 0x80},                // a continuation byte alone
        {"a\xc0\xaf", 1, 0xC0},             // overlong
        {"\xe0\x80\xaf", 0, 0xE0},          // overlong, three bytes
        {"ab\xed\xa0\x80", 2, 0xED},        // a surrogate
        {"\xf4\x90\x80\x80", 0, 0xF4},      // past U+10FFFF
        {"a\xc3", 1, 0xC3},                 // cut short
        {"a\xe2\x82x", 1, 0xE2},            // a continuation missing
        {"\xf8\x88\x80\x80\x80", 0, 0xF8},  // five bytes
    };
    for (const Case& c : bad) {
        const auto parts = split(c.text);
        const auto* notUtf8 = std::get_if<NotUtf8>(&parts);
        ASSERT_NE(notUtf8, nullptr) << c.text;
        EXPECT_EQ(notUtf8->position, c.position) << c.text;
        EXPECT_EQ(notUtf8->byte, c.byte) << c.text;
        EXPECT_FALSE(isValid(c.text)) << c.text;
    }
}

// Every code point goes out and comes back; a surrogate only where it is taken.
TEST(Utf8Test, EncodesAndDecodesEveryLengthAndSurrogatesOnlyWhenTaken) {
    for (const char32_t code : {U'\0', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFF', U'\x10000',
                                U'\x10FFFF', char32_t{0xD800}, char32_t{0xDFFF}}) {
        std::string bytes;
        append(bytes, code);
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        const CodePoint taken = decodeAt(bytes, 0, Surrogates::Taken);
        EXPECT_EQ(taken.code, code);
        EXPECT_EQ(taken.length, bytes.size());
        EXPECT_EQ(decodeAt(bytes, 0).length, surrogate ? 0U : bytes.size());
    }
    // Decoding starts where it is asked to, and never reads past the text.
    EXPECT_EQ(decodeAt("x\xe2\x82\xac", 1).code, U'\x20AC');
    EXPECT_EQ(decodeAt(std::string_view("\xe2\x82\xac", 2), 0).length, 0U);
}

}  // namespace
}  // namespace dialdeck::utf8
