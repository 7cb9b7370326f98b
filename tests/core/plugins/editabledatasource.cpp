// SPDX-License-Identifier: LGPL-2.1-or-later
// A data source plugin that can add and delete contacts: it accepts every request.
#include <LumoPeopleBackend/basepersonsdatasourcev2.h>
#include <LumoCoreAddons/vpluginfactory.h>

// Reports success for every request to add or delete a contact, but ignores the arguments and
// stores nothing, so a caller can go through the editing calls without any contact changing.
class EditableDataSource : public Orvel::BasePersonsDataSourceV2
{
    Q_OBJECT
public:
    EditableDataSource(QObject *parent, const QVariantList &args)
        : Orvel::BasePersonsDataSourceV2(parent, args)
    {
    }

    QString dataSourceId() const override
    {
        return QStringLiteral("editable");
    }

    bool addContact(const QVariantMap &) override
    {
        return true;
    }

    bool deleteContact(const QString &) override
    {
        return true;
    }

protected:
    // Nothing here lists contacts in this plain monitor or ends its initial fetch, so a contact
    // that was "added" does not appear in it.
    Orvel::AllContactsMonitor *createAllContactsMonitor() override
    {
        return new Orvel::AllContactsMonitor;
    }
};

V_PLUGIN_CLASS_WITH_JSON(EditableDataSource, "editabledatasource.json")

#include "editabledatasource.moc"
