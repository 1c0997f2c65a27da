#include "guardprotocol.h"

#include <array>
#include <charconv>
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

constexpr std::array<Named<Answer::Kind>, 4> answerKinds = {{
    {Answer::Kind::Taken, "taken"},
    {Answer::Kind::Checked, "checked"},
    {Answer::Kind::Read, readKind},
    {Answer::Kind::Refused, refusedKind},
}};

constexpr std::array<Named<Answer::Cause>, 5> causes = {{
    {Answer::Cause::Library, "library"},
    {Answer::Cause::UnsupportedExtension, "extension"},
    {Answer::Cause::UnsupportedContent, "content"},
    {Answer::Cause::DrawingMemory, "drawing-memory"},
    {Answer::Cause::DrawingTime, "drawing-time"},
}};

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

std::optional<Request> decodeRequest(std::string_view line)
{
    const std::vector<std::string_view> fields = splitTabs(line);
    if (fields.size() < 2 || fields[0] != readKind)
        return std::nullopt;
    Request request;
    const std::optional<std::uint64_t> id = parseId(fields[1]);
    if (!id)
        return std::nullopt;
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
    if (!wellFormed || !hasPath || request.path.empty())
        return std::nullopt;
    return request;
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
        break;
    case Answer::Kind::Refused:
        appendField(line, "cause", nameIn(causes, answer.cause));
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
        }
    });
    const bool needsWay = answer.kind == Answer::Kind::Read || answer.kind == Answer::Kind::Checked;
    if (!wellFormed || !known || (needsWay && !hasWay))
        return std::nullopt;
    return answer;
}

} // namespace guardprotocol
