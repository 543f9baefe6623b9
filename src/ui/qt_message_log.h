// Qt's own messages (a missing runtime folder, a font it cannot find, a platform
// plugin's notes) go to the debug log instead of standard error: a command line
// promises that nothing but its own one-line message appears there.
#pragma once

// Installs the handler for the whole process; call it before Qt is started.
void RouteQtMessagesToLog();
