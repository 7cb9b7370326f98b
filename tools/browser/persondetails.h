// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_BROWSER_PERSONDETAILS_H
#define LUMOPEOPLE_BROWSER_PERSONDETAILS_H

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QFormLayout;
class QLabel;
class QScrollArea;

namespace Orvel
{
class AbstractFieldWidgetFactory;
class PersonData;
}

/**
 * The details of one person in words: the round avatar and the name on top, below them
 * a row per field, each captioned ("E-mail", "Phone", "Organization", ...) and each value
 * once. E-mail and chat addresses link to what writes to them, as the field plugins'
 * phone numbers do; values are selectable.
 *
 * The rows are the browser's own for the e-mail and chat addresses, then those of every
 * field widget plugin ("orvel/widgets"), in the order of their listing. Long values are
 * elided or wrapped, and many rows scroll, so that no value widens or lengthens the
 * window. The widget rebuilds its rows whenever the person's data changes.
 */
class PersonDetails : public QWidget
{
    Q_OBJECT
public:
    explicit PersonDetails(QWidget *parent = nullptr);
    ~PersonDetails() override;

    /**
     * Shows @p person and follows its changes instead of the person shown before; null
     * shows nobody. The widget does not own @p person, which may be deleted while shown.
     */
    void setPerson(Orvel::PersonData *person);

private:
    void reload();
    void addRow(const QString &caption, QWidget *value);
    void addAddressRow(const QString &caption, const QStringList &addresses, QUrl (*urlOf)(const QString &));
    void addFieldRow(const Orvel::AbstractFieldWidgetFactory &factory, const Orvel::PersonData &person);

    QPointer<Orvel::PersonData> m_person;
    QLabel *const m_avatar;
    QLabel *const m_name;
    QScrollArea *const m_scroll;
    // Replaced on every reload, with the person the field plugins' widgets read.
    QWidget *m_rowsArea = nullptr;
    QFormLayout *m_rows = nullptr;
    std::vector<std::unique_ptr<Orvel::AbstractFieldWidgetFactory>> m_factories;
};

#endif
