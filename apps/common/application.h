// Starting a windowed program's toolkit: a display is checked for first, so that its absence (or
// pixels the toolkit cannot paint) is one clear line on standard error and a non-zero exit, never
// the toolkit's abort or crash. The toolkit's own warnings are kept off standard error.
#pragma once

#include <QApplication>
#include <memory>

namespace tessel::apps {

// The application object, or null after writing "<program>: <why>" to standard error. The
// program's own arguments are not handed to the toolkit: its options are the program's alone.
std::unique_ptr<QApplication> startApplication(const char* programName);

// Exit status of a program that could not start its toolkit.
inline constexpr int kNoDisplayStatus = 1;

}  // namespace tessel::apps
