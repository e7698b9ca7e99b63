#include <gtest/gtest.h>

#include <string>

#include "tests/windowshost/LockHolder.h"

// The tests, or a lock holder that the tests start as another process.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == dialdeck::windowstests::kHoldFolderLock) {
        return dialdeck::windowstests::holdFolderLock(argv[2]);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
