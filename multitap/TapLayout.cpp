/*
 * Turns the text of a layout table into a TapLayout, or into the first error met together with its
 * line number. parseTapLayout cuts the text into lines and feeds them in order to one TableReader,
 * which takes each as a comment, a case-key line or a key line and adds to the layout it is
 * building. Checks that need only the lines so far are made at once; those that need the whole
 * table wait for finish, which has to be the last call because it moves the layout out.
 */
#include "multitap/TapLayout.h"

#include <algorithm>
#include <array>
#include <map>

#include "usb/USBCtrls.h"
#include "utf8/Utf8.h"

namespace dialdeck::multitap {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kCaseKeyWord = "case-key";
constexpr std::string_view kSpaceWord = "space";

// Keys that work the phone rather than its text: red leaves the entry (and clears the text),
// green calls or sends, menu and the soft keys open what they are labelled with. A letter put
// on one of them would never reach the text.
constexpr std::array kCommandKeys = {
    phonekeys::keyNamed("red")->keyIndex,        phonekeys::keyNamed("green")->keyIndex,
    phonekeys::keyNamed("menu")->keyIndex,       phonekeys::keyNamed("soft-left")->keyIndex,
    phonekeys::keyNamed("soft-right")->keyIndex,
};

// The words are views into the line, so they last only as long as the table's text does. A line
// that is empty or all blanks gives no words.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> result;
    // A word that runs to the end of the line leaves `at` at npos; the search from there finds
    // nothing and ends the loop.
    for (std::size_t at = line.find_first_not_of(kBlanks); at != std::string_view::npos;
         at = line.find_first_not_of(kBlanks, at)) {
        const std::size_t end = line.find_first_of(kBlanks, at);
        result.push_back(line.substr(at, end == std::string_view::npos ? end : end - at));
        at = end;
    }
    return result;
}

std::string quoted(std::string_view text) {
    return '\'' + std::string(text) + '\'';
}

std::optional<phonekeys::KeyIndex> keyCalled(std::string_view name) {
    const phonekeys::PhoneKey* key = phonekeys::keyCalled(name, usb::sameIgnoringCase);
    if (key == nullptr) return std::nullopt;
    return key->keyIndex;
}

// Reads a table line by line, keeping what it needs to tell a repeat from its first place.
class TableReader {
  public:
    std::optional<LayoutError> readLine(std::size_t number, std::string_view line) {
        line_ = number;
        const std::vector<std::string_view> parts = words(line);
        // The empty test has to come first, since front() needs a word to look at. A # counts as a
        // comment sign only at the start of the first word; later in a key line it is a character
        // like the others.
        if (parts.empty() || parts.front().starts_with('#')) return std::nullopt;
        if (parts.front() == kCaseKeyWord) return readCaseKey(parts);
        return readKey(parts);
    }

    std::variant<TapLayout, LayoutError> finish() {
        // An empty file, or one of comments only, is most likely not the table meant.
        if (layout_.keys.empty()) return LayoutError{0, "the layout names no key"};
        // This waits for the end because the case-key line may stand before or after the key's own
        // line. In both orders the error names the case-key line.
        if (layout_.caseKey && layout_.find(*layout_.caseKey) != nullptr) {
            return LayoutError{caseKeyLine_, "the case key types characters too"};
        }
        return std::move(layout_);
    }

  private:
    LayoutError error(std::string message) const { return {line_, std::move(message)}; }

    std::optional<LayoutError> readCaseKey(const std::vector<std::string_view>& parts) {
        if (parts.size() != 2) return error("case-key wants one key name");
        if (layout_.caseKey) {
            return error("a second case-key line (the first is line " +
                         std::to_string(caseKeyLine_) + ")");
        }
        const auto key = keyCalled(parts[1]);
        if (!key) return error("unknown key " + quoted(parts[1]));
        if (*key == kAdvanceKey) return error("right ends a letter; it cannot switch case");
        layout_.caseKey = key;
        caseKeyLine_ = line_;
        return std::nullopt;
    }

    std::optional<LayoutError> readKey(const std::vector<std::string_view>& parts) {
        const auto key = keyCalled(parts[0]);
        if (!key) return error("unknown key " + quoted(parts[0]));
        if (*key == kAdvanceKey) return error("right ends a letter; it cannot type one");
        if (std::ranges::find(kCommandKeys, *key) != kCommandKeys.end()) {
            return error("key " + quoted(parts[0]) +
                         " works the phone, not its text; it cannot "
                         "type one");
        }
        // The key is entered in keyLines_ only after its whole line has been accepted, so a hit
        // here means an earlier line.
        if (const auto it = keyLines_.find(*key); it != keyLines_.end()) {
            return error("key " + quoted(parts[0]) + " is on line " + std::to_string(it->second) +
                         " already");
        }
        if (parts.size() == 1) return error("key " + quoted(parts[0]) + " has no characters");
        TapKey entry{*key, {}};
        // The word for a space is matched exactly as spelled, before the one-character test that
        // would otherwise refuse its five letters.
        for (std::size_t i = 1; i < parts.size(); ++i) {
            std::string character;
            if (parts[i] == kSpaceWord) {
                character = " ";
            } else {
                const auto split = utf8::split(parts[i]);
                const auto* characters = std::get_if<std::vector<std::string>>(&split);
                if (characters == nullptr) return error(quoted(parts[i]) + " is not UTF-8");
                if (characters->size() != 1) {
                    return error(quoted(parts[i]) +
                                 " is not one character (\"space\" stands for a space)");
                }
                character = characters->front();
            }
            // Only the one-byte letters A to Z are tested; longer UTF-8 characters go in as
            // written. planTyping derives the upper-case form from the lower-case entry, so
            // listing both would give one character two places.
            if (character.size() == 1 && character[0] >= 'A' && character[0] <= 'Z') {
                return error(quoted(character) +
                             ": letters are written in lower case, the case key makes them upper");
            }
            if (const auto it = characterLines_.find(character); it != characterLines_.end()) {
                return error(quoted(character) + " is on line " + std::to_string(it->second) +
                             " already");
            }
            // The map takes its copy here, before the next statement moves the string away.
            characterLines_.emplace(character, line_);
            entry.characters.push_back(std::move(character));
        }
        keyLines_.emplace(*key, line_);
        layout_.keys.push_back(std::move(entry));
        return std::nullopt;
    }

    TapLayout layout_;
    std::size_t line_ = 0;
    std::size_t caseKeyLine_ = 0;
    std::map<phonekeys::KeyIndex, std::size_t> keyLines_;
    std::map<std::string, std::size_t> characterLines_;
};

}  // namespace

// The pointer leads into `keys`, so a change to that vector can leave it dangling.
const TapKey* TapLayout::find(phonekeys::KeyIndex key) const {
    for (const TapKey& entry : keys) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

std::variant<TapLayout, LayoutError> parseTapLayout(std::string_view table) {
    table = utf8::withoutByteOrderMark(table);  // Notepad writes one
    TableReader reader;
    std::size_t number = 0;
    while (!table.empty()) {
        // For "ab\r\ncd" the first pass finds the break at 3, takes "ab\r", leaves "cd" and drops
        // the CR; the second finds no break, takes "cd" and empties the table. A break at the very
        // end therefore adds no further line.
        const std::size_t end = table.find('\n');
        std::string_view line = table.substr(0, end);
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Blank and comment lines are counted too, which keeps the numbers in line with what an
        // editor shows.
        if (auto error = reader.readLine(++number, line)) return std::move(*error);
    }
    return reader.finish();
}

TapLayout shippedLayout() {
    // The shipped table is read by the tests as well: it cannot fail here.
    return std::get<TapLayout>(parseTapLayout(shippedLayoutTable()));
}

}  // namespace dialdeck::multitap
