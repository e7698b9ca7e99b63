#pragma once

#include <memory>
#include <string>

#include "keymap/TextFiles.h"

namespace dialdeck::hostlinux {

// One Dialdeck per folder: an exclusive flock on the folder itself, through a descriptor of the
// folder, so that no file in the folder can be bent to bypass it, it survives a rename of the
// folder, and the system drops it when the process ends however it ends. Where the folder
// cannot be opened for reading or its file system takes no flock, an abstract socket named
// after the folder's device and inode holds it instead.
//
// Throws keymap::FolderInUse when another process holds the folder (its pid in the message
// where it can be known). A folder that is gone gives a lock that holds nothing.
std::unique_ptr<keymap::FolderLock> lockFolderAt(const std::string& folder);

}  // namespace dialdeck::hostlinux
