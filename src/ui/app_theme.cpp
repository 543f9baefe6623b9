/*
 * Sets the application's Qt style and palette. SetupQuorvelTheme picks the Windows or Fusion style
 * and asks the desktop settings portal over D-Bus only when the setting leaves the choice open. It
 * then installs either the hand-built dark palette or the style's standard one. The accent colour
 * it returns is later handed to each view by ApplyViewSelectionColors, which overrides only the
 * Active and Inactive highlight roles.
 */
#include "ui/app_theme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

// Takes the three channels out of a TColor with GetRValue, GetGValue and GetBValue, because QColor
// takes them separately.
QColor FromBgr(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The highlight colour the dark palette starts from; the views use it at 0.8 luminance.
constexpr TColor kDarkHighlight = RGBColor(0x2a, 0x82, 0xda);

QPalette DarkPalette() {
  QPalette p;
  const QColor window(0x2d, 0x2d, 0x2d), text(0xe6, 0xe6, 0xe6), disabled(0x80, 0x80, 0x80);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  p.setColor(QPalette::AlternateBase, QColor(0x28, 0x28, 0x28));
  p.setColor(QPalette::ToolTipBase, window);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, disabled);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, QColor(0xff, 0x50, 0x50));
  p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
  p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
  p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
  p.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
  p.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
  p.setColor(QPalette::Link, QColor(0x5a, 0xa9, 0xff));
  p.setColor(QPalette::Highlight, FromBgr(kDarkHighlight));
  p.setColor(QPalette::HighlightedText, Qt::white);
  // setColor without a group sets all three groups, so only the Disabled group gets the grey here;
  // Active and Inactive keep the light text set above.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, disabled);
  p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x50));
  return p;
}

}  // namespace

bool DesktopPrefersDark() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
  call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
  // The portal answers at once or not at all; start-up does not wait for it long.
  const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
  // A timeout or a missing portal gives an error reply rather than a ReplyMessage, so both end
  // here as "not dark".
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  // A variant inside a variant: 1 means "prefer dark".
  QVariant v = reply.arguments().first();
  // Unwraps QDBusVariant layers until a plain value remains, so one or two levels of wrapping both
  // reach toUInt; a value that is not a number converts to 0, which reads as not dark.
  while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
    v = v.value<QDBusVariant>().variant();
  return v.toUInt() == 1;
}

TThemeValues SetupQuorvelTheme(int uiTheme, bool runningAsSystem, bool classic) {
  // If the Windows style cannot be created, create returns null and Fusion is installed instead.
  QStyle* style = classic ? QStyleFactory::create(QStringLiteral("Windows")) : nullptr;
  QApplication::setStyle(style ? style : QStyleFactory::create(QStringLiteral("Fusion")));
  // An explicit Light or Dark setting and the system account skip the portal; && short-circuits,
  // so DesktopPrefersDark runs only when askDesktop holds.
  const bool askDesktop = uiTheme != uitLight && uiTheme != uitDark && !runningAsSystem;
  const bool desktopDark = askDesktop && DesktopPrefersDark();
  const TThemeValues values = ThemeValues(uiTheme, desktopDark, runningAsSystem, kDarkHighlight);
  // standardPalette is read from the style just installed, so the light palette matches whichever
  // of Windows or Fusion was chosen.
  QApplication::setPalette(values.Dark ? DarkPalette() : QApplication::style()->standardPalette());
  return values;
}

void ApplyViewSelectionColors(QWidget* view, const TThemeValues& theme) {
  QPalette p = view->palette();
  const QColor accent = FromBgr(theme.Accent);
  const QColor text = p.color(QPalette::Text);
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(g, QPalette::Highlight, accent);
    // Selected text keeps the view's normal text colour instead of HighlightedText; the Disabled
    // group keeps what the application palette gave it.
    p.setColor(g, QPalette::HighlightedText, text);
  }
  view->setPalette(p);
}
