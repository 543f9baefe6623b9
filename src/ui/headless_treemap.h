// The headless treemap image with names: a Qt text engine on the offscreen platform
// for the labels, the core drawing and PNG writing for everything else.
#pragma once

#include <string>

#include "treemap/treemap_image.h"

// WriteTreemapImage with labels in the application's default font (at 0.8 of its
// height), creating an offscreen QGuiApplication when none exists. sources.Text is
// ignored. Throws like WriteTreemapImage.
// The label engine of a headless run: the application's default font at 0.8 of its
// height, on an offscreen QGuiApplication made when none exists. Lives to the end of
// the process.
TTreemapTextPainter& HeadlessTreemapText();

std::string WriteTreemapImageWithNames(const TTreemapImageOptions& options,
                                       const std::tm& startTime, TTreemapImageSources sources);
