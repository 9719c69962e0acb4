// The version dialog of the windowed programs: icon, the platform line, the description, the
// version, company and copyright, and OK. OK and Escape close it.
#pragma once

#include <QDialog>
#include <string>

#include "apps/common/program.h"

namespace tessel::apps {

struct VersionDialogTexts {
  std::string platformLine;   // the static line under the icon
  std::string captionSuffix;  // the caption is FileDescription followed by it
};

class VersionDialog : public QDialog {
 public:
  VersionDialog(QWidget* owner, const Program& program, const VersionDialogTexts& texts);
};

// Shows the dialog modally and returns when it is closed.
void showVersionDialog(QWidget* owner, const Program& program, const VersionDialogTexts& texts);

}  // namespace tessel::apps
