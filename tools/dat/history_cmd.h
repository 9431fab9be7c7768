#pragma once

#include <string>
#include <vector>

namespace corvane {

// corvane-dat history [--db RECORDS] list | stats [--csv | --json] [--shifts HOURS] |
// export ID FILE.dat | diff ID FILE.dat:
// the tuning records (a file, or a postgresql:// server) read without
// changing them. Returns the exit status (0 done or equal, 1 different, 2 an
// error, said in one line on stderr).
int RunHistory(const std::vector<std::string>& args);

}  // namespace corvane
