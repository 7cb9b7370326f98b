// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeopleWidgets/persondetailsdialog.h>
#include <LumoPeopleWidgets/persondetailsview.h>

#include <LumoPeople/persondata.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include "corefieldsplugin.h"
#include "emailfieldsplugin.h"
#include "storedpersons.h"
#include "testcontactstore.h"
#include "testdatasource.h"
#include "testfieldkeys.h"
#include "testmessagelog.h"
#include "testobjectcounter.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <clocale>
#include <memory>

using namespace Orvel;

namespace
{
using Row = QPair<QString, QString>;
using Rows = QList<Row>;

// Checks the details view and its dialog against an in-memory contact store: the header with
// photo, presence and name, and below it a form with one row for each field factory that has
// something to show. initTestCase() sets up the locale, an icon theme, the contacts and one merged
// person, which the tests then share. A test gives a PersonData to a view and reads the widgets
// back through the helpers; changing a contact in the store makes the view reload. A reload
// replaces the field area and deletes the old one later, so tests look the area up again and run
// deferred deletions themselves.
const QString s_presenceKey = QStringLiteral("telepathy-presence");
// Serves both as the folder name under the theme search path and as the name given to QIcon, which
// have to match.
const QString s_iconTheme = QStringLiteral("lumotest");
// German captions of the rows; the view shows each with a colon.
const QString s_nameCaption = QStringLiteral("name:");
const QString s_allEmailCaption = QStringLiteral("all-email:");
const QString s_emailCaption = QStringLiteral("E-Mail-Adresse:");
const QString s_weightlessCaption = QStringLiteral("Weightless:");

// The area is item 1 of the view's layout, between header and bottom spacer. Fetch it again after
// each setPerson() or reload, as the widget is replaced.
QWidget *fieldArea(const PersonDetailsView &view)
{
    return view.layout()->itemAt(1)->widget();
}

// Null if the area has a layout of another kind.
QFormLayout *rowsOf(const PersonDetailsView &view)
{
    return qobject_cast<QFormLayout *>(fieldArea(view)->layout());
}

// Goes through the rows in order and gives the value of the first whose caption is exactly equal,
// colon included, or null if there is none. Each row must have a QLabel as caption and a widget as
// value.
QWidget *valueWidget(const PersonDetailsView &view, const QString &caption)
{
    QFormLayout *const rows = rowsOf(view);
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (qobject_cast<QLabel *>(rows->itemAt(row, QFormLayout::LabelRole)->widget())->text() == caption) {
            return rows->itemAt(row, QFormLayout::FieldRole)->widget();
        }
    }
    return nullptr;
}

// A value widget's text: a label's own, or its labels' one per line.
QString valueText(const QWidget *widget)
{
    if (const auto *const label = qobject_cast<const QLabel *>(widget)) {
        return label->text();
    }
    QStringList lines;
    const QList<QLabel *> labels = widget->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QLabel *label : labels) {
        lines.append(label->text());
    }
    return lines.join(QLatin1Char('\n'));
}

// Text that a label would show as an image if it took it for markup.
const QString s_markup = QStringLiteral("<img src=\"x.png\"><b>Bo</b>");

// Finds a header label by its object name, which makes those names part of what the tests rely on;
// null if no label has it.
QLabel *headerLabel(const PersonDetailsView &view, const char *name)
{
    return view.findChild<QLabel *>(QLatin1String(name));
}
}

// The slots run in the order declared here and share one store, so a changed contact stays
// changed. The tests that change contacts set the names they check after the change: test:first
// becomes Fenna in one test and Frieda in the next.
class PersonDetailsViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void headerFormIsBuiltOnce();
    void rowsComeInFactoryOrder_data();
    void rowsComeInFactoryOrder();
    void headerShowsPhotoPresenceAndName_data();
    void headerShowsPhotoPresenceAndName();
    void reloadPutsTheNewFieldAreaInThePlaceOfTheOld();
    void followsOnlyThePersonShownLast();
    void showsNothingWithoutAPerson_data();
    void showsNothingWithoutAPerson();
    void widgetsOfTheWrongParentAreMovedIntoTheView_data();
    void widgetsOfTheWrongParentAreMovedIntoTheView();
    void factoriesMayKeepTheirPersonWhileTheRowLives();
    void factoriesMayDeleteTheirPerson();
    void viewsDeleteTheirFactories();
    void builtInFactories();
    void addressBookTextIsNeverMarkup();
    void dialogIsTitledWithTheNameAtSetPerson();
    void metaObjects();

private:
    // Borrowed from the data source that initTestCase() registers; the tests change contacts
    // through it.
    TestContactStore *m_store = nullptr;
    QTemporaryDir m_dir;
};

void PersonDetailsViewTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // glibc ignores LANGUAGE when the messages locale is "C"; C.UTF-8 comes with libc-bin.
    qputenv("LANGUAGE", "de");
    // setlocale() gives null for a locale that isn't installed, so the run stops here and not at
    // the first German caption.
    QVERIFY(std::setlocale(LC_ALL, "C.UTF-8"));
    QVERIFY(m_dir.isValid());
    // Every view has the plugin factory report the plugin of the wrong interface.
    QLoggingCategory::setFilterRules(QStringLiteral("lumo.coreaddons.warning=false"));

    // An icon theme that has the icon for "available" and none for any other presence.
    const QDir themes(m_dir.filePath(QStringLiteral("icons")));
    QVERIFY(themes.mkpath(s_iconTheme + QStringLiteral("/32x32/status")));
    QFile index(themes.filePath(s_iconTheme + QStringLiteral("/index.theme")));
    QVERIFY(index.open(QIODevice::WriteOnly));
    // The one directory holds icons of a fixed 32 pixels, which is why the presence pixmap is
    // expected at 32x32 although its label allows 64x64.
    index.write("[Icon Theme]\nName=lumotest\nDirectories=32x32/status\n\n[32x32/status]\nSize=32\nType=Fixed\n");
    // The text has to be on disk before the icon loader reads the theme.
    index.close();
    QImage online(32, 32, QImage::Format_ARGB32);
    online.fill(Qt::green);
    QVERIFY(online.save(themes.filePath(s_iconTheme + QStringLiteral("/32x32/status/user-online.png"))));
    QIcon::setThemeSearchPaths({themes.path()});
    // With the fallback folders gone too, an icon for "away" can't turn up from somewhere outside
    // the test theme.
    QIcon::setFallbackSearchPaths({});
    QIcon::setThemeName(s_iconTheme);

    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    auto *const source = new TestDataSource(QStringLiteral("test"));
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
    m_store = source->store();
    const QString name = AbstractContact::NameProperty;
    const QString emails = AbstractContact::AllEmailsProperty;
    const QString picture = AbstractContact::PictureProperty;
    // At 4 to 3, the photo fits the 96 pixel avatar as 96x72: 3000 * 96 / 4000 = 72.
    QImage huge(4000, 3000, QImage::Format_RGB32);
    huge.fill(Qt::blue);
    // Most contacts serve one case each. test:blank has no properties at all, and the stray, keep
    // and discard contacts carry keys that the test's own field factories look for, so the rows of
    // those factories stay out of the other contacts' forms.
    const QMap<QString, QVariantMap> contacts{
        {QStringLiteral("test:kim"),
         {{name, QStringLiteral("Kim")}, {emails, QStringList{QStringLiteral("kim@example.org")}}, {s_presenceKey, QStringLiteral("available")}}},
        {QStringLiteral("test:ann"), {{name, QStringLiteral("Ann")}, {emails, QStringList{QStringLiteral("ann@work.example")}}}},
        {QStringLiteral("test:ann2"), {{name, QStringLiteral("Ann")}, {emails, QStringList{QStringLiteral("ann@home.example")}}}},
        {QStringLiteral("test:lee"), {{name, QStringLiteral("Lee")}, {s_presenceKey, QStringLiteral("away")}}},
        {QStringLiteral("test:blank"), {}},
        {QStringLiteral("test:huge"), {{name, QStringLiteral("Huge")}, {picture, huge}}},
        {QStringLiteral("test:first"), {{name, QStringLiteral("First")}}},
        {QStringLiteral("test:second"), {{name, QStringLiteral("Second")}}},
        {QStringLiteral("test:dialog"), {{name, QStringLiteral("Dee")}}},
        {QStringLiteral("test:stray-none"), {{strayParentKey(), QStringLiteral("none")}}},
        {QStringLiteral("test:stray-plugin"), {{strayParentKey(), QStringLiteral("plugin")}}},
        {QStringLiteral("test:keep"), {{name, QStringLiteral("Kay")}, {keepPersonKey(), true}}},
        {QStringLiteral("test:discard"), {{name, QStringLiteral("Dan")}, {discardPersonKey(), true}}},
        {QStringLiteral("test:markup"), {{name, s_markup}, {emails, QStringList{s_markup}}}},
    };
    for (auto contact = contacts.cbegin(); contact != contacts.cend(); ++contact) {
        m_store->addContact(contact.key(), contact.value());
    }
    m_store->finishInitialFetch(true);
    QVERIFY(dissolveStoredPersons());
    QCOMPARE(PersonManager::instance()->mergeContacts({QStringLiteral("test:ann"), QStringLiteral("test:ann2")}), QStringLiteral("orvel://1"));
}

// Looks at a view that was never given a person, so what it finds is the fixed frame: header,
// field area and spacer in a vertical layout. The helpers above count on that order.
void PersonDetailsViewTest::headerFormIsBuiltOnce()
{
    const PersonDetailsView view;
    auto *const layout = qobject_cast<QVBoxLayout *>(view.layout());
    QVERIFY(layout);
    QCOMPARE(layout->count(), 3);
    QWidget *const header = layout->itemAt(0)->widget();
    QCOMPARE(header->objectName(), QStringLiteral("PersonDetailsPresentation"));
    // The height is capped at that of the avatar, 96, while the width is left free.
    QCOMPARE(header->maximumSize(), QSize(QWIDGETSIZE_MAX, 96));
    QVERIFY(fieldArea(view));
    QCOMPARE(fieldArea(view)->parentWidget(), &view);
    QSpacerItem *const bottom = layout->itemAt(2)->spacerItem();
    QVERIFY(bottom);
    // One pixel by hint but expanding downwards, the spacer takes up the spare height below the
    // rows.
    QCOMPARE(bottom->sizeHint(), QSize(1, 1));
    QCOMPARE(bottom->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(bottom->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

    auto *const grid = qobject_cast<QGridLayout *>(header->layout());
    QVERIFY(grid);
    QCOMPARE(grid->objectName(), QStringLiteral("gridLayout"));
    QCOMPARE(grid->contentsMargins(), QMargins());
    // Turns a layout item into {row, column, row span, column span}, so that labels and spacers
    // can be compared with plain lists of numbers.
    const auto cellOf = [grid](QLayoutItem *item) {
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(item), &row, &column, &rowSpan, &columnSpan);
        return QVector<int>{row, column, rowSpan, columnSpan};
    };
    // The avatar fills column 0 over four rows; name and details stand one above the other in
    // column 2, with the presence icon to the left of the name.
    const QList<QPair<const char *, QVector<int>>> labels{{"avatarPixmapLabel", {0, 0, 4, 1}},
                                                          {"presencePixmapLabel", {0, 1, 1, 1}},
                                                          {"nameLabel", {0, 2, 1, 1}},
                                                          {"detailsLabel", {1, 2, 1, 1}}};
    for (const auto &label : labels) {
        QLabel *const widget = headerLabel(view, label.first);
        QVERIFY2(widget && widget->parentWidget() == header, label.first);
        QCOMPARE(cellOf(grid->itemAt(grid->indexOf(widget))), label.second);
    }
    QList<QVector<int>> spacerCells;
    for (int i = 0; i < grid->count(); ++i) {
        // spacerItem() is null for items that hold a widget, so just the spacers are gathered.
        // Each gives eight numbers: the four of its cell, its width and height hint, and its
        // horizontal and vertical policy.
        if (QSpacerItem *const spacer = grid->itemAt(i)->spacerItem()) {
            spacerCells.append(cellOf(spacer) << spacer->sizeHint().width() << spacer->sizeHint().height()
                                              << spacer->sizePolicy().horizontalPolicy() << spacer->sizePolicy().verticalPolicy());
        }
    }
    // The first spacer, 40 wide in column 3, expands sideways to the right of the name; the
    // second, 40 high in row 2, expands downwards below the details.
    QCOMPARE(spacerCells, (QList<QVector<int>>{{0, 3, 1, 1, 40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum},
                                               {2, 2, 1, 1, 20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding}}));

    QLabel *const avatar = headerLabel(view, "avatarPixmapLabel");
    // Until a pixmap is set the label shows this German text; headerShowsPhotoPresenceAndName()
    // checks that it then goes.
    QCOMPARE(avatar->text(), QStringLiteral("Profilbild"));
    QCOMPARE(avatar->minimumSize(), QSize(0, 0));
    QCOMPARE(avatar->maximumSize(), QSize(96, 96));
    const QSizePolicy policy = avatar->sizePolicy();
    QCOMPARE(policy.horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(policy.verticalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(policy.horizontalStretch(), 0);
    QCOMPARE(policy.verticalStretch(), 0);
    // Compared with a fresh QLabel and not with a fixed value, so the check holds whatever default
    // QLabel has.
    QCOMPARE(policy.hasHeightForWidth(), QLabel().sizePolicy().hasHeightForWidth());
    QCOMPARE(headerLabel(view, "presencePixmapLabel")->maximumSize(), QSize(64, 64));
    for (const char *empty : {"presencePixmapLabel", "nameLabel", "detailsLabel"}) {
        QVERIFY2(headerLabel(view, empty)->text().isEmpty(), empty);
    }
}

// Each data row lists the whole form from top to bottom, so an extra, missing or misplaced row
// fails the comparison. The last value is the URI that the factories saw.
void PersonDetailsViewTest::rowsComeInFactoryOrder_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<Rows>("rows");

    // The weightless plugin's row comes last, after the built-in rows of weight 1 and 50.
    QTest::newRow("one address shows in two rows")
        << QStringLiteral("test:kim")
        << Rows{{s_nameCaption, QStringLiteral("Kim")}, {s_allEmailCaption, QStringLiteral("kim@example.org")},
                {s_emailCaption, QStringLiteral("kim@example.org")}, {s_weightlessCaption, QStringLiteral("test:kim")}};
    QTest::newRow("two addresses show only in the e-mail row")
        << QStringLiteral("orvel://1")
        << Rows{{s_nameCaption, QStringLiteral("Ann")},
                {s_emailCaption, QStringLiteral("ann@work.example\nann@home.example")},
                {s_weightlessCaption, QStringLiteral("orvel://1")}};
    QTest::newRow("factories get the person of a merged contact")
        << QStringLiteral("test:ann2")
        << Rows{{s_nameCaption, QStringLiteral("Ann")},
                {s_emailCaption, QStringLiteral("ann@work.example\nann@home.example")},
                {s_weightlessCaption, QStringLiteral("orvel://1")}};
    QTest::newRow("no e-mail, no e-mail rows") << QStringLiteral("test:lee")
                                               << Rows{{s_nameCaption, QStringLiteral("Lee")}, {s_weightlessCaption, QStringLiteral("test:lee")}};
    // A factory that has no value to show adds no row, not even its caption, so one row is left.
    QTest::newRow("no name, no name row") << QStringLiteral("test:blank") << Rows{{s_weightlessCaption, QStringLiteral("test:blank")}};
}

// Reads the form back as pairs of caption and value text and compares them in one go. On the way
// it checks that captions keep the view's font weight and values are bold.
void PersonDetailsViewTest::rowsComeInFactoryOrder()
{
    QFETCH(QString, id);
    QFETCH(Rows, rows);

    PersonData person(id);
    PersonDetailsView view;
    view.setPerson(&person);

    QFormLayout *const form = rowsOf(view);
    QVERIFY(form);
    QCOMPARE(form->spacing(), 4);
    Rows shown;
    for (int row = 0; row < form->rowCount(); ++row) {
        auto *const caption = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        QWidget *const value = form->itemAt(row, QFormLayout::FieldRole)->widget();
        QVERIFY(caption && value);
        QCOMPARE(caption->font().weight(), view.font().weight());
        // The casts give both sides the same type, which QCOMPARE needs, whether weight() returns
        // an int or an enum.
        QCOMPARE(int(value->font().weight()), int(QFont::Bold));
        shown.append({caption->text(), valueText(value)});
    }
    QCOMPARE(shown, rows);
}

// A size of 96x96 stands for the placeholder avatar, which also comes for a contact without data
// or one that no source has.
void PersonDetailsViewTest::headerShowsPhotoPresenceAndName_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QSize>("avatarSize");
    QTest::addColumn<bool>("presenceShown");
    QTest::addColumn<QString>("name");

    QTest::newRow("placeholder avatar, icon in the theme") << QStringLiteral("test:kim") << QSize(96, 96) << true << QStringLiteral("Kim");
    // The contact's presence is "away", for which the test theme has no icon, so the presence
    // label stays without a pixmap.
    QTest::newRow("icon missing from the theme") << QStringLiteral("test:lee") << QSize(96, 96) << false << QStringLiteral("Lee");
    QTest::newRow("huge photo") << QStringLiteral("test:huge") << QSize(96, 72) << false << QStringLiteral("Huge");
    QTest::newRow("nothing at all") << QStringLiteral("test:blank") << QSize(96, 96) << false << QString();
    QTest::newRow("contact no source has") << QStringLiteral("test:nobody") << QSize(96, 96) << false << QString();
}

void PersonDetailsViewTest::headerShowsPhotoPresenceAndName()
{
    QFETCH(QString, id);
    QFETCH(QSize, avatarSize);
    QFETCH(bool, presenceShown);
    QFETCH(QString, name);

    PersonData person(id);
    PersonDetailsView view;
    view.setPerson(&person);

    const QPixmap avatar = headerLabel(view, "avatarPixmapLabel")->pixmap(Qt::ReturnByValue);
    QCOMPARE(avatar.size(), avatarSize);
    // A QLabel holds either text or a pixmap, so setting the avatar has to have cleared the
    // caption it began with.
    QVERIFY(headerLabel(view, "avatarPixmapLabel")->text().isEmpty());
    // With no pixmap set, the by-value form gives a null pixmap that can be asked about without a
    // pointer check.
    const QPixmap presence = headerLabel(view, "presencePixmapLabel")->pixmap(Qt::ReturnByValue);
    QCOMPARE(presence.isNull(), !presenceShown);
    if (presenceShown) {
        QCOMPARE(presence.size(), QSize(32, 32));
    }
    QCOMPARE(headerLabel(view, "nameLabel")->text(), name);
    QVERIFY(headerLabel(view, "detailsLabel")->text().isEmpty());
}

// Changes a contact behind a view and follows both field areas: the new one must be in place as
// soon as changeContact() returns, while the old one lives on until deferred deletions run.
void PersonDetailsViewTest::reloadPutsTheNewFieldAreaInThePlaceOfTheOld()
{
    PersonData person(QStringLiteral("test:first"));
    PersonDetailsView view;
    view.setPerson(&person);
    // Guards the old area, so the test can tell its deletion apart from a mere change of place.
    const QPointer<QWidget> before = fieldArea(view);

    QVERIFY(m_store->changeContact(QStringLiteral("test:first"), {{AbstractContact::NameProperty, QStringLiteral("Fenna")}}));
    // Still three items: the new area took over the old one's place and was not added after the
    // spacer.
    QCOMPARE(view.layout()->count(), 3);
    QWidget *const after = fieldArea(view);
    QVERIFY(after != before);
    QCOMPARE(after->parentWidget(), &view);
    QVERIFY(view.layout()->itemAt(2)->spacerItem());
    QCOMPARE(valueText(valueWidget(view, s_nameCaption)), QStringLiteral("Fenna"));
    QCOMPARE(headerLabel(view, "nameLabel")->text(), QStringLiteral("Fenna"));
    // The old area goes with the next pass of the event loop.
    QVERIFY(before);
    // processEvents() doesn't deliver deferred deletions, so they are asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!before);
    // Deleting the old area must not take the new one out of the layout.
    QCOMPARE(fieldArea(view), after);
}

// Uses the identity of the field area to tell whether the view reloaded: the same widget means it
// did not.
void PersonDetailsViewTest::followsOnlyThePersonShownLast()
{
    PersonData first(QStringLiteral("test:first"));
    PersonData second(QStringLiteral("test:second"));
    PersonDetailsView view;
    view.setPerson(&first);
    view.setPerson(&second);
    QCOMPARE(headerLabel(view, "nameLabel")->text(), QStringLiteral("Second"));
    const QWidget *const shown = fieldArea(view);

    QVERIFY(m_store->changeContact(QStringLiteral("test:first"), {{AbstractContact::NameProperty, QStringLiteral("Frieda")}}));
    // The first person did get the change, so the unchanged area below shows that the view no
    // longer listens to it, not that nothing was sent.
    QCOMPARE(first.name(), QStringLiteral("Frieda"));
    QCOMPARE(fieldArea(view), shown);

    QVERIFY(m_store->changeContact(QStringLiteral("test:second"), {{AbstractContact::NameProperty, QStringLiteral("Sami")}}));
    // A different pointer is proof of a reload here, as the old area still waits for its deferred
    // deletion and its address can't have been given to the new one.
    QVERIFY(fieldArea(view) != shown);
    QCOMPARE(headerLabel(view, "nameLabel")->text(), QStringLiteral("Sami"));

    // The person shown may go before the next one comes.
    auto *const gone = new PersonData(QStringLiteral("test:first"));
    view.setPerson(gone);
    delete gone;
    // The view must cope with a shown person that no longer exists when it lets go of it.
    view.setPerson(&second);
    QCOMPARE(headerLabel(view, "nameLabel")->text(), QStringLiteral("Sami"));
}

void PersonDetailsViewTest::showsNothingWithoutAPerson_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("null person") << false;
    QTest::newRow("person deleted by its owner, then a reload") << true;
}

// Empties a shown view in two ways, by a null person and by deleting the person and then
// reloading, and expects the same blank state from both. Afterwards the view must still take a new
// person.
void PersonDetailsViewTest::showsNothingWithoutAPerson()
{
    QFETCH(bool, deleted);

    auto *const kim = new PersonData(QStringLiteral("test:kim"));
    PersonDetailsView view;
    view.setPerson(kim);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Kim's four rows are name, all-email, e-mail and weightless.
    QCOMPARE(rowsOf(view)->rowCount(), 4);
    if (deleted) {
        delete kim;
        // Calls the private slot by name. It runs at once, as the view lives in the calling
        // thread, and reloads while the person is already gone.
        QVERIFY(QMetaObject::invokeMethod(&view, "reload"));
    } else {
        view.setPerson(nullptr);
        delete kim;
    }
    // The rows that were on the screen go, and the empty view paints.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // repaint() paints at once where update() would only queue it, so a leftover use of the
    // deleted rows shows up here.
    view.repaint();
    // The form itself stays, with no rows in it.
    QCOMPARE(rowsOf(view)->rowCount(), 0);
    QVERIFY(headerLabel(view, "avatarPixmapLabel")->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(headerLabel(view, "presencePixmapLabel")->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(headerLabel(view, "nameLabel")->text().isEmpty());

    PersonData lee(QStringLiteral("test:lee"));
    view.setPerson(&lee);
    QCOMPARE(headerLabel(view, "nameLabel")->text(), QStringLiteral("Lee"));
    QCOMPARE(headerLabel(view, "avatarPixmapLabel")->pixmap(Qt::ReturnByValue).size(), QSize(96, 96));
    // Lee has a name but no e-mail, so just the name and weightless rows come.
    QCOMPARE(rowsOf(view)->rowCount(), 2);
    QCOMPARE(valueText(valueWidget(view, s_nameCaption)), QStringLiteral("Lee"));
}

void PersonDetailsViewTest::widgetsOfTheWrongParentAreMovedIntoTheView_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");

    // The id picks the contact whose key tells the stray factory which wrong parent to use: none
    // here, or in the next data row a widget of the plugin itself.
    QTest::newRow("parentless") << QStringLiteral("test:stray-none") << QStringLiteral("stray none");
    QTest::newRow("child of the plugin's own widget") << QStringLiteral("test:stray-plugin") << QStringLiteral("stray plugin");
}

// A factory is handed the parent for its widget but may ignore it. The view then logs a warning
// and takes the widget over, so that the row looks and is deleted like the others.
void PersonDetailsViewTest::widgetsOfTheWrongParentAreMovedIntoTheView()
{
    QFETCH(QString, id);
    QFETCH(QString, text);

    // Has to exist before setPerson(), which is when the factory runs and the warning is logged.
    const TestMessageLog log("lumo.people.widgets");
    PersonData person(id);
    auto view = std::make_unique<PersonDetailsView>();
    view->setPerson(&person);

    // The whole list is compared, so one row must give exactly one warning.
    QCOMPARE(log.warnings(),
             QStringList{QStringLiteral("Field widget factory \"StrayField\" made the widget of field \"Stray\" with another parent than "
                                        "the details view; moving it into the view")});
    const QPointer<QWidget> stray = valueWidget(*view, QStringLiteral("Stray:"));
    QVERIFY(stray);
    QCOMPARE(valueText(stray), text);
    QCOMPARE(stray->parentWidget(), fieldArea(*view));
    QCOMPARE(int(stray->font().weight()), int(QFont::Bold));
    // Once moved, the widget belongs to the view's tree and goes with it, even if the plugin had
    // it under a widget of its own before.
    view.reset();
    QVERIFY(!stray);
}

// The "Keeping" row holds on to the person it was made from and reads it each time it is shown.
// That person must therefore live as long as the row does, including the time between a reload and
// the deletion of the old row.
void PersonDetailsViewTest::factoriesMayKeepTheirPersonWhileTheRowLives()
{
    PersonData person(QStringLiteral("test:keep"));
    PersonDetailsView view;
    view.setPerson(&person);
    view.show();
    const QPointer<QWidget> kept = valueWidget(view, QStringLiteral("Keeping:"));
    QVERIFY(kept);
    QVERIFY(kept->property("personAlive").toBool());
    QCOMPARE(valueText(kept), QStringLiteral("shown Kay"));

    QVERIFY(m_store->changeContact(QStringLiteral("test:keep"), {{AbstractContact::NameProperty, QStringLiteral("Kai")}, {keepPersonKey(), true}}));
    // The old row still reads its person until it is gone.
    kept->hide();
    // Hiding and showing makes the old row read its person again, after the reload but before its
    // deferred deletion; the new name shows that the person is alive and up to date.
    kept->show();
    QCOMPARE(valueText(kept), QStringLiteral("shown Kai"));
    // A field area added to a shown view is shown by a queued call.
    QCoreApplication::processEvents();
    // Run after the queued show, so the new row has already set its text when the old one is
    // deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!kept);
    QWidget *const again = valueWidget(view, QStringLiteral("Keeping:"));
    QVERIFY(again->property("personAlive").toBool());
    QCOMPARE(valueText(again), QStringLiteral("shown Kai"));
}

// The opposite of keeping: the factory deletes the person it was given while making its widget.
// The view must neither use nor delete that object again, at the first load, at a reload or when
// it is destroyed itself.
void PersonDetailsViewTest::factoriesMayDeleteTheirPerson()
{
    PersonData person(QStringLiteral("test:discard"));
    auto view = std::make_unique<PersonDetailsView>();
    view->setPerson(&person);
    QCOMPARE(valueText(valueWidget(*view, QStringLiteral("Discarding:"))), QStringLiteral("discarded Dan"));

    QVERIFY(m_store->changeContact(QStringLiteral("test:discard"),
                                   {{AbstractContact::NameProperty, QStringLiteral("Dana")}, {discardPersonKey(), true}}));
    QCOMPARE(valueText(valueWidget(*view, QStringLiteral("Discarding:"))), QStringLiteral("discarded Dana"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    view.reset();
    // The caller's own person is still readable, so what the factory deleted was another object.
    QCOMPARE(person.name(), QStringLiteral("Dana"));
}

// Builds, reloads and destroys a view many times and compares the count of live objects, so a
// factory or field area that outlives its view would add up.
void PersonDetailsViewTest::viewsDeleteTheirFactories()
{
    const TestObjectCounter counter;
    PersonData person(QStringLiteral("test:kim"));
    // One full life of a view. The lambda returns nothing because QVERIFY leaves it with a plain
    // return on failure.
    const auto useView = [&person] {
        auto view = std::make_unique<PersonDetailsView>();
        view->setPerson(&person);
        QVERIFY(QMetaObject::invokeMethod(view.get(), "reload"));
        view.reset();
        // Anything the view put off deleting has to go before the objects are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // The first view loads the plugin libraries, which stay loaded.
    useView();
    // The person is alive at both counts and so cancels out.
    const long long before = counter.liveObjects();
    for (int i = 0; i < 1000; ++i) {
        useView();
    }
    QCOMPARE(counter.liveObjects(), before);
}

void PersonDetailsViewTest::builtInFactories()
{
    // Overrides label and widget but leaves fieldWeight() to the base class, whose 100 is above
    // the 1 and 50 of the built-in factories.
    class DefaultWeight : public AbstractFieldWidgetFactory
    {
    public:
        QString fieldLabel() const override
        {
            return QString();
        }
        QWidget *createFieldWidget(const PersonData &, QWidget *) const override
        {
            return nullptr;
        }
    };
    QCOMPARE(DefaultWeight().fieldWeight(), 100);

    const CoreFieldsPlugin name(AbstractContact::NameProperty);
    QVERIFY(!name.parent());
    // Factories give the bare label; the colon in "name:" is added by the view.
    QCOMPARE(name.fieldLabel(), QStringLiteral("name"));
    QCOMPARE(name.fieldWeight(), 1);
    const EmailFieldsPlugin email;
    QVERIFY(!email.parent());
    QCOMPARE(email.fieldLabel(), QStringLiteral("E-Mail-Adresse"));
    QCOMPARE(email.fieldWeight(), 50);

    // Owns the widgets made below, so they are deleted with it at the end of the test.
    QWidget parent;
    const PersonData ann(QStringLiteral("orvel://1"));
    QWidget *const nameWidget = name.createFieldWidget(ann, &parent);
    QCOMPARE(nameWidget->parentWidget(), &parent);
    QCOMPARE(qobject_cast<QLabel *>(nameWidget)->text(), QStringLiteral("Ann"));
    QWidget *const emailWidget = email.createFieldWidget(ann, &parent);
    QCOMPARE(emailWidget->parentWidget(), &parent);
    auto *const lines = qobject_cast<QVBoxLayout *>(emailWidget->layout());
    QVERIFY(lines);
    QCOMPARE(lines->contentsMargins(), QMargins());
    QCOMPARE(valueText(emailWidget), QStringLiteral("ann@work.example\nann@home.example"));

    const PersonData blank(QStringLiteral("test:blank"));
    // Null is how a factory says that the person has nothing for its field; the view then leaves
    // the row out.
    QVERIFY(!name.createFieldWidget(blank, &parent));
    QVERIFY(!email.createFieldWidget(blank, &parent));
}

// Names and addresses come from outside, and a QLabel left to guess the format would take this
// text for rich text. Each label that shows it must have plain text set as its format.
void PersonDetailsViewTest::addressBookTextIsNeverMarkup()
{
    PersonData person(QStringLiteral("test:markup"));
    PersonDetailsView view;
    view.setPerson(&person);

    QLabel *const name = headerLabel(view, "nameLabel");
    QCOMPARE(name->text(), s_markup);
    QCOMPARE(name->textFormat(), Qt::PlainText);
    // The name row, the all-email row and the e-mail row.
    int values = 0;
    // The search goes through all levels, as the e-mail row keeps its labels inside a widget of
    // its own.
    const QList<QLabel *> labels = rowsOf(view)->parentWidget()->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (label->text() == s_markup) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            ++values;
        }
    }
    // Counting the matches keeps the loop from passing with nothing checked. There are three
    // because with a single address the all-email row shows as well.
    QCOMPARE(values, 3);
}

// The title is taken once, when the person is set, while the view inside the dialog goes on
// following changes.
void PersonDetailsViewTest::dialogIsTitledWithTheNameAtSetPerson()
{
    PersonData person(QStringLiteral("test:dialog"));
    PersonDetailsDialog dialog(nullptr, Qt::Tool);
    // The mask strips hint flags that Qt may add and leaves the window type alone.
    QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    auto *const layout = qobject_cast<QVBoxLayout *>(dialog.layout());
    QVERIFY(layout);
    QCOMPARE(layout->count(), 2);
    auto *const view = qobject_cast<PersonDetailsView *>(layout->itemAt(0)->widget());
    auto *const buttons = qobject_cast<QDialogButtonBox *>(layout->itemAt(1)->widget());
    QVERIFY(view && buttons);
    QCOMPARE(view->parentWidget(), &dialog);
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok);

    // A null person is allowed and leaves the title empty.
    dialog.setPerson(nullptr);
    QVERIFY(dialog.windowTitle().isEmpty());
    dialog.setPerson(&person);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dee"));
    QVERIFY(m_store->changeContact(QStringLiteral("test:dialog"), {{AbstractContact::NameProperty, QStringLiteral("Dora")}}));
    QCOMPARE(headerLabel(*view, "nameLabel")->text(), QStringLiteral("Dora"));
    // Still the old name, though the header has just changed to Dora.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dee"));

    dialog.show();
    // The dialog is shown and not run with exec(), so the click is handled right here and result()
    // can be read on the next line.
    buttons->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

// Pins what the classes show through Qt's meta-object system: names, base classes and the slots
// that can be called by name.
void PersonDetailsViewTest::metaObjects()
{
    const QMetaObject &view = PersonDetailsView::staticMetaObject;
    QCOMPARE(view.className(), "Orvel::PersonDetailsView");
    // Subtracting the offset leaves out inherited methods, so just setPerson() and reload()
    // remain.
    QCOMPARE(view.methodCount() - view.methodOffset(), 2);
    // Slots are looked up by exact signature text, so the argument type has to be written with its
    // namespace.
    const QMetaMethod setPerson = view.method(view.indexOfSlot("setPerson(Orvel::PersonData*)"));
    QCOMPARE(setPerson.access(), QMetaMethod::Public);
    const QMetaMethod reload = view.method(view.indexOfSlot("reload()"));
    // Private to C++ callers, but as a slot it can still be reached through invokeMethod(), which
    // other tests here depend on.
    QCOMPARE(reload.access(), QMetaMethod::Private);
    // A count equal to the offset means that the class adds no properties to those it inherits.
    QCOMPARE(view.propertyCount(), view.propertyOffset());

    for (const QMetaObject *plain : {&PersonDetailsDialog::staticMetaObject, &AbstractFieldWidgetFactory::staticMetaObject}) {
        QCOMPARE(plain->methodCount(), plain->methodOffset());
        QCOMPARE(plain->propertyCount(), plain->propertyOffset());
    }
    QCOMPARE(PersonDetailsDialog::staticMetaObject.className(), "Orvel::PersonDetailsDialog");
    QCOMPARE(PersonDetailsDialog::staticMetaObject.superClass(), &QDialog::staticMetaObject);
    QCOMPARE(AbstractFieldWidgetFactory::staticMetaObject.className(), "Orvel::AbstractFieldWidgetFactory");
    QCOMPARE(AbstractFieldWidgetFactory::staticMetaObject.superClass(), &QObject::staticMetaObject);
}

QTEST_MAIN(PersonDetailsViewTest)

#include "tst_persondetailsview.moc"
