// dialdeckctl type against the virtual phone, on a clock the test drives. The phone reads the
// presses and their times by itself: what it shows at the end must be what was asked for.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FreshSession.h"
#include "ctl/Commands.h"
#include "ctl/Program.h"
#include "ctl/TypeCommand.h"
#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"
#include "usb/USBCtrls.h"

namespace dialdeck::ctl {
namespace {

using multitap::Advance;

// Types text through the type command onto a virtual phone and compares what the phone shows with
// what was asked for. Most tests use the fixture's own phone, through type() or the bus, while
// runVirtual is given only the clock and works on a phone of its own. Both share the manual clock
// and the console's streams. The fixture's phone keeps its text from one command to the next, so a
// test that types in a loop must call clearPhone before each round, and one that compares a stream
// must empty it first.
class TypeTest : public ::testing::Test {
  protected:
    void SetUp() override { phone.setRecordWindow(std::nullopt); }

    Console console() { return {out, err, in}; }

    // Goes past the argument parser: whatever is not set here keeps the default of TypeArguments.
    // A single word "-" makes the command read its text from the console's input.
    int type(std::vector<std::string> words, Advance advance = Advance::Pause) {
        TypeArguments arguments;
        arguments.words = std::move(words);
        arguments.advance = advance;
        return typeOnVirtualPhone(arguments, bus, phone, console());
    }

    // Red clears what the phone shows.
    void clearPhone() { ASSERT_EQ(pressKeys(FreshSession(bus), {"red"}, console()), kExitOk); }

    // Binary mode keeps "\r\n" and "\n" as the test wrote them on every platform. The stream is a
    // temporary, closed at the end of its statement, so the file is complete when the path is
    // returned.
    std::string writeFile(const std::string& name, const std::string& text) {
        const auto path = std::filesystem::path(::testing::TempDir()) / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // The order of these members matters: the bus is built on the clock and the phone is plugged
    // into the bus, and destruction runs the other way round.
    sim::ManualClock clock{1000};
    sim::VirtualBus bus{clock};
    sim::VirtualPhone& phone = bus.plugPhone(sim::PhoneMode::P2K);
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
};

// Every character of the shipped table, each twice in a row and the letters in both cases too,
// so that every key also types two letters after each other.
std::string everyCharacterTwice() {
    std::string text;
    for (const multitap::TapKey& key : multitap::shippedLayout().keys) {
        for (const std::string& character : key.characters) {
            // For "a" this adds "aa" and then "AAa", which covers the change to upper case and
            // back on one key. A character without an upper case adds just its pair.
            text += character + character;
            const std::string upper = usb::upperAscii(character);
            if (upper != character) text += upper + upper + character;
        }
    }
    return text;
}

// A text of `length` characters drawn from the shipped table, letters in either case.
std::string mixedText(std::size_t length) {
    // A letter goes into the pool in both cases, so it is drawn about twice as often as a
    // character that has only one form.
    std::vector<std::string> characters;
    for (const multitap::TapKey& key : multitap::shippedLayout().keys) {
        for (const std::string& character : key.characters) {
            characters.push_back(character);
            if (usb::upperAscii(character) != character) {
                characters.push_back(usb::upperAscii(character));
            }
        }
    }
    std::string text;
    std::uint32_t seed = 20;
    for (std::size_t i = 0; i < length; ++i) {
        // The seed starts at a fixed value and the unsigned arithmetic wraps at 32 bits, so every
        // run types the same text and a failure can be repeated.
        seed = seed * 1664525u + 1013904223u;
        // Runs on one key come often: every fourth character repeats the one before.
        const std::size_t pick = (seed >> 8) % characters.size();
        // The test for i > 0 comes first because an empty text has no last character: size() - 1
        // would wrap and substr would throw. The repeat copies one byte, which is a whole
        // character only for single-byte ones.
        text += i > 0 && (seed >> 4) % 4 == 0 ? text.substr(text.size() - 1) : characters[pick];
    }
    return text;
}

TEST_F(TypeTest, TheWholeShippedTableInBothCasesEitherWayOfAdvancing) {
    const std::string text = everyCharacterTwice();
    for (Advance advance : {Advance::Pause, Advance::Right}) {
        SCOPED_TRACE(advance == Advance::Pause ? "pause" : "right");
        clearPhone();
        const std::uint32_t start = clock.tickCount();
        ASSERT_EQ(type({text}, advance), kExitOk) << err.str();
        EXPECT_EQ(phone.typedText(), text);
        // The last letter must be finished too, not left waiting for the phone's time-out.
        EXPECT_EQ(phone.pendingLetter(), "");
        // The pauses were waited out on the test's clock, 1.5 s each.
        if (advance == Advance::Pause) {
            // 20 pauses of 1.5 s make 30 s on the clock. This is only a lower bound, as the exact
            // number of pauses depends on the shipped table.
            EXPECT_GE(clock.tickCount() - start, 20u * multitap::kDefaultPauseMs);
        }
    }
}

TEST_F(TypeTest, AThousandCharacters) {
    const std::string text = mixedText(1000);
    for (Advance advance : {Advance::Pause, Advance::Right}) {
        SCOPED_TRACE(advance == Advance::Pause ? "pause" : "right");
        clearPhone();
        // Emptied for each round, since the check below looks at how the output starts.
        out.str("");
        ASSERT_EQ(type({text}, advance), kExitOk) << err.str();
        EXPECT_EQ(phone.typedText(), text);
        EXPECT_TRUE(out.str().starts_with("typed 1000 characters with ")) << out.str();
    }
}

// The phone goes by the times it sees: a pause shorter than its own runs two letters together.
TEST_F(TypeTest, APauseShorterThanThePhonesRunsLettersTogether) {
    // The steps are called one by one here so that the phone can be given a time-out of 1500 ms
    // against a pause of 1000 ms. The second press then still falls within the first letter's time
    // and turns the "a" into "b".
    TypeArguments arguments;
    arguments.words = {"aa"};
    arguments.pauseMs = 1000;
    auto job = prepareTyping(arguments, console());
    ASSERT_TRUE(std::holds_alternative<TypingJob>(job));
    phone.setTapTimeoutMs(1500);
    ASSERT_EQ(typeOnPhone(FreshSession(bus), std::get<TypingJob>(job), console()), kExitOk);
    EXPECT_EQ(phone.typedText(), "b");
}

// The virtual phone keeps its own time-out whatever the pause: `--virtual type` then fails as a
// real phone would type the wrong text, and says what the phone shows. It keeps the whole text.
TEST_F(TypeTest, VirtualTypeFailsWhenThePhoneShowsOtherText) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    std::string longText;
    for (int i = 0; i < 1250; ++i) longText += "ad";
    // With a pause of 5 ms the two l's of "Hello" run into six presses on one key; after its four
    // characters the count starts again, so the sixth press shows the second one, "k". The cases
    // at 900 and 1000 ms sit on either side of the phone's time-out of 1 s: a pause equal to it is
    // long enough. Advancing with the right key ends a letter without waiting, so there even a
    // pause of 1 ms does no harm.
    const Case cases[] = {
        {{"type", "--pause", "5", "Hello, world"},
         kExitFailure,
         "dialdeckctl: the virtual phone shows 'Heko, world', not the text given: a pause of "
         "0.005 s is shorter than the phone's multi-tap time-out of 1 s, and runs letters on "
         "one key together\n"},
        {{"type", "--pause", "900", "aa"},
         kExitFailure,
         "virtual phone: text \"\" pending \"b\"\ndialdeckctl: the virtual phone shows 'b', not "
         "the "
         "text given: a pause of 0.9 s is shorter"},
        {{"type", "--pause", "1000", "Hello, world"}, kExitOk, "text \"Hello, world\"\n"},
        {{"type", "--advance", "right", "--pause", "1", "Hello, world"},
         kExitOk,
         "text \"Hello, world\"\n"},
        {{"type", "--advance", "right", longText}, kExitOk, "text \"" + longText + "\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        out.str("");
        err.str("");
        const auto parsed = parseArguments(c.args);
        ASSERT_TRUE(std::holds_alternative<Invocation>(parsed));
        // A bus and phone of its own, with the records' default window.
        EXPECT_EQ(runVirtual(std::get<Invocation>(parsed), clock, console()), c.status);
        // The error stream also carries the keys the virtual phone received, so the message is
        // searched for rather than compared whole.
        EXPECT_NE(err.str().find(c.said), std::string::npos)
            << err.str().substr(err.str().rfind("\nvirtual phone: text"));
        // The "typed" line belongs to success alone: a run that ends with the wrong text must not
        // print it.
        EXPECT_EQ(out.str().starts_with("typed "), c.status == kExitOk);
    }
}

TEST_F(TypeTest, NothingIsPressedWhenTheTextOrTheLayoutIsWrong) {
    const std::string badLayout = writeFile("bad.txt", "2 a b c\r\nfrob x\r\n");
    const std::string ownLayout = writeFile("own.txt", "2 a b\n3 c\n");
    const std::string twiceLayout = writeFile("twice.txt", "2 \xc3\xa4\n3 \xc3\xa4\n");
    // The only line is a comment, which leaves a readable file with an empty table.
    const std::string keylessLayout = writeFile("keyless.txt", "# 2 a b c\n");
    const std::string folder = (std::filesystem::path(::testing::TempDir()) / "layouts").string();
    std::filesystem::create_directories(folder);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Characters are counted from 1 over the words joined by single spaces, not in bytes: in "ok"
    // and "\xff" the space is character 3 and the bad byte character 4, and the three bytes of the
    // euro sign count as one.
    const Case cases[] = {
        {{"type", "ab\xe2\x82\xac", "c"},
         "dialdeckctl: character 3, '\xe2\x82\xac', is on no key of the layout\n"
         "dialdeckctl: nothing was typed\n"},
        {{"type", "a\x1b"},
         "dialdeckctl: character 2, '\\x1b', is on no key of the layout\n"
         "dialdeckctl: nothing was typed\n"},
        {{"type", "ok", "\xff"},
         "dialdeckctl: character 4 is not UTF-8 (byte \\xff)\ndialdeckctl: nothing was typed\n"},
        {{"type", "--layout", ownLayout, "aB"},
         "dialdeckctl: character 2, 'B', is an upper-case letter and the layout names no case "
         "key (--case-key)\ndialdeckctl: nothing was typed\n"},
        // (The path as every message quotes it.)
        {{"type", "--layout", badLayout, "a"},
         "dialdeckctl: " + singleQuoted(badLayout) + ", line 2: unknown key 'frob'\n"},
        // UTF-8 shows as itself, in the table's messages too.
        {{"type", "--layout", twiceLayout, "a"},
         "dialdeckctl: " + singleQuoted(twiceLayout) +
             ", line 2: '\xc3\xa4' is on line 1 already\n"},
        {{"type", "--layout", keylessLayout, "a"},
         "dialdeckctl: " + singleQuoted(keylessLayout) + ": the layout names no key\n"},
        {{"type", "--layout", badLayout + ".gone", "a"},
         "dialdeckctl: cannot read the layout " + singleQuoted(badLayout + ".gone") +
             ": No such file or directory\n"},
        {{"type", "--layout", folder, "a"},
         "dialdeckctl: cannot read the layout " + singleQuoted(folder) +
             ": it is a folder, not a regular file\n"},
        {{"type", "--case-key", "2", "a"},
         "dialdeckctl: the case key cannot be '2', which types characters\n"},
        {{"type", "--case-key", "right", "a"},
         "dialdeckctl: the case key cannot be 'right', which ends a letter\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        err.str("");
        const auto parsed = parseArguments(c.args);
        ASSERT_TRUE(std::holds_alternative<Invocation>(parsed));
        // The fixture's phone is plugged into this bus, so the zero opens checked below mean that
        // the command stopped before it turned to the phone.
        EXPECT_EQ(runOnHost(std::get<Invocation>(parsed), bus, {}, console()), kExitUsage);
        EXPECT_EQ(err.str(), c.message);
        EXPECT_EQ(bus.opens(), 0);  // the phone was not even opened
    }
}

TEST_F(TypeTest, AnotherLayoutAndCaseKeyReachThePhoneToo) {
    // The place in a row is the number of presses: "c" is three presses of 7 and "\xc3\xa4" four.
    // Neighbouring letters here share a key, so each needs the right key between them, and the
    // space between the two words is typed with 0.
    const std::string layout = writeFile("abc.txt", "7 a b c \xc3\xa4\nhash x y\n0 space\n");
    const auto parsed = parseArguments({"type", "--layout", layout, "--case-key", "menu",
                                        "--advance", "right", "Abc\xc3\xa4", "yx"});
    ASSERT_TRUE(std::holds_alternative<Invocation>(parsed));
    const Invocation& invocation = std::get<Invocation>(parsed);
    EXPECT_EQ(invocation.typing.advance, Advance::Right);
    ASSERT_EQ(runVirtual(invocation, clock, console()), kExitOk) << err.str();
    EXPECT_NE(err.str().find("virtual phone: key 0x14\n"), std::string::npos);  // menu
    EXPECT_TRUE(err.str().ends_with("virtual phone: text \"Abc\xc3\xa4 yx\"\n")) << err.str();
}

TEST_F(TypeTest, StandardInputWithoutItsLastLineBreak) {
    // One line break at the end is dropped in either form, its absence is accepted, and a UTF-8
    // byte order mark at the start is not typed.
    for (const char* input : {"Hi 2\n", "Hi 2\r\n", "Hi 2", "\xef\xbb\xbfHi 2\r\n"}) {
        clearPhone();
        // Reading the previous input to its end leaves the end-of-file flag set, and str() does
        // not reset it; without clear() the next read would get nothing.
        in.clear();
        in.str(input);
        ASSERT_EQ(type({"-"}), kExitOk) << err.str();
        EXPECT_EQ(phone.typedText(), "Hi 2");
    }
}

TEST_F(TypeTest, AKeyThePhoneDoesNotTakeEndsTheRun) {
    phone.vanishAtRequest(20);  // during the fifth press or so
    EXPECT_EQ(type({"abcdef"}), kExitFailure);
    EXPECT_NE(err.str().find("dialdeckctl: the phone did not take key '"), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("; the characters before it were typed\n"), std::string::npos);
    // The count of typed characters is not printed for a run that broke off.
    EXPECT_EQ(out.str(), "");
}

TEST_F(TypeTest, DryRunNeedsNoPhone) {
    // The callback is what would reach for a phone. Calling it fails the test, so a dry run has to
    // finish before that point.
    const int status = runProgram({"type", "--dry-run", "--pause", "900", "Hi", "hi"}, console(),
                                  [](const Invocation&, Console) {
                                      ADD_FAILURE() << "the system was asked";
                                      return kExitFailure;
                                  });
    EXPECT_EQ(status, kExitOk);
    // The case key pressed after "H" already ends that letter, so the "i" on the same key needs no
    // pause before it. In "hi" nothing else comes between the two letters, so a pause does. The
    // pause at the end finishes the last letter.
    EXPECT_EQ(out.str(),
              "star\tupper case\n4\n4\t'H'\nstar\tlower case\n4\n4\n4\t'i'\n0\t' '\n"
              "4\n4\t'h'\npause 900 ms\tletter done\n4\n4\n4\t'i'\npause 900 ms\tletter done\n");
}

TEST(TypeArgumentsTest, OptionsAndTheirLimits) {
    const auto parsed =
        parseArguments({"type", "--pause", "700", "--advance", "right", "--case-key", "hash",
                        "--layout", "my.txt", "--dry-run", "a b", "c"});
    ASSERT_TRUE(std::holds_alternative<Invocation>(parsed));
    const TypeArguments& typing = std::get<Invocation>(parsed).typing;
    EXPECT_EQ(std::get<Invocation>(parsed).command, Command::Type);
    // A word that holds a space stays one word; the parser does not split it.
    EXPECT_EQ(typing.words, (std::vector<std::string>{"a b", "c"}));
    EXPECT_EQ(typing.pauseMs, 700u);
    EXPECT_EQ(typing.advance, Advance::Right);
    EXPECT_EQ(typing.caseKey, "hash");
    EXPECT_EQ(typing.layoutFile, "my.txt");
    EXPECT_TRUE(typing.dryRun);

    // In turn: no text at all, a pause below the range, a pause above it, and a direction that
    // --advance does not know. A pause of 1 ms is accepted in a case further up, so 0 is the first
    // value refused at the lower end.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"type"},
                                                  {"type", "--pause", "0", "a"},
                                                  {"type", "--pause", "60001", "a"},
                                                  {"type", "--advance", "left", "a"}}) {
        EXPECT_TRUE(std::holds_alternative<UsageError>(parseArguments(wrong)))
            << ::testing::PrintToString(wrong);
    }
}

}  // namespace
}  // namespace dialdeck::ctl
