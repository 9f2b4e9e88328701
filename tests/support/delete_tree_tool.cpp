// Runs delete_tree on one path, for tests that prepare the tree from the Linux side.
// Usage: delete_tree_tool.exe <path>
#include <string>

#include "app/file_util.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        return 2;
    }
    delete_tree(argv[1]);
    return 0;
}
