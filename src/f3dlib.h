// Small bridges between Qt and the rendering library: file-system paths,
// the library's enum answers, and the once-per-process plugin loading.
#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <string>

namespace f3dlib {

// A path for the library. On POSIX it is built from the file name's bytes
// (wide characters would go through the C locale, which fails on non-ASCII).
std::filesystem::path toFsPath(const QString &path);
// The same path as the bytes a guard request carries.
std::string libraryBytes(const QString &path);

// The value of an enum answered by the library. Its values are fixed; its type
// name differs between library builds, so callers hold it with `auto`.
template <typename Enum> constexpr int enumValue(Enum value)
{
    return static_cast<int>(value);
}

// Whether a readability answer of the scene means "some reader accepts it".
template <typename Availability> constexpr bool isSupported(Availability answer)
{
    return enumValue(answer) == 0;
}

// Whether an option type answer is the boolean type.
template <typename OptionType> constexpr bool isBoolType(OptionType type)
{
    return enumValue(type) == 0;
}

// Loads the library's reader plugins the first time it is called in a process.
void ensurePluginsLoaded();

// Whether one of the library's readers is made for files with this suffix
// (lower case, without the dot). Reads no file; true when the library
// cannot tell.
bool hasReaderFor(const QString &suffix);

} // namespace f3dlib
