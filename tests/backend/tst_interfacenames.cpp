// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeopleBackend/abstractpersonaction.h>
#include <LumoPeopleBackend/allcontactsmonitor.h>
#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/basepersonsdatasourcev2.h>
#include <LumoPeopleBackend/contactmonitor.h>
#include <LumoPeopleBackend/defaultcontactmonitor.h>

#include <QMetaMethod>
#include <QStandardPaths>
#include <QTest>

using namespace Orvel;

// Compares the meta-objects of the backend's interface classes with fixed expectations: class
// name, base class name, number of properties and the list of methods. metaObjects_data() gives
// one row per class; metaObjects() turns each method that the class itself declares into a line of
// access, kind and signature, and compares the lists. A signal or slot that is renamed, added,
// removed or reordered therefore fails the test. This declaration is what allows a meta-object
// pointer to be a column of the test data.
Q_DECLARE_METATYPE(const QMetaObject *)

// Plugins are instantiated under their interface class names, and string-based and
// queued connections find the monitors' signals and argument types by name.
class InterfaceNamesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void metaObjects_data();
    void metaObjects();
};

void InterfaceNamesTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void InterfaceNamesTest::metaObjects_data()
{
    QTest::addColumn<const QMetaObject *>("metaObject");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QByteArray>("superClassName");
    QTest::addColumn<QStringList>("methods");

    // Spelled with its namespace because signatures are compared as text: the same type written as
    // AbstractContact::Ptr would not match.
    const QString ptr = QStringLiteral("Orvel::AbstractContact::Ptr");
    QTest::newRow("contact monitor") << &ContactMonitor::staticMetaObject << QByteArray("Orvel::ContactMonitor") << QByteArray("QObject")
                                     << QStringList{QStringLiteral("public signal contactChanged()")};
    // Signatures are in the normalized form that the meta-object stores: QString even for a const
    // reference, and no space after a comma.
    QTest::newRow("all-contacts monitor") << &AllContactsMonitor::staticMetaObject << QByteArray("Orvel::AllContactsMonitor") << QByteArray("QObject")
                                          << QStringList{QStringLiteral("public signal contactChanged(QString,%1)").arg(ptr),
                                                         QStringLiteral("public signal contactAdded(QString,%1)").arg(ptr),
                                                         QStringLiteral("public signal contactRemoved(QString)"),
                                                         QStringLiteral("public signal initialFetchComplete(bool)"),
                                                         QStringLiteral("protected slot emitInitialFetchComplete(bool)")};
    // This class is expected without the namespace prefix, although its base class has one.
    QTest::newRow("default contact monitor") << &DefaultContactMonitor::staticMetaObject << QByteArray("DefaultContactMonitor")
                                             << QByteArray("Orvel::ContactMonitor")
                                             << QStringList{QStringLiteral("private slot onContactAdded(QString,%1)").arg(ptr),
                                                            QStringLiteral("private slot onContactChanged(QString,%1)").arg(ptr),
                                                            QStringLiteral("private slot onContactRemoved(QString)")};
    // An empty list means that the class declares no signals, slots or invokable methods of its
    // own; inherited ones are left out.
    QTest::newRow("data source") << &BasePersonsDataSource::staticMetaObject << QByteArray("Orvel::BasePersonsDataSource") << QByteArray("QObject")
                                 << QStringList();
    QTest::newRow("data source v2") << &BasePersonsDataSourceV2::staticMetaObject << QByteArray("Orvel::BasePersonsDataSourceV2")
                                    << QByteArray("Orvel::BasePersonsDataSource") << QStringList();
    QTest::newRow("person action") << &AbstractPersonAction::staticMetaObject << QByteArray("Orvel::AbstractPersonAction") << QByteArray("QObject")
                                   << QStringList();
}

void InterfaceNamesTest::metaObjects()
{
    QFETCH(const QMetaObject *, metaObject);
    QFETCH(QByteArray, className);
    QFETCH(QByteArray, superClassName);
    QFETCH(QStringList, methods);

    QCOMPARE(QByteArray(metaObject->className()), className);
    QCOMPARE(QByteArray(metaObject->superClass()->className()), superClassName);
    // propertyCount() includes inherited properties, so equal counts mean that the class adds
    // none.
    QCOMPARE(metaObject->propertyCount(), metaObject->superClass()->propertyCount());

    // Both arrays are indexed with QMetaMethod's enumerations, so their order must stay that of
    // Access (private, protected, public) and MethodType (method, signal, slot, constructor).
    static const char *const accessNames[] = {"private", "protected", "public"};
    static const char *const typeNames[] = {"method", "signal", "slot", "constructor"};
    QStringList found;
    // methodCount() includes inherited methods; starting at methodOffset() skips them, so the row
    // for DefaultContactMonitor does not list contactChanged() of its base class.
    for (int i = metaObject->methodOffset(); i < metaObject->methodCount(); ++i) {
        const QMetaMethod method = metaObject->method(i);
        found << QStringLiteral("%1 %2 %3")
                     .arg(QLatin1String(accessNames[method.access()]), QLatin1String(typeNames[method.methodType()]), QLatin1String(method.methodSignature()));
        // Queued delivery needs every argument type known to the meta-type system.
        for (int arg = 0; arg < method.parameterCount(); ++arg) {
            QVERIFY2(method.parameterType(arg) != QMetaType::UnknownType, method.methodSignature().constData());
        }
    }
    // The order counts too: the meta-object has signals before slots, so the all-contacts monitor
    // gives its four signals first and then its one slot.
    QCOMPARE(found, methods);
}

QTEST_GUILESS_MAIN(InterfaceNamesTest)

#include "tst_interfacenames.moc"
