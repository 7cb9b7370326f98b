// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeopleWidgets/persondetailsview.h>

#include <LumoPeople/persondata.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include "testcontactstore.h"
#include "testdatasource.h"

#include <QAbstractItemModelTester>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <clocale>

using namespace Orvel;

namespace
{
// Checks what a person details view shows by putting persons into it and reading its widgets back
// as plain strings. The setup fills a test store and a folder with one vCard, then merges two
// contacts; the tests look those persons up by URI. The helpers walk from the view's layout to its
// form, from a row to its value labels, and from a label to its text or link target. Messages and
// dates are pinned to English, and a scope object switches them for the German test. The tests
// share one store, and some rewrite a contact in it, so each of those sets up the data it needs
// first.
const QString PhoneKey = AbstractContact::AllPhoneNumbersProperty;
const QString GroupsKey = AbstractContact::GroupsProperty;
const QString OrganizationKey = QStringLiteral("organization");
const QString TitleKey = QStringLiteral("title");
const QString BirthdayKey = QStringLiteral("birthday");
const QString NoteKey = QStringLiteral("note");
// Joins the texts of a row's labels in the strings the tests compare, so two phone labels read as
// "111 | 222".
const QString ValueSeparator = QStringLiteral(" | ");
// The captions of the rows of our plugins, in English.
const QStringList FieldCaptions{QStringLiteral("Phone:"),    QStringLiteral("Organization:"), QStringLiteral("Title:"),
                                QStringLiteral("Birthday:"), QStringLiteral("Groups:"),       QStringLiteral("Note:")};

/** The text @p label shows, as a user reads it. */
QString shownText(const QLabel *label)
{
    // Plain text is returned as it stands, tags included. For AutoText the same guess is made that
    // QLabel makes, so the result matches what is drawn.
    if (label->textFormat() == Qt::PlainText || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()))) {
        return label->text();
    }
    // Parsing drops the tags and decodes the entities, so an escaped "&lt;b&gt;" comes back as the
    // "<b>" a user sees.
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

/** The link target of the rich text @p label, or an empty text when it holds no link. */
QString linkOf(const QLabel *label)
{
    QTextDocument document;
    document.setHtml(label->text());
    // Walks the fragments of the first text block and stops at the first anchor; a link in a later
    // paragraph would not be found.
    for (auto fragment = document.begin().begin(); !fragment.atEnd(); ++fragment) {
        if (fragment.fragment().charFormat().isAnchor()) {
            return fragment.fragment().charFormat().anchorHref();
        }
    }
    return QString();
}

/** The labels of the value widget of a row, in order. */
QList<QLabel *> labelsOf(QWidget *field)
{
    // A row's value is either one label or a container holding several; both come back as a list,
    // so callers need not tell them apart.
    if (auto *const label = qobject_cast<QLabel *>(field)) {
        return {label};
    }
    QList<QLabel *> labels;
    QLayout *const layout = field->layout();
    // A container without a layout gives an empty list. Spacers and other widgets fail the cast
    // and are skipped.
    for (int i = 0; layout && i < layout->count(); ++i) {
        if (auto *const label = qobject_cast<QLabel *>(layout->itemAt(i)->widget())) {
            labels.append(label);
        }
    }
    return labels;
}

/** The form of the rows, below the view's header. */
QFormLayout *formOf(const PersonDetailsView &view)
{
    // Relies on the view's layout holding the header at index 0 and the field area at index 1; a
    // change to that order breaks each test that reads rows.
    QWidget *const fieldArea = view.layout()->itemAt(1)->widget();
    return fieldArea ? qobject_cast<QFormLayout *>(fieldArea->layout()) : nullptr;
}

/** The value labels of the row captioned @p caption; none when there is no such row. */
QList<QLabel *> rowLabels(const PersonDetailsView &view, const QString &caption)
{
    QFormLayout *const form = formOf(view);
    for (int row = 0; form && row < form->rowCount(); ++row) {
        const auto *const label = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        // Captions are compared as shown, colon included and already translated, so an English
        // caption finds its row only while the messages are untranslated. The first matching row
        // wins.
        if (label && label->text() == caption) {
            return labelsOf(form->itemAt(row, QFormLayout::FieldRole)->widget());
        }
    }
    return {};
}

/** Every row of @p view as "<caption> <text> | <text>...". */
QStringList rowsOf(const PersonDetailsView &view)
{
    QStringList rows;
    QFormLayout *const form = formOf(view);
    // Goes through the form from top to bottom, so comparing the result with a list also checks
    // the order of the rows.
    for (int row = 0; form && row < form->rowCount(); ++row) {
        const auto *const caption = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        QStringList texts;
        const QList<QLabel *> labels = labelsOf(form->itemAt(row, QFormLayout::FieldRole)->widget());
        for (const QLabel *label : labels) {
            texts.append(shownText(label));
        }
        // A caption "Groups:" with the labels "Family" and "Work" becomes "Groups: Family | Work".
        // A row whose caption is no label keeps the leading space.
        rows.append((caption ? caption->text() : QString()) + QLatin1Char(' ') + texts.join(ValueSeparator));
    }
    return rows;
}

/** A label is plain text, or a link that opens in the desktop's handler. */
bool isPlainTextOrLink(const QLabel *label)
{
    // AutoText is refused even when the text looks harmless, because Qt would then decide from the
    // person's data whether to treat it as markup.
    return label->textFormat() == Qt::PlainText || (label->textFormat() == Qt::RichText && label->openExternalLinks());
}

/** Restores the language and locale of the messages and dates when it goes. */
class LanguageScope
{
public:
    LanguageScope(const QByteArray &language, const QLocale &locale)
    {
        setLanguage(language, locale);
    }
    ~LanguageScope()
    {
        // Goes back to fixed settings, the ones initTestCase() chose, and not to those found on
        // construction, so these scopes cannot be nested.
        setLanguage(QByteArray(), QLocale(QLocale::English, QLocale::UnitedStates));
    }

    /** Messages in @p language (untranslated when empty), dates in @p locale. */
    static void setLanguage(const QByteArray &language, const QLocale &locale)
    {
        if (language.isEmpty()) {
            qunsetenv("LANGUAGE");
        } else {
            qputenv("LANGUAGE", language);
        }
        // glibc ignores LANGUAGE when the messages locale is "C", and forgets the
        // translations it found only when the locale changes.
        std::setlocale(LC_ALL, "C");
        // Since each call passes through "C" first, the locale changes here even if it was already
        // "C.UTF-8", and the new LANGUAGE takes effect.
        std::setlocale(LC_ALL, "C.UTF-8");
        // Affects QLocale objects default-constructed from now on; text already formatted stays as
        // it is, so the language has to be set before a view is filled.
        QLocale::setDefault(locale);
    }
};

/** Catches the URLs the desktop is asked to open. */
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;

public Q_SLOTS:
    // Has to stay a slot, since QDesktopServices finds it by its name at run time.
    void openUrl(const QUrl &url)
    {
        urls.append(url);
    }
};
}

// The shipped detail field plugins, loaded by a real details view.
class FieldPluginsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    // Qt Test runs a function ending in _data before the test of the same name, then runs that
    // test once for each row added.
    void showsARowPerField_data();
    void showsARowPerField();
    void phoneNumbersLinkToTheirNumber_data();
    void phoneNumbersLinkToTheirNumber();
    void clickingANumberOpensItsLink();
    void birthdayIsADateInTheUsersFormat_data();
    void birthdayIsADateInTheUsersFormat();
    void rowsFollowThePersonsData();
    void captionsAndDatesInGerman();
    void aVCardFillsEveryRow();

private:
    // Holds both the person database and the vCard folder, and deletes them when the test object
    // goes.
    QTemporaryDir m_dir;
    // Obtained from the test data source in initTestCase(); the tests change contacts through it
    // but do not delete it.
    TestContactStore *m_store = nullptr;
};

// Runs once before the first test. The order matters: paths and language first, then the database,
// then the sources, and last the merge, which needs its contacts in place.
void FieldPluginsTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    LanguageScope::setLanguage(QByteArray(), QLocale(QLocale::English, QLocale::UnitedStates));
    // This first call names a database in the temporary folder, while later calls pass no path.
    // Starting from a new database also lets the tests name the id of the merged person.
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));

    // The vCard source is loaded as installed, over a folder of its own.
    const QString cards = m_dir.filePath(QStringLiteral("cards"));
    QVERIFY(QDir().mkpath(cards));
    // The folder is announced and its card written before the source is requested below, so that
    // the source finds both when it loads.
    qputenv("LUMOPEOPLE_VCARD_PATH", QFile::encodeName(cards));
    QFile card(cards + QStringLiteral("/vera.vcf"));
    QVERIFY(card.open(QIODevice::WriteOnly));
    // Covers the vCard forms a row has to cope with: two typed numbers, an organization with a
    // unit after the semicolon, a date without dashes, comma-separated categories, and an escaped
    // line break. The doubled backslash puts a literal \n into the file, which the note must show
    // as a new line.
    card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Vera\r\nTEL;TYPE=CELL:+49 30 1234-567\r\nTEL;TYPE=WORK:+49 30 7654-321\r\n"
               "ORG:Copperleaf Metals;Sales\r\nTITLE:Buyer\r\nBDAY:19800322\r\nCATEGORIES:Clients,Suppliers\r\n"
               "NOTE:Prefers calls\\nafter noon\r\nEND:VCARD\r\n");
    // Flushes the buffered text to disk, so the source loaded next reads a whole card.
    card.close();
    QVERIFY(PersonPluginManager::dataSource(QStringLiteral("vcard")));

    auto *const source = new TestDataSource(QStringLiteral("test"));
    PersonPluginManager::addDataSource(source->dataSourceId(), source);
    m_store = source->store();
    const QString name = AbstractContact::NameProperty;
    m_store->addContact(QStringLiteral("test:ann"),
                        {{name, QStringLiteral("Ann")},
                         {PhoneKey, QStringList{QStringLiteral("+1 (212) 555-0100"), QStringLiteral("555 0199 #2")}},
                         {OrganizationKey, QStringLiteral("Brightfield Instruments")},
                         {TitleKey, QStringLiteral("Engineer")},
                         {BirthdayKey, QStringLiteral("1980-03-22")},
                         {GroupsKey, QStringList{QStringLiteral("Colleagues"), QStringLiteral("Friends")}},
                         {NoteKey, QStringLiteral("First line\nSecond line")}});
    m_store->addContact(QStringLiteral("test:bob"), {{name, QStringLiteral("Bob")}});
    // Has the same keys as Ann but with empty values, including a group list holding one empty
    // string. It must look just like Bob, who lacks the keys.
    m_store->addContact(QStringLiteral("test:eve"),
                        {{name, QStringLiteral("Eve")},
                         {PhoneKey, QStringList()},
                         {OrganizationKey, QString()},
                         {TitleKey, QString()},
                         {BirthdayKey, QString()},
                         {GroupsKey, QStringList{QString()}},
                         {NoteKey, QString()}});
    // Each value but the name looks like HTML or an entity and must appear literally. The phone
    // number comes in a QVariantList instead of a QStringList, so that list type is covered as
    // well.
    m_store->addContact(QStringLiteral("test:mallory"),
                        {{name, QStringLiteral("Mallory")},
                         {PhoneKey, QVariantList{QStringLiteral("<b>555</b>")}},
                         {OrganizationKey, QStringLiteral("<img src=x>")},
                         {TitleKey, QStringLiteral("<b>Boss</b>")},
                         {BirthdayKey, QStringLiteral("<i>soon</i>")},
                         {GroupsKey, QStringList{QStringLiteral("<a href=\"x\">g</a>"), QStringLiteral("&amp;")}},
                         {NoteKey, QStringLiteral("<br>&lt; done")}});
    // Shares the number 222 and the group Family with test:carl2, so the merged person shows
    // whether duplicates are dropped.
    m_store->addContact(QStringLiteral("test:carl"),
                        {{name, QStringLiteral("Carl")},
                         {PhoneKey, QStringList{QStringLiteral("111"), QStringLiteral("222")}},
                         {GroupsKey, QStringList{QStringLiteral("Family")}}});
    m_store->addContact(QStringLiteral("test:carl2"),
                        {{name, QStringLiteral("Carl")},
                         {PhoneKey, QStringList{QStringLiteral("222"), QStringLiteral("333")}},
                         {GroupsKey, QStringList{QStringLiteral("Family"), QStringLiteral("Work")}}});
    // Pat and Dave begin with a name alone; the tests that change data replace these two and leave
    // the other contacts as they are.
    m_store->addContact(QStringLiteral("test:phone"), {{name, QStringLiteral("Pat")}});
    m_store->addContact(QStringLiteral("test:dave"), {{name, QStringLiteral("Dave")}});
    m_store->finishInitialFetch(true);
    // The tests address the merged person by this id, so a different result has to stop the run
    // here.
    QCOMPARE(PersonManager::instance()->mergeContacts({QStringLiteral("test:carl"), QStringLiteral("test:carl2")}),
             QStringLiteral("orvel://1"));
}

void FieldPluginsTest::showsARowPerField_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("every field") << QStringLiteral("test:ann")
                                 << QStringList{QStringLiteral("name: Ann"),
                                                QStringLiteral("Phone: +1 (212) 555-0100 | 555 0199 #2"),
                                                QStringLiteral("Organization: Brightfield Instruments"),
                                                QStringLiteral("Title: Engineer"),
                                                QStringLiteral("Birthday: Saturday, March 22, 1980"),
                                                QStringLiteral("Groups: Colleagues | Friends"),
                                                QStringLiteral("Note: First line\nSecond line")};
    QTest::newRow("nothing but a name") << QStringLiteral("test:bob") << QStringList{QStringLiteral("name: Bob")};
    // No row may appear for an empty value, not even a caption with nothing after it.
    QTest::newRow("empty values") << QStringLiteral("test:eve") << QStringList{QStringLiteral("name: Eve")};
    QTest::newRow("markup is text") << QStringLiteral("test:mallory")
                                    << QStringList{QStringLiteral("name: Mallory"),
                                                   QStringLiteral("Phone: <b>555</b>"),
                                                   QStringLiteral("Organization: <img src=x>"),
                                                   QStringLiteral("Title: <b>Boss</b>"),
                                                   QStringLiteral("Birthday: <i>soon</i>"),
                                                   QStringLiteral("Groups: <a href=\"x\">g</a> | &amp;"),
                                                   QStringLiteral("Note: <br>&lt; done")};
    // 111, 222 and 222, 333 combine to 111, 222, 333: first contact first, the shared number once.
    QTest::newRow("merged person") << QStringLiteral("orvel://1")
                                   << QStringList{QStringLiteral("name: Carl"), QStringLiteral("Phone: 111 | 222 | 333"),
                                                  QStringLiteral("Groups: Family | Work")};
}

void FieldPluginsTest::showsARowPerField()
{
    QFETCH(QString, uri);
    QFETCH(QStringList, rows);

    // Declared before the view, so it is destroyed after it and the pointer given to setPerson()
    // stays valid for the view's whole life. The other tests keep this order too.
    PersonData person(uri);
    PersonDetailsView view;
    view.setPerson(&person);
    QCOMPARE(rowsOf(view), rows);
    // A caption without a row gives no labels and passes; missing rows are already caught by the
    // comparison above. The name row is not in the list and is not checked here.
    for (const QString &caption : FieldCaptions) {
        const QList<QLabel *> labels = rowLabels(view, caption);
        for (const QLabel *label : labels) {
            QVERIFY2(isPlainTextOrLink(label), qPrintable(label->text()));
        }
    }
}

void FieldPluginsTest::phoneNumbersLinkToTheirNumber_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("link");

    QTest::newRow("separators left out") << QStringLiteral("+1 (212) 555-0100") << QStringLiteral("tel:+12125550100");
    // The star and the hash can be dialed and stay, while the space and the dot go. The hash is
    // written %23, as a bare # would begin the URL's fragment.
    QTest::newRow("dialer symbols kept") << QStringLiteral("*31# 0800.12") << QStringLiteral("tel:*31%23080012");
    QTest::newRow("markup, its letters no digits") << QStringLiteral("<b>5</b>") << QStringLiteral("tel:5");
    // The percent sign is dropped, not passed on, so "%2" cannot be taken for the start of an
    // escape; the digits left are 1, 2 and 3.
    QTest::newRow("quote, ampersand and percent") << QStringLiteral("1\"%2 & 3") << QStringLiteral("tel:123");
    // Without a digit or dialer symbol there is no link; the empty string tells the test to expect
    // a plain label.
    QTest::newRow("nothing to dial") << QStringLiteral("BusinessPhone") << QString();
}

void FieldPluginsTest::phoneNumbersLinkToTheirNumber()
{
    QFETCH(QString, number);
    QFETCH(QString, link);

    // Replaces the contact's whole set of properties, so the name is given again and nothing
    // remains from the previous data row.
    QVERIFY(m_store->replaceContact(QStringLiteral("test:phone"),
                                   {{AbstractContact::NameProperty, QStringLiteral("Pat")}, {PhoneKey, QStringList{number}}}));
    PersonData person(QStringLiteral("test:phone"));
    PersonDetailsView view;
    view.setPerson(&person);
    const QList<QLabel *> labels = rowLabels(view, QStringLiteral("Phone:"));
    QCOMPARE(labels.size(), 1);
    QLabel *const label = labels.first();
    // The link may be normalized, but the visible text must remain the number as entered.
    QCOMPARE(shownText(label), number);
    if (link.isEmpty()) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
        return;
    }
    QCOMPARE(label->textFormat(), Qt::RichText);
    QCOMPARE(linkOf(label), link);
    QVERIFY(label->openExternalLinks());
    QCOMPARE(label->textInteractionFlags(), Qt::TextBrowserInteraction);
}

void FieldPluginsTest::clickingANumberOpensItsLink()
{
    UrlCatcher catcher;
    // Sends tel: links to the catcher, so the click starts no real phone application.
    QDesktopServices::setUrlHandler(QStringLiteral("tel"), &catcher, "openUrl");
    PersonData person(QStringLiteral("test:ann"));
    PersonDetailsView view;
    view.setPerson(&person);
    view.show();
    // The click needs a window that is on screen and laid out, or the label would not have its
    // final size and position.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QList<QLabel *> labels = rowLabels(view, QStringLiteral("Phone:"));
    QCOMPARE(labels.size(), 2);
    QLabel *const second = labels.at(1);
    // Aims three pixels from the left edge at half the height, where the link's text begins; the
    // label may be wider than its text, so its center could miss the link.
    QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, QPoint(3, second->height() / 2));
    // Comes before the comparison, which leaves the function when it fails.
    QDesktopServices::unsetUrlHandler(QStringLiteral("tel"));
    // "555 0199 #2" loses its spaces and its hash becomes %23, giving 5550199, %23 and 2.
    // Comparing the whole list also checks that one click opens one link.
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("tel:5550199%232"))});
}

void FieldPluginsTest::birthdayIsADateInTheUsersFormat_data()
{
    QTest::addColumn<QVariant>("birthday");
    QTest::addColumn<QString>("shown");

    const QString date = QStringLiteral("Saturday, March 22, 1980");
    QTest::newRow("vCard date") << QVariant(QStringLiteral("1980-03-22")) << date;
    QTest::newRow("vCard basic date") << QVariant(QStringLiteral("19800322")) << date;
    QTest::newRow("vCard date and time") << QVariant(QStringLiteral("1980-03-22T10:30:00Z")) << date;
    QTest::newRow("QDate") << QVariant(QDate(1980, 3, 22)) << date;
    // A late hour must not move the birthday to the next day; the time is simply left out.
    QTest::newRow("QDateTime") << QVariant(QDateTime(QDate(1980, 3, 22), QTime(23, 0))) << date;
    // Text that does not give a full, valid date is shown unchanged. February 30 must not roll
    // over into March, and a date without a year must not gain one.
    QTest::newRow("no year") << QVariant(QStringLiteral("--0322")) << QStringLiteral("--0322");
    QTest::newRow("no such day") << QVariant(QStringLiteral("1980-02-30")) << QStringLiteral("1980-02-30");
    QTest::newRow("words") << QVariant(QStringLiteral("early spring")) << QStringLiteral("early spring");
}

void FieldPluginsTest::birthdayIsADateInTheUsersFormat()
{
    QFETCH(QVariant, birthday);
    QFETCH(QString, shown);

    QVERIFY(m_store->replaceContact(QStringLiteral("test:phone"),
                                   {{AbstractContact::NameProperty, QStringLiteral("Pat")}, {BirthdayKey, birthday}}));
    PersonData person(QStringLiteral("test:phone"));
    PersonDetailsView view;
    view.setPerson(&person);
    const QList<QLabel *> labels = rowLabels(view, QStringLiteral("Birthday:"));
    QCOMPARE(labels.size(), 1);
    // Even a value that could be formatted as a date has to be in a plain label, so text that is
    // no date cannot turn into markup.
    QCOMPARE(labels.first()->textFormat(), Qt::PlainText);
    QCOMPARE(labels.first()->text(), shown);
}

void FieldPluginsTest::rowsFollowThePersonsData()
{
    PersonData person(QStringLiteral("test:dave"));
    PersonDetailsView view;
    view.setPerson(&person);
    QCOMPARE(rowsOf(view), QStringList{QStringLiteral("name: Dave")});

    // The view gets no second setPerson() call and no event loop runs before the comparison, so
    // the change has to reach the rows before replaceContact() returns.
    QVERIFY(m_store->replaceContact(QStringLiteral("test:dave"),
                                   {{AbstractContact::NameProperty, QStringLiteral("Dave")},
                                    {PhoneKey, QStringList{QStringLiteral("444")}},
                                    {TitleKey, QStringLiteral("Pilot")}}));
    // The extra parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(rowsOf(view),
             (QStringList{QStringLiteral("name: Dave"), QStringLiteral("Phone: 444"), QStringLiteral("Title: Pilot")}));

    // Going back to a bare name checks that rows vanish along with their data, leaving no empty
    // captions.
    QVERIFY(m_store->replaceContact(QStringLiteral("test:dave"), {{AbstractContact::NameProperty, QStringLiteral("Dave")}}));
    QCOMPARE(rowsOf(view), QStringList{QStringLiteral("name: Dave")});
}

void FieldPluginsTest::captionsAndDatesInGerman()
{
    // Created before the view so that captions and dates are made in German, and destroyed after
    // it. English also returns when a failing comparison leaves the function early.
    const LanguageScope german("de", QLocale(QLocale::German, QLocale::Germany));
    PersonData person(QStringLiteral("test:ann"));
    PersonDetailsView view;
    view.setPerson(&person);
    // Captions and the date follow the language, while the person's own values, such as the
    // groups, stay as entered.
    QCOMPARE(rowsOf(view),
             (QStringList{QStringLiteral("name: Ann"), QStringLiteral("Telefon: +1 (212) 555-0100 | 555 0199 #2"),
                          QStringLiteral("Organisation: Brightfield Instruments"), QStringLiteral("Titel: Engineer"),
                          QStringLiteral("Geburtstag: Samstag, 22. März 1980"), QStringLiteral("Gruppen: Colleagues | Friends"),
                          QStringLiteral("Notiz: First line\nSecond line")}));
}

void FieldPluginsTest::aVCardFillsEveryRow()
{
    PersonsModel model;
    // Checks the model's signals and indexes while it fills and aborts on a violation. The model
    // is its parent and deletes it.
    new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal, &model);
    QSignalSpy initialized(&model, &PersonsModel::modelInitialized);
    // The model may be ready already, in which case the signal would not come again; waiting is
    // needed only if it is not. The spy exists before the check, so no signal slips between the
    // two.
    QVERIFY(model.isInitialized() || initialized.wait());
    const QModelIndexList vera =
        model.match(model.index(0, 0), PersonsModel::FormattedNameRole, QStringLiteral("Vera"), 1, Qt::MatchExactly);
    QCOMPARE(vera.size(), 1);

    // The URI is taken from the model, so the test need not know how the vCard source names its
    // contacts.
    PersonData person(vera.first().data(PersonsModel::PersonUriRole).toString());
    PersonDetailsView view;
    view.setPerson(&person);
    QCOMPARE(rowsOf(view),
             (QStringList{QStringLiteral("name: Vera"), QStringLiteral("Phone: +49 30 1234-567 | +49 30 7654-321"),
                          QStringLiteral("Organization: Copperleaf Metals"), QStringLiteral("Title: Buyer"),
                          QStringLiteral("Birthday: Saturday, March 22, 1980"), QStringLiteral("Groups: Clients | Suppliers"),
                          QStringLiteral("Note: Prefers calls\nafter noon")}));
    const QList<QLabel *> phones = rowLabels(view, QStringLiteral("Phone:"));
    // Spaces and the dash go and the leading plus stays, turning "+49 30 1234-567" into
    // +49301234567.
    QCOMPARE(linkOf(phones.first()), QStringLiteral("tel:+49301234567"));
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(FieldPluginsTest)

#include "tst_fieldplugins.moc"
