// Finds the Tessel library's primitives in that library's own handle.
#include "apps/ts_vbas/tessel_primitives.h"

#include <dlfcn.h>

#include "lib/tessel.h"

namespace ts_vbas {
namespace {

template <typename F>
bool lookUp(void* library, const char* name, F*& entry) {
  entry = reinterpret_cast<F*>(dlsym(library, name));
  return entry != nullptr;
}

// The handle of the Tessel library that is loaded for ts_vbas: the object holding frmOpen, a name
// ts_vbas does not define itself. dlsym on that handle searches the Tessel library before anything
// else, whatever the order of the process's global scope, so it finds the library's own routines.
bool resolve(TesselPrimitives& p) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&frmOpen), &info) == 0 || info.dli_fname == nullptr) return false;
  void* library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
  if (library == nullptr) return false;
  // The handle is kept: the Tessel library is a dependency of ts_vbas and stays loaded with it.
  return lookUp(library, "outb", p.outb) && lookUp(library, "outdw", p.outdw) &&
         lookUp(library, "indw", p.indw) && lookUp(library, "vmrd_b", p.vmrd_b) &&
         lookUp(library, "vmrd_w", p.vmrd_w) && lookUp(library, "vmrd_d", p.vmrd_d) &&
         lookUp(library, "vmwr_b", p.vmwr_b) && lookUp(library, "vmwr_w", p.vmwr_w) &&
         lookUp(library, "vmwr_d", p.vmwr_d);
}

}  // namespace

const TesselPrimitives* tesselPrimitives() {
  static const TesselPrimitives* const found = [] {
    static TesselPrimitives primitives{};
    return resolve(primitives) ? &primitives : nullptr;
  }();
  return found;
}

}  // namespace ts_vbas
