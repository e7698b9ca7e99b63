#pragma once

#include <memory>
#include <string>

#include "keymap/TextFiles.h"

namespace dialdeck::hostlinux {

// One Dialdeck per folder: an exclusive flock on ".itemindex.itm.lock" in the folder. Only a user
// who may write the folder can make that file, and it gives rights only to those who may write
// the folder too, so no one who may not change the folder's files can open it, let alone lock
// it. It is opened without following a link and used only while it is a plain file with one name
// whose owner and rights are as a lock file's must be; the lock holds the file that the name
// still gives after the flock (a holder removes it on its way out), and its holder writes its
// process number into it. The lock goes with its process however that ends.
//
// Where the folder takes no such file (the user may not write it, something else stands at the
// name, the file system takes no flock), a Dialdeck of this user is kept to one per folder by a
// lock file of the user's own, named after the folder's device and inode; and a lock file in the
// folder that another Dialdeck holds still refuses the start.
//
// Throws keymap::FolderInUse when another process holds the folder, naming it only when it is a
// running process that holds the lock and wrote its number into the file. A folder that is gone
// gives a lock that holds nothing.
std::unique_ptr<keymap::FolderLock> lockFolderAt(const std::string& folder);

}  // namespace dialdeck::hostlinux
