// SPDX-License-Identifier: LGPL-2.1-or-later
#include "persondetails.h"

#include "contacturls.h"
#include "elidedlinklabel.h"
#include "personavatar.h"

#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoCoreAddons/vpluginmetadata.h>
#include <LumoI18n/vlocalizedstring.h>
#include <LumoPeople/persondata.h>
#include <LumoPeopleBackend/abstractcontact.h>
#include <LumoPeopleWidgets/abstractfieldwidgetfactory.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using Orvel::AbstractContact;
using Orvel::AbstractFieldWidgetFactory;
using Orvel::PersonData;

namespace
{
constexpr int s_avatarSide = 64;
constexpr qreal s_nameScale = 1.4;
constexpr qreal s_captionOpacity = 0.7;
const QString s_pluginNamespace = QStringLiteral(LUMO_FIELD_PLUGIN_NAMESPACE);

/** The texts of @p texts that are not empty, each once, in order. */
QStringList distinct(QStringList texts)
{
    texts.removeAll(QString());
    texts.removeDuplicates();
    return texts;
}

/** Lets the user select the text of every label of @p widget, links staying links. */
void makeSelectable(QWidget *widget)
{
    QList<QLabel *> labels = widget->findChildren<QLabel *>();
    if (auto *const label = qobject_cast<QLabel *>(widget)) {
        labels.append(label);
    }
    for (QLabel *const label : qAsConst(labels)) {
        label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse);
    }
}
}

PersonDetails::PersonDetails(QWidget *parent)
    : QWidget(parent)
    , m_avatar(new QLabel(this))
    , m_name(new QLabel(this))
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("personDetails"));
    m_avatar->setObjectName(QStringLiteral("avatarLabel"));
    m_avatar->setFixedSize(s_avatarSide, s_avatarSide);
    m_name->setObjectName(QStringLiteral("nameLabel"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_name->setWordWrap(true);
    // A long name wraps within the width it is given and never asks for more.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont nameFont = m_name->font();
    nameFont.setBold(true);
    if (nameFont.pointSizeF() > 0) {
        nameFont.setPointSizeF(nameFont.pointSizeF() * s_nameScale);
    }
    m_name->setFont(nameFont);
    m_scroll->setObjectName(QStringLiteral("personDetailsRows"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *const header = new QHBoxLayout;
    header->addWidget(m_avatar);
    header->addWidget(m_name, 1);
    auto *const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(header);
    layout->addWidget(m_scroll, 1);

    const QVector<VPluginMetaData> plugins = VPluginMetaData::findPlugins(s_pluginNamespace);
    for (const VPluginMetaData &plugin : plugins) {
        // A plugin that yields no factory adds no row.
        const VPluginFactory::Result<AbstractFieldWidgetFactory> result = VPluginFactory::instantiatePlugin<AbstractFieldWidgetFactory>(plugin);
        if (result) {
            m_factories.emplace_back(result.plugin);
        }
    }
    reload();
}

PersonDetails::~PersonDetails() = default;

void PersonDetails::setPerson(PersonData *person)
{
    if (m_person) {
        disconnect(m_person, &PersonData::dataChanged, this, &PersonDetails::reload);
    }
    m_person = person;
    if (m_person) {
        connect(m_person, &PersonData::dataChanged, this, &PersonDetails::reload);
    }
    reload();
}

void PersonDetails::reload()
{
    // The old rows may be in the middle of handling an event, a click on a link.
    if (m_rowsArea) {
        m_scroll->takeWidget()->deleteLater();
    }
    m_rowsArea = new QWidget;
    m_rows = new QFormLayout(m_rowsArea);
    m_rows->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
    m_rows->setRowWrapPolicy(QFormLayout::DontWrapRows);
    m_rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    if (!m_person) {
        m_avatar->clear();
        m_name->clear();
        m_scroll->setWidget(m_rowsArea);
        return;
    }
    const QString name = m_person->name();
    const QImage photo = m_person->picture();
    m_avatar->setPixmap(photo.isNull() ? PersonAvatar::initials(name, s_avatarSide) : PersonAvatar::cropped(photo, s_avatarSide));
    m_name->setText(name);

    // Captioned in the words, and through the catalogue, of the field plugins' rows.
    addAddressRow(vi18ndc(LUMO_TRANSLATION_DOMAIN, "E-mail field label", "E-mail").toString(), m_person->allEmails(), &ContactUrls::mailUrl);
    addAddressRow(vi18ndc(LUMO_TRANSLATION_DOMAIN, "Chat field label", "Chat").toString(),
                  m_person->contactCustomProperty(AbstractContact::AllImppProperty).toStringList(), &ContactUrls::chatUrl);
    // One person for all plugin rows, living with them: their widgets may keep reading it.
    const auto *const rowPerson = new PersonData(m_person->personUri(), m_rowsArea);
    for (const std::unique_ptr<AbstractFieldWidgetFactory> &factory : m_factories) {
        addFieldRow(*factory, *rowPerson);
    }
    m_scroll->setWidget(m_rowsArea);
}

void PersonDetails::addRow(const QString &caption, QWidget *value)
{
    auto *const label = new QLabel(caption, m_rowsArea);
    label->setTextFormat(Qt::PlainText);
    // Dimmer than the values, which are what the user reads.
    QPalette palette = label->palette();
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(s_captionOpacity);
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    m_rows->addRow(label, value);
}

void PersonDetails::addAddressRow(const QString &caption, const QStringList &addresses, QUrl (*urlOf)(const QString &))
{
    const QStringList shown = distinct(addresses);
    if (shown.isEmpty()) {
        return;
    }
    auto *const values = new QWidget(m_rowsArea);
    auto *const layout = new QVBoxLayout(values);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QString &address : shown) {
        layout->addWidget(new ElidedLinkLabel(address, urlOf(address), values));
    }
    addRow(caption, values);
}

void PersonDetails::addFieldRow(const AbstractFieldWidgetFactory &factory, const PersonData &person)
{
    QWidget *const value = factory.createFieldWidget(person, m_rowsArea);
    if (!value) {
        return;
    }
    value->setParent(m_rowsArea);
    makeSelectable(value);
    // Its labels wrap within the width the row has; a word too long for it is cut off
    // rather than widen the window.
    value->setSizePolicy(QSizePolicy::Ignored, value->sizePolicy().verticalPolicy());
    addRow(factory.fieldLabel(), value);
}
