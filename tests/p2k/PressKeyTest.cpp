#include "P2KFixture.h"

namespace dialdeck::p2k::testing {
namespace {

using sim::Fault;
using sim::RequestKind;

class PressKeyTest : public P2KFixture {};

TEST_F(PressKeyTest, KeyIndexFiveAsTheFirstCommandIsExact) {
    EXPECT_TRUE(item()->PressKey(phonekeys::KeyIndex{5}));
    ASSERT_FALSE(phone->requests().empty());
    EXPECT_EQ(Hex(phone->requests()[0]),
              "41 02 00 00 08 00 09 00 00 01 00 13 00 01 00 00 05 00 00");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].item, item());
    EXPECT_EQ(reports[0].text, "Key Down");
    EXPECT_EQ(reports[0].type, TDebugType::dtInformation);
    EXPECT_FALSE(reports[0].subError);
}

TEST_F(PressKeyTest, EveryKeyIndexSendsItsCode) {
    const Bytes codes = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                         0x09, 0x0A, 0x0B, 0x0E, 0x10, 0x0F, 0x14, 0x12, 0x11,
                         0x17, 0x18, 0x15, 0x2C, 0x2D, 0x2E, 0x2F, 0x3D};
    for (std::uint8_t key = 0; key < codes.size(); ++key) {
        EXPECT_TRUE(item()->PressKey(phonekeys::KeyIndex{key}));
    }
    EXPECT_EQ(phone->keys(), codes);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const Bytes& command = phone->requests()[3 * i];
        ASSERT_EQ(command.size(), 19u);
        EXPECT_EQ(command[16], codes[i]) << "key index " << i;
    }
    EXPECT_EQ(texts(), std::vector<std::string>(codes.size(), "Key Down"));
}

TEST_F(PressKeyTest, AClosedItemSendsAndReportsNothing) {
    ASSERT_TRUE(item()->Close());
    reports.clear();
    EXPECT_FALSE(item()->PressKey(phonekeys::KeyIndex{5}));
    EXPECT_TRUE(phone->requests().empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(item()->Sequence(), 0u);
}

TEST_F(PressKeyTest, AnIndexWithoutAKeyCodeSendsNothingAndFails) {
    for (std::uint8_t key : {std::uint8_t{26}, std::uint8_t{255}}) {
        EXPECT_FALSE(item()->PressKey(phonekeys::KeyIndex{key}));
        EXPECT_EQ(phonekeys::p2kCodeOf(phonekeys::KeyIndex{key}), std::nullopt);
    }
    EXPECT_TRUE(phone->requests().empty());
    EXPECT_EQ(item()->Sequence(), 0u);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Key Down Failed", "Key Down Failed"}));
    EXPECT_EQ(reports[0].type, TDebugType::dtError);
}

TEST_F(PressKeyTest, AReplyOfTwoBytesOrAFailedExchangeIsAFailedPress) {
    phone->inject(Fault::TwoDataBytes);
    EXPECT_FALSE(item()->PressKey(phonekeys::KeyIndex{5}));
    EXPECT_EQ(requestKinds(), "csf");  // the exchange itself went through

    phone->injectOn(RequestKind::Command, Fault::WaitFails);
    EXPECT_FALSE(item()->PressKey(phonekeys::KeyIndex{5}));
    EXPECT_EQ(item()->Sequence(), 2u);

    EXPECT_TRUE(item()->PressKey(phonekeys::KeyIndex{5}));
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"Key Down Failed", "Key Down Failed", "Key Down"}));
    EXPECT_EQ(reports[1].type, TDebugType::dtError);
    EXPECT_FALSE(reports[1].subError);
}

}  // namespace
}  // namespace dialdeck::p2k::testing
