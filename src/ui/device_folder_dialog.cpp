#include "ui/device_folder_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <thread>

#include "app/debugutils.h"
#include "ui/dialog_buttons.h"
#include "ui/ui_text.h"

namespace {

constexpr int kNodeRole = Qt::UserRole;
constexpr int kPollMs = 20;
// Why an entry cannot be chosen: a "/"-joined source name cannot reach it.
constexpr std::u16string_view kNoSourceName = u"此路径中有名称包含 \"/\", 无法选择";

// A device's name as shown: a control character (a line break, a tab) as the
// replacement mark, which every font draws, so that one name stays one line and
// nothing in it is invisible. The name itself is what the source name is made of.
QString Shown(std::u16string_view name) {
  QString text = QStr(name);
  for (QChar& c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QChar(QChar::ReplacementCharacter);
  return text;
}

}  // namespace

TfrmDeviceFolder::TfrmDeviceFolder(QWidget* owner, std::shared_ptr<TPortableDeviceBackend> devices)
    : QDialog(owner), FBrowser(std::make_shared<TDeviceFolderBrowser>(std::move(devices))) {
  setObjectName(QStringLiteral("frmDeviceFolder"));
  setModal(true);
  setSizeGripEnabled(true);
  resize(440, 400);

  lblDeviceFolder = new QLabel(this);
  lblDeviceFolder->setObjectName(QStringLiteral("lblDeviceFolder"));
  tvDeviceFolders = new QTreeWidget(this);
  tvDeviceFolders->setObjectName(QStringLiteral("tvDeviceFolders"));
  tvDeviceFolders->setHeaderHidden(true);
  tvDeviceFolders->setColumnCount(1);
  lblDeviceFolder->setBuddy(tvDeviceFolders);
  lblDeviceNote = new QLabel(this);
  lblDeviceNote->setObjectName(QStringLiteral("lblDeviceNote"));
  lblDeviceNote->setWordWrap(true);
  FButtons = MakeOkCancel(this, true);

  connect(tvDeviceFolders, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Request(NodeOf(item)); });
  connect(tvDeviceFolders, &QTreeWidget::currentItemChanged, this, [this] { UpdateChoice(); });
  connect(FButtons, &QDialogButtonBox::accepted, this, [this] {
    const int node = NodeOf(tvDeviceFolders->currentItem());
    if (node < 0 || !OkButton(FButtons)->isEnabled()) return;
    FChosen = FNodes[static_cast<size_t>(node)].Source;
    accept();
  });
  FPoll.setInterval(kPollMs);
  connect(&FPoll, &QTimer::timeout, this, [this] { Poll(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblDeviceFolder);
  layout->addWidget(tvDeviceFolders, 1);
  layout->addWidget(lblDeviceNote);
  layout->addWidget(FButtons);

  setWindowTitle(Tr(u"选择设备文件夹"));
  lblDeviceFolder->setText(Tr(u"选择要扫描的设备或文件夹:"));
  Request(-1);
  UpdateChoice();
}

TfrmDeviceFolder::~TfrmDeviceFolder() {
  FPoll.stop();
  if (!FTask->Running() || FTask->Finished()) return;
  // A device can take seconds to list a large folder: the window does not wait for it.
  // The listing holds only what it shares (the browser, its result), so it may end
  // after the dialog; a thread of its own waits for it and lets it go.
  FTask->Cancel();
  try {
    std::thread([task = std::move(FTask)] { task->Wait(); }).detach();
  } catch (const std::exception&) {
    // No thread to be had: the task was destroyed on the way out, and that waited.
  }
}

int TfrmDeviceFolder::NodeOf(const QTreeWidgetItem* item) const { return item ? item->data(0, kNodeRole).toInt() : -1; }

void TfrmDeviceFolder::Request(int node) {
  if (node >= 0) {
    const auto n = static_cast<size_t>(node);
    if (FListed[n] || FGone.count(FNodes[n].Device)) return;
    FListed[n] = true;
  }
  FQueue.push_back(node);
  if (!FTask->Running()) StartNext();
}

void TfrmDeviceFolder::StartNext() {
  // A device that went away is not asked again for what was waiting.
  while (!FQueue.empty() && FQueue.front() >= 0 && FGone.count(FNodes[static_cast<size_t>(FQueue.front())].Device))
    FQueue.pop_front();
  if (FQueue.empty()) return;
  auto listing = std::make_shared<TListing>();
  listing->Node = FQueue.front();
  FQueue.pop_front();
  const TDeviceFolder parent = listing->Node >= 0 ? FNodes[static_cast<size_t>(listing->Node)] : TDeviceFolder{};
  FListing = listing;
  tvDeviceFolders->setCursor(Qt::BusyCursor);
  SetNote(Tr(u"正在读取设备..."));
  FTask->Start([browser = FBrowser, listing, parent](TBackgroundTask&) {
    try {
      listing->Folders = listing->Node < 0 ? browser->Devices() : browser->Folders(parent);
    } catch (const TDeviceGone& e) {
      listing->Gone = true;
      listing->Error = e.what();
    } catch (const std::exception& e) {
      listing->Error = e.what();
    }
  });
  FPoll.start();
}

void TfrmDeviceFolder::Poll() {
  if (!FTask->Finished()) return;
  FPoll.stop();
  FTask->Wait();
  const std::shared_ptr<TListing> listing = std::move(FListing);
  Show(*listing);
  if (!FQueue.empty()) {
    StartNext();
    return;
  }
  tvDeviceFolders->unsetCursor();
  UpdateChoice();
  // What went wrong is said, whichever entry is current.
  if (listing->Node >= 0 && !listing->Error.empty()) {
    const TDeviceFolder& folder = FNodes[static_cast<size_t>(listing->Node)];
    SetNote(listing->Gone ? GoneText(folder.Device) : FErrors[static_cast<size_t>(listing->Node)]);
  }
}

void TfrmDeviceFolder::Show(const TListing& listing) {
  if (!listing.Error.empty()) LogLine("Device folders: " + listing.Error);
  if (listing.Node < 0) {
    for (const TDeviceFolder& device : listing.Folders) AddNode(nullptr, device);
    if (!FItems.empty() && !tvDeviceFolders->currentItem()) tvDeviceFolders->setCurrentItem(FItems.front());
    return;
  }
  const auto node = static_cast<size_t>(listing.Node);
  QTreeWidgetItem* item = FItems[node];
  if (listing.Gone) {
    // Nothing on it can be chosen or opened any more; its entries stay to be seen.
    FGone.insert(FNodes[node].Device);
    QTreeWidgetItem* device = item;
    while (device->parent()) device = device->parent();
    device->setDisabled(true);
    return;
  }
  if (!listing.Error.empty()) FErrors[node] = Tr(u"无法读取此文件夹") + QStringLiteral(": ") + Shown(FNodes[node].Name);
  for (const TDeviceFolder& folder : listing.Folders) AddNode(item, folder);
  if (item->childCount() == 0) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void TfrmDeviceFolder::AddNode(QTreeWidgetItem* parent, const TDeviceFolder& folder) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvDeviceFolders);
  item->setText(0, Shown(folder.Name));
  item->setData(0, kNodeRole, static_cast<int>(FNodes.size()));
  item->setIcon(0, style()->standardIcon(parent ? QStyle::SP_DirIcon : QStyle::SP_DriveHDIcon));
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  if (folder.Source.empty()) item->setToolTip(0, Tr(kNoSourceName));
  FNodes.push_back(folder);
  FItems.push_back(item);
  FListed.push_back(false);
  FErrors.emplace_back();
}

QString TfrmDeviceFolder::GoneText(int device) const {
  for (const TDeviceFolder& node : FNodes)
    if (node.Device == device) return Tr(u"设备已断开连接") + QStringLiteral(": ") + Shown(node.Name);
  return Tr(u"设备已断开连接");
}

void TfrmDeviceFolder::UpdateChoice() {
  const int node = NodeOf(tvDeviceFolders->currentItem());
  const TDeviceFolder* folder = node >= 0 ? &FNodes[static_cast<size_t>(node)] : nullptr;
  const bool gone = folder && FGone.count(folder->Device);
  OkButton(FButtons)->setEnabled(folder && !gone && !folder->Source.empty());
  if (FTask->Running()) return;  // the note says that the device is being read
  if (!folder) SetNote(FNodes.empty() ? Tr(u"没有连接的设备") : QString());
  else if (gone) SetNote(GoneText(folder->Device));
  else if (!FErrors[static_cast<size_t>(node)].isEmpty()) SetNote(FErrors[static_cast<size_t>(node)]);
  else if (folder->Source.empty()) SetNote(Tr(kNoSourceName));
  else SetNote({});
}

void TfrmDeviceFolder::SetNote(const QString& text) {
  lblDeviceNote->setText(text);
  lblDeviceNote->setVisible(!text.isEmpty());
}

TfrmDeviceFolder* PickDeviceFolder(QWidget* owner, std::shared_ptr<TPortableDeviceBackend> devices,
                                   std::function<void(const QString&)> chosen) {
  auto* dialog = new TfrmDeviceFolder(owner, std::move(devices));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::accepted, dialog,
                   [dialog, chosen = std::move(chosen)] { chosen(QStr(dialog->ChosenSource())); });
  if (owner) dialog->move(owner->window()->geometry().center() - dialog->rect().center());
  dialog->open();
  dialog->findChild<QTreeWidget*>(QStringLiteral("tvDeviceFolders"))->setFocus();
  return dialog;
}
