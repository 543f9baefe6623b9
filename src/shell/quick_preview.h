// Space's quick preview: the desktop's previewer is asked over the session bus to show
// the file, or to close the preview when it already shows it. Two interfaces are tried,
// the current one (org.gnome.NautilusPreviewer2) and then the older one
// (org.gnome.NautilusPreviewer); the calls are never waited for, and when neither
// answers nothing happens.
#pragma once

#include <QObject>
#include <string>

void TogglePreview(const std::string& path, QObject* context);
