/*
 * A modal checklist for choosing several scan sources at once: drives, devices and custom folders,
 * with custom folders added or removed here. ShowFor fills the list from the current source list
 * and the saved folders, keeping earlier checks by entry text, and opens without blocking.
 * Checking is handled by the dialog, not the view: a click or the space bar toggles an entry, and
 * Ctrl+A and Ctrl+D set all entries. On OK, a selection where one checked path lies inside another
 * is refused with a warning. Otherwise the custom folders are saved to the configuration and the
 * dialog is accepted, and CheckedSources returns the chosen kinds and paths in list order.
 */
#include "ui/select_multiple_dialog.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/debugutils.h"
#include "app/ini_file.h"
#include "app/source_overlap.h"
#include "base/name_codec.h"
#include "ui/device_folder_dialog.h"
#include "ui/dialog_buttons.h"
#include "ui/folder_picker.h"
#include "ui/message_box.h"
#include "ui/ui_text.h"

namespace {

// Each item stores its source kind (as an int) and its scan path beside the display text.
constexpr int kKindRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;

// Source kinds other than drives, custom folders and portable devices are not offered in this
// list.
bool Listed(TSourceKind kind) { return IsDriveKind(kind) || kind == DT_USERFOLDER || kind == DT_MTPDEVICE; }

// The check state is stored as an int, so it is compared as one.
bool Checked(const QListWidgetItem* item) { return item->data(Qt::CheckStateRole).toInt() == Qt::Checked; }

}  // namespace

TfrmSelectMultiple::TfrmSelectMultiple(QWidget* owner, TIniFile& config) : QDialog(owner), FConfig(config) {
  setObjectName(QStringLiteral("frmSelectMultiple"));
  setModal(true);
  setSizeGripEnabled(true);
  resize(480, 420);

  clbDrives = new QListWidget(this);
  clbDrives->setObjectName(QStringLiteral("clbDrives"));
  clbDrives->setSelectionMode(QAbstractItemView::SingleSelection);
  clbDrives->setUniformItemSizes(true);
  clbDrives->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The filter intercepts the space bar (see eventFilter).
  clbDrives->installEventFilter(this);
  // The entries are not checkable by the view itself: a click anywhere on an entry,
  // its box included, toggles it exactly once (see Toggle).
  connect(clbDrives, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Toggle(item); });

  SelectAll1 = new QAction(this);
  SelectAll1->setObjectName(QStringLiteral("SelectAll1"));
  SelectAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  SelectNone1 = new QAction(this);
  SelectNone1->setObjectName(QStringLiteral("SelectNone1"));
  SelectNone1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  for (QAction* a : {SelectAll1, SelectNone1}) {
    // Each action is added to both the list and the dialog, with a context covering the dialog's
    // children, so the shortcuts work from any control in the dialog and also appear in the list's
    // context menu.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    clbDrives->addAction(a);
    addAction(a);
  }
  connect(SelectAll1, &QAction::triggered, this, [this] { SetAllChecked(true); });
  connect(SelectNone1, &QAction::triggered, this, [this] { SetAllChecked(false); });

  btnAddFolder = new QPushButton(this);
  btnAddFolder->setObjectName(QStringLiteral("btnAddFolder"));
  // These buttons do not become the default button when focused, so Enter keeps going to the
  // dialog's own buttons.
  btnAddFolder->setAutoDefault(false);
  btnRemoveFolder = new QPushButton(this);
  btnRemoveFolder->setObjectName(QStringLiteral("btnRemoveFolder"));
  btnRemoveFolder->setAutoDefault(false);
  btnAddDeviceFolder = new QPushButton(this);
  btnAddDeviceFolder->setObjectName(QStringLiteral("btnAddDeviceFolder"));
  btnAddDeviceFolder->setAutoDefault(false);
  connect(btnAddFolder, &QPushButton::clicked, this, [this] { AddFolder(); });
  connect(btnAddDeviceFolder, &QPushButton::clicked, this, [this] { AddDeviceFolder(); });
  connect(btnRemoveFolder, &QPushButton::clicked, this, [this] { RemoveFolder(); });
  FButtons = MakeOkCancel(this, true);
  connect(FButtons, &QDialogButtonBox::accepted, this, [this] { OkClicked(); });

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(btnAddFolder);
  bottom->addWidget(btnAddDeviceFolder);
  bottom->addWidget(btnRemoveFolder);
  bottom->addStretch(1);
  bottom->addWidget(FButtons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(clbDrives, 1);
  layout->addLayout(bottom);
  ApplyCaptions();
}

void TfrmSelectMultiple::ApplyCaptions() {
  setWindowTitle(Tr(u"选择多个"));
  btnAddFolder->setText(Tr(u"添加文件夹") + QStringLiteral("..."));
  btnAddDeviceFolder->setText(Tr(u"添加设备文件夹") + QStringLiteral("..."));
  btnRemoveFolder->setText(Tr(u"删除文件夹"));
  SelectAll1->setText(Tr(u"全选"));
  SelectNone1->setText(Tr(u"全不选"));
  TranslateOkCancel(FButtons);
}

void TfrmSelectMultiple::ShowFor(const TSourceList& sources, std::shared_ptr<TPortableDeviceBackend> devices) {
  FDevices = std::move(devices);
  // Without a device backend there are no devices to browse, so that button is disabled.
  btnAddDeviceFolder->setEnabled(FDevices != nullptr);
  ApplyCaptions();
  // The style draws an item's box in a shade of the window colour, which on the dark
  // background all but vanishes: an unchecked entry would look like no box at all.
  QPalette palette = QApplication::palette();
  // A Base colour with lightness under 128 marks a dark palette. The Window colour is then set to
  // a light grey, which the item boxes are drawn with.
  if (palette.color(QPalette::Base).lightness() < 128) palette.setColor(QPalette::Window, QColor(0xb0, 0xb0, 0xb0));
  clbDrives->setPalette(palette);
  LoadList(sources);
  // Centres the dialog over its parent before showing it.
  if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
  // open() shows the dialog window-modal and returns at once. The result is delivered through
  // accept, not a return value.
  open();
  clbDrives->setFocus();
}

void TfrmSelectMultiple::LoadList(const TSourceList& sources) {
  // Checked entries are remembered by their text before the list is cleared, so reopening the
  // dialog keeps their checks. Every entry with a remembered text is checked again.
  std::vector<QString> remembered;
  for (int i = 0; i < clbDrives->count(); ++i)
    if (Checked(clbDrives->item(i))) remembered.push_back(clbDrives->item(i)->text());
  auto wasChecked = [&](const std::u16string& text) {
    return std::find(remembered.begin(), remembered.end(), QStr(text)) != remembered.end();
  };
  clbDrives->clear();
  for (const TSourceItem& item : sources.Items)
    if (Listed(item.Kind)) AddEntry(item.Text, item.Kind, item.Path.empty() ? item.Text : item.Path, wasChecked(item.Text));
  // Custom folders the source list does not show yet (it is built from the same keys,
  // so normally none).
  for (const std::u16string& folder : LoadUserFolders(FConfig))
    if (clbDrives->findItems(QStr(folder), Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
      AddEntry(folder, DT_USERFOLDER, folder, wasChecked(folder));
  // Selecting the first row gives the space bar and Remove a current entry to act on.
  if (clbDrives->count() > 0) clbDrives->setCurrentRow(0);
}

void TfrmSelectMultiple::AddEntry(const std::u16string& text, TSourceKind kind, const std::u16string& path,
                                  bool checked) {
  auto* item = new QListWidgetItem(QStr(text), clbDrives);
  // The item is deliberately not user-checkable, so the view never toggles it on its own. The box
  // is still drawn because a check state is set.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setData(Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
  item->setData(kKindRole, static_cast<int>(kind));
  item->setData(kPathRole, QStr(path));
}

void TfrmSelectMultiple::Toggle(QListWidgetItem* item) {
  // With no current item, as with an empty list, nothing happens.
  if (item) item->setData(Qt::CheckStateRole, Checked(item) ? Qt::Unchecked : Qt::Checked);
}

void TfrmSelectMultiple::SetAllChecked(bool checked) {
  for (int i = 0; i < clbDrives->count(); ++i)
    clbDrives->item(i)->setData(Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
}

bool TfrmSelectMultiple::eventFilter(QObject* watched, QEvent* event) {
  // The space bar toggles the current entry, as a click does.
  if (watched == clbDrives && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Only an unmodified space is taken, and returning true keeps the list from handling it as
    // well.
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
      Toggle(clbDrives->currentItem());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmSelectMultiple::AddFolder() {
  // The picker calls back with the chosen folder, which is then added.
  PickFolder(this, QString(), [this](const QString& folder) { AddCustomFolder(folder); });
}

void TfrmSelectMultiple::AddDeviceFolder() {
  if (FDevices) PickDeviceFolder(this, FDevices, [this](const QString& folder) { AddCustomFolder(folder); });
}

void TfrmSelectMultiple::AddCustomFolder(const QString& folder) {
  // A new folder uses its path as both text and path, and starts unchecked.
  AddEntry(U16(folder), DT_USERFOLDER, U16(folder), false);
  // The new row becomes current, so it can be removed or toggled straight away.
  clbDrives->setCurrentRow(clbDrives->count() - 1);
}

void TfrmSelectMultiple::RemoveFolder() {
  QListWidgetItem* item = clbDrives->currentItem();
  // Drives and devices come from the system, not from this list: only custom folders go.
  if (!item || item->data(kKindRole).toInt() != DT_USERFOLDER) return;
  // Deleting the item also removes it from the list widget.
  delete item;
}

std::vector<TScanSource> TfrmSelectMultiple::CheckedSources() const {
  std::vector<TScanSource> sources;
  for (int i = 0; i < clbDrives->count(); ++i) {
    const QListWidgetItem* item = clbDrives->item(i);
    if (Checked(item))
      sources.push_back({static_cast<TSourceKind>(item->data(kKindRole).toInt()), U16(item->data(kPathRole).toString())});
  }
  return sources;
}

void TfrmSelectMultiple::OkClicked() {
  // rows maps each position in paths back to its list row, because FindContainedSource answers
  // with positions in paths.
  std::vector<int> rows;
  std::vector<std::u16string> paths;
  for (int i = 0; i < clbDrives->count(); ++i)
    if (Checked(clbDrives->item(i))) {
      rows.push_back(i);
      paths.push_back(U16(clbDrives->item(i)->data(kPathRole).toString()));
    }
  if (const auto overlap = FindContainedSource(paths)) {
    // The pair's first position is the contained path and its second is the one that contains it.
    QListWidgetItem* inner = clbDrives->item(rows[overlap->first]);
    QListWidgetItem* outer = clbDrives->item(rows[overlap->second]);
    clbDrives->setCurrentItem(inner);
    ShowMessageBox(this,
                   QLatin1Char('"') + inner->text() + QStringLiteral("\"\n") + Tr(u"包含在") + QStringLiteral("\n\"") +
                       outer->text() + QStringLiteral("\"\n\n") + Tr(u"不能同时选择它们."),
                   QMessageBox::Warning);
    // The dialog stays open, with the contained entry made current, so the user can uncheck one of
    // the two.
    return;
  }
  std::vector<std::u16string> folders;
  for (int i = 0; i < clbDrives->count(); ++i)
    if (clbDrives->item(i)->data(kKindRole).toInt() == DT_USERFOLDER) folders.push_back(U16(clbDrives->item(i)->text()));
  try {
    SaveUserFolders(FConfig, folders);
  } catch (const std::exception& e) {
    // The folders stay in the configuration in memory, so this session keeps them; the
    // user learns that the next start will not.
    LogLine(std::string("SaveUserFolders: ") + e.what());
    // The error is shown over the parent window, because this dialog is accepted right after. It
    // is accepted even when saving fails.
    ShowMessageBox(parentWidget(),
                   Tr(u"无法保存配置文件") + QStringLiteral("\n") + QString::fromStdString(FConfig.FileName()) +
                       QStringLiteral("\n") + QStr(NameFromBytes(e.what())),
                   QMessageBox::Critical);
  }
  accept();
}
