/*
 * Writes a treemap image with file names drawn, giving it a Qt text renderer built from the GUI
 * application's default font, which is why the application is made sure to exist first.
 */
#include "treemap_qt/headless_treemap.h"

#include <QGuiApplication>

#include "treemap_qt/qt_treemap_text.h"

std::string WriteTreemapImageWithNames(const TTreemapImageOptions& options,
                                       const std::tm& startTime, TTreemapImageSources sources) {
  EnsureGuiApplication();
  TQtTreemapText text(TreemapLabelFont(QGuiApplication::font()));
  sources.Text = &text;
  return WriteTreemapImage(options, startTime, sources);
}
