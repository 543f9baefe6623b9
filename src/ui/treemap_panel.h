// The treemap panel below the tree: a caption line and the treemap, drawn by the core
// renderer into its 24-bit buffer, which a QImage wraps without copying. The picture is
// drawn again after a scan, after an option changes and once a resize has settled;
// painting only shows the last picture. Clicking, zooming and hints come with the
// treemap's interaction.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/scan_results.h"
#include "export/value_format.h"
#include "treemap/treemap_bitmap.h"
#include "treemap/treemap_colors.h"
#include "treemap/treemap_render.h"

class QLabel;
class QToolButton;
class TTreemapCanvas;

class TTreemapPanel : public QWidget {
 public:
  TTreemapPanel(TScanResults& results, TTreemapColors& colors, const TValueFormat& format, QWidget* parent);
  ~TTreemapPanel() override;

  // What the next drawing shows; set before Redraw.
  TTreemapDrawSettings Settings;
  // The caption of a drive source's root (the source list's entry).
  std::function<std::optional<std::u16string>(const TNTFS_FILES* store)> RootCaption;

  // Draws the treemap at the canvas's size now (nothing when there are no results).
  void Redraw();
  // Outlines the nodes' rectangles in red on the picture shown, until the next drawing,
  // and forgets their rectangles; rectangles 1 pixel wide or less get none. False when
  // the outlining failed part way (the nodes should be kept for another try).
  bool OutlineDeleted(const std::vector<TNodeId>& nodes);
  // Forgets the picture (before the results it shows go away).
  void Clear();
  bool HasPicture() const { return FBitmap != nullptr; }
  // The picture as shown, for tests and screenshots.
  const QImage& Picture() const { return FImage; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TTreemapCanvas;
  TScanResults& FResults;
  TTreemapColors& FColors;
  const TValueFormat& FFormat;
  QLabel* FCaption = nullptr;
  TTreemapCanvas* FCanvas = nullptr;
  std::unique_ptr<TTreemapBitmap> FBitmap;
  QImage FImage;  // wraps FBitmap's pixels
  QTimer FResizeTimer;
  bool FWanted = false;  // a picture is due once the panel has its size
};
