// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeopleWidgets/personactions.h>

#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include "storedpersons.h"
#include "testcontactstore.h"
#include "testdatasource.h"
#include "testmessagelog.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

using namespace Orvel;

namespace
{
const QString ChatAddressesProperty = QStringLiteral("all-impp");
const QString IconTheme = QStringLiteral("lumotest");
// Every scheme the actions of this test open; nothing reaches the desktop's handlers.
const QStringList CaughtSchemes{QStringLiteral("mailto"), QStringLiteral("tel"),  QStringLiteral("xmpp"),   QStringLiteral("sip"),
                                QStringLiteral("sips"),   QStringLiteral("irc"),  QStringLiteral("ircs"),   QStringLiteral("matrix"),
                                QStringLiteral("skype"),  QStringLiteral("file")};

/** Messages in @p language from now on; an empty one gives the untranslated texts. */
void setLanguage(const QByteArray &language)
{
    if (language.isEmpty()) {
        // An unset variable leaves gettext without a preferred language, whatever the environment
        // of the test run had asked for.
        qunsetenv("LANGUAGE");
    } else {
        qputenv("LANGUAGE", language);
    }
    // A change of locale makes gettext forget the translations it looked up; setting the
    // same locale again would not.
    std::setlocale(LC_ALL, "C");
    // The plain C locale is just a stop on the way: gettext does not translate there and ignores
    // LANGUAGE, so the switch has to end in another locale.
    std::setlocale(LC_ALL, "C.UTF-8");
}
}

// Qt Test runs the private slots in the order of their declaration, with initTestCase() first and
// cleanupTestCase() last. That order matters for test:probe: offersOneActionPerAddress() needs it
// without addresses, and the tests declared after it fill it.
class ContactActionsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void offersOneActionPerAddress_data();
    void offersOneActionPerAddress();
    void opensTheUrlOfTheAddress_data();
    void opensTheUrlOfTheAddress();
    void aUrlThatCannotBeOpenedIsLogged();

public Q_SLOTS:
    // Public, since Qt Test takes private slots for test functions. QDesktopServices finds it by
    // its name as a string, so a new name has to go into each setUrlHandler() call as well.
    void openUrl(const QUrl &url);

private:
    /** The actions for the lone contact "test:probe" after giving it @p properties. */
    QList<QAction *> probeActions(const QVariantMap &properties, QObject *parent);

    // Holds the icon theme and the person database, and removes them when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Kept after it is handed to PersonPluginManager, so that probeActions() can change the card
    // of test:probe in its store.
    TestDataSource *m_source = nullptr;
    // The URLs openUrl() received, in the order in which the actions were triggered.
    QList<QUrl> m_opened;
};

// QDesktopServices calls its handler directly, not through the event loop, so the URL is in
// m_opened as soon as trigger() returns.
void ContactActionsTest::openUrl(const QUrl &url)
{
    m_opened.append(url);
}

// The locale, the icon theme and the URL handlers are process-wide and have to stand before the
// first action is made. The contacts come last, because merging them needs the person database and
// the data source.
void ContactActionsTest::initTestCase()
{
    // Moves the standard paths to places of their own for tests, so that the user's real settings
    // and data stay out of the run.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // setlocale() returns null for a locale the system lacks. setLanguage() does not look at that
    // result, so it is checked once here; a skip in initTestCase() skips the whole test.
    if (!std::setlocale(LC_ALL, "C.UTF-8")) {
        QSKIP("The locale C.UTF-8 is not available (it ships with Debian's libc-bin)");
    }
    setLanguage(QByteArray());

    // An icon theme holding the icons the actions ask for.
    const QString iconDir = m_dir.filePath(QStringLiteral("icons/") + IconTheme);
    // mkpath() also creates the missing parents, the directory of the theme among them.
    QVERIFY(QDir().mkpath(iconDir + QStringLiteral("/16x16")));
    QFile index(iconDir + QStringLiteral("/index.theme"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    // Directories names the subfolder to search, and the section of the same name gives its icon
    // size; the icon loader finds the images through these two entries.
    index.write("[Icon Theme]\nName=Test\nDirectories=16x16\n\n[16x16]\nSize=16\n");
    // Closing writes the buffered text to disk before the icon loader reads the file.
    index.close();
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // With images of its own for these names the test does not depend on the themes installed on
    // the machine.
    for (const char *name : {"mail-message-new", "call-start", "im-user"}) {
        QVERIFY(image.save(iconDir + QStringLiteral("/16x16/") + QLatin1String(name) + QStringLiteral(".png")));
    }
    // This replaces the search paths instead of adding to them, so system themes are not searched.
    QIcon::setThemeSearchPaths({m_dir.filePath(QStringLiteral("icons"))});
    QIcon::setThemeName(IconTheme);

    for (const QString &scheme : CaughtSchemes) {
        // A handler belongs to one scheme, hence one registration for each. The slot name is
        // looked up only when a URL is opened, which aUrlThatCannotBeOpenedIsLogged() makes use
        // of.
        QDesktopServices::setUrlHandler(scheme, this, "openUrl");
    }

    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    // Has to precede the plugins set below: only the contacts of the test source are wanted, not
    // those of sources installed on the machine.
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    m_source = new TestDataSource(QStringLiteral("test"));
    PersonPluginManager::setDataSourcePlugins({{m_source->dataSourceId(), m_source}});
    TestContactStore *const store = m_source->store();
    // Two cards of Ann that share some addresses, written differently.
    store->addContact(QStringLiteral("test:ann"),
                      {{AbstractContact::NameProperty, QStringLiteral("Ann")},
                       {AbstractContact::EmailProperty, QStringLiteral("ann@example.org")},
                       {AbstractContact::AllEmailsProperty, QStringList{QStringLiteral("ann@example.org"), QStringLiteral("ann@work.example")}},
                       {AbstractContact::PhoneNumberProperty, QStringLiteral("+49 30 1234567")},
                       {AbstractContact::AllPhoneNumbersProperty, QStringList{QStringLiteral("+49 30 1234567"), QStringLiteral("0171 2345678")}},
                       {ChatAddressesProperty, QStringList{QStringLiteral("xmpp:ann@example.org")}}});
    store->addContact(QStringLiteral("test:ann2"),
                      {{AbstractContact::NameProperty, QStringLiteral("Ann")},
                       {AbstractContact::AllEmailsProperty, QVariantList{QStringLiteral(" Ann@Example.org "), QStringLiteral("ann@home.example")}},
                       {AbstractContact::AllPhoneNumbersProperty, QVariantList{QStringLiteral("+49-30-123 45 67")}},
                       {ChatAddressesProperty, QVariantList{QStringLiteral("xmpp:ann@example.org"), QStringLiteral("sip:ann@example.org")}}});
    // Starts without any property, which the row "contact without addresses" relies on.
    store->addContact(QStringLiteral("test:probe"), {});
    store->finishInitialFetch(true);
    QVERIFY(dissolveStoredPersons());
    QCOMPARE(PersonManager::instance()->mergeContacts({QStringLiteral("test:ann"), QStringLiteral("test:ann2")}), QStringLiteral("orvel://1"));
}

void ContactActionsTest::cleanupTestCase()
{
    // The handlers point at this object and are registered for the whole process, so they are
    // removed while it still exists.
    for (const QString &scheme : CaughtSchemes) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
}

// Replaces the properties of test:probe and asks for its actions right away. The actions are
// children of @p parent and go with it. If the store cannot replace the contact, the list is
// empty.
QList<QAction *> ContactActionsTest::probeActions(const QVariantMap &properties, QObject *parent)
{
    if (!m_source->store()->replaceContact(QStringLiteral("test:probe"), properties)) {
        return {};
    }
    return actionsForPerson(QStringLiteral("test:probe"), parent);
}

// The expected order is e-mail, calls, chat, and within each kind the addresses of the first card
// before those that only the second one adds. A shared address keeps the spelling of the first
// card, as "+49 30 1234567" does.
void ContactActionsTest::offersOneActionPerAddress_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QStringList>("texts");

    const QStringList english{QStringLiteral("Send E-mail to ann@example.org"), QStringLiteral("Send E-mail to ann@work.example"),
                              QStringLiteral("Send E-mail to ann@home.example"), QStringLiteral("Call +49 30 1234567"),
                              QStringLiteral("Call 0171 2345678"), QStringLiteral("Chat with xmpp:ann@example.org"),
                              QStringLiteral("Chat with sip:ann@example.org")};
    // German comes first: the untranslated rows after it would show German texts if gettext still
    // held the translations it had looked up.
    QTest::newRow("person, in German")
        << QStringLiteral("orvel://1") << QByteArray("de")
        << QStringList{QStringLiteral("E-Mail an ann@example.org senden"), QStringLiteral("E-Mail an ann@work.example senden"),
                       QStringLiteral("E-Mail an ann@home.example senden"), QStringLiteral("+49 30 1234567 anrufen"),
                       QStringLiteral("0171 2345678 anrufen"), QStringLiteral("Mit xmpp:ann@example.org chatten"),
                       QStringLiteral("Mit sip:ann@example.org chatten")};
    QTest::newRow("person") << QStringLiteral("orvel://1") << QByteArray() << english;
    // One contact of a merged person gives the actions of the whole person, including addresses
    // that only the other card has.
    QTest::newRow("contact of the person") << QStringLiteral("test:ann2") << QByteArray() << english;
    QTest::newRow("contact without addresses") << QStringLiteral("test:probe") << QByteArray() << QStringList();
    // An unknown URI gives an empty list, just as a contact without addresses does.
    QTest::newRow("unknown contact") << QStringLiteral("test:nobody") << QByteArray() << QStringList();
}

void ContactActionsTest::offersOneActionPerAddress()
{
    QFETCH(QString, uri);
    QFETCH(QByteArray, language);
    QFETCH(QStringList, texts);

    setLanguage(language);
    // Owns the actions, so they are deleted when the function is left, also through a failing
    // check.
    QObject parent;
    const QList<QAction *> actions = actionsForPerson(uri, &parent);
    // The texts are fixed once the actions exist. The language is reset before the first check,
    // because a failing QCOMPARE returns at once and would leave German set for the following
    // rows.
    setLanguage(QByteArray());

    QStringList shownTexts;
    QVariantList types;
    QStringList iconNames;
    for (QAction *action : actions) {
        QCOMPARE(action->parent(), &parent);
        shownTexts.append(action->text());
        types.append(action->property("actionType"));
        iconNames.append(action->icon().name());
    }
    QCOMPARE(shownTexts, texts);
    // The lists below describe the seven actions of the merged person, so rows without actions end
    // here.
    if (texts.isEmpty()) {
        return;
    }
    // The extra parentheses keep the commas of the list from splitting the arguments of the macro.
    QCOMPARE(types, (QVariantList{SendEmailAction, SendEmailAction, SendEmailAction, AudioCallAction, AudioCallAction,
                                  TextChatAction, TextChatAction}));
    const QString mail = QStringLiteral("mail-message-new");
    const QString call = QStringLiteral("call-start");
    const QString chat = QStringLiteral("im-user");
    QCOMPARE(iconNames, (QStringList{mail, mail, mail, call, call, chat, chat}));

    // The person is gone by now: each action opens the URL it was made with.
    m_opened.clear();
    for (QAction *action : actions) {
        action->trigger();
    }
    // The texts keep the spelling of the card, while the URLs carry the bare number: "0171
    // 2345678" is shown and tel:01712345678 is opened.
    QCOMPARE(m_opened, (QList<QUrl>{QUrl(QStringLiteral("mailto:ann@example.org")), QUrl(QStringLiteral("mailto:ann@work.example")),
                                   QUrl(QStringLiteral("mailto:ann@home.example")), QUrl(QStringLiteral("tel:+49301234567")),
                                   QUrl(QStringLiteral("tel:01712345678")), QUrl(QStringLiteral("xmpp:ann@example.org")),
                                   QUrl(QStringLiteral("sip:ann@example.org"))}));
}

// Each row gives test:probe one address under one property key. An empty URL means that no action
// may appear; the warnings are the ones to be logged while the actions are made.
void ContactActionsTest::opensTheUrlOfTheAddress_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("type");
    // The URL as it is handed over, percent-encoded; empty when there is no action.
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QStringList>("warnings");

    const QString email = AbstractContact::AllEmailsProperty;
    // Mail rows expect no warning, not even the blank address that yields no action.
    const auto mail = [email](const char *name, const QString &address, const QByteArray &url) {
        QTest::newRow(name) << email << address << int(SendEmailAction) << url << QStringList();
    };
    mail("plain", QStringLiteral("ann@example.org"), "mailto:ann@example.org");
    mail("sub-address", QStringLiteral("ann+news@example.org"), "mailto:ann+news@example.org");
    // In a mailto: URL "?" starts header fields and "&" separates them. Encoded as %3F, %3D and
    // %26 they remain part of the address, so no cc or subject comes into being.
    mail("query", QStringLiteral("ann@example.org?cc=eve@example.org&subject=Hi"), "mailto:ann@example.org%3Fcc%3Deve@example.org%26subject%3DHi");
    mail("ampersand", QStringLiteral("ann&bcc=eve@example.org"), "mailto:ann%26bcc%3Deve@example.org");
    mail("fragment", QStringLiteral("ann@example.org#top"), "mailto:ann@example.org%23top");
    mail("space", QStringLiteral("ann smith@example.org"), "mailto:ann%20smith@example.org");
    // The line break turns into %0D%0A and stays inside the one address, instead of starting a new
    // header line.
    mail("header after a line break", QStringLiteral("ann@example.org\r\nBcc: eve@example.org"),
         "mailto:ann@example.org%0D%0ABcc:%20eve@example.org");
    // An unencoded comma separates recipients in a mailto: URL, so it becomes %2C.
    mail("second recipient", QStringLiteral("ann@example.org,eve@example.org"), "mailto:ann@example.org%2Ceve@example.org");
    // The percent sign is encoded itself: "%3F" becomes "%253F" and decodes back to "%3F", not to
    // a question mark.
    mail("percent", QStringLiteral("ann%3Feve@example.org"), "mailto:ann%253Feve@example.org");
    // Unencoded, the two leading slashes would make "eve.example" the host of the URL instead of a
    // part of the address.
    mail("slashes", QStringLiteral("//eve.example/ann"), "mailto:%2F%2Feve.example%2Fann");
    // The domain lies in the path of the URL, not in its host, so it is encoded as UTF-8 bytes and
    // not turned into its ASCII form for host names.
    mail("non-ASCII", QStringLiteral("jörg@bücher.example"), "mailto:j%C3%B6rg@b%C3%BCcher.example");
    mail("blanks around", QStringLiteral("  ann@example.org\t"), "mailto:ann@example.org");
    // Nothing is left after trimming, so there is no action.
    mail("blank", QStringLiteral(" "), QByteArray());

    const QString phone = AbstractContact::AllPhoneNumbersProperty;
    // The rows describe what is dialled: digits stay, separators go, and a number without any
    // digit gives no action.
    const auto call = [phone](const char *name, const QString &number, const QByteArray &url) {
        QTest::newRow(name) << phone << number << int(AudioCallAction) << url << QStringList();
    };
    call("digits", QStringLiteral("0301234567"), "tel:0301234567");
    call("spaces", QStringLiteral("030 123 45 67"), "tel:0301234567");
    call("dashes", QStringLiteral("030-123-45-67"), "tel:0301234567");
    call("parentheses", QStringLiteral("(030) 1234567"), "tel:0301234567");
    call("dots", QStringLiteral("030.123.45.67"), "tel:0301234567");
    call("slash", QStringLiteral("030/1234567"), "tel:0301234567");
    call("international", QStringLiteral("+49 30 1234567"), "tel:+49301234567");
    // After a country code the bracketed 0 is not dialled: "+49 (0)30 1234567" becomes
    // +49301234567. The next row has no country code, so its 0 stays.
    call("trunk prefix of an international number", QStringLiteral("+49 (0)30 1234567"), "tel:+49301234567");
    call("bracketed 0 of a national number", QStringLiteral("(0)30 1234567"), "tel:0301234567");
    // A plus counts only at the start of the number; later it is dropped like a separator.
    call("plus after the start", QStringLiteral("030+1234567"), "tel:0301234567");
    // Letters joined to the number by a dash are dialled by the keypad: FLOWERS is 3569377, which
    // gives 1 800 3569377.
    call("letters of the keypad", QStringLiteral("1-800-FLOWERS"), "tel:18003569377");
    call("small letters", QStringLiteral("1-800-flowers"), "tel:18003569377");
    call("vanity number of two words", QStringLiteral("1-800-GO-FEDEX"), "tel:18004633339");
    // 4MY-HOME mixes a digit and letters: 4, then 69 for MY and 4663 for HOME.
    call("letters joined to digits", QStringLiteral("+1 800 4MY-HOME"), "tel:+18004694663");
    call("vanity number with dots", QStringLiteral("800.FLOWERS"), "tel:8003569377");
    call("comment in brackets", QStringLiteral("+1 555 0100 (office)"), "tel:+15550100");
    call("comment in square brackets", QStringLiteral("0171 2345678 [Mobil]"), "tel:01712345678");
    call("unclosed comment", QStringLiteral("0171 2345678 (mobile"), "tel:01712345678");
    // A word set off by a blank is a remark and not part of the number, unlike the letters joined
    // by a dash or a dot above.
    call("word after the number", QStringLiteral("+1 555 0100 office"), "tel:+15550100");
    call("capitalised word after the number", QStringLiteral("030 1234567 Home"), "tel:0301234567");
    call("letters after a comment", QStringLiteral("555-0100 (home) FAX"), "tel:5550100");
    // The number ends at the word, so the second number is not appended to the first.
    call("number after a word", QStringLiteral("555-0100 or 555-0101"), "tel:5550100");
    call("label before the number", QStringLiteral("Mobile: +49 171 2345678"), "tel:+491712345678");
    // An extension follows the number after a comma, the sign for a pause in dialling: "555-1234
    // ext. 5" becomes 5551234,5.
    call("extension after ext.", QStringLiteral("555-1234 ext. 5"), "tel:5551234,5");
    call("extension after ext", QStringLiteral("555-1234 ext 5"), "tel:5551234,5");
    call("extension after Ext:", QStringLiteral("+1 212 555 0100 Ext: 12"), "tel:+12125550100,12");
    call("extension after extension", QStringLiteral("+1 212 555 0100 extension 12"), "tel:+12125550100,12");
    call("extension after x", QStringLiteral("555-1234 x5"), "tel:5551234,5");
    // An x between digits marks an extension here; taken as a keypad letter it would be dialled as
    // 9.
    call("extension after a joined x", QStringLiteral("555-1234x5"), "tel:5551234,5");
    call("extension after a comment", QStringLiteral("+1 555 0100 (office) ext. 5"), "tel:+15550100,5");
    call("x without an extension", QStringLiteral("555-1234 x"), "tel:5551234");
    call("trunk prefix with blanks", QStringLiteral("+44 (0) 20 7946 0958"), "tel:+442079460958");
    // "#" has to become %23, since it would otherwise start the fragment of the URL and cut off
    // the number; "*" may stay as it is.
    call("keypad symbols", QStringLiteral("*31#030 1234567"), "tel:*31%230301234567");
    call("pause and wait", QStringLiteral("030 1234567,,12;34"), "tel:0301234567,,12;34");
    // Pauses and waits count only after a digit, so the leading ones are dropped.
    call("pause before any digit", QStringLiteral(",;030"), "tel:030");
    // Digits of other scripts are turned into ASCII digits.
    call("Arabic-Indic digits", QStringLiteral("٠٣٠١٢٣"), "tel:030123");
    call("full-width digits", QStringLiteral("０３０１２３"), "tel:030123");
    call("URL characters", QStringLiteral("030?=&%\n12#"), "tel:03012%23");
    // vCard 4 gives numbers as tel: URIs, which may carry parameters.
    call("extension of a tel: URI", QStringLiteral("+1-201-555-0123;ext=456"), "tel:+12015550123,456");
    call("other parameters of a tel: URI", QStringLiteral("+1-201-555-0123;isub=7;phone-context=example.com"), "tel:+12015550123");
    call("tel: URI", QStringLiteral("tel:+1-555-0100"), "tel:+15550100");
    call("tel: URI in capitals", QStringLiteral("TEL:+1 555 0100 (office)"), "tel:+15550100");
    call("tel: URI with an extension", QStringLiteral("tel:+1-201-555-0123;ext=456"), "tel:+12015550123,456");
    // The text is decoded before it is read as a number, so "%20(0)20" is seen as a bracketed 0
    // after the country code and loses it.
    call("percent-encoded tel: URI", QStringLiteral("tel:+44%20(0)20%207946%200958"), "tel:+442079460958");
    call("word only", QStringLiteral("office"), QByteArray());
    // Without a digit, letters are not dialled by the keypad.
    call("placeholder", QStringLiteral("BusinessPhone"), QByteArray());
    call("empty", QString(), QByteArray());
    call("no digit", QStringLiteral("n/a"), QByteArray());
    call("only symbols", QStringLiteral("+ (*#)"), QByteArray());

    const auto chat = [](const char *name, const QString &uri, const QByteArray &url) {
        QTest::newRow(name) << ChatAddressesProperty << uri << int(TextChatAction) << url << QStringList();
    };
    // An address of another scheme could start any program with what a card says.
    const auto refused = [](const char *name, const QString &uri, const char *scheme) {
        // A refused address gives no action and exactly one warning, which names the scheme but
        // not the address.
        QTest::newRow(name) << ChatAddressesProperty << uri << int(TextChatAction) << QByteArray()
                            << QStringList{QStringLiteral("No chat action for an address of the non-chat scheme \"%1\"").arg(QLatin1String(scheme))};
    };
    chat("xmpp", QStringLiteral("xmpp:ann@example.org"), "xmpp:ann@example.org");
    chat("sip with a parameter", QStringLiteral("sip:ann@example.org;transport=tcp"), "sip:ann@example.org;transport=tcp");
    chat("encoded", QStringLiteral("xmpp:j%C3%B6rg@example.org"), "xmpp:j%C3%B6rg@example.org");
    chat("blanks around", QStringLiteral(" xmpp:ann@example.org "), "xmpp:ann@example.org");
    // Text without a scheme, or with blanks or line breaks inside, gives no action and no warning;
    // the warning is for well-formed addresses of a refused scheme.
    chat("no scheme", QStringLiteral("ann@example.org"), QByteArray());
    chat("space", QStringLiteral("xmpp:ann smith@example.org"), QByteArray());
    chat("line break", QStringLiteral("xmpp:ann@example.org\nBcc: eve@example.org"), QByteArray());
    chat("sips", QStringLiteral("sips:ann@example.org"), "sips:ann@example.org");
    chat("irc", QStringLiteral("irc://irc.example.org/ann,isnick"), "irc://irc.example.org/ann,isnick");
    chat("ircs", QStringLiteral("ircs://irc.example.org:6697/ann,isnick"), "ircs://irc.example.org:6697/ann,isnick");
    chat("matrix", QStringLiteral("matrix:u/ann:example.org"), "matrix:u/ann:example.org");
    chat("messenger", QStringLiteral("skype:ann.smith"), "skype:ann.smith");
    // QUrl writes schemes in lower case, so capitals make no difference to the choice of chat
    // schemes.
    chat("scheme in capitals", QStringLiteral("XMPP:ann@example.org"), "xmpp:ann@example.org");
    refused("script", QStringLiteral("javascript:alert(1)"), "javascript");
    refused("file share", QStringLiteral("smb://eve.example/share/run.exe"), "smb");
    refused("web page", QStringLiteral("http://eve.example/"), "http");
    refused("secure web page", QStringLiteral("https://eve.example/"), "https");
    refused("shell option as user", QStringLiteral("ssh://-oProxyCommand=touch%20owned@eve.example/"), "ssh");
    refused("shell option as host", QStringLiteral("ssh://-oProxyCommand=touch%20owned/ann"), "ssh");
    refused("unknown scheme", QStringLiteral("x-unknown:ann"), "x-unknown");
    // tel: is opened for phone numbers but refused as a chat address: what counts is the property
    // the address comes from.
    refused("phone number", QStringLiteral("tel:+1-555-0100"), "tel");
    refused("local file", QStringLiteral("file:///etc/passwd"), "file");
    chat("blank", QString(), QByteArray());
}

void ContactActionsTest::opensTheUrlOfTheAddress()
{
    QFETCH(QString, key);
    QFETCH(QString, address);
    QFETCH(int, type);
    QFETCH(QByteArray, url);
    QFETCH(QStringList, warnings);

    QObject parent;
    // Has to exist before the actions are made, because refused addresses are logged at that point
    // and not when an action is triggered.
    const TestMessageLog log("lumo.people.actions");
    const QList<QAction *> actions = probeActions({{key, QStringList{address}}}, &parent);
    QCOMPARE(log.warnings(), warnings);
    if (url.isEmpty()) {
        QVERIFY(actions.isEmpty());
        return;
    }
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.first()->property("actionType"), QVariant(type));
    m_opened.clear();
    actions.first()->trigger();
    QCOMPARE(m_opened.size(), 1);
    const QUrl opened = m_opened.first();
    // Compared as encoded bytes, because the escaping itself is what the rows check.
    QCOMPARE(opened.toEncoded(), url);
    // Whatever the address contains has to end up in the path; an unescaped "?" or "#" would show
    // as a query or a fragment.
    QVERIFY(!opened.hasQuery());
    QVERIFY(!opened.hasFragment());
    if (type == SendEmailAction) {
        // A mail program sees one address, the one of the card.
        QCOMPARE(opened.path(QUrl::FullyDecoded), address.trimmed());
    }
}

// Uses the single e-mail property instead of the list, which is enough for one action, and then
// makes the opening of its URL fail.
void ContactActionsTest::aUrlThatCannotBeOpenedIsLogged()
{
    QObject parent;
    const QList<QAction *> actions = probeActions({{AbstractContact::EmailProperty, QStringLiteral("ann@example.org")}}, &parent);
    QCOMPARE(actions.size(), 1);
    // A handler that cannot take the URL makes opening it fail.
    QObject refusing;
    // A plain QObject has no such slot, so calling the handler fails and
    // QDesktopServices::openUrl() returns false.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &refusing, "noSuchSlot");
    const TestMessageLog log("lumo.people.actions");
    // Qt itself warns about the missing slot. Announcing the message keeps it out of the output,
    // and the test fails if it does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No such method .*noSuchSlot")));
    actions.first()->trigger();
    // Restored before the check, since a failing QCOMPARE returns at once and would leave a
    // handler pointing at the destroyed local object.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "openUrl");
    QCOMPARE(log.warnings(), QStringList{QStringLiteral("Could not open \"mailto:ann@example.org\"")});
}

// Icons and actions need a GUI application, which this macro creates before it runs the tests.
QTEST_MAIN(ContactActionsTest)

#include "tst_contactactions.moc"
