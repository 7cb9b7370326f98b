// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoI18n/vgettexttranslator.h>
#include <LumoI18n/vlocalizedstring.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

#include <clocale>

namespace
{
// The catalogues of our own domain, as po/ compiles them.
const char domain[] = LUMO_TRANSLATION_DOMAIN;
}

// Checks that texts get their German wording from the gettext catalogue of this domain and that
// placeholders are filled in correctly. The functions ending in _data supply rows, and Qt Test
// runs the function of the same name once for each row. Lookups go either through vi18nd and
// vi18ndc, which give a VLocalizedString, or through QCoreApplication::translate with a
// VGettextTranslator installed. The expected wordings depend on the process locale, so
// initTestCase() has to set that before any lookup.
class LocalizedStringTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void translatesFromTheCatalogue_data();
    void translatesFromTheCatalogue();
    void translatorServesQtTexts_data();
    void translatorServesQtTexts();
    void substitutesPlaceholders_data();
    void substitutesPlaceholders();
    void substitutesIntoTheTranslation();
    void padsToTheFieldWidth();
    void subsLeavesTheOriginalAlone();
};

void LocalizedStringTest::initTestCase()
{
    // Redirects the writable standard locations to test directories, away from the user's own
    // files.
    QStandardPaths::setTestModeEnabled(true);
    // glibc ignores LANGUAGE when the messages locale is "C"; C.UTF-8 comes with libc-bin
    // itself, so German messages need no generated locale.
    qputenv("LANGUAGE", "de");
    // setlocale() returns null when the locale is missing. Skipping in initTestCase() skips the
    // whole class, since the expected German texts could not be found anyway.
    if (!std::setlocale(LC_ALL, "C.UTF-8")) {
        QSKIP("The locale C.UTF-8 is not available (it ships with Debian's libc-bin)");
    }
}

void LocalizedStringTest::translatesFromTheCatalogue_data()
{
    // A null context and an empty one differ here: the test function takes null to mean a lookup
    // without context.
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("column title") << QByteArray("@title:column") << QByteArray("E-mail") << QStringLiteral("E-Mail");
    QTest::newRow("same text, other context") << QByteArray("E-mail field label") << QByteArray("E-mail") << QStringLiteral("E-Mail-Adresse");
    // A context is part of the lookup key. With an unknown one the source text comes back, so
    // "E-mail" keeps its small m instead of becoming "E-Mail".
    QTest::newRow("same text, unknown context") << QByteArray("no such context") << QByteArray("E-mail") << QStringLiteral("E-mail");
    QTest::newRow("same text, no context") << QByteArray() << QByteArray("E-mail") << QStringLiteral("E-mail");
    // The ü and ä show that the bytes from the catalogue are decoded as UTF-8.
    QTest::newRow("without context, non-ASCII") << QByteArray() << QByteArray("Select contacts to be merged")
                                                << QStringLiteral("Zusammenzuführende Kontakte auswählen");
    QTest::newRow("not in the catalogue") << QByteArray() << QByteArray("Nothing translates this") << QStringLiteral("Nothing translates this");
    // Gettext stores the catalogue's header as the translation of the empty text, so a plain
    // lookup of "" would return that header.
    QTest::newRow("empty text is not the catalogue header") << QByteArray() << QByteArray("") << QString();
    QTest::newRow("empty text with context") << QByteArray("@title:column") << QByteArray("") << QString();
}

void LocalizedStringTest::translatesFromTheCatalogue()
{
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);

    // isNull() picks the function: QByteArray() leads to vi18nd, any context given in the rows to
    // vi18ndc.
    const VLocalizedString message =
        context.isNull() ? vi18nd(domain, text.constData()) : vi18ndc(domain, context.constData(), text.constData());

    QCOMPARE(message.toString(), expected);
}

void LocalizedStringTest::translatorServesQtTexts_data()
{
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("class as context") << QByteArray("BrowserWindow") << QByteArray("&Merge") << QStringLiteral("&Zusammenführen");
    // The class name serves as context first. This and the next row expect the entry for "Add" to
    // be found although it does not carry the context asked for.
    QTest::newRow("entry without context") << QByteArray("PersonListPage") << QByteArray("Add") << QStringLiteral("Hinzufügen");
    QTest::newRow("context of another text") << QByteArray("@title:column") << QByteArray("Add") << QStringLiteral("Hinzufügen");
    QTest::newRow("not in the catalogue") << QByteArray("BrowserWindow") << QByteArray("Nothing translates this")
                                          << QStringLiteral("Nothing translates this");
}

void LocalizedStringTest::translatorServesQtTexts()
{
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);

    // The translator lives on the stack, so it must be installed and removed within this function.
    VGettextTranslator translator(domain);
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // The result is kept in a variable because the translator has to be gone before the final
    // check, which expects the source text.
    const QString translated = QCoreApplication::translate(context.constData(), text.constData());
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(translated, expected);
    // Without it, the text is shown as written.
    QCOMPARE(QCoreApplication::translate(context.constData(), text.constData()), QString::fromUtf8(text));
}

void LocalizedStringTest::substitutesPlaceholders_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    QTest::newRow("in order") << QByteArray("%1 and %2") << QStringList{"a", "b"} << QStringLiteral("a and b");
    QTest::newRow("lowest number first") << QByteArray("%2 before %1") << QStringList{"a", "b"} << QStringLiteral("b before a");
    // Arguments go to the placeholder numbers in ascending order, not to the number equal to their
    // position: "a" fills %3 and "b" fills %7.
    QTest::newRow("gaps in the numbering") << QByteArray("%3, %7") << QStringList{"a", "b"} << QStringLiteral("a, b");
    QTest::newRow("every occurrence") << QByteArray("%1-%1") << QStringList{"x"} << QStringLiteral("x-x");
    // %10 is read as number ten, not as %1 followed by 0. Two is the lower number, so %2 gets "a",
    // %10 gets "b", and the text reads "ba".
    QTest::newRow("two-digit numbers") << QByteArray("%10%2") << QStringList{"a", "b"} << QStringLiteral("ba");
    // Inserted arguments are not searched for placeholders. Replacing one after the other would
    // turn the %2 inside "100%2" into "%1" as well.
    QTest::newRow("placeholders inside arguments stay") << QByteArray("%1: %2") << QStringList{"100%2", "%1"}
                                                        << QStringLiteral("100%2: %1");
    QTest::newRow("missing argument leaves its placeholder") << QByteArray("%1 of %2") << QStringList{"a"} << QStringLiteral("a of %2");
    QTest::newRow("a percent sign is no placeholder") << QByteArray("100% %x %1") << QStringList{"a"} << QStringLiteral("100% %x a");
}

void LocalizedStringTest::substitutesPlaceholders()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);

    VLocalizedString message = vi18nd(domain, text.constData());
    // subs() returns a new message, so the result must be assigned back for the arguments to add
    // up.
    for (const QString &argument : qAsConst(arguments)) {
        message = message.subs(argument);
    }

    QCOMPARE(message.toString(), expected);
}

void LocalizedStringTest::substitutesIntoTheTranslation()
{
    // The parts are turned into strings first, giving "Name, E-Mail", and this finished string
    // then fills %2 of the outer message.
    const QString reasons = vi18ndc(domain, "@title:column", "Name").toString() + vi18ndc(domain, "reasons join", ", ").toString()
        + vi18ndc(domain, "@title:column", "E-mail").toString();

    const VLocalizedString line = vi18ndc(domain, "name: merge reasons", "%1: %2").subs(QStringLiteral("Ann")).subs(reasons);

    QCOMPARE(line.toString(), QStringLiteral("Ann: Name, E-Mail"));
}

void LocalizedStringTest::padsToTheFieldWidth()
{
    // A positive width pads on the left, so "7" becomes "007". A negative one pads on the right,
    // so "ab" gets two spaces. "wide" exceeds its width of 2 and is not cut.
    const VLocalizedString message = vi18nd(domain, "[%1|%2|%3]")
                                         .subs(QStringLiteral("7"), 3, QLatin1Char('0'))
                                         .subs(QStringLiteral("ab"), -4)
                                         .subs(QStringLiteral("wide"), 2);

    QCOMPARE(message.toString(), QStringLiteral("[007|ab  |wide]"));
}

void LocalizedStringTest::subsLeavesTheOriginalAlone()
{
    const VLocalizedString original = vi18nd(domain, "%1!");
    // Had subs() changed its own object, the original would now read "hi!" too.
    const VLocalizedString substituted = original.subs(QStringLiteral("hi"));

    QCOMPARE(original.toString(), QStringLiteral("%1!"));
    QCOMPARE(substituted.toString(), QStringLiteral("hi!"));
    QCOMPARE(VLocalizedString().toString(), QString());
}

QTEST_GUILESS_MAIN(LocalizedStringTest)

#include "tst_localizedstring.moc"
