// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_NEWCONTACT_H
#define LUMOPEOPLE_NEWCONTACT_H

#include <QStringList>
#include <QVariantMap>

/**
 * A contact to create, from the KEY=VALUE arguments of add, checked before any data
 * source sees it: only keys a vCard can store, a name, a birthday that is a date and a
 * picture that can be stored, of at most AbstractContact::MaximumPicturePixels.
 */
class NewContact
{
public:
    /** The keys add accepts, in the order --help lists them. */
    static QStringList knownKeys();

    /** Reads @p assignments; false, with errorText() set, at the first mistake. */
    bool parse(const QStringList &assignments);

    QString errorText() const;
    /** The contact properties to hand to the data sources: strings, lists, and the picture as an image or URL. */
    QVariantMap properties() const;

private:
    bool fail(const QString &message);
    bool convertBirthday();
    bool convertPicture();

    QVariantMap m_properties;
    QString m_errorText;
};

#endif
