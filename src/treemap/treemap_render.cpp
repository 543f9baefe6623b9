#include "treemap/treemap_render.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/translate.h"
#include "engine/store/parallel_ranges.h"
#include "export/tree_row_text.h"

namespace {

constexpr TColor kTextColor = 0xDDDDDD;
constexpr TColor kGrayscaleColor = 0xE0E0E0;
constexpr TColor kFrameDark = 0x303030;
constexpr TColor kFrameLight = 0x404040;

std::u16string_view NameOf(const TMFT_RECORD& r) {
  return {r.Filename ? r.Filename : u"", r.Filename ? NameLength(r) : 0};
}

bool SortedBySizeDescending(const TTreeSort& s) {
  return s.Descending &&
         (s.Column == tcPercentOfParent || s.Column == tcSize || s.Column == tcAllocated);
}

std::u16string TrimBlanks(const std::u16string& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == u' ') ++b;
  while (e > b && s[e - 1] == u' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(number) * numerator;
  const int64_t half = std::abs(static_cast<int64_t>(denominator)) / 2;
  const bool negative = (product < 0) != (denominator < 0);
  const int64_t q = (std::abs(product) + half) / std::abs(static_cast<int64_t>(denominator));
  return static_cast<int>(negative ? -q : q);
}

TTreemapRenderer::TTreemapRenderer(TResultTree& tree, const TNTFS_FILES_ARRAY& m,
                                   const std::vector<TDiskSizeInfo>& ds, TTreemapColors& colors,
                                   const TValueFormat& format)
    : FTree(tree), FStores(m), FDiskSizes(ds), FColors(colors), FFormat(format) {}

void TTreemapRenderer::Draw(TTreemapBitmap& bitmap, const TTreemapDrawSettings& settings) {
  const int width = bitmap.Width(), height = bitmap.Height();
  const int margin = settings.Export ? 0 : 4;
  FPixels = !settings.GeometryOnly;
  if (FPixels) {
    bitmap.FillRect(0, 0, width, height, 0);
    bitmap.FillRect(margin, margin, width - margin, height - margin,
                    ScaleLuminance(FColors.Palette()[kOtherExtensionsSlot], 0.8));
  }
  FreeSpaceRect.clear();
  // Rectangles of an earlier drawing would be hit and outlined where nothing is drawn
  // now (a subtree that has shrunk below a pixel keeps its children's old places).
  FTree.ClearTreemapCaches();

  // Whatever happens inside, the text engine is put back.
  struct TRestore {
    TTreemapRenderer& r;
    bool text = false;
    ~TRestore() {
      if (text) r.Text->End();
      r.FBitmap = nullptr;
      r.FActiveColors = nullptr;
      r.FMain.Colors = nullptr;
    }
  } restore{*this};
  // The squarified layout wants each folder's children largest first. A tree shown in
  // another order keeps it: the drawing orders its own lists, because views over the
  // tree must never see rows move under them.
  FSortChildren = !SortedBySizeDescending(FTree.Sort());

  FBitmap = &bitmap;
  FParams = Shading;
  FMain.Skipped = 0;
  if (settings.Export) FParams.tm_FastDraw = false;
  // Grayscale draws with a copy of the colours, so the palette and its lookup cache are
  // exactly as before once the drawing ends.
  std::optional<TTreemapColors> gray;
  FActiveColors = &FColors;
  if (settings.Grayscale) {
    gray.emplace(FColors);
    TTM_PALLETE palette;
    palette.fill(kGrayscaleColor);
    gray->SetPalette(palette);
    FParams.SetGrayscale();
    FActiveColors = &*gray;
  }
  FMain.Colors = FActiveColors;
  FAllocated = settings.ShowAllocated;
  FNames = settings.ShowNames && Text != nullptr;
  if (FNames && FPixels) {
    Text->Begin(bitmap);
    restore.text = true;
  }
  FCounting = false;

  const float area[4] = {static_cast<float>(margin), static_cast<float>(width - margin),
                         static_cast<float>(margin), static_cast<float>(height - margin)};
  if (settings.TreemapRoot != kNoNode) {
    const TNodeId root = settings.TreemapRoot;
    const TreeNodeData& d = FTree.Data(root);
    if (d.IsFileNode && d.Record) {
      StripText = FileGroupLabel(FTree, root, FFormat.FS());
    } else {
      StripText = u"[" + FTree.FullPath(root) + u"]";
    }
    FStore = FTree.StoreOf(root);
    DrawSubtreeRoot(root, {area[0], area[1], area[2], area[3]});
    TreeNodeData& zd = FTree.Data(root);
    zd.TreemapCache = {area[0], area[2], area[1] - area[0], area[3] - area[2]};
    zd.HasTreemapCache = true;
    return;
  }

  const size_t sources = FStores.size();
  std::vector<TNodeId> roots(sources, kNoNode);
  std::vector<TSourceMeasure> measures(sources);
  std::u16string strip;
  for (size_t i = 0; i < sources; ++i) {
    const TNTFS_FILES* store = FStores[i].get();
    if (store) roots[i] = FTree.RootNodeOf(store);
    if (roots[i] != kNoNode) {
      if (const TMFT_RECORD* r = FTree.Data(roots[i]).Record) {
        measures[i].Size = r->SubFoldersTotSize();
        measures[i].Allocated = r->SubFoldersTotSizeAlloc();
        strip += u"[" + store->GetFullPath(r) + u"] ";
      }
    }
    if (i < FDiskSizes.size()) {
      measures[i].HasTotalAndFreeSpace = FDiskSizes[i].hastotalandfreespace;
      measures[i].TotalSpace = FDiskSizes[i].totalspace;
      measures[i].FreeSpace = FDiskSizes[i].freespace;
    }
  }
  StripText = TrimBlanks(strip);

  iTREEMAPTEXTHEIGHT = MulDiv(12, settings.Dpi, 96);
  iTREEMAPTEXTMINWIDTH = MulDiv(80, settings.Dpi, 96);
  const std::vector<TSourceBox> boxes =
      ArrangeSources(measures, width, margin, settings.ShowFreeSpace, FAllocated);
  if (settings.ShowFreeSpace) FreeSpaceRect.assign(sources, TctRectangle{0, 0, 0, 0});
  for (size_t i = 0; i < sources; ++i) {
    const TSourceBox& box = boxes[i];
    if (box.HasFreeBox) {
      FreeSpaceRect[i] = {static_cast<float>(box.FreeLeft), static_cast<float>(box.FreeRight),
                          area[2], area[3]};
      DrawFreeSpace(i, FreeSpaceRect[i]);
    }
    if (roots[i] == kNoNode) continue;
    FStore = FStores[i].get();
    FRecords = FStore->FFileList.size();
    FCounting = FRecords > 1000000;
    FCount = 1;
    FLastPercent = 0;
    if (FCounting && OnProgress) OnProgress(0);
    const float left = static_cast<float>(box.Left), right = static_cast<float>(box.Right);
    DrawSubtreeRoot(roots[i], {left, right, area[2], area[3]});
    TreeNodeData& rd = FTree.Data(roots[i]);
    rd.TreemapCache = {left, area[2], right - left, area[3] - area[2]};
    rd.HasTreemapCache = true;
    FCounting = false;
  }
}

void TTreemapRenderer::CountSkipped(TLane& lane, TNodeId node) {
  if (!FCounting) return;
  const TreeNodeData& d = FTree.Data(node);
  if (d.IsFileNode || !d.Record) return;
  lane.Skipped += static_cast<uint64_t>(std::max(d.Record->SubFoldersNumFiles(), 0)) +
                  static_cast<uint64_t>(std::max(d.Record->SubFoldersNumDirs(), 0)) + 1;
  if (&lane == &FMain) ReportProgress();
}

void TTreemapRenderer::ReportProgress() {
  // Only the calling thread reports: the callback belongs to its owner.
  FCount += FMain.Skipped;
  FMain.Skipped = 0;
  if (!FCounting) return;
  const int percent = static_cast<int>(std::min<uint64_t>(FCount.load() * 100 / FRecords, 100000));
  if (std::abs(percent - FLastPercent) >= 20) {
    FLastPercent = percent;
    if (OnProgress) OnProgress(percent);
  }
}

bool TTreemapRenderer::LabelFits(const TPixelRect& r) const {
  // The looser of the folder and the file condition: inside a rectangle failing it no
  // label fits either.
  return FNames && r.Height() > iTREEMAPTEXTHEIGHT && r.Width() >= iTREEMAPTEXTMINWIDTH;
}

bool TTreemapRenderer::Deferrable(const TSubtree& s) const {
  const TPixelRect r{static_cast<int>(s.Rect.Left), static_cast<int>(s.Rect.Right),
                     static_cast<int>(s.Rect.Top), static_cast<int>(s.Rect.Bottom)};
  // Text and frames stay on the calling thread, in drawing order: a frame's right and
  // lower lines lie on the neighbours drawn after it, which paint over them.
  if (LabelFits(r) || s.Depth > kMaxDrawDepth) return false;
  if (static_cast<float>(r.Width()) * static_cast<float>(r.Height()) <= FSplitArea) return true;
  // A large rectangle without text is split further unless it is a single cushion.
  const TreeNodeData& d = FTree.Data(s.Node);
  return !d.Record || (!d.Record->IsFolder() && !d.IsFileNode) || !FTree.HasChildren(s.Node);
}

void TTreemapRenderer::DrawSubtreeRoot(TNodeId root, TRect rect) {
  const unsigned threads = Threads > 0 ? Threads : ParallelThreads();
  FDeferred.clear();
  FTasks.clear();
  FMain.Splitting = threads > 1;
  FMain.MayMakeChildren = true;
  // Many more tasks than threads, so that a thread done with a heavy one finds more.
  FSplitArea = (rect.Right - rect.Left) * (rect.Bottom - rect.Top) / (16.0f * static_cast<float>(threads));
  DrawTreemapNode(FMain, true, root, rect, FParams.CushionHeight, FParams.CushionScale,
                  TCushionSurface{}, 1);
  FMain.Splitting = false;
  DrawDeferred(threads);
  ReportProgress();
}

void TTreemapRenderer::DrawDeferred(unsigned threads) {
  if (FTasks.empty()) return;
  std::atomic<size_t> next = 0;
  auto drawTasks = [&](TLane& lane) {
    for (size_t t; (t = next.fetch_add(1)) < FTasks.size();) {
      TTask& task = FTasks[t];
      for (size_t i = task.Begin; i < task.End; ++i) {
        const TSubtree& s = FDeferred[i];
        if (!DrawTreemapNode(lane, false, s.Node, s.Rect, s.H, FParams.CushionScale, s.Surface,
                             s.Depth)) {
          task.Resume = i;
          break;
        }
      }
      if (&lane == &FMain) {
        ReportProgress();
      } else {
        FCount += lane.Skipped;
        lane.Skipped = 0;
      }
    }
  };
  const size_t lanes = std::min<size_t>(threads, FTasks.size());
  std::vector<size_t> bounds(lanes + 1);
  for (size_t k = 0; k <= lanes; ++k) bounds[k] = k;
  // The helpers' lanes are made here, before the calling thread's lane starts using
  // (and changing) the colours' lookup cache.
  std::deque<TLane> helpers(lanes - 1);
  for (TLane& lane : helpers) {
    lane.OwnColors.emplace(*FActiveColors);
    lane.Colors = &*lane.OwnColors;
    lane.MayMakeChildren = false;
  }
  FMain.MayMakeChildren = false;
  RunRanges(bounds, [&](size_t k, size_t) { drawTasks(k == 0 ? FMain : helpers[k - 1]); });
  FMain.MayMakeChildren = true;
  // Where a thread met a folder whose children were never asked for, that subtree and
  // the rest of its task are drawn again here, where children may be made. Different
  // tasks cover different pixels, so drawing one later changes nothing else.
  for (const TTask& task : FTasks)
    for (size_t i = task.Resume; i < task.End; ++i) {
      const TSubtree& s = FDeferred[i];
      DrawTreemapNode(FMain, false, s.Node, s.Rect, s.H, FParams.CushionScale, s.Surface, s.Depth);
    }
}

bool TTreemapRenderer::DrawTreemapNode(TLane& lane, bool isTop, TNodeId node, TRect rect, float h,
                                       float f, TCushionSurface surface, int depth) {
  const float width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
  if (!(width >= 1) || !(height >= 1) || depth > kMaxDrawDepth) {
    CountSkipped(lane, node);
    return true;
  }
  if (!isTop) {
    AddRidgeX(surface, rect.Left, rect.Right, h);
    AddRidgeY(surface, rect.Top, rect.Bottom, h);
  }
  TreeNodeData& data = FTree.Data(node);
  const TMFT_RECORD* rec = data.Record;
  if (!rec) return true;
  // Every rectangle reaching here has whole-pixel edges (rounded by the caller).
  const TPixelRect pixels{static_cast<int>(rect.Left), static_cast<int>(rect.Right),
                          static_cast<int>(rect.Top), static_cast<int>(rect.Bottom)};

  // A file's record has no children; only folders and file groups need the tree asked.
  const bool leaf = (!rec->IsFolder() && !data.IsFileNode) || !FTree.HasChildren(node);
  if (leaf) {
    if (!FPixels) return true;
    const TColor color = lane.Colors->GetExtensionColor(NameOf(*rec));
    ShadeCushion(*FBitmap, rect.Left, rect.Right, rect.Top, rect.Bottom, surface, color, FParams,
                 lane.Scratch);
    if (FNames && pixels.Height() > iTREEMAPTEXTHEIGHT && pixels.Width() > iTREEMAPTEXTMINWIDTH)
      DrawLeafLabel(*rec, pixels);
    return true;
  }
  if (!lane.MayMakeChildren && !FTree.ChildrenMade(node)) return false;

  const size_t level = static_cast<size_t>(depth);
  if (lane.Items.size() <= level) {
    lane.Items.resize(level + 1);
    lane.Ids.resize(level + 1);
  }
  std::vector<TLayoutItem>& items = lane.Items[level];
  std::vector<TNodeId>& ids = lane.Ids[level];
  items.clear();
  ids.clear();
  // Siblings' nodes and records lie anywhere in memory. Asking for all of them before
  // reading any lets the cache misses overlap instead of queueing one after another; on
  // a large tree that is most of the time a drawing takes. First the nodes, then the
  // records they point to, then the measures.
  const uint32_t count = FTree.ChildCount(node);
  for (uint32_t row = 0; row < count; ++row) {
    const TNodeId child = FTree.Child(node, row);
    __builtin_prefetch(&FTree.Data(child));
    ids.push_back(child);
  }
  for (const TNodeId child : ids)
    if (const TMFT_RECORD* cr = FTree.Data(child).Record) {
      __builtin_prefetch(&cr->Filename);
      __builtin_prefetch(&cr->Totals);
      __builtin_prefetch(&cr->FileRecFlags);
    }
  if (FSortChildren) {
    // Allocated size descending, as the tree would sort them; equal entries keep the
    // order the tree made them in (node numbers), as the tree's stable sort does.
    std::sort(ids.begin(), ids.end(), [this](TNodeId a, TNodeId b) {
      const int c = FTree.vstCompareNodes(a, b, tcAllocated);
      return c != 0 ? c > 0 : a < b;
    });
  }
  size_t kept = 0;
  for (const TNodeId child : ids) {
    TreeNodeData& cd = FTree.Data(child);
    const TMFT_RECORD* cr = cd.Record;
    if (!cr) continue;
    uint64_t measure;
    if (FAllocated)
      measure = cr->DoNotCountFlag ? 0 : cr->SubFoldersTotSizeAlloc();
    else
      measure = cr->SubFoldersTotSize();
    if (measure == 0) continue;
    items.push_back({&cd, measure});
    ids[kept++] = child;  // ids now parallel to items
  }
  ids.resize(kept);

  TctRectangle layout{rect.Left, rect.Top, width, height};
  if (FNames && !data.IsFileNode && pixels.Height() > iTREEMAPTEXTHEIGHT &&
      pixels.Width() >= iTREEMAPTEXTMINWIDTH) {
    if (FPixels) {
      DrawFolderLabel(node, pixels);
      DrawFrame(pixels);
    }
    const float band = static_cast<float>(iTREEMAPTEXTHEIGHT);
    layout = {rect.Left + 2, rect.Top + band + 1, width - 4, height - band - 2};
  }
  LayoutChildren(1, layout, items, 0);

  const float childHeight = h * f;
  if (!ids.empty()) FTree.PrefetchChildNodes(ids[0]);
  if (ids.size() > 1) FTree.PrefetchChildNodes(ids[1]);
  if (FPixels)
    for (const TLayoutItem& item : items) __builtin_prefetch(item.Node->Record->Filename);
  bool ownTask = false;  // the last of FTasks holds this folder's children
  for (size_t i = 0; i < items.size(); ++i) {
    // While one child's subtree is drawn, the next children's lists arrive: the nodes
    // of the one after next, the records of the next (whose nodes were asked for one
    // step earlier). Drawing a subtree takes long enough for both.
    if (i + 2 < items.size()) FTree.PrefetchChildNodes(ids[i + 2]);
    if (i + 1 < items.size()) FTree.PrefetchChildRecords(ids[i + 1]);
    TPixelRect r;
    if (!RoundedRect(items[i].Node->TreemapCache, r)) {
      CountSkipped(lane, ids[i]);
      continue;
    }
    const TSubtree child{ids[i],
                         {static_cast<float>(r.Left), static_cast<float>(r.Right),
                          static_cast<float>(r.Top), static_cast<float>(r.Bottom)},
                         childHeight, surface, depth + 1};
    if (lane.Splitting && Deferrable(child)) {
      Defer(child, ownTask);
      continue;
    }
    // Whatever this subtree defers comes next in FTasks: a later sibling starts anew.
    ownTask = false;
    if (!DrawTreemapNode(lane, false, child.Node, child.Rect, child.H, f, child.Surface, child.Depth))
      return false;
  }
  return true;
}

void TTreemapRenderer::Defer(const TSubtree& child, bool& ownTask) {
  const float area = (child.Rect.Right - child.Rect.Left) * (child.Rect.Bottom - child.Rect.Top);
  // Consecutive siblings share a task up to the split area. Siblings given the same
  // rectangle (the sliver the layout leaves to the last entries) would be painted over
  // each other in order: they are never parted. (With whole-pixel folder edges a sliver
  // rounds to nothing today; the order must not depend on that.)
  bool fresh = !ownTask;
  if (ownTask) {
    const TTask& task = FTasks.back();
    const TRect& last = FDeferred.back().Rect;
    const bool sameRect = last.Left == child.Rect.Left && last.Right == child.Rect.Right &&
                          last.Top == child.Rect.Top && last.Bottom == child.Rect.Bottom;
    fresh = !sameRect && task.Area + area > FSplitArea;
  }
  if (fresh) FTasks.push_back({FDeferred.size(), FDeferred.size(), 0, 0});
  FDeferred.push_back(child);
  TTask& task = FTasks.back();
  task.End = task.Resume = FDeferred.size();
  task.Area += area;
  ownTask = true;
}

void TTreemapRenderer::DrawFreeSpace(size_t source, const TctRectangle& box) {
  if (!FPixels) return;
  // left, right, top, bottom
  TCushionSurface surface;
  const float h = FParams.CushionHeight * FParams.CushionScale;
  AddRidgeX(surface, box[0], box[1], h);
  AddRidgeY(surface, box[2], box[3], h);
  AddRidgeX(surface, box[0], box[1], h);
  AddRidgeY(surface, box[2], box[3], h);
  ShadeCushion(*FBitmap, box[0], box[1], box[2], box[3], surface,
               ScaleLuminance(FActiveColors->Palette()[kOtherExtensionsSlot], 2.0), FParams,
               FMain.Scratch);
  const int left = static_cast<int>(box[0]), right = static_cast<int>(box[1]);
  const int top = static_cast<int>(box[2]), bottom = static_cast<int>(box[3]);
  if (!FNames || bottom - top <= iTREEMAPTEXTHEIGHT || right - left < iTREEMAPTEXTMINWIDTH) return;
  const TDiskSizeInfo& ds = FDiskSizes[source];
  const std::vector<std::u16string> words =
      SplitAtBlanks(Translate(u"      可用空间:") + u" [" + ds.itempath + u"]");
  DrawFittedLine(words, SizeText(std::min(ds.freespace, ds.totalspace)), left + 4, top, right - 2,
                 top + iTREEMAPTEXTHEIGHT);
}

void TTreemapRenderer::DrawFolderLabel(TNodeId node, const TPixelRect& r) {
  const TMFT_RECORD& rec = *FTree.Data(node).Record;
  std::u16string name(NameOf(rec));
  const char16_t delimiter = FStore ? FStore->PathDelimiter() : u'/';
  if (name.empty() || name.back() != delimiter) name += delimiter;
  if (FTree.Parent(node) == kInvisibleRoot && RootCaption)
    if (auto caption = RootCaption(FStore)) name = *caption;
  const uint64_t size = FAllocated ? rec.SubFoldersTotSizeAlloc() : rec.SubFoldersTotSize();
  DrawFittedLine(SplitAtBlanks(name), u"(" + SizeText(size) + u")", r.Left + 4, r.Top,
                 r.Right - 2, r.Top + iTREEMAPTEXTHEIGHT);
}

void TTreemapRenderer::DrawFittedLine(const std::vector<std::u16string>& words,
                                      const std::u16string& last, int left, int top, int right,
                                      int bottom) {
  if (right <= left) return;
  const std::u16string text = FitPathEllipsis(
      words, last, right - left, [this](std::u16string_view t) { return Text->TextWidth(t); });
  Text->DrawLine(left, top, text, kTextColor, left, top, right, bottom);
}

void TTreemapRenderer::DrawLeafLabel(const TMFT_RECORD& rec, const TPixelRect& r) {
  uint64_t size;
  if (rec.IsFolder())
    size = FAllocated ? rec.SubFoldersTotSizeAlloc() : rec.SubFoldersTotSize();
  else
    size = FAllocated ? rec.AllocSize : rec.FileSize;
  const int left = r.Left + 4, top = r.Top, right = r.Right - 2, bottom = r.Bottom;
  if (right <= left) return;
  const int lineHeight = std::max(Text->LineHeight(), 1);
  const std::vector<std::u16string> lines =
      WrapWithEllipsis(SplitAtBlanks(NameOf(rec)), u"(" + SizeText(size) + u")", right - left,
                       (bottom - top) / lineHeight,
                       [this](std::u16string_view t) { return Text->TextWidth(t); });
  int y = top;
  for (const std::u16string& line : lines) {
    Text->DrawLine(left, y, line, kTextColor, left, top, right, bottom);
    y += lineHeight;
  }
}

void TTreemapRenderer::DrawFrame(const TPixelRect& r) {
  // Down the left edge and along the bottom in the darker grey, then up the right edge
  // and back along the top in the lighter one; each line leaves out its end point.
  const int x = r.Left, y = r.Top, w = r.Width(), h = r.Height();
  TTreemapBitmap& b = *FBitmap;
  for (int i = 0; i < h; ++i) b.SetPixel(x, y + i, kFrameDark);
  for (int i = 0; i < w; ++i) b.SetPixel(x + i, y + h, kFrameDark);
  for (int i = 0; i < h; ++i) b.SetPixel(x + w, y + h - i, kFrameLight);
  for (int i = 0; i < w; ++i) b.SetPixel(x + w - i, y, kFrameLight);
}
