// Texts between the core (UTF-16 std::u16string, built-in texts looked up by
// Translate) and Qt (QString, which is UTF-16 too, so nothing is re-encoded).
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "base/translate.h"

inline QString QStr(std::u16string_view s) {
  return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

inline std::u16string U16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// The translation of a built-in text, for a widget.
inline QString Tr(std::u16string_view builtIn) { return QStr(Translate(builtIn)); }

// The same for a built-in text that means different things in different places (the
// File menu and the Files column are both "文件"): the catalogue's entry for this
// context, else the plain translation.
inline QString TrIn(const char* context, std::u16string_view builtIn) {
  const std::u16string utf16(builtIn);
  const QString key = QString::fromLatin1(context) + QChar(0x04) + QStr(utf16);
  if (const auto found = TranslateUtf8(key.toStdString())) return QString::fromStdString(*found);
  return Tr(builtIn);
}
