// SPDX-License-Identifier: LGPL-2.1-or-later
#include "listfieldeditor.h"

#include <LumoI18n/vlocalizedstring.h>

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Room for three rows before the list scrolls, so that the dialog keeps its height.
constexpr int s_visibleRows = 3;
constexpr int s_rowPadding = 6;

void addEditableRow(QListWidget *rows, const QString &text)
{
    auto *const item = new QListWidgetItem(text, rows);
    // List widget items are not editable by default; without this flag neither the edit triggers
    // nor editItem() would open an editor.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}
}

ListFieldEditor::ListFieldEditor(QWidget *parent)
    : QWidget(parent)
    , m_rows(new QListWidget(this))
    , m_add(new QPushButton(vi18ndc(LUMO_TRANSLATION_DOMAIN, "contact editor", "Add").toString(), this))
    , m_remove(new QPushButton(vi18ndc(LUMO_TRANSLATION_DOMAIN, "contact editor", "Remove").toString(), this))
{
    m_rows->setObjectName(QStringLiteral("rows"));
    m_rows->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // With a font height of 16 and a frame width of 1, this gives (16 + 6) * 3 + 2 * 1 = 68
    // pixels.
    m_rows->setMaximumHeight((m_rows->fontMetrics().height() + s_rowPadding) * s_visibleRows + 2 * m_rows->frameWidth());
    m_add->setObjectName(QStringLiteral("addRow"));
    m_remove->setObjectName(QStringLiteral("removeRow"));
    m_remove->setEnabled(false);

    auto *const buttons = new QVBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    auto *const layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_rows, 1);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, &ListFieldEditor::addRow);
    connect(m_remove, &QPushButton::clicked, this, &ListFieldEditor::removeCurrentRow);
    connect(m_rows, &QListWidget::currentRowChanged, this, &ListFieldEditor::updateRemoveButton);
}

ListFieldEditor::~ListFieldEditor() = default;

// Blank rows are tolerated in the list and dropped only here, so rows holding " a ", "" and "b"
// give "a" and "b". Duplicates are kept.
QStringList ListFieldEditor::values() const
{
    QStringList values;
    for (int row = 0; row < m_rows->count(); ++row) {
        const QString text = m_rows->item(row)->text().trimmed();
        if (!text.isEmpty()) {
            values.append(text);
        }
    }
    return values;
}

void ListFieldEditor::setValues(const QStringList &values)
{
    m_rows->clear();
    for (const QString &value : values) {
        addEditableRow(m_rows, value);
    }
    // Refreshed directly as well, so that the button is right even if refilling the list does not
    // change the current row.
    updateRemoveButton();
}

// The new row is appended, so it is the last one. Making it current enables the Remove button
// through currentRowChanged, and its editor opens at once; a row left empty does no harm, since
// values() skips it.
void ListFieldEditor::addRow()
{
    addEditableRow(m_rows, QString());
    QListWidgetItem *const item = m_rows->item(m_rows->count() - 1);
    m_rows->setCurrentItem(item);
    m_rows->editItem(item);
}

void ListFieldEditor::removeCurrentRow()
{
    // Deleting an item also takes it out of its list widget, and deleting null does nothing when
    // no row is current.
    delete m_rows->currentItem();
    // Checked again once the item is gone: removing the last remaining row leaves no current item,
    // which disables the button.
    updateRemoveButton();
}

void ListFieldEditor::updateRemoveButton()
{
    m_remove->setEnabled(m_rows->currentItem() != nullptr);
}
