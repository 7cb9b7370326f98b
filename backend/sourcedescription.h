// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_SOURCEDESCRIPTION_H
#define ORVEL_SOURCEDESCRIPTION_H

#include <QObject>
#include <QString>
#include <QVector>

namespace Orvel
{
/**
 * What a data source implements beside BasePersonsDataSource to tell a program's users
 * about itself: how they configure it, why it lists nothing, where it logs. A program
 * shows this without knowing the source. Found with qobject_cast, so sources without it
 * need nothing; a program then says nothing about them.
 */
class SourceDescription
{
public:
    /** A setting the user gives the source, as an environment variable. */
    struct Setting {
        QString name;        ///< the variable, as LUMOPEOPLE_EXAMPLE_PATH
        QString description; ///< what it names, lower case, without a final stop
        QString unset;       ///< what the source uses when the variable is not set
    };

    virtual ~SourceDescription() = default;

    /** The settings a user configures the source with, in the order to show them. */
    virtual QVector<Setting> settings() const = 0;

    /**
     * One line, lower case and without a final stop, saying why the source lists no
     * contact: it is not configured, or what it reads holds none; a null string when it has
     * nothing to tell, as an optional source the user did not set up. Asked when it listed
     * none; it may load what it needs to tell.
     */
    virtual QString emptyStateText() = 0;

    /**
     * Where the source puts a new contact, as words that follow "into" or "for", as "the
     * first address book of the first account"; empty when it creates none.
     */
    virtual QString newContactDestination() const = 0;

    /** The name of the logging category the source writes to. */
    virtual QString logCategory() const = 0;

    /**
     * Whether each warning in logCategory() is about one of the user's contacts (a card it
     * cannot read as it is), so that a program may count them instead of showing each.
     */
    virtual bool warnsPerContact() const = 0;
};
}

Q_DECLARE_INTERFACE(Orvel::SourceDescription, "org.vantor.orvel.SourceDescription/1.0")

#endif
