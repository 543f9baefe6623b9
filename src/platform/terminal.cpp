/*
 * Tells whether standard error is a terminal, where progress lines belong.
 */
#include "platform/terminal.h"

#include <unistd.h>

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
