// Clears a folder of stale temporaries in a process of its own, for the tests that run it in another
// process namespace (as a second computer sharing the folder, or a sandboxed copy, would):
//   stale_sweep_driver FOLDER
// Exit status: how many temporaries it removed (at most 100), 101 for bad arguments.
#include <algorithm>

#include "AtomicFile.h"

int main(int argc, char** argv)
{
    if (argc != 2) return 101;
    return std::min(AfxRemoveStaleTemporaries(argv[1]), 100);
}
