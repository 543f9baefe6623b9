/*
 * Both functions make sure a QGuiApplication exists before building a Qt label engine; one keeps a
 * single engine for the whole process, the other builds a fresh one per image.
 */
#include "ui/headless_treemap.h"

#include <QGuiApplication>

#include "ui/qt_treemap_text.h"

TTreemapTextPainter& HeadlessTreemapText() {
  EnsureGuiApplication();
  static TQtTreemapText text(TreemapLabelFont(QGuiApplication::font()));
  return text;
}

std::string WriteTreemapImageWithNames(const TTreemapImageOptions& options,
                                       const std::tm& startTime, TTreemapImageSources sources) {
  EnsureGuiApplication();
  TQtTreemapText text(TreemapLabelFont(QGuiApplication::font()));
  sources.Text = &text;
  return WriteTreemapImage(options, startTime, sources);
}
