#include "guardprotocol.h"

#include <array>
#include <charconv>
#include <utility>
#include <vector>

namespace guardprotocol {

namespace {

struct WayRow
{
    Way way;
    const char *name;
    bool alias;
    bool step;
};
constexpr std::array<WayRow, 4> ways = {{
    {Way::Direct, "direct", false, false},
    {Way::ForcedStep, "step", false, true},
    {Way::Alias, "alias", true, false},
    {Way::AliasForcedStep, "alias-step", true, true},
}};

const WayRow &rowOf(Way way)
{
    for (const WayRow &row : ways)
        if (row.way == way)
            return row;
    return ways.front();
}

constexpr std::string_view readKind = "read";
constexpr std::string_view refusedKind = "refused";

// A value and its name on the wire.
template <typename Value> struct Named
{
    Value value;
    std::string_view name;
};

template <typename Value, std::size_t count>
std::string_view nameIn(const std::array<Named<Value>, count> &table, Value value)
{
    for (const Named<Value> &row : table)
        if (row.value == value)
            return row.name;
    return table.front().name;
}

template <typename Value, std::size_t count>
std::optional<Value> valueIn(const std::array<Named<Value>, count> &table, std::string_view name)
{
    for (const Named<Value> &row : table)
        if (row.name == name)
            return row.value;
    return std::nullopt;
}

constexpr std::array<Named<Answer::Kind>, 5> answerKinds = {{
    {Answer::Kind::Taken, "taken"},
    {Answer::Kind::Checked, "checked"},
    {Answer::Kind::Read, readKind},
    {Answer::Kind::Refused, refusedKind},
    {Answer::Kind::Error, "error"},
}};

constexpr std::array<Named<Answer::Cause>, 6> causes = {{
    {Answer::Cause::Library, "library"},
    {Answer::Cause::UnsupportedExtension, "extension"},
    {Answer::Cause::UnsupportedContent, "content"},
    {Answer::Cause::NamedNotAFile, "named_not_a_file"},
    {Answer::Cause::DrawingMemory, "drawing-memory"},
    {Answer::Cause::DrawingTime, "drawing-time"},
}};

// A named file travels as its identity's six numbers and then its path, all
// separated by ':' (the path, last, may hold any byte).
constexpr std::size_t identityNumbers = 6;

std::string encodeNamed(const NamedFile &file)
{
    const platform::FileIdentity &id = file.identity;
    std::string text;
    for (const std::string &number :
         {std::to_string(id.volume), std::to_string(id.fileHigh), std::to_string(id.fileLow), std::to_string(id.size),
          std::to_string(id.modified), std::to_string(id.changed)}) {
        text += number;
        text += ':';
    }
    return text + file.path;
}

template <typename Number> bool parseNumber(std::string_view text, Number *value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::optional<NamedFile> decodeNamed(std::string_view text)
{
    std::string_view parts[identityNumbers];
    for (std::string_view &part : parts) {
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        part = text.substr(0, colon);
        text.remove_prefix(colon + 1);
    }
    NamedFile file;
    platform::FileIdentity &id = file.identity;
    if (!parseNumber(parts[0], &id.volume) || !parseNumber(parts[1], &id.fileHigh)
        || !parseNumber(parts[2], &id.fileLow) || !parseNumber(parts[3], &id.size)
        || !parseNumber(parts[4], &id.modified) || !parseNumber(parts[5], &id.changed) || text.empty())
        return std::nullopt;
    file.path = std::string(text);
    return file;
}

std::vector<std::string_view> splitTabs(std::string_view line)
{
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

std::optional<std::uint64_t> parseId(std::string_view text)
{
    std::uint64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return id;
}

void appendField(std::string &line, std::string_view key, std::string_view value)
{
    line += '\t';
    line += key;
    line += '=';
    line += escape(value);
}

// Hands each "key=value" field after the kind and the id to `take`, the value
// unescaped; false when a field is malformed.
template <typename Take> bool forEachField(const std::vector<std::string_view> &fields, Take take)
{
    for (std::size_t i = 2; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos || equals == 0)
            return false;
        std::optional<std::string> value = unescape(field.substr(equals + 1));
        if (!value)
            return false;
        take(field.substr(0, equals), std::move(*value));
    }
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

const char *wayName(Way way)
{
    return rowOf(way).name;
}

std::optional<Way> wayFromName(std::string_view name)
{
    for (const WayRow &row : ways)
        if (name == row.name)
            return row.way;
    return std::nullopt;
}

bool usesAlias(Way way)
{
    return rowOf(way).alias;
}

bool forcesStep(Way way)
{
    return rowOf(way).step;
}

std::vector<Way> waysFor(bool stepRetry, bool hasAlias)
{
    std::vector<Way> result;
    for (const WayRow &row : ways)
        if ((stepRetry || !row.step) && (hasAlias || !row.alias))
            result.push_back(row.way);
    return result;
}

std::string escape(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '%') {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string encode(const Request &request)
{
    std::string line(readKind);
    line += '\t';
    line += std::to_string(request.id);
    appendField(line, "path", request.path);
    if (!request.alias.empty())
        appendField(line, "alias", request.alias);
    if (request.forceReader)
        appendField(line, "force_reader", *request.forceReader);
    if (request.skipContentCheck)
        appendField(line, "skip_content_check", *request.skipContentCheck);
    if (request.stepRetry)
        appendField(line, "step_retry", "1");
    if (request.check)
        appendField(line, "check", "1");
    if (request.timeLimitMs > 0)
        appendField(line, "time_limit_ms", std::to_string(request.timeLimitMs));
    line += '\n';
    return line;
}

namespace {

// The request on `line`; none with what is wrong in `problem`.
std::optional<Request> parseRequest(std::string_view line, std::string *problem)
{
    const auto refuse = [problem](const char *why) {
        *problem = why;
        return std::nullopt;
    };
    const std::vector<std::string_view> fields = splitTabs(line);
    if (fields[0] != readKind)
        return refuse("not a read request");
    Request request;
    const std::optional<std::uint64_t> id = fields.size() < 2 ? std::nullopt : parseId(fields[1]);
    if (!id)
        return refuse("no request id");
    request.id = *id;
    bool hasPath = false;
    const bool wellFormed = forEachField(fields, [&](std::string_view key, std::string value) {
        if (key == "path") {
            request.path = std::move(value);
            hasPath = true;
        } else if (key == "alias") {
            request.alias = std::move(value);
        } else if (key == "force_reader") {
            request.forceReader = std::move(value);
        } else if (key == "skip_content_check") {
            request.skipContentCheck = std::move(value);
        } else if (key == "step_retry") {
            request.stepRetry = value == "1";
        } else if (key == "check") {
            request.check = value == "1";
        } else if (key == "time_limit_ms") {
            const std::optional<std::uint64_t> limit = parseId(value);
            request.timeLimitMs = limit && *limit <= UINT32_MAX ? std::uint32_t(*limit) : 0;
        }
        // Unknown fields are left for newer guards.
    });
    if (!wellFormed)
        return refuse("a field is not key=value with its value escaped");
    if (!hasPath || request.path.empty())
        return refuse("no path");
    return request;
}

} // namespace

std::optional<Request> decodeRequest(std::string_view line)
{
    std::string problem;
    return parseRequest(line, &problem);
}

Answer errorFor(std::string_view line, bool cut)
{
    Answer answer;
    answer.kind = Answer::Kind::Error;
    const std::vector<std::string_view> fields = splitTabs(line);
    if (fields.size() >= 2 && fields[0] == readKind)
        answer.id = parseId(fields[1]).value_or(0);
    if (cut)
        answer.reason = "the request is longer than " + std::to_string(maxLineBytes) + " bytes";
    else
        parseRequest(line, &answer.reason);
    return answer;
}

std::vector<LineCutter::Line> LineCutter::feed(std::string_view bytes)
{
    std::vector<Line> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (!m_dropping) {
            // The bound counts the line end too.
            const std::size_t room = maxLineBytes - 1 - m_partial.size();
            m_partial.append(piece.substr(0, room));
            if (piece.size() > room) {
                lines.push_back(Line{std::exchange(m_partial, std::string()), true});
                m_dropping = true;
            }
        }
        if (end == std::string_view::npos)
            break;
        if (m_dropping)
            m_dropping = false;
        else
            lines.push_back(Line{std::exchange(m_partial, std::string()), false});
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

std::string encode(const Answer &answer)
{
    std::string line(nameIn(answerKinds, answer.kind));
    line += '\t';
    line += std::to_string(answer.id);
    switch (answer.kind) {
    case Answer::Kind::Taken:
        break;
    case Answer::Kind::Checked:
    case Answer::Kind::Read:
        appendField(line, "way", wayName(answer.way));
        if (answer.kind == Answer::Kind::Read)
            for (const NamedFile &file : answer.named)
                appendField(line, "named", encodeNamed(file));
        break;
    case Answer::Kind::Refused:
        appendField(line, "cause", nameIn(causes, answer.cause));
        appendField(line, "reason", answer.reason);
        break;
    case Answer::Kind::Error:
        appendField(line, "reason", answer.reason);
        break;
    }
    line += '\n';
    return line;
}

std::optional<Answer> decodeAnswer(std::string_view line)
{
    const std::vector<std::string_view> fields = splitTabs(line);
    if (fields.size() < 2)
        return std::nullopt;
    Answer answer;
    const std::optional<Answer::Kind> kind = valueIn(answerKinds, fields[0]);
    if (!kind)
        return std::nullopt;
    answer.kind = *kind;
    const std::optional<std::uint64_t> id = parseId(fields[1]);
    if (!id)
        return std::nullopt;
    answer.id = *id;
    bool hasWay = false;
    bool known = true;
    const bool wellFormed = forEachField(fields, [&](std::string_view key, std::string value) {
        if (key == "way") {
            const std::optional<Way> way = wayFromName(value);
            known = known && way.has_value();
            answer.way = way.value_or(Way::Direct);
            hasWay = true;
        } else if (key == "cause") {
            const std::optional<Answer::Cause> cause = valueIn(causes, value);
            known = known && cause.has_value();
            answer.cause = cause.value_or(Answer::Cause::Library);
        } else if (key == "reason") {
            answer.reason = std::move(value);
        } else if (key == "named") {
            const std::optional<NamedFile> file = decodeNamed(value);
            known = known && file.has_value();
            if (file)
                answer.named.push_back(*file);
        }
    });
    const bool needsWay = answer.kind == Answer::Kind::Read || answer.kind == Answer::Kind::Checked;
    if (!wellFormed || !known || (needsWay && !hasWay))
        return std::nullopt;
    return answer;
}

} // namespace guardprotocol
