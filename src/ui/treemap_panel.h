// The treemap panel below the tree: a strip with the caption and the zoom buttons, and
// the treemap, drawn by the core renderer into its 24-bit buffer, which a QImage wraps
// without copying. The picture is drawn again after a scan, after an option changes and
// once a resize has settled (150 ms without another one: a drag of the window or the
// splitter redraws once, at its end); painting only shows the last picture.
//
// Over the picture the panel paints frames, never touching the drawing itself: the tree
// view's selection in white, the entry under the pointer in grey. Pointing names the
// entry (status text and, 100 ms later, a hint that stays 30 s); clicks, double clicks
// and the context menu are handed to the window, which owns the tree view's selection
// and the zoom. Main thread only.
#pragma once

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/scan_results.h"
#include "export/value_format.h"
#include "treemap/treemap_bitmap.h"
#include "treemap/treemap_colors.h"
#include "treemap/treemap_hit_test.h"
#include "treemap/treemap_render.h"

class QLabel;
class QToolButton;
class TTreemapCanvas;
class TTreemapStrip;

class TTreemapPanel : public QWidget {
 public:
  TTreemapPanel(TScanResults& results, TTreemapColors& colors, const TValueFormat& format, QWidget* parent);
  ~TTreemapPanel() override;

  // What the next drawing shows; set before Redraw. Settings.TreemapRoot is the zoom.
  TTreemapDrawSettings Settings;
  // Cushion shading; off draws flat rectangles.
  bool GradientEnabled = true;
  // The caption of a drive source's root (the source list's entry).
  std::function<std::optional<std::u16string>(const TNTFS_FILES* store)> RootCaption;

  // What the window answers and is told.
  std::function<std::vector<TNodeId>()> SelectedNodes;  // outlined in white
  std::function<void(const QString& text)> OnStatusText;  // the entry under the pointer
  std::function<void(TNodeId node, Qt::KeyboardModifiers modifiers)> OnClick;
  std::function<void(TNodeId node)> OnDoubleClick;
  // Right button: `node` is kNoNode over an empty place or a free-space box.
  std::function<void(TNodeId node, const QPoint& globalPos)> OnContextMenu;
  std::function<void()> OnStripDoubleClick;

  // Draws the treemap at the canvas's size now (nothing when there are no results).
  // Without `force` a picture of the same size stays as it is.
  void Redraw(bool force = true);
  // Outlines the nodes' rectangles in red on the picture shown, until the next drawing,
  // and forgets their rectangles (they are hit and framed no more); rectangles 1 pixel
  // wide or less get none. False when the outlining failed part way (the nodes should
  // be kept for another try).
  bool OutlineDeleted(const std::vector<TNodeId>& nodes);
  // Forgets the picture and the zoom (before the results it shows go away).
  void Clear();
  bool HasPicture() const { return FBitmap != nullptr; }
  // The picture as shown, for tests and screenshots.
  const QImage& Picture() const { return FImage; }
  // How many pictures were drawn so far (a resize must not add one per step).
  int DrawCount() const { return FDrawCount; }

  // The selection changed: its frames are painted again (the picture is not drawn).
  void SelectionChanged();
  // The hit at a point of the picture.
  TTreemapHit HitTest(const QPoint& pos);
  TNodeId HoverNode() const { return FHover; }
  // The hint prepared for the entry under the pointer (empty when none).
  const QString& HintText() const { return FHintText; }

  // The strip's two buttons, shown exactly while zoomed.
  QToolButton* UnzoomButton() const { return sbUnzoom; }
  QToolButton* ResetButton() const { return sbResetTreeExpansion; }
  void UpdateZoomButtons();


 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TTreemapCanvas;
  void PointerMoved(const QPoint& pos);
  void PointerLeft();
  void ShowHint();
  QString HintFor(TNodeId node) const;
  QRect FrameRect(TNodeId node) const;

  TScanResults& FResults;
  TTreemapColors& FColors;
  const TValueFormat& FFormat;
  TTreemapStrip* FStrip = nullptr;
  QLabel* FCaption = nullptr;
  QToolButton* sbUnzoom = nullptr;
  QToolButton* sbResetTreeExpansion = nullptr;
  TTreemapCanvas* FCanvas = nullptr;
  std::unique_ptr<TTreemapBitmap> FBitmap;
  QImage FImage;  // wraps FBitmap's pixels
  std::vector<TctRectangle> FFreeSpaceRect;  // of the picture shown
  QTimer FResizeTimer;
  QTimer timMapHint;
  bool FWanted = false;  // a picture is due once the panel has its size
  bool FDrawing = false;
  int FDrawCount = 0;
  TNodeId FHover = kNoNode;  // Treemaphovernode
  QString LastPBHint;        // the status text the hint was last prepared for
  QString FHintText;
  QPoint FHintPos;
};
