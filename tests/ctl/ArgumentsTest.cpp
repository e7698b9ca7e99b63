// Key names, the command line and the program's way through it.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "ctl/KeyNames.h"
#include "ctl/Program.h"

namespace dialdeck::ctl {
namespace {

// Letter case is ignored, and several names may share one index, such as star and * for 10. The
// rows without an index are near misses: the whole name has to match, so a trailing space, a
// doubled sign or the number 10 finds nothing.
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
        const std::optional<phonekeys::KeyIndex> found = findPhoneKey(c.name);
        // The key index becomes an int inside an optional, so found and expected values compare
        // directly and two empty optionals count as equal.
        EXPECT_EQ(found ? std::optional(phonekeys::toInt(*found)) : std::nullopt, c.index)
            << '"' << c.name << '"';
    }
    // Every listed name finds its own key.
    for (const PhoneKeyName& key : phoneKeyNames()) {
        EXPECT_EQ(findPhoneKey(key.name), key.keyIndex) << key.name;
    }
    // Ten digits, the fourteen other names in the summary, and centre and select, which the
    // summary leaves out: 10 + 14 + 2 = 26.
    EXPECT_EQ(phoneKeyNames().size(), 26u);
    EXPECT_EQ(phoneKeyNameSummary(),
              "0-9 star hash * # soft-left soft-right menu green red up down left right center");
}

TEST(ArgumentsTest, CommandsTheirOperandsAndVirtualOnEitherSide) {
    struct Case {
        std::vector<std::string> args;
        Command command;
        bool virtualBus;
        std::uint32_t timeoutMs;
        std::vector<std::string> keys;
    };
    // Timeouts are typed in seconds and kept in milliseconds: 2.5 becomes 2500, and the upper
    // limit of 86400 becomes 86400000, which still fits 32 bits. A lone dash is an ordinary key
    // text, and after a double dash even --virtual is an operand and no longer sets virtualBus.
    const Case cases[] = {
        {{"list"}, Command::List, false, kDefaultSwitchTimeoutMs, {}},
        {{"--virtual", "list"}, Command::List, true, kDefaultSwitchTimeoutMs, {}},
        {{"switch", "--virtual"}, Command::Switch, true, kDefaultSwitchTimeoutMs, {}},
        {{"switch", "--timeout", "2.5"}, Command::Switch, false, 2500, {}},
        {{"switch", "--timeout=0"}, Command::Switch, false, 0, {}},
        {{"switch", "--timeout", "86400"}, Command::Switch, false, 86400000, {}},
        {{"press", "1", "#", "--virtual", "*"},
         Command::Press,
         true,
         kDefaultSwitchTimeoutMs,
         {"1", "#", "*"}},
        {{"press", "-"}, Command::Press, false, kDefaultSwitchTimeoutMs, {"-"}},
        {{"press", "--", "--virtual"},
         Command::Press,
         false,
         kDefaultSwitchTimeoutMs,
         {"--virtual"}},
    };
    for (const Case& c : cases) {
        const auto parsed = parseArguments(c.args);
        // The parser returns one of several result types, and get_if gives null when it holds
        // another one. The assertion below must come before the members are read.
        const auto* invocation = std::get_if<Invocation>(&parsed);
        ASSERT_NE(invocation, nullptr) << ::testing::PrintToString(c.args);
        EXPECT_EQ(invocation->command, c.command);
        EXPECT_EQ(invocation->virtualBus, c.virtualBus);
        EXPECT_EQ(invocation->timeoutMs, c.timeoutMs);
        EXPECT_EQ(invocation->keys, c.keys);
    }
}

TEST(ArgumentsTest, HelpAndVersionAnswerWithText) {
    struct Case {
        std::vector<std::string> args;
        std::string startsWith;
    };
    // Help is honoured even behind an unknown command. Behind a known command it gives that
    // command's own text, not the general one.
    const Case cases[] = {
        {{"--help"}, helpText()},
        {{"-h"}, helpText()},
        {{"help"}, helpText()},
        {{"bogus", "--help"}, helpText()},
        {{"press", "--help"}, "press phone keys"},
        {{"switch", "-h"}, "switch each phone in modem mode"},
        {{"--version"}, versionText() + "\n"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseArguments(c.args);
        const auto* info = std::get_if<InfoText>(&parsed);
        ASSERT_NE(info, nullptr) << ::testing::PrintToString(c.args);
        // Comparing the beginning serves both kinds of row: command help is matched by its first
        // words, while the rows for general help and the version give the full text.
        EXPECT_TRUE(info->text.starts_with(c.startsWith)) << info->text;
    }
    EXPECT_TRUE(versionText().starts_with("dialdeckctl "));
    EXPECT_NE(helpText().find("Usage: dialdeckctl"), std::string::npos);
}

// "/?" is help where Windows programs take it, and only there (and only on Windows); anywhere
// else it is a key name or text like any other.
TEST(ArgumentsTest, SlashQuestionIsHelpOnlyAsTheFirstArgumentOfTheProgramOrACommand) {
    struct Case {
        std::vector<std::string> args;
        // Null means that Windows also takes the argument as an operand.
        const char* windowsHelp;  // where Windows takes it as help: the help text's start
        // Null means that the row yields no invocation to look into, as with a bare "/?" off
        // Windows.
        const char* lastOperand;  // elsewhere: the last key or word
    };
    const Case cases[] = {
        {{"/?"}, "Works a Motorola", nullptr},
        {{"press", "/?"}, "press phone keys", "/?"},
        {{"--virtual", "type", "/?"}, "type text", "/?"},
        {{"press", "--", "/?"}, nullptr, "/?"},
        {{"press", "1", "/?"}, nullptr, "/?"},
        {{"type", "--advance", "right", "--", "/?"}, nullptr, "/?"},
        {{"type", "Is it", "/?"}, nullptr, "/?"},
        {{"type", "--layout", "/?", "a"}, nullptr, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        for (const bool windows : {true, false}) {
            // The second argument chooses the platform's rule, so both behaviours are tested on
            // whatever system runs this.
            const auto parsed = parseArguments(c.args, windows);
            if (windows && c.windowsHelp != nullptr) {
                ASSERT_TRUE(std::holds_alternative<InfoText>(parsed));
                EXPECT_TRUE(std::get<InfoText>(parsed).text.starts_with(c.windowsHelp));
                // A help answer carries no operands, so the checks below would have nothing to
                // read.
                continue;
            }
            // This skips the bare "/?" off Windows, which is a usage error; the check after the
            // loop covers it.
            if (c.lastOperand == nullptr) continue;
            const auto* invocation = std::get_if<Invocation>(&parsed);
            ASSERT_NE(invocation, nullptr) << windows;
            // Press keeps its operands in keys and type in typing.words, and the rows reaching
            // this point use no other command. In the --layout row "/?" is used up as the option's
            // value, so the last word is "a".
            const auto& operands =
                invocation->command == Command::Press ? invocation->keys : invocation->typing.words;
            EXPECT_EQ(operands.back(), c.lastOperand) << windows;
        }
    }
    EXPECT_EQ(std::get<UsageError>(parseArguments({"/?"}, false)).message, "unknown command '/?'");
}

TEST(ArgumentsTest, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Messages are compared whole. Control bytes in an argument come back spelled out, so ESC is
    // printed as a backslash, x1b. An option is known only after the command it belongs to, which
    // is why --timeout=3 before switch is unknown. What follows an option that takes a value is
    // its value even with a leading dash: --pause -5 fails on its range, not as an unknown option.
    const Case cases[] = {
        {{}, "a command is required"},
        {{"--virtual"}, "a command is required"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus", "list"}, "unknown option '--bogus'"},
        {{"lst"}, "unknown command 'lst'"},
        {{"--virtual", "l\x1b[2Jst"}, "unknown command 'l\\x1b[2Jst'"},
        {{"list", "--quiet"}, "unknown option '--quiet'"},
        {{"list", "now"}, "unexpected argument 'now'"},
        {{"list", "n\x07w"}, "unexpected argument 'n\\x07w'"},
        {{"press"}, "press: KEY is required"},
        {{"press", "--timeout", "3", "1"}, "unknown option '--timeout'"},
        {{"--timeout=3", "switch"}, "unknown option '--timeout'"},
        {{"switch", "--timeout"}, "--timeout: SECONDS is required"},
        {{"switch", "--timeout", "soon"}, "--timeout: wants seconds from 0 to 86400, not 'soon'"},
        {{"switch", "--timeout=-1"}, "--timeout: wants seconds from 0 to 86400, not '-1'"},
        {{"switch", "--timeout=1e9"}, "--timeout: wants seconds from 0 to 86400, not '1e9'"},
        {{"switch", "--timeout=nan"}, "--timeout: wants seconds from 0 to 86400, not 'nan'"},
        // Every option's wrong or missing value in the same words.
        {{"type", "--pause", "0", "hi"}, "--pause: wants milliseconds from 1 to 60000, not '0'"},
        {{"type", "--pause=60001", "hi"},
         "--pause: wants milliseconds from 1 to 60000, not '60001'"},
        {{"type", "--pause", "1.5", "hi"},
         "--pause: wants milliseconds from 1 to 60000, not '1.5'"},
        {{"type", "--pause", "-5", "hi"}, "--pause: wants milliseconds from 1 to 60000, not '-5'"},
        {{"type", "--advance", "up", "hi"}, "--advance: wants pause or right, not 'up'"},
        {{"type", "hi", "--advance"}, "--advance: HOW is required"},
        {{"type", "hi", "--layout"}, "--layout: FILE is required"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseArguments(c.args);
        const auto* error = std::get_if<UsageError>(&parsed);
        ASSERT_NE(error, nullptr) << ::testing::PrintToString(c.args);
        EXPECT_EQ(error->message, c.message);
    }
}

// Runs the whole program on captured streams, with a callback in the place where a command would
// go to the real system.
class MainTest : public ::testing::Test {
  protected:
    int run(const std::vector<std::string>& args) {
        // The callback's 7 should come back from runProgram unchanged, which shows that the
        // command's own status becomes the exit status.
        return runProgram(args, {out, err}, [this](const Invocation& invocation, Console) {
            // Recorded before the throw, so a run that fails is counted too.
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

TEST_F(MainTest, UsageErrorsHelpAndVersionNeverReachTheSystem) {
    EXPECT_EQ(run({"frob"}), kExitUsage);
    EXPECT_EQ(err.str(), "dialdeckctl: unknown command 'frob'\nTry 'dialdeckctl --help'.\n");
    EXPECT_EQ(out.str(), "");

    // The streams keep their text from run to run, so they are emptied before the next exact
    // comparison.
    err.str("");
    EXPECT_EQ(run({"--help"}), kExitOk);
    EXPECT_EQ(out.str(), helpText());
    EXPECT_EQ(err.str(), "");

    out.str("");
    EXPECT_EQ(run({"--version"}), kExitOk);
    EXPECT_EQ(out.str(), versionText() + "\n");
    // Checked once at the end, this covers the three runs above: none of them called the callback.
    EXPECT_TRUE(ran.empty());
}

TEST_F(MainTest, CommandsGoToTheSystemUnlessVirtual) {
    EXPECT_EQ(run({"switch"}), 7);
    EXPECT_EQ(ran, std::vector<Command>{Command::Switch});

    // The virtual phone runs on real time here: a list takes none.
    EXPECT_EQ(run({"list", "--virtual"}), kExitOk);
    // Still the one entry from switch: the virtual list was served without the callback.
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_NE(out.str().find("modem\t"), std::string::npos);
}

TEST_F(MainTest, AnErrorOnTheWayEndsTheRunWithItsMessage) {
    // The exception must not leave runProgram; its text follows the program's name on standard
    // error.
    throws = true;
    EXPECT_EQ(run({"list"}), kExitFailure);
    EXPECT_EQ(err.str(), "dialdeckctl: udev is not there\n");
}

// A standard output that takes nothing (a full disk, a closed pipe): what went well fails, with
// a message on standard error; what failed keeps its own status.
TEST(MainOutputTest, AnOutputThatCannotBeWrittenFailsTheRun) {
    struct Full : std::streambuf {
        // The buffer has no room of its own, so each character written ends up here. Returning
        // end-of-file makes the stream go bad, as a full disk would.
        int overflow(int) override { return traits_type::eof(); }
    };
    struct Case {
        std::vector<std::string> args;
        // What the callback returns when it is called. The help, version, virtual and
        // unknown-command rows never get that far, so there the value has no effect.
        int runStatus;
        int status;
    };
    const Case cases[] = {
        {{"list"}, kExitOk, kExitFailure},        {{"--help"}, kExitOk, kExitFailure},
        {{"--version"}, kExitOk, kExitFailure},   {{"--virtual", "list"}, kExitOk, kExitFailure},
        {{"switch"}, kExitFailure, kExitFailure}, {{"frob"}, kExitUsage, kExitUsage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Full full;
        std::ostream out(&full);
        std::ostringstream err;
        const int status = runProgram(c.args, {out, err}, [&](const Invocation&, Console console) {
            // Writes something to the failing stream, so a command that reports success still has
            // lost output behind it.
            console.out << "p2k\t1\tusb:001:005:8\tMotorola Test Command Interface\n";
            return c.runStatus;
        });
        EXPECT_EQ(status, c.status);
        // A usage error writes to standard error alone, so no output was lost and no such message
        // is due. The switch row had failed already, yet still has to report the lost output.
        if (c.status != kExitUsage) {
            EXPECT_NE(err.str().find("dialdeckctl: cannot write to standard output"),
                      std::string::npos)
                << err.str();
        }
    }
}

}  // namespace
}  // namespace dialdeck::ctl
