// The kit's private modules: the pieces that link something heavy (FreeType and fontconfig, X11,
// Qt) live beside the library as modules and are loaded on first use, so that a program that never
// draws text, shows a window or opens the panel never pays for loading them.
#pragma once

#include <cstdint>
#include <string>

namespace tessel::platform {

// Raised whenever the interface between the library and a module changes; a module built for
// another value is refused rather than called.
inline constexpr uint32_t kModuleAbi = 1;

// Every module exports one C function of this name and type. It returns the module's interface
// (a pointer whose type the module and its user agree on) for the ABI the caller was built with,
// or null when the module was built for another.
inline constexpr const char* kModuleEntryName = "tessel_module_entry";
using ModuleEntry = void* (*)(uint32_t abi);

// The directory the modules lie in: "tessel" beside the directory holding libtessel.so, in the
// build tree as after installation.
std::string moduleDirectory();

// Loads module `fileName` (e.g. "libtessel_fonts.so") from the module directory and returns its
// interface, or null with the reason in `error`. A module stays loaded for the life of the process
// (objects it made may outlive any caller, and Qt cannot be unloaded), and each module is loaded at
// most once: later calls return the interface of the first successful load.
void* loadModule(const std::string& fileName, std::string* error = nullptr);

}  // namespace tessel::platform
