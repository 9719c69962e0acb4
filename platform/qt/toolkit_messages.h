// The toolkit's own messages kept off a windowed program's standard error, which carries the kit's
// words alone: the copies of its message boxes and why it could not start. The toolkit's debug,
// information and warning messages (a runtime directory it falls back from, a font it replaces)
// tell a user of the program nothing to act on, and would stand between those lines. Its critical
// and fatal messages still go out as it writes them: they come before a failure and say why.
#pragma once

namespace tessel::dialogs {

// Installs the filter for the whole process, before the application object is made (the toolkit
// warns while it starts). A user who asks the toolkit for its messages (QT_LOGGING_RULES or
// QT_DEBUG_PLUGINS set) gets them all.
void dropToolkitWarnings();

}  // namespace tessel::dialogs
