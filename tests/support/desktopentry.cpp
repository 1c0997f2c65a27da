/*
 * Reads the keys of one group from a desktop entry file and, separately, turns an Exec string into
 * an argument list. Escapes come off in two layers: read resolves those of the value, and
 * substitute, given the result, splits it into words and resolves the ones inside double quotes.
 * Each word carries whether it was quoted, because that decides if an empty field code may drop
 * the argument.
 */
#include "desktopentry.h"

#include <QFile>
#include <QTextStream>

namespace desktopentry {

namespace {

QString unescapeValue(const QString &value)
{
    static const QHash<QChar, QChar> escapes = {
        {QLatin1Char('s'), QLatin1Char(' ')},  {QLatin1Char('n'), QLatin1Char('\n')},
        {QLatin1Char('t'), QLatin1Char('\t')}, {QLatin1Char('r'), QLatin1Char('\r')},
        {QLatin1Char('\\'), QLatin1Char('\\')},
    };
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // The index moves past the escaped character, so two backslashes and an n give a backslash
        // and an n, not a line break. Unknown escapes and a final backslash are kept as written.
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size() && escapes.contains(value[i + 1]))
            out += escapes.value(value[++i]);
        else
            out += value[i];
    }
    return out;
}

// One word of an Exec line with its quotes removed, and whether any of it
// was quoted.
struct Word
{
    QString text;
    bool quoted = false;
};

QList<Word> splitWords(const QString &exec)
{
    QList<Word> words;
    Word word;
    bool inWord = false, inQuotes = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()
                       && QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                word.text += exec[++i];
            } else {
                word.text += c;
            }
        } else if (c == QLatin1Char(' ')) {
            if (inWord)
                words << word;
            word = Word();
            inWord = false;
        } else if (c == QLatin1Char('"')) {
            // A quote starts a word even with nothing inside it, so "" yields an empty argument
            // while a run of spaces yields none.
            inQuotes = word.quoted = inWord = true;
        } else {
            word.text += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

} // namespace

QMap<QString, QString> read(const QString &path, const QString &group)
{
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    QTextStream in(&file);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines without a key before the equals sign are skipped, and a repeated key keeps its
        // last value.
        if (inGroup && equals > 0)
            keys.insert(line.left(equals).trimmed(), unescapeValue(line.mid(equals + 1).trimmed()));
    }
    return keys;
}

QStringList substitute(const QString &exec, const QHash<QChar, QString> &fields)
{
    QStringList arguments;
    for (const Word &word : splitWords(exec)) {
        const QString &text = word.text;
        // With no file, an unquoted %f vanishes, but --in=%f still yields --in= and a quoted "%f"
        // an empty argument.
        const bool codeAlone = !word.quoted && text.size() == 2 && text[0] == QLatin1Char('%')
            && text[1] != QLatin1Char('%');
        if (codeAlone) {
            const QString value = fields.value(text[1]);
            if (!value.isEmpty())
                arguments << value;
            continue;
        }
        QString argument;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != QLatin1Char('%') || i + 1 >= text.size()) {
                argument += text[i];
                continue;
            }
            const QChar code = text[++i];
            argument += code == QLatin1Char('%') ? QString(code) : fields.value(code);
        }
        arguments << argument;
    }
    return arguments;
}

} // namespace desktopentry
