// corvane-dat-serve: the line's web page, started by `corvane-dat serve`.
#include <string>
#include <vector>

#include "line_server.h"

int main(int argc, char** argv) {
    return corvane::RunServe({argv + 2 <= argv + argc ? argv + 2 : argv + argc, argv + argc});
}
