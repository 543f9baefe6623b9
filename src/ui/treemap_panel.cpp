/*
 * Shows a treemap drawn into an off-screen bitmap and turns pointer input over it into node hits.
 * Redraw renders the scan results through TTreemapRenderer into FBitmap, wraps the bitmap in
 * FImage and keeps the free-space rectangles. TTreemapCanvas only copies FImage and paints the
 * selection and hover frames from each node's cached treemap rectangle. Resizes restart a
 * single-shot timer, and FDrawing keeps Redraw from nesting. PointerMoved keeps the hover node,
 * the status text and a delayed tooltip current; clicks are passed on through the window's
 * callbacks.
 */
#include "ui/treemap_panel.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "app/debugutils.h"
#include "ui/qt_treemap_text.h"
#include "ui/ui_text.h"

namespace {

constexpr int kHintDelayMs = 100;
constexpr int kHintShownMs = 30000;
const QColor kSelectionFrame(0xFF, 0xFF, 0xFF);
const QColor kHoverFrame(0xB0, 0xB0, 0xB0);
const QColor kDeletedOutline(0xFF, 0x00, 0x00);

}  // namespace

// The strip above the picture: the caption and, while zoomed, the two buttons. A double
// click on it resets the tree's expansion.
class TTreemapStrip : public QWidget {
 public:
  explicit TTreemapStrip(TTreemapPanel* panel) : QWidget(panel), FPanel(panel) {
    setObjectName(QStringLiteral("panTreemapLabel"));
  }

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // Only a left double click counts, and only when the window has set the callback.
    if (event->button() == Qt::LeftButton && FPanel->OnStripDoubleClick) FPanel->OnStripDoubleClick();
  }

 private:
  TTreemapPanel* FPanel;
};

// The area the picture fills (the image control and the paint box over it in one): it
// shows the last drawing, the frames over it, and turns the pointer's events into hits.
class TTreemapCanvas : public QWidget {
 public:
  explicit TTreemapCanvas(TTreemapPanel* panel) : QWidget(panel), FPanel(panel) {
    setObjectName(QStringLiteral("imgTreemap"));
    // Each paintEvent covers its whole region itself, either with picture pixels or with a fill,
    // so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking gives move events without a pressed button, which the hover frame and the hint
    // need.
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    p.setClipRegion(event->region());
    // Before any drawing, or after Clear, the area just takes the window colour.
    if (FPanel->FImage.isNull()) {
      p.fillRect(rect(), palette().color(QPalette::Window));
      return;
    }
    // Only the damaged part is copied: a moving hover frame costs its own few pixels.
    const QRect picture(QPoint(0, 0), FPanel->FImage.size());
    for (const QRect& r : event->region()) {
      const QRect inside = r & picture;
      if (!inside.isEmpty()) p.drawImage(inside.topLeft(), FPanel->FImage, inside);
      // When the canvas is larger than the picture, for example 900 wide while the timer still
      // holds an 800-wide picture, the extra 100 columns are filled black.
      for (const QRect& outside : QRegion(r).subtracted(picture)) p.fillRect(outside, Qt::black);
    }
    // SelectedNodes is optional; without it no selection frames are drawn.
    if (FPanel->SelectedNodes) {
      p.setPen(QPen(kSelectionFrame, 2));
      for (TNodeId n : FPanel->SelectedNodes()) {
        const QRect r = FPanel->FrameRect(n);
        // Nodes with no cached rectangle, or with one out of bounds, give a null rect and are
        // skipped.
        if (!r.isNull()) p.drawRect(r);
      }
    }
    if (FPanel->FHover != kNoNode) {
      const QRect r = FPanel->FrameRect(FPanel->FHover);
      p.setPen(QPen(kHoverFrame, 1));
      if (!r.isNull()) p.drawRect(r);
    }
  }
  void mouseMoveEvent(QMouseEvent* event) override { FPanel->PointerMoved(event->position().toPoint()); }
  void leaveEvent(QEvent*) override { FPanel->PointerLeft(); }
  void mousePressEvent(QMouseEvent* event) override {
    const QPoint pos = event->position().toPoint();
    const TTreemapHit hit = FPanel->HitTest(pos);
    if (event->button() == Qt::LeftButton) {
      // A left click on empty space or a free-space box is dropped; only node hits reach OnClick.
      if (hit.Node != kNoNode && FPanel->OnClick) FPanel->OnClick(hit.Node, event->modifiers());
    } else if (event->button() == Qt::RightButton) {
      // A right click is always passed on, even with kNoNode, so the window can offer a menu over
      // empty places.
      if (FPanel->OnContextMenu) FPanel->OnContextMenu(hit.Node, event->globalPosition().toPoint());
    }
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const TTreemapHit hit = FPanel->HitTest(event->position().toPoint());
    if (hit.Node != kNoNode && FPanel->OnDoubleClick) FPanel->OnDoubleClick(hit.Node);
  }

 private:
  TTreemapPanel* FPanel;
};

// The two zoom buttons start hidden; UpdateZoomButtons shows them once Settings.TreemapRoot names
// a node.
TTreemapPanel::TTreemapPanel(TScanResults& results, TTreemapColors& colors, const TValueFormat& format,
                             QWidget* parent)
    : QWidget(parent), FResults(results), FColors(colors), FFormat(format) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  FStrip = new TTreemapStrip(this);
  auto* row = new QHBoxLayout(FStrip);
  row->setContentsMargins(4, 1, 2, 1);
  row->setSpacing(2);
  FCaption = new QLabel(FStrip);
  FCaption->setObjectName(QStringLiteral("lblTreemapCaption"));
  FCaption->setMinimumWidth(1);
  auto button = [&](const char* name, const QString& text) {
    auto* b = new QToolButton(FStrip);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setAutoRaise(true);
    b->setVisible(false);
    return b;
  };
  sbUnzoom = button("sbUnzoom", QStringLiteral(".."));
  sbResetTreeExpansion = button("sbResetTreeExpansion", QStringLiteral("\\"));
  row->addWidget(FCaption, 1);
  row->addWidget(sbUnzoom);
  row->addWidget(sbResetTreeExpansion);
  FCanvas = new TTreemapCanvas(this);
  column->addWidget(FStrip);
  column->addWidget(FCanvas, 1);
  // A resize redraws once the size has settled, not at every step of a drag.
  FResizeTimer.setSingleShot(true);
  FResizeTimer.setInterval(150);
  connect(&FResizeTimer, &QTimer::timeout, this, [this] {
    // After Clear, FWanted is false, so a timer fire does nothing. Redraw(false) skips the work
    // when the bitmap already has the canvas size.
    if (FWanted) Redraw(false);
  });
  timMapHint.setSingleShot(true);
  timMapHint.setInterval(kHintDelayMs);
  connect(&timMapHint, &QTimer::timeout, this, [this] { ShowHint(); });
}

TTreemapPanel::~TTreemapPanel() = default;

// Every node id and rectangle is dropped here, so nothing points into results that are about to go
// away.
void TTreemapPanel::Clear() {
  FWanted = false;
  FImage = QImage();
  FBitmap.reset();
  FFreeSpaceRect.clear();
  Settings.TreemapRoot = kNoNode;
  FHover = kNoNode;
  LastPBHint.clear();
  FHintText.clear();
  timMapHint.stop();
  FCaption->clear();
  UpdateZoomButtons();
  FCanvas->update();
}

void TTreemapPanel::UpdateZoomButtons() {
  const bool zoomed = Settings.TreemapRoot != kNoNode;
  sbUnzoom->setVisible(zoomed);
  sbResetTreeExpansion->setVisible(zoomed);
}

void TTreemapPanel::Redraw(bool force) {
  // A drawing asked for while one runs (from an event it lets through) is not nested.
  if (FDrawing) return;
  const int w = FCanvas->width(), h = FCanvas->height();
  // An unforced call keeps a picture that already matches the canvas, which is what makes the
  // resize timer cheap.
  if (!force && FBitmap && FBitmap->Width() == w && FBitmap->Height() == h) return;
  FImage = QImage();
  FFreeSpaceRect.clear();
  FHover = kNoNode;
  // A picture is due only when the tree has top-level entries.
  FWanted = FResults.Tree.TopLevelCount() > 0;
  UpdateZoomButtons();
  // When hidden, FWanted stays set, so a later settled resize can still draw.
  if (!FWanted || !isVisible()) {
    // Nothing drawn: no rectangle may answer for a picture that is not there.
    FBitmap.reset();
    // The nodes' cached rectangles are cleared, so neither frames nor hits can refer to a picture
    // that is not there.
    FResults.Tree.ClearTreemapCaches();
    FCanvas->update();
    return;
  }
  // A canvas under 8 pixels either way draws nothing; FImage is already null, so HitTest answers
  // nothing.
  if (w < 8 || h < 8) return;
  // Set before rendering so that a Redraw reached from an event processed during the draw returns
  // at once.
  FDrawing = true;
  try {
    if (!FBitmap || FBitmap->Width() != w || FBitmap->Height() != h) {
      // The old buffer is freed before the new one is allocated, so both are never held at once.
      FBitmap.reset();
      FBitmap = std::make_unique<TTreemapBitmap>(w, h);
    }
    TTreemapRenderer renderer(FResults.Tree, FResults.m, FResults.ds, FColors, FFormat);
    TQtTreemapText text(TreemapLabelFont(font()));
    renderer.Text = &text;
    renderer.Shading.GradientEnabled = GradientEnabled;
    renderer.RootCaption = RootCaption;
    // A copy is used so that the filled-in Dpi does not change the caller's Settings.
    TTreemapDrawSettings settings = Settings;
    settings.Dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    renderer.Draw(*FBitmap, settings);
    ++FDrawCount;
    // Kept for HitTest, which matches points against these boxes for the free-space hits.
    FFreeSpaceRect = renderer.FreeSpaceRect;
    // FImage shares the bitmap's pixels and row stride, so FBitmap must outlive it; every reset of
    // FBitmap above comes after FImage has been nulled.
    FImage = QImage(FBitmap->Bits(), FBitmap->Width(), FBitmap->Height(), static_cast<qsizetype>(FBitmap->Stride()),
                    QImage::Format_BGR888);
    FCaption->setText(QStr(renderer.StripText));
  } catch (const std::exception& e) {
    // A picture that cannot be had (no memory for the bitmap) leaves the panel empty.
    LogLine(std::string("Treemap: ") + e.what());
    FBitmap.reset();
    FResults.Tree.ClearTreemapCaches();
  }
  // Cleared on the failure path too, since only std::exception is caught and handled above.
  FDrawing = false;
  FCanvas->update();
}

bool TTreemapPanel::OutlineDeleted(const std::vector<TNodeId>& nodes) {
  try {
    // Nothing to outline is a success, so callers drop the nodes.
    if (FImage.isNull() || nodes.empty()) return true;
    QPainter p(&FImage);
    const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // The pen is 2 pixels at 96 dpi and scales with it: 144 dpi gives 3.
    const int scaledPen = std::max(1, 2 * dpi / 96);
    for (TNodeId n : nodes) {
      // Invalid ids and the invisible root are skipped rather than indexed.
      if (n == kNoNode || n == kInvisibleRoot || n >= FResults.Tree.NodeCount()) continue;
      TreeNodeData& d = FResults.Tree.Data(n);
      if (!d.HasTreemapCache) continue;
      const auto [x, y, w, h] = d.TreemapCache;
      const int width = static_cast<int>(w);
      if (width > 1) {
        // A rectangle too narrow for the scaled pen gets a 1-pixel pen: width 5 gives 5 / 2 = 2,
        // so a 3-pixel pen drops to 1.
        const int pen = scaledPen >= width / 2 ? 1 : scaledPen;
        // The corners move inward by half the pen so the stroke stays inside the node's rectangle.
        const int g = pen / 2;
        const int left = static_cast<int>(x) + g, top = static_cast<int>(y) + g;
        const int right = static_cast<int>(x + w) - g, bottom = static_cast<int>(y + h) - g;
        p.setPen(QPen(QColor(255, 0, 0), pen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        const QPoint corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        p.drawPolygon(corners, 4);
      }
      // Cleared even for rectangles too thin to outline, so FrameRect returns nothing for every
      // node handled here.
      d.HasTreemapCache = false;
    }
  } catch (const std::exception& e) {
    LogLine(std::string("Treemap outline: ") + e.what());
    return false;
  }
  // The pointer's entry may be gone from the map.
  if (FHover != kNoNode && !FResults.Tree.Data(FHover).HasTreemapCache) FHover = kNoNode;
  FCanvas->update();
  return true;
}

void TTreemapPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Each resize step restarts the single-shot timer, so only the last step of a drag leads to a
  // drawing.
  if (FWanted) FResizeTimer.start();
}

void TTreemapPanel::SelectionChanged() { FCanvas->update(); }

TTreemapHit TTreemapPanel::HitTest(const QPoint& pos) {
  // Without both bitmap and image there is no picture to hit, and an empty hit is returned.
  if (!FBitmap || FImage.isNull()) return {};
  return HitTestTreemapAt(FResults.Tree, FResults.m, Settings.TreemapRoot, FFreeSpaceRect, pos.x(), pos.y());
}

QRect TTreemapPanel::FrameRect(TNodeId node) const {
  if (node == kNoNode || node == kInvisibleRoot || node >= FResults.Tree.NodeCount()) return {};
  const TreeNodeData& d = FResults.Tree.Data(node);
  if (!d.HasTreemapCache) return {};
  const TctRectangle& c = d.TreemapCache;
  for (float v : c)
    if (!std::isfinite(v) || std::fabs(v) > 1e6f) return {};
  const int left = static_cast<int>(c[0]), top = static_cast<int>(c[1]);
  const int right = static_cast<int>(c[0] + c[2]), bottom = static_cast<int>(c[1] + c[3]);
  // QRect counts both corner points, so x 10 with width 20 gives columns 10 through 30.
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

QString TTreemapPanel::HintFor(TNodeId node) const {
  const TreeNodeData& d = FResults.Tree.Data(node);
  const TMFT_RECORD& r = *d.Record;
  // Folders and file-group nodes report their subtree totals; plain files report their own sizes.
  // Callers must pass a node with a record.
  const bool folder = r.IsFolder() || d.IsFileNode;
  const uint64_t size = folder ? r.SubFoldersTotSize() : r.FileSize;
  const uint64_t allocated = folder ? r.SubFoldersTotSizeAlloc() : r.AllocSize;
  QString alloc = QStr(FFormat.FormatSize(allocated));
  // A hard link counted elsewhere: its allocation is shown, in parentheses.
  if (r.DoNotCountFlag) alloc = QLatin1Char('(') + alloc + QLatin1Char(')');
  return QStr(FResults.Tree.FullPath(node)) + QLatin1Char('\n') + Tr(u"大小  ") + QStringLiteral(": ") +
         QStr(FFormat.FormatSize(size)) + QLatin1Char('\n') + Tr(u"分配       ") + QStringLiteral(": ") + alloc;
}

void TTreemapPanel::PointerMoved(const QPoint& pos) {
  FHintPos = pos;
  const TTreemapHit hit = HitTest(pos);
  if (hit.Node != FHover) {
    // Only the two frames are painted again, never the picture.
    const QRect before = FrameRect(FHover), after = FrameRect(hit.Node);
    FHover = hit.Node;
    // The 2-pixel margin covers the 2-pixel selection pen as well as the 1-pixel hover pen.
    if (!before.isNull()) FCanvas->update(before.adjusted(-2, -2, 2, 2));
    if (!after.isNull()) FCanvas->update(after.adjusted(-2, -2, 2, 2));
  }
  QString status, hint;
  if (hit.Node != kNoNode && FResults.Tree.Data(hit.Node).Record) {
    status = QStr(FResults.Tree.FullPath(hit.Node));
    // The hint is built only when the pointer reaches a new entry; staying on the same entry
    // leaves hint empty, which the early return below makes harmless.
    if (status != LastPBHint) hint = HintFor(hit.Node);
  } else if (hit.FreeIndex >= 0 && static_cast<size_t>(hit.FreeIndex) < FResults.ds.size()) {
    const TDiskSizeInfo& ds = FResults.ds[static_cast<size_t>(hit.FreeIndex)];
    status = Tr(u"      可用空间:") + QStringLiteral(" [") + QStr(ds.itempath) + QStringLiteral("] ") +
             QStr(FFormat.FormatSize(std::min(ds.freespace, ds.totalspace)));
    hint = status;
  }
  if (OnStatusText) OnStatusText(status);
  if (status.isEmpty()) {
    LastPBHint.clear();
    FHintText.clear();
    timMapHint.stop();
    QToolTip::hideText();
    return;
  }
  // Still on the same entry: the running delay or the shown tooltip is left alone.
  if (status == LastPBHint) return;
  LastPBHint = status;
  FHintText = hint;
  // A tooltip for the previous entry is hidden at once, and the new one waits out the delay.
  QToolTip::hideText();
  timMapHint.start();
}

// FHintText is kept, but with the timer stopped it is not shown until the pointer moves again.
void TTreemapPanel::PointerLeft() {
  timMapHint.stop();
  if (FHover != kNoNode) {
    const QRect before = FrameRect(FHover);
    FHover = kNoNode;
    if (!before.isNull()) FCanvas->update(before.adjusted(-2, -2, 2, 2));
  }
  LastPBHint.clear();
  if (OnStatusText) OnStatusText(QString());
}

void TTreemapPanel::ShowHint() {
  if (FHintText.isEmpty()) return;
  // The tooltip is anchored at the last pointer position in screen coordinates, tied to the
  // canvas, and kept for kHintShownMs.
  QToolTip::showText(FCanvas->mapToGlobal(FHintPos), FHintText, FCanvas, QRect(), kHintShownMs);
}
