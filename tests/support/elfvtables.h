// Reads the virtual function tables of an ELF shared library (x86-64): for a
// vtable symbol, the demangled name of the function in each slot, taken from
// the dynamic relocations that fill the table at load time.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace elfvtables {

// Slots of each requested vtable (mangled symbol name, e.g. "_ZTVN3f3d6detail10scene_implE"),
// in slot order, as demangled function names ("f3d::detail::scene_impl::clear()").
// Throws std::runtime_error when the file cannot be read or a table is missing.
std::map<std::string, std::vector<std::string>> read(const std::string &libraryPath,
                                                     const std::vector<std::string> &vtableSymbols);

} // namespace elfvtables
