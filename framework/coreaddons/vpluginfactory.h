// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMO_VPLUGINFACTORY_H
#define LUMO_VPLUGINFACTORY_H

#include <LumoCoreAddons/lumocoreaddons_export.h>
#include "vpluginmetadata.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>

class QWidget;
class VPluginFactoryPrivate;

/** The interface identifier of the plugins that VPluginMetaData::findPlugins() lists. */
#define V_PLUGIN_FACTORY_IID "org.vantor.VPluginFactory"

/**
 * Defines the factory of a plugin library that offers the class @p classname, with the
 * plugin metadata read from @p jsonFile (relative to the source file). Use it in the
 * plugin's source file, in the scope where @p classname is declared, followed by
 * #include "<source file base name>.moc".
 *
 * @p classname derives from the interface the host asks for and has a constructor
 * (QObject *parent, const QVariantList &args).
 */
#define V_PLUGIN_CLASS_WITH_JSON(classname, jsonFile)                                              \
    class classname##Factory : public VPluginFactory                                              \
    {                                                                                              \
        Q_OBJECT                                                                                   \
        Q_PLUGIN_METADATA(IID V_PLUGIN_FACTORY_IID FILE jsonFile)                                  \
    public:                                                                                        \
        classname##Factory()                                                                       \
        {                                                                                          \
            registerPlugin<classname>();                                                           \
        }                                                                                          \
    };

/**
 * The root object of a plugin library: creates the plugin's objects on request.
 *
 * Hosts find plugins with VPluginMetaData::findPlugins() and create their objects with
 * instantiatePlugin(). Plugin libraries define their factory with V_PLUGIN_CLASS_WITH_JSON.
 */
class LUMOCOREADDONS_EXPORT VPluginFactory : public QObject
{
    Q_OBJECT
public:
    enum ErrorReason {
        NoError = 0,
        /** The library could not be loaded as a plugin. */
        InvalidPlugin = 1,
        /** The plugin's root object is not a VPluginFactory. */
        InvalidFactory = 2,
        /** The factory made no object of the requested interface. */
        InvalidInstantiation = 3,
    };
    Q_ENUM(ErrorReason)

    /** The outcome of loading a factory or creating a plugin object. */
    template<typename T>
    struct Result {
        /** The object; null on failure. */
        T *plugin = nullptr;
        /** What went wrong, translated for the user. */
        QString errorString;
        /** What went wrong, untranslated, for logs. */
        QString errorText;
        ErrorReason errorReason = NoError;

        explicit operator bool() const
        {
            return plugin != nullptr;
        }
    };

    explicit VPluginFactory(QObject *parent = nullptr);
    ~VPluginFactory() override;

    /**
     * Loads the plugin library of @p data and returns its factory. The library stays
     * loaded while the factory is in use; the factory belongs to the library and must not
     * be deleted.
     */
    static Result<VPluginFactory> loadFactory(const VPluginMetaData &data);

    /**
     * Creates an object of the interface @p T from the plugin of @p data, with @p parent
     * and @p args passed to its constructor. The caller owns the object. A library that
     * yields no object is unloaded again, unless something else still uses it.
     */
    template<typename T>
    static Result<T> instantiatePlugin(const VPluginMetaData &data, QObject *parent = nullptr, const QVariantList &args = {})
    {
        return resultCast<T>(instantiate(data, T::staticMetaObject, parent, args));
    }

    /**
     * A new object of the interface @p T, or null when this factory offers none. The caller
     * owns the object.
     */
    template<typename T>
    T *create(QObject *parent = nullptr, const QVariantList &args = {})
    {
        return static_cast<T *>(createInstance(T::staticMetaObject, parent, args));
    }

    /** Logs that no @p className object could be made from the plugin of @p data. */
    static void logFailedInstantiationMessage(const char *className, const VPluginMetaData &data);

protected:
    /**
     * A new object of the first registered class that derives from the class named
     * @p iface, or null when no registered class does. @p parentWidget is not used by the
     * registered classes' constructors.
     */
    virtual QObject *create(const char *iface, QWidget *parentWidget, QObject *parent, const QVariantList &args);

    /** Offers the class @p Impl, which has a constructor (QObject *parent, const QVariantList &args). */
    template<class Impl>
    void registerPlugin()
    {
        registerPlugin(&Impl::staticMetaObject, [](QObject *parent, const QVariantList &args) -> QObject * {
            return new Impl(parent, args);
        });
    }

private:
    using CreateInstanceFunction = QObject *(*)(QObject *parent, const QVariantList &args);

    void registerPlugin(const QMetaObject *metaObject, CreateInstanceFunction createInstanceFunction);

    /** @p from with its object cast to @p To, which the object is known to be. */
    template<typename To, typename From>
    static Result<To> resultCast(const Result<From> &from)
    {
        Result<To> result;
        result.plugin = static_cast<To *>(from.plugin);
        result.errorString = from.errorString;
        result.errorText = from.errorText;
        result.errorReason = from.errorReason;
        return result;
    }
    /** create() for the interface @p iface, checked: an object not of that interface is deleted. */
    QObject *createInstance(const QMetaObject &iface, QObject *parent, const QVariantList &args);
    static Result<QObject> instantiate(const VPluginMetaData &data, const QMetaObject &iface, QObject *parent, const QVariantList &args);

    std::unique_ptr<VPluginFactoryPrivate> const d;
};

#endif
