// A deterministic mutation run over the routines that read SQL text through the lexer: the
// splitter, the parameter finder, the statement at the caret, the kind classifiers, the case
// changes and the cast stripping. It starts from the texts of corpus/, changes them with the
// pieces that trouble a lexer (quotes, tags, comment marks, every kind of line break, characters
// whose case changes their length, lone surrogates) and checks what must hold of every text.
// Under AddressSanitizer and UndefinedBehaviorSanitizer a read past a text or a bad cast stops
// the run; the input that did it is printed first.
//
// KORVALDE_FUZZ_SECONDS sets how long it runs (default 2), KORVALDE_FUZZ_SEED the first seed;
// KORVALDE_FUZZ_ITERATION=n runs the n-th input of that seed alone, to replay a failure.

#include "sql/uFuncoes.h"

#include "platform/pg/SqlLexer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// The text being tried, kept where a dying run can still print it.
std::string g_current;

std::string escaped(const QString& text)
{
    std::string out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7f && u != '\\') {
            out += char(u);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(u));
            out += buffer;
        }
    }
    return out;
}

#if defined(__SANITIZE_ADDRESS__)
void printCurrent()
{
    std::fprintf(stderr, "\nfuzz input: \"%s\"\n", g_current.c_str());
}
#endif

// The pieces a lexer can stumble on.
const QStringList& tokens()
{
    static const QStringList list = {
        QStringLiteral("'"), QStringLiteral("''"), QStringLiteral("\""), QStringLiteral("E'"),
        QStringLiteral("e'\\'"), QStringLiteral("U&'"), QStringLiteral("N'"), QStringLiteral("$"),
        QStringLiteral("$$"), QStringLiteral("$a$"), QStringLiteral("$A$"), QStringLiteral("$1"),
        QStringLiteral("--"), QStringLiteral("/*"), QStringLiteral("*/"), QStringLiteral("\r"),
        QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral(";"), QStringLiteral(":"),
        QStringLiteral("::"), QStringLiteral(":p"), QStringLiteral(":P"), QStringLiteral("["),
        QStringLiteral("]"), QStringLiteral("("), QStringLiteral(")"), QStringLiteral("\\"),
        QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("::text"), QStringLiteral("::integer"),
        QStringLiteral("::character varying"), QStringLiteral("do instead"), QStringLiteral("password"),
        QStringLiteral("select"), QStringLiteral("where"), QStringLiteral("from"), QStringLiteral("begin"),
        QStringLiteral("end"), QStringLiteral("case"), QStringLiteral("create function"),
        QStringLiteral("with"), QStringLiteral("explain"), QStringLiteral("insert"),
        QStringLiteral(u"İ"), QStringLiteral(u"ß"), QStringLiteral(u"ﬁ"), QStringLiteral(u"ŉ"),
        QStringLiteral(u"\u0301"), QStringLiteral(u"😀"), QString(QChar(0xD83D)), QString(QChar(0xDE00)),
        QString(QChar(0)), QStringLiteral(u"\u2028"), QStringLiteral(u"\u00A0"),
    };
    return list;
}

QString mutate(const QString& text, const QStringList& corpus, std::mt19937& rng)
{
    auto pick = [&](int bound) { return bound <= 0 ? 0 : int(rng() % unsigned(bound)); };
    QString out = text;
    const int changes = 1 + pick(4);
    for (int k = 0; k < changes; ++k) {
        const int at = pick(int(out.size()) + 1);
        switch (pick(7)) {
        case 0:
        case 1:
            out.insert(at, tokens().at(pick(int(tokens().size()))));
            break;
        case 2:
            out.remove(at, 1 + pick(8));
            break;
        case 3: { // a stretch repeated
            const int length = pick(int(out.size()) - at + 1);
            out.insert(at, out.mid(at, length));
            break;
        }
        case 4: // any UTF-16 unit, surrogates included
            out.insert(at, QChar(char16_t(pick(0x10000))));
            break;
        case 5: { // the start of one text, the end of another
            const QString& other = corpus.at(pick(int(corpus.size())));
            out = out.left(at) + other.mid(pick(int(other.size()) + 1));
            break;
        }
        default:
            if (at < out.size())
                out[at] = out.at(at).isUpper() ? out.at(at).toLower() : out.at(at).toUpper();
            break;
        }
    }
    return out.left(1500);
}

// What stands inside literals, quoted names and dollar bodies, in order.
QStringList keptPieces(const QString& sql)
{
    QStringList out;
    for (const SqlSpan& span : scanSqlRegions(sql))
        if (span.region == SqlRegion::StringLiteral || span.region == SqlRegion::QuotedIdent
            || span.region == SqlRegion::DollarBody)
            out << sql.mid(span.start, span.length);
    return out;
}

// Every piece appears in the text, in order (a cast cut out next to a literal may join it to
// the next one, so the pieces of the result are not compared one to one).
bool containsInOrder(const QString& text, const QStringList& pieces)
{
    qsizetype from = 0;
    for (const QString& piece : pieces) {
        const qsizetype at = text.indexOf(piece, from);
        if (at < 0)
            return false;
        from = at + piece.size();
    }
    return true;
}

// Runs every routine on one text; an empty result is a pass, anything else says what broke.
std::string check(const QString& sql)
{
    const int n = int(sql.size());

    int expected = 0;
    for (const SqlSpan& span : scanSqlRegions(sql)) {
        if (span.start != expected || span.length <= 0)
            return "the lexer's spans leave a gap or overlap";
        expected = span.start + span.length;
    }
    if (expected != n)
        return "the lexer's spans do not cover the text";
    if (sqlCodeMask(sql).size() != n)
        return "the code mask is not one flag per character";

    for (const SqlStatementText& piece : splitSqlStatements(sql)) {
        if (piece.text.isEmpty() || piece.start < 0 || piece.start + piece.text.size() > n
            || sql.mid(piece.start, piece.text.size()) != piece.text)
            return "a statement of the splitter is not the text at its offset";
    }
    for (const NamedParameterMark& mark : findNamedParameters(sql)) {
        if (mark.start < 0 || mark.start + mark.length > n || sql.at(mark.start) != QLatin1Char(':')
            || sql.mid(mark.start + 1, mark.length - 1) != mark.name)
            return "a parameter mark is not the text at its offset";
    }
    QStringList names;
    const QString translated = translateNamedParameters(sql, &names);
    for (int a = 0; a < names.size(); ++a)
        for (int b = a + 1; b < names.size(); ++b)
            if (sameParameterName(names.at(a), names.at(b)))
                return "one parameter is numbered twice";
    if (names.isEmpty() && translated != sql)
        return "translation without parameters changed the text";

    const QStringList kept = keptPieces(sql);
    if (keptPieces(ChangeCaseOutsideQuotes(sql, 1)) != kept)
        return "upper case changed a literal, a quoted name or a body";
    if (keptPieces(ChangeCaseOutsideQuotes(sql, 0)) != kept)
        return "lower case changed a literal, a quoted name or a body";
    const QString stripped = StripTypeCasts(sql);
    if (stripped.size() > n || !containsInOrder(stripped, kept))
        return "cast stripping changed a literal, a quoted name or a body";

    const int lines = int(sql.count(QLatin1Char('\n')) + sql.count(QLatin1Char('\r'))) + 1;
    for (const int line : {-1, 0, lines / 2, lines - 1, lines}) {
        const QString statement = GetStatementAtCaret(sql, line, QStringLiteral(";"));
        const int kind = static_cast<int>(GetStatementKind(statement, QStringLiteral("public")));
        if (kind < 0 || kind > 33)
            return "a statement kind out of range";
        IsStatementOutsideTransaction(statement);
        IsTransactionControlStatement(statement);
    }
    const int kind = static_cast<int>(GetStatementKind(sql, QString()));
    if (kind < 0 || kind > 33)
        return "a statement kind out of range";
    IsStatementOutsideTransaction(sql);
    IsTransactionControlStatement(sql);

    if (!sql.endsWith(GetWhereClause(sql)))
        return "the where clause is not the end of the text";
    hidePasswordLiterals(sql);
    GetTableAfterFrom(sql);
    GetWordAtColumn(sql, n / 2 + 1);
    GetLastWord(sql);
    return {};
}

QStringList loadCorpus()
{
    QStringList corpus;
    const QDir dir(QStringLiteral(KORVALDE_FUZZ_CORPUS));
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            corpus << QString::fromUtf8(file.readAll());
    }
    return corpus;
}

} // namespace

TEST(TextRoutinesFuzz, HostileTextsNeitherCrashNorChangeLiterals)
{
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(printCurrent);
#endif
    const QStringList corpus = loadCorpus();
    ASSERT_FALSE(corpus.isEmpty()) << "no texts in " << KORVALDE_FUZZ_CORPUS;

    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("KORVALDE_FUZZ_SECONDS", &ok);
    const qint64 budget = qint64(ok ? seconds : 2) * 1000;
    const unsigned seed = unsigned(qEnvironmentVariableIntValue("KORVALDE_FUZZ_SEED"));
    const int only = qEnvironmentVariableIntValue("KORVALDE_FUZZ_ITERATION", &ok);
    const int replay = ok ? only : -1;

    auto tryText = [&](const QString& text, long iteration) {
        g_current = escaped(text);
        const std::string broken = check(text);
        if (broken.empty())
            return true;
        ADD_FAILURE() << broken << "\n  iteration " << iteration << " of seed " << seed << "\n  input \""
                      << g_current << "\"";
        return false;
    };

    if (replay < 0) {
        for (const QString& text : corpus)
            if (!tryText(text, -1))
                return;
    }
    // Each input grows from the corpus or from an earlier input, so that changes pile up; the
    // n-th input depends on the seed alone, never on the time the run had.
    std::mt19937 rng(seed);
    QStringList pool = corpus;
    QElapsedTimer clock;
    clock.start();
    long iteration = 0;
    for (; replay >= 0 ? iteration <= replay : clock.elapsed() < budget; ++iteration) {
        const QString& base = pool.at(int(rng() % unsigned(pool.size())));
        const QString text = mutate(base, corpus, rng);
        if (rng() % 8 == 0)
            pool.append(text);
        if (pool.size() > 400)
            pool.remove(int(corpus.size()) + int(rng() % unsigned(pool.size() - corpus.size())));
        if ((replay < 0 || iteration == replay) && !tryText(text, iteration))
            return;
    }
    g_current.clear();
    std::printf("fuzz: %ld inputs in %lld ms\n", iteration, static_cast<long long>(clock.elapsed()));
}
