// What the plugin asks its guard process and what the guard answers: one line
// of text each way, the same header on both sides. The guard reads a file the
// way the 3D view will add it and says which way worked, so the view tries only
// that one on its own context.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace guardprotocol {

// The ways a file can be added, in the order they are tried: the path as
// given, the same with the STEP reader forced, then the ASCII alias of the
// file, and the alias with the STEP reader forced.
enum class Way { Direct, ForcedStep, Alias, AliasForcedStep };

// The reader the STEP ways force.
constexpr const char *stepReader = "STEP";

// The name of a way on the wire, and back.
const char *wayName(Way way);
std::optional<Way> wayFromName(std::string_view name);
// Whether a way reads the alias, and whether it forces the STEP reader.
bool usesAlias(Way way);
bool forcesStep(Way way);
// The ways to try, in their order: the STEP ways only for a STEP file read
// without a forced reader, the alias ways only when there is an alias. The
// guard and the 3D view (with or without a guard) both follow this list.
std::vector<Way> waysFor(bool stepRetry, bool hasAlias);

// Paths are the bytes the library gets: the file name's own bytes on POSIX,
// UTF-8 on Windows.
struct Request
{
    std::uint64_t id = 0;
    std::string path;
    std::string alias; // empty: no alias to fall back to
    std::optional<std::string> forceReader;
    std::optional<std::string> skipContentCheck;
    bool stepRetry = false; // a STEP file without a forced reader
    bool check = false;     // run the library's check first and say what it found
    // The time the client gives the whole request; 0: none. The guard gives up
    // drawing the scene shortly before it, so that it can say why.
    std::uint32_t timeLimitMs = 0;
};

// What the guard says of a request, in this order: that it took the request
// (at once, so that a guard that stopped answering shows), then for a request
// with `check` that the library has a reader for the file (or the refusal),
// then the verdict. A line that is no request is answered at once with an
// error instead, which carries the line's id (0 when it has none).
// A file the reader opened besides the one it was asked to read, as it was
// when opened: its path as opened (absolute) and its identity.
struct NamedFile
{
    std::string path;
    platform::FileIdentity identity;

    bool operator==(const NamedFile &other) const { return path == other.path && identity == other.identity; }
};

struct Answer
{
    enum class Kind { Taken, Checked, Read, Refused, Error };
    // Why a file was refused. The drawing causes: the file was read, but its
    // first frame needs more memory than the guard's limit, or more time
    // than the request's; a guard may end after either (it cannot stop a
    // frame halfway), so it is not sent another request.
    enum class Cause {
        Library,
        UnsupportedExtension,
        UnsupportedContent,
        NamedNotAFile, // the file names an entry that is not a regular file; the reason is its path
        DrawingMemory,
        DrawingTime
    };

    std::uint64_t id = 0;
    Kind kind = Kind::Refused;
    Way way = Way::Direct;        // Read: the way that worked; Checked: Direct or Alias, the path that passed
    Cause cause = Cause::Library; // when refused
    std::string reason;           // Refused: the library's refusal; Error: what is wrong with the request
    std::vector<NamedFile> named; // Read: every other file the read opened
};

// Each encoding is one line ending in '\n'; a decoder takes the line with or
// without it and answers nothing for a line that is not of its kind.
std::string encode(const Request &request);
std::string encode(const Answer &answer);
std::optional<Request> decodeRequest(std::string_view line);
std::optional<Answer> decodeAnswer(std::string_view line);

// The longest line either side takes, its line end included: a request
// holds two paths, an answer a reason and the files a read opened. A longer
// line is not buffered to its end.
constexpr std::size_t maxLineBytes = std::size_t(1) << 20;

// The error answer to a line that `decodeRequest` refuses, or, when `cut`,
// to the start of a line too long to take.
Answer errorFor(std::string_view line, bool cut = false);

// Cuts the bytes that come in into lines of at most `maxLineBytes`. A longer
// line comes out as soon as it passes the bound, cut there and marked; the
// rest of it, up to its line end, is dropped.
class LineCutter
{
public:
    struct Line
    {
        std::string text; // without its line end
        bool cut = false;
    };
    // Takes `bytes`; what comes out are the lines they end or cut, in order.
    std::vector<Line> feed(std::string_view bytes);

private:
    std::string m_partial;
    bool m_dropping = false; // within the rest of a cut line
};

// The first line a guard writes, once the library's readers are loaded.
constexpr std::string_view readyLine = "ready";
// The exit status of a guard whose allocation failed under its memory limit.
constexpr int memoryExitCode = 86;
// The exit status of a guard that could not set its memory limit: it reads nothing.
constexpr int limitExitCode = 87;

// Field values travel percent-encoded: '%', tabs, line ends and other control
// bytes become %XX, every other byte stays as it is.
std::string escape(std::string_view text);
std::optional<std::string> unescape(std::string_view text);

} // namespace guardprotocol
