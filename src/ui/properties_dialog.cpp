/*
 * Builds a read-only Properties dialog from the entries it is given and the size format of the
 * views. One entry that has a record gets a detailed form: a scrolling path box, type, sizes,
 * dates and attributes, plus owner, permissions and link target read from the file system when the
 * entry is local. Any other input (several entries, one without a record, or none) gets a summary
 * of the item count, contained files and folders, and total sizes. Every value is a selectable
 * label, so it can be copied.
 */
#include "ui/properties_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QVBoxLayout>

#include "base/name_codec.h"
#include "export/date_text.h"
#include "platform/file_entry.h"
#include "ui/ui_text.h"

namespace {

// Shows the size in the views' unit, followed by the exact byte count in parentheses. When the
// format already displays bytes, both texts are equal and the number appears only once.
QString SizeText(const TValueFormat& format, uint64_t bytes) {
  TValueFormat exact = format;
  exact.DisplayMode = TSizeDisplayMode::Bytes;
  const QString plain = QStr(format.FormatSize(bytes));
  const QString inBytes = QStr(exact.FormatSize(bytes));
  // Adds the parenthesised byte text only when it differs from the plain text.
  return plain == inBytes ? plain : plain + QStringLiteral(" (") + inBytes + u')';
}

// Date and time in local time; the view's columns show only the date.
QString DateText(TDateTime utc) { return utc == 0 ? QStringLiteral("-") : QStr(ExportDateTimeText(UtcToLocal(utc))); }

// Values are selectable with mouse and keyboard but not editable, so they can be copied out of the
// dialog.
QLabel* Value(const QString& text) {
  auto* label = new QLabel(text);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  return label;
}

}  // namespace

TPropertiesDialog::TPropertiesDialog(const std::vector<TPropertiesEntry>& entries, const TValueFormat& format,
                                     QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("dlgProperties"));
  setWindowTitle(TrIn("properties", u"属性"));
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  // Each row's value label gets the given object name, so a row can be found by name.
  auto row = [&](const char* name, const char16_t* label, const QString& value) {
    QLabel* v = Value(value);
    v->setObjectName(QString::fromLatin1(name));
    form->addRow(Tr(label), v);
  };

  // The detailed form needs the record's fields, so a single entry without a record falls through
  // to the summary branch.
  if (entries.size() == 1 && entries[0].Record) {
    const TPropertiesEntry& e = entries[0];
    const TMFT_RECORD& r = *e.Record;
    // The path as bytes, used only to query the file system for ownership below.
    const std::string bytes = NameToBytes(e.Path);
    // A long path scrolls in its box instead of being cut off, and copies whole.
    auto* path = new QLineEdit(QStr(e.Path));
    path->setObjectName(QStringLiteral("edPropPath"));
    path->setReadOnly(true);
    // Starting the cursor at 0 shows the beginning of a long path rather than its end.
    path->setCursorPosition(0);
    path->setMinimumWidth(440);
    form->addRow(Tr(u"路径:"), path);
    QString type;
    if (r.IsFolder()) {
      type = Tr(u"文件夹");
    } else {
      QMimeDatabase mime;
      // Contents decide for a file of this machine; the name for a listed one.
      const QMimeType t = e.Local ? mime.mimeTypeForFile(QStr(e.Path)) : mime.mimeTypeForFile(QStr(e.Path), QMimeDatabase::MatchExtension);
      // Uses the readable description with the MIME name in parentheses, or only the MIME name
      // when the database has no description.
      type = t.comment().isEmpty() ? t.name() : t.comment() + QStringLiteral(" (") + t.name() + u')';
    }
    row("lblPropType", u"类型:", type);
    row("lblPropSize", u"大小:", SizeText(format, r.SubFoldersTotSize()));
    row("lblPropAllocated", u"占用空间:", SizeText(format, r.SubFoldersTotSizeAlloc()));
    if (r.IsFolder())
      row("lblPropContains", u"包含:",
          QStr(FormatCount(static_cast<int64_t>(r.SubFoldersNumFiles()))) + u' ' + Tr(u"个文件") + QStringLiteral(", ") +
              QStr(FormatCount(static_cast<int64_t>(r.SubFoldersNumDirs()))) + u' ' + Tr(u"个文件夹"));
    row("lblPropModified", u"修改时间:", DateText(r.ModifiedDate));
    row("lblPropCreated", u"创建时间:", DateText(r.CreatedDate));
    row("lblPropAccessed", u"访问时间:", DateText(r.LastAccessDate));
    row("lblPropAttributes", u"属性:", QStr(AttributeLetters(r.DOSAttrib)));
    // Ownership exists only for files of this machine. When the file is no longer found, the owner
    // row shows a note and the permission and link rows are left out.
    if (e.Local) {
      const TEntryOwnership o = OwnershipOf(bytes);
      if (o.Found) {
        row("lblPropOwner", u"所有者:", QString::fromStdString(o.Owner) + u':' + QString::fromStdString(o.Group));
        row("lblPropPermissions", u"权限:", QString::fromLatin1(o.Permissions.c_str()));
        if (o.Link) row("lblPropLink", u"链接目标:", QStr(NameFromBytes(o.LinkTarget)));
      } else {
        row("lblPropOwner", u"所有者:", Tr(u"(已不存在)"));
      }
    }
  } else {
    // Totals are accumulated over the selection. For example, a folder holding 3 files and 2
    // subfolders, plus one separate file, gives 4 files and 3 folders, because the folder itself
    // counts as one.
    uint64_t size = 0, allocated = 0;
    int64_t files = 0, folders = 0;
    for (const TPropertiesEntry& e : entries) {
      // An entry without a record still counts in the item row but adds nothing to the totals.
      if (!e.Record) continue;
      size += e.Record->SubFoldersTotSize();
      allocated += e.Record->SubFoldersTotSizeAlloc();
      if (e.Record->IsFolder()) {
        files += e.Record->SubFoldersNumFiles();
        folders += 1 + e.Record->SubFoldersNumDirs();
      } else {
        ++files;
      }
    }
    // The item count is the number of entries passed in, records or not.
    row("lblPropItems", u"项目:", QStr(FormatCount(static_cast<int64_t>(entries.size()))));
    row("lblPropContains", u"包含:",
        QStr(FormatCount(files)) + u' ' + Tr(u"个文件") + QStringLiteral(", ") + QStr(FormatCount(folders)) + u' ' +
            Tr(u"个文件夹"));
    row("lblPropSize", u"大小:", SizeText(format, size));
    row("lblPropAllocated", u"占用空间:", SizeText(format, allocated));
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  buttons->button(QDialogButtonBox::Close)->setText(Tr(u"关闭"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // A fixed size constraint sizes the dialog to its contents and keeps the user from resizing it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

}
