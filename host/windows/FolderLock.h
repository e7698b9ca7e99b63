#pragma once

#include <memory>
#include <string>

#include "keymap/TextFiles.h"

namespace dialdeck::hostwindows {

// One Dialdeck per folder: a hidden ".itemindex.itm.lock" in the folder, opened without write
// sharing and removed when its handle closes, which the system does however the process ends;
// its holder writes its number into it. Where the folder takes no such file (it cannot be
// written, or a folder has the name), or what keeps the file open is no running Dialdeck by
// that number (a reader holding a file left when the machine went down), a named object of the
// session stands for it. shownFolder: the folder as messages name it (UTF-8).
//
// Throws keymap::FolderInUse when another Dialdeck holds the folder, naming it where it can be
// asked. A folder that is gone gives a lock that holds nothing.
std::unique_ptr<keymap::FolderLock> lockFolderAt(const std::wstring& folder,
                                                 const std::string& shownFolder);

}  // namespace dialdeck::hostwindows
