/*
 * Draws treemap labels with Qt straight into the treemap bitmap's pixels. Begin wraps the bitmap
 * in a QImage and opens a painter on it. TextWidth and LineHeight measure with the font's metrics,
 * DrawLine paints one clipped line, and End closes the painter and drops the wrapper. Calls must
 * come between Begin and End, while the bitmap is alive. The file also derives the label font and
 * provides an application object for runs without a display.
 */
#include "ui/qt_treemap_text.h"

#include <algorithm>

#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QString>

namespace {

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TQtTreemapText::TQtTreemapText(const QFont& font) : FFont(font), FMetrics(font) {}

void TQtTreemapText::Begin(TTreemapBitmap& bitmap) {
  // Ending first closes any painter still open on a previous bitmap before the image wrapper is
  // replaced.
  End();
  // The image uses the bitmap's buffer and stride without copying, as 3-byte pixels in
  // blue-green-red order, so the bitmap must outlive the matching End.
  FImage = QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(),
                  static_cast<qsizetype>(bitmap.Stride()), QImage::Format_BGR888);
  FPainter.emplace(&FImage);
  FPainter->setFont(FFont);
}

void TQtTreemapText::End() {
  if (FPainter) {
    // The painter is ended before the image is released, because it still draws into that image.
    FPainter->end();
    FPainter.reset();
  }
  FImage = QImage();
}

int TQtTreemapText::TextWidth(std::u16string_view text) {
  return FMetrics.horizontalAdvance(ToQString(text));
}

int TQtTreemapText::LineHeight() { return FMetrics.height(); }

void TQtTreemapText::DrawLine(int x, int y, std::u16string_view text, TColor color, int clipLeft,
                              int clipTop, int clipRight, int clipBottom) {
  // Without a painter (outside Begin/End), or with an empty clip rectangle, nothing is drawn.
  if (!FPainter || clipRight <= clipLeft || clipBottom <= clipTop) return;
  FPainter->setClipRect(QRect(clipLeft, clipTop, clipRight - clipLeft, clipBottom - clipTop));
  FPainter->setPen(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
  const QString s = ToQString(text);
  // The box is one pixel wider than the measured text so the last glyph is not clipped by the text
  // rectangle.
  FPainter->drawText(QRect(x, y, FMetrics.horizontalAdvance(s) + 1, FMetrics.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
}

QFont TreemapLabelFont(const QFont& windowFont) {
  QFont font = windowFont;
  // Truncates 0.8 of the font's actual pixel size: 15 px gives 12. The result is kept at least 1
  // px, since a 1 px font would otherwise give 0.
  font.setPixelSize(std::max(1, static_cast<int>(QFontInfo(windowFont).pixelSize() * 0.8)));
  return font;
}

void EnsureGuiApplication() {
  if (QGuiApplication::instance()) return;
  // The arguments are static because QApplication keeps references to argc and argv for its whole
  // lifetime.
  static int argc = 3;
  static char arg0[] = "quorvel", arg1[] = "-platform", arg2[] = "offscreen";
  static char* argv[] = {arg0, arg1, arg2, nullptr};
  // A widget application, so that the window's code can run in the same process.
  // Kept until the process ends (held by a static so that it is not a leak).
  static QGuiApplication* application = new QApplication(argc, argv);
  (void)application;
}
