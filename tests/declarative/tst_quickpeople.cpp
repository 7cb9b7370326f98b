// SPDX-License-Identifier: LGPL-2.1-or-later
// QML test cases that import org.vantor.people from the build tree as an application
// does. The persons come from a test data source set up before the first engine, with
// the person database in a temporary folder:
//   orvel://1  Ann, of test:ann (a 40 × 20 red picture) and test:ann2
//   test:bob   Bob, alone, with a 30 × 30 blue picture file
// The QML side reaches them through the context property "testSource".
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include "storedpersons.h"
#include "testcontactstore.h"
#include "testeditabledatasource.h"

#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQuickTest>

#include <memory>

using namespace Orvel;

/** The test cases' hold on the data source. */
class TestSourceControl : public QObject
{
    Q_OBJECT
public:
    explicit TestSourceControl(TestContactStore *store, QObject *parent)
        : QObject(parent)
        , m_store(store)
    {
    }

    /** Renames the contact @p uri; false for an unknown URI. */
    Q_INVOKABLE bool setName(const QString &uri, const QString &name)
    {
        return m_store->changeContact(uri, {{AbstractContact::NameProperty, name}});
    }

    /** The URIs of the source's contacts. */
    Q_INVOKABLE QStringList contactUris() const
    {
        return m_store->contacts().keys();
    }

private:
    TestContactStore *const m_store;
};

class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
        PersonPluginManager::setAutoloadDataSourcePlugins(false);
        auto *const source = new TestEditableDataSource(QStringLiteral("test"));
        PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
        m_store = source->store();

        QImage wide(40, 20, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        QImage square(30, 30, QImage::Format_ARGB32);
        square.fill(Qt::blue);
        const QString picture = m_dir.filePath(QStringLiteral("bob.png"));
        QVERIFY(square.save(picture));
        const QString name = AbstractContact::NameProperty;
        const QString photo = AbstractContact::PictureProperty;
        m_store->addContact(QStringLiteral("test:ann"), {{name, QStringLiteral("Ann")}, {photo, wide}});
        m_store->addContact(QStringLiteral("test:ann2"), {{name, QStringLiteral("Ann")}});
        m_store->addContact(QStringLiteral("test:bob"), {{name, QStringLiteral("Bob")}, {photo, QUrl::fromLocalFile(picture)}});
        m_store->finishInitialFetch(true);
        QVERIFY(dissolveStoredPersons());
        QCOMPARE(PersonManager::instance()->mergeContacts({QStringLiteral("test:ann"), QStringLiteral("test:ann2")}),
                 QStringLiteral("orvel://1"));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("testSource"), new TestSourceControl(m_store, engine));
    }

private:
    QTemporaryDir m_dir;
    TestContactStore *m_store = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(quickpeople, Setup)

#include "tst_quickpeople.moc"
