// Dialog font and units.
#include "platform/qt/dialog_font.h"

#include <QFontMetrics>
#include <QStringList>

namespace tessel::dialogs {

QFont dialogFont() {
  QFont font;
  font.setFamilies(QStringList{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
  font.setPointSize(9);
  return font;
}

QSize dialogUnits(const QFont& font, int x, int y) {
  QFontMetrics metrics(font);
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  int baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  int baseY = metrics.height();
  return QSize(x * baseX / 4, y * baseY / 8);
}

QRect dialogRect(const QFont& font, int x, int y, int width, int height) {
  QSize origin = dialogUnits(font, x, y);
  QSize size = dialogUnits(font, width, height);
  return QRect(origin.width(), origin.height(), size.width(), size.height());
}

}  // namespace tessel::dialogs
