// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vpluginfactory.h"

#include "coreaddonslogging.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QMetaObject>
#include <QPluginLoader>
#include <QVector>

namespace
{
// Loads plugin libraries and creates objects from the classes that their factories registered.
// instantiate() obtains the factory through loadFactoryWith(), then asks createInstance() for an
// object, which relies on create() to pick the class. Each failure comes back as a Result with a
// null plugin, a reason and a message in two forms, translated and not. A library that yields
// nothing is asked to unload.
const char s_translationContext[] = "VPluginFactory";
const char s_invalidMetaDataText[] = QT_TRANSLATE_NOOP("VPluginFactory", "Could not load a plugin from metadata that names no plugin file");
const char s_loadErrorText[] = QT_TRANSLATE_NOOP("VPluginFactory", "Could not load the plugin %1: %2");
const char s_factoryErrorText[] = QT_TRANSLATE_NOOP("VPluginFactory", "The root object of the plugin %1 is a %2, not a VPluginFactory");
const char s_instantiationErrorText[] = QT_TRANSLATE_NOOP("VPluginFactory", "VPluginFactory could not create a %1 instance from %2");

// Serves texts without placeholders, since the multi-argument arg() cannot be called with no
// argument.
QString substituted(const QString &text)
{
    return text;
}

// All arguments in one QString::arg() call, so that none is taken for a placeholder.
template<typename... Args>
QString substituted(const QString &text, const Args &...args)
{
    // For a file "a%2.so", chained calls would first give "plugin a%2.so: %2" and then put the
    // error text into the file name as well.
    return text.arg(args...);
}

template<typename T, typename... Args>
VPluginFactory::Result<T> failure(VPluginFactory::ErrorReason reason, const char *text, const Args &...args)
{
    VPluginFactory::Result<T> result;
    result.errorReason = reason;
    // Translation comes before substitution, because the catalogue is searched for the text with
    // its placeholders.
    result.errorString = substituted(QCoreApplication::translate(s_translationContext, text), args...);
    result.errorText = substituted(QString::fromLatin1(text), args...);
    return result;
}

/** loadFactory() through @p loader, which is left loaded only when a factory came out. */
VPluginFactory::Result<VPluginFactory> loadFactoryWith(QPluginLoader &loader, const VPluginMetaData &data)
{
    if (!data.isValid()) {
        return failure<VPluginFactory>(VPluginFactory::InvalidPlugin, s_invalidMetaDataText);
    }
    // QPluginLoader keeps every library mapped for good; ours are unloaded when nothing of
    // them is in use, which is the case only when they yielded nothing.
    loader.setLoadHints(loader.loadHints() & ~QLibrary::LoadHints(QLibrary::PreventUnloadHint));
    // Loads the library if necessary; the root object belongs to the library, not to the caller.
    QObject *root = loader.instance();
    if (!root) {
        return failure<VPluginFactory>(VPluginFactory::InvalidPlugin, s_loadErrorText, data.fileName(), loader.errorString());
    }
    VPluginFactory::Result<VPluginFactory> result;
    result.plugin = qobject_cast<VPluginFactory *>(root);
    if (!result.plugin) {
        // The class name is copied before unload(), which deletes the root object and may unmap
        // the library.
        const QString rootClass = QString::fromLatin1(root->metaObject()->className());
        loader.unload();
        return failure<VPluginFactory>(VPluginFactory::InvalidFactory, s_factoryErrorText, data.fileName(), rootClass);
    }
    return result;
}
}

class VPluginFactoryPrivate
{
public:
    VPluginFactoryPrivate() = default;
    Q_DISABLE_COPY(VPluginFactoryPrivate)

    struct Plugin {
        // Start of the superclass chain that create() searches for the requested interface.
        const QMetaObject *metaObject;
        QObject *(*createInstance)(QObject *parent, const QVariantList &args);
    };
    // In order of registration, which decides between several classes that fit the same interface.
    QVector<Plugin> plugins;
};

VPluginFactory::VPluginFactory(QObject *parent)
    : QObject(parent)
    , d(new VPluginFactoryPrivate)
{
}

VPluginFactory::~VPluginFactory() = default;

VPluginFactory::Result<VPluginFactory> VPluginFactory::loadFactory(const VPluginMetaData &data)
{
    // Destroying the loader does not unload the library, so the returned factory stays valid after
    // this function ends.
    QPluginLoader loader(data.fileName());
    return loadFactoryWith(loader, data);
}

VPluginFactory::Result<QObject> VPluginFactory::instantiate(const VPluginMetaData &data, const QMetaObject &iface, QObject *parent,
                                                            const QVariantList &args)
{
    QPluginLoader loader(data.fileName());
    const Result<VPluginFactory> factory = loadFactoryWith(loader, data);
    if (!factory) {
        // Only the error details matter here: the plugin pointer is null, so the cast to QObject
        // has no object to act on.
        return resultCast<QObject>(factory);
    }
    Result<QObject> result;
    result.plugin = factory.plugin->createInstance(iface, parent, args);
    if (!result.plugin) {
        const char *className = iface.className();
        // Nothing of the library is in use: let it go, unless others still hold it.
        loader.unload();
        logFailedInstantiationMessage(className, data);
        return failure<QObject>(InvalidInstantiation, s_instantiationErrorText, QString::fromLatin1(className), data.fileName());
    }
    return result;
}

void VPluginFactory::logFailedInstantiationMessage(const char *className, const VPluginMetaData &data)
{
    qCWarning(LUMO_COREADDONS) << "Could not create a" << QLatin1String(className) << "instance from" << data.fileName();
}

QObject *VPluginFactory::create(const char *iface, QWidget *parentWidget, QObject *parent, const QVariantList &args)
{
    Q_UNUSED(parentWidget)
    for (const VPluginFactoryPrivate::Plugin &plugin : qAsConst(d->plugins)) {
        // Starts at the registered class itself and climbs to its bases. With CsvDataSource
        // registered, a request for "Orvel::BasePersonsDataSource" fails on the first name and
        // matches on the second.
        for (const QMetaObject *metaObject = plugin.metaObject; metaObject; metaObject = metaObject->superClass()) {
            if (qstrcmp(iface, metaObject->className()) == 0) {
                return plugin.createInstance(parent, args);
            }
        }
    }
    return nullptr;
}

// Must run before an object of the class is requested; factories defined with
// V_PLUGIN_CLASS_WITH_JSON do so in their constructor.
void VPluginFactory::registerPlugin(const QMetaObject *metaObject, CreateInstanceFunction createInstanceFunction)
{
    d->plugins.append({metaObject, createInstanceFunction});
}

QObject *VPluginFactory::createInstance(const QMetaObject &iface, QObject *parent, const QVariantList &args)
{
    QObject *object = create(iface.className(), nullptr, parent, args);
    // create() matches by class name and can be overridden, whereas cast() checks the object's
    // actual meta-object chain. The unchecked static_cast in resultCast() and in the create()
    // template depends on this test.
    if (object && !iface.cast(object)) {
        delete object;
        return nullptr;
    }
    return object;
}
