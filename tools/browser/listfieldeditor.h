// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_BROWSER_LISTFIELDEDITOR_H
#define LUMOPEOPLE_BROWSER_LISTFIELDEDITOR_H

#include <QStringList>
#include <QWidget>

class QListWidget;
class QPushButton;

/**
 * The values of one many-valued field of a contact, as e-mail addresses or phone numbers:
 * one editable row each, and buttons to add a row and to remove the current one.
 */
class ListFieldEditor : public QWidget
{
    Q_OBJECT
public:
    explicit ListFieldEditor(QWidget *parent = nullptr);
    ~ListFieldEditor() override;

    /** The rows' texts, trimmed, without the empty ones. */
    QStringList values() const;
    void setValues(const QStringList &values);

private:
    void addRow();
    void removeCurrentRow();
    void updateRemoveButton();

    QListWidget *const m_rows;
    QPushButton *const m_add;
    QPushButton *const m_remove;
};

#endif
