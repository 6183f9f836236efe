// include_graph SOURCE_DIR: the include arrows between the top-level folders
// of the source tree, and every include that runs against the libraries'
// declared dependencies (see include_graph.h). Exit status: 0 no fault,
// 1 faults, 2 a wrong command line or no CMakeLists.txt.

#include <iostream>

#include "tools/include_graph/include_graph.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: include_graph SOURCE_DIR\n";
        return 2;
    }
    return DrawIncludeGraph(argv[1], std::cout);
}
