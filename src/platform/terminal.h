// Whether a person is watching: progress lines are for a terminal, never for a file or
// a pipe that a script reads.
#pragma once

bool StandardErrorIsTerminal();
