/*
 * Turns a text into multi-tap key presses and prints them, sends them to a phone, or sends them to
 * the virtual phone and checks what it shows. addTypeCommand binds the options to a TypeArguments,
 * and prepareTyping makes a TypingJob (layout, plan, session options) from it, or an exit status
 * when something cannot be used. printSteps, typeOnPhone and typeJobOnVirtualPhone then work from
 * that job. The whole text is planned before a phone is opened here, so an untypable character
 * stops the command before the first press. Messages go to standard error; the step list and the
 * closing count go to standard output.
 */
#include "ctl/TypeCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "ctl/KeyNames.h"
#include "multitap/TapLayout.h"
#include "session/Typing.h"
#include "utf8/Utf8.h"

namespace dialdeck::ctl {

namespace {

using multitap::TapStep;

// Larger texts and tables are refused rather than read into memory whole.
constexpr std::size_t kLongestInput = 1 << 20;

// Writes the text as it stands, so callers put names, characters and parser messages through
// singleQuoted or escaped first.
void progress(Console console, std::string_view text) {
    console.err << "dialdeckctl: " << text << '\n';
}

// The way back from a key index to the key's main name, not its symbol or an alias. An index that
// no table entry has gives "?" rather than an error.
std::string_view keyName(phonekeys::KeyIndex index) {
    for (const phonekeys::PhoneKey& key : phonekeys::kPhoneKeys) {
        if (key.keyIndex == index) return key.name;
    }
    return "?";
}

// Milliseconds as the shortest exact decimal: 15000 gives "15 s", 1500 gives "1.5 s" and 1050
// gives "1.05 s".
std::string seconds(std::uint32_t ms) {
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        // Adding 1000 keeps the leading zeros of the fraction: a remainder of 50 becomes "1050",
        // and without its first digit "050". The loop below then cuts it to "05"; it stops in time
        // because the remainder is not 0.
        text += '.' + std::to_string(1000 + ms % 1000).substr(1);
        while (text.back() == '0') text.pop_back();
    }
    return text + " s";
}

// Returns nothing only for input over the limit. A read error ends the loop just as the end of the
// input does, so a caller that must tell them apart looks at the stream afterwards, as layoutOf
// does.
std::optional<std::string> readAll(std::istream& in) {
    std::string text;
    char buffer[4096];
    // The last, short block makes read fail though it delivered bytes; gcount lets that block
    // through, and the following round, with 0 bytes, ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so memory holds at most one buffer more than the limit.
        // Exactly 1 MiB still passes.
        if (text.size() > kLongestInput) return std::nullopt;
    }
    return text;
}

// A file name as the command line gives it, in UTF-8: on Windows too, where the path is wide.
std::filesystem::path pathOf(const std::string& name) {
    // The char8_t string tells the path that the bytes are UTF-8; a plain char string would be
    // taken in the system's narrow encoding.
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// What a path is when it is there but no regular file: opening a FIFO would wait for a writer
// for ever, and a device or a folder gives no table. Looked at before the open, which then
// finds the file the user named.
std::optional<std::string> notAFile(const std::filesystem::path& path) {
    // With an error code, status reports a path it cannot look at through the file type instead of
    // throwing. It follows symbolic links, so a link to a regular file counts as one.
    std::error_code error;
    switch (std::filesystem::status(path, error).type()) {
        case std::filesystem::file_type::directory:
            return "a folder";
        case std::filesystem::file_type::fifo:
            return "a FIFO";
        case std::filesystem::file_type::socket:
            return "a socket";
        case std::filesystem::file_type::block:
        case std::filesystem::file_type::character:
            return "a device";
        case std::filesystem::file_type::regular:
        case std::filesystem::file_type::not_found:
        case std::filesystem::file_type::none:
            return std::nullopt;  // the open says what is wrong, if anything
        default:
            return "of another kind";
    }
}

// The text to type: the words, or standard input without its last line break.
std::optional<std::string> textOf(const TypeArguments& arguments, Console console) {
    // Only a lone "-" means standard input; among several words it is text like the others.
    if (arguments.words.size() == 1 && arguments.words.front() == "-") {
        std::optional<std::string> text = readAll(console.in);
        if (!text) {
            progress(console, "the text on standard input is longer than 1 MiB");
            return std::nullopt;
        }
        // A text saved by Notepad begins with a byte order mark, which is no character of it.
        text->erase(0, text->size() - utf8::withoutByteOrderMark(*text).size());
        // The order takes off a Windows line break whole: "a\r\n" becomes "a". Only one break
        // goes, so "a\n\n" keeps its first.
        if (text->ends_with('\n')) text->pop_back();
        if (text->ends_with('\r')) text->pop_back();
        return text;
    }
    std::string text;
    for (const std::string& word : arguments.words) {
        // Compares addresses, not contents: a later word equal to the first still gets its space,
        // so the words "a" and "a" give "a a".
        if (&word != &arguments.words.front()) text += ' ';
        text += word;
    }
    return text;
}

// Takes the shipped table or the user's file, parses it, then puts --case-key in place of the
// layout's own case key. Where it returns nothing it has already said why, so prepareTyping only
// has to return the usage status.
std::optional<multitap::TapLayout> layoutOf(const TypeArguments& arguments, Console console) {
    std::string table(multitap::shippedLayoutTable());
    std::string source = "the shipped layout";
    if (!arguments.layoutFile.empty()) {
        source = singleQuoted(arguments.layoutFile);
        const std::filesystem::path path = pathOf(arguments.layoutFile);
        if (const auto kind = notAFile(path)) {
            progress(console, "cannot read the layout " + source + ": it is " + *kind +
                                  ", not a regular file");
            return std::nullopt;
        }
        // Cleared so that an error left by an earlier call is not given as the reason this file
        // could not be read.
        errno = 0;
        std::ifstream file(path, std::ios::binary);
        std::optional<std::string> read;
        if (file) read = readAll(file);
        // Must come before the length check: `read` is also empty when the file did not open, and
        // that would then be reported as a table longer than 1 MiB.
        if (!file.is_open() || file.bad()) {
            const int error = errno;
            progress(console, "cannot read the layout " + source +
                                  (error != 0 ? std::string(": ") + std::strerror(error) : ""));
            return std::nullopt;
        }
        if (!read) {
            progress(console, "the layout " + source + " is longer than 1 MiB");
            return std::nullopt;
        }
        table = std::move(*read);
    }
    auto parsed = multitap::parseTapLayout(table);
    if (const auto* error = std::get_if<multitap::LayoutError>(&parsed)) {
        const std::string where =
            error->line == 0 ? std::string() : ", line " + std::to_string(error->line);
        progress(console, source + where + ": " + escaped(error->message));
        return std::nullopt;
    }
    multitap::TapLayout layout = std::move(std::get<multitap::TapLayout>(parsed));
    if (!arguments.caseKey.empty()) {
        const auto key = findPhoneKey(arguments.caseKey);
        const std::string name = singleQuoted(arguments.caseKey);
        if (!key) {
            progress(console, "unknown key " + name + "; the keys are " + phoneKeyNameSummary());
            return std::nullopt;
        }
        // The case key needs a key of its own: a press of the advance key already ends a letter,
        // and a press of a key in the layout already types.
        if (*key == multitap::kAdvanceKey || layout.find(*key) != nullptr) {
            progress(console, "the case key cannot be " + name +
                                  (*key == multitap::kAdvanceKey ? ", which ends a letter"
                                                                 : ", which types characters"));
            return std::nullopt;
        }
        layout.caseKey = key;
    }
    return layout;
}

// Says which character stopped the plan and why. The position counts from 0 and the message from
// 1, so position 4 is reported as "character 5". A stray byte is shown escaped, since it is no
// character to quote.
void sayUntypable(const multitap::Untypable& untypable, Console console) {
    const std::string where = "character " + std::to_string(untypable.position + 1);
    switch (untypable.reason) {
        case multitap::Untypable::Reason::NotUtf8:
            progress(console, where + " is not UTF-8 (byte " + escaped(untypable.character) + ")");
            break;
        case multitap::Untypable::Reason::NotInLayout:
            progress(console, where + ", " + singleQuoted(untypable.character) +
                                  ", is on no key of the layout");
            break;
        case multitap::Untypable::Reason::NoCaseKey:
            progress(console, where + ", " + singleQuoted(untypable.character) +
                                  ", is an upper-case letter and the layout names no case key "
                                  "(--case-key)");
            break;
    }
    progress(console, "nothing was typed");
}

}  // namespace

// The parser keeps references into `arguments` and writes there while it parses, so `arguments`
// must outlive the parse and stay where it is. The --phone option is not added here but by
// CommandLine, which stores it with the session options.
CLI::App* addTypeCommand(CLI::App& app, TypeArguments& arguments) {
    CLI::App* type = app.add_subcommand(
        "type", "type text on the first phone in P2K mode with its multi-tap (Tap) entry");
    type->add_option("TEXT", arguments.words,
                     "the text (several are joined by spaces; - reads standard input)")
        ->type_name("")
        ->required();
    type->add_option("--pause", arguments.pauseMs,
                     "the phone's multi-tap pause, 1 to " + std::to_string(kLongestPauseMs) +
                         " ms (default 1500)")
        ->type_name("MS")
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                // Accepts plain digits only: from_chars takes no sign or blank for an unsigned
                // number, reports one too large for 32 bits as an error, and leaves `last` short
                // of the end for "1500ms". An empty result from this function means the value is
                // good.
                std::uint32_t ms = 0;
                const char* end = text.data() + text.size();
                const auto [last, error] = std::from_chars(text.data(), end, ms);
                if (!text.empty() && error == std::errc() && last == end && ms >= 1 &&
                    ms <= kLongestPauseMs) {
                    return {};
                }
                // Said as the other options' wrong values are (quoted and escaped by the caller).
                return "wants milliseconds from 1 to " + std::to_string(kLongestPauseMs) +
                       ", not '" + text + "'";
            },
            "", "milliseconds"));
    type->add_option_function<std::string>(
            "--advance",
            [&arguments](const std::string& how) {
                // The check below has run by now, so a value other than "right" can only be
                // "pause". Without the option this is not called and the default of `arguments`
                // stays.
                arguments.advance =
                    how == "right" ? multitap::Advance::Right : multitap::Advance::Pause;
            },
            "between two letters on one key: pause (default) or right")
        ->type_name("HOW")
        ->check(CLI::Validator(
            [](const std::string& how) -> std::string {
                if (how == "pause" || how == "right") return {};
                return "wants pause or right, not '" + how + "'";
            },
            "{pause,right}", "advance"));
    // Only the name is stored here. Whether it is a key, and one that is free, depends on the
    // layout, so layoutOf decides that after the table is parsed.
    type->add_option("--case-key", arguments.caseKey,
                     "the key that switches lower/upper case (default: the layout's)")
        ->type_name("KEY");
    type->add_option("--layout", arguments.layoutFile,
                     "the layout table (default: the shipped multitap.txt)")
        ->type_name("FILE");
    type->add_flag("--dry-run", arguments.dryRun,
                   "print the key presses and pauses, one a line, and press nothing");
    // The time-out in this text comes from the simulator's constant, so the help follows when that
    // constant changes.
    type->footer(
        "The phone must be in its Tap (multi-tap) text entry, not in a predictive one, and in\n"
        "lower case. The layout (one line per key: its name, then its characters in the\n"
        "order the phone cycles through them) ships as multitap.txt beside Items.itm.\n"
        "A --pause shorter than the phone's own multi-tap time-out runs two letters on one key\n"
        "together (\"ab\" comes out as \"c\"): make it a little longer than the phone's, or use\n"
        "--advance right. The virtual phone's time-out is " +
        seconds(sim::kPhoneTapTimeoutMs) +
        "; --virtual type fails when the\n"
        "phone shows other text than was given.\n");
    return type;
}

// Yields the job, or the exit status after the reason has been printed. The layout comes first, so
// a bad table is reported without waiting for a text on standard input.
std::variant<TypingJob, int> prepareTyping(const TypeArguments& arguments, Console console) {
    std::optional<multitap::TapLayout> layout = layoutOf(arguments, console);
    if (!layout) return kExitUsage;
    const std::optional<std::string> text = textOf(arguments, console);
    if (!text) return kExitUsage;
    const multitap::TapOptions options{arguments.advance, arguments.pauseMs};
    auto planned = multitap::planTyping(*text, *layout, options);
    if (const auto* untypable = std::get_if<multitap::Untypable>(&planned)) {
        sayUntypable(*untypable, console);
        return kExitUsage;
    }
    // The job takes the layout along with the plan because typeJobOnVirtualPhone must give the
    // virtual phone the same table.
    return TypingJob{std::move(*layout), std::move(std::get<multitap::TapPlan>(planned)),
                     arguments.session};
}

// One step a line, with a tab before the remark so that the output can be split into columns.
void printSteps(const TypingJob& job, Console console) {
    for (const TapStep& step : job.plan.steps) {
        switch (step.kind) {
            case TapStep::Kind::Press:
                console.out << keyName(step.key);
                // Only the press that settles a character names it: for a "b" that is second on
                // key 2, the first line is a bare "2" and the second has the "b" after the tab.
                if (step.completes) {
                    console.out << '\t' << singleQuoted(job.plan.characters[step.character]);
                }
                break;
            case TapStep::Kind::UpperCase:
                console.out << keyName(step.key) << "\tupper case";
                break;
            case TapStep::Kind::LowerCase:
                console.out << keyName(step.key) << "\tlower case";
                break;
            case TapStep::Kind::Advance:
                console.out << keyName(step.key) << "\tletter done";
                break;
            case TapStep::Kind::Pause:
                console.out << "pause " << step.pauseMs << " ms\tletter done";
                break;
        }
        console.out << '\n';
    }
}

// Opens the phone, types the plan to its end, then runs `typedRight` if the caller gave one. The
// closing line on standard output appears only when all of that succeeded.
int typeOnPhone(session::PhoneSession& phones, const TypingJob& job, Console console,
                const std::function<bool()>& typedRight) {
    const multitap::TapPlan& plan = job.plan;
    std::string summary = "typing " + std::to_string(plan.characters.size()) +
                          " characters: " + std::to_string(plan.presses()) + " key presses";
    const auto pause = std::find_if(plan.steps.begin(), plan.steps.end(), [](const TapStep& step) {
        return step.kind == TapStep::Kind::Pause;
    });
    if (pause != plan.steps.end()) {
        // The length is taken from the first pause step; the plan is made with a single pause
        // length, so one figure serves for them all.
        summary += ", " + std::to_string(plan.pauses()) +
                   (plan.pauses() == 1 ? " pause of " : " pauses of ") + seconds(pause->pauseMs);
    }
    // The summary is held back until the phone is open, so a failed open does not follow a message
    // that typing has begun.
    if (!openPhone(phones, console)) return kExitFailure;
    progress(console, summary);
    session::Typing typing(phones, plan);
    // Blocks until the plan is done or a key fails. The time comes from the host's own clock,
    // which for the virtual phone is the one its bus offers.
    if (typing.runToEnd(phones.host().clock()) != session::Typing::State::Done) {
        // The step's character is an index from 0 into the plan's characters; the message adds 1
        // to agree with sayUntypable's counting.
        const TapStep& step = typing.failedStep();
        progress(console, "the phone did not take key " + singleQuoted(keyName(step.key)) +
                              " for character " + std::to_string(step.character + 1) + ", " +
                              singleQuoted(plan.characters[step.character]) +
                              "; the characters before it were typed");
        return kExitFailure;
    }
    if (typedRight && !typedRight()) return kExitFailure;
    console.out << "typed " << plan.characters.size() << " characters with " << plan.presses()
                << " key presses\n";
    return kExitOk;
}

// `phones` may be null, as runProgram passes it for a dry run, which therefore needs no USB host.
// Without a phone the steps are printed even if dryRun is not set.
int typeText(const TypeArguments& arguments, session::PhoneSession* phones, Console console) {
    auto prepared = prepareTyping(arguments, console);
    if (const int* status = std::get_if<int>(&prepared)) return *status;
    const TypingJob& job = std::get<TypingJob>(prepared);
    if (arguments.dryRun || phones == nullptr) {
        printSteps(job, console);
        return kExitOk;
    }
    return typeOnPhone(*phones, job, console);
}

// Does not look at dryRun: runProgram sends dry runs to typeText before a virtual phone is made.
int typeOnVirtualPhone(const TypeArguments& arguments, sim::VirtualBus& bus,
                       sim::VirtualPhone& phone, Console console) {
    auto prepared = prepareTyping(arguments, console);
    if (const int* status = std::get_if<int>(&prepared)) return *status;
    return typeJobOnVirtualPhone(std::get<TypingJob>(prepared), bus, phone, console);
}

// Types the job on the simulated phone and fails unless the phone's text has grown by exactly the
// characters planned.
int typeJobOnVirtualPhone(const TypingJob& job, sim::VirtualBus& bus, sim::VirtualPhone& phone,
                          Console console) {
    // Set before the first press: the phone has to read the presses by the table they were planned
    // from, or the comparison below would mean nothing.
    phone.setTapLayout(job.layout);
    // A copy of what the phone already shows, since new characters are added to it: with "hi "
    // there and "yo" typed, the check expects "hi yo".
    const std::string before = phone.typedText();
    // logPhoneEvent drops the Text events, so this is where the phone's text reaches the log,
    // together with a letter still pending.
    const auto shownLine = [&] {
        sim::PhoneEvent shown;
        shown.kind = sim::PhoneEvent::Kind::Text;
        shown.pending = phone.pendingLetter();
        shown.text = phone.typedText();
        console.err << "virtual phone: " << sim::formatPhoneEvent(shown) << '\n';
    };
    // The phone goes by its own time-out, not by the pauses it was given: what it shows is the
    // test of the typing.
    const auto typedRight = [&] {
        shownLine();
        std::string asked = before;
        for (const std::string& character : job.plan.characters) asked += character;
        const std::string text = phone.typedText();
        if (text == asked) return true;
        std::string message =
            "the virtual phone shows " +
            singleQuoted(text.starts_with(before) ? text.substr(before.size()) : text) +
            ", not the text given";
        const auto pause =
            std::find_if(job.plan.steps.begin(), job.plan.steps.end(),
                         [](const TapStep& step) { return step.kind == TapStep::Kind::Pause; });
        // Names the likely cause only when the pause is too short to end a letter. With "ab" on
        // one key, a 500 ms pause and a 1000 ms time-out, one press and two presses count as three
        // and give the key's third character.
        if (pause != job.plan.steps.end() && pause->pauseMs < phone.tapTimeoutMs()) {
            message += ": a pause of " + seconds(pause->pauseMs) +
                       " is shorter than the phone's multi-tap time-out of " +
                       seconds(phone.tapTimeoutMs()) + ", and runs letters on one key together";
        }
        progress(console, message);
        return false;
    };
    // typeOnPhone returns the same failure for a typing that broke off and for a wrong text. This
    // flag tells them apart, so the shown line is printed once in either case.
    bool checked = false;
    session::PhoneSession phones(bus);
    applySessionOptions(phones, job.session, console);
    const int status = typeOnPhone(phones, job, console, [&] {
        checked = true;
        return typedRight();
    });
    if (!checked) shownLine();  // the typing broke off: what the phone shows, unchecked
    return status;
}

}  // namespace dialdeck::ctl
