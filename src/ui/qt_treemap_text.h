// Treemap labels drawn by Qt: a QPainter on a QImage that wraps the treemap's own pixel
// buffer (no copy), so text lands between the shaded rectangles exactly where the
// renderer puts it. Qt brings what labels of arbitrary file names need (font fallback
// for every script, shaping, anti-aliasing) and is the toolkit of the window anyway.
// Needs a QGuiApplication; EnsureGuiApplication provides one for headless runs.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <optional>

#include "treemap/treemap_text.h"

class TQtTreemapText : public TTreemapTextPainter {
 public:
  explicit TQtTreemapText(const QFont& font);

  void Begin(TTreemapBitmap& bitmap) override;
  void End() override;
  int TextWidth(std::u16string_view text) override;
  int LineHeight() override;
  void DrawLine(int x, int y, std::u16string_view text, TColor color, int clipLeft, int clipTop,
                int clipRight, int clipBottom) override;

 private:
  QFont FFont;
  QFontMetrics FMetrics;
  QImage FImage;
  std::optional<QPainter> FPainter;
};

// The label font: the window's font at 0.8 of its pixel height (truncated).
QFont TreemapLabelFont(const QFont& windowFont);

// Makes sure a QGuiApplication exists, creating a QApplication on the "offscreen" platform when
// there is none, so that a headless run can draw text on a machine without a display.
// The application created here lives until the process ends.
void EnsureGuiApplication();
