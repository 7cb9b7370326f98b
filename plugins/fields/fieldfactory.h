// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef FIELDFACTORY_H
#define FIELDFACTORY_H

#include <LumoI18n/vlocalizedstring.h>
#include <LumoPeopleWidgets/abstractfieldwidgetfactory.h>

#include <QStringList>

class QLabel;
class QVariant;

/**
 * A row of the person details view made of texts, one label each, shown as plain text.
 *
 * Subclasses say which texts a person has for the row, and may make their own labels.
 * Nothing of the person is kept: the texts are read once, when the row is made.
 */
class FieldFactory : public Orvel::AbstractFieldWidgetFactory
{
    Q_OBJECT
public:
    FieldFactory(const VLocalizedString &caption, QObject *parent);
    ~FieldFactory() override;

    /** The caption, translated when asked. */
    QString fieldLabel() const override;
    /**
     * The label of the person's only text, or a widget holding one label per text, one
     * under the other; null when the person has none.
     */
    QWidget *createFieldWidget(const Orvel::PersonData &person, QWidget *parent) const override;

protected:
    /** The texts the row shows for @p person, in order; empty when it has nothing for it. */
    virtual QStringList texts(const Orvel::PersonData &person) const = 0;
    /** A new label showing @p text, with @p parent; by default as plain text, wrapped. */
    virtual QLabel *createTextLabel(const QString &text, QWidget *parent) const;

    /**
     * The non-empty texts of a list value such as "all-phoneNumber", each once, in order
     * of first appearance; a value that is no list gives none.
     */
    static QStringList listTexts(const QVariant &value);

private:
    const VLocalizedString m_caption;
};

#endif
