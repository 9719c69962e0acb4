// The toolkit's message filter.
#include "platform/qt/toolkit_messages.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace tessel::dialogs {
namespace {

// The handler the filter passes the messages it keeps to; the toolkit's handler is process-wide.
QtMessageHandler passedOn = nullptr;

bool asked(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

void filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
  if (passedOn != nullptr) {
    passedOn(type, context, message);
    return;
  }
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  std::fflush(stderr);
}

}  // namespace

void dropToolkitWarnings() {
  if (asked("QT_LOGGING_RULES") || asked("QT_DEBUG_PLUGINS")) return;
  QtMessageHandler previous = qInstallMessageHandler(filter);
  if (previous != filter) passedOn = previous;
}

}  // namespace tessel::dialogs
