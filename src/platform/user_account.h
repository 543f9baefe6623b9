// The account the program runs under.
#pragma once

#include <string>

// The login name of the real user ("Unknown" when the account database has none).
std::string UserName();

// Whether the program runs with root's rights (effective user 0).
bool RunningAsRoot();
