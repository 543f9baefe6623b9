// Where the running program lives. The configuration beside the program (portable
// installations) and the translation catalogues are found from here.
#pragma once

#include <string>

// Full path of the running executable; empty when the system cannot tell.
std::string ExecutablePath();
// Its folder, without a trailing slash; "." when the executable's path is unknown.
std::string ExecutableFolder();
