// The one way the 3D view calls into the rendering library: every call that
// can throw runs inside `attempt`, so no exception reaches Qt or the host.
#pragma once

#include <QByteArray>
#include <QDebug>

#include <exception>
#include <utility>

namespace librarycall {

// Runs `call` and answers whether it completed. On an exception `onError`
// receives the text of a standard exception, or null for any other.
template <typename Call, typename OnError> bool attempt(Call &&call, OnError &&onError)
{
    try {
        std::forward<Call>(call)();
        return true;
    } catch (const std::exception &e) {
        onError(e.what());
    } catch (...) {
        onError(nullptr);
    }
    return false;
}

// Runs `call`, swallowing any exception.
template <typename Call> bool attempt(Call &&call)
{
    return attempt(std::forward<Call>(call), [](const char *) {});
}

// The log form of a failure: "[SolidPane] <phrase>: <text> <extra...>" for a
// standard exception, "[SolidPane] <phrase> <extra...>" for any other.
template <typename... Extra> void logFailure(const char *phrase, const char *text, const Extra &...extra)
{
    QDebug line = qDebug();
    line << "[SolidPane]";
    if (text)
        line << (QByteArray(phrase) + ':').constData() << text;
    else
        line << phrase;
    ((line << extra), ...);
}

// An attempt that writes the usual failure line.
template <typename Call, typename... Extra>
bool attemptLogged(const char *phrase, Call &&call, const Extra &...extra)
{
    return attempt(std::forward<Call>(call),
                   [&](const char *text) { logFailure(phrase, text, extra...); });
}

} // namespace librarycall
