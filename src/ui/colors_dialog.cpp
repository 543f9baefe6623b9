/*
 * Builds the Colors dialog: a row with the theme and colour-by choices, a grid of palette swatches
 * beside extension edits, an embedded colour picker, and the action buttons. FPalette is the
 * working copy of the palette. FSelected ties together the checked swatch, the picker and the
 * focused extension edit, and each change made in the picker is written into that slot. Callers
 * read Palette, FileExtensions, ColorBySize and UITheme after accept, while theme changes go out
 * through OnThemePreview as soon as they are made.
 */
#include "ui/colors_dialog.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/ui_text.h"

namespace {

QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
TColor FromQColor(const QColor& c) { return RGBColor(c.red(), c.green(), c.blue()); }

// A 28x16 chip filled with the colour and framed in grey, so a colour close to the background
// still shows its edge; adjusted(0,0,-1,-1) keeps the right and bottom lines inside the pixmap.
QIcon SwatchIcon(TColor c) {
  QPixmap chip(28, 16);
  chip.fill(ToQColor(c));
  QPainter p(&chip);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawRect(chip.rect().adjusted(0, 0, -1, -1));
  return QIcon(chip);
}

}  // namespace

TfrmSetColors::TfrmSetColors(const TTreemapColors& colors, int uiTheme, QWidget* parent)
    : QDialog(parent), FPalette(colors.Palette()), FInitialTheme(uiTheme) {
  setObjectName(QStringLiteral("frmSetColors"));
  auto* column = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  lblTheme = new QLabel(this);
  cbTheme = new QComboBox(this);
  cbTheme->setObjectName(QStringLiteral("cbTheme"));
  // Three empty items whose texts ApplyTranslatedCaptions fills in; their indexes are the theme
  // values 0 Auto, 1 Light and 2 Dark.
  cbTheme->addItems({QString(), QString(), QString()});
  // Any theme value outside 0..2 is shown as Auto.
  cbTheme->setCurrentIndex(uiTheme >= 0 && uiTheme <= 2 ? uiTheme : 0);
  lblTheme->setBuddy(cbTheme);
  lblColorBy = new QLabel(this);
  rbSize = new QRadioButton(this);
  rbSize->setObjectName(QStringLiteral("rbSize"));
  rbExtension = new QRadioButton(this);
  rbExtension->setObjectName(QStringLiteral("rbExtension"));
  (colors.ColorBySize() ? rbSize : rbExtension)->setChecked(true);
  top->addWidget(lblTheme);
  top->addWidget(cbTheme);
  top->addSpacing(24);
  top->addWidget(lblColorBy);
  top->addWidget(rbSize);
  top->addWidget(rbExtension);
  top->addStretch(1);
  column->addLayout(top);

  auto* middle = new QHBoxLayout;
  auto* slotGrid = new QGridLayout;
  slotGrid->setHorizontalSpacing(6);
  slotGrid->setVerticalSpacing(2);
  lblColor = new QLabel(this);
  lblExtensions = new QLabel(this);
  slotGrid->addWidget(lblColor, 0, 0);
  slotGrid->addWidget(lblExtensions, 0, 1);
  FSwatchGroup = new QButtonGroup(this);
  // An exclusive group keeps exactly one swatch checked, the one matching FSelected.
  FSwatchGroup->setExclusive(true);
  const TTM_FILEEXTENSIONS& lists = colors.FileExtensions();
  for (int i = 0; i < kPaletteSlots; ++i) {
    auto* swatch = new QToolButton(this);
    swatch->setObjectName(QStringLiteral("clPalette%1").arg(i + 1));
    swatch->setCheckable(true);
    swatch->setText(QString::number(i + 1));
    swatch->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    swatch->setIconSize(QSize(28, 16));
    swatch->setMinimumWidth(64);
    // The button id is the slot index, which idClicked hands to SelectSlot.
    FSwatchGroup->addButton(swatch, i);
    FSwatches[static_cast<size_t>(i)] = swatch;
    auto* edit = new QLineEdit(QStr(lists[static_cast<size_t>(i)]), this);
    edit->setObjectName(QStringLiteral("edExt%1").arg(i + 1));
    edit->setMinimumWidth(320);
    edit->installEventFilter(this);
    edExt[static_cast<size_t>(i)] = edit;
    slotGrid->addWidget(swatch, i + 1, 0);
    slotGrid->addWidget(edit, i + 1, 1);
    // "All other extensions" has no list.
    if (i == kOtherExtensionsSlot) edit->setVisible(false);
  }
  middle->addLayout(slotGrid);
  FPicker = new QColorDialog(this);
  FPicker->setObjectName(QStringLiteral("ColorPicker"));
  FPicker->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
  // Qt::Widget makes the colour dialog a child embedded in this layout instead of a window of its
  // own; NoButtons hides its OK and Cancel.
  FPicker->setWindowFlags(Qt::Widget);
  middle->addWidget(FPicker, 1, Qt::AlignTop);
  column->addLayout(middle, 1);

  auto* buttons = new QHBoxLayout;
  btnDefault = new QPushButton(this);
  btnDefault->setObjectName(QStringLiteral("btnDefault"));
  btnColorBlind = new QPushButton(this);
  btnColorBlind->setObjectName(QStringLiteral("btnColorBlind"));
  btnDefaultExt = new QPushButton(this);
  btnDefaultExt->setObjectName(QStringLiteral("btnDefaultExt"));
  btnOK = new QPushButton(this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Without autoDefault these buttons never become the default when focused, so Enter always
  // reaches OK.
  for (QPushButton* b : {btnDefault, btnColorBlind, btnDefaultExt}) b->setAutoDefault(false);
  buttons->addWidget(btnDefault);
  buttons->addWidget(btnColorBlind);
  buttons->addWidget(btnDefaultExt);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  column->addLayout(buttons);

  // The swatches and picker are loaded before the connections below exist, so none of this setup
  // counts as an edit or a preview.
  SetPalette(FPalette);
  SelectSlot(0);
  UpdateExtensionEdits();
  ApplyTranslatedCaptions();

  connect(FSwatchGroup, &QButtonGroup::idClicked, this, [this](int slot) { SelectSlot(slot); });
  // currentColorChanged also fires while the user drags in the picker, so each intermediate colour
  // is stored and its swatch redrawn at once.
  connect(FPicker, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
    // The picker writes into the chosen slot, never back while it is being loaded.
    if (FLoadingPicker || !c.isValid()) return;
    FPalette[static_cast<size_t>(FSelected)] = FromQColor(c);
    ShowSwatch(FSelected);
  });
  connect(rbSize, &QRadioButton::toggled, this, [this] { UpdateExtensionEdits(); });
  // activated fires only for a user's choice, not for setCurrentIndex, so the initial index set
  // above sends no preview.
  connect(cbTheme, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    if (OnThemePreview) OnThemePreview(index);
  });
  connect(btnDefault, &QPushButton::clicked, this, [this] { SetPalette(DefaultPalette()); });
  connect(btnColorBlind, &QPushButton::clicked, this, [this] { SetPalette(ColorBlindPalette()); });
  connect(btnDefaultExt, &QPushButton::clicked, this, [this] {
    const TTM_FILEEXTENSIONS defaults = DefaultFileExtensions();
    // Resets the lists of the slots before kOtherExtensionsSlot only; the palette and the
    // colour-by choice stay as they are.
    for (int i = 0; i < kOtherExtensionsSlot; ++i) edExt[static_cast<size_t>(i)]->setText(QStr(defaults[static_cast<size_t>(i)]));
  });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // -1 asks the owner to go back to its previous appearance; nothing is sent when the box still
  // shows the theme the dialog started with.
  connect(this, &QDialog::rejected, this, [this] {
    // The preview goes: the appearance the window had before.
    if (OnThemePreview && cbTheme->currentIndex() != FInitialTheme) OnThemePreview(-1);
  });
}

void TfrmSetColors::ApplyTranslatedCaptions() {
  setWindowTitle(TrIn("colors dialog", u"颜色"));
  lblColor->setText(TrIn("colors dialog", u"颜色"));
  btnOK->setText(Tr(u"确定"));
  btnCancel->setText(Tr(u"取消"));
  btnDefault->setText(Tr(u"默认"));
  btnDefaultExt->setText(Tr(u"默认"));
  btnColorBlind->setText(Tr(u"色盲"));
  lblColorBy->setText(Tr(u"颜色由") + QLatin1Char(':'));
  rbSize->setText(Tr(u"大小  ").trimmed());
  rbExtension->setText(Tr(u"扩展名"));
  lblExtensions->setText(Tr(u"文件扩展名"));
  lblTheme->setText(Tr(u"UI 主题"));
  cbTheme->setItemText(0, Tr(u"自动"));
  cbTheme->setItemText(1, Tr(u"亮"));
  cbTheme->setItemText(2, Tr(u"暗"));
}

void TfrmSetColors::ShowSwatch(int slot) { FSwatches[static_cast<size_t>(slot)]->setIcon(SwatchIcon(FPalette[static_cast<size_t>(slot)])); }

void TfrmSetColors::SetPalette(const TTM_PALLETE& palette) {
  FPalette = palette;
  for (int i = 0; i < kPaletteSlots; ++i) ShowSwatch(i);
  // Selecting the current slot again reloads the picker with that slot's new colour after a whole
  // palette was replaced.
  SelectSlot(FSelected);
}

void TfrmSetColors::SelectSlot(int slot) {
  if (slot < 0 || slot >= kPaletteSlots) return;
  FSelected = slot;
  FSwatches[static_cast<size_t>(slot)]->setChecked(true);
  // The flag is raised only around setCurrentColor, whose currentColorChanged signal arrives while
  // it is still set.
  FLoadingPicker = true;
  FPicker->setCurrentColor(ToQColor(FPalette[static_cast<size_t>(slot)]));
  FLoadingPicker = false;
}

void TfrmSetColors::UpdateExtensionEdits() {
  // The lists count only when colouring by extension.
  const bool byExtension = rbExtension->isChecked();
  // The hidden edit of the other-extensions slot is enabled or disabled with the rest, which has
  // no visible effect.
  for (QLineEdit* e : edExt) e->setEnabled(byExtension);
  lblExtensions->setEnabled(byExtension);
  btnDefaultExt->setEnabled(byExtension);
}

bool TfrmSetColors::eventFilter(QObject* watched, QEvent* event) {
  // Entering a slot's list chooses that slot's colour in the picker.
  if (event->type() == QEvent::FocusIn)
    for (int i = 0; i < kPaletteSlots; ++i)
      if (watched == edExt[static_cast<size_t>(i)]) SelectSlot(i);
  // The focus event is never consumed, so the edit still receives its focus.
  return QDialog::eventFilter(watched, event);
}

TTM_FILEEXTENSIONS TfrmSetColors::FileExtensions() const {
  TTM_FILEEXTENSIONS lists;
  // Every slot is read, including the hidden one, whose edit keeps the text it was created with.
  for (int i = 0; i < kPaletteSlots; ++i) lists[static_cast<size_t>(i)] = U16(edExt[static_cast<size_t>(i)]->text());
  return lists;
}

bool TfrmSetColors::ColorBySize() const { return rbSize->isChecked(); }

// currentIndex is -1 only when the box has no current item, and that maps to Auto.
int TfrmSetColors::UITheme() const { return cbTheme->currentIndex() < 0 ? 0 : cbTheme->currentIndex(); }
