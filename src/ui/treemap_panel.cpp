#include "ui/treemap_panel.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/debugutils.h"
#include "ui/qt_treemap_text.h"
#include "ui/ui_text.h"

// The area the picture fills; it paints the last drawing and the panel's background
// while there is none.
class TTreemapCanvas : public QWidget {
 public:
  explicit TTreemapCanvas(TTreemapPanel* panel) : QWidget(panel), FPanel(panel) {
    setObjectName(QStringLiteral("imgTreemap"));
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (FPanel->FImage.isNull()) {
      p.fillRect(rect(), palette().color(QPalette::Window));
      return;
    }
    p.fillRect(rect(), Qt::black);
    p.drawImage(0, 0, FPanel->FImage);
  }

 private:
  TTreemapPanel* FPanel;
};

TTreemapPanel::TTreemapPanel(TScanResults& results, TTreemapColors& colors, const TValueFormat& format,
                             QWidget* parent)
    : QWidget(parent), FResults(results), FColors(colors), FFormat(format) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  FCaption = new QLabel(this);
  FCaption->setObjectName(QStringLiteral("lblTreemapCaption"));
  FCaption->setContentsMargins(4, 1, 4, 1);
  FCanvas = new TTreemapCanvas(this);
  column->addWidget(FCaption);
  column->addWidget(FCanvas, 1);
  // A resize redraws once the size has settled, not at every step of a drag.
  FResizeTimer.setSingleShot(true);
  FResizeTimer.setInterval(150);
  connect(&FResizeTimer, &QTimer::timeout, this, [this] {
    if (FWanted) Redraw();
  });
}

TTreemapPanel::~TTreemapPanel() = default;

void TTreemapPanel::Clear() {
  FWanted = false;
  FImage = QImage();
  FBitmap.reset();
  FCaption->clear();
  FCanvas->update();
}

void TTreemapPanel::Redraw() {
  FImage = QImage();
  FWanted = FResults.Tree.TopLevelCount() > 0;
  if (!FWanted || !isVisible()) {
    FBitmap.reset();
    FCanvas->update();
    return;
  }
  const int w = FCanvas->width(), h = FCanvas->height();
  if (w < 8 || h < 8) return;
  try {
    if (!FBitmap || FBitmap->Width() != w || FBitmap->Height() != h) {
      FBitmap.reset();
      FBitmap = std::make_unique<TTreemapBitmap>(w, h);
    }
    TTreemapRenderer renderer(FResults.Tree, FResults.m, FResults.ds, FColors, FFormat);
    TQtTreemapText text(TreemapLabelFont(font()));
    renderer.Text = &text;
    renderer.RootCaption = RootCaption;
    TTreemapDrawSettings settings = Settings;
    settings.Dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    renderer.Draw(*FBitmap, settings);
    FImage = QImage(FBitmap->Bits(), FBitmap->Width(), FBitmap->Height(), static_cast<qsizetype>(FBitmap->Stride()),
                    QImage::Format_BGR888);
    FCaption->setText(QStr(renderer.StripText));
  } catch (const std::exception& e) {
    // A picture that cannot be had (no memory for the bitmap) leaves the panel empty.
    LogLine(std::string("Treemap: ") + e.what());
    FBitmap.reset();
  }
  FCanvas->update();
}

bool TTreemapPanel::OutlineDeleted(const std::vector<TNodeId>& nodes) {
  try {
    if (FImage.isNull() || nodes.empty()) return true;
    QPainter p(&FImage);
    const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    const int scaledPen = std::max(1, 2 * dpi / 96);
    for (TNodeId n : nodes) {
      TreeNodeData& d = FResults.Tree.Data(n);
      if (!d.HasTreemapCache) continue;
      const auto [x, y, w, h] = d.TreemapCache;
      const int width = static_cast<int>(w);
      if (width > 1) {
        const int pen = scaledPen >= width / 2 ? 1 : scaledPen;
        const int g = pen / 2;
        const int left = static_cast<int>(x) + g, top = static_cast<int>(y) + g;
        const int right = static_cast<int>(x + w) - g, bottom = static_cast<int>(y + h) - g;
        p.setPen(QPen(QColor(255, 0, 0), pen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        const QPoint corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        p.drawPolygon(corners, 4);
      }
      d.HasTreemapCache = false;
    }
  } catch (const std::exception& e) {
    LogLine(std::string("Treemap outline: ") + e.what());
    return false;
  }
  FCanvas->update();
  return true;
}

void TTreemapPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (FWanted) FResizeTimer.start();
}
