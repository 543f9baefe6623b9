// Text on the treemap: what the renderer needs of a text engine, and the fitting of
// labels into their rectangles. The renderer decides what a label says and where each
// line goes; the engine (Qt's painter on the same pixel buffer, src/ui) only
// measures and draws single lines, so the treemap itself stays free of any toolkit.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "treemap/hls_color.h"
#include "treemap/treemap_bitmap.h"

class TTreemapTextPainter {
 public:
  virtual ~TTreemapTextPainter() = default;
  // Brackets one drawing; text is drawn only between the two calls.
  virtual void Begin(TTreemapBitmap& bitmap) = 0;
  virtual void End() = 0;
  // Advance width of a single line in pixels.
  virtual int TextWidth(std::u16string_view text) = 0;
  // Distance between lines in pixels.
  virtual int LineHeight() = 0;
  // One line with its top left at (x, y), no background, nothing drawn outside the
  // clip rectangle (columns clipLeft..clipRight-1, rows clipTop..clipBottom-1).
  virtual void DrawLine(int x, int y, std::u16string_view text, TColor color, int clipLeft,
                        int clipTop, int clipRight, int clipBottom) = 0;
};

using TTextMeasure = std::function<int(std::u16string_view)>;

// Fits words + last on one line of at most maxWidth pixels. When everything does not
// fit, whole words from the middle give way to "...", so that the last component (a
// size) always stays: "Program Files ... (1.2 GB)". Components are joined with blanks.
std::u16string FitPathEllipsis(const std::vector<std::u16string>& words,
                               const std::u16string& last, int maxWidth,
                               const TTextMeasure& measure);

// Breaks words + last into lines of at most maxWidth pixels, at most maxLines of them.
// When they do not all fit, the last line shows the rest shortened as by
// FitPathEllipsis, so that the last component stays visible; a single word wider than
// a line is cut with "..." at its end.
std::vector<std::u16string> WrapWithEllipsis(const std::vector<std::u16string>& words,
                                             const std::u16string& last, int maxWidth,
                                             int maxLines, const TTextMeasure& measure);

// Splits at every blank, keeping empty pieces, so that joining the pieces with single
// blanks gives the text back exactly (leading and repeated blanks included).
std::vector<std::u16string> SplitAtBlanks(std::u16string_view text);
