/*
 * Builds the texts that file errors show to the user, each naming the path or folder it concerns.
 * The open and create messages share one helper, so they differ only in their opening words.
 */
#include "keymap/TextFiles.h"

#include "keymap/LineBuffer.h"

namespace dialdeck::keymap {

namespace {

std::string fileMessage(std::string_view what, const std::string& fullPath,
                        std::string_view systemText) {
    // System texts may end in a full stop and a line break: "Access is denied.\r\n" becomes
    // "Access is denied". The test for empty comes first because back() needs a character, and a
    // text of nothing but these characters shrinks to nothing.
    while (!systemText.empty() &&
           std::string_view(" \t\r\n.").find(systemText.back()) != std::string_view::npos) {
        systemText.remove_suffix(1);
    }
    std::string message(what);
    message += " \"" + fullPath + "\". ";
    message += systemText;
    return message;
}

}  // namespace

std::string cannotOpenMessage(const std::string& fullPath, std::string_view systemText) {
    return fileMessage("Cannot open file", fullPath, systemText);
}

std::string cannotCreateMessage(const std::string& fullPath, std::string_view systemText) {
    return fileMessage("Cannot create file", fullPath, systemText);
}

std::string textExceedsCapacityMessage(const std::string& fullPath) {
    return std::string(kTextExceedsCapacity) + " (\"" + fullPath + "\")";
}

std::string unableToInsertLineMessage(const std::string& fullPath) {
    return std::string(kUnableToInsertLine) + " (\"" + fullPath + "\")";
}

std::string holdsNoAssignmentMessage(const std::string& fullPath) {
    return "\"" + fullPath + "\" holds no assignment: nothing was changed";
}

std::string folderInUseMessage(const std::string& folder, long pid) {
    std::string message = "Dialdeck is already running in \"" + folder + "\"";
    // Zero or a negative number counts as an unknown process and is never printed.
    message +=
        pid > 0 ? " (process " + std::to_string(pid) + ")" : " (its process number is unknown)";
    return message + ". Only one window may keep the assignment of a folder: use that one";
}

std::string TextFiles::displayText(std::string_view line) const {
    // The qualification is needed: a bare displayText would find this member first and call itself
    // without end.
    return keymap::displayText(line);
}

}  // namespace dialdeck::keymap
