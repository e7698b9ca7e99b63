// Key names, the command line and the program's way through it.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ctl/KeyNames.h"
#include "ctl/Program.h"

namespace dialdeck::ctl {
namespace {

TEST(KeyNamesTest, NamesAndTheirKeyIndices) {
    struct Case {
        const char* name;
        std::optional<int> index;
    };
    const Case cases[] = {
        {"0", 0},
        {"9", 9},
        {"star", 10},
        {"*", 10},
        {"HASH", 11},
        {"#", 11},
        {"soft-left", 12},
        {"Soft-Right", 14},
        {"menu", 15},
        {"green", 16},
        {"red", 17},
        {"up", 21},
        {"down", 22},
        {"left", 23},
        {"RIGHT", 24},
        {"center", 25},
        {"centre", 25},
        {"select", 25},
        {"", std::nullopt},
        {"10", std::nullopt},
        {"f1", std::nullopt},
        {"soft left", std::nullopt},
        {"#25", std::nullopt},
        {"menu ", std::nullopt},
        {"**", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<phonekeys::KeyIndex> found = FindPhoneKey(c.name);
        EXPECT_EQ(found ? std::optional(phonekeys::toInt(*found)) : std::nullopt, c.index)
            << '"' << c.name << '"';
    }
    // Every listed name finds its own key.
    for (const PhoneKeyName& key : PhoneKeyNames()) {
        EXPECT_EQ(FindPhoneKey(key.name), key.keyIndex) << key.name;
    }
    EXPECT_EQ(PhoneKeyNames().size(), 26u);
    EXPECT_EQ(PhoneKeyNameSummary(),
              "0-9 star hash * # soft-left soft-right menu green red up down left right center");
}

TEST(ArgumentsTest, CommandsAndOptionsInAnyOrder) {
    struct Case {
        std::vector<std::string> args;
        Command command;
        bool virtualBus;
        std::uint32_t timeoutMs;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {{"list"}, Command::List, false, kDefaultSwitchTimeoutMs, {}},
        {{"--virtual", "list"}, Command::List, true, kDefaultSwitchTimeoutMs, {}},
        {{"switch", "--virtual"}, Command::Switch, true, kDefaultSwitchTimeoutMs, {}},
        {{"switch", "--timeout", "2.5"}, Command::Switch, false, 2500, {}},
        {{"--timeout=0", "switch"}, Command::Switch, false, 0, {}},
        {{"press", "1", "#", "--virtual", "*"},
         Command::Press,
         true,
         kDefaultSwitchTimeoutMs,
         {"1", "#", "*"}},
        {{"press", "-"}, Command::Press, false, kDefaultSwitchTimeoutMs, {"-"}},
        {{"help"}, Command::Help, false, kDefaultSwitchTimeoutMs, {}},
        {{"bogus", "--help"}, Command::Help, false, kDefaultSwitchTimeoutMs, {}},
        {{"-h"}, Command::Help, false, kDefaultSwitchTimeoutMs, {}},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseArguments(c.args);
        const auto* invocation = std::get_if<Invocation>(&parsed);
        ASSERT_NE(invocation, nullptr) << ::testing::PrintToString(c.args);
        EXPECT_EQ(invocation->command, c.command);
        EXPECT_EQ(invocation->virtualBus, c.virtualBus);
        EXPECT_EQ(invocation->timeoutMs, c.timeoutMs);
        EXPECT_EQ(invocation->keys, c.keys);
    }
}

TEST(ArgumentsTest, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{}, "no command given"},
        {{"--virtual"}, "no command given"},
        {{"lst"}, "unknown command 'lst'"},
        {{"list", "--verbose"}, "unknown option '--verbose'"},
        {{"list", "now"}, "unexpected argument 'now'"},
        {{"press"}, "press needs at least one key name"},
        {{"press", "--timeout", "3", "1"}, "--timeout goes with switch only"},
        {{"switch", "--timeout"}, "--timeout needs a number of seconds"},
        {{"switch", "--timeout", "soon"}, "--timeout wants seconds from 0 to 86400, not 'soon'"},
        {{"switch", "--timeout", "-1"}, "--timeout wants seconds from 0 to 86400, not '-1'"},
        {{"switch", "--timeout=1e9"}, "--timeout wants seconds from 0 to 86400, not '1e9'"},
        {{"switch", "--timeout=nan"}, "--timeout wants seconds from 0 to 86400, not 'nan'"},
        {{"switch", "--timeout="}, "--timeout wants seconds from 0 to 86400, not ''"},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseArguments(c.args);
        const auto* error = std::get_if<UsageError>(&parsed);
        ASSERT_NE(error, nullptr) << ::testing::PrintToString(c.args);
        EXPECT_EQ(error->message, c.message);
    }
}

class MainTest : public ::testing::Test {
  protected:
    int run(const std::vector<std::string>& args) {
        return Main(args, {out, err}, [this](const Invocation& invocation, Console) {
            ran.push_back(invocation.command);
            if (throws) throw std::runtime_error("udev is not there");
            return 7;
        });
    }

    std::ostringstream out;
    std::ostringstream err;
    std::vector<Command> ran;
    bool throws = false;
};

TEST_F(MainTest, UsageErrorsAndHelpNeverReachTheSystem) {
    EXPECT_EQ(run({"frob"}), kExitUsage);
    EXPECT_EQ(err.str(), "dialdeckctl: unknown command 'frob'\nTry 'dialdeckctl --help'.\n");
    EXPECT_EQ(out.str(), "");

    err.str("");
    EXPECT_EQ(run({"list", "--help"}), kExitOk);
    EXPECT_EQ(out.str(), HelpText());
    EXPECT_EQ(err.str(), "");
    EXPECT_TRUE(ran.empty());
}

TEST_F(MainTest, CommandsGoToTheSystemUnlessVirtual) {
    EXPECT_EQ(run({"switch"}), 7);
    EXPECT_EQ(ran, std::vector<Command>{Command::Switch});

    // The virtual phone runs on real time here: a list takes none.
    EXPECT_EQ(run({"list", "--virtual"}), kExitOk);
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_NE(out.str().find("modem\t"), std::string::npos);
}

TEST_F(MainTest, AnErrorOnTheWayEndsTheRunWithItsMessage) {
    throws = true;
    EXPECT_EQ(run({"list"}), kExitFailure);
    EXPECT_EQ(err.str(), "dialdeckctl: udev is not there\n");
}

}  // namespace
}  // namespace dialdeck::ctl
